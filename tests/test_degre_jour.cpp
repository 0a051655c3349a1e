// The fourteen degree-day classes: their values, their stage operations, and the calculator
// call they make, through the registry as a host reaches them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "frame/registre.hpp"
#include "insects/carpocapse_pct.hpp"
#include "insects/degre_jour.hpp"
#include "substituts.hpp"

using namespace QEL_Vimbo10;

namespace {

// A stage as insects/degre_jour.def gives it: a total, or a window from bas to haut.
struct Étape {
    const char* fr;
    const char* en;
    float bas;
    // Rows that give only a total leave this at −1, so max() means something only when fenêtres is
    // true.
    float haut = -1.f;  // a window's upper end
};

// One row of the family's list. DEGRE_JOUR fills it by position, so the order of these fields must
// stay that of the braces in the macro.
struct Membre {
    const char* classe;
    const char* méthode;
    int16_t jour, mois;
    const char* méthodeDJ;
    float tBase, tOpt;
    // Decides how StadesValeurs is called: false, one output array of totals; true, two arrays,
    // lower then upper ends.
    bool fenêtres;
    std::vector<Étape> étapes;

    std::vector<float> min() const {
        std::vector<float> v;
        for (const auto& e : étapes) v.push_back(e.bas);
        return v;
    }
    std::vector<float> max() const {
        std::vector<float> v;
        for (const auto& e : étapes) v.push_back(e.haut);
        return v;
    }
};

// The rows the classes are generated from, read the same way.
#define DEGRE_JOUR(classe, méthode, sujet, thème, sujetFr, jour, mois, méthodeDJ, tBase, tOpt, forme, ...) \
    Membre{#classe,      #méthode, jour, mois,                                                             \
           #méthodeDJ,   tBase,    tOpt, std::string_view(#forme) == "Fenêtres",                           \
           {__VA_ARGS__}},
// Each row of the .def expands to one Membre. Names are kept as text, méthodeDJ included, which is
// why OpérationDe compares strings, not values.
const Membre famille[] = {
#include "insects/degre_jour.def"
};

// The number MéthodeDegJour reports for each method a row names, and the calculator operation
// (slot) it calls: single sine 5 and DegJourCumulSinus, average 1 and DegJourCumulStandard.
struct Opération {
    int32_t méthodeDJ;
    // The number the recording calculator notes in its journal for each call, distinct from
    // méthodeDJ: the single sine reports 5 but is slot 1.
    int slot;
};
// An unknown name records a failure and returns −1, −1. ASSERT_* cannot be used here, since it
// returns void from the function that holds it.
Opération OpérationDe(std::string_view méthodeDJ) {
    if (méthodeDJ == "intDJ_SINUS_SIMPLE") return {5, 1};
    if (méthodeDJ == "intDJ_STANDARD_SIMPLE") return {1, 2};
    ADD_FAILURE() << "no calculator operation for " << méthodeDJ;
    return {-1, -1};
}

// GoogleTest finds this overload through the argument's namespace and prints the class name in its
// messages; without it, the struct would be shown as raw bytes.
void PrintTo(const Membre& m, std::ostream* os) {
    *os << m.classe;
}

std::unique_ptr<ObjetAuto> créer(const std::string& nom) {
    std::unique_ptr<ObjetAuto> o;
    EXPECT_TRUE(CréerObjet("QEL_Vimbo10." + nom, o).ok()) << nom;
    return o;
}

// Reads a property as a call with no arguments, its value coming back through the third parameter.
// Callers take it out with std::get, which throws when the variant holds another type, so each
// read also checks the type: 16 bits for the day and month, 32 for the method.
Valeur propriété(ObjetAuto& o, const char* nom) {
    std::vector<Valeur> aucun;
    Valeur r;
    EXPECT_TRUE(o.Invoquer(nom, aucun, &r).ok()) << nom;
    return r;
}

class Famille : public ::testing::TestWithParam<Membre> {};

TEST_P(Famille, InterfaceInSlotOrderWithItsValues) {
    const Membre& m = GetParam();
    const DescriptionClasse* d = Registre::Instance().Trouver(m.classe);
    ASSERT_NE(d, nullptr);
    std::vector<std::string> noms;
    for (const auto& x : d->membres) noms.push_back(x.nom);
    EXPECT_EQ(noms, (std::vector<std::string>{"JourDébutModèle", "MéthodeDegJour", "MoisDébutModèle",
                                              m.méthode, "StadesNoms", "StadesValeurs", "TBase", "TOpt"}));
    EXPECT_EQ(d->interface, std::string("_") + m.classe);
    // Index 3 is the calculation itself, whose name differs from class to class; the list of names
    // above fixes its place. A member inserted before it would shift this index.
    const auto& calcul = d->membres[3].paramètres;
    ASSERT_EQ(calcul.size(), 3u);
    EXPECT_EQ(calcul[0].nom, "températureMaxAir");
    EXPECT_EQ(calcul[2].nom, "outputDegJourCumul");
    EXPECT_EQ(calcul[2].type.Nom(), "Single()");
    EXPECT_TRUE(calcul[2].parRéférence);

    auto o = créer(m.classe);
    EXPECT_EQ(std::get<int16_t>(propriété(*o, "JourDébutModèle")), m.jour);
    EXPECT_EQ(std::get<int16_t>(propriété(*o, "MoisDébutModèle")), m.mois);
    EXPECT_EQ(std::get<int32_t>(propriété(*o, "MéthodeDegJour")), OpérationDe(m.méthodeDJ).méthodeDJ);
    EXPECT_EQ(std::get<float>(propriété(*o, "TBase")), m.tBase);
    EXPECT_EQ(std::get<float>(propriété(*o, "TOpt")), m.tOpt);
}

TEST_P(Famille, StageOperationsGiveZeroBasedArraysInEachLanguage) {
    const Membre& m = GetParam();
    auto o = créer(m.classe);
    const std::size_t n = m.étapes.size();
    ASSERT_GT(n, 0u);
    for (int32_t langue : {0, 1, 2, -1, 5}) {
        // The array passed in already holds two names from index 7. The checks that follow expect
        // a lower bound of 0 and n names, so the operation must replace the array, not fill the
        // one it receives.
        std::vector<Valeur> a{langue, Tableau<std::string>(7, {"déjà", "là"})};
        ASSERT_TRUE(o->Invoquer("StadesNoms", a).ok());
        const auto& noms = std::get<Tableau<std::string>>(a[1]);
        EXPECT_EQ(noms.BorneInf(), 0);
        ASSERT_EQ(noms.Taille(), n);
        for (std::size_t i = 0; i < n; ++i)  // any language but English gives French
            EXPECT_EQ(noms(static_cast<int64_t>(i)), langue == 1 ? m.étapes[i].en : m.étapes[i].fr)
                << "language " << langue << ", stage " << i;
    }
    if (!m.fenêtres) {
        // A lower bound of −4 goes in and 0 must come out: the caller's bounds do not survive.
        std::vector<Valeur> a{Tableau<float>(-4, {1.f})};
        ASSERT_TRUE(o->Invoquer("StadesValeurs", a).ok());
        EXPECT_EQ(std::get<Tableau<float>>(a[0]), Tableau<float>(0, m.min()));
    } else {
        // The window form takes two outputs, one passed as an array from index 3 and the other as
        // an empty value; both must come back as zero-based arrays.
        std::vector<Valeur> a{Tableau<float>(3, {1.f}), Valeur{}};
        ASSERT_TRUE(o->Invoquer("StadesValeurs", a).ok());
        EXPECT_EQ(std::get<Tableau<float>>(a[0]), Tableau<float>(0, m.min()));
        EXPECT_EQ(std::get<Tableau<float>>(a[1]), Tableau<float>(0, m.max()));
    }
    // Values increase with the stage; a window is never upside down (its ends may be equal).
    for (std::size_t i = 1; i < n; ++i) EXPECT_LT(m.étapes[i - 1].bas, m.étapes[i].bas) << i;
    if (m.fenêtres) {
        for (const auto& e : m.étapes) EXPECT_LE(e.bas, e.haut) << e.en;
    }
}

TEST_P(Famille, HandsTheSeriesAndThresholdsToItsCalculatorOperation) {
    const Membre& m = GetParam();
    // The journal belongs to the test, not to the double, so it can still be read once the model
    // has released its calculator.
    substituts::CumulThermiqueTémoin::Journal j;
    SubstitutionComposant s(CLSID_clsCumulThermique,
                            [&] { return std::make_unique<substituts::CumulThermiqueTémoin>(j); });
    auto o = créer(m.classe);
    std::vector<Valeur> a{Tableau<float>(0, {20.f}), Tableau<float>(0, {10.f}), Valeur{}};
    ASSERT_TRUE(o->Invoquer(m.méthode, a).ok());
    // Comparing the whole list also proves that there was one call and no other: {1} for a
    // single-sine row, {2} for an average one.
    EXPECT_EQ(j.slots, std::vector<int>{OpérationDe(m.méthodeDJ).slot});
    // The order counts: base threshold first, then the upper one. Swapped, they would still be two
    // plausible temperatures.
    EXPECT_EQ(j.paramètres[0], (std::vector<float>{m.tBase, m.tOpt}));
    EXPECT_EQ(j.libérations, 1);
}

TEST_P(Famille, CalculatorFailuresReachTheCallerWithTheirNumber) {
    const Membre& m = GetParam();
    // The model is created before either substitution, yet meets both below: it asks for its
    // calculator at the time of the call, not when it is built.
    auto o = créer(m.classe);
    {
        SubstitutionComposant s(CLSID_clsCumulThermique, substituts::CréationImpossible(429));
        // The output starts with a 7 so that an array cleared or resized before the failed
        // creation would show.
        std::vector<Valeur> a{Tableau<float>(0, {20.f}), Tableau<float>(0, {10.f}), Tableau<float>(0, {7.f})};
        EXPECT_EQ(o->Invoquer(m.méthode, a).numéro(), 429);
        EXPECT_EQ(std::get<Tableau<float>>(a[2]), Tableau<float>(0, {7.f})) << "output untouched";
    }
    {
        substituts::CumulThermiqueTémoin::Journal j;
        SubstitutionComposant s(CLSID_clsCumulThermique, [&] {
            // The last two arguments are the call that must fail, here the first, and the error
            // number it returns.
            return std::make_unique<substituts::CumulThermiqueTémoin>(j, 1, 1234);
        });
        std::vector<Valeur> a{Tableau<float>(0, {20.f}), Tableau<float>(0, {10.f}), Valeur{}};
        EXPECT_EQ(o->Invoquer(m.méthode, a).numéro(), 1234);
        EXPECT_EQ(j.libérations, 1) << "released on failure";
        EXPECT_EQ(std::get<Tableau<float>>(a[2]).Taille(), 1u) << "output holds what the calculator left";
    }
}

// GoogleTest accepts only ASCII letters, digits and underscores in these names, and they must
// differ from one another. Each byte of an accented letter becomes an underscore: in UTF-8, é
// gives two.
INSTANTIATE_TEST_SUITE_P(Quatorze, Famille, ::testing::ValuesIn(famille), [](const auto& info) {
    std::string n;
    // The cast is needed because isalnum is undefined for a negative char, which the bytes of
    // accented letters can be.
    for (char c : std::string(info.param.classe)) n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return n;
});

// The rows above are the classes' own list: a wrong value in it would pass them. Three members
// pinned to their published parameters and stage tables: a total per stage with the single
// sine, the one member with the average method, and windows with no calendar start.
TEST(DegreJour, ThreeMembersHoldTheirPublishedValues) {
    // Everything is written out here, including the method's number, so that neither the .def nor
    // OpérationDe can make a wrong value agree with itself.
    const struct {
        const char* classe;
        int16_t jour, mois;
        int32_t méthodeDJ;
        float tBase, tOpt;
        std::vector<std::string> fr, en;
        std::vector<float> min, max;  // max empty: one series
    } publiés[] = {
        {"clsHoplocampe",
         1,
         3,
         5,
         4.5f,
         40.0f,
         {"5% adultes", "50% adultes", "98% adultes"},
         {"5% adults", "50% adults", "98% adults"},
         {249, 324, 441},
         {}},
        {"clsTétranyqueRouge",
         1,
         3,
         1,
         5.0f,
         40.0f,
         {"Éclosion des oeufs d'hiver"},
         {"Hatching of winter eggs"},
         {140},
         {}},
        {"clsTordOrientPêcherPenn",
         0,
         0,
         5,
         7.2f,
         32.2f,
         {"1re gén., 8 à 10% éclosion des oeufs", "1re gén., 95% éclosion des oeufs",
          "2e gén., 8 à 10% éclosion des oeufs", "2e gén., 95% éclosion des oeufs",
          "3e gén., 8 à 10% éclosion des oeufs", "3e gén., 95% éclosion des oeufs"},
         {"1st gen., 8 to 10% egg hatch", "1st gen., 95% egg hatch", "2nd gen., 8 to 10% egg hatch",
          "2nd gen., 95% egg hatch", "3rd gen., 8 to 10% egg hatch", "3rd gen., 95% egg hatch"},
         {83, 359, 625, 1083, 1250, 1765},
         {94, 359, 639, 1083, 1267, 1765}},
    };
    for (const auto& p : publiés) {
        SCOPED_TRACE(p.classe);
        auto o = créer(p.classe);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(std::get<int16_t>(propriété(*o, "JourDébutModèle")), p.jour);
        EXPECT_EQ(std::get<int16_t>(propriété(*o, "MoisDébutModèle")), p.mois);
        EXPECT_EQ(std::get<int32_t>(propriété(*o, "MéthodeDegJour")), p.méthodeDJ);
        EXPECT_EQ(std::get<float>(propriété(*o, "TBase")), p.tBase);
        EXPECT_EQ(std::get<float>(propriété(*o, "TOpt")), p.tOpt);
        for (int32_t langue : {0, 1}) {
            std::vector<Valeur> a{langue, Valeur{}};
            ASSERT_TRUE(o->Invoquer("StadesNoms", a).ok());
            EXPECT_EQ(std::get<Tableau<std::string>>(a[1]),
                      Tableau<std::string>(0, langue == 1 ? p.en : p.fr));
        }
        // The number of arguments follows the form: one for totals, two for windows.
        std::vector<Valeur> a(p.max.empty() ? 1 : 2);
        ASSERT_TRUE(o->Invoquer("StadesValeurs", a).ok());
        EXPECT_EQ(std::get<Tableau<float>>(a[0]), Tableau<float>(0, p.min));
        if (!p.max.empty()) {
            EXPECT_EQ(std::get<Tableau<float>>(a[1]), Tableau<float>(0, p.max));
        }
    }
}

// No substitution here: the real calculator runs. The sine spans nearly one full cycle, from 15/3
// degrees at the start up to about 27/13, then down to about 3/−7, below the 4.5 base.
TEST(DegreJour, RealCalculatorOnASeasonIsRepeatable) {
    std::vector<float> tMax, tMin;
    for (int i = 0; i < 245; ++i) {
        tMax.push_back(static_cast<float>(15 + 12 * std::sin(i / 40.0)));
        tMin.push_back(static_cast<float>(3 + 10 * std::sin(i / 40.0)));
    }
    clsHoplocampe a, b;
    Tableau<float> x(0, tMax), n(0, tMin), s1, s2, s3;
    ASSERT_TRUE(a.VimboHoplocampe(x, n, s1).ok());
    // The second call on the same object would differ from the first if anything were carried over
    // between calls; the fresh object b checks the same from a clean start.
    ASSERT_TRUE(a.VimboHoplocampe(x, n, s2).ok());
    ASSERT_TRUE(b.VimboHoplocampe(x, n, s3).ok());
    EXPECT_EQ(s1, s2);
    EXPECT_EQ(s1, s3);
    EXPECT_EQ(s1.Taille(), 245u);
    // Equality is allowed because days wholly below the base add nothing to the running total.
    for (std::size_t i = 1; i < 245; ++i)
        EXPECT_GE(s1(static_cast<int64_t>(i)), s1(static_cast<int64_t>(i) - 1));
}

TEST(CarpocapsePct, PassesBothGenerationsInOrderFromTheSameInputs) {
    substituts::CumulThermiqueTémoin::Journal j;
    SubstitutionComposant s(CLSID_clsCumulThermique,
                            [&] { return std::make_unique<substituts::CumulThermiqueTémoin>(j); });
    clsCarpocapsePct c;
    Tableau<float> x(0, {20.f}), n(0, {10.f}), p1, p2;
    ASSERT_TRUE(c.VimboCarpocapsePctCumulé(x, n, p1, p2).ok());
    ASSERT_TRUE(c.VimboCarpocapsePctRelatif(x, n, p1, p2).ok());
    // Each method makes two calls to one operation, one per generation: slot 3 for Cumulé, then
    // slot 4 for Relatif.
    EXPECT_EQ(j.slots, (std::vector<int>{3, 3, 4, 4}));
    // The first call carries generation 1 and the next generation 2. They share 10, 40 and 100 and
    // differ in the third, fifth and sixth values, so a swap of generations would show.
    EXPECT_EQ(j.paramètres[0], (std::vector<float>{10.0f, 40.0f, 146.75f, 100.0f, 0.003732f, 2.082f}));
    EXPECT_EQ(j.paramètres[1], (std::vector<float>{10.0f, 40.0f, 636.9f, 100.0f, 0.0038f, 2.814f}));
    EXPECT_EQ(p1(0), 4003.f);  // written by the third call, generation 1
    EXPECT_EQ(p2(0), 4004.f);
    // One release per method, not per call: both generations go through the same calculator.
    EXPECT_EQ(j.libérations, 2);
}

TEST(CarpocapsePct, AFailingCallStopsTheMethodAndLeavesLaterOutputsUntouched) {
    // A lower bound of 5 and a value of 9 make the starting array easy to tell from a written one;
    // p1 and p2 are copied from it afresh in each round.
    const Tableau<float> intact(5, {9.f});
    struct Cas {
        int échec;
        bool sortie1Touchée, sortie2Touchée;
    } cas[] = {{1, true, false}, {2, true, true}};
    for (const auto& k : cas) {
        substituts::CumulThermiqueTémoin::Journal j;
        SubstitutionComposant s(CLSID_clsCumulThermique, [&] {
            return std::make_unique<substituts::CumulThermiqueTémoin>(j, k.échec, 77);
        });
        clsCarpocapsePct c;
        Tableau<float> x(0, {20.f}), n(0, {10.f}), p1 = intact, p2 = intact;
        EXPECT_EQ(c.VimboCarpocapsePctCumulé(x, n, p1, p2).numéro(), 77);
        EXPECT_EQ(p1 != intact, k.sortie1Touchée) << k.échec;
        EXPECT_EQ(p2 != intact, k.sortie2Touchée) << k.échec;
        EXPECT_EQ(j.libérations, 1);
    }
    // When the calculator cannot be created, no call takes place and both outputs stay as they
    // were. This goes through Relatif, the rounds above through Cumulé.
    SubstitutionComposant s(CLSID_clsCumulThermique, substituts::CréationImpossible(429));
    clsCarpocapsePct c;
    Tableau<float> x(0, {20.f}), n(0, {10.f}), p1 = intact, p2 = intact;
    EXPECT_EQ(c.VimboCarpocapsePctRelatif(x, n, p1, p2).numéro(), 429);
    EXPECT_EQ(p1, intact);
    EXPECT_EQ(p2, intact);
}

}  // namespace
