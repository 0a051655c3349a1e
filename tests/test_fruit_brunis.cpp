// Vascular browning: the trigger at 371 degree-days, the day windows and the three factors,
// the logistic growth, calls to the single-day calculator and failures.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "frame/calculateurs.hpp"
#include "fruit/brunissement.hpp"

using namespace QEL_Vimbo10;

namespace {

// A stand-in calculator: counts the calls of CalculDegJour, checks the thresholds, returns the
// day's value max − 5 (equal max and min), or fails from call number `échecAu` on.
struct CalculateurTémoin final : _clsDegJourJournalier {
    // The counter belongs to the test, not to the calculator: the factory lambda hands each new
    // calculator over to the model, and the count must still be readable when the computation is
    // done.
    int* appels;
    int échecAu;
    CalculateurTémoin(int* a, int e) : appels(a), échecAu(e) {}
    // The operations other than CalculDegJour answer with an error, so a model that called one of
    // them would return a failed status instead of a plausible number.
    Statut CalculDegJourTriangle(float, float, float, float, float&) override { return {51, "unexpected"}; }
    Statut CalculDegJourMoyenneModifiée(float, float, float, float, float&) override {
        return {51, "unexpected"};
    }
    Statut CalculDegJourTriangleVertical(float, float, float, float, float&) override {
        return {51, "unexpected"};
    }
    Statut CalculDegJourBis(float, float, float, float, float&) override { return {51, "unexpected"}; }
    Statut CalculDegJour(float tMax, float, float inf, float sup, float& r) override {
        // The call is counted before the comparison, so a failing call is in the count too. With
        // échecAu = 3, calls 1 and 2 succeed and the third returns 1234; with 1000, a series of 60
        // days never reaches the failure.
        if (++*appels >= échecAu) return {1234, "calculator failed"};
        if (inf != 5.0f || sup != 40.0f) return {51, "wrong thresholds"};
        r = tMax - 5.0f;
        return {};
    }
};

struct Journalier {
    Tableau<float> tMax, tMin, rad;
};

// Days at 15 °C give 10 degree-days each, and a day at 6 °C one: 37 days at 15 °C and one at 6 °C
// bring the total to exactly 371 on day 38 (index base + 37), the trigger day.
Journalier série(int base, int n, float tAprès, float radAprès) {
    // Maximum and minimum are later built from this one vector, so the mean of a day equals the
    // value written here. Radiation is 10 up to and including the trigger day.
    std::vector<float> t(static_cast<std::size_t>(n)), r(static_cast<std::size_t>(n), 10.0f);
    for (int k = 0; k < n; ++k) t[static_cast<std::size_t>(k)] = k < 37 ? 15.0f : k == 37 ? 6.0f : tAprès;
    // Index 38 is the first day after the trigger. For a series of 38 days or fewer the loop does
    // nothing and radAprès has no effect.
    for (int k = 38; k < n; ++k) r[static_cast<std::size_t>(k)] = radAprès;
    return {Tableau<float>(base, t), Tableau<float>(base, t), Tableau<float>(base, r)};
}

TEST(Brunissement, TheDayTemperatureAndRadiationFactorsFollowTheirTables) {
    // The pairs sit on both sides of each change of window (29 and 30, 59 and 60, 89 and 90), so a
    // limit moved by one day shows. Day 400 checks that the last window has no end within a
    // season.
    const std::vector<std::pair<int16_t, float>> jours{{1, 0.1f},  {29, 0.1f}, {30, 1.0f}, {59, 1.0f},
                                                       {60, 0.4f}, {89, 0.4f}, {90, 0.2f}, {400, 0.2f}};
    for (auto [n, f] : jours) EXPECT_EQ(clsBrunisVasculaire::FacteurJour(n), f) << "day " << n;

    // Between 5 and 25 °C the factor rises by 0.05 per degree: 15 °C gives 10 × 0.05 = 0.5 and 24
    // °C gives 0.95. Outside that range it is held at 0 or 1.
    const std::vector<std::pair<float, float>> températures{{-3, 0},     {5, 0},  {15, 0.5f},
                                                            {24, 0.95f}, {25, 1}, {31, 1}};
    for (auto [t, f] : températures)
        EXPECT_FLOAT_EQ(clsBrunisVasculaire::FacteurTempérature(t), f) << "t " << t;
    EXPECT_GT(clsBrunisVasculaire::FacteurTempérature(5.001f), 0.0f);

    // The slope is 0.02 per unit above 7.5: a radiation of 10 gives 0.75 + 2.5 × 0.02 = 0.8, and 1
    // is reached at 20, where the factor stops rising.
    const std::vector<std::pair<float, float>> radiations{
        {0, 0.75f}, {7.5f, 0.75f}, {10, 0.8f}, {20, 1}, {26, 1}};
    for (auto [r, f] : radiations) EXPECT_FLOAT_EQ(clsBrunisVasculaire::FacteurRadiation(r), f) << "R " << r;
}

TEST(Brunissement, TheIndexHoldsAt100ThroughTheTriggerDayAndFallsTheDayAfter) {
    // With 39 days the series holds just one day after the trigger, index 38, so a single growth
    // step is checked by itself.
    Journalier s = série(0, 39, 15.0f, 10.0f);
    Tableau<float> indice;
    clsBrunisVasculaire m;
    ASSERT_TRUE(m.VimboBrunisVasculaire(s.tMax, s.tMin, s.rad, indice).ok());
    ASSERT_EQ(indice.BorneInf(), 0);
    ASSERT_EQ(indice.BorneSup(), 38);
    for (int k = 0; k <= 37; ++k)
        EXPECT_EQ(indice(k), 100.0f) << "up to and including the trigger day, " << k;
    // day factor 0.1, temperature factor 0.5, radiation factor 0.8: P 0.0005 → about 0.000506
    EXPECT_NEAR(indice(38), 99.9494f, 1e-4);
}

TEST(Brunissement, NeverTriggeredTheIndexStaysAt100) {
    // Thirty-seven days of 10 degree-days make 370, one short of the trigger. The high radiation
    // must have no effect while the count has not begun.
    Tableau<float> t(3, std::vector<float>(37, 15.0f)), r(3, std::vector<float>(37, 30.0f)), indice;
    clsBrunisVasculaire m;
    ASSERT_TRUE(m.VimboBrunisVasculaire(t, t, r, indice).ok());
    EXPECT_EQ(indice, (Tableau<float>(3, std::vector<float>(37, 100.0f))));
}

TEST(Brunissement, GrowthIsLogisticTimesTheFactorOfEachWindow) {
    // After the trigger: 30 °C and radiation 25 put both factors at 1, so each day's increment
    // is the logistic growth times the day factor of its window.
    Journalier s = série(10, 38 + 120, 30.0f, 25.0f);
    Tableau<float> indice;
    clsBrunisVasculaire m;
    ASSERT_TRUE(m.VimboBrunisVasculaire(s.tMax, s.tMin, s.rad, indice).ok());
    ASSERT_EQ(indice.BorneInf(), 10);
    float P = 0.0005f;
    for (int n = 1; n <= 120; ++n) {
        const float facteur = n < 30 ? 0.1f : n < 60 ? 1.0f : n < 90 ? 0.4f : 0.2f;
        // The casts round to float after the growth and after each sum, while the products are
        // taken in double. P feeds the next day, so a change in where rounding happens would add
        // up over the 120 steps.
        const float croissance = static_cast<float>((1.0 - P) * (P * 0.3));
        P = static_cast<float>(static_cast<float>(double{croissance} * facteur) + double{P});
        const float attendu = P <= 1 ? static_cast<float>((1.0 - P) * 100.0) : 0.0f;
        EXPECT_NEAR(indice(10 + 37 + n), attendu, 1e-4) << "day " << n << " after the trigger";
    }
    EXPECT_LT(indice(10 + 37 + 120), 1.0f);
}

TEST(Brunissement, ADayAtAMeanOf5DegreesLeavesTheIndexUnchanged) {
    // A mean of exactly 5 °C after the trigger: temperature factor 0, the index stays put.
    Journalier s = série(0, 41, 15.0f, 10.0f);
    // Index 39 is the second day after the trigger. Maximum and minimum differ here, (7 + 3) / 2 =
    // 5, so the result depends on the mean and not on either reading alone.
    s.tMax(39) = 7.0f;
    s.tMin(39) = 3.0f;
    Tableau<float> indice;
    clsBrunisVasculaire m;
    ASSERT_TRUE(m.VimboBrunisVasculaire(s.tMax, s.tMin, s.rad, indice).ok());
    EXPECT_EQ(indice(39), indice(38));
    // Growth resumes on the next day at 15 °C: a day with factor 0 suspends the browning without
    // ending it.
    EXPECT_LT(indice(40), indice(39));
}

TEST(Brunissement, TheCalculatorIsCalledOnlyUpToTheTriggerDay) {
    int appels = 0;
    SubstitutionComposant témoin(CLSID_clsDegJourJournalier,
                                 [&] { return std::make_unique<CalculateurTémoin>(&appels, 1000); });
    Journalier s = série(0, 60, 15.0f, 10.0f);
    Tableau<float> indice;
    clsBrunisVasculaire m;
    ASSERT_TRUE(m.VimboBrunisVasculaire(s.tMax, s.tMin, s.rad, indice).ok());
    EXPECT_EQ(appels, 38) << "called up to and including the trigger day only";
}

TEST(Brunissement, FailuresKeepTheDaysAlreadyComputed) {
    clsBrunisVasculaire m;
    {
        SCOPED_TRACE("températureMaxAir never dimensioned");
        Tableau<float> vide, indice;
        EXPECT_EQ(m.VimboBrunisVasculaire(vide, vide, vide, indice).numéro(), 9);
        EXPECT_FALSE(indice.EstDimensionné());
    }
    {
        SCOPED_TRACE("radiation lacking day 5 (read also before the trigger): error 9, four days kept");
        Journalier s = série(0, 10, 15.0f, 10.0f);
        // The four values cover indices 0 to 3, so the fifth day finds no radiation. Ten days give
        // 100 degree-days at most, which keeps this failure well before the trigger.
        Tableau<float> court(0, {10, 10, 10, 10}), indice;
        EXPECT_EQ(m.VimboBrunisVasculaire(s.tMax, s.tMin, court, indice).numéro(), 9);
        EXPECT_EQ(indice.Taille(), 4u);
    }
    {
        SCOPED_TRACE("the calculator fails on day 3: its status, two days kept");
        int appels = 0;
        SubstitutionComposant témoin(CLSID_clsDegJourJournalier,
                                     [&] { return std::make_unique<CalculateurTémoin>(&appels, 3); });
        Journalier s = série(0, 10, 15.0f, 10.0f);
        Tableau<float> indice;
        const Statut st = m.VimboBrunisVasculaire(s.tMax, s.tMin, s.rad, indice);
        EXPECT_EQ(st.numéro(), 1234);
        EXPECT_EQ(indice.Taille(), 2u);
    }
    {
        SCOPED_TRACE("a non-finite temperature is a floating-point error");
        Journalier s = série(0, 10, 15.0f, 10.0f);
        // Index 2 is the third day, hence the two days kept. The minimum stays at 15, so one
        // infinite reading is enough to stop the computation.
        s.tMax(2) = INFINITY;
        Tableau<float> indice;
        EXPECT_EQ(m.VimboBrunisVasculaire(s.tMax, s.tMin, s.rad, indice).numéro(), 6);
        EXPECT_EQ(indice.Taille(), 2u);
    }
}

TEST(Brunissement, TheModelStartsOnTheFirstOfMarch) {
    clsBrunisVasculaire m;
    EXPECT_EQ(m.JourDébutModèle(), 1);
    EXPECT_EQ(m.MoisDébutModèle(), 3);
}

}  // namespace
