// The report's numbers and days written without the C library's formatting: the same text as
// "%.*f" for every double (ties, signs of zero, not-a-number, the largest), and the days of an
// hourly series the same as one calendar call per hour, before 1900 and across day 0 included.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "saison/analyse.hpp"
#include "saison/mots.hpp"

using namespace qel_saison;
using QEL_Vimbo10::Date;

namespace {

std::string printf_(double v, int décimales) {
    char b[400];
    std::snprintf(b, sizeof b, "%.*f", décimales, v);
    return b;
}

std::string écrit(double v, int décimales) {
    char b[400];
    return std::string(b, ÉcrireDécimales(b, v, décimales));
}

}  // namespace

TEST(NombresDuRapport, AsTheCLibraryWritesThem) {
    const double inf = std::numeric_limits<double>::infinity();
    const double cas[] = {0.0,        -0.0,         0.04,         -0.04,     0.05,      0.15,      0.25,
                          -0.25,      0.35,         0.45,         0.5,       1.5,       2.5,       -2.5,
                          3.5,        0.95,         9.95,         99.95,     999.95,    246.0,     640.0,
                          1048575.94, 1048575.96,   1048576.0,    104857.55, 1e15,      -1e15,     1e300,
                          -1e300,     5e-324,       -5e-324,      2.675,     1.0000005, 0.4999995, inf,
                          -inf,       std::nan(""), -std::nan("")};
    for (const double v : cas)
        for (const int d : {0, 1, 2}) EXPECT_EQ(écrit(v, d), printf_(v, d)) << v << " to " << d;
    // whole sweeps: tenths and twentieths (ties in decimal, not in binary), and any bits
    std::mt19937_64 g(15);
    std::uniform_real_distribution<double> près(-2000, 2000), loin(-3e6, 3e6);
    for (int i = 0; i < 50000; ++i) {
        const double tenth = std::round(près(g) * 10) / 10, vingtième = std::round(près(g) * 20) / 20;
        for (const double v : {près(g), loin(g), tenth, vingtième, tenth / 10}) {
            ASSERT_EQ(écrit(v, 0), printf_(v, 0)) << v;
            ASSERT_EQ(écrit(v, 1), printf_(v, 1)) << v;
        }
    }
    // Nombre: at most 39 characters, and no negative zero
    EXPECT_EQ(Nombre(-0.04, 1), "0.0");
    EXPECT_EQ(Nombre(-0.4, 0), "0");
    EXPECT_EQ(Nombre(-0.6, 0), "-1");
    EXPECT_EQ(Nombre(12.0), "12");
    EXPECT_EQ(Nombre(12.25), "12.2");
    EXPECT_EQ(Nombre(1e300, 0), printf_(1e300, 0).substr(0, 39));
}

TEST(NombresDuRapport, TheDaysOfHoursAsTheCalendarGivesThem) {
    // hours before 1900 (where the stored fraction runs backwards), across day 0, with a gap, a
    // step back and a value that is not a date
    std::vector<Date> heures;
    for (double l = -3; l < 3; l += 1.0 / 24) heures.push_back(QEL_Vimbo10::DepuisLinéaire(l));
    heures.push_back(QEL_Vimbo10::DepuisLinéaire(10.5));
    heures.push_back(QEL_Vimbo10::DepuisLinéaire(2.25));
    heures.push_back(Date{std::nan("")});
    heures.push_back(QEL_Vimbo10::DepuisLinéaire(2.75));
    Calcul c;
    c.horaire = true;
    c.dates = heures;
    std::vector<double> v;
    for (std::size_t i = 0; i < heures.size(); ++i) v.push_back(std::sin(static_cast<double>(i)));

    for (const BaseHoraire base : {BaseHoraire::DébutDHeure, BaseHoraire::FinDHeure}) {
        JourDesHeures jourDe(base);
        for (const Date d : heures) {
            const Date attendu = JourDe(d, base), lu = jourDe(d);
            EXPECT_TRUE(std::isnan(attendu.valeur)
                            ? std::isnan(lu.valeur)
                            : std::signbit(lu.valeur) == std::signbit(attendu.valeur) &&
                                  lu.valeur == attendu.valeur)
                << d.valeur;
        }
        // the daily maxima, against one calendar call per hour
        std::vector<std::pair<Date, double>> attendus;
        for (std::size_t i = 0; i < heures.size(); ++i) {
            const Date j = JourDe(heures[i], base);
            if (attendus.empty() || attendus.back().first != j)
                attendus.emplace_back(j, v[i]);
            else
                attendus.back().second = std::max(attendus.back().second, v[i]);
        }
        const auto maxima = MaximaJournaliers(c, v, base);
        ASSERT_EQ(maxima.size(), attendus.size());
        for (std::size_t k = 0; k < maxima.size(); ++k) {
            EXPECT_EQ(std::isnan(maxima[k].first.valeur), std::isnan(attendus[k].first.valeur));
            if (!std::isnan(attendus[k].first.valeur)) {
                EXPECT_EQ(maxima[k].first.valeur, attendus[k].first.valeur);
            }
            EXPECT_EQ(maxima[k].second, attendus[k].second) << k;
        }
    }
}
