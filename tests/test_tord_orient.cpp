// Oriental fruit moth generation curves: the logistic curves of the cumulative degree-days,
// the onsets, the bounds of the outputs, failures, and the bundled season.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame/calculateurs.hpp"
#include "frame/composants.hpp"
#include "frame/registre.hpp"
#include "insects/tord_orient_qel.hpp"
#include "saison_test.hpp"
#include "substituts.hpp"

using namespace QEL_Vimbo10;

namespace {

// The single-day calculator scripted by call number (tests/substituts.hpp).
using Appel = substituts::AppelJour;
using Journal = substituts::JournalScripté;
// Every scripted day goes through here: d receives the call number, counted from 1, and returns
// that day's degree-days. appelEnÉchec names the call that fails with error 6160, and the default
// 0 matches no call, so nothing fails. Callers keep the returned substitution in a local until the
// calculation has run.
SubstitutionComposant Scripté(Journal& j, std::function<float(int)> d, int appelEnÉchec = 0) {
    return substituts::DegJourScripté::Substitution(3, j, std::move(d), appelEnÉchec, 6160);
}

// The outputs start undimensioned, so the model has to create them, except where the failure test
// presets one of them before the call.
struct Résultat {
    Statut statut;
    Tableau<float> g1, g2, g3;
};
// Uses a new model object for each calculation, so nothing held in an object can pass from one
// case to the next. The status is returned unchecked; each test asserts it before reading the
// curves.
Résultat Calculer(Tableau<float>& tMax, Tableau<float>& tMin) {
    clsTordOrientPêcherQel m;
    Résultat r;
    r.statut = m.VimboTordOrientPêcherQel(tMax, tMin, r.g1, r.g2, r.g3);
    return r;
}
// n days from borneInf, temperatures by rank.
Résultat Calculer(int32_t borneInf, int n) {
    std::vector<float> tx, tn;
    // The maximum cycles through 25 to 31 and the minimum through 10 down to 6, so the minimum
    // stays below the maximum on each day. Rank 8, for instance, gives 26 and 7.
    for (int k = 0; k < n; ++k) {
        tx.push_back(25.0f + static_cast<float>(k % 7));
        tn.push_back(10.0f - static_cast<float>(k % 5));
    }
    Tableau<float> max(borneInf, tx), min(borneInf, tn);
    return Calculer(max, min);
}

}  // namespace

TEST(TordOrientPecherQel, TheInterfaceIsInSlotOrderAndTheStagesInEachLanguage) {
    const DescriptionClasse* c = Registre::Instance().Trouver("QEL_Vimbo10.clsTordOrientPêcherQel");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->interface, "_clsTordOrientPêcherQel");
    std::vector<std::string> membres;
    for (const auto& m : c->membres) membres.push_back(m.nom);
    // The whole list is compared in order, so moving a member fails the test just as removing one
    // does.
    EXPECT_EQ(membres, (std::vector<std::string>{"JourDébutModèle", "MoisDébutModèle",
                                                 "VimboTordOrientPêcherQel", "StadesNoms", "StadesValeurs"}));
    std::vector<std::string> paramètres;
    for (const auto& p : c->Membre("VimboTordOrientPêcherQel")->paramètres) paramètres.push_back(p.nom);
    EXPECT_EQ(paramètres,
              (std::vector<std::string>{"températureMaxAir", "températureMinAir", "outputValeurY_Gén1",
                                        "outputValeurY_Gén2", "outputValeurY_Gén3"}));

    const clsTordOrientPêcherQel m;
    EXPECT_EQ(m.JourDébutModèle(), 0);
    EXPECT_EQ(m.MoisDébutModèle(), 0);
    struct Cas {
        int32_t langue;
        const char* nom;
    };
    // Language 7 is neither of the two values with a text of their own here, and must fall back to
    // the same French text as 0.
    for (const Cas& c :
         {Cas{0, "Seuil d'intervention"}, Cas{1, "Control threshold"}, Cas{7, "Seuil d'intervention"}}) {
        // The array arrives with three entries from bound 5 and is expected back with two from
        // bound 0, so the call must replace it, not fill it in place.
        Tableau<std::string> noms(5, {"x", "y", "z"});
        ASSERT_TRUE(m.StadesNoms(static_cast<enumLangue>(c.langue), noms).ok());
        EXPECT_EQ(noms, Tableau<std::string>(0, {c.nom, c.nom})) << c.langue;
    }
    // One array comes in already dimensioned and the other never dimensioned; both must be
    // accepted and come back with the same bounds.
    Tableau<float> mn(3, {1}), mx;
    ASSERT_TRUE(m.StadesValeurs(mn, mx).ok());
    // The two arrays are read in parallel by index: entry 0 is the range 10 to 20, entry 1 the
    // range 50 to 60.
    EXPECT_EQ(mn, Tableau<float>(0, {10, 50}));
    EXPECT_EQ(mx, Tableau<float>(0, {20, 60}));
}

// One day whose degree-days are the row's total S. Expected values to the digits given, with
// half a unit of the last digit as tolerance; an exact 0 where a generation has not started.
TEST(TordOrientPecherQel, TheCurvesFollowTheTotalAndEachGenerationStartsPastItsOnset) {
    // A tolerance of 0 makes EXPECT_NEAR demand equality, which is how zéro tells a generation
    // that has not started from one whose curve is merely small.
    struct Attendu {
        double valeur, tolérance;
    };
    constexpr Attendu zéro{0, 0};
    struct Cas {
        float S;
        Attendu g1, g2, g3;
        const char* quoi;
    };
    // The onset rows pair the Single threshold with the next representable Single, the smallest
    // step that can separate "greater" from "greater or equal". At the onset the exponential is
    // about 1, so the curve begins near A·p: 99.9996 × 0.000230924 = 0.0231 for generation 2.
    // Generation 1 has its onset at -77.9091, so it already reads 0.9748 at a total of 0 and is 0
    // only in the -500 row.
    const std::vector<Cas> cas{
        {0.0f, {0.9748, 5e-5}, zéro, zéro, "no degree-days: generation 1 only"},
        {235.0f, {79.98, 5e-3}, {0.0234, 5e-5}, zéro, "just past onset 2"},
        {833.0f, {99.9777, 5e-5}, {68.03, 5e-3}, {0.0303, 5e-5}, "just past onset 3"},
        {1500.0f, {99.9777, 5e-5}, {99.9978, 5e-5}, {72.07, 5e-3}, "late season"},
        {234.268f, {79.68, 5e-3}, zéro, zéro, "exactly onset 2: strictly greater"},
        {std::nextafter(234.268f, 1e4f),
         {79.68, 5e-3},
         {0.0231, 5e-5},
         zéro,
         "just above onset 2: about A·p"},
        {832.631f, {99.9777, 5e-5}, {67.91, 5e-3}, zéro, "exactly onset 3: strictly greater"},
        {std::nextafter(832.631f, 1e4f),
         {99.9777, 5e-5},
         {67.91, 5e-3},
         {0.0302, 5e-5},
         "just above onset 3"},
        {180.77f, {49.99, 5e-3}, zéro, zéro, "half of generation 1"},
        {783.46f, {99.9777, 5e-5}, {50.00, 5e-3}, zéro, "half of generation 2"},
        {1430.13f, {99.9777, 5e-5}, {99.9944, 5e-5}, {50.00, 5e-3}, "half of generation 3"},
        {1e6f, {99.9777, 5e-5}, {99.9996, 5e-5}, {99.997, 5e-4}, "exponential underflow: the asymptotes"},
        {-500.0f, zéro, zéro, zéro, "a negative total: nothing has started"},
    };
    for (const Cas& c : cas) {
        Journal j;
        // With a series of one day, the scripted value is itself the cumulative total.
        const auto sub = Scripté(j, [&](int) { return c.S; });
        Résultat r = Calculer(0, 1);
        ASSERT_TRUE(r.statut.ok()) << c.quoi;
        EXPECT_NEAR(r.g1(0), c.g1.valeur, c.g1.tolérance) << c.quoi;
        EXPECT_NEAR(r.g2(0), c.g2.valeur, c.g2.tolérance) << c.quoi;
        EXPECT_NEAR(r.g3(0), c.g3.valeur, c.g3.tolérance) << c.quoi;
    }
}

// The curves are evaluated in double precision with the decimal constants, the total widened
// from Single, the term formed as ((1/p − 1)·e) + 1, and only the result stored as Single.
TEST(TordOrientPecherQel, TheCurvesAreEvaluatedInDoublePrecision) {
    // x0 is the onset, r the rate, p the fraction of the asymptote reached at the onset, and A the
    // asymptote, as the formula below uses them.
    struct Génération {
        double x0, r, p, A;
    };
    const Génération g[3] = {{-77.9091, 0.025561, 0.00134223, 99.9777},
                             {234.268, 0.0152465, 0.000230924, 99.9996},
                             {832.631, 0.013567, 0.000301548, 99.997}};
    for (float S : {0.0f, 12.8f, 235.0f, 500.5f, 833.0f, 1000.25f, 1500.0f, 2000.0f}) {
        Journal j;
        const auto sub = Scripté(j, [&](int) { return S; });
        Résultat r = Calculer(0, 1);
        ASSERT_TRUE(r.statut.ok());
        const Tableau<float>* sorties[3] = {&r.g1, &r.g2, &r.g3};
        for (int k = 0; k < 3; ++k) {
            const double e = std::exp((double{S} - g[k].x0) * (-g[k].r));
            // The onset is narrowed to Single before the comparison, so a total equal to the
            // Single onset does not count as past it. Compared with the double constant, the same
            // total could fall on either side through rounding alone.
            const float attendu = S > static_cast<float>(g[k].x0)
                                      ? static_cast<float>(g[k].A / (((1.0 / g[k].p - 1.0) * e) + 1.0))
                                      : 0.0f;
            // Equality is exact, so the expected expression must keep the same grouping and the
            // same point of narrowing as the model.
            EXPECT_EQ((*sorties[k])(0), attendu) << "S " << S << " generation " << k + 1;
        }
    }
}

// The calculator is called once a day with the day's extremes and 7.2 / 32.2 °C, and its values
// add up over the series, never reset.
TEST(TordOrientPecherQel, TheDailyDegreeDaysAddUpOverTheSeries) {
    Journal j;
    // The days give 100 and then 135. If the total were reset, day 2 would stand at 135, below the
    // onset 234.268, and generation 2 would read 0 instead of 0.0234.
    const auto sub = Scripté(j, [](int n) { return n == 1 ? 100.0f : 135.0f; });
    Tableau<float> max(1, {20.0f, 21.5f}), min(1, {5.0f, -3.25f, 99.0f});
    Résultat r = Calculer(max, min);
    ASSERT_TRUE(r.statut.ok());
    ASSERT_EQ(j.appels.size(), 2u);  // the longer minimum series is read over the maximum's bounds
    EXPECT_EQ(j.appels[1].tMax, 21.5f);
    EXPECT_EQ(j.appels[1].tMin, -3.25f);
    for (const Appel& a : j.appels) {
        EXPECT_EQ(a.seuilInf, 7.2f);
        EXPECT_EQ(a.seuilSup, 32.2f);
    }
    EXPECT_NEAR(r.g1(2), 79.98, 5e-3);  // S = 235 on the second day
    EXPECT_NEAR(r.g2(2), 0.0234, 5e-5);
    EXPECT_EQ(j.vivants, 0);
}

// No calculator is substituted here. The series start at zero, one, below zero and close to both
// ends of the signed 16-bit range; 100 days from -40, for example, must end at 59.
TEST(TordOrientPecherQel, TheOutputsKeepTheBoundsOfTheInputs) {
    struct Cas {
        int32_t borneInf;
        int n;
    };
    for (const Cas& c : {Cas{0, 1}, Cas{1, 365}, Cas{-40, 100}, Cas{32766, 1}, Cas{-32768, 3}}) {
        Résultat r = Calculer(c.borneInf, c.n);
        ASSERT_TRUE(r.statut.ok()) << c.borneInf;
        for (const Tableau<float>* t : {&r.g1, &r.g2, &r.g3}) {
            EXPECT_EQ(t->BorneInf(), c.borneInf);
            EXPECT_EQ(t->BorneSup(), c.borneInf + c.n - 1);
        }
    }
}

// The sizes of the outputs after an error show how far the run got. Within a day the outputs are
// written in the order 1, 2, 3, so an error on one leaves the earlier ones a day ahead.
TEST(TordOrientPecherQel, FailuresKeepTheDaysAlreadyWritten) {
    struct Cas {
        const char* quoi;
        // Runs just before the call, to spoil an input or preset an output.
        std::function<void(Tableau<float>&, Tableau<float>&, Résultat&)> préparer;
        std::function<float(int)> d;
        int appelEnÉchec;
        int32_t numéro;
        // Expected sizes, which include entries an output held beforehand. With generation 2
        // preset to one entry at bound 4, the sizes are 1, 1, 0: generation 1 has its first day,
        // generation 2 keeps its own entry, and generation 3 is never reached.
        std::size_t écrits1, écrits2, écrits3;
    };
    const auto dix = [](int) { return 10.0f; };
    // In the overflow case one day of 3e38 still fits in a Single, but the second brings the total
    // to 6e38, beyond the maximum of about 3.4e38, so only day 1 is written.
    const std::vector<Cas> cas{
        {"températureMaxAir never dimensioned",
         [](Tableau<float>& tx, Tableau<float>&, Résultat&) { tx = Tableau<float>(); }, dix, 0,
         err::indiceHorsLimites, 0, 0, 0},
        {"températureMinAir lacking day 3",
         [](Tableau<float>&, Tableau<float>& tn, Résultat&) { tn.RedimPreserve(0, 2); }, dix, 0,
         err::indiceHorsLimites, 3, 3, 3},
        {"generation 2 output with another lower bound",
         [](Tableau<float>&, Tableau<float>&, Résultat& r) { r.g2 = Tableau<float>(4, {0.0f}); }, dix, 0,
         err::indiceHorsLimites, 1, 1, 0},
        {"fixed generation 3 output",
         [](Tableau<float>&, Tableau<float>&, Résultat& r) {
             // The two entries are the array's own and remain after the refusal, hence the
             // expected size of 2.
             r.g3 = Tableau<float>::Fixe(0, {0.0f, 0.0f});
         },
         dix, 0, err::tableauFixe, 1, 1, 2},
        {"calculator fails on day 4", [](Tableau<float>&, Tableau<float>&, Résultat&) {}, dix, 4, 6160, 3, 3,
         3},
        {"running total overflows on day 2", [](Tableau<float>&, Tableau<float>&, Résultat&) {},
         [](int) { return 3e38f; }, 0, err::dépassement, 1, 1, 1},
    };
    for (const Cas& c : cas) {
        // Ten days from bound 0, so every failure comes before the series would end by itself.
        Tableau<float> tx(0, std::vector<float>(10, 25.0f)), tn(0, std::vector<float>(10, 10.0f));
        Journal j;
        const auto sub = Scripté(j, c.d, c.appelEnÉchec);
        Résultat r;
        c.préparer(tx, tn, r);
        clsTordOrientPêcherQel m;
        // Called directly rather than through Calculer, which would start from fresh outputs and
        // lose the ones prepared above.
        const Statut st = m.VimboTordOrientPêcherQel(tx, tn, r.g1, r.g2, r.g3);
        EXPECT_EQ(st.numéro(), c.numéro) << c.quoi << ": " << st.description();
        EXPECT_EQ(r.g1.Taille(), c.écrits1) << c.quoi;
        EXPECT_EQ(r.g2.Taille(), c.écrits2) << c.quoi;
        EXPECT_EQ(r.g3.Taille(), c.écrits3) << c.quoi;
        // The count has to return to zero on the error paths as well as after a complete run.
        EXPECT_EQ(j.vivants, 0) << c.quoi;
    }
}

// ---- the bundled season -------------------------------------------------------------------

namespace {
// Daily maximum and minimum air temperature of the calendar days 1 March to 31 October, from
// the hourly records of the bundled station file.
void SaisonJournalière(int32_t borneInf, Tableau<float>& tMax, Tableau<float>& tMin) {
    // The end is given as 23 h so that the last day, 31 October, has its full set of hours.
    const qel_saison::Station jours =
        saison_test::Jours(saison_test::Heures(DateHeure(2022, 3, 1), DateHeure(2022, 10, 31, 23)));
    tMax = saison_test::Colonne(jours, "températureMaxAir", borneInf);
    tMin = saison_test::Colonne(jours, "températureMinAir", borneInf);
}
}  // namespace

TEST(TordOrientPecherQel, TheStationsSeasonGivesCurvesThatNeverDecrease) {
    Tableau<float> tx, tn;
    SaisonJournalière(1, tx, tn);
    // 31 + 30 + 31 + 30 + 31 + 31 + 30 + 31 days from March to October. The check stops the test
    // on a mismatch because the bounds below rely on 245.
    ASSERT_EQ(tx.Taille(), 245u);
    Résultat r = Calculer(tx, tn);
    ASSERT_TRUE(r.statut.ok());
    EXPECT_EQ(r.g1.BorneInf(), 1);
    EXPECT_EQ(r.g3.BorneSup(), 245);
    for (int64_t i = 2; i <= 245; ++i) {  // the totals never decrease, nor do the curves
        // The jump from 0 to the first value past an onset is also an increase, so the check holds
        // across the start of a generation.
        ASSERT_GE(r.g1(i), r.g1(i - 1));
        ASSERT_GE(r.g2(i), r.g2(i - 1));
        ASSERT_GE(r.g3(i), r.g3(i - 1));
    }
    EXPECT_GT(r.g1(245), 99.0f);  // a whole season in the Finger Lakes: generation 1 completes
    // Asks only that the total passed the second onset, not that generation 2 completed; for
    // generation 3 nothing beyond a non-decreasing curve is required.
    EXPECT_GT(r.g2(245), 0.0f);
}
