// Fire blight risk: degree-hour table, the 96-observation window, the pink-bud date given or
// derived from the daily series, the scenarios of risk classes, failures, and a season run.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fireblight/brulure_cougarblight.hpp"
#include "frame/calculateurs.hpp"
#include "frame/calendrier.hpp"
#include "frame/composants.hpp"
#include "frame/registre.hpp"
#include "saison_test.hpp"
#include "series_horaires.hpp"

using namespace QEL_Vimbo10;

namespace {

using series_horaires::Horaire;
using series_horaires::Sans;
using series_horaires::Série;

clsBrulureCougarblight Modèle() {
    clsBrulureCougarblight m;
    EXPECT_TRUE(m.Class_Initialize().ok());
    return m;
}

Statut Calculer(Série& s, Tableau<float>& sortie, Date boutonRose = Date{}) {
    clsBrulureCougarblight m = Modèle();
    return m.VimboBrulureCougarblight(s.dateHeure, s.max, s.min, s.moy, sortie, boutonRose);
}

// A thermal-time calculator whose single-sine operation hands back a scripted cumulative
// series (or a failure), recording what it was given.
struct Enregistrement {
    Tableau<float> max, min;
    float seuilInf = 0, seuilSup = 0;
    int appels = 0;
    int vivants = 0;
};
class CumulScripté final : public _clsCumulThermique {
  public:
    CumulScripté(Enregistrement& e, std::function<float(int64_t)> cumul, Statut échec)
        : e_(e), cumul_(std::move(cumul)), échec_(std::move(échec)) {
        ++e_.vivants;
    }
    ~CumulScripté() override { --e_.vivants; }
    Statut DegJourCumulSinus(Tableau<float>& tMax, Tableau<float>& tMin, float L, float U,
                             Tableau<float>& out) override {
        ++e_.appels;
        e_.max = tMax;
        e_.min = tMin;
        e_.seuilInf = L;
        e_.seuilSup = U;
        if (!échec_.ok()) return échec_;
        out.Redim(tMax.BorneInf(), tMax.BorneSup());
        for (int64_t i = tMax.BorneInf(); i <= tMax.BorneSup(); ++i) out(i) = cumul_(i);
        return {};
    }
    Statut DegJourCumulStandard(Tableau<float>&, Tableau<float>&, float, float, Tableau<float>&) override {
        return autre();
    }
    Statut PourcPopulCumulé(Tableau<float>&, Tableau<float>&, float, float, float, float, float, float,
                            Tableau<float>&) override {
        return autre();
    }
    Statut PourcPopulRelatif(Tableau<float>&, Tableau<float>&, float, float, float, float, float, float,
                             Tableau<float>&) override {
        return autre();
    }
    Statut DegJourCumulTriangle(Tableau<float>&, Tableau<float>&, float, float, Tableau<float>&) override {
        return autre();
    }

  private:
    static Statut autre() { return {err::interne, "operation not expected"}; }
    Enregistrement& e_;
    std::function<float(int64_t)> cumul_;
    Statut échec_;
};

SubstitutionComposant Scripté(Enregistrement& e, std::function<float(int64_t)> cumul, Statut échec = {}) {
    return SubstitutionComposant(CLSID_clsCumulThermique, [&e, cumul, échec] {
        return std::unique_ptr<Composant>(std::make_unique<CumulScripté>(e, cumul, échec));
    });
}

}  // namespace

// ---- creation and properties -------------------------------------------------------------

TEST(BrulureCougarblight, ACreatedObjectGivesItsSeasonProperties) {
    std::unique_ptr<ObjetAuto> o;
    ASSERT_TRUE(CréerObjet("QEL_Vimbo10.clsBrulureCougarblight", o).ok());
    const std::vector<std::pair<const char*, int16_t>> attendu{
        {"HeureDébutModèle", 0}, {"HeureFinModèle", 23}, {"JourDébutModèle", 1},
        {"JourFinModèle", 30},   {"MoisDébutModèle", 3}, {"MoisFinModèle", 6}};
    for (const auto& [nom, valeur] : attendu) {
        std::vector<Valeur> aucun;
        Valeur r;
        ASSERT_TRUE(o->Invoquer(nom, aucun, &r).ok()) << nom;
        EXPECT_EQ(std::get<int16_t>(r), valeur) << nom;
    }
}

TEST(BrulureCougarblight, TheInterfaceIsInSlotOrderWithAnOptionalByValueDate) {
    const DescriptionClasse* c = Registre::Instance().Trouver("clsBrulureCougarblight");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->interface, "_clsBrulureCougarblight");
    std::vector<std::string> membres;
    for (const auto& m : c->membres) membres.push_back(m.nom);
    EXPECT_EQ(membres, (std::vector<std::string>{"HeureDébutModèle", "HeureFinModèle", "JourDébutModèle",
                                                 "JourFinModèle", "MoisDébutModèle", "MoisFinModèle",
                                                 "VimboBrulureCougarblight", "StadesNoms", "StadesValeurs"}));
    const auto noms = [&](const char* membre) {
        std::vector<std::string> n;
        for (const auto& p : c->Membre(membre)->paramètres) n.push_back(p.nom);
        return n;
    };
    EXPECT_EQ(noms("VimboBrulureCougarblight"),
              (std::vector<std::string>{"dateHeure", "températureMaxAir", "températureMinAir",
                                        "températureMoyAir", "outputValeurRisque", "dateBoutonRose"}));
    const DescriptionParamètre& date = c->Membre("VimboBrulureCougarblight")->paramètres.back();
    EXPECT_TRUE(date.optionnel);
    EXPECT_FALSE(date.parRéférence);
    EXPECT_EQ(date.type.base, TypeBase::Date);
    EXPECT_EQ(noms("StadesNoms"), (std::vector<std::string>{"langue", "noScénario", "strNoms"}));
    EXPECT_EQ(noms("StadesValeurs"),
              (std::vector<std::string>{"noScénario", "sngValeursMin", "sngValeursMax"}));
}

// The phenology model is read at creation, but only for its season start: a failing
// thermal-time calculator does not stop the creation.
TEST(BrulureCougarblight, CreationComputesNoPhenology) {
    Enregistrement e;
    const auto s = Scripté(
        e, [](int64_t) { return 0.0f; }, Statut(77, "calculator down"));
    std::unique_ptr<ObjetAuto> o;
    ASSERT_TRUE(CréerObjet("clsBrulureCougarblight", o).ok());
    EXPECT_EQ(e.appels, 0);
}

// ---- heat units of one hour --------------------------------------------------------------

// A single record at the pink-bud date: its risk value is its own heat units.
TEST(BrulureCougarblight, TheHeatUnitsOfAnHourFollowTheTable) {
    struct Cas {
        float t;
        float attendu;
        const char* quoi;
    };
    const std::vector<Cas> cas{
        {9.9f, 0.0f, "below the table"},
        {10.0f, 0.0f, "first row, looked up"},
        {10.5f, 0.05f, "a row"},
        {20.25f, 2.95f, "halfway between 20 and 20.5"},
        {31.75f, 52.0f, "inside the plateau"},
        {34.75f, 15.0f, "falling side"},
        {36.0f, 0.0f, "zero stretch"},
        {38.0f, -5.0f, "first negative row"},
        {40.0f, -50.0f, "last row of the half-degree steps"},
        {42.5f, -65.0f, "across the 5-degree step"},
        {45.0f, -80.0f, "last row, looked up"},
        {45.1f, 0.0f, "above the table"},
        {-30.0f, 0.0f, "cold"},
    };
    for (const Cas& c : cas) {
        Série s = Horaire(0, 2022, 5, 10, 14, 1, [&](int) { return c.t; });
        Tableau<float> sortie;
        ASSERT_TRUE(Calculer(s, sortie, DateHeure(2022, 5, 10, 14)).ok()) << c.quoi;
        EXPECT_NEAR(sortie(0), c.attendu, 1e-5) << c.quoi;
    }
}

TEST(BrulureCougarblight, ANaNTemperatureIsAnInvalidArgument) {
    Série s = Horaire(0, 2022, 5, 10, 0, 3, [](int k) { return k == 1 ? std::nanf("") : 20.0f; });
    Tableau<float> sortie;
    const Statut st = Calculer(s, sortie, DateHeure(2022, 5, 10, 0));
    EXPECT_EQ(st.numéro(), err::argumentInvalide);
    EXPECT_EQ(sortie.Taille(), 1u);
}

// ---- the 96-observation window with a given pink-bud date --------------------------------

namespace {
// Mean temperatures whose heat units add exactly in single precision (0, 0.5, 1, 26, 52, −50).
float Motif(int k) {
    static const float t[] = {10.0f, 15.5f, 17.5f, 26.0f, 32.0f, 40.0f, 17.5f};
    return t[(k * 5 + k / 7) % 7];
}
float UnitésMotif(float t) {
    if (t == 10.0f) return 0;
    if (t == 15.5f) return 0.5f;
    if (t == 17.5f) return 1;
    if (t == 26.0f) return 26;
    if (t == 32.0f) return 52;
    return -50;
}
}  // namespace

TEST(BrulureCougarblight, TheRiskSumsTheLast96ObservationsSinceAccumulationStarts) {
    // 1 May 0 h to 8 May 23 h; pink bud on 6 May at 12:00, so accumulation starts 2 May 12:00.
    Série s = Horaire(1, 2022, 5, 1, 0, 8 * 24, Motif);
    const Date rose = DateHeure(2022, 5, 6, 12), début = DateHeure(2022, 5, 2, 12);
    Tableau<float> sortie;
    ASSERT_TRUE(Calculer(s, sortie, rose).ok());
    ASSERT_EQ(sortie.BorneInf(), 1);
    ASSERT_EQ(sortie.BorneSup(), 8 * 24);
    for (int64_t i = 1; i <= 8 * 24; ++i) {
        const Date d = s.dateHeure(i);
        if (d < rose) {
            EXPECT_EQ(sortie(i), 0.0f) << FormatISO(d);
            continue;
        }
        // the last 96 observations not earlier than the start of accumulation
        double somme = 0;
        for (int64_t k = i; k > i - 96 && k >= 1; --k)
            if (!(s.dateHeure(k) < début)) somme += UnitésMotif(s.moy(k));
        EXPECT_EQ(sortie(i), static_cast<float>(std::min(somme, 1000.0))) << FormatISO(d);
    }
    // the hour at the pink-bud date already sums 96 observations: that hour and the 95 before it
    const int64_t iRose = 1 + 5 * 24 + 12;
    double somme = 0;
    for (int64_t k = iRose - 95; k <= iRose; ++k) somme += UnitésMotif(s.moy(k));
    EXPECT_EQ(sortie(iRose), static_cast<float>(somme));
}

TEST(BrulureCougarblight, HoursBeforeAccumulationStartsDoNotCount) {
    // Hot hours (52 each) before the start of accumulation, cool ones (0.5) after: the pink-bud
    // hour sums only the 49 cool hours since the start, never the hot ones before it.
    const Date rose = DateHeure(2022, 5, 5, 0);
    const Date début = AjoutDate("d", -4, rose);  // 1 May 0 h
    Série s = Horaire(0, 2022, 4, 29, 0, 6 * 24 + 1, [](int k) { return k < 48 ? 32.0f : 15.5f; });
    Tableau<float> sortie;
    ASSERT_TRUE(Calculer(s, sortie, rose).ok());
    EXPECT_EQ(s.dateHeure(48), début);
    EXPECT_EQ(sortie(48 + 96), 48.0f);  // 96 cool hours: 1 May 1 h to 5 May 0 h
    EXPECT_EQ(sortie(48 + 95), 0.0f);   // before the pink-bud date
}

TEST(BrulureCougarblight, TheRiskIsCappedAt1000AndHasNoLowerLimit) {
    struct Cas {
        float t;
        float attendu;
        const char* quoi;
    };
    const std::vector<Cas> cas{{32.0f, 1000.0f, "96 × 52 capped"},
                               {31.0f, 1000.0f, "96 × 51 capped"},
                               {21.5f, 96 * 4.75f, "below the cap"},
                               {45.0f, -80.0f * 96, "very hot hours: negative"},
                               {38.0f, -5.0f * 96, "hot hours: negative"}};
    for (const Cas& c : cas) {
        Série s = Horaire(0, 2022, 6, 1, 0, 10 * 24, [&](int) { return c.t; });
        Tableau<float> sortie;
        ASSERT_TRUE(Calculer(s, sortie, DateHeure(2022, 6, 5, 0)).ok());
        EXPECT_EQ(sortie(sortie.BorneSup()), c.attendu) << c.quoi;
        EXPECT_EQ(sortie(4 * 24), c.attendu) << c.quoi;
    }
}

// The window counts observations, not clock time: with every other hour missing, the 96
// observations reach back eight days.
TEST(BrulureCougarblight, TheWindowCountsObservationsNotClockTime) {
    Série complète = Horaire(0, 2022, 5, 1, 0, 20 * 24, [](int k) { return k % 2 ? 32.0f : 15.5f; });
    Série s = Sans(complète, [](Date d) { return Heure(d) % 2 == 1; });  // only 0.5 heat units left
    Tableau<float> sortie;
    ASSERT_TRUE(Calculer(s, sortie, DateHeure(2022, 5, 1, 0)).ok());
    EXPECT_EQ(sortie(0), 0.5f);
    EXPECT_EQ(sortie(95), 48.0f);
    EXPECT_EQ(sortie(96), 48.0f);  // the first observation has left the ring
    EXPECT_EQ(sortie(sortie.BorneSup()), 48.0f);
}

// ---- pink-bud date derived from the daily series -----------------------------------------

TEST(BrulureCougarblight, TheDailySeriesIsBuiltFromTheHours) {
    // 3 May 5 h to 6 May 10 h: the first day is partial, the last one ends before 23 h.
    Série s = Horaire(
        7, 2022, 5, 3, 5, 19 + 48 + 11, [](int) { return 20.0f; },
        [](int k) { return 10.0f + static_cast<float>(k % 50); },
        [](int k) { return -static_cast<float>(k % 37); });
    Enregistrement e;
    const auto sub = Scripté(e, [](int64_t) { return 0.0f; });
    Tableau<float> sortie;
    ASSERT_TRUE(Calculer(s, sortie).ok());
    ASSERT_EQ(e.appels, 1);
    EXPECT_EQ(e.vivants, 0);
    EXPECT_EQ(e.seuilInf, 5.0f);
    EXPECT_EQ(e.seuilSup, 40.0f);
    ASSERT_EQ(e.max.BorneInf(), 0);
    ASSERT_EQ(e.max.BorneSup(), 3);
    // day runs: ranks 0–18 (3 May 5–23 h), 19–42, 43–66, 67–77 (6 May 0–10 h)
    const std::vector<std::pair<int, int>> jours{{0, 18}, {19, 42}, {43, 66}, {67, 77}};
    for (std::size_t j = 0; j < jours.size(); ++j) {
        float mx = -99, mn = 99;
        for (int k = jours[j].first; k <= jours[j].second; ++k) {
            mx = std::max(mx, s.max(7 + k));
            mn = std::min(mn, s.min(7 + k));
        }
        EXPECT_EQ(e.max(static_cast<int64_t>(j)), mx) << j;
        EXPECT_EQ(e.min(static_cast<int64_t>(j)), mn) << j;
    }
    // never 197: no risk value anywhere
    for (float v : sortie.Valeurs()) EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(sortie.BorneInf(), 7);
    EXPECT_EQ(sortie.BorneSup(), 7 + 77);
}

TEST(BrulureCougarblight, ADayWithoutHour23MergesWithTheNext) {
    Série complète = Horaire(
        0, 2022, 5, 1, 0, 4 * 24, [](int) { return 20.0f; }, [](int k) { return static_cast<float>(k); },
        [](int k) { return static_cast<float>(k); });
    Série s = Sans(complète, [](Date d) { return d == DateHeure(2022, 5, 2, 23); });
    Enregistrement e;
    const auto sub = Scripté(e, [](int64_t) { return 0.0f; });
    Tableau<float> sortie;
    ASSERT_TRUE(Calculer(s, sortie).ok());
    ASSERT_EQ(e.max.BorneSup(), 3);  // four calendar days spanned
    EXPECT_EQ(e.max(0), 23.0f);
    EXPECT_EQ(e.min(1), 24.0f);  // 2 May 0 h …
    EXPECT_EQ(e.max(1), 71.0f);  // … through 3 May 23 h
    EXPECT_EQ(e.max(2), 95.0f);
    EXPECT_EQ(e.max(3), 0.0f);  // unfilled
    EXPECT_EQ(e.min(3), 0.0f);
}

TEST(BrulureCougarblight, PinkBudIsTheFirstDayThatReaches197) {
    struct Cas {
        float cumulJour7;
        int jourRose;  // day of May of the pink-bud date (series 1–15 May)
        const char* quoi;
    };
    // cumulative degree-days by day index: 10·i up to day 6, the row's value on day 7 (8 May),
    // 300 after
    const std::vector<Cas> cas{
        {197.0f, 8, "exactly 197 counts"},
        {std::nextafter(197.0f, 0.0f), 9, "just below 197 waits for the next day"},
        {1e4f, 8, "far above"},
    };
    for (const Cas& c : cas) {
        Série s = Horaire(0, 2022, 5, 1, 0, 15 * 24, [](int) { return 17.5f; });  // 1 heat unit an hour
        Enregistrement e;
        const auto sub = Scripté(e, [&](int64_t i) {
            return i < 7 ? 10.0f * static_cast<float>(i) : i == 7 ? c.cumulJour7 : 300.0f;
        });
        Tableau<float> sortie;
        ASSERT_TRUE(Calculer(s, sortie).ok()) << c.quoi;
        const Date rose = DateHeure(2022, 5, c.jourRose, 0);
        for (int64_t i = 0; i < 15 * 24; ++i) {
            const float attendu = s.dateHeure(i) < rose ? 0.0f : 96.0f;
            ASSERT_EQ(sortie(i), attendu) << c.quoi << " " << FormatISO(s.dateHeure(i));
        }
    }
}

TEST(BrulureCougarblight, PinkBudIsDerivedWithTheRealCalculator) {
    // max = min = 15 °C: 10 degree-days a day above 5 °C, so 200 on day index 19 (20 May).
    Série s = Horaire(
        0, 2022, 5, 1, 0, 25 * 24, [](int) { return 20.0f; }, [](int) { return 15.0f; },
        [](int) { return 15.0f; });
    Tableau<float> sortie;
    ASSERT_TRUE(Calculer(s, sortie).ok());
    const int64_t iRose = 19 * 24;
    EXPECT_EQ(sortie(iRose - 1), 0.0f);
    EXPECT_NEAR(sortie(iRose), 96 * 2.7f, 1e-2);
}

// A season that never reaches 197 gives no risk value, also when the series has a gap. Without
// a gap the fallback pink-bud date is one month after the last day; with a gap the daily
// series has unfilled entries at its end, and the fallback is still taken from the last day
// written, not from an unfilled entry's zero date (which would be before every observation).
TEST(BrulureCougarblight, ASeasonThatNeverReaches197GivesNoRiskWithOrWithoutAGap) {
    struct Cas {
        std::function<bool(Date)> enlever;
        const char* quoi;
    };
    const std::vector<Cas> cas{
        {[](Date) { return false; }, "complete series"},
        {[](Date d) { return d == DateHeure(2022, 5, 3, 23); }, "one hour-23 record missing"},
        {[](Date d) { return Décomposer(d).jour == 4; }, "one calendar day without records"},
        {[](Date d) { return Décomposer(d).jour == 4 || Heure(d) == 23; }, "every hour-23 record missing"},
    };
    for (const Cas& c : cas) {
        // warm hours (2.7 heat units each) but max = min = 5 °C: no degree-days at all
        Série s = Sans(Horaire(
                           0, 2022, 5, 1, 0, 10 * 24, [](int) { return 20.0f; }, [](int) { return 5.0f; },
                           [](int) { return 5.0f; }),
                       c.enlever);
        Tableau<float> sortie;
        ASSERT_TRUE(Calculer(s, sortie).ok()) << c.quoi;
        EXPECT_EQ(sortie.BorneSup(), s.dateHeure.BorneSup()) << c.quoi;
        for (float v : sortie.Valeurs()) ASSERT_EQ(v, 0.0f) << c.quoi;
    }
}

// The same gaps do not change a season that does reach 197.
TEST(BrulureCougarblight, GapsChangeNothingWhenTheThresholdIsReached) {
    Série s = Sans(Horaire(
                       0, 2022, 5, 1, 0, 25 * 24, [](int) { return 20.0f; }, [](int) { return 15.0f; },
                       [](int) { return 15.0f; }),
                   [](Date d) { return Décomposer(d).jour == 4 || d == DateHeure(2022, 5, 8, 23); });
    Tableau<float> sortie;
    ASSERT_TRUE(Calculer(s, sortie).ok());
    // two entries fewer before it (4 May missing, 8 and 9 May merged): the 20th daily entry,
    // at 200 degree-days, is 22 May
    float premier = 0;
    Date quand{};
    for (int64_t i = 0; i <= s.dateHeure.BorneSup(); ++i)
        if (sortie(i) != 0) {
            premier = sortie(i);
            quand = s.dateHeure(i);
            break;
        }
    EXPECT_EQ(quand, DateHeure(2022, 5, 22, 0));
    EXPECT_NEAR(premier, 96 * 2.7f, 1e-2);
}

// ---- bounds of the output and failures ----------------------------------------------------

TEST(BrulureCougarblight, TheOutputTakesTheBoundsOfTheInputs) {
    struct Cas {
        Tableau<float> sortie;
        const char* quoi;
    };
    std::vector<Cas> cas;
    cas.push_back({Tableau<float>(), "never dimensioned"});
    cas.push_back({Tableau<float>(-3, std::vector<float>(500, 7.0f)), "same lower bound, longer"});
    cas.push_back({Tableau<float>(-3, {1.0f}), "same lower bound, shorter"});
    for (Cas& c : cas) {
        Série s = Horaire(-3, 2022, 5, 1, 0, 48, [](int) { return 20.0f; });
        ASSERT_TRUE(Calculer(s, c.sortie, DateHeure(2022, 5, 1, 6)).ok()) << c.quoi;
        EXPECT_EQ(c.sortie.BorneInf(), -3) << c.quoi;
        EXPECT_EQ(c.sortie.BorneSup(), 44) << c.quoi;
        EXPECT_EQ(c.sortie(2), 0.0f) << c.quoi;
        EXPECT_NEAR(c.sortie(3), 7 * 2.7f, 1e-4) << c.quoi;
    }
}

TEST(BrulureCougarblight, FailuresKeepTheHoursAlreadyWritten) {
    struct Cas {
        const char* quoi;
        std::function<void(Série&, Tableau<float>&)> préparer;
        Date rose;
        int32_t numéro;
        std::size_t élémentsÉcrits;
    };
    const Date donnée = DateHeure(2022, 5, 1, 0);
    const std::vector<Cas> cas{
        {"dateHeure never dimensioned", [](Série& s, Tableau<float>&) { s.dateHeure = {}; }, donnée,
         err::indiceHorsLimites, 0},
        {"dateHeure never dimensioned, date derived", [](Série& s, Tableau<float>&) { s.dateHeure = {}; },
         Date{}, err::indiceHorsLimites, 0},
        {"températureMoyAir shorter", [](Série& s, Tableau<float>&) { s.moy.RedimPreserve(0, 9); }, donnée,
         err::indiceHorsLimites, 10},
        {"températureMaxAir shorter, date derived",
         [](Série& s, Tableau<float>&) { s.max.RedimPreserve(0, 30); }, Date{}, err::indiceHorsLimites, 0},
        {"températureMinAir never dimensioned, date derived", [](Série& s, Tableau<float>&) { s.min = {}; },
         Date{}, err::indiceHorsLimites, 0},
        {"output with another lower bound",
         [](Série&, Tableau<float>& o) {
             o = Tableau<float>(1, {0.0f, 0.0f});
         },
         donnée, err::indiceHorsLimites, 2},
        {"fixed output", [](Série&, Tableau<float>& o) { o = Tableau<float>::Fixe(0, {0.0f}); }, donnée,
         err::tableauFixe, 1},
        {"locked output",
         [](Série&, Tableau<float>& o) {
             o = Tableau<float>(0, {0.0f});
             o.Verrouiller();
         },
         donnée, err::tableauFixe, 1},
        {"two hour-23 records on one day, date derived",
         [](Série& s, Tableau<float>&) { s.dateHeure(40) = DateHeure(2022, 5, 1, 23); }, Date{},
         err::indiceHorsLimites, 0},
        {"last record before the first, date derived",
         [](Série& s, Tableau<float>&) { s.dateHeure(s.dateHeure.BorneSup()) = DateHeure(2022, 4, 1, 0); },
         Date{}, err::indiceHorsLimites, 0},
        {"pink-bud date outside the calendar", [](Série&, Tableau<float>&) {}, Date{1e9},
         err::argumentInvalide, 0},
    };
    for (const Cas& c : cas) {
        Série s = Horaire(0, 2022, 5, 1, 0, 72, [](int) { return 20.0f; });
        Tableau<float> sortie;
        c.préparer(s, sortie);
        const Statut st = Calculer(s, sortie, c.rose);
        EXPECT_EQ(st.numéro(), c.numéro) << c.quoi << ": " << st.description();
        if (c.élémentsÉcrits == 0 && !sortie.EstDimensionné()) continue;
        EXPECT_EQ(sortie.Taille(), c.élémentsÉcrits) << c.quoi;
    }
}

// A failing phenology model stops a run that derives the pink-bud date, with no output; one
// with the date given does not call it. (A calculator that cannot be created: test_classes.cpp.)
TEST(BrulureCougarblight, AFailingPhenologyModelStopsOnlyARunThatDerivesPinkBud) {
    Enregistrement e;
    const auto sub = Scripté(
        e, [](int64_t) { return 0.0f; }, Statut(4321, "calculator down"));
    Série s = Horaire(0, 2022, 5, 1, 0, 72, [](int) { return 20.0f; });
    Tableau<float> sortie;
    const Statut st = Calculer(s, sortie);
    EXPECT_EQ(st.numéro(), 4321);
    EXPECT_FALSE(sortie.EstDimensionné());
    EXPECT_EQ(e.vivants, 0);
    Tableau<float> sortie2;
    EXPECT_TRUE(Calculer(s, sortie2, DateHeure(2022, 5, 2, 0)).ok());
    EXPECT_EQ(e.appels, 1);
}

// ---- scenarios of risk classes ------------------------------------------------------------

TEST(BrulureCougarblight, EachScenarioNamesItsClassesInEachLanguage) {
    const std::vector<std::string> fr{"Risque faible", "Risque moyen", "Risque élevé", "Risque extrême"};
    const std::vector<std::string> en{"Low risk", "Intermediate risk", "High risk", "Extreme risk"};
    struct Cas {
        int32_t langue;
        int16_t scénario;
        const std::vector<std::string>* attendu;
    };
    const clsBrulureCougarblight m = Modèle();
    for (const Cas& c : {Cas{1, 2, &en}, Cas{0, 1, &fr}, Cas{5, 1, &fr}, Cas{-1, 3, &fr}, Cas{1, 3, &en}}) {
        Tableau<std::string> noms(7, {"x", "y"});
        ASSERT_TRUE(m.StadesNoms(static_cast<enumLangue>(c.langue), c.scénario, noms).ok());
        EXPECT_EQ(noms.BorneInf(), 0);
        EXPECT_EQ(noms.Valeurs(), *c.attendu) << c.langue << " " << c.scénario;
    }
}

TEST(BrulureCougarblight, EachScenarioGivesTheBoundsOfItsClasses) {
    struct Cas {
        int16_t scénario;
        std::vector<float> min, max;
    };
    const clsBrulureCougarblight m = Modèle();
    for (const Cas& c :
         {Cas{1, {0, 300, 500, 800}, {300, 500, 800, 1000}}, Cas{2, {0, 100, 200, 350}, {100, 200, 350, 500}},
          Cas{3, {0, 0, 100, 200}, {0, 100, 200, 300}}}) {
        Tableau<float> mn(-5, {1, 2, 3, 4, 5, 6, 7, 8}), mx;
        ASSERT_TRUE(m.StadesValeurs(c.scénario, mn, mx).ok());
        EXPECT_EQ(mn, Tableau<float>(0, c.min)) << c.scénario;
        EXPECT_EQ(mx, Tableau<float>(0, c.max)) << c.scénario;
    }
}

TEST(BrulureCougarblight, AnUnknownScenarioLeavesTheArraysAsGiven) {
    const clsBrulureCougarblight m = Modèle();
    for (int16_t scénario : {int16_t{0}, int16_t{4}, int16_t{-1}, int16_t{32767}}) {
        Tableau<std::string> noms(3, {"a"});
        Tableau<float> mn(2, {9.0f}), mx;
        EXPECT_TRUE(m.StadesNoms(ANGLAIS, scénario, noms).ok());
        EXPECT_TRUE(m.StadesValeurs(scénario, mn, mx).ok());
        EXPECT_EQ(noms, Tableau<std::string>(3, {"a"}));
        EXPECT_EQ(mn, Tableau<float>(2, {9.0f}));
        EXPECT_FALSE(mx.EstDimensionné());
    }
}

TEST(BrulureCougarblight, AScenarioIntoAFixedArrayIsRefused) {
    const clsBrulureCougarblight m = Modèle();
    Tableau<std::string> noms = Tableau<std::string>::Fixe(0, {"a", "b", "c", "d"});
    EXPECT_EQ(m.StadesNoms(FRANÇAIS, 1, noms).numéro(), err::tableauFixe);
    Tableau<float> mn, mx = Tableau<float>::Fixe(0, {0, 0, 0, 0});
    EXPECT_EQ(m.StadesValeurs(2, mn, mx).numéro(), err::tableauFixe);
}

// ---- the bundled season --------------------------------------------------------------------

namespace {
// Hourly records of the bundled station file from 1 March 0 h to 30 June 23 h.
Série SaisonBrulure(int32_t borneInf) {
    return series_horaires::DeLaStation(
        saison_test::Heures(DateHeure(2022, 3, 1), DateHeure(2022, 6, 30, 23)), borneInf);
}
}  // namespace

TEST(BrulureCougarblight, TheStationsSeasonIsTheCappedSumOfItsLast96Hours) {
    Série s = SaisonBrulure(1);
    ASSERT_EQ(s.dateHeure.Taille(), 122u * 24);
    Tableau<float> risque, encore;
    ASSERT_TRUE(Calculer(s, risque).ok());
    ASSERT_TRUE(Calculer(s, encore).ok());
    EXPECT_EQ(risque, encore);  // nothing carried between calls
    EXPECT_EQ(risque.BorneInf(), 1);
    EXPECT_EQ(risque.BorneSup(), 122 * 24);

    // Pink bud derived on 10 May 2022 (the real calculator): zero before, the window after.
    const Date rose = DateHeure(2022, 5, 10, 0);
    Tableau<float> donnée;
    ASSERT_TRUE(Calculer(s, donnée, rose).ok());
    EXPECT_EQ(risque, donnée);

    // Each hour's heat units, from a one-record run at its own time; the risk value is the
    // capped sum of the last 96 (all observations of this series are hourly and complete).
    std::vector<float> unités;
    for (int64_t i = 1; i <= s.dateHeure.BorneSup(); ++i) {
        Série une{Tableau<Date>(0, {s.dateHeure(i)}), Tableau<float>(0, {s.max(i)}),
                  Tableau<float>(0, {s.min(i)}), Tableau<float>(0, {s.moy(i)})};
        Tableau<float> h;
        ASSERT_TRUE(Calculer(une, h, s.dateHeure(i)).ok());
        unités.push_back(h(0));
    }
    int nonNuls = 0, plafonnés = 0;
    for (int64_t i = 1; i <= s.dateHeure.BorneSup(); ++i) {
        if (s.dateHeure(i) < rose) {
            ASSERT_EQ(risque(i), 0.0f);
            continue;
        }
        double somme = 0;
        for (int64_t k = i; k > i - 96; --k) somme += unités[static_cast<std::size_t>(k - 1)];
        ASSERT_NEAR(risque(i), std::min(somme, 1000.0), 5e-3) << FormatISO(s.dateHeure(i));
        nonNuls += risque(i) != 0;
        plafonnés += risque(i) == 1000.0f;
    }
    EXPECT_GT(nonNuls, 1000);
    EXPECT_GT(plafonnés, 0);
}
