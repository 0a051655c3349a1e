// Ascospore depletion: days built from hours, daytime rain hours with the alternation, the
// transformed value and its limits, the percentage that never decreases, and the errors (the
// days completed before a failure are kept).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "scab/tavelure_st_arnaud.hpp"
#include "tests/test_scab_outils.hpp"

using namespace QEL_Vimbo10;
using scab_test::JournalCalculateur;
using scab_test::SérieHoraire;

namespace {

struct Sorties {
    Tableau<std::string> code{0, {"x"}};
    Tableau<Date> date{0, {Date{7}}};
    Tableau<float> pc{0, {7}};
    bool operator==(const Sorties&) const = default;
};

Statut lancer(SérieHoraire& s, Sorties& o, float facteurZ) {
    clsTavelureStArnaud m;
    return m.VimboTavelureStArnaud(s.codeDonnée, s.dateHeure, s.températureMaxAir, s.températureMinAir,
                                   s.précipitations, o.code, o.date, o.pc, facteurZ);
}

// With no degree-days and facteurZ = 0.7301 the transformed value is 0.0249 · H, so each day's
// percentage tells its rain-hour total H.
std::vector<int> totauxHeuresDePluie(const Tableau<float>& pc) {
    std::vector<int> H;
    for (float p : pc.Valeurs())
        H.push_back(static_cast<int>(std::lround(2 * std::asin(std::sqrt(p / 100.0)) / 0.0249)));
    return H;
}

// A cold day (no degree-days) from 00:00 with rain at the given hours.
void jourFroid(SérieHoraire& s, std::vector<int> heuresPluie, float mm = 0.2f) {
    for (int h = 0; h < 24; ++h) {
        const bool pluie = std::find(heuresPluie.begin(), heuresPluie.end(), h) != heuresPluie.end();
        s.Heures(1, -5, 80, pluie ? mm : 0.0f);
    }
}

TEST(ScabStArnaud, DaytimeRainHoursCountAndEveryOtherRainDayLosesOne) {
    SérieHoraire s(DateHeure(2022, 4, 1));
    s.Extrêmes(-5, -5);
    jourFroid(s, {5, 6, 7, 20, 21});  // 6, 7 and 20 count: 3, the first rain day loses one
    jourFroid(s, {8, 9, 10});         // 3, kept
    jourFroid(s, {12, 13, 14});       // 3, one lost
    jourFroid(s, {});                 // no rain: the alternation does not move
    jourFroid(s, {15});               // 1, kept
    jourFroid(s, {16});               // 1 on the subtracting turn: adds 0, still flips
    jourFroid(s, {6, 20}, 0.01f);     // any amount above 0 counts: 2, kept
    Sorties o;
    ASSERT_TRUE(lancer(s, o, 0.7301f).ok());
    EXPECT_EQ(totauxHeuresDePluie(o.pc), (std::vector<int>{2, 5, 7, 7, 8, 8, 10}));
}

TEST(ScabStArnaud, TheTransformedValueIsHeldWithinItsLimits) {
    struct Cas {
        const char* nom;
        float facteurZ;
        float premierJour;
    } const cas[] = {
        {"no rain, no degree-days: y = −0.7301 is raised to 0", 0, 0},
        {"facteurZ = 4: y held at its upper limit, 100 % from the first day", 4, 100},
        {"facteurZ = 1.7301: y = 1, 100 · sin²(0.5)", 1.7301f,
         static_cast<float>(100 * std::pow(std::sin(0.5), 2))},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        SérieHoraire s(DateHeure(2022, 4, 1));
        s.Extrêmes(-5, -5);
        jourFroid(s, {});
        jourFroid(s, {});
        Sorties o;
        ASSERT_TRUE(lancer(s, o, c.facteurZ).ok());
        ASSERT_EQ(o.pc.Taille(), 2u);
        EXPECT_NEAR(o.pc(0), c.premierJour, 1e-4);
        EXPECT_EQ(o.pc(1), o.pc(0));
    }
}

// Once H is above 141 the term −0.000017·H·DD outweighs 0.0024·DD: warm days lower y, but the
// reported percentage keeps the highest value so far.
TEST(ScabStArnaud, ThePercentageNeverFalls) {
    SérieHoraire s(DateHeure(2022, 4, 1));
    s.Extrêmes(-5, -5);
    std::vector<int> jour;
    for (int h = 6; h <= 20; ++h) jour.push_back(h);
    for (int k = 0; k < 12; ++k) jourFroid(s, jour);  // H = 6 · 14 + 6 · 15 = 174
    s.Extrêmes(30, 20).Sec(5 * 24, 25);               // 25 degree-days a day, no rain
    Sorties o;
    ASSERT_TRUE(lancer(s, o, -1).ok());
    ASSERT_EQ(o.pc.Taille(), 17u);
    EXPECT_EQ(o.pc(3), 0);  // y below 0 until H passes 69.5
    for (int k = 4; k < 12; ++k) EXPECT_GT(o.pc(k), o.pc(k - 1)) << "day " << k;
    for (int k = 12; k < 17; ++k) EXPECT_EQ(o.pc(k), o.pc(11)) << "day " << k;
    // The same warm days with fewer rain hours raise it instead.
    SérieHoraire t(DateHeure(2022, 4, 1));
    t.Extrêmes(-5, -5);
    jourFroid(t, jour);
    t.Extrêmes(30, 20).Sec(5 * 24, 25);
    Sorties p;
    ASSERT_TRUE(lancer(t, p, 1).ok());
    for (int k = 1; k < 6; ++k) EXPECT_GT(p.pc(k), p.pc(k - 1)) << "day " << k;
}

struct CasJours {
    const char* nom;
    std::function<void(SérieHoraire&)> série;
    std::vector<Date> dates;
    std::vector<std::string> codes;  // of the hour that closed each day
    std::vector<float> maxima;       // passed to the calculator for each day
};

TEST(ScabStArnaud, DaysAreBuiltFromTheHours) {
    // Each hour's maximum is its index, so that a day's maximum tells its last hour.
    const auto heures = [](SérieHoraire& s, int n) {
        for (int k = 0; k < n; ++k) s.Extrêmes(static_cast<float>(s.Taille()), -1).Sec(1, 5);
    };
    const CasJours cas[] = {
        {"48 hours from 00:00: two days",
         [&](SérieHoraire& s) { heures(s, 48); },
         {DateHeure(2022, 4, 1), DateHeure(2022, 4, 2)},
         {"h23", "h47"},
         {23, 47}},
        {"30 hours from 00:00: the second day covers hours 0 to 5",
         [&](SérieHoraire& s) { heures(s, 30); },
         {DateHeure(2022, 4, 1), DateHeure(2022, 4, 2)},
         {"h23", "h29"},
         {23, 29}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        SérieHoraire s(DateHeure(2022, 4, 1));
        c.série(s);
        JournalCalculateur journal;
        const SubstitutionComposant substitution(CLSID_clsDegJourJournalier,
                                                 scab_test::Factice(journal, scab_test::CalculateurRéel()));
        Sorties o;
        ASSERT_TRUE(lancer(s, o, 0).ok());
        EXPECT_EQ(o.date.Valeurs(), c.dates);
        EXPECT_EQ(o.code.Valeurs(), c.codes);
        ASSERT_EQ(journal.appels.size(), c.maxima.size());
        for (std::size_t k = 0; k < c.maxima.size(); ++k) {
            EXPECT_EQ(journal.appels[k].slot, 5);  // CalculDegJourBis
            EXPECT_EQ(journal.appels[k].tMax, c.maxima[k]);
            EXPECT_EQ(journal.appels[k].tMin, -1);
            EXPECT_EQ(journal.appels[k].seuilInf, 0);
            EXPECT_EQ(journal.appels[k].seuilSup, 40);
        }
        EXPECT_EQ(journal.créés, 1);
        EXPECT_EQ(journal.libérés, 1);
    }
}

TEST(ScabStArnaud, IrregularDaysCloseAtTheirLastHour) {
    {
        SCOPED_TRACE("10:00 to 23:00 of the next day: two days, the first from 10:00");
        SérieHoraire s(DateHeure(2022, 4, 1, 10), 3);
        s.Sec(14 + 24);
        Sorties o{Tableau<std::string>(), Tableau<Date>(), Tableau<float>()};
        ASSERT_TRUE(lancer(s, o, 0).ok());
        EXPECT_EQ(o.date, Tableau<Date>(3, {DateHeure(2022, 4, 1), DateHeure(2022, 4, 2)}));
        EXPECT_EQ(o.code, Tableau<std::string>(3, {"h16", "h40"}));
        EXPECT_EQ(o.pc.BorneInf(), 3);
    }
    {
        SCOPED_TRACE("a day whose hour 23 is missing runs on into the next calendar day");
        SérieHoraire s(DateHeure(2022, 4, 1, 20));
        s.Sec(27);  // 20:00, 21:00, 22:00, then 2 April 00:00 to 23:00: 1 April 23:00 is missing
        for (int k = 3; k < 27; ++k) s.dateHeure(k) = DateHeure(2022, 4, 2, k - 3);
        Sorties o;
        ASSERT_TRUE(lancer(s, o, 0).ok());
        EXPECT_EQ(o.date, Tableau<Date>(0, {DateHeure(2022, 4, 2)}));
        EXPECT_EQ(o.code, Tableau<std::string>(0, {"h26"}));
    }
    {
        SCOPED_TRACE("a series that ends before hour 23 closes its last day at its last hour");
        SérieHoraire s(DateHeure(2022, 4, 1, 12, 30));
        s.Sec(10);
        Sorties o;
        ASSERT_TRUE(lancer(s, o, 0).ok());
        EXPECT_EQ(o.date, Tableau<Date>(0, {DateHeure(2022, 4, 1)}));  // no time part
        EXPECT_EQ(o.code, Tableau<std::string>(0, {"h9"}));
    }
}

TEST(ScabStArnaud, TheModelStartsOnTheFirstOfApril) {
    const clsTavelureStArnaud m;
    EXPECT_EQ(m.HeureDébutModèle(), 0);
    EXPECT_EQ(m.JourDébutModèle(), 1);
    EXPECT_EQ(m.MoisDébutModèle(), 4);
}

struct CasErreur {
    const char* nom;
    std::function<void(SérieHoraire&)> défaut;
    float facteurZ;
    int32_t numéro;
    std::size_t joursGardés;  // 0: outputs untouched
    enum class Calculateur { Réel, CréationImpossible, ÉchecAuTroisièmeJour } calculateur = Calculateur::Réel;
};

TEST(ScabStArnaud, ErrorsKeepTheDaysAlreadyCompleted) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const CasErreur cas[] = {
        {"codeDonnée never dimensioned", [](SérieHoraire& s) { s.codeDonnée = Tableau<std::string>(); }, 0,
         err::indiceHorsLimites, 0},
        {"précipitations lacks an hour of the third day",
         [](SérieHoraire& s) { s.précipitations.RedimPreserve(0, 50); }, 0, err::indiceHorsLimites, 2},
        {"températureMinAir lacks the first hour",
         [](SérieHoraire& s) { s.températureMinAir = Tableau<float>(1, s.températureMinAir.Valeurs()); }, 0,
         err::indiceHorsLimites, 0},
        {"the calculator fails on the third day", [](SérieHoraire&) {}, 0, 1003, 2,
         CasErreur::Calculateur::ÉchecAuTroisièmeJour},
        {"the calculator cannot be created", [](SérieHoraire&) {}, 0, 1004, 0,
         CasErreur::Calculateur::CréationImpossible},
        {"a non-finite facteurZ", [](SérieHoraire&) {}, nan, err::dépassement, 0},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        SérieHoraire s(DateHeure(2022, 4, 1));
        s.Sec(24, 10).Pluie(3, 12).Sec(21, 12).Sec(24, 14);
        SérieHoraire complète = s;
        c.défaut(s);
        JournalCalculateur journal;
        const SubstitutionComposant substitution(
            CLSID_clsDegJourJournalier, c.calculateur == CasErreur::Calculateur::CréationImpossible
                                            ? scab_test::Impossible(1004)
                                        : c.calculateur == CasErreur::Calculateur::ÉchecAuTroisièmeJour
                                            ? scab_test::Factice(journal, scab_test::ÉchecAuRang(3, 1003))
                                            : scab_test::Factice(journal, scab_test::CalculateurRéel()));
        Sorties o;
        const Statut st = lancer(s, o, c.facteurZ);
        EXPECT_EQ(st.numéro(), c.numéro) << st.description();
        EXPECT_EQ(journal.créés, journal.libérés);
        if (c.joursGardés == 0) {
            EXPECT_EQ(o, Sorties{}) << "outputs touched";
            continue;
        }
        Sorties attendu;
        ASSERT_TRUE(lancer(complète, attendu, c.facteurZ).ok());
        ASSERT_EQ(o.pc.Taille(), c.joursGardés);
        for (std::size_t k = 0; k < c.joursGardés; ++k) {
            const auto i = static_cast<int64_t>(k);
            EXPECT_EQ(o.pc(i), attendu.pc(i));
            EXPECT_EQ(o.date(i), attendu.date(i));
            EXPECT_EQ(o.code(i), attendu.code(i));
        }
    }
}

TEST(ScabStArnaud, AnEmptySeriesLeavesTheOutputsAndAFixedOrShiftedOneIsRefused) {
    SérieHoraire vide;
    Sorties o;
    ASSERT_TRUE(lancer(vide, o, 0).ok());
    EXPECT_EQ(o, Sorties{});

    SérieHoraire s;
    s.Sec(30);
    o.date = Tableau<Date>::Fixe(0, {Date{7}});
    EXPECT_EQ(lancer(s, o, 0).numéro(), err::tableauFixe);
    EXPECT_EQ(o.date, Tableau<Date>::Fixe(0, {Date{7}}));

    // The outputs grow keeping their contents, which cannot move an output's lower bound: an
    // output dimensioned from another first index is refused at the first day.
    SérieHoraire de2(DateHeure(2022, 4, 1), 2);
    de2.Sec(30);
    Sorties p;
    EXPECT_EQ(lancer(de2, p, 0).numéro(), err::indiceHorsLimites);
    EXPECT_EQ(p, Sorties{});
}

}  // namespace
