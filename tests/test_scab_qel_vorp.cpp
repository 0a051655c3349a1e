// The combined scab model: the wetness rules of both variants through the details form, the
// ascospore supply through the per-hour form, outputs and their bounds, and every error path.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "frame/registre.hpp"
#include "scab/probit.hpp"
#include "scab/tavelure_qel_vorp.hpp"
#include "tests/test_scab_outils.hpp"

using namespace QEL_Vimbo10;
using scab_test::JournalCalculateur;
using scab_test::MêmesBits;
using scab_test::SérieHoraire;

namespace {

// One value for each public calculation method of the model. The error test prints the number in
// its trace, from 0 for ParHeure1 to 3 for Détails2.
enum class Forme { ParHeure1, ParHeure2, Détails1, Détails2 };
const Forme formes[] = {Forme::ParHeure1, Forme::ParHeure2, Forme::Détails1, Forme::Détails2};
bool estDétails(Forme f) {
    return f == Forme::Détails1 || f == Forme::Détails2;
}

// Outputs holding a mark, so that a call that must leave them untouched can be checked.
struct Sorties {
    // Each array holds two 7s at bounds 0 to 1, so both a changed value and a changed size show
    // up.
    Tableau<float> V{0, {7, 7}}, ME{0, {7, 7}}, E{0, {7, 7}};
    Tableau<Date> début{0, {Date{7}, Date{7}}};
    Tableau<float> D{0, {7, 7}}, M{0, {7, 7}}, R{0, {7, 7}}, Vd{0, {7, 7}};
    // Compares member by member, so equality with a fresh Sorties{} means that no output was
    // touched.
    bool operator==(const Sorties&) const = default;
};

// Passes only the outputs that the chosen form has; the others keep their marks, which lets whole
// Sorties be compared after a call of any form.
Statut lancer(clsTavelureQelVorp& m, SérieHoraire& s, Forme f, Sorties& o) {
    auto& e = s;
    switch (f) {
        case Forme::ParHeure1:
            return m.VimboTavelureQelVorp(e.dateHeure, e.températureMaxAir, e.températureMinAir,
                                          e.températureMoyAir, e.humiditéRelative, e.précipitations,
                                          e.débutPluieHeureMinute, o.V, o.ME, o.E);
        case Forme::ParHeure2:
            return m.VimboTavelureQelVorp2(e.dateHeure, e.températureMaxAir, e.températureMinAir,
                                           e.températureMoyAir, e.humiditéRelative, e.précipitations,
                                           e.débutPluieHeureMinute, o.V, o.ME, o.E);
        case Forme::Détails1:
            return m.VimboTavelureQelVorpDétailsPériodesInfection(
                e.dateHeure, e.températureMaxAir, e.températureMinAir, e.températureMoyAir,
                e.humiditéRelative, e.précipitations, e.débutPluieHeureMinute, o.début, o.D, o.M, o.R, o.Vd);
        case Forme::Détails2:
            return m.VimboTavelureQelVorpDétailsPériodesInfection2(
                e.dateHeure, e.températureMaxAir, e.températureMinAir, e.températureMoyAir,
                e.humiditéRelative, e.précipitations, e.débutPluieHeureMinute, o.début, o.D, o.M, o.R, o.Vd);
    }
    return {};
}

// Runs a form on a new model and expects success. The check is an EXPECT because a fatal assertion
// cannot be used in a function that returns a value, so after a failure the test goes on with
// whatever the outputs hold.
Sorties réussir(SérieHoraire& s, Forme f) {
    clsTavelureQelVorp m;
    Sorties o;
    const Statut st = lancer(m, s, f, o);
    EXPECT_TRUE(st.ok()) << st.numéro() << " " << st.description();
    return o;
}

// ---- wetness rules, through the details form of each variant ------------------------------

struct CasMouillure {
    const char* nom;
    int variante;
    // Appends the case's hours to a series that starts at 10:00.
    std::function<void(SérieHoraire&)> série;
    std::vector<float> D;  // graded duration stored for each hour, after the call
};

// Each period here begins with 0.5 because the default minute value, the hour × 100, puts the
// start of rain in the middle of the hour. Every later hour that counts adds 1, so three rain
// hours read 0.5, 1.5, 2.5.
TEST(ScabQelVorp, EachVariantOpensAndClosesWetPeriodsByItsOwnRules) {
    const CasMouillure cas[] = {
        {"variant 1: rain, then five dry hours close the period; the dry hours' records are reset",
         1,
         [](SérieHoraire& s) { s.Sec(1).Pluie(3).Sec(6); },
         {0, 0.5f, 1.5f, 2.5f, 0, 0, 0, 0, 0, 0}},
        {"variant 1: a period still open at the end keeps the frozen values of its dry hours",
         1,
         [](SérieHoraire& s) { s.Pluie(2).Sec(4); },
         {0.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f}},
        {"variant 1: three dry hours count at the wet hour after them",
         1,
         [](SérieHoraire& s) { s.Pluie(1).Sec(3).Heures(1, 15, 90, 0).Sec(5); },
         {0.5f, 0.5f, 0.5f, 0.5f, 4.5f, 0, 0, 0, 0, 0}},
        {"variant 1: 85 % is wet",
         1,
         [](SérieHoraire& s) { s.Pluie(1).Heures(2, 15, 85, 0); },
         {0.5f, 1.5f, 2.5f}},
        {"variant 1: humidity alone opens no period",
         1,
         [](SérieHoraire& s) { s.Heures(3, 15, 100, 0); },
         {0, 0, 0}},
        {"variant 1: 0.09 mm is no rain, 0.1 mm is",
         1,
         [](SérieHoraire& s) { s.Heures(1, 15, 50, 0.09f).Heures(1, 15, 50, 0.1f); },
         {0, 0.5f}},
        {"variant 2: 19 dry hours do not close the period nor count",
         2,
         [](SérieHoraire& s) { s.Pluie(1).Sec(19).Pluie(1); },
         {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f,
          0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 1.5f}},
        {"variant 2: the 20th dry hour closes it and resets the 19 before",
         2,
         [](SérieHoraire& s) { s.Pluie(1).Sec(20).Sec(1); },
         {0.5f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"variant 2: above 85 % stays wet after rain; after a dry hour 88 % is dry and 90 % wet",
         2,
         [](SérieHoraire& s) {
             // Under variant 2 the same humidity can be wet or dry depending on the hour before.
             // The two hours at 86 % follow wetness and raise D to 2.5, 80 % is dry, 88 % after it
             // stays dry, and 90 % makes the period wet again at 3.5. The dry hours are not added.
             s.Pluie(1).Heures(2, 15, 86, 0).Heures(1, 15, 80, 0).Heures(1, 15, 88, 0).Heures(1, 15, 90, 0);
             // 86 % counts here because the hour before it was wet again, which takes D from 3.5
             // to 4.5.
             s.Heures(1, 15, 86, 0);
         },
         {0.5f, 1.5f, 2.5f, 2.5f, 2.5f, 3.5f, 4.5f}},
        {"variant 1 on the same hours: any hour at 85 % or more is wet, the dry one counts",
         1,
         [](SérieHoraire& s) {
             // Under variant 1 the 80 % hour holds D at 2.5, and the 88 % hour then adds both that
             // dry hour and itself, which gives 4.5. The last two hours bring it to 6.5.
             s.Pluie(1).Heures(2, 15, 86, 0).Heures(1, 15, 80, 0).Heures(1, 15, 88, 0).Heures(1, 15, 90, 0);
             s.Heures(1, 15, 86, 0);
         },
         {0.5f, 1.5f, 2.5f, 2.5f, 4.5f, 5.5f, 6.5f}},
        {"variant 2: 85 % after rain is dry (above 85 % is needed)",
         2,
         [](SérieHoraire& s) { s.Pluie(1).Heures(2, 15, 85, 0); },
         {0.5f, 0.5f, 0.5f}},
        {"a series that starts inside a wet spell opens only at a rain hour",
         2,
         [](SérieHoraire& s) { s.Heures(2, 15, 95, 0).Pluie(1).Heures(1, 15, 95, 0); },
         {0, 0, 0.5f, 1.5f}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        SérieHoraire s(DateHeure(2022, 5, 1, 10));
        c.série(s);
        // Stops on a case whose expected list does not match its hours, before any index is used.
        ASSERT_EQ(static_cast<std::size_t>(s.Taille()), c.D.size());
        const Sorties o = réussir(s, c.variante == 1 ? Forme::Détails1 : Forme::Détails2);
        ASSERT_EQ(o.D.BorneInf(), 0);
        ASSERT_EQ(o.D.Taille(), c.D.size());
        for (std::size_t i = 0; i < c.D.size(); ++i) {
            EXPECT_FLOAT_EQ(o.D(static_cast<int64_t>(i)), c.D[i]) << "hour " << i;
            // V and the other fields follow D: zero exactly where D is zero.
            const bool période = c.D[i] > 0;
            // A graded hour has a value above 0 even at half an hour, so the sign of Vd tells
            // whether the hour belongs to a period.
            EXPECT_EQ(o.Vd(static_cast<int64_t>(i)) > 0, période) << "hour " << i;
            EXPECT_EQ(o.début(static_cast<int64_t>(i)) != Date{}, période) << "hour " << i;
        }
    }
}

// Rain for 3 hours at 15 °C, then dry: the value grows with the wet hours, holds through four
// dry hours, and at the fifth the dry hours' records and its own are 0; the per-hour value
// is the details form's value.
TEST(ScabQelVorp, APeriodOfVariant1GivesThePerHourValueInTheDetailsForm) {
    SérieHoraire s(DateHeure(2022, 5, 1, 13));
    // The value 1320 is given to all three rain hours, but only the one that opens the period is
    // read. The four dry hours are one short of the five that close a period in variant 1.
    s.Pluie(3, 15, 0.5f, 1320).Sec(4);
    SérieHoraire ouverte = s;  // the same hours, period still open at the end
    // Six dry hours in all: the fifth, index 7, closes the period, and index 8 lies after the
    // closure.
    s.Sec(2);
    const Sorties o = réussir(ouverte, Forme::ParHeure1);
    EXPECT_GT(o.V(0), 0);
    EXPECT_LT(o.V(0), o.V(1));
    EXPECT_LT(o.V(1), o.V(2));
    // While the period is open, a dry hour repeats the value of the last wet hour.
    for (int i = 3; i <= 6; ++i) EXPECT_EQ(o.V(i), o.V(2)) << "dry hour " << i;

    const Sorties d = réussir(s, Forme::Détails1);
    const Sorties h = réussir(s, Forme::ParHeure1);
    // Both forms must agree to the bit, on the hours reset by the closure as well as on the wet
    // ones.
    for (int i = 0; i < s.Taille(); ++i) EXPECT_TRUE(MêmesBits(d.Vd(i), h.V(i))) << "hour " << i;
    for (int i = 0; i <= 2; ++i) {
        // start to the minute: rain began at 12:20 in the hour stamped 13:00
        EXPECT_EQ(d.début(i), DateHeure(2022, 5, 1, 12, 20));
        EXPECT_FLOAT_EQ(d.D(i), 40.0f / 60 + static_cast<float>(i));
        EXPECT_FLOAT_EQ(d.M(i), 15);
        // Rain is summed whole from the opening hour on, although that hour counts for only 40
        // minutes of duration: 0.5, 1.0, 1.5 mm.
        EXPECT_FLOAT_EQ(d.R(i), 0.5f * static_cast<float>(i + 1));
        // Compares with the series whose period stayed open: closing resets the dry hours' records
        // and leaves those of the wet hours as they were.
        EXPECT_TRUE(MêmesBits(d.Vd(i), o.V(i)));
    }
    for (int i = 3; i < s.Taille(); ++i) {
        EXPECT_EQ(d.début(i), Date{});
        EXPECT_EQ(d.D(i), 0);
        EXPECT_EQ(d.M(i), 0);
        EXPECT_EQ(d.R(i), 0);
        EXPECT_EQ(d.Vd(i), 0);
    }
}

TEST(ScabQelVorp, TheMeanTemperatureIsWeightedByTime) {
    // The rain hour is at 00:00, where the default minute value is 0. At midnight that still means
    // the middle of the hour, hence the half hour of weight.
    SérieHoraire s(DateHeure(2022, 5, 1, 0));
    s.Pluie(1, 10).Sec(3, 20).Heures(1, 30, 90, 0);  // 10 °C for half an hour, 20 °C for 3 h, 30 °C for 1 h
    const Sorties d = réussir(s, Forme::Détails1);
    EXPECT_FLOAT_EQ(d.D(4), 4.5f);
    // The sum is 5 + 60 + 30 = 95 degree-hours over 4.5 hours, about 21.1 °C; an unweighted mean
    // of the five hours would be 20 °C.
    EXPECT_FLOAT_EQ(d.M(4), (10 * 0.5f + 20 * 3 + 30) / 4.5f);
    EXPECT_FLOAT_EQ(d.M(1), 10);  // the dry hours are not graded until wetness resumes
}

TEST(ScabQelVorp, ASeriesWithoutRainHasNoPeriod) {
    SérieHoraire s;
    // Hours at 100 % humidity would prolong an open period in either variant, but without rain
    // none is opened. The per-hour form runs variant 2 and the details form variant 1, so both
    // rules are covered.
    s.Heures(30, 15, 100, 0).Sec(30);
    const Sorties h = réussir(s, Forme::ParHeure2);
    for (int i = 0; i < s.Taille(); ++i) EXPECT_EQ(h.V(i), 0);
    const Sorties d = réussir(s, Forme::Détails1);
    for (int i = 0; i < s.Taille(); ++i) {
        EXPECT_EQ(d.début(i), Date{});
        EXPECT_EQ(d.D(i) + d.M(i) + d.R(i) + d.Vd(i), 0);
    }
}

// ---- outputs: bounds, shift, repeated calls ----------------------------------------------

TEST(ScabQelVorp, EveryFormsOutputsTakeTheBoundsOfDateHeure) {
    // Nineteen hours from index −3, so the outputs must run from −3 to 15.
    SérieHoraire s(DateHeure(2022, 5, 1), -3);
    s.Sec(5).Pluie(4).Sec(10);
    for (Forme f : formes) {
        Sorties o;
        // The outputs come in with another lower bound and another size, so a form that kept the
        // caller's bounds would be caught.
        o.V = o.ME = o.E = o.D = o.M = o.R = o.Vd = Tableau<float>(40, {1, 2, 3, 4});
        clsTavelureQelVorp m;
        ASSERT_TRUE(lancer(m, s, f, o).ok());
        // Only the outputs that the form writes are checked; the others still have the bounds 40
        // to 43.
        for (const Tableau<float>* t :
             estDétails(f) ? std::vector{&o.D, &o.M, &o.R, &o.Vd} : std::vector{&o.V, &o.ME, &o.E}) {
            EXPECT_EQ(t->BorneInf(), -3);
            EXPECT_EQ(t->BorneSup(), s.Dernier());
        }
        if (estDétails(f)) {
            EXPECT_EQ(o.début.BorneInf(), -3);
            EXPECT_EQ(o.début.BorneSup(), s.Dernier());
        }
    }
}

TEST(ScabQelVorp, ShiftingTheLowerBoundChangesNoValue) {
    const auto& saison = scab_test::SaisonIthaca();
    SérieHoraire de0 = saison, de1 = saison;
    // Every array that the model reads is moved to lower bound 1. codeDonnée can stay at 0 because
    // no form receives it.
    for (auto* t : {&de1.températureMaxAir, &de1.températureMinAir, &de1.températureMoyAir,
                    &de1.humiditéRelative, &de1.précipitations})
        *t = Tableau<float>(1, t->Valeurs());
    de1.dateHeure = Tableau<Date>(1, de1.dateHeure.Valeurs());
    de1.débutPluieHeureMinute = Tableau<int16_t>(1, de1.débutPluieHeureMinute.Valeurs());
    for (Forme f : {Forme::ParHeure1, Forme::Détails2}) {
        const Sorties a = réussir(de0, f), b = réussir(de1, f);
        EXPECT_EQ((estDétails(f) ? b.Vd : b.V).BorneInf(), 1);
        // Valeurs() leaves the bounds out, so results at 0 and at 1 can be compared directly.
        // Outputs that the form does not write hold the same marks on both sides.
        EXPECT_EQ(a.V.Valeurs(), b.V.Valeurs());
        EXPECT_EQ(a.ME.Valeurs(), b.ME.Valeurs());
        EXPECT_EQ(a.Vd.Valeurs(), b.Vd.Valeurs());
        EXPECT_EQ(a.début.Valeurs(), b.début.Valeurs());
    }
}

TEST(ScabQelVorp, RepeatedCallsGiveTheSameAndAnEmptySeriesLeavesTheOutputs) {
    SérieHoraire s = scab_test::SaisonIthaca();
    // One object serves all the forms and repeats, so anything left over from a previous call
    // would make it differ from the new object used below.
    clsTavelureQelVorp m;
    for (Forme f : formes) {
        Sorties a, b;
        ASSERT_TRUE(lancer(m, s, f, a).ok());
        ASSERT_TRUE(lancer(m, s, f, b).ok());
        EXPECT_EQ(a, b);
        clsTavelureQelVorp autre;
        Sorties c;
        ASSERT_TRUE(lancer(autre, s, f, c).ok());
        EXPECT_EQ(a, c);
    }
    // Nothing to store after a call that stored results: outputs as passed, nothing earlier.
    SérieHoraire vide;
    for (Forme f : formes) {
        Sorties o;
        ASSERT_TRUE(lancer(m, vide, f, o).ok());
        // An empty series is a success that does not even redimension the outputs: the two 7s
        // stay.
        EXPECT_EQ(o, Sorties{});
    }
}

TEST(ScabQelVorp, OnTheSeasonTheVariantsShareTheAscosporesButNotTheValues) {
    SérieHoraire s = scab_test::SaisonIthaca();
    const Sorties v1 = réussir(s, Forme::ParHeure1), v2 = réussir(s, Forme::ParHeure2);
    // Exact equality: the wetness rule has no part in the ascospore supply, so even the rounding
    // must be the same.
    EXPECT_EQ(v1.ME.Valeurs(), v2.ME.Valeurs());
    EXPECT_EQ(v1.E.Valeurs(), v2.E.Valeurs());
    EXPECT_NE(v1.V.Valeurs(), v2.V.Valeurs());
    // The season reaches every grade, and the ascospores their end.
    EXPECT_EQ(*std::max_element(v1.V.Valeurs().begin(), v1.V.Valeurs().end()), 4);
    // 99.99 is the percentage at the upper probit limit, 8.719, where the conversion is held
    // however many degree-days follow.
    EXPECT_NEAR(v1.ME(s.Dernier()), 99.99f, 1e-3);
}

// ---- ascospores, through the per-hour form -----------------------------------------------

// Days of 26 °C / 6 °C give 10 degree-days (base 6 °C) each: 58 are passed at hour 23 of the
// sixth day, and maturation starts at the next hour with the excess of 2.
TEST(ScabQelVorp, MaturationStartsTheHourAfter58DegreeDays) {
    SérieHoraire s(DateHeure(2022, 4, 1));
    // The 144 hours of the six days fill indexes 0 to 143, so the last hour 23 is index 143 and
    // maturation can start at 144.
    s.Extrêmes(26, 6).Sec(6 * 24, 12).Sec(5, 12);
    // Declared before the substitution and so destroyed after it, because the factory refers to
    // the journal.
    JournalCalculateur journal;
    const SubstitutionComposant substitution(CLSID_clsDegJourJournalier,
                                             scab_test::Factice(journal, scab_test::CalculateurRéel()));
    const Sorties o = réussir(s, Forme::ParHeure1);
    for (int i = 0; i <= 143; ++i) ASSERT_EQ(o.ME(i) + o.E(i), 0) << "hour " << i;
    float p;
    // The probit is 2.535. It is worked out in double and narrowed to Single once, since the
    // comparison that follows is to the bit.
    ProbitEnPourcentage(static_cast<float>(2.5 * 0.01 + 2.51), p);  // DD = 2 + 12 / 24
    EXPECT_TRUE(MêmesBits(o.ME(144), p)) << o.ME(144) << " vs " << p;
    EXPECT_GE(o.ME(144), 0.1f);
    EXPECT_EQ(o.E(144), 0);  // the pool was empty
    // One call per day, at its hour 23, through slot 3 with (max, min, 6, 40), until the start.
    ASSERT_EQ(journal.appels.size(), 6u);
    for (const auto& a : journal.appels) {
        EXPECT_EQ(a.slot, 3);
        EXPECT_EQ(a.tMax, 26);
        EXPECT_EQ(a.tMin, 6);
        EXPECT_EQ(a.seuilInf, 6);
        EXPECT_EQ(a.seuilSup, 40);
    }
    // One calculator serves all six days.
    EXPECT_EQ(journal.créés, 1);
    EXPECT_EQ(journal.libérés, 1);
}

TEST(ScabQelVorp, NoMaturationWithout58DegreeDaysOrWithoutAnHour23) {
    struct Cas {
        const char* nom;
        Date début;
        int heures;
        // Calls expected: one per hour 23 in the series. Five days give 5 calls and 50
        // degree-days, short of 58; a series of hours 0 to 22 gives none.
        std::size_t appels;
    } const cas[] = {
        {"58 degree-days never reached", DateHeure(2022, 4, 1), 5 * 24, 5},
        {"no hour 23: the calculator is never called", DateHeure(2022, 4, 1, 0), 23, 0},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        SérieHoraire s(c.début);
        s.Extrêmes(26, 6).Sec(c.heures, 12);
        JournalCalculateur journal;
        const SubstitutionComposant substitution(CLSID_clsDegJourJournalier,
                                                 scab_test::Factice(journal, scab_test::CalculateurRéel()));
        const Sorties o = réussir(s, Forme::ParHeure2);
        for (int i = 0; i < s.Taille(); ++i) EXPECT_EQ(o.ME(i) + o.E(i), 0);
        EXPECT_EQ(journal.appels.size(), c.appels);
    }
}

TEST(ScabQelVorp, APartialFirstDayGivesItsOwnExtremesAndColdHoursAddNothing) {
    // A series that starts at 10:00: its first day's extremes come from hours 10 to 23 only.
    SérieHoraire s(DateHeure(2022, 4, 1, 10));
    // Hours 10 to 13 have 30/8 °C and hours 14 to 23 have 26/6 °C. The extremes stay at 26/6
    // through the hours at −2 °C, so those days still add degree-days; with the default mean ± 5
    // their maximum would be 3 °C, below the base.
    s.Extrêmes(30, 8).Sec(4, 12).Extrêmes(26, 6).Sec(10, 12).Sec(6 * 24, -2);
    JournalCalculateur journal;
    const SubstitutionComposant substitution(CLSID_clsDegJourJournalier,
                                             scab_test::Factice(journal, scab_test::CalculateurRéel()));
    const Sorties o = réussir(s, Forme::ParHeure1);
    ASSERT_GE(journal.appels.size(), 1u);
    // The maximum comes from the first four hours and the minimum from the ten after them, so the
    // day's extremes are gathered over all its hours.
    EXPECT_EQ(journal.appels[0].tMax, 30);
    EXPECT_EQ(journal.appels[0].tMin, 6);
    // Days of 26/6 °C reach 58 on the sixth; after it, hours at −2 °C add nothing: the mature
    // percentage stays where the first hour put it.
    const int départ = 14 + 5 * 24;
    EXPECT_EQ(o.ME(départ - 1), 0);
    EXPECT_GT(o.ME(départ), 0);
    // Near rather than equal, because ME is put together from the pool and the ejected part, each
    // rounded.
    for (int i = départ + 1; i < s.Taille(); ++i) EXPECT_NEAR(o.ME(i), o.ME(départ), 1e-5) << "hour " << i;
}

// After the start, a rain hour ejects 55 % of the pool (taken before the hour's increment), the
// five hours without rain after it 25, 10, 5, 3 and 2 %, later ones nothing; the first six hours
// after the start count as following a rain hour; continuous rain ejects 55 % every hour.
TEST(ScabQelVorp, EjectionFollowsTheRankOfTheHourAfterRain) {
    SérieHoraire s(DateHeure(2022, 4, 1));
    // Ten dry hours run past the six ranks that eject; one rain hour with eight dry ones does so
    // again after real rain; three rain hours in a row hold the rank at 1, and the last two hours
    // have ranks 2 and 3.
    s.Extrêmes(26, 6).Sec(6 * 24, 12).Sec(10, 15).Pluie(1, 15).Sec(8, 15).Pluie(3, 15).Sec(2, 15);
    const Sorties o = réussir(s, Forme::ParHeure1);
    const int départ = 6 * 24;
    // Indexed by rank, where 1 is a rain hour. Entry 0 is never read, because the rank is at least
    // 1 when it is used.
    const int taux[] = {0, 55, 25, 10, 5, 3, 2};
    int rang = 0;
    for (int i = départ; i < s.Taille(); ++i) {
        // Starting from 0 gives the first dry hour after the start rank 1, as if it had rained,
        // but with an empty pool it ejects nothing. The next five hours take 25 % down to 2 %.
        rang = s.précipitations(i) >= 0.1f ? 1 : rang + 1;
        // ME includes what has already been ejected, so the pool is ME − E, taken at the previous
        // hour.
        const double réserveAvant = i == départ ? 0.0 : double{o.ME(i - 1)} - o.E(i - 1);
        // E is a running total, so the ejection of one hour is the difference from the hour
        // before.
        const double éjecté = double{o.E(i)} - (i == départ ? 0.0 : o.E(i - 1));
        const double attendu = rang <= 6 ? taux[rang] / 100.0 * réserveAvant : 0.0;
        // The absolute part of the tolerance covers the rounding of two Single totals being
        // subtracted, which matters most when the expected ejection is 0.
        EXPECT_NEAR(éjecté, attendu, 2e-5 + 1e-4 * attendu) << "hour " << i << ", rank " << rang;
    }
    // pool + ejected is the mature percentage, the result of the probit, to single rounding.
    for (int i = départ; i < s.Taille(); ++i) EXPECT_GE(o.ME(i), o.E(i));
}

// ---- properties, stages --------------------------------------------------------------------

TEST(ScabQelVorp, ItStartsOnTheFirstOfMarchAndNamesItsStagesInEachLanguage) {
    const clsTavelureQelVorp m;
    EXPECT_EQ(m.MoisDébutModèle(), 3);
    EXPECT_EQ(m.JourDébutModèle(), 1);
    EXPECT_EQ(m.HeureDébutModèle(), 0);
    // Language numbers other than the two named ones, here 2 and −1, get the French names.
    struct Cas {
        int32_t langue;
        std::vector<std::string> noms;
    } const cas[] = {{ANGLAIS, {"Minimum", "Low", "Intermediate", "High"}},
                     {FRANÇAIS, {"Minimum", "Léger", "Moyen", "Élevé"}},
                     {2, {"Minimum", "Léger", "Moyen", "Élevé"}},
                     {-1, {"Minimum", "Léger", "Moyen", "Élevé"}}};
    for (const auto& c : cas) {
        // Starts with one name at index 5, so the call has to replace both the bounds and the
        // content.
        Tableau<std::string> noms(5, {"x"});
        ASSERT_TRUE(m.StadesNoms(static_cast<enumLangue>(c.langue), noms).ok());
        EXPECT_EQ(noms.BorneInf(), 0);
        EXPECT_EQ(noms.Valeurs(), c.noms) << "language " << c.langue;
    }
    Tableau<float> valeurs(3, {9, 9, 9, 9, 9, 9});
    ASSERT_TRUE(m.StadesValeurs(valeurs).ok());
    // These are the grades that the infection value reaches at its four durations, in the same
    // order as the stage names.
    EXPECT_EQ(valeurs, Tableau<float>(0, {1, 2, 3, 4}));
}

TEST(ScabQelVorp, TheRegisteredInterfaceIsInSlotOrder) {
    const DescriptionClasse* c = Registre::Instance().Trouver("QEL_Vimbo10.clsTavelureQelVorp");
    ASSERT_NE(c, nullptr);
    // Comparing whole vectors checks the order and the number of members, so an inserted or moved
    // member fails the test.
    std::vector<std::string> membres;
    for (const auto& m : c->membres) membres.push_back(m.nom);
    EXPECT_EQ(membres, (std::vector<std::string>{
                           "HeureDébutModèle", "JourDébutModèle", "MoisDébutModèle", "VimboTavelureQelVorp",
                           "VimboTavelureQelVorp2", "VimboTavelureQelVorpDétailsPériodesInfection",
                           "VimboTavelureQelVorpDétailsPériodesInfection2", "StadesNoms", "StadesValeurs"}));
    std::vector<std::string> paramètres;
    for (const auto& p : c->Membre("VimboTavelureQelVorpDétailsPériodesInfection2")->paramètres)
        paramètres.push_back(p.nom);
    // Seven inputs, then five outputs, in the order in which lancer passes them.
    EXPECT_EQ(paramètres, (std::vector<std::string>{
                              "dateHeure", "températureMaxAir", "températureMinAir", "températureMoyAir",
                              "humiditéRelative", "précipitations", "débutPluieHeureMinute",
                              "outputDateHeureMinuteDébutInfection", "outputNbHeureMouillure",
                              "outputTempMoy", "outputPrécipTot", "outputValeurInfection"}));
}

// ---- errors --------------------------------------------------------------------------------

struct CasErreur {
    const char* nom;
    // Spoils one thing in a series that is otherwise valid; the calculator cases leave the series
    // alone.
    std::function<void(SérieHoraire&)> défaut;
    int32_t numéro;
    const char* message = "";  // a part of the description
    // The default is the real calculator, so only the cases about the calculator have to name
    // another one.
    enum class Calculateur { Réel, CréationImpossible, ÉchecAuDeuxièmeJour } calculateur = Calculateur::Réel;
};

// Each fault is tried with all four forms, since each must check its inputs and pass on calculator
// failures by itself.
TEST(ScabQelVorp, ErrorsOfEveryFormLeaveTheOutputsUntouched) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const CasErreur cas[] = {
        {"dateHeure never dimensioned", [](SérieHoraire& s) { s.dateHeure = Tableau<Date>(); },
         err::indiceHorsLimites, "dateHeure never dimensioned"},
        {"humiditéRelative lacks the last hour",
         [](SérieHoraire& s) { s.humiditéRelative.RedimPreserve(0, s.Dernier() - 1); },
         err::indiceHorsLimites, "humiditéRelative("},
        {"débutPluieHeureMinute lacks the first hour",
         [](SérieHoraire& s) { s.débutPluieHeureMinute = Tableau<int16_t>(1, {0}); }, err::indiceHorsLimites,
         "débutPluieHeureMinute(0)"},
        {"températureMaxAir never dimensioned",
         [](SérieHoraire& s) { s.températureMaxAir = Tableau<float>(); }, err::indiceHorsLimites,
         "températureMaxAir"},
        {"minute part 75 at the hour that opens a period",
         [](SérieHoraire& s) { s.débutPluieHeureMinute(40) = 1375; }, err::argumentInvalide,
         "débutPluieHeureMinute(40) = 1375"},
        {"negative minute part at the hour that opens a period",
         [](SérieHoraire& s) { s.débutPluieHeureMinute(40) = -5; }, err::argumentInvalide,
         "débutPluieHeureMinute(40) = -5"},
        {"a non-finite temperature in a period", [nan](SérieHoraire& s) { s.températureMoyAir(41) = nan; },
         err::dépassement},
        {"a series reaching index 32767", [](SérieHoraire& s) { scab_test::Rebaser(s, 32767, 1); },
         err::dépassement},
        {"a series starting below −32768", [](SérieHoraire& s) { scab_test::Rebaser(s, -40000, 5); },
         err::dépassement},
        {"the calculator cannot be created", [](SérieHoraire&) {}, 1001, "cannot be created",
         CasErreur::Calculateur::CréationImpossible},
        {"the calculator fails on the second day", [](SérieHoraire&) {}, 1002, "stand-in calculator failure",
         CasErreur::Calculateur::ÉchecAuDeuxièmeJour},
    };
    for (const auto& c : cas) {
        for (Forme f : formes) {
            SCOPED_TRACE(std::string(c.nom) + ", form " + std::to_string(static_cast<int>(f)));
            SérieHoraire s(DateHeure(2022, 4, 1));
            // Rain opens a period at index 40, which is why the minute faults sit there and the
            // NaN temperature at 41. The 103 hours hold four hours 23, so the calculator gets the
            // second call that one case needs.
            s.Extrêmes(26, 6).Sec(40).Pluie(3).Sec(60);
            c.défaut(s);
            // A new journal for every case and form, so call ranks start again at 1.
            JournalCalculateur journal;
            const SubstitutionComposant substitution(
                CLSID_clsDegJourJournalier, c.calculateur == CasErreur::Calculateur::CréationImpossible
                                                ? scab_test::Impossible(1001)
                                            : c.calculateur == CasErreur::Calculateur::ÉchecAuDeuxièmeJour
                                                ? scab_test::Factice(journal, scab_test::ÉchecAuRang(2, 1002))
                                                : scab_test::Factice(journal, scab_test::CalculateurRéel()));
            clsTavelureQelVorp m;
            Sorties o;
            const Statut st = lancer(m, s, f, o);
            EXPECT_EQ(st.numéro(), c.numéro) << st.description();
            EXPECT_NE(st.description().find(c.message), std::string::npos) << st.description();
            // Covers a failure met late in the calculation too: results reach the caller's arrays
            // only after everything has succeeded.
            EXPECT_EQ(o, Sorties{}) << "outputs touched";
            // The model m is still alive here, so the calculator must be released by the end of
            // the failed call, not when the model is destroyed. If creation failed, both counts
            // are 0.
            EXPECT_EQ(journal.créés, journal.libérés);
        }
    }
}

TEST(ScabQelVorp, AMinuteOutOfRangeIsIgnoredAwayFromTheOpeningHour) {
    SérieHoraire s;
    s.Sec(3).Pluie(2).Sec(3);
    // Index 4 is a rain hour too, but it falls in a period that is already open, so its minute
    // part of 99 is not read.
    for (int i : {0, 1, 2, 4, 5, 6, 7}) s.débutPluieHeureMinute(i) = 9999;  // read only at the opening hour 3
    const Sorties o = réussir(s, Forme::Détails1);
    EXPECT_FLOAT_EQ(o.D(3), 0.5f);
}

TEST(ScabQelVorp, AFixedOutputIsRefusedAfterTheEarlierOnesAreCleared) {
    SérieHoraire s;
    s.Pluie(3).Sec(3);
    clsTavelureQelVorp m;
    Sorties o;
    // E is the last output of this form, so V and ME are handled before the refusal.
    o.E = Tableau<float>::Fixe(0, {7, 7});
    const Statut st = lancer(m, s, Forme::ParHeure1, o);
    EXPECT_EQ(st.numéro(), err::tableauFixe);
    EXPECT_EQ(o.E, Tableau<float>::Fixe(0, {7, 7}));
    // The outputs before the refused one were redimensioned, their contents discarded.
    const Tableau<float> vidée(0, std::vector<float>(6, 0.0f));
    // Three rain hours would give values above 0, so six zeros show that the outputs were resized
    // but no result had been stored yet.
    EXPECT_EQ(o.V, vidée);
    EXPECT_EQ(o.ME, vidée);
}

}  // namespace
