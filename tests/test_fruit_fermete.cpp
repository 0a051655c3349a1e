// McIntosh firmness: the count from the day the bud-stage degree-days reach 255, its two
// windows, the rain cap, rainfall read only from the trigger day, and failures.
#include <gtest/gtest.h>

#include <vector>

#include "frame/calculateurs.hpp"
#include "fruit/fermete_mcintosh.hpp"

using namespace QEL_Vimbo10;

namespace {

struct Journalier {
    Tableau<float> tMax, tMin, pluie;
};

// Ten days at 30 °C (25 degree-days each) and one at 10 °C (5): the total is exactly 255 on
// day 11 (index base + 10), the trigger day, day 1 of the count. Days 31 to 60 of the count
// have a mean of 18 °C, days 61 to 90 a minimum of 12 °C; `pluies` puts rain on days of the count.
Journalier série(int base, int jours, const std::vector<std::pair<int, float>>& pluies) {
    std::vector<float> mx(static_cast<std::size_t>(jours)), mn(mx.size()), pr(mx.size(), 0.0f);
    for (int k = 0; k < jours; ++k) {
        // Index offset 10 is day 1, so the ten warm days before it have n from -9 to 0 and fall in
        // no window.
        const int n = k - 9;  // day of the count
        // Days outside the two windows have a mean of 15 °C and a minimum of 10 °C. Days 61 to 90
        // have a mean of 18.5 °C, not 18, so a window shifted by some days changes the firmness
        // expected.
        float a = 20, b = 10;
        if (k < 10)
            a = b = 30;
        else if (k == 10)
            a = b = 10;
        else if (n >= 31 && n <= 60)
            a = 24, b = 12;
        else if (n >= 61 && n <= 90)
            a = 25, b = 12;
        mx[static_cast<std::size_t>(k)] = a;
        mn[static_cast<std::size_t>(k)] = b;
    }
    // Day n of the count is at offset n + 9, the inverse of the formula above. The day must lie
    // within the series, as nothing checks the offset: day 91 needs at least 101 days.
    for (auto [n, mm] : pluies) pr[static_cast<std::size_t>(n + 9)] = mm;
    return {Tableau<float>(base, mx), Tableau<float>(base, mn), Tableau<float>(base, pr)};
}

TEST(Fermete, TheFormulaGivesItsWorkedValues) {
    // The arguments are the mean temperature of days 31 to 60, the rain of days 61 to 90, and the
    // mean minimum of those same days. Between the two lines only rain changes: 50 mm more takes
    // off 6.25.
    EXPECT_NEAR(clsFermetéMcIntosh::Fermeté(18, 100, 12), 71.96f, 1e-4);
    EXPECT_NEAR(clsFermetéMcIntosh::Fermeté(18, 150, 12), 65.71f, 1e-4);
}

TEST(Fermete, TheCountStartsAt255AndOnlyRainOfDays61To90CountsUpTo150mm) {
    struct Cas {
        const char* nom;
        std::vector<std::pair<int, float>> pluies;  // (day of the count, mm)
        float attendu;
    };
    // Rain on days 61 and 90 shows that both ends of the window count: 60 + 40 = 100. In the last
    // case the days just outside get 500 mm each; counting any of them would hit the cap and give
    // 65.71 instead of 71.96.
    const std::vector<Cas> cas{
        {"100 mm in days 61 to 90", {{61, 60}, {90, 40}}, 71.96f},
        {"200 mm are capped at 150", {{61, 120}, {75, 80}}, 65.71f},
        {"rain before day 61 or after day 90 does not count",
         {{1, 500}, {60, 500}, {61, 100}, {91, 500}},
         71.96f},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // The negative lower bound checks that days are counted from the start of the series and
        // not from index 0.
        for (int base : {0, -7}) {
            Journalier s = série(base, 130, c.pluies);
            Tableau<float> newton;
            clsFermetéMcIntosh m;
            ASSERT_TRUE(m.Class_Initialize().ok());
            ASSERT_TRUE(m.VimboFermetéMcIntosh(s.tMax, s.tMin, s.pluie, newton).ok());
            ASSERT_EQ(newton.BorneInf(), base);
            ASSERT_EQ(newton.BorneSup(), base + 129);
            // Exactly 255 starts the count on day 11: day 91 of the count is index base + 100.
            for (int k = 0; k < 100; ++k) EXPECT_EQ(newton(base + k), 0.0f) << "index " << base + k;
            // Offset 100 is day 91, the first with a value. It then stays the same to the end of
            // the series, even after the 500 mm of day 91 in the last case.
            for (int k = 100; k < 130; ++k)
                EXPECT_NEAR(newton(base + k), c.attendu, 1e-3) << "index " << base + k;
        }
    }
}

TEST(Fermete, NoFirmnessWhenTheTriggerIsNeverReachedOrTheSeriesEndsByDay90) {
    clsFermetéMcIntosh m;
    ASSERT_TRUE(m.Class_Initialize().ok());
    {
        SCOPED_TRACE("degree-days never reach 255");
        // Two hundred days at 1 degree-day make 200, below 255. The same array also serves as
        // rainfall, which has no effect because the count never starts.
        Tableau<float> t(0, std::vector<float>(200, 6.0f)), newton;  // 1 degree-day a day
        ASSERT_TRUE(m.VimboFermetéMcIntosh(t, t, t, newton).ok());
        EXPECT_EQ(newton, (Tableau<float>(0, std::vector<float>(200, 0.0f))));
    }
    {
        SCOPED_TRACE("the series ends on day 90 of the count");
        // The last index, 99, is day 90. The firmness would first appear at index 100, so a single
        // day more would make this result non-zero.
        Journalier s = série(0, 100, {{61, 100}});
        Tableau<float> newton;
        ASSERT_TRUE(m.VimboFermetéMcIntosh(s.tMax, s.tMin, s.pluie, newton).ok());
        EXPECT_EQ(newton, (Tableau<float>(0, std::vector<float>(100, 0.0f))));
    }
}

TEST(Fermete, RainfallIsReadOnlyFromTheTriggerDay) {
    clsFermetéMcIntosh m;
    ASSERT_TRUE(m.Class_Initialize().ok());
    {
        SCOPED_TRACE("a rainfall series starting on the trigger day is enough");
        Journalier s = série(0, 101, {});
        // Bounds 10 to 100 cover the trigger day to the last day. Reading rain at index 0 would
        // fail, though the two temperature series start there.
        Tableau<float> pluie(10, std::vector<float>(91, 0.0f)), newton;
        ASSERT_TRUE(m.VimboFermetéMcIntosh(s.tMax, s.tMin, pluie, newton).ok());
        EXPECT_NEAR(newton(100), clsFermetéMcIntosh::Fermeté(18, 0, 12), 1e-3);
    }
    {
        SCOPED_TRACE("a rainfall series ending before the trigger day fails on that day");
        Journalier s = série(0, 101, {});
        // Rain stops at index 9 and the trigger day is index 10. The ten days already written stay
        // at 0, and the failing day gets no element.
        Tableau<float> pluie(0, std::vector<float>(10, 0.0f)), newton;
        EXPECT_EQ(m.VimboFermetéMcIntosh(s.tMax, s.tMin, pluie, newton).numéro(), 9);
        EXPECT_EQ(newton, (Tableau<float>(0, std::vector<float>(10, 0.0f))));
    }
}

// A thermal-time calculator whose single-sine operation fails.
struct CumulEnÉchec final : _clsCumulThermique {
    // The number 4321 differs from the 51 of the other operations, so the status received also
    // tells which operation was called.
    Statut DegJourCumulSinus(Tableau<float>&, Tableau<float>&, float, float, Tableau<float>&) override {
        return {4321, "thermal-time calculator failed"};
    }
    Statut DegJourCumulStandard(Tableau<float>&, Tableau<float>&, float, float, Tableau<float>&) override {
        return {51, "unexpected"};
    }
    Statut PourcPopulCumulé(Tableau<float>&, Tableau<float>&, float, float, float, float, float, float,
                            Tableau<float>&) override {
        return {51, "unexpected"};
    }
    Statut PourcPopulRelatif(Tableau<float>&, Tableau<float>&, float, float, float, float, float, float,
                             Tableau<float>&) override {
        return {51, "unexpected"};
    }
    Statut DegJourCumulTriangle(Tableau<float>&, Tableau<float>&, float, float, Tableau<float>&) override {
        return {51, "unexpected"};
    }
};

TEST(Fermete, FailuresOfTheBudStageModelAndOfTheArraysReachTheCaller) {
    clsFermetéMcIntosh m;
    ASSERT_TRUE(m.Class_Initialize().ok());
    {
        SCOPED_TRACE("the bud-stage model fails: that error before any day");
        // The failing calculator is put in place after Class_Initialize has succeeded, so the
        // error can reach the caller only if the component is obtained during the computation. It
        // passes through the bud-stage model with its number unchanged.
        SubstitutionComposant témoin(CLSID_clsCumulThermique,
                                     [] { return std::make_unique<CumulEnÉchec>(); });
        Journalier s = série(0, 20, {});
        Tableau<float> newton;
        EXPECT_EQ(m.VimboFermetéMcIntosh(s.tMax, s.tMin, s.pluie, newton).numéro(), 4321);
        EXPECT_FALSE(newton.EstDimensionné());
    }
    {
        SCOPED_TRACE("températureMaxAir never dimensioned");
        Tableau<float> vide, newton;
        EXPECT_EQ(m.VimboFermetéMcIntosh(vide, vide, vide, newton).numéro(), 9);
    }
    {
        SCOPED_TRACE("a fixed output array");
        Journalier s = série(0, 20, {});
        // The array is fixed with one element, while the model needs to give its output one
        // element per day; it cannot be redimensioned and error 10 results.
        Tableau<float> newton = Tableau<float>::Fixe(0, {1});
        EXPECT_EQ(m.VimboFermetéMcIntosh(s.tMax, s.tMin, s.pluie, newton).numéro(), 10);
    }
}

TEST(Fermete, TheModelRunsFromTheFirstOfMarchToTheFifteenthOfOctober) {
    clsFermetéMcIntosh m;
    ASSERT_TRUE(m.Class_Initialize().ok());
    EXPECT_EQ(m.JourDébutModèle(), 1);
    EXPECT_EQ(m.MoisDébutModèle(), 3);
    EXPECT_EQ(m.JourFinModèle(), 15);
    EXPECT_EQ(m.MoisFinModèle(), 10);
}

}  // namespace
