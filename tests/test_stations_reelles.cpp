// Station files as ordinary stations give them, through `vimbo season` and `vimbo convert` as a
// user runs them: what the file lacks is supplied by a stated rule or refused naming the option
// that reads it, never lost while the run says it succeeded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "dossier_temporaire.hpp"
#include "saison/calcul.hpp"
#include "saison/csv.hpp"
#include "saison/entree.hpp"
#include "saison/prevision.hpp"
#include "vimbo_test.hpp"

using vimbo_test::Lancer;
using vimbo_test::Lire;

namespace {

const std::string saison = std::string(QEL_DONNEES) + "/NY_Ithaca_13_E-2022-hourly.csv";
const std::string site = "42.44,-76.25,-5";

// The bundled season's lines without the named columns, its rows kept from `depuis` to `jusquà`
// (timestamps compared as text; empty: no bound).
std::string Saison(const std::vector<std::string>& sans, const std::string& depuis = "",
                   const std::string& jusquà = "") {
    std::istringstream texte(Lire(saison));
    std::string ligne, r;
    std::vector<bool> garder;
    for (bool entête = true; std::getline(texte, ligne); entête = false) {
        std::vector<std::string> cellules;
        std::stringstream l(ligne);
        for (std::string c; std::getline(l, c, ',');) cellules.push_back(c);
        if (ligne.back() == ',') cellules.emplace_back();
        if (entête)
            for (const auto& c : cellules)
                garder.push_back(std::find(sans.begin(), sans.end(), c) == sans.end());
        else if ((!depuis.empty() && cellules[0] < depuis) || (!jusquà.empty() && cellules[0] > jusquà))
            continue;
        std::string sortie;
        for (std::size_t k = 0; k < cellules.size(); ++k)
            if (garder[k]) sortie += (sortie.empty() ? "" : ",") + cellules[k];
        r += sortie + "\n";
    }
    return r;
}

std::vector<std::string> Lignes(const std::string& t, const std::string& avec = "") {
    std::vector<std::string> l;
    std::istringstream s(t);
    for (std::string x; std::getline(s, x);)
        if (x.find(avec) != std::string::npos) l.push_back(x);
    return l;
}

using StationsRéelles = AvecDossierTemporaire;

// An export without the rain start: each hour's own stamp, which is what the bundled file holds
// hour by hour, so that every event of the season (the combined scab engine's infection periods
// among them) is the full file's, and the notes say what was supplied.
TEST_F(StationsRéelles, WithoutTheRainStartEveryEventIsTheFullFilesAndTheRuleIsNoted) {
    const std::string complet = fichier("complet/station.csv", Saison({}));
    const std::string sansDébut = fichier("sans/station.csv", Saison({"débutPluieHeureMinute"}));
    const auto a = Lancer({"season", complet, "--site", site, "--events", "--lang", "en"});
    const auto b = Lancer({"season", sansDébut, "--site", site, "--events", "--lang", "en"});
    ASSERT_EQ(a.code, 0) << a.erreurs;
    ASSERT_EQ(b.code, 0) << b.erreurs;
    EXPECT_FALSE(Lignes(a.sortie, "VimboTavelureQelVorpDétailsPériodesInfection").empty());
    EXPECT_EQ(Lignes(b.sortie), Lignes(a.sortie));
    EXPECT_TRUE(b.contient("rain start not recorded: taken as mid-hour")) << b.erreurs;
    EXPECT_FALSE(a.contient("rain start not recorded"));
}

// A forecast that lacks a quantity the observations have: the models that read it still run on
// the observed hours (their series end with them), the others run into the forecast; a forecast
// without a rain start takes each hour's own.
TEST_F(StationsRéelles, AQuantityTheForecastLacksStaysInTheObservedSeason) {
    const std::string prévision =
        fichier("prevision.csv",
                Saison({"températureSol5cm", "débutPluieHeureMinute"}, "2022-06-11", "2022-06-13T23:00:00"));
    const auto r = Lancer({"season", saison, "--site", site, "--today", "2022-06-10", "--forecast", prévision,
                           "--lang", "en", "--no-html", "--out", (dossier / "rapport").string()});
    ASSERT_EQ(r.code, 0) << r.erreurs;
    EXPECT_EQ(r.sortie.find("not run"), r.sortie.find("not run: no records in its season")) << r.sortie;
    EXPECT_TRUE(
        r.contient("températureSol5cm: not in the forecast; the models that read it stop at the "
                   "last observation"))
        << r.erreurs;
    EXPECT_TRUE(r.contient("forecast without rain start: taken as mid-hour")) << r.erreurs;

    qel_saison::OptionsSaison o;
    o.aujourdhui = QEL_Vimbo10::DateHeure(2022, 6, 10);
    o.arguments = {{"latitude", "42.44"}, {"longitude", "-76.25"}, {"fuseauHoraire", "-5"}};
    qel_saison::Station s = qel_saison::LireEntrée({saison}, o.entrée);
    const qel_saison::Station p = qel_saison::LireEntrée({prévision}, o.entrée);
    qel_saison::Préparer(s, &p, o);
    ASSERT_TRUE(s.premièrePrévue);
    EXPECT_EQ(s.mesures.at("températureSol5cm").size(), *s.premièrePrévue);
    EXPECT_EQ(s.mesures.at("débutPluieHeureMinute").size(), s.dateHeure.size());
    const qel_saison::Saison saisonPrévue = qel_saison::CalculerSaison(s, o);
    const QEL_Vimbo10::Date dernierJourObservé = QEL_Vimbo10::DateHeure(2022, 6, 10);
    const auto dernier = [&](const std::string& classe) {
        for (const auto& cs : saisonPrévue.classes)
            if (cs.classe->nom == classe) {
                EXPECT_FALSE(cs.calculs.empty());
                EXPECT_TRUE(cs.calculs.front().Lancé()) << cs.calculs.front().nonLancé;
                return cs.calculs.front().dates.back();
            }
        ADD_FAILURE() << classe;
        return QEL_Vimbo10::Date{};
    };
    // the soil temperature's day of 10 June ends with its 24:00 row, labelled 11 June 00:00
    EXPECT_LE(dernier("clsPhénoMcIntoshBBCH"), QEL_Vimbo10::DateHeure(2022, 6, 11));
    EXPECT_GE(dernier("clsPhénoMcIntoshBBCH"), dernierJourObservé);
    EXPECT_EQ(dernier("clsHoplocampe"), QEL_Vimbo10::DateHeure(2022, 6, 13));
    EXPECT_GT(dernier("clsTavelureQelVorp"), QEL_Vimbo10::DateHeure(2022, 6, 13));
}

// ---- units ---------------------------------------------------------------------------------

qel_saison::OptionsEntrée Options(std::optional<std::string> unités = std::nullopt) {
    qel_saison::DemandeEntrée d;
    d.unités = std::move(unités);
    return qel_saison::ValiderEntrée(d, false);
}

// The first value of a quantity read from a header and one cell (two rows, an hour apart).
float Première(const std::string& entête, const std::string& valeur, const std::string& quantité,
               const qel_saison::OptionsEntrée& o) {
    const std::string t =
        "date," + entête + "\n2022-06-01T01:00," + valeur + "\n2022-06-01T02:00," + valeur + "\n";
    return qel_saison::EntréeDepuisTexte(t, "unites.csv", o).mesures.at(quantité).at(0);
}

// A header that declares its unit is read in it, whatever the other columns and the options
// that do not contradict it.
TEST(UnitésDéclarées, AColumnIsReadInTheUnitItsHeaderDeclares) {
    struct Cas {
        const char *entête, *valeur, *quantité;
        float attendu;
        const char* unités;  // the option that agrees with the header
    };
    const Cas cas[] = {
        {"Temp (°F)", "50", "températureMoyAir", 10.0f, "imperial"},
        {"Temp [degF]", "50", "températureMoyAir", 10.0f, "imperial"},
        {"temp_F", "50", "températureMoyAir", 10.0f, "imperial"},
        {"Temp °F", "50", "températureMoyAir", 10.0f, "imperial"},
        {"tmax_deg_F", "50", "températureMaxAir", 10.0f, "imperial"},
        {"Temp (°C)", "10", "températureMoyAir", 10.0f, "metric"},
        {"air_temp_C", "10", "températureMoyAir", 10.0f, "metric"},
        {"Rain (in)", "1", "précipitations", 25.4f, "imperial"},
        {"rain_inch", "0.5", "précipitations", 12.7f, "imperial"},
        {"Rain (mm)", "1", "précipitations", 1.0f, "metric"},
        {"soil_temp (F)", "50", "températureSol5cm", 10.0f, "imperial"},
    };
    for (const auto& c : cas) {
        EXPECT_NEAR(Première(c.entête, c.valeur, c.quantité, Options()), c.attendu, 1e-4) << c.entête;
        // an option that agrees with the header changes nothing
        EXPECT_NEAR(Première(c.entête, c.valeur, c.quantité, Options(c.unités)), c.attendu, 1e-4) << c.entête;
    }
    // a header without a unit follows --units
    EXPECT_NEAR(Première("temp", "50", "températureMoyAir", Options("imperial")), 10.0f, 1e-4);
}

TEST(UnitésDéclarées, AnOptionThatContradictsADeclaredUnitIsRefusedNamingBoth) {
    const auto refus = [](const std::string& entête, const std::string& unités) {
        try {
            Première(entête, "1",
                     entête.find("Rain") != std::string::npos ? "précipitations" : "températureMoyAir",
                     Options(unités));
        } catch (const qel_saison::ErreurEntrée& e) {
            return std::string(e.what());
        }
        return std::string("read");
    };
    const std::string f = refus("Temp (°F)", "metric");
    EXPECT_NE(f.find("\"Temp (°F)\" declares °F"), std::string::npos) << f;
    EXPECT_NE(f.find("--units metric"), std::string::npos) << f;
    const std::string mm = refus("Rain (mm)", "imperial");
    EXPECT_NE(mm.find("declares mm"), std::string::npos) << mm;
    EXPECT_NE(mm.find("--units imperial"), std::string::npos) << mm;
}

// Early-season readings in °F are all within the range of °C: a spring mean above 40 with no
// reading below −5 is refused, unless the user says the file is metric.
TEST_F(StationsRéelles, AnUndeclaredColumnThatLooksLikeFahrenheitIsRefusedUnlessMetricIsSaid) {
    std::string t = "date,temp,rain\n";
    for (int j = 1; j <= 20; ++j)
        for (int h = 0; h < 24; ++h) {
            char l[64];
            std::snprintf(l, sizeof l, "2015-03-%02dT%02d:00,%d,0\n", j, h, 30 + (j + h) % 25);
            t += l;
        }
    const std::string f = fichier("fahrenheit.csv", t);
    const auto refus = Lancer({"convert", f, "--out", (dossier / "o.csv").string()});
    EXPECT_EQ(refus.code, 2);
    EXPECT_TRUE(refus.contient("looks like °F: --units imperial")) << refus.erreurs;
    EXPECT_FALSE(std::filesystem::exists(dossier / "o.csv"));
    EXPECT_EQ(Lancer({"convert", f, "--out", (dossier / "o.csv").string(), "--units", "metric"}).code, 0);
    EXPECT_EQ(Lancer({"convert", f, "--out", (dossier / "i.csv").string(), "--units", "imperial"}).code, 0);
    // °C readings of an orchard's spring: below −5 on a cold night
    EXPECT_EQ(Lancer({"convert", saison, "--out", (dossier / "s.csv").string()}).code, 0);
}

// ---- nothing read ----------------------------------------------------------------------------

// A file of which nothing is read is refused by season and convert alike, naming the headers and
// the known names close to them, and nothing is written.
TEST_F(StationsRéelles, NothingReadIsRefusedNamingTheHeadersSeen) {
    struct Cas {
        const char *quoi, *texte, *attendu;
    };
    const Cas cas[] = {
        {"no header known", "date,Tmpr,Wind\n2022-06-01T01:00,1,3\n2022-06-01T02:00,1,3\n",
         "the headers are \"date\", \"Tmpr\", \"Wind\"; the closest known names: \"Tmpr\" → temp"},
        {"no header close", "date,Wind,Gust\n2022-06-01T01:00,1,3\n2022-06-01T02:00,1,3\n",
         "no known name is close to them"},
        {"quoted cells", "\"date\",\"Wind\"\n\"2022-06-01T01:00\",\"1\"\n", "no column holds a measurement"},
        {"every cell empty", "date,temp,rain\n2022-06-01T01:00,,\n2022-06-01T02:00,,\n",
         "every cell of them is empty"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.quoi);
        const std::string f = fichier("rien.csv", c.texte);
        const auto saison = Lancer({"season", f, "--out", (dossier / "rapport").string()});
        EXPECT_EQ(saison.code, 2);
        EXPECT_TRUE(saison.contient(c.attendu)) << saison.erreurs;
        const auto convert = Lancer({"convert", f, "--out", (dossier / "o.csv").string()});
        EXPECT_EQ(convert.code, 2);
        EXPECT_TRUE(convert.contient(c.attendu)) << convert.erreurs;
        EXPECT_FALSE(std::filesystem::exists(dossier / "o.csv"));
        EXPECT_FALSE(std::filesystem::exists(dossier / "rapport"));
    }
}

// A station read, on which not one computation can run (humidity alone), is no season either.
TEST_F(StationsRéelles, ASeasonInWhichNoComputationRunsIsRefused) {
    const std::string f =
        fichier("humidite.csv",
                Saison({"températureMoyAir", "températureMaxAir", "températureMinAir", "précipitations",
                        "débutPluieHeureMinute", "radiationSolaire", "températureSol5cm"}));
    const auto r = Lancer({"season", f, "--out", (dossier / "rapport").string(), "--lang", "en"});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.contient("none of the 30 computations can run on this station")) << r.erreurs;
    EXPECT_TRUE(r.contient("the station gives humiditéRelative")) << r.erreurs;
    EXPECT_FALSE(std::filesystem::exists(dossier / "rapport"));
}

// ---- gaps ------------------------------------------------------------------------------------

// The bundled season without the rows whose timestamps begin with one of the prefixes.
std::string SaisonSans(const std::vector<std::string>& préfixes) {
    std::string r;
    for (const auto& l : Lignes(Saison({}))) {
        bool garder = true;
        for (const auto& p : préfixes) garder &= l.rfind(p, 0) != 0;
        if (garder) r += l + "\n";
    }
    return r;
}

// A gap is told as its missing hours; a day of which no hour is left is named beside each
// degree-day class whose season it falls in; the gaps after the as-of day are not told, and the
// hours after the last observation up to the as-of day are missing hours.
TEST_F(StationsRéelles, GapsAreToldAsTheyAre) {
    // 27 May, labelled by the end of its hours: 27 May 01:00 to 28 May 00:00; and three hours of July
    std::vector<std::string> sans{"2022-05-28T00", "2022-05-27T1",  "2022-05-27T2",
                                  "2022-07-02T05", "2022-07-02T06", "2022-07-02T07"};
    for (int h = 1; h < 10; ++h) sans.push_back("2022-05-27T0" + std::to_string(h));
    const std::string f = fichier("trous.csv", SaisonSans(sans));
    const auto r = Lancer(
        {"season", f, "--site", site, "--lang", "en", "--no-html", "--out", (dossier / "r1").string()});
    ASSERT_EQ(r.code, 0) << r.erreurs;
    EXPECT_NE(r.sortie.find("27 missing hour(s): 2022-05-27T01:00 → 2022-05-28T00:00 (24 h), "
                            "2022-07-02T05:00 → 2022-07-02T07:00 (3 h)"),
              std::string::npos)
        << r.sortie;
    const auto classe = r.sortie.find("\nApple sawfly  [");
    ASSERT_NE(classe, std::string::npos);
    EXPECT_NE(r.sortie.find("  2022-05-27 missing: stages after it may be late by a day", classe),
              std::string::npos);
    EXPECT_LT(r.sortie.find("  2022-05-27 missing", classe), r.sortie.find("\n\n", classe));
    // the scald season begins in August: not beside it
    const auto échaudure = r.sortie.find("\nSuperficial scald  [");
    EXPECT_EQ(r.sortie.find("2022-05-27 missing: stages", échaudure), std::string::npos);

    // as of 15 June, July's gap is not one of the season's
    const auto juin = Lancer({"season", f, "--site", site, "--lang", "en", "--no-html", "--today",
                              "2022-06-15", "--out", (dossier / "r2").string()});
    ASSERT_EQ(juin.code, 0);
    EXPECT_NE(juin.sortie.find("24 missing hour(s): 2022-05-27T01:00 → 2022-05-28T00:00 (24 h)\n"),
              std::string::npos)
        << juin.sortie;

    // as of a day after the last observation (its 00:00 row ends 9 June): 10 to 12 June missing
    const std::string court = fichier("court.csv", Saison({}, "", "2022-06-10T00:00:00"));
    const auto après = Lancer({"season", court, "--site", site, "--lang", "en", "--today", "2022-06-12",
                               "--out", (dossier / "r3").string()});
    ASSERT_EQ(après.code, 0) << après.erreurs;
    EXPECT_NE(après.sortie.find("72 missing hour(s) after the last observation (2022-06-10T00:00) to the end "
                                "of 2022-06-12"),
              std::string::npos)
        << après.sortie;
    EXPECT_NE(Lire(dossier / "r3" / "rapport.html").find("; 72 missing hours;"), std::string::npos);
}

}  // namespace
