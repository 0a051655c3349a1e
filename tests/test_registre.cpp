// Late-bound creation and invocation through the registry, as every host reaches the models.
#include <gtest/gtest.h>

#include <algorithm>

#include "frame/registre.hpp"
#include "insects/degre_jour.hpp"

using namespace QEL_Vimbo10;

namespace {

// Exercises the registry from lookup to call: a description is found by name, an object is created
// from it, and members are invoked with a vector of variant values. Failures come back as numbered
// statuses, which the tests compare with the named error constants. The same vector carries
// arguments in and results out, so its size, types and array bounds after a call are checked too.
TEST(Registre, EveryClassIsFoundByProgidAndByName) {
    const auto& classes = Registre::Instance().Classes();
    ASSERT_GE(classes.size(), 15u);
    for (const auto& c : classes) {
        EXPECT_EQ(c->progid, "QEL_Vimbo10." + c->nom);
        EXPECT_EQ(c->interface, "_" + c->nom);
        // Addresses are compared, not contents: both names must lead to the one description the
        // registry holds, and the created object must refer to that same one.
        EXPECT_EQ(Registre::Instance().Trouver(c->progid), c.get());
        EXPECT_EQ(Registre::Instance().Trouver(c->nom), c.get());
        EXPECT_FALSE(c->sujet.empty());
        std::unique_ptr<ObjetAuto> o;
        EXPECT_TRUE(CréerObjet(c->progid, o).ok()) << c->nom;
        EXPECT_EQ(&o->Classe(), c.get());
    }
    std::unique_ptr<ObjetAuto> o;
    // A failed creation must leave the pointer null as well as return its number.
    const Statut s = CréerObjet("QEL_Vimbo10.clsInconnue", o);
    EXPECT_EQ(s.numéro(), err::classeInconnue);
    EXPECT_EQ(o, nullptr);
}

TEST(Registre, TypeLibraryNamesTheEnumerations) {
    std::vector<std::string> noms;
    for (const auto* e : Registre::Instance().Énumérations()) noms.push_back(e->nom);
    EXPECT_NE(std::find(noms.begin(), noms.end(), "enumLangue"), noms.end());
    EXPECT_NE(std::find(noms.begin(), noms.end(), "enumMéthodeCumulThermique"), noms.end());
    const auto* d = Registre::Instance().Trouver("clsHoplocampe");
    const auto* stades = d->Membre("StadesNoms");
    EXPECT_EQ(stades->paramètres[0].type.Nom(), "enumLangue");
    EXPECT_FALSE(stades->paramètres[0].parRéférence);
    EXPECT_EQ(stades->paramètres[1].type.Nom(), "String()");
    EXPECT_EQ(d->Membre("MéthodeDegJour")->type.Nom(), "enumMéthodeCumulThermique");
}

TEST(Registre, InvocationFaultsCarryTheirNumbers) {
    std::unique_ptr<ObjetAuto> o;
    ASSERT_TRUE(CréerObjet("clsHoplocampe", o).ok());
    // Each row has one fault, and the rows show where a call stops. StadesNoms without arguments
    // is refused for its by-value parameter, while VimboHoplocampe without arguments gets past the
    // matching, its arrays being by reference, and fails on an index inside the calculation. The
    // value 1e12 is numeric but exceeds the Long maximum of 2147483647, hence an overflow and not
    // a type error.
    struct Cas {
        const char* nom;
        const char* membre;
        std::vector<Valeur> args;
        int32_t numéro;
    } cas[] = {
        {"unknown member", "VimboInconnu", {}, err::membreInconnu},
        {"too many arguments", "TBase", {Valeur(1.0f)}, err::nombreArguments},
        {"required by-value argument missing", "StadesNoms", {}, err::argumentObligatoire},
        {"array of another type",
         "VimboHoplocampe",
         {Tableau<double>(0, {1.0}), Valeur{}, Valeur{}},
         err::typeIncompatible},
        {"scalar for an array", "VimboHoplocampe", {Valeur(1.0f), Valeur{}, Valeur{}}, err::typeIncompatible},
        {"string for a number",
         "StadesNoms",
         {Valeur(std::string("ANGLAIS")), Valeur{}},
         err::typeIncompatible},
        {"Long overflow", "StadesNoms", {Valeur(1e12), Valeur{}}, err::dépassement},
        {"never-dimensioned inputs reach the calculator", "VimboHoplocampe", {}, err::indiceHorsLimites},
    };
    for (auto& c : cas) EXPECT_EQ(o->Invoquer(c.membre, c.args).numéro(), c.numéro) << c.nom;
}

TEST(Registre, ByValueArgumentsAreConvertedAndByReferenceArraysComeBack) {
    std::unique_ptr<ObjetAuto> o;
    ASSERT_TRUE(CréerObjet("clsPhénoMcIntoshDJ", o).ok());
    std::vector<Valeur> a{Valeur(int16_t{1})};  // an Integer for the Long enumeration, output omitted
    ASSERT_TRUE(o->Invoquer("StadesNoms", a).ok());
    // The call was given one argument; the vector has grown to two so that the omitted output has
    // a place to come back in.
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(std::get<Tableau<std::string>>(a[1])(0), "Green tip");

    // The arrays start at index -2, so their two elements are at -2 and -1. The output must take
    // the same lower bound, not restart at 0.
    std::vector<Valeur> calc{Tableau<float>(-2, {20.f, 25.f}), Tableau<float>(-2, {10.f, 12.f}), Valeur{}};
    ASSERT_TRUE(o->Invoquer("VimboPhénoMcIntoshDJ", calc).ok());
    const auto& sortie = std::get<Tableau<float>>(calc[2]);
    EXPECT_EQ(sortie.BorneInf(), -2);
    EXPECT_EQ(sortie(-2), 10.f);
    EXPECT_EQ(std::get<Tableau<float>>(calc[0])(-1), 25.f) << "inputs come back unchanged";
    // The typed view is given only for the object's real class; asking for another yields null.
    EXPECT_NE(o->Comme<clsPhénoMcIntoshDJ>(), nullptr);
    EXPECT_EQ(o->Comme<clsHoplocampe>(), nullptr);
}

}  // namespace
