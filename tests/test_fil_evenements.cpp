// The season replayed morning by morning, as an adviser and a nightly mail job see it: each morning
// as of its day with the next five days as a forecast, the overview's infection periods against
// the computations' own files, and the event feed compared with the night before.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dossier_temporaire.hpp"
#include "saison/csv.hpp"
#include "saison/evenements.hpp"
#include "saison/texte.hpp"
#include "tests/saison_test.hpp"
#include "vimbo_test.hpp"

namespace {

namespace fs = std::filesystem;
using vimbo_test::Lancer;

std::vector<std::string> lignesDe(const std::string& chemin) {
    std::ifstream f(chemin);
    std::vector<std::string> r;
    for (std::string l; std::getline(f, l);) r.push_back(l);
    return r;
}

// "2022-05-20" plus n days.
std::string jourPlus(const std::string& jour, int n) {
    const QEL_Vimbo10::Date d = *qel_saison::LireDate(jour);
    return qel_saison::TexteDate(QEL_Vimbo10::DepuisLinéaire(QEL_Vimbo10::VersLinéaire(d) + n)).substr(0, 10);
}

// The station's hours of the five days after a morning (labelled by their end: from 01:00 the
// next day to 00:00 six days on), as a forecast file; noisy when asked: its first day dry, its
// third wet all afternoon, so that some forecast periods never happen and an ongoing one grows
// once observed.
std::string prévision(const std::vector<std::string>& station, const std::string& jour, bool bruit) {
    const std::string fin = jourPlus(jour, 6) + "T00:00:00";
    const std::string sec = jourPlus(jour, 1), mouillé = jourPlus(jour, 3);
    std::string t = station.front() + "\n";
    for (std::size_t i = 1; i < station.size(); ++i) {
        const std::string& l = station[i];
        const std::string quand = l.substr(0, 19);
        if (quand < jourPlus(jour, 1) + "T01:00:00" || quand > fin) continue;
        std::vector<std::string> c;
        std::stringstream s(l);
        for (std::string x; std::getline(s, x, ',');) c.push_back(x);
        while (c.size() < 10) c.push_back("");
        if (bruit && quand.substr(0, 10) == sec) c[4] = "55", c[5] = "0.0";  // humidity, rain
        if (bruit && quand.substr(0, 10) == mouillé && quand.substr(11, 2) >= "12")
            c[4] = "100", c[5] = "2.0";
        std::string r;
        for (std::size_t k = 0; k < c.size(); ++k) r += (k ? "," : "") + c[k];
        t += r + "\n";
    }
    return t;
}

// The JSON Lines of --events, each as its keys and values.
std::vector<qel_saison::ÉvénementLu> lire(const std::string& jsonl) {
    return qel_saison::LireÉvénementsJSONL(jsonl, "stdout");
}
// The value of an attribute in the tag that starts at p.
std::string attribut(const std::string& t, std::size_t p, const std::string& nom) {
    const auto fin = t.find('>', p), a = t.find(" " + nom + "=\"", p);
    if (a == std::string::npos || a > fin) return "";
    const auto d = a + nom.size() + 3;
    return t.substr(d, t.find('"', d) - d);
}

// Float noise: two decimals or more.
bool bruité(const std::string& x) {
    const auto p = x.find('.');
    return p != std::string::npos && p + 2 < x.size() && std::isdigit(static_cast<unsigned char>(x[p + 2]));
}

std::string champ(const qel_saison::ÉvénementLu& e, const std::string& nom) {
    for (const auto& [k, v] : e)
        if (k == nom) return v;
    return "(absent)";
}

class FilÉvénements : public AvecDossierTemporaire {};

TEST_F(FilÉvénements, ThirtyNightsOfTheFeedEachSinceTheNightBefore) {
    const auto station = lignesDe(saison_test::FichierStation());
    const std::string premier = "2022-05-19";
    std::string avant;  // the night before's events
    std::vector<qel_saison::ÉvénementLu> nuitAvant;
    std::map<std::string, int> nouveauxObservés;  // id → lines "new" seen observed or ongoing
    std::size_t retirés = 0, aggravés = 0;
    std::vector<qel_saison::ÉvénementLu> dernière;
    for (int n = 0; n <= 30; ++n) {
        const std::string jour = jourPlus(premier, n);
        const std::string f = fichier("prevision-" + jour + ".csv", prévision(station, jour, true));
        const std::vector<std::string> base{"season",     saison_test::FichierStation(),
                                            "--site",     "42.44,-76.25,-5",
                                            "--today",    jour,
                                            "--forecast", f,
                                            "--out",      (dossier / ("r" + jour)).string(),
                                            "--events"};
        const auto tout = Lancer(base);
        ASSERT_EQ(tout.code, 0) << jour << tout.erreurs;
        const auto nuit = lire(tout.sortie);
        if (n > 0) {
            auto a = base;
            a.insert(a.end(), {"--since", fichier("avant.jsonl", avant)});
            const auto r = Lancer(a);
            ASSERT_EQ(r.code, 0) << jour << r.erreurs;
            std::map<std::string, const qel_saison::ÉvénementLu*> hier;
            for (const auto& e : nuitAvant) hier[champ(e, "id")] = &e;
            std::set<std::string> ids;
            for (const auto& e : nuit) ids.insert(champ(e, "id"));
            // ids stable: what was observed the night before is there tonight under its id
            for (const auto& e : nuitAvant) {
                if (champ(e, "state") == "observed") {
                    EXPECT_TRUE(ids.count(champ(e, "id"))) << jour << " " << champ(e, "id");
                }
            }
            for (const auto& c : lire(r.sortie)) {
                const std::string id = champ(c, "id"), change = champ(c, "change");
                const auto h = hier.find(id);
                if (change == "new") {
                    EXPECT_TRUE(h == hier.end() || champ(*h->second, "state") == "forecast") << id;
                    if (champ(c, "state") != "forecast") ++nouveauxObservés[id];
                } else if (change == "changed") {
                    ASSERT_NE(h, hier.end()) << id;
                    aggravés +=
                        champ(c, "kind") == "infection" && champ(c, "label") != champ(*h->second, "label");
                } else {
                    ASSERT_EQ(change, "withdrawn") << id;
                    ASSERT_NE(h, hier.end()) << id;
                    EXPECT_FALSE(ids.count(id)) << id;
                    // only a forecast goes away; it is given as the night before had it
                    EXPECT_EQ(champ(c, "state"), "forecast") << id;
                    EXPECT_EQ(champ(c, "start"), champ(*h->second, "start")) << id;
                    ++retirés;
                }
            }
            // nothing that did not change is said again
            std::size_t changés = 0;
            for (const auto& e : nuit) {
                const auto h = hier.find(champ(e, "id"));
                changés += h == hier.end() || champ(*h->second, "label") != champ(e, "label") ||
                           champ(*h->second, "end") != champ(e, "end") ||
                           champ(*h->second, "start") != champ(e, "start") ||
                           champ(*h->second, "state") != champ(e, "state");
            }
            EXPECT_LE(lire(r.sortie).size(), changés + nuitAvant.size()) << jour;
            EXPECT_LT(lire(r.sortie).size(), nuit.size() / 2) << jour << ": the season is not printed again";
        }
        avant = tout.sortie;
        nuitAvant = nuit;
        dernière = nuit;
    }
    // every event observed during the month was reported new exactly once
    std::size_t observés = 0;
    for (const auto& e : dernière) {
        if (champ(e, "state") == "forecast" || champ(e, "start").substr(0, 10) <= jourPlus(premier, 0))
            continue;
        if (champ(e, "start").substr(0, 10) > jourPlus(premier, 30)) continue;
        ++observés;
        EXPECT_EQ(nouveauxObservés[champ(e, "id")], 1) << champ(e, "id");
    }
    EXPECT_GT(observés, 20u);
    EXPECT_GT(retirés, 0u) << "a forecast period that did not happen";
    EXPECT_GT(aggravés, 0u) << "an infection whose severity rose once observed";
}

TEST_F(FilÉvénements, TheRowsOfOneInfectionShareItsPeriodAndValuesAreRounded) {
    const auto r = Lancer({"season", saison_test::FichierStation(), "--site", "42.44,-76.25,-5", "--events",
                           "--out", (dossier / "s").string()});
    ASSERT_EQ(r.code, 0) << r.erreurs;
    std::map<std::string, std::set<std::string>> parPériode;
    for (const auto& e : lire(r.sortie)) {
        EXPECT_EQ(champ(e, "station"), "NY_Ithaca_13_E-2022-hourly");
        for (const char* k : {"value", "wet_hours", "mean_temperature", "rain"})
            EXPECT_FALSE(bruité(champ(e, k))) << k << " " << champ(e, k);
        if (champ(e, "kind") == "infection") {
            EXPECT_FALSE(champ(e, "period").empty());
            EXPECT_EQ(champ(e, "state"), "observed");
            EXPECT_GE(champ(e, "end"), champ(e, "start"));
        }
        if (!champ(e, "period").empty()) parPériode[champ(e, "period")].insert(champ(e, "method"));
    }
    // the 6 April rain: Mills, both variants of the combined engine, their hourly levels
    const auto avril = std::find_if(parPériode.begin(), parPériode.end(), [](const auto& p) {
        return p.first.find("2022-04-06") != std::string::npos;
    });
    ASSERT_NE(avril, parPériode.end());
    EXPECT_GE(avril->second.size(), 5u);
    EXPECT_TRUE(avril->second.count("VimboTavelureMillsDétailsPériodesInfection"));
    EXPECT_TRUE(avril->second.count("VimboTavelureQelVorpDétailsPériodesInfection2"));
}

TEST_F(FilÉvénements, AnEarlierRunThatIsNotOneIsRefusedWithItsLine) {
    const std::string& s = saison_test::FichierStation();
    struct Cas {
        std::string texte, message;
    };
    for (const Cas& c :
         {Cas{"{\"id\":\"a\"}\n{\"id\":\"b\",\n", "a.jsonl:2: "},
          Cas{"{\"date\":\"2022-05-01\"}\n", "without an id"}, Cas{"not json\n", "a.jsonl:1: "}}) {
        const auto r = Lancer({"season", s, "--events", "--since", fichier("a.jsonl", c.texte), "--out",
                               (dossier / "x").string()});
        EXPECT_EQ(r.code, 2) << c.texte;
        EXPECT_TRUE(r.contient(c.message)) << r.erreurs;
        EXPECT_TRUE(r.sortie.empty());
    }
    auto r = Lancer({"season", s, "--since", fichier("a.jsonl", ""), "--out", (dossier / "x").string()});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.contient("--since goes with --events")) << r.erreurs;
    // an empty earlier run: everything is new
    r = Lancer(
        {"season", s, "--events", "--since", fichier("a.jsonl", ""), "--out", (dossier / "x").string()});
    ASSERT_EQ(r.code, 0) << r.erreurs;
    for (const auto& e : lire(r.sortie)) EXPECT_EQ(champ(e, "change"), "new");
}

// Each morning's overview lists every infection period whose hours touch the last 7 days or the
// forecast, as the period computations' files give them, the ongoing ones marked.
TEST_F(FilÉvénements, EachMorningsOverviewListsThePeriodsOfTheWeekAndTheForecast) {
    const auto station = lignesDe(saison_test::FichierStation());
    std::size_t vues = 0, enCours = 0;
    for (std::string jour = "2022-04-03"; jour <= "2022-07-10"; jour = jourPlus(jour, 3)) {
        const fs::path d = dossier / ("m" + jour);
        const std::string f = fichier("p.csv", prévision(station, jour, false));
        const auto r = Lancer({"season", saison_test::FichierStation(), "--site", "42.44,-76.25,-5",
                               "--today", jour, "--forecast", f, "--out", d.string()});
        ASSERT_EQ(r.code, 0) << r.erreurs;
        const std::string page = vimbo_test::Lire(d / "rapport.html");
        const std::string aujourdhui =
            page.substr(0, page.find("</section>", page.find("<section id=\"now\">")));
        std::set<std::string> trouvées;
        std::map<std::string, std::string> états;
        for (std::size_t p = 0; (p = aujourdhui.find("<tr class=\"période", p)) != std::string::npos; ++p) {
            const std::string clé =
                attribut(aujourdhui, p, "data-calcul") + " " + attribut(aujourdhui, p, "data-debut");
            trouvées.insert(clé);
            états[clé] = attribut(aujourdhui, p, "data-etat");
        }
        // from the files: a period's start and last hour, kept when its value is in a class
        const std::string semaine = jourPlus(jour, -6) + "T01:00", dernière = jourPlus(jour, 1) + "T00:00";
        std::set<std::string> attendues;
        const auto garder = [&](const std::string& calcul, const std::string& début, const std::string& fin,
                                double valeur) {
            if (std::round(valeur * 10) / 10 < 1) return;  // below the lowest class: no infection
            if (fin < semaine) return;
            const std::string clé = calcul + " " + début.substr(0, 16);
            attendues.insert(clé);
            const bool débutObservé = début.substr(0, 16) <= dernière, finAprès = fin >= dernière;
            EXPECT_EQ(états[clé], débutObservé && finAprès ? "ongoing"
                                  : débutObservé           ? "observed"
                                                           : "forecast")
                << jour << " " << clé;
            enCours += débutObservé && finAprès;
        };
        const auto mills = qel_saison::LireFichierCSV(
            (d / "clsTavelureMills-VimboTavelureMillsDétailsPériodesInfection.csv").string());
        for (const auto& l : mills.lignes) {
            // start, wet hours: the last hour is the start plus the hours
            const auto début = *qel_saison::LireDate(l[2]);
            const std::string fin =
                qel_saison::TexteDate(
                    QEL_Vimbo10::DepuisLinéaire(QEL_Vimbo10::VersLinéaire(début) + std::stod(l[3]) / 24))
                    .substr(0, 16);
            garder("clsTavelureMills.VimboTavelureMillsDétailsPériodesInfection", l[2], fin, std::stod(l[6]));
        }
        const auto qv = qel_saison::LireFichierCSV(
            (d / "clsTavelureQelVorp-VimboTavelureQelVorpDétailsPériodesInfection.csv").string());
        for (std::size_t i = 0; i < qv.lignes.size(); ++i) {
            const auto& l = qv.lignes[i];
            if (l[1].starts_with("1899")) continue;
            if (i + 1 < qv.lignes.size() && qv.lignes[i + 1][1] == l[1])
                continue;  // not the period's last hour
            garder("clsTavelureQelVorp.VimboTavelureQelVorpDétailsPériodesInfection", l[1],
                   l[0].substr(0, 16), std::stod(l[5]));
        }
        EXPECT_EQ(trouvées, attendues) << jour;
        vues += attendues.size();
    }
    EXPECT_GT(vues, 30u);
    EXPECT_GT(enCours, 0u);
}

}  // namespace
