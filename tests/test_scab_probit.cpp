// The probit-to-percentage function, and the proof that the engine's fast evaluation gives the
// straightforward evaluation's Single at every hour of the bundled season.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "scab/moteur_tavelure.hpp"
#include "scab/probit.hpp"
#include "tests/test_scab_outils.hpp"

using namespace QEL_Vimbo10;
using scab_test::MêmesBits;

namespace {

float direct(float p) {
    float r = -1;
    ProbitEnPourcentage(p, r);
    return r;
}

TEST(ScabProbit, KnownProbitsGiveTheirPercentagesAndBeyondALimitIsTheLimit) {
    struct Cas {
        const char* nom;
        float probit, attendu, tolérance;
    } const cas[] = {
        {"probit 5 is exactly 50", 5.0f, 50.0f, 0.0f}, {"probit 4", 4.0f, 15.8655f, 2e-3f},
        {"probit 6", 6.0f, 84.1345f, 2e-3f},           {"probit 1 is held at 1.9098", 1.0f, 0.10003f, 2e-3f},
        {"lower limit", 1.9098f, 0.10003f, 2e-3f},     {"probit 9 is held at 8.719", 9.0f, 99.99f, 2e-3f},
        {"upper limit", 8.719f, 99.99f, 2e-3f},        {"start of maturation", 2.51f, 0.6387f, 2e-3f},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_NEAR(direct(c.probit), c.attendu, c.tolérance);
    }
    EXPECT_TRUE(MêmesBits(direct(5.0f), 50.0f));
    // Everything beyond a limit is the limit, to the bit.
    EXPECT_TRUE(MêmesBits(direct(-1e30f), direct(probitMin)));
    EXPECT_TRUE(MêmesBits(direct(1e30f), direct(probitMax)));
    EXPECT_TRUE(MêmesBits(direct(std::numeric_limits<float>::infinity()), direct(probitMax)));
}

TEST(ScabProbit, ANaNProbitIsAnErrorInBothEvaluations) {
    float r = -1;
    try {
        ProbitEnPourcentage(std::numeric_limits<float>::quiet_NaN(), r);
        FAIL() << "a NaN probit gave " << r;
    } catch (const Erreur& e) {
        EXPECT_EQ(e.numéro(), err::dépassement);
    }
    ProbitRapide rapide;
    EXPECT_THROW(rapide(std::numeric_limits<float>::quiet_NaN()), Erreur);
}

// Every 61st Single from below the lower limit to above the upper one (about 300,000 probits,
// every exponent range the series meets), and the neighbours of the limits and of 5.
TEST(ScabProbit, TheFastEvaluationIsTheStraightforwardOneOverTheWholeRange) {
    ProbitRapide rapide;
    int64_t comparés = 0, écarts = 0;
    const auto comparer = [&](float p) {
        ++comparés;
        if (!MêmesBits(rapide(p), direct(p))) {
            ++écarts;
            ADD_FAILURE() << "probit " << p << ": fast " << rapide(p) << ", straightforward " << direct(p);
        }
    };
    for (float p = 1.8f; p < 8.8f;) {
        comparer(p);
        for (int k = 0; k < 61; ++k) p = std::nextafter(p, 9.0f);
    }
    for (float centre : {probitMin, probitMax, 5.0f}) {
        float p = centre;
        for (int k = 0; k < 200; ++k) p = std::nextafter(p, 0.0f);
        for (int k = 0; k < 400; ++k, p = std::nextafter(p, 10.0f)) comparer(p);
    }
    EXPECT_GT(comparés, 250000);
    EXPECT_EQ(écarts, 0);
    // The certified path decides almost every term; a straightforward term is a rarity.
    EXPECT_LT(rapide.TermesDirects(), comparés * 26 / 1000);
}

// The engine asks its evaluation for one percentage per hour of the hourly phase; this one
// answers with the straightforward value and checks the fast one against it, hour by hour.
struct ProbitComparé {
    ProbitRapide rapide;
    int64_t évaluations = 0, écarts = 0;
    float operator()(float p) {
        ++évaluations;
        const float d = direct(p), r = rapide(p);
        if (!MêmesBits(d, r)) ++écarts;
        return d;
    }
};

template <class Règle>
void saisonIdentique(bool détails) {
    auto s = scab_test::SaisonIthaca();
    const EntréesTavelure e{
        s.dateHeure,        s.températureMaxAir, s.températureMinAir,    s.températureMoyAir,
        s.humiditéRelative, s.précipitations,    s.débutPluieHeureMinute};
    ListesTavelure straight, fast;
    ProbitComparé comparé;
    CalculerTavelure<Règle>(e, détails, straight, comparé);
    ProbitRapide rapide;
    CalculerTavelure<Règle>(e, détails, fast, rapide);

    // The hourly phase covers most of the season: every one of its hours was compared.
    EXPECT_GT(comparé.évaluations, 4000);
    EXPECT_EQ(comparé.écarts, 0);
    const auto mêmes = [](const auto& a, const auto& b) {
        ASSERT_EQ(a.BorneInf(), b.BorneInf());
        ASSERT_EQ(a.Nombre(), b.Nombre());
        for (int64_t i = a.BorneInf(); i <= a.BorneSup(); ++i) {
            if constexpr (std::is_same_v<std::decay_t<decltype(a[i])>, float>)
                ASSERT_TRUE(MêmesBits(a[i], b[i])) << "hour " << i << ": " << a[i] << " vs " << b[i];
            else
                ASSERT_EQ(a[i], b[i]) << "hour " << i;
        }
    };
    EXPECT_EQ(straight.sngValeursInfection.Nombre(), 5880);
    mêmes(straight.sngValeursInfection, fast.sngValeursInfection);
    mêmes(straight.sngAscosporesMaturesEtÉjectés, fast.sngAscosporesMaturesEtÉjectés);
    mêmes(straight.sngAscosporesÉjectés, fast.sngAscosporesÉjectés);
    mêmes(straight.datDébutsInfection, fast.datDébutsInfection);
    mêmes(straight.sngNbHeuresMouillure, fast.sngNbHeuresMouillure);
    mêmes(straight.sngTempMoy, fast.sngTempMoy);
    mêmes(straight.sngPrécipTot, fast.sngPrécipTot);
}

// Both wetness rules, each with the hourly lists alone and with the detailed ones.
TEST(ScabProbit, TheSeasonIsTheSameWithEitherEvaluationInEveryVariant) {
    const struct {
        const char* nom;
        void (*vérifier)(bool détails);
        bool détails;
    } cas[] = {
        {"wetness rule 1, hourly lists", &saisonIdentique<RègleMouillure1>, false},
        {"wetness rule 1, detailed lists", &saisonIdentique<RègleMouillure1>, true},
        {"wetness rule 2, hourly lists", &saisonIdentique<RègleMouillure2>, false},
        {"wetness rule 2, detailed lists", &saisonIdentique<RègleMouillure2>, true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        c.vérifier(c.détails);
    }
}

}  // namespace
