// Mills infection periods: thresholds, levels, the period rules, both computations and their
// errors.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

#include "scab/tavelure_mills.hpp"
#include "tests/test_scab_outils.hpp"

using namespace QEL_Vimbo10;
using scab_test::SérieHoraire;

namespace {

// Outputs holding a mark, so that a call that must leave them untouched can be checked.
struct Sorties {
    // The value 7 marks an output as not written. A new Sorties{} holds the same marks, so
    // comparing with it shows whether a call wrote anything.
    Tableau<int16_t> niveauHeure{0, {7}};
    Tableau<std::string> code{0, {"x"}};
    Tableau<Date> début{0, {Date{7}}};
    Tableau<int16_t> heures{0, {7}};
    Tableau<float> tMoy{0, {7}}, pTot{0, {7}};
    Tableau<int16_t> niveau{0, {7}};
    // The defaulted comparison covers all seven arrays; an output added to this struct is checked
    // without further change.
    bool operator==(const Sorties&) const = default;
};

// Fills niveauHeure alone, with one level per hour of the series.
Statut parHeure(clsTavelureMills& m, SérieHoraire& s, Sorties& o) {
    return m.VimboTavelureMills(s.codeDonnée, s.dateHeure, s.températureMoyAir, s.humiditéRelative,
                                s.précipitations, o.niveauHeure);
}
// Fills the other six arrays in parallel, one element per recorded period. With no period to
// record they keep their marks, which the tests below rely on.
Statut périodes(clsTavelureMills& m, SérieHoraire& s, Sorties& o) {
    return m.VimboTavelureMillsDétailsPériodesInfection(s.codeDonnée, s.dateHeure, s.températureMoyAir,
                                                        s.humiditéRelative, s.précipitations, o.code, o.début,
                                                        o.heures, o.tMoy, o.pTot, o.niveau);
}
// Runs both computations on one object and one series, so a test can compare the hourly levels
// with the records. It uses EXPECT because the ASSERT macros return without a value and do not
// compile in a function that returns one.
Sorties réussir(SérieHoraire& s) {
    clsTavelureMills m;
    Sorties o;
    Statut st = parHeure(m, s, o);
    EXPECT_TRUE(st.ok()) << st.description();
    st = périodes(m, s, o);
    EXPECT_TRUE(st.ok()) << st.description();
    return o;
}

TEST(ScabMills, TheInfectionThresholdsFollowTheTemperature) {
    struct Cas {
        float M, D1, D2, D3;
    } const cas[] = {
        {-3, 999, 999, 999},
        {0.5f, 999, 999, 999},
        {1, 48, 999, 999},
        {4.99f, 48, 999, 999},
        {5, 32.192f, 38.569f, 110.109f},
        {10, 13.753f, 19.067f, 28.112f},
        {15, 9.720f, 13.133f, 20.439f},
        {20, 9, 12, 18},
        {25, 12.612f, 16.531f, 26.450f},
        {31, 12.612f, 16.531f, 26.450f},  // above 25 °C graded as 25 °C
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.M);
        const SeuilsMills s = SeuilsInfectionMills(c.M);
        // The expected values are rounded to three decimals, an error of up to 0.0005; the
        // tolerance is just above that.
        EXPECT_NEAR(s.D1, c.D1, 6e-4);
        EXPECT_NEAR(s.D2, c.D2, 6e-4);
        EXPECT_NEAR(s.D3, c.D3, 6e-4);
    }
}

// A period of N rain hours at a constant temperature, then five dry hours: one record at the
// fifth dry hour when the level is 1 or more, graded on the N wet hours.
TEST(ScabMills, APeriodIsGradedOnItsWetHoursAndClosedByTheFifthDryHour) {
    // The cases stand on both sides of each threshold. At 10 °C, 13 hours stay under 13.753 and
    // give 0, while 14 give 1. At 20 °C, 9 hours equal the threshold and already give 1, so
    // reaching it is enough.
    struct Cas {
        float T;
        int N;
        int16_t niveau;
    } const cas[] = {
        {10, 13, 0},    {10, 14, 1}, {10, 20, 2}, {10, 29, 3},  // 13.753, 19.067, 28.112 hours
        {20, 8, 0},     {20, 9, 1},  {20, 12, 2}, {20, 18, 3},  // exactly 9, 12, 18 hours
        {30, 12, 0},    {30, 13, 1},                            // graded as 25 °C: 12.612 hours
        {3, 47, 0},     {3, 48, 1},  {3, 120, 1},               // 1 to 5 °C: light after 48 h, never more
        {0.5f, 120, 0},                                         // below 1 °C: nothing below 999 h
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::to_string(c.T) + " °C, " + std::to_string(c.N) + " h");
        SérieHoraire s(DateHeure(2022, 5, 1, 6));
        // Two dry hours come first, so the period does not open at index 0. The last dry hour,
        // after the closing one, shows that the level stays 0.
        s.Sec(2, c.T).Pluie(c.N, c.T, 0.5f).Sec(5, c.T).Sec(1, c.T);
        const Sorties o = réussir(s);
        const int fin = 2 + c.N;  // first dry hour
        // Per hour: the level grows with the wet hours, holds through four dry hours, and the
        // fifth dry hour, which closes the period, is 0.
        for (int i = fin; i < fin + 4; ++i) EXPECT_EQ(o.niveauHeure(i), c.niveau) << "dry hour " << i;
        EXPECT_EQ(o.niveauHeure(fin + 4), 0);
        // Levels are not negative, so a sum of 0 means that each of the three hours is 0.
        EXPECT_EQ(o.niveauHeure(0) + o.niveauHeure(1) + o.niveauHeure(fin + 5), 0);
        EXPECT_EQ(o.niveauHeure(fin - 1), c.niveau);
        if (c.niveau == 0) {
            // A period that closes at level 0 leaves no record, and the array keeps its mark
            // instead of becoming empty.
            EXPECT_EQ(o.code, Sorties{}.code) << "no record expected";
            continue;
        }
        ASSERT_EQ(o.niveau.Taille(), 1u);
        EXPECT_EQ(o.niveau(0), c.niveau);
        EXPECT_EQ(o.heures(0), c.N);
        EXPECT_FLOAT_EQ(o.tMoy(0), c.T);
        EXPECT_FLOAT_EQ(o.pTot(0), 0.5f * static_cast<float>(c.N));
        EXPECT_EQ(o.début(0), DateHeure(2022, 5, 1, 8));      // the rain hour that opened it
        // The code is that of the closing hour, "h" followed by its index. With 14 rain hours the
        // first dry hour is 16 and the record has h20.
        EXPECT_EQ(o.code(0), "h" + std::to_string(fin + 4));  // the fifth dry hour closed it
    }
}

// The function fills an empty series, niveaux gives the level expected at each hour, and records
// the number of periods recorded, where 0 means that the outputs keep their marks.
struct CasRègle {
    const char* nom;
    std::function<void(SérieHoraire&)> série;
    std::vector<int16_t> niveaux;  // per hour
    int records;
};

// In the case of 5 rain, 4 dry and 3 rain hours at 20 °C, the level stays 0 through the pause. The
// next wet hour, index 9, brings the four dry hours in at once: the count goes from 5 to 10, past
// 9, and the level is 1. Index 11 makes 12 hours and level 2.
TEST(ScabMills, RainOpensAPeriodAndFourDryHoursCountWhenWetnessResumes) {
    const CasRègle cas[] = {
        {"humidity of 100 % for two days opens nothing", [](SérieHoraire& s) { s.Heures(48, 20, 100, 0); },
         std::vector<int16_t>(48, 0), 0},
        {"0.09 mm opens nothing, even with wet hours after it",
         [](SérieHoraire& s) { s.Heures(1, 20, 95, 0.09f).Heures(12, 20, 95, 0); },
         std::vector<int16_t>(13, 0), 0},
        {"0.1 mm opens a period",
         [](SérieHoraire& s) { s.Heures(1, 20, 95, 0.1f).Heures(11, 20, 95, 0).Sec(5, 20); },
         {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 2, 0},
         1},
        {"one rain hour at 15 °C then five dry hours",
         [](SérieHoraire& s) { s.Pluie(1, 15).Sec(5, 15); },
         {0, 0, 0, 0, 0, 0},
         0},
        {"four dry hours count when wetness resumes",  // 5 + 4 + 3 = 12 hours at 20 °C
         [](SérieHoraire& s) { s.Pluie(5, 20).Sec(4, 20).Pluie(3, 20).Sec(5, 20); },
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 2, 2, 2, 0},
         1},
        {"a period still open at the end is not recorded",
         [](SérieHoraire& s) { s.Pluie(20, 20).Sec(4, 20); },
         {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3},
         0},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        SérieHoraire s;
        c.série(s);
        const Sorties o = réussir(s);
        // The whole vector is compared, so an hour too many or too few fails as well as a wrong
        // level.
        EXPECT_EQ(o.niveauHeure.Valeurs(), c.niveaux);
        EXPECT_EQ(o.niveauHeure.BorneInf(), 0);
        // The mark is itself an array of one element, so its size could not tell no record from
        // one; the content is compared instead.
        if (c.records == 0)
            EXPECT_EQ(o.code, Sorties{}.code);
        else
            EXPECT_EQ(o.code.Taille(), static_cast<std::size_t>(c.records));
    }
}

TEST(ScabMills, APeriodWithADryPauseHasTheMeanOfAllItsHours) {
    // 5 wet hours at 20 °C, 4 dry at 10 °C, 1 wet at 20 °C: 10 hours, mean 16 °C, rain 6 + 0.
    SérieHoraire s;
    // The hour after the pause has no rain and is wet by its humidity of 90 alone. The five dry
    // hours at the end close the period but count neither in its 10 hours nor in its mean.
    s.Pluie(5, 20, 1.2f).Sec(4, 10).Heures(1, 20, 90, 0).Sec(5, 10);
    const Sorties o = réussir(s);
    ASSERT_EQ(o.heures.Taille(), 1u);
    EXPECT_EQ(o.heures(0), 10);
    EXPECT_FLOAT_EQ(o.tMoy(0), 16);
    EXPECT_FLOAT_EQ(o.pTot(0), 6);
    // The level comes from the mean of the whole period, dry pause included. The next check makes
    // sure that this is not a comparison of two zeros.
    EXPECT_EQ(o.niveau(0), NiveauMills(10, SeuilsInfectionMills(16)));
    EXPECT_GE(o.niveau(0), 1);
}

TEST(ScabMills, RecordsAreNumberedFromTheFirstIndex) {
    SérieHoraire s(DateHeure(2022, 6, 1), 5);
    // From index 5, the 14 rain hours end at 18 and the fifth dry hour is 23. The 20 hours from 25
    // to 44 close at 49. The last three rain hours reach no level and leave no record.
    s.Pluie(14, 10).Sec(6, 10).Pluie(20, 20).Sec(5, 20).Pluie(3).Sec(6);
    const Sorties o = réussir(s);
    EXPECT_EQ(o.niveauHeure.BorneInf(), 5);
    EXPECT_EQ(o.niveauHeure.BorneSup(), s.Dernier());
    // Records start at the lower bound of the series, here 5 and 6. At 10 °C, 14 hours pass 13.753
    // for level 1; at 20 °C, 20 hours pass 18 for level 3.
    ASSERT_EQ(o.niveau, Tableau<int16_t>(5, {1, 3}));
    EXPECT_EQ(o.heures, Tableau<int16_t>(5, {14, 20}));
    EXPECT_EQ(o.code, Tableau<std::string>(5, {"h23", "h49"}));
    EXPECT_EQ(o.début.BorneInf(), 5);
    EXPECT_EQ(o.tMoy.BorneSup(), 6);
    EXPECT_EQ(o.pTot.BorneSup(), 6);
}

TEST(ScabMills, ACallWithNoPeriodAfterOneThatFoundSomeGivesNone) {
    // One object serves all the calls, so anything kept from the first series would show up in the
    // results of the next.
    clsTavelureMills m;
    SérieHoraire avec;
    avec.Pluie(20, 20).Sec(5);
    SérieHoraire sans;
    sans.Sec(30);
    Sorties o, p;
    ASSERT_TRUE(périodes(m, avec, o).ok());
    ASSERT_EQ(o.niveau.Taille(), 1u);
    ASSERT_TRUE(périodes(m, sans, p).ok());
    EXPECT_EQ(p, Sorties{});
    // An empty series is no error: both computations succeed and write nothing, not even
    // niveauHeure.
    SérieHoraire vide;
    ASSERT_TRUE(parHeure(m, vide, p).ok());
    ASSERT_TRUE(périodes(m, vide, p).ok());
    EXPECT_EQ(p, Sorties{});
}

// A fault is applied to a series that is valid without it, so the error can only come from that
// fault. An empty message is found in any text, which leaves the number as the sole check.
struct CasErreur {
    const char* nom;
    std::function<void(SérieHoraire&)> défaut;
    int32_t numéro;
    const char* message;
};

TEST(ScabMills, ErrorsLeaveTheOutputsUntouched) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const CasErreur cas[] = {
        {"codeDonnée never dimensioned", [](SérieHoraire& s) { s.codeDonnée = Tableau<std::string>(); },
         err::indiceHorsLimites, "codeDonnée never dimensioned"},
        {"précipitations lacks an hour", [](SérieHoraire& s) { s.précipitations.RedimPreserve(0, 10); },
         err::indiceHorsLimites, "précipitations(11)"},
        {"dateHeure lacks the first hour", [](SérieHoraire& s) { s.dateHeure = Tableau<Date>(1, {Date{}}); },
         err::indiceHorsLimites, "dateHeure(0)"},
        {"humiditéRelative never dimensioned", [](SérieHoraire& s) { s.humiditéRelative = Tableau<float>(); },
         err::indiceHorsLimites, "humiditéRelative(0)"},
        {"a non-finite temperature in a period", [nan](SérieHoraire& s) { s.températureMoyAir(5) = nan; },
         err::dépassement, ""},
        {"a series reaching index 32767", [](SérieHoraire& s) { scab_test::Rebaser(s, 32767, 1); },
         err::dépassement, ""},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        SérieHoraire s;
        // The series covers indices 0 to 25. Cutting précipitations to 0..10 makes 11 the first
        // hour it lacks, and the value replaced at index 5 falls inside the rain hours.
        s.Pluie(20, 20).Sec(6);
        c.défaut(s);
        clsTavelureMills m;
        Sorties o;
        Statut st = parHeure(m, s, o);
        EXPECT_EQ(st.numéro(), c.numéro) << st.description();
        EXPECT_NE(st.description().find(c.message), std::string::npos) << st.description();
        st = périodes(m, s, o);
        EXPECT_EQ(st.numéro(), c.numéro) << st.description();
        // The same outputs went through both calls, so this one comparison covers the hourly
        // levels and the records.
        EXPECT_EQ(o, Sorties{}) << "outputs touched";
    }
}

TEST(ScabMills, AFixedOutputIsRefusedAndLeftAsGiven) {
    SérieHoraire s;
    s.Pluie(20, 20).Sec(6);
    clsTavelureMills m;
    Sorties o;
    // The lower bound and value are those of the usual mark; only being fixed differs, and that
    // alone makes the call fail.
    o.niveauHeure = Tableau<int16_t>::Fixe(0, {7});
    EXPECT_EQ(parHeure(m, s, o).numéro(), err::tableauFixe);
    EXPECT_EQ(o.niveauHeure, Tableau<int16_t>::Fixe(0, {7}));
}

TEST(ScabMills, ItHasNoSeasonStartAndNamesItsStagesInEachLanguage) {
    const clsTavelureMills m;
    // No start hour is told by -1, since 0 would be midnight; day and month can use 0, which no
    // date has.
    EXPECT_EQ(m.HeureDébutModèle(), -1);
    EXPECT_EQ(m.JourDébutModèle(), 0);
    EXPECT_EQ(m.MoisDébutModèle(), 0);
    // The array starts at index 3 with one element, so the result shows that the call replaces
    // both the bounds and the content.
    Tableau<std::string> noms(3, {"x"});
    ASSERT_TRUE(m.StadesNoms(ANGLAIS, noms).ok());
    EXPECT_EQ(noms, Tableau<std::string>(0, {"Low", "Intermediate", "High"}));
    // A language value of 7 is no error: the French names are given.
    ASSERT_TRUE(m.StadesNoms(static_cast<enumLangue>(7), noms).ok());
    EXPECT_EQ(noms, Tableau<std::string>(0, {"Léger", "Moyen", "Élevé"}));
    // An array never dimensioned is accepted. The values 1, 2 and 3 have the same indices as the
    // names, so each name is matched with its level.
    Tableau<float> valeurs;
    ASSERT_TRUE(m.StadesValeurs(valeurs).ok());
    EXPECT_EQ(valeurs, Tableau<float>(0, {1, 2, 3}));
}

}  // namespace
