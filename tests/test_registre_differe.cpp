// Classes whose type library is built on first use: listed by name without it, described once
// whichever thread asks first, and the type library's enumerations in registration order as if
// every class had been described at once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "frame/registre.hpp"

using namespace QEL_Vimbo10;

namespace {

const DescriptionEnum énumA{"enumA", {{"a", 0}}};
const DescriptionEnum énumB{"enumB", {{"b", 0}}};
const DescriptionEnum énumC{"enumC", {{"c", 0}}};
std::atomic<int> descriptions{0};

DescriptionClasse classe(const std::string& nom) {
    DescriptionClasse d;
    d.nom = nom;
    d.progid = "QEL_Vimbo10." + nom;
    d.interface = "_" + nom;
    d.sujet = "subject of " + nom;
    return d;
}

DescriptionMembre membre(const char* nom, const DescriptionEnum* e) {
    DescriptionMembre m;
    m.nom = nom;
    m.genre = Genre::Propriété;
    m.type.énumération = e;
    return m;
}

// clsZ, registered first, names enumB then enumA; clsA, registered at once after it, enumC.
void décrireZ(DescriptionClasse& d) {
    ++descriptions;
    d.sujetFr = "sujet de clsZ";
    d.membres.push_back(membre("B", &énumB));
    d.membres.push_back(membre("A", &énumA));
}

TEST(RegistreDiffere, ListedByNameDescribedOnceOnFirstUse) {
    descriptions = 0;
    Registre r;
    r.EnregistrerDifférée(classe("clsZ"), décrireZ);
    DescriptionClasse a = classe("clsA");
    a.membres.push_back(membre("C", &énumC));
    r.Enregistrer(std::move(a));
    EXPECT_THROW(r.EnregistrerDifférée(classe("clsZ"), décrireZ), std::logic_error);

    const auto& nommées = r.ClassesNommées();
    ASSERT_EQ(nommées.size(), 2u);
    EXPECT_EQ(nommées[0]->nom, "clsA");
    EXPECT_EQ(nommées[1]->progid, "QEL_Vimbo10.clsZ");
    EXPECT_EQ(nommées[1]->sujet, "subject of clsZ");
    EXPECT_EQ(descriptions, 0);

    std::vector<std::thread> fils;
    std::vector<const DescriptionClasse*> trouvées(8);
    for (std::size_t k = 0; k < trouvées.size(); ++k)
        fils.emplace_back([&, k] { trouvées[k] = r.Trouver(k % 2 ? "clsZ" : "QEL_Vimbo10.clsZ"); });
    for (auto& f : fils) f.join();
    EXPECT_EQ(descriptions, 1);
    for (const auto* t : trouvées) {
        ASSERT_EQ(t, nommées[1].get());
        ASSERT_EQ(t->membres.size(), 2u);
        EXPECT_EQ(t->sujetFr, "sujet de clsZ");
    }
    EXPECT_EQ(r.Trouver("clsInconnue"), nullptr);

    std::vector<std::string> noms;
    for (const auto* e : r.Énumérations()) noms.push_back(e->nom);
    EXPECT_EQ(noms, (std::vector<std::string>{"enumB", "enumA", "enumC"}));
    r.EnregistrerÉnum(énumA);  // already there: once
    r.EnregistrerÉnum(énumB);
    EXPECT_EQ(r.Énumérations().size(), 3u);
    EXPECT_EQ(descriptions, 1);
}

// The classes all come described when asked for together.
TEST(RegistreDiffere, ClassesDescribesEveryClass) {
    descriptions = 0;
    Registre r;
    r.EnregistrerDifférée(classe("clsZ"), décrireZ);
    ASSERT_EQ(r.Classes().size(), 1u);
    EXPECT_EQ(r.Classes()[0]->membres.size(), 2u);
    EXPECT_EQ(descriptions, 1);
}

}  // namespace
