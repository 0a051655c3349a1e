// The two degree-day calculators against published worked values, and their contract: output
// bounds, Single accumulation, and the errors raised before the output is touched.
#include <gtest/gtest.h>

#include <cmath>

#include "siblings/cumul_thermique.hpp"
#include "siblings/deg_jour_journalier.hpp"
#include "siblings/formules.hpp"

using namespace QEL_Vimbo10;
using QEL_Calculs::clsCumulThermique;
using QEL_Calculs::clsDegJourJournalier;

namespace {

// Checks the degree-day formulas row by row against published tables, then the calculators that
// wrap them, one for a single day and one for a series. A table row stores the minimum first,
// while the formulas take the maximum first, so the loops swap the two. Expected series totals are
// rebuilt from the same formulas with the same rounding to Single, so they compare exactly.
// Failure tests preload the output and look for the old value afterwards.
struct Jour {
    double min, max, attendu;
};

// Zalom et al. (1983), Table 7, 55–90 °F: the six cases of the single sine, two days each.
const Jour zalom[] = {{96, 110, 35.00}, {91, 105, 35.00}, {45, 54, 0.00},   {38, 50, 0.00},
                      {60, 80, 15.00},  {75, 88, 26.50},  {50, 82, 11.85},  {45, 70, 5.31},
                      {60, 100, 22.82}, {75, 95, 28.91},  {50, 101, 18.95}, {48, 95, 16.96}};
// A university degree-day calculator's unit tests, 50–88 °F.
const Jour calculateurPublic[] = {{54.64, 79.12, 16.880}, {55.98, 75.63, 15.805}, {52.33, 82.75, 17.540},
                                  {54.75, 89.30, 21.918}, {59.08, 93.85, 25.428}, {59.00, 92.27, 24.977},
                                  {59.71, 89.61, 24.501}};
// McMaster & Wilhelm (1997), Table 1, method 1, base 0 °C (no upper threshold).
const Jour mcMaster[] = {{10, 20, 15}, {1, 10, 5.5}, {-2, 8, 3},   {0, 6, 3},   {5, 10, 7.5},
                         {-5, 5, 0},   {-7, -2, 0},  {-10, -5, 0}, {-2, 10, 4}, {2, 15, 8.5}};

TEST(SinusSimple, MatchesPublishedTables) {
    // The tolerance is half a unit of the second decimal. Row 60–80 lies between the thresholds
    // and gives 70 − 55 = 15; row 96–110 lies above both and gives 90 − 55 = 35.
    for (const auto& j : zalom)
        EXPECT_NEAR(QEL_Calculs::SinusSimple(j.max, j.min, 55, 90), j.attendu, 0.005)
            << j.min << "–" << j.max;
    for (const auto& j : calculateurPublic)
        EXPECT_NEAR(QEL_Calculs::SinusSimple(j.max, j.min, 50, 88), j.attendu, 0.0005)
            << j.min << "–" << j.max;
}

TEST(SinusSimple, SwappedExtremesAndFlatDays) {
    EXPECT_DOUBLE_EQ(QEL_Calculs::SinusSimple(50, 82, 55, 90), QEL_Calculs::SinusSimple(82, 50, 55, 90));
    // With equal extremes the sine has no amplitude to divide by, so the temperature alone
    // decides: 20 − 5 = 15, then 40 − 5 = 35 once 45 is cut to the upper threshold, then 0 at the
    // base.
    EXPECT_DOUBLE_EQ(QEL_Calculs::SinusSimple(20, 20, 5, 40), 15);
    EXPECT_DOUBLE_EQ(QEL_Calculs::SinusSimple(45, 45, 5, 40), 35);
    EXPECT_DOUBLE_EQ(QEL_Calculs::SinusSimple(5, 5, 5, 40), 0);
}

TEST(Moyenne, MatchesMcMasterAndWilhelmAndCutsAtTheUpperThreshold) {
    // 1000 puts the upper threshold out of reach. The mean is cut at 0, not the minimum: −2 and 10
    // give 4, where raising −2 to 0 first would give 5, and −7 and −2 give 0, not −4.5.
    for (const auto& j : mcMaster) EXPECT_NEAR(QEL_Calculs::Moyenne(j.max, j.min, 0, 1000), j.attendu, 1e-12);
    EXPECT_DOUBLE_EQ(QEL_Calculs::Moyenne(50, 30, 5, 40), 30);  // (40 + 30)/2 − 5
    EXPECT_DOUBLE_EQ(QEL_Calculs::Moyenne(50, 45, 5, 40), 35);
}

TEST(Triangle, WorkedValues) {
    // 10–20 °C, 5–40: wholly between the thresholds, the mean minus the base.
    EXPECT_DOUBLE_EQ(QEL_Calculs::TriangleSimple(20, 10, 5, 40), 10);
    // 0–20, base 10: (20 − 10)² / (2 · 20) = 2.5.
    EXPECT_DOUBLE_EQ(QEL_Calculs::TriangleSimple(20, 0, 10, 40), 2.5);
    // 0–20, 10–15 horizontal: 2.5 − (20 − 15)²/40 = 1.875; vertical drops the 5·(5/20) above 15 too.
    EXPECT_DOUBLE_EQ(QEL_Calculs::TriangleSimple(20, 0, 10, 15), 1.875);
    EXPECT_DOUBLE_EQ(QEL_Calculs::TriangleVertical(20, 0, 10, 15), 0.625);
    // The extremes are first brought inside the thresholds, 20 down to 15 and 0 up to 10: (15 +
    // 10)/2 − 10 = 2.5.
    EXPECT_DOUBLE_EQ(QEL_Calculs::MoyenneModifiée(20, 0, 10, 15), 2.5);
}

TEST(DegJourJournalier, SlotsThreeAndFiveAreSineAndAverageOfOneDay) {
    clsDegJourJournalier c;
    float r = -1;
    ASSERT_TRUE(c.CalculDegJour(82, 50, 55, 90, r).ok());
    EXPECT_NEAR(r, 11.85, 0.005);
    ASSERT_TRUE(c.CalculDegJourBis(10, -2, 0, 40, r).ok());
    EXPECT_EQ(r, 4.0f);
    ASSERT_TRUE(c.CalculDegJourTriangle(20, 0, 10, 40, r).ok());
    EXPECT_EQ(r, 2.5f);
    r = 99;
    EXPECT_EQ(c.CalculDegJour(NAN, 0, 5, 40, r).numéro(), err::argumentInvalide);
    EXPECT_EQ(c.CalculDegJourBis(10, 0, 40, 5, r).numéro(), err::argumentInvalide);
    EXPECT_EQ(r, 99);  // the result is not written on failure
}

TEST(CumulThermique, AccumulatesSingleValuesWithTheBoundsOfTheMaximumSeries) {
    clsCumulThermique c;
    // Days are paired by index, not position: day 10 reads 20 and 10, and the minimum's spare days
    // 9 and 13 are ignored. The output's six old values must give way to indices 10 to 12.
    Tableau<float> tMax(10, {20, 25, 8}), tMin(9, {0, 10, 15, 2, 0}), sortie(0, {1, 2, 3, 4, 5, 6});
    ASSERT_TRUE(c.DegJourCumulSinus(tMax, tMin, 5, 40, sortie).ok());
    EXPECT_EQ(sortie.BorneInf(), 10);
    EXPECT_EQ(sortie.BorneSup(), 12);
    float total = 0;
    for (int i = 10; i <= 12; ++i) {
        // The day's value and the running sum are each rounded to Single; a total kept in double
        // could differ in the last bit. The days add 10, 15 and about 0.95.
        total = static_cast<float>(double{total} +
                                   static_cast<float>(QEL_Calculs::SinusSimple(tMax(i), tMin(i), 5, 40)));
        EXPECT_EQ(sortie(i), total) << i;
    }
    ASSERT_TRUE(c.DegJourCumulStandard(tMax, tMin, 5, 40, sortie).ok());
    EXPECT_EQ(sortie(10), 10.f);  // (20 + 10)/2 − 5
}

TEST(CumulThermique, FaultsAreReportedBeforeTheOutputIsTouched) {
    const Tableau<float> intact(0, {42.f});
    struct Cas {
        const char* nom;
        Tableau<float> tMax, tMin;
        float L, U;
        int32_t numéro;
    } cas[] = {
        {"maximum never dimensioned", {}, Tableau<float>(0, {1.f}), 5, 40, err::indiceHorsLimites},
        {"minimum never dimensioned", Tableau<float>(0, {1.f}), {}, 5, 40, err::indiceHorsLimites},
        {"minimum lacks the last index", Tableau<float>(0, {1.f, 2.f}), Tableau<float>(0, {1.f}), 5, 40,
         err::indiceHorsLimites},
        {"minimum starts later", Tableau<float>(0, {1.f, 2.f}), Tableau<float>(1, {1.f, 2.f}), 5, 40,
         err::indiceHorsLimites},
        {"NaN temperature", Tableau<float>(0, {1.f, NAN}), Tableau<float>(0, {1.f, 2.f}), 5, 40,
         err::argumentInvalide},
        {"infinite temperature", Tableau<float>(0, {INFINITY}), Tableau<float>(0, {1.f}), 5, 40,
         err::argumentInvalide},
        {"thresholds reversed", Tableau<float>(0, {1.f}), Tableau<float>(0, {1.f}), 40, 5,
         err::argumentInvalide},
    };
    clsCumulThermique c;
    for (auto& k : cas) {
        Tableau<float> sortie = intact;
        EXPECT_EQ(c.DegJourCumulSinus(k.tMax, k.tMin, k.L, k.U, sortie).numéro(), k.numéro) << k.nom;
        // The curve parameters 1 to 4 are arbitrary, since the fault must be found before they
        // matter. Both calls share one output, so a write by either shows below.
        EXPECT_EQ(c.PourcPopulCumulé(k.tMax, k.tMin, k.L, k.U, 1, 2, 3, 4, sortie).numéro(), k.numéro)
            << k.nom;
        EXPECT_EQ(sortie, intact) << k.nom;
    }
    Tableau<float> tMax(0, {1.f}), tMin(0, {1.f});
    auto fixe = Tableau<float>::Fixe(0, {0.f, 0.f});
    EXPECT_EQ(c.DegJourCumulSinus(tMax, tMin, 5, 40, fixe).numéro(), err::tableauFixe);
}

TEST(CumulThermique, EmptySeriesGivesAnEmptyOutput) {
    clsCumulThermique c;
    // A dimensioned series of no elements is valid, unlike a maximum never dimensioned. The
    // minimum may stay undimensioned here because there is no day to look up in it.
    Tableau<float> tMax(3, std::vector<float>{}), tMin, sortie;
    ASSERT_TRUE(c.DegJourCumulSinus(tMax, tMin, 5, 40, sortie).ok());
    EXPECT_TRUE(sortie.EstDimensionné());
    EXPECT_EQ(sortie.Taille(), 0u);
}

// A day series whose single-sine total (10–40 °C) passes exactly through the given totals.
TEST(PourcPopul, FirstGenerationCurvePassesNearTheCodlingMothStages) {
    const float p[] = {146.75f, 100.0f, 0.003732f, 2.082f};
    // Usable only from p[0] up: below it a negative base is raised to a fractional power, which
    // gives NaN. At 199 the power is about 0.033, so about 3.3 percent.
    const auto pourcentage = [&](double S) {
        return p[1] * (1 - std::exp(-std::pow(p[2] * (S - p[0]), p[3])));
    };
    EXPECT_NEAR(pourcentage(199), 3.3, 0.3);
    EXPECT_NEAR(pourcentage(273), 19, 1);
    EXPECT_NEAR(pourcentage(374), 51, 1.5);

    // Days of constant 20 °C give 10 degree-days each above 10 °C.
    Tableau<float> tMax(1, std::vector<float>(60, 20.f)), tMin(1, std::vector<float>(60, 20.f)), cumul,
        relatif;
    clsCumulThermique c;
    ASSERT_TRUE(c.PourcPopulCumulé(tMax, tMin, 10, 40, p[0], p[1], p[2], p[3], cumul).ok());
    ASSERT_TRUE(c.PourcPopulRelatif(tMax, tMin, 10, 40, p[0], p[1], p[2], p[3], relatif).ok());
    EXPECT_EQ(cumul.BorneInf(), 1);
    EXPECT_EQ(cumul(14), 0.f);  // 140 degree-days: before first emergence
    EXPECT_EQ(cumul(20), static_cast<float>(pourcentage(200)));
    EXPECT_EQ(relatif(1), cumul(1));
    // Relative values are differences of the already rounded cumulative ones, taken in double and
    // rounded once more.
    for (int i = 2; i <= 60; ++i)
        EXPECT_EQ(relatif(i), static_cast<float>(double{cumul(i)} - cumul(i - 1))) << i;
}

}  // namespace
