// The season pipeline and the scab classes: the hourly rain start handed over as whole numbers.
// (`vimbo run` of each scab computation on the bundled season: test_classes.cpp.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "saison/calcul.hpp"
#include "saison/station.hpp"

using namespace QEL_Vimbo10;

namespace {

// The season pipeline hands the hourly rain start to the combined engine as its Integer series,
// and refuses a value that is not a whole number.
TEST(ScabSaison, TheRainStartIsHandedOverAsWholeNumbersAndAFractionIsRefused) {
    const auto station = [](const std::string& débutPluie) {
        std::string t =
            "dateHeure,températureMoyAir,températureMaxAir,températureMinAir,humiditéRelative,"
            "précipitations,débutPluieHeureMinute\n";
        for (int h = 0; h < 48; ++h) {
            const int heure = h % 24;
            const std::string hh = (heure < 10 ? "0" : "") + std::to_string(heure);
            t += "2022-03-0" + std::to_string(1 + h / 24) + "T" + hh + ":00:00,12,15,9,95," +
                 (h == 10 ? "1.5" : "0") + "," + (h == 10 ? débutPluie : std::to_string(heure * 100)) + "\n";
        }
        return qel_saison::StationDepuisTexte(t, "pluie.csv");
    };
    const auto calculs = [](const qel_saison::Saison& saison) {
        for (const auto& c : saison.classes)
            if (c.classe->nom == "clsTavelureQelVorp") return c.calculs;
        return std::vector<qel_saison::Calcul>{};
    };

    const qel_saison::Station entière = station("920");
    const qel_saison::Saison avec = qel_saison::CalculerSaison(entière, {});
    ASSERT_EQ(calculs(avec).size(), 4u);
    for (const auto& c : calculs(avec)) {
        EXPECT_TRUE(c.Lancé()) << c.méthode->nom << ": " << c.nonLancé;
        EXPECT_TRUE(c.statut.ok()) << c.méthode->nom << ": " << c.statut.description();
    }
    // The details form shows the start read from the rain start: 09:20 at the hour stamped 10:00.
    const std::vector<qel_saison::Calcul> liste = calculs(avec);
    const qel_saison::Calcul& détails = liste.at(2);
    ASSERT_EQ(détails.méthode->nom, "VimboTavelureQelVorpDétailsPériodesInfection");
    EXPECT_EQ(std::get<Tableau<Date>>(détails.sorties.at(0).second)(10), DateHeure(2022, 3, 1, 9, 20));

    const qel_saison::Station fractionnaire = station("920.5");
    for (const auto& c : calculs(qel_saison::CalculerSaison(fractionnaire, {}))) {
        EXPECT_FALSE(c.Lancé()) << c.méthode->nom;
        EXPECT_NE(c.nonLancé.find("nombres entiers dans la colonne débutPluieHeureMinute"), std::string::npos)
            << c.nonLancé;
    }
}

}  // namespace
