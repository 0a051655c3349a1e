// A season whose year the observations go beyond (a file of several years, or --year over
// several years' files) is told as of that year's own last day, with that year's gaps: its
// report mixes in no later day, weather or missing hour.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "dossier_temporaire.hpp"
#include "saison/magasin.hpp"
#include "vimbo_test.hpp"

TEST(AnnéePassée, ASeasonTheDataGoBeyondIsToldAsOfItsYearWithItsOwnGaps) {
    DossierTemporaire d;
    const std::string uscrn = std::string(QEL_DONNEES) + "/uscrn";
    struct Cas {
        std::vector<std::string> options;
        std::string dossier2022;
    };
    for (const Cas& c : {Cas{{}, "/vimbo-season-NY_Ithaca_13_E-2022"}, Cas{{"--year", "2022"}, ""}}) {
        const std::string sortie = (d.Chemin() / (c.options.empty() ? "tous" : "2022")).string();
        std::vector<std::string> a{"season", uscrn, "--lang", "en", "--out", sortie};
        a.insert(a.end(), c.options.begin(), c.options.end());
        const auto r = vimbo_test::Lancer(a);
        ASSERT_EQ(r.code, 0) << r.erreurs;
        const std::string page = vimbo_test::Lire(sortie + c.dossier2022 + "/rapport.html");
        EXPECT_NE(page.find("<p>As of <strong>31 December 2022</strong>.</p>"), std::string::npos);
        EXPECT_NE(page.find("<h2>Today — 31 December 2022</h2>"), std::string::npos);
        // the 2022 gaps (13 hours, the last on 12 November), none of 2023's
        EXPECT_NE(page.find("<p class=\"note\">13 missing hour(s): 2022-01-26T10:00 (1 h), "),
                  std::string::npos);
        EXPECT_EQ(page.find("2023-01-04T15:00"), std::string::npos);
        EXPECT_EQ(page.find("2023-12-19"), std::string::npos);
        // and its header counts the year's hours: those of 2022's days, 13 missing
        EXPECT_NE(page.find("<p class=\"note\">8747 observed hours, 1 January 2022 01:00 → 1 January 2023 "
                            "00:00; 13 missing hours;"),
                  std::string::npos);
        // the terminal's warnings are the station's, over all of its files
        EXPECT_TRUE(r.contient("301 missing hour(s)")) << r.erreurs;
        if (c.options.empty()) {
            EXPECT_NE(r.sortie.find("Season 2022 — NY_Ithaca_13_E (8747 hourly records;"), std::string::npos)
                << r.sortie.substr(0, 200);
        }
    }
    // the last year is as of the last observation, with its own gaps
    const std::string page =
        vimbo_test::Lire(d.Chemin() / "tous/vimbo-season-NY_Ithaca_13_E-2023/rapport.html");
    EXPECT_NE(page.find("<p>As of <strong>31 December 2023</strong>.</p>"), std::string::npos);
    EXPECT_NE(page.find("<p class=\"note\">288 missing hour(s): 2023-01-04T15:00 (1 h), "),
              std::string::npos);
    EXPECT_NE(page.find("2023-12-19, 2023-12-20"), std::string::npos);
}

// A station of the service kept through the new year shows the new season once its hours reach
// it, not the year with the most hours.
TEST(AnnéePassée, AStationKeptOverTheNewYearShowsItsLatestSeason) {
    DossierTemporaire d;
    const std::string uscrn = std::string(QEL_DONNEES) + "/uscrn/";
    auto m = qel_saison::OuvrirMagasin(d.Chemin() / "store");
    qel_saison::FicheStation f;
    f.id = "ithaca";
    f.langue = "en";
    m->AjouterStation(f);
    qel_saison::IngérerFichier(*m, f, uscrn + "CRNH0203-2022-NY_Ithaca_13_E.txt", false, 1000);
    // the next year's hours through April, on the local standard date (the fourth field)
    std::istringstream l(vimbo_test::Lire(uscrn + "CRNH0203-2023-NY_Ithaca_13_E.txt"));
    std::string texte;
    for (std::string ligne; std::getline(l, ligne);) {
        std::istringstream c(ligne);
        std::string wban, utc, heure, date;
        c >> wban >> utc >> heure >> date;
        if (date < "20230501") texte += ligne + "\n";
    }
    qel_saison::IngérerTexte(*m, f, texte, "CRNH0203-2023-NY_Ithaca_13_E.txt", false, 2000);
    const qel_saison::RésultatStation r = qel_saison::Calculer(*m, f);
    ASSERT_EQ(r.erreur, "");
    EXPECT_EQ(r.année, 2023);
    EXPECT_EQ(r.aujourdhui, "2023-04-30");
    // its page tells the 2023 gaps alone
    const std::string& page = r.fichiers.at("rapport.html");
    EXPECT_NE(page.find("<h1>ithaca — season 2023</h1>"), std::string::npos);
    EXPECT_EQ(page.find("2022-08-31T12:00"), std::string::npos);
    // and a replay of a day of the earlier year shows that year's season
    const qel_saison::RésultatStation avant = qel_saison::Calculer(*m, f, "2022-06-15");
    ASSERT_EQ(avant.erreur, "");
    EXPECT_EQ(avant.année, 2022);
}
