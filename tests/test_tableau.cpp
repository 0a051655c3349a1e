// The series container: bounds kept, never-dimensioned state, fixed and locked arrays, checked
// access, and the checked arithmetic the models count and accumulate with.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "frame/numerique.hpp"
#include "frame/tableau.hpp"

using namespace QEL_Vimbo10;

namespace {

// Turns an outcome into a number the tests can compare: the number of the Erreur that f throws, or
// 0 when f returns normally. Another type of exception is not caught here and fails the test that
// called it.
template <class F>
int32_t numéroDe(F&& f) {
    try {
        f();
    } catch (const Erreur& e) {
        return e.numéro();
    }
    return 0;
}

// The size of an array without bounds can still be asked and is 0, whereas asking for either bound
// is an error, since no number could stand for "none".
TEST(Tableau, NeverDimensionedHasNoBoundsAndNoElements) {
    Tableau<float> t;
    EXPECT_FALSE(t.EstDimensionné());
    EXPECT_EQ(t.Taille(), 0u);
    EXPECT_EQ(numéroDe([&] { (void)t.BorneInf(); }), err::indiceHorsLimites);
    EXPECT_EQ(numéroDe([&] { (void)t.BorneSup(); }), err::indiceHorsLimites);
    EXPECT_EQ(numéroDe([&] { (void)t(0); }), err::indiceHorsLimites);
}

TEST(Tableau, KeepsTheCallersLowerBoundAndChecksEveryIndex) {
    // Three values from −3 occupy the indices −3, −2 and −1, so the upper bound is lower + size −
    // 1 = −1.
    Tableau<float> t(-3, {1.f, 2.f, 3.f});
    EXPECT_EQ(t.BorneInf(), -3);
    EXPECT_EQ(t.BorneSup(), -1);
    EXPECT_EQ(t(-2), 2.f);
    // −4 and 0 are the indices just outside the bounds on each side; the third does not fit in an
    // int32_t, so the index has to be taken as 64 bits.
    for (int64_t i : {int64_t{-4}, int64_t{0}, int64_t{INT32_MAX} + 5})
        EXPECT_EQ(numéroDe([&] { (void)t(i); }), err::indiceHorsLimites) << i;
}

TEST(Tableau, RedimDiscardsAndPreserveKeepsContents) {
    Tableau<int16_t> t(1, {7, 8});
    // Growing from two elements to four keeps 7 and 8 and fills the new places with 0; shrinking
    // to one then drops the 8 for good.
    t.RedimPreserve(1, 4);
    EXPECT_EQ(t.Valeurs(), (std::vector<int16_t>{7, 8, 0, 0}));
    t.RedimPreserve(1, 1);
    EXPECT_EQ(t.Valeurs(), (std::vector<int16_t>{7}));
    t.Redim(5, 6);
    EXPECT_EQ(t.BorneInf(), 5);
    EXPECT_EQ(t.Valeurs(), (std::vector<int16_t>{0, 0}));
    // Preserve may not move the lower bound.
    EXPECT_EQ(numéroDe([&] { t.RedimPreserve(0, 6); }), err::indiceHorsLimites);
    // An upper bound below lower − 1 is out of range; lower − 1 gives an empty array.
    EXPECT_EQ(numéroDe([&] { t.Redim(3, 1); }), err::indiceHorsLimites);
    // An empty array still counts as dimensioned, which sets it apart from one that never had
    // bounds although both have size 0.
    t.Redim(3, 2);
    EXPECT_TRUE(t.EstDimensionné());
    EXPECT_EQ(t.Taille(), 0u);
}

TEST(Tableau, PreserveOnANeverDimensionedArrayDimensionsIt) {
    Tableau<std::string> t;
    t.RedimPreserve(-32768, -32768);
    EXPECT_EQ(t.BorneInf(), -32768);
    EXPECT_EQ(t.Taille(), 1u);
}

TEST(Tableau, FixedAndLockedArraysRefuseNewBounds) {
    auto fixe = Tableau<float>::Fixe(0, {1.f, 2.f});
    EXPECT_EQ(numéroDe([&] { fixe.Redim(0, 5); }), err::tableauFixe);
    EXPECT_EQ(numéroDe([&] { fixe.RedimPreserve(0, 5); }), err::tableauFixe);
    fixe.Effacer();  // erasing a fixed array clears it and keeps its bounds
    EXPECT_EQ(fixe.Valeurs(), (std::vector<float>{0.f, 0.f}));

    // Unlike a fixed array, a locked one refuses even to be erased. Once unlocked, erasing takes
    // its bounds away and returns it to the never-dimensioned state.
    Tableau<float> verrouillé(0, {1.f});
    verrouillé.Verrouiller();
    EXPECT_EQ(numéroDe([&] { verrouillé.Redim(0, 1); }), err::tableauFixe);
    EXPECT_EQ(numéroDe([&] { verrouillé.Effacer(); }), err::tableauFixe);
    verrouillé.Déverrouiller();
    verrouillé.Effacer();
    EXPECT_FALSE(verrouillé.EstDimensionné());
}

TEST(Tableau, GrowingOneElementAtATimeReallocatesLogarithmically) {
    Tableau<float> t;
    int réallocations = 0;
    const float* avant = nullptr;
    for (int64_t j = 0; j < 100000; ++j) {
        t.RedimPreserve(0, j);
        t(j) = static_cast<float>(j);
        // A changed data address is counted as one reallocation, the first allocation included.
        // Doubling the capacity would need about 17 for 100,000 elements and growth by half about
        // 30, both under the limit of 40; growth by a fixed small step would need thousands.
        if (t.Valeurs().data() != avant) ++réallocations, avant = t.Valeurs().data();
    }
    EXPECT_LT(réallocations, 40);
    EXPECT_EQ(t(99999), 99999.f);
}

TEST(Numerique, CheckedOperationsReportTheirErrorNumbers) {
    struct Cas {
        const char* nom;
        std::function<void()> f;
        int32_t numéro;
    } cas[] = {
        {"Integer overflow", [] { (void)VersEntier(32768); }, err::dépassement},
        {"Integer underflow", [] { (void)VersEntier(-32769); }, err::dépassement},
        {"counter past 32767", [] { (void)Suivant(32767); }, err::dépassement},
        {"Single overflow", [] { (void)VersSingle(1e39); }, err::dépassement},
        {"Single of NaN", [] { (void)VersSingle(std::nan("")); }, err::dépassement},
        {"running total overflow",
         [] {
             // Each term fits in a Single, whose largest value is about 3.403e38, but their sum of
             // 6.8e38 does not.
             float t = 3.4e38f;
             AjouterSingle(t, 3.4e38f);
         },
         err::dépassement},
        {"division by zero", [] { (void)Diviser(1, 0); }, err::divisionParZéro},
        {"square root of −1", [] { (void)Racine(-1); }, err::argumentInvalide},
        {"log of 0", [] { (void)Log(0); }, err::argumentInvalide},
        {"exp overflow", [] { (void)Exp(1000); }, err::dépassement},
        {"negative base, fractional power", [] { (void)Puissance(-2, 0.5); }, err::argumentInvalide},
        {"zero to a negative power", [] { (void)Puissance(0, -1); }, err::divisionParZéro},
    };
    for (const auto& c : cas) EXPECT_EQ(numéroDe(c.f), c.numéro) << c.nom;
    // These are the accepted neighbours of the refused cases: the lowest 16-bit integer, a
    // negative base with a whole exponent, and a decimal that is merely rounded to the nearest
    // Single.
    EXPECT_EQ(VersEntier(-32768), -32768);
    EXPECT_EQ(Puissance(-2, 3), -8);
    EXPECT_EQ(VersSingle(0.1), 0.1f);
}

}  // namespace
