// The season's events and its report as of a day: events.csv derived from the season's CSV
// files, a past season replayed as of a day with the rest as forecast, and the page's overview.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dossier_temporaire.hpp"
#include "frame/registre.hpp"
#include "saison/csv.hpp"
#include "tests/saison_test.hpp"
#include "vimbo_test.hpp"

namespace {

namespace fs = std::filesystem;
using vimbo_test::Lancer;

qel_saison::TableCSV lire(const fs::path& p) {
    return qel_saison::LireFichierCSV(p.string());
}

// The stage thresholds (lower ends) of a class, through the registry as any host reads them.
std::vector<float> seuils(const std::string& classe) {
    std::unique_ptr<QEL_Vimbo10::ObjetAuto> o;
    EXPECT_TRUE(QEL_Vimbo10::CréerObjet(classe, o).ok());
    const auto* m = o->Classe().Membre("StadesValeurs");
    std::vector<QEL_Vimbo10::Valeur> a(m->paramètres.size());
    // By-value arguments get 1; by-reference ones stay empty for the call to fill, so no parameter
    // order is assumed here.
    for (std::size_t k = 0; k < a.size(); ++k)
        if (!m->paramètres[k].parRéférence) a[k] = QEL_Vimbo10::Valeur(int16_t{1});
    EXPECT_TRUE(o->Invoquer("StadesValeurs", a).ok());
    // The thresholds are the first Single array among the arguments after the call; arrays of
    // other types are passed over.
    for (const auto& v : a)
        if (const auto* t = std::get_if<QEL_Vimbo10::Tableau<float>>(&v)) return t->Valeurs();
    return {};
}

struct Ligne {
    std::string date, classe, méthode, genre, étiquette, valeur, source;
};
std::vector<Ligne> événements(const fs::path& dossier) {
    const auto t = lire(dossier / "events.csv");
    // the seven first columns in their order, then the feed's
    EXPECT_EQ(t.entêtes, (std::vector<std::string>{"date", "class", "method", "kind", "label", "value",
                                                   "source", "station", "id", "start", "end", "state",
                                                   "period", "wet_hours", "mean_temperature", "rain"}));
    std::vector<Ligne> r;
    for (const auto& l : t.lignes) r.push_back({l[0], l[1], l[2], l[3], l[4], l[5], l[6]});
    return r;
}

class RapportConseiller : public AvecDossierTemporaire {
  protected:
    // Runs once for the whole suite, since the tests only read this season. Tests that run the
    // command again write under their own `dossier`, which leaves the reference unchanged.
    static void SetUpTestSuite() {
        saison_ = new DossierTemporaire;
        const auto r = Lancer({"season", saison_test::FichierStation(), "--site", "42.44,-76.25,-5", "--out",
                               (saison_->Chemin() / "s").string()});
        ASSERT_EQ(r.code, 0) << r.erreurs;
    }
    static void TearDownTestSuite() { delete saison_; }
    static fs::path Saison() { return saison_->Chemin() / "s"; }
    static DossierTemporaire* saison_;
};
DossierTemporaire* RapportConseiller::saison_ = nullptr;

TEST_F(RapportConseiller, EventsAreTheStageDatesPeriodsAndClassChangesOfTheSeasonFiles) {
    const auto es = événements(Saison());
    // Multisets, because two events can share date, class, method and kind, for instance two
    // stages reached on the same day. The label and value are not part of the key.
    std::multiset<std::string> attendus, trouvés;
    for (const auto& e : es) trouvés.insert(e.date + " " + e.classe + " " + e.méthode + " " + e.genre);
    // every degree-day class: the first day its total reaches each stage
    std::size_t classes = 0;
    for (const auto& f : fs::directory_iterator(Saison())) {
        if (!f.path().filename().string().starts_with("cls")) continue;
        const auto t = lire(f.path());
        // Only files with exactly two columns, the second being the degree-day total, have stage
        // dates to derive. The name splits at its first hyphen: clsHoplocampe-VimboHoplocampe
        // gives the class clsHoplocampe and the method VimboHoplocampe.
        if (t.entêtes.size() != 2 || t.entêtes[1] != "outputDegJourCumul") continue;
        const std::string nom = f.path().stem().string(), classe = nom.substr(0, nom.find('-')),
                          méthode = nom.substr(nom.find('-') + 1);
        ++classes;
        // Each threshold scans the file from its first row and stops at the first total that
        // reaches it. A threshold the season never reaches adds nothing, and one jump past two
        // thresholds adds the same key twice.
        for (float s : seuils(classe))
            for (const auto& l : t.lignes)
                if (std::stof(l[1]) >= s) {
                    attendus.insert(l[0] + " " + classe + " " + méthode + " stage");
                    break;
                }
    }
    // Keeps the loop from passing on nothing, should the file names or the column heading change
    // and the filter above match fewer files.
    EXPECT_EQ(classes, 14u);
    // every Mills infection period
    const auto mills = lire(Saison() / "clsTavelureMills-VimboTavelureMillsDétailsPériodesInfection.csv");
    for (const auto& l : mills.lignes)
        attendus.insert(l[2] + " clsTavelureMills VimboTavelureMillsDétailsPériodesInfection infection");
    // every rise of the fire blight risk class: the day's highest value in a higher class
    const auto feu = lire(Saison() / "clsBrulureCougarblight-VimboBrulureCougarblight.csv");
    const std::vector<float> classesFeu = seuils("clsBrulureCougarblight");
    std::map<std::string, float> maxima;
    // The first ten characters of the timestamp are the day, so the hours of one day share an
    // entry. A new entry starts at 0, and the map's text order is also date order for the loop
    // that follows.
    for (const auto& l : feu.lignes) {
        float& m = maxima[l[0].substr(0, 10)];
        m = std::max(m, std::stof(l[1]));
    }
    // k is the last class whose lower end the day's maximum reaches, or -1 below them all. Since
    // `avant` starts at 0 and never goes under it, entering class 0 is no event. Daily classes 0,
    // 0, 2, 1, 2 give events on the third and fifth days: the fall to 1 gives none, but it lets
    // the next rise count.
    int avant = 0;
    for (const auto& [jour, v] : maxima) {
        int k = -1;
        for (std::size_t i = 0; i < classesFeu.size(); ++i)
            if (v >= classesFeu[i]) k = static_cast<int>(i);
        if (k > avant) attendus.insert(jour + " clsBrulureCougarblight VimboBrulureCougarblight risk");
        avant = std::max(k, 0);
    }
    // Counts are compared key by key, so a missing event fails and so does a repeated one. The
    // loop goes through the expected keys only.
    for (const auto& a : attendus) EXPECT_EQ(trouvés.count(a), attendus.count(a)) << a;
    EXPECT_GT(attendus.size(), 60u);
    // in date order, all observed
    for (std::size_t i = 1; i < es.size(); ++i)
        EXPECT_LE(es[i - 1].date.substr(0, 10), es[i].date.substr(0, 10));
    for (const auto& e : es) EXPECT_EQ(e.source, "observed");
}

TEST_F(RapportConseiller, AReplayAsOfADayWithTheRestAsForecastGivesTheSameEvents) {
    const fs::path d = dossier / "rejeu";
    const auto r = Lancer({"season", saison_test::FichierStation(), "--site", "42.44,-76.25,-5", "--today",
                           "2022-05-15", "--forecast", saison_test::FichierStation(), "--out", d.string()});
    ASSERT_EQ(r.code, 0) << r.erreurs;
    EXPECT_TRUE(r.contient("heure(s) de prévision jusqu'à la dernière observation")) << r.erreurs;
    const auto tout = événements(Saison()), rejeu = événements(d);
    ASSERT_EQ(tout.size(), rejeu.size());
    std::size_t prévus = 0;
    for (std::size_t i = 0; i < tout.size(); ++i) {
        const Ligne &a = tout[i], &b = rejeu[i];
        EXPECT_EQ(std::tie(a.date, a.classe, a.méthode, a.genre, a.étiquette, a.valeur),
                  std::tie(b.date, b.classe, b.méthode, b.genre, b.étiquette, b.valeur));
        // forecast exactly for what comes after the 15th: a later day, or a period that starts
        // after the last observed hour (00:00 on the 16th, hours labelled by their end); a period
        // begun by then is forecast when it goes on past it
        std::string attendu = b.source;
        if (b.genre != "infection")
            attendu = b.date > "2022-05-15" ? "forecast" : "observed";
        else if (b.date > "2022-05-16T00:00:00")
            attendu = "forecast";
        else if (b.date < "2022-05-10")
            attendu = "observed";
        EXPECT_EQ(b.source, attendu) << b.date << " " << b.classe;
        prévus += b.source == "forecast";
    }
    EXPECT_GT(prévus, 50u);
    // the season files are those of the full season
    for (const char* f :
         {"clsHoplocampe-VimboHoplocampe.csv", "clsTavelureQelVorp-VimboTavelureQelVorp.csv"}) {
        EXPECT_EQ(vimbo_test::Lire(Saison() / f), vimbo_test::Lire(d / f)) << f;
    }
}

TEST_F(RapportConseiller, ThePageOpensOnTodayAndTheComingDays) {
    const fs::path d = dossier / "mai";
    const std::string court = fichier("court.csv", [] {
        std::ifstream f(saison_test::FichierStation());
        std::string t, l;
        for (int k = 0; k <= 24 * 130 && std::getline(f, l); ++k) t += l + "\n";  // to 10 May
        return t;
    }());
    const auto r = Lancer({"season", court, "--today", "2022-05-05", "--forecast",
                           saison_test::FichierStation(), "--out", d.string(), "--lang", "en"});
    ASSERT_EQ(r.code, 0) << r.erreurs;
    const std::string page = vimbo_test::Lire(d / "rapport.html");
    const auto maintenant = page.find("<section id=\"now\">"), tavelure = page.find("id=\"tavelure\"");
    ASSERT_NE(maintenant, std::string::npos);
    EXPECT_LT(maintenant, tavelure) << "today comes first";
    EXPECT_NE(page.find("As of <strong>5 May 2022</strong>"), std::string::npos);
    EXPECT_NE(page.find("Coming next"), std::string::npos);
    EXPECT_NE(page.find("expected on"), std::string::npos) << "a stage the forecast reaches has its date";
    EXPECT_NE(page.find("Forecast days"), std::string::npos);
    EXPECT_NE(page.find("class=\"série prévision\""), std::string::npos) << "forecast hours are dashed";
    EXPECT_NE(page.find("class=\"aujourdhui\""), std::string::npos);
    EXPECT_NE(page.find("not started"), std::string::npos) << "fire blight days before pink bud";
    for (const std::string interne : {"outputDegJourCumul</", ">VimboHoplocampe<", "°C·jour", "non atteint"})
        EXPECT_EQ(page.find(interne), std::string::npos) << interne;
}

TEST_F(RapportConseiller, EventsAsJsonLinesForAScheduledJob) {
    const auto r = Lancer({"season", saison_test::FichierStation(), "--site", "42.44,-76.25,-5", "--events",
                           "--out", (dossier / "j").string()});
    ASSERT_EQ(r.code, 0) << r.erreurs;
    std::istringstream lignes(r.sortie);
    std::size_t n = 0;
    // `n` goes up once per line read, so it ends as the number of JSON objects, to compare with
    // the rows of events.csv.
    for (std::string l; std::getline(lignes, l); ++n) {
        EXPECT_EQ(l.front(), '{');
        EXPECT_NE(l.find("\"kind\":"), std::string::npos);
        EXPECT_NE(l.find("\"source\":\"observed\""), std::string::npos);
    }
    EXPECT_EQ(n, événements(Saison()).size());
}

TEST_F(RapportConseiller, TodayAndForecastAreChecked) {
    const std::string& f = saison_test::FichierStation();
    struct Cas {
        std::vector<std::string> a;
        const char* message;
    };
    // Each case adds its arguments to a valid command, so the refusal comes from them alone. In
    // the third, --forecast takes the first file and the second becomes another station.
    for (const Cas& c : {Cas{{"--today", "demain"}, "today: \"demain\" is not a day"},
                         Cas{{"--today", "2021-05-01"}, "no observation on or before 2021-05-01"},
                         Cas{{"--forecast", f, f}, "--forecast goes with one station"},
                         Cas{{"--today", "2022-12-31", "--forecast", f}, "the forecast has no hour after"}}) {
        std::vector<std::string> a{"season", f, "--out", (dossier / "x").string()};
        a.insert(a.end(), c.a.begin(), c.a.end());
        const auto r = Lancer(a);
        EXPECT_EQ(r.code, 2) << c.message;
        EXPECT_TRUE(r.contient(c.message)) << r.erreurs;
    }
}

}  // namespace
