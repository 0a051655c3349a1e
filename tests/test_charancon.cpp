// Plum curculio: days built from the hourly records, the egg-laying index reported from the
// next day on, the activity formulas by hour of day, the day-of-year limit, failures, and the
// bundled season.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame/calculateurs.hpp"
#include "frame/composants.hpp"
#include "frame/registre.hpp"
#include "insects/charancon_prune.hpp"
#include "saison_test.hpp"
#include "series_horaires.hpp"
#include "substituts.hpp"

using namespace QEL_Vimbo10;

namespace {

using series_horaires::Horaire;
using series_horaires::Sans;
using series_horaires::Série;

// The single-day calculator scripted by call number (tests/substituts.hpp).
using Appel = substituts::AppelJour;
using Journal = substituts::JournalScripté;
// The callback d receives the call number, starting at 1, and returns that day's degree-days. An
// appelEnÉchec of 0 therefore matches no call; otherwise that call fails with error 5150. Callers
// hold the result in a local for the whole run, and the journal, taken by reference, is declared
// before it so that it outlives it.
SubstitutionComposant Scripté(Journal& j, std::function<float(int)> d, int appelEnÉchec = 0) {
    return substituts::DegJourScripté::Substitution(5, j, std::move(d), appelEnÉchec, 5150);
}

// The outputs are kept beside the status because a failed run may leave them partly filled.
struct Résultat {
    Statut statut;
    Tableau<float> activité, ponte;
};
// Each call uses a new model and outputs not yet dimensioned, so nothing carries over from one run
// to the next.
Résultat Calculer(Série& s) {
    clsCharançonPrune m;
    Résultat r;
    r.statut = m.VimboCharançonPrune(s.dateHeure, s.max, s.min, s.moy, r.activité, r.ponte);
    return r;
}

// Degree-days returned at the first hour-23 record, then nothing.
std::function<float(int)> PremierJour(float D) {
    // The model adds up what the calculator returns, so a single non-zero day holds the total at
    // exactly D for the rest of the series.
    return [D](int n) { return n == 1 ? D : 0.0f; };
}

}  // namespace

TEST(CharanconPrune, TheInterfaceIsInSlotOrderAndTheStagesInEachLanguage) {
    const DescriptionClasse* c = Registre::Instance().Trouver("QEL_Vimbo10.clsCharançonPrune");
    // Stops here on a null pointer, since c is dereferenced by the checks that follow.
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->interface, "_clsCharançonPrune");
    std::vector<std::string> membres;
    for (const auto& m : c->membres) membres.push_back(m.nom);
    EXPECT_EQ(membres, (std::vector<std::string>{"HeureDébutModèle", "JourDébutModèle", "MoisDébutModèle",
                                                 "VimboCharançonPrune", "StadesNoms", "StadesValeurs"}));
    std::vector<std::string> paramètres;
    for (const auto& p : c->Membre("VimboCharançonPrune")->paramètres) paramètres.push_back(p.nom);
    EXPECT_EQ(paramètres,
              (std::vector<std::string>{"dateHeure", "températureMaxAir", "températureMinAir",
                                        "températureMoyAir", "outputTauxActivité", "outputIndicePonte"}));

    const clsCharançonPrune m;
    EXPECT_EQ(m.HeureDébutModèle(), 0);
    EXPECT_EQ(m.JourDébutModèle(), 1);
    EXPECT_EQ(m.MoisDébutModèle(), 3);
    struct Cas {
        int32_t langue;
        std::vector<std::string> noms;
    };
    for (const Cas& c :
         {Cas{1, {"Treshold 1", "Treshold 2", "Treshold 3"}}, Cas{0, {"Seuil 1", "Seuil 2", "Seuil 3"}},
          Cas{2, {"Seuil 1", "Seuil 2", "Seuil 3"}}}) {
        // Starts with lower bound 4 and one element, so the call has to replace the array and not
        // merely fill it.
        Tableau<std::string> noms(4, {"x"});
        ASSERT_TRUE(m.StadesNoms(static_cast<enumLangue>(c.langue), noms).ok());
        EXPECT_EQ(noms, Tableau<std::string>(0, c.noms)) << c.langue;
    }
    Tableau<float> valeurs;
    ASSERT_TRUE(m.StadesValeurs(valeurs).ok());
    EXPECT_EQ(valeurs, Tableau<float>(0, {25, 50, 75}));
}

// The index computed at a day's hour-23 record is reported from the next hour 0 through the
// following hour 23; the first day reports 0 throughout.
TEST(CharanconPrune, TheEggLayingIndexFollowsTheDegreeDaysAndIsReportedTheNextDay) {
    struct Cas {
        float D;
        float attendu, tolérance;
    };
    // The index is non-zero from 265 to 944 degree-days, both ends included. The neighbouring
    // floats just outside must give exactly 0, hence their zero tolerance; the other rows sample
    // the rise, the peak region and the fall.
    const std::vector<Cas> cas{
        {std::nextafter(265.0f, 0.0f), 0.0f, 0.0f},
        {265.0f, 4.33f, 0.005f},
        {300.0f, 25.7f, 0.05f},
        {358.0f, 93.0f, 0.05f},
        {373.0f, 98.3f, 0.05f},
        {500.0f, 29.6f, 0.05f},
        {944.0f, 1.0f, 0.05f},
        {std::nextafter(944.0f, 1e4f), 0.0f, 0.0f},
        {100.0f, 0.0f, 0.0f},
    };
    for (const Cas& c : cas) {
        // Three days: the first computes the index, the second reports it, and the third shows it
        // holding while the total no longer grows.
        Série s = Horaire(0, 2022, 5, 1, 0, 3 * 24, [](int) { return 15.0f; });
        Journal j;
        const auto sub = Scripté(j, PremierJour(c.D));
        Résultat r = Calculer(s);
        ASSERT_TRUE(r.statut.ok());
        for (int k = 0; k < 24; ++k) ASSERT_EQ(r.ponte(k), 0.0f) << c.D << " hour " << k;
        for (int k = 24; k < 72; ++k) ASSERT_NEAR(r.ponte(k), c.attendu, c.tolérance) << c.D << " hour " << k;
        // One call a day, at the hour-23 record, and none at the other hours.
        EXPECT_EQ(j.appels.size(), 3u);
    }
}

TEST(CharanconPrune, TheActivityRateFollowsTheHourOfTheDay) {
    struct Cas {
        float T;
        int heure;
        float D;
        float attendu;
        const char* quoi;
    };
    // The largest float below 162, to show that the threshold itself is included.
    const float sous162 = std::nextafter(162.0f, 0.0f);
    const std::vector<Cas> cas{
        {20, 19, 162, 93.44f, "hour 19: first formula, D exactly 162 counts"},
        {20, 8, 200, 93.44f, "hour 8: first formula"},
        {20, 0, 200, 93.44f, "hour 0: first formula"},
        {20, 9, 200, 46.68f, "hour 9: second formula"},
        {20, 18, 200, 46.68f, "hour 18: second formula"},
        {20, 12, sous162, 0, "D below 162"},
        {0, 3, 200, 0, "0 °C, first formula cut to 0"},
        {0, 12, 200, 0, "0 °C, second formula cut to 0"},
        {40, 3, 200, 0, "40 °C, first formula cut to 0"},
        {40, 12, 200, 0, "40 °C, second formula cut to 0"},
        {21.76f, 3, 200, 94.44f, "near the top of the first formula"},
    };
    // The rows on either side of 8/9 h and 18/19 h fix where the formulas change over: the second
    // serves hours 9 to 18, the first the rest of the day. The scripted calculator ignores
    // temperatures, so a row's T acts only through the activity formula and cannot alter D.
    for (const Cas& c : cas) {
        // day 1 sets D at its hour-23 record; hour c.heure of day 2 has the row's temperature
        Série s = Horaire(0, 2022, 5, 1, 0, 48, [&](int k) { return k == 24 + c.heure ? c.T : 20.0f; });
        Journal j;
        const auto sub = Scripté(j, PremierJour(c.D));
        Résultat r = Calculer(s);
        ASSERT_TRUE(r.statut.ok());
        // Index 24 + hour falls on day 2: hour 19 is element 43, well after D was set at element
        // 23.
        EXPECT_NEAR(r.activité(24 + c.heure), c.attendu, 0.01) << c.quoi;
    }
}

TEST(CharanconPrune, ADaysDegreeDaysAreUsedFromItsHour23) {
    Série s = Horaire(0, 2022, 5, 1, 0, 24, [](int) { return 20.0f; });
    Journal j;
    const auto sub = Scripté(j, PremierJour(200));
    Résultat r = Calculer(s);
    ASSERT_TRUE(r.statut.ok());
    for (int k = 0; k < 23; ++k) EXPECT_EQ(r.activité(k), 0.0f) << k;  // D is 0 until the hour-23 record
    // The day's degree-days are added before the activity of the same record is computed, so hour
    // 23 already sees 200, above the 162 threshold. Swapping the two steps would give 0 here.
    EXPECT_NEAR(r.activité(23), 93.44f, 0.01);
    EXPECT_EQ(r.ponte(23), 0.0f);  // computed, not yet reported
}

// Activity stops on day 182 of the year: 30 June is still computed in a common year, not in a
// leap year.
TEST(CharanconPrune, ActivityStopsOnDay182OfTheYear) {
    struct Cas {
        int année, mois, jour;
        bool calculé;
    };
    // Days of the year, in order: 181, 182, 181, 182, 1 and 365. For 1 July and 1 January, c.jour
    // - 1 is 0, which has to mean the last day of the month before. The 1 January row also needs
    // the degree-days of 31 December to be added, although that day is past the limit, and kept
    // over the new year.
    for (const Cas& c : {Cas{2022, 6, 30, true}, Cas{2024, 6, 30, false}, Cas{2024, 6, 29, true},
                         Cas{2022, 7, 1, false}, Cas{2023, 1, 1, true}, Cas{2022, 12, 31, false}}) {
        // the day before sets D; the day itself at 20 °C
        Série s = Horaire(0, c.année, c.mois, c.jour - 1, 0, 48, [](int) { return 20.0f; });
        Journal j;
        // 500 is far above the 162 threshold, so a zero activity can only come from the date.
        const auto sub = Scripté(j, PremierJour(500));
        Résultat r = Calculer(s);
        ASSERT_TRUE(r.statut.ok());
        for (int k = 24; k < 48; ++k)
            ASSERT_EQ(r.activité(k) > 0, c.calculé)
                << c.année << "-" << c.mois << "-" << c.jour << " hour " << k - 24;
    }
}

TEST(CharanconPrune, DaysAreBuiltFromTheHours) {
    struct Cas {
        const char* quoi;
        int heureDébut;
        std::function<bool(Date)> enlever;
        std::vector<std::pair<int, int>> rangs;  // ranks of the records that make each call's extremes
    };
    // Ranks count from 0 in the complete series, both ends included. Starting at 5 h, the first
    // day has 24 - 5 = 19 records, ranks 0 to 18. The last five, 67 to 71, never reach an hour 23,
    // so they produce no call.
    const std::vector<Cas> cas{
        {"complete days", 0, [](Date) { return false; }, {{0, 23}, {24, 47}, {48, 71}}},
        {"series starting at 5 h", 5, [](Date) { return false; }, {{0, 18}, {19, 42}, {43, 66}}},
        // no degree-days on 2 May; its extremes run on until hour 0 of 3 May resets them
        {"hour-23 record missing",
         0,
         [](Date d) { return d == DateHeure(2022, 5, 2, 23); },
         {{0, 23}, {48, 71}}},
        // 1 May's extremes run on into 2 May
        {"hour-0 record missing",
         0,
         [](Date d) { return d == DateHeure(2022, 5, 2, 0); },
         {{0, 23}, {0, 47}, {48, 71}}},
    };
    for (const Cas& c : cas) {
        // The multipliers scatter the extremes over the hours, without a repeat within 61 and 41
        // records respectively, so a day built from the wrong records is likely to show a
        // different maximum or minimum.
        Série complète = Horaire(
            0, 2022, 5, 1, c.heureDébut, 72, [](int) { return 15.0f; },
            [](int k) { return static_cast<float>((k * 37) % 61) - 10.0f; },
            [](int k) { return static_cast<float>((k * 23) % 41) - 20.0f; });
        Série s = Sans(complète, c.enlever);
        Journal j;
        const auto sub = Scripté(j, [](int) { return 1.0f; });
        Résultat r = Calculer(s);
        ASSERT_TRUE(r.statut.ok()) << c.quoi;
        // Must stop on a mismatch: the loop below indexes the recorded calls by the rank of the
        // expected ones.
        ASSERT_EQ(j.appels.size(), c.rangs.size()) << c.quoi;
        for (std::size_t n = 0; n < c.rangs.size(); ++n) {
            // Starting values outside the generated ranges, -10 to 50 and -20 to 20, so the first
            // record kept replaces both.
            float mx = -99, mn = 99;
            for (int k = c.rangs[n].first; k <= c.rangs[n].second; ++k) {
                // Ranks refer to the complete series, so a record withheld from the model must be
                // left out of the expected extremes too.
                if (c.enlever(complète.dateHeure(k))) continue;
                mx = std::max(mx, complète.max(k));
                mn = std::min(mn, complète.min(k));
            }
            EXPECT_EQ(j.appels[n].tMax, mx) << c.quoi << " call " << n;
            EXPECT_EQ(j.appels[n].tMin, mn) << c.quoi << " call " << n;
            EXPECT_EQ(j.appels[n].seuilInf, 5.0f);
            EXPECT_EQ(j.appels[n].seuilSup, 40.0f);
        }
        // One output per record given, even when a day was incomplete and had no degree-days.
        EXPECT_EQ(r.activité.BorneSup(), s.dateHeure.BorneSup()) << c.quoi;
    }
}

// The reported index changes only at an hour-0 record: without one, a day goes on reporting the
// index of two days before.
TEST(CharanconPrune, WithoutAnHour0TheReportedIndexDoesNotChange) {
    // Removing 3 May 0 h shifts what follows by one: element 48 is 3 May 1 h, element 70 is 23 h,
    // and element 71 is 4 May 0 h.
    Série s = Sans(Horaire(0, 2022, 5, 1, 0, 4 * 24, [](int) { return 15.0f; }),
                   [](Date d) { return d == DateHeure(2022, 5, 3, 0); });
    Journal j;
    // The total is 300 after 1 May and 300 + 58 = 358 after 2 May. The third call adds nothing, so
    // the index waiting for 4 May is still I(358).
    const auto sub = Scripté(j, [](int n) { return n == 1 ? 300.0f : n == 2 ? 58.0f : 0.0f; });
    Résultat r = Calculer(s);
    ASSERT_TRUE(r.statut.ok());
    EXPECT_NEAR(r.ponte(24), 25.7f, 0.05);  // 2 May: I(300)
    EXPECT_NEAR(r.ponte(47), 25.7f, 0.05);
    EXPECT_NEAR(r.ponte(48), 25.7f, 0.05);  // 3 May from 1 h: still I(300), not I(358)
    EXPECT_NEAR(r.ponte(70), 25.7f, 0.05);
    EXPECT_NEAR(r.ponte(71), 93.0f, 0.05);  // 4 May 0 h: I(358)
}

TEST(CharanconPrune, FailuresKeepTheHoursAlreadyWritten) {
    struct Cas {
        const char* quoi;
        std::function<void(Série&, Résultat&)> préparer;
        int appelEnÉchec;
        int32_t numéro;
        // Sizes found after the run. Where préparer presets an output, that array's one or two
        // elements are the preset ones, not hours written by the model.
        std::size_t activitésÉcrites, pontesÉcrites;
    };
    // The sizes show where each run stops. With temperatures up to index 29, hours 0 to 29 are
    // written and index 30 fails. The calculator's second call comes at index 47, before that hour
    // is stored, leaving 47 elements. Activity is stored before egg-laying: when the egg-laying
    // output refuses its first element, the activity already has one.
    const std::vector<Cas> cas{
        {"dateHeure never dimensioned", [](Série& s, Résultat&) { s.dateHeure = {}; }, 0,
         err::indiceHorsLimites, 0, 0},
        {"températureMoyAir shorter", [](Série& s, Résultat&) { s.moy.RedimPreserve(0, 29); }, 0,
         err::indiceHorsLimites, 30, 30},
        {"températureMaxAir shorter", [](Série& s, Résultat&) { s.max.RedimPreserve(0, 9); }, 0,
         err::indiceHorsLimites, 10, 10},
        {"températureMinAir never dimensioned", [](Série& s, Résultat&) { s.min = {}; }, 0,
         err::indiceHorsLimites, 0, 0},
        {"activity output with another lower bound",
         [](Série&, Résultat& r) { r.activité = Tableau<float>(3, {1.0f}); }, 0, err::indiceHorsLimites, 1,
         0},
        {"egg-laying output with another lower bound",
         [](Série&, Résultat& r) { r.ponte = Tableau<float>(-1, {1.0f}); }, 0, err::indiceHorsLimites, 1, 1},
        {"fixed output",
         [](Série&, Résultat& r) {
             // A fixed array cannot be resized, so the run fails at the first hour with its own
             // error number and both original elements remain.
             r.ponte = Tableau<float>::Fixe(0, {0.0f, 0.0f});
         },
         0, err::tableauFixe, 1, 2},
        {"calculator fails on the second day", [](Série&, Résultat&) {}, 2, 5150, 47, 47},
    };
    for (const Cas& c : cas) {
        Série s = Horaire(0, 2022, 5, 1, 0, 72, [](int) { return 15.0f; });
        Journal j;
        const auto sub = Scripté(
            j, [](int) { return 100.0f; }, c.appelEnÉchec);
        Résultat r;
        c.préparer(s, r);
        // The model is called directly because Calculer would start from fresh outputs and lose
        // those preset by préparer.
        clsCharançonPrune m;
        const Statut st = m.VimboCharançonPrune(s.dateHeure, s.max, s.min, s.moy, r.activité, r.ponte);
        EXPECT_EQ(st.numéro(), c.numéro) << c.quoi << ": " << st.description();
        EXPECT_EQ(r.activité.Taille(), c.activitésÉcrites) << c.quoi;
        EXPECT_EQ(r.ponte.Taille(), c.pontesÉcrites) << c.quoi;
        EXPECT_EQ(j.vivants, 0) << c.quoi;  // released on every path
    }
}

// ---- the bundled season -------------------------------------------------------------------

namespace {
// Hourly records of the bundled station file from 1 March 0 h to 31 October 23 h.
Série SaisonCharançon(int32_t borneInf) {
    // The lower bound is the caller's choice; the outputs are expected to take the same one.
    return series_horaires::DeLaStation(
        saison_test::Heures(DateHeure(2022, 3, 1), DateHeure(2022, 10, 31, 23)), borneInf);
}
}  // namespace

TEST(CharanconPrune, TheStationsSeasonIsActiveUntilJulyAndReportsOneIndexADay) {
    Série s = SaisonCharançon(1);
    // March to October is 31 + 30 + 31 + 30 + 31 + 31 + 30 + 31 = 245 days, without a missing
    // hour.
    ASSERT_EQ(s.dateHeure.Taille(), 245u * 24);
    Résultat r = Calculer(s);
    ASSERT_TRUE(r.statut.ok());
    EXPECT_EQ(r.activité.BorneInf(), 1);
    EXPECT_EQ(r.ponte.BorneSup(), 245 * 24);
    int actives = 0, pontes = 0;
    for (int64_t i = 1; i <= s.dateHeure.BorneSup(); ++i) {
        const Date d = s.dateHeure(i);
        // Indices start at 1, so element 23 is 22 h and element 24 is the first hour-23 record.
        if (i <= 23) {
            EXPECT_EQ(r.activité(i), 0.0f);  // before the first hour-23 record
        }
        if (i <= 24) {
            EXPECT_EQ(r.ponte(i), 0.0f);  // the first day reports 0
        }
        // 1 July 2022 is day 182 of a common year, from which the activity is zero.
        if (!(d < DateHeure(2022, 7, 1, 0))) {
            ASSERT_EQ(r.activité(i), 0.0f) << FormatISO(d);
        }
        // The first record is at hour 0, so this test also keeps i - 1 from going below the lower
        // bound.
        if (Heure(d) != 0) {
            ASSERT_EQ(r.ponte(i), r.ponte(i - 1)) << FormatISO(d);  // one value a day
        }
        ASSERT_GE(r.activité(i), 0.0f);
        ASSERT_LE(r.activité(i), 100.0f);
        actives += r.activité(i) > 0;
        // Counted at hour 0 only, which gives days rather than hours.
        pontes += r.ponte(i) > 0 && Heure(d) == 0;
    }
    // Loose minimums: without them, outputs made only of zeros would pass all the checks in the
    // loop.
    EXPECT_GT(actives, 500);
    EXPECT_GT(pontes, 20);
    // A second run on the same series must give equal outputs, so a run may neither alter its
    // inputs nor leave state behind that changes the next one.
    Résultat encore = Calculer(s);
    EXPECT_EQ(encore.activité, r.activité);
    EXPECT_EQ(encore.ponte, r.ponte);
}
