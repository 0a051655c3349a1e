// A station named after its file is titled without what the file name says of the file (its
// year, that its rows are hourly), on its report and its index card; the name its events,
// summaries and folder carry stays the file's, so that event ids do not change between runs.
#include <gtest/gtest.h>

#include <string>

#include "dossier_temporaire.hpp"
#include "saison/lot.hpp"
#include "saison_test.hpp"
#include "vimbo_test.hpp"

using qel_saison::TitreDeStation;

TEST(TitreStation, FileNameLosesItsYearAndHourlyTokens) {
    struct Cas {
        const char *nom, *titre;
    };
    for (const Cas& c : {
             Cas{"NY_Ithaca_13_E-2022-hourly", "NY_Ithaca_13_E"},
             Cas{"2021_verger_nord_horaire", "verger_nord"},
             Cas{"Station Hourly 2019", "Station"},
             Cas{"orchard.2024.HOURLY", "orchard"},
             // numbers that are not years stay: a station number, a year out of range
             Cas{"site_13_1234", "site_13_1234"},
             Cas{"bloc-2300", "bloc-2300"},
             Cas{"a20222", "a20222"},
             // a name that is nothing else keeps itself
             Cas{"2022-hourly", "2022-hourly"},
             Cas{"hourly", "hourly"},
             Cas{"", ""},
             // separators around what is left are not doubled or kept at the ends
             Cas{"-x--2022__", "x"},
             Cas{"hourlyish_2022", "hourlyish"},
         })
        EXPECT_EQ(TitreDeStation(c.nom), c.titre) << c.nom;
}

TEST(TitreStation, ReportAndIndexShowTheTitleEventsKeepTheFileName) {
    DossierTemporaire d;
    const std::string texte = saison_test::Courte(24 * 40);
    const std::string a = d.Fichier("a/NY_Ithaca-2022-hourly.csv", texte);
    const std::string b = d.Fichier("b/verger_2022.csv", texte);
    const std::string sortie = (d.Chemin() / "sorties").string();
    const auto r = vimbo_test::Lancer({"season", a, b, "--site", "42.44,-76.25,-5", "--out", sortie});
    ASSERT_EQ(r.code, 0) << r.erreurs;
    const std::string page =
        vimbo_test::Lire(d.Chemin() / "sorties/vimbo-season-NY_Ithaca-2022-hourly-2022/rapport.html");
    EXPECT_NE(page.find("<title>NY_Ithaca 2022</title>"), std::string::npos);
    EXPECT_NE(page.find("<h1>NY_Ithaca — "), std::string::npos);
    const std::string index = vimbo_test::Lire(d.Chemin() / "sorties/index.html");
    EXPECT_NE(index.find("/rapport.html\">NY_Ithaca</a></h2>"), std::string::npos);
    EXPECT_NE(index.find("/rapport.html\">verger</a></h2>"), std::string::npos);
    const std::string événements =
        vimbo_test::Lire(d.Chemin() / "sorties/vimbo-season-NY_Ithaca-2022-hourly-2022/events.csv");
    EXPECT_NE(événements.find("NY_Ithaca-2022-hourly|"), std::string::npos);
}
