// `vimbo run` without intermediate copies: the CSV read as views into the file's text, and the
// JSON written as it goes. Each must give exactly what the table of strings and the JSON
// library's tree gave: the same cells, and the same text byte for byte.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/json_run.hpp"
#include "dossier_temporaire.hpp"
#include "frame/conventions.hpp"
#include "frame/registre.hpp"
#include "saison/csv.hpp"
#include "saison/texte.hpp"
#include "tests/saison_test.hpp"
#include "vimbo_test.hpp"

namespace {

using namespace QEL_Vimbo10;
using json = nlohmann::ordered_json;

// ---- the views -----------------------------------------------------------------------------

// The cells of a table of views, row by row, padded to the header.
std::vector<std::vector<std::string>> cellules(const qel_saison::VuesCSV& t) {
    std::vector<std::vector<std::string>> r(t.Lignes());
    for (std::size_t l = 0; l < t.Lignes(); ++l)
        for (std::size_t c = 0; c < t.Colonnes(); ++c) r[l].emplace_back(t.Cellule(l, c));
    return r;
}

TEST(VuesCSV, EachCellIsItsTextUnquotedWhateverTheQuotingAndLineEnds) {
    struct Cas {
        const char* nom;
        std::string texte;
        std::vector<std::string> entêtes;
        std::vector<std::vector<std::string>> lignes;
    };
    const Cas cas[] = {
        {"simple", "a,b\n1,2\n3,4\n", {"a", "b"}, {{"1", "2"}, {"3", "4"}}},
        {"sans fin de ligne", "a,b\n1,2", {"a", "b"}, {{"1", "2"}}},
        {"guillemets doublés", "a,b\n\"x\"\"y\"\"\",\"\"\"\"\n", {"a", "b"}, {{"x\"y\"", "\""}}},
        {"virgule et ligne dans une cellule", "a,b\n\"1,\n2\",3\n", {"a", "b"}, {{"1,\n2", "3"}}},
        {"cellule citée vide", "a,b\n\"\",x\n", {"a", "b"}, {{"", "x"}}},
        {"CRLF et BOM",
         "\xEF\xBB\xBF"
         "a,b\r\n1,2\r\n\r\n3,4\r\n",
         {"a", "b"},
         {{"1", "2"}, {"3", "4"}}},
        {"CR seul", "a,b\r1,2\r", {"a", "b"}, {{"1", "2"}}},
        {"ligne courte complétée", "a,b,c\n1\n2,3\n", {"a", "b", "c"}, {{"1", "", ""}, {"2", "3", ""}}},
        {"lignes vides omises", "a,b\n\n1,2\n\"\"\n", {"a", "b"}, {{"1", "2"}}},
        {"une colonne garde ses lignes vides", "a\n\n1\n", {"a"}, {{""}, {"1"}}},
        {"accents", "é,ü\nà,ç\n", {"é", "ü"}, {{"à", "ç"}}},
    };
    for (const Cas& c : cas) {
        const qel_saison::VuesCSV v = qel_saison::LireVuesCSV(c.texte, "x.csv");
        std::vector<std::string> entêtes;
        for (std::size_t k = 0; k < v.Colonnes(); ++k) entêtes.emplace_back(v.Entête(k));
        EXPECT_EQ(entêtes, c.entêtes) << c.nom;
        EXPECT_EQ(cellules(v), c.lignes) << c.nom;
        // the table of strings is built from the same reader
        const qel_saison::TableCSV t = qel_saison::LireCSV(c.texte, "x.csv");
        EXPECT_EQ(t.entêtes, c.entêtes) << c.nom;
        EXPECT_EQ(t.lignes, c.lignes) << c.nom;
    }
}

TEST(VuesCSV, TheViewsFollowAMovedTable) {
    // A table moved (returned, reassigned) keeps valid views: into the file's text it holds, and
    // into its unquoted copies, small ones included.
    const DossierTemporaire d;
    const std::string fichier =
        d.Fichier("t.csv", "a,b\n\"x\"\"\",\"court\"\n\"un texte plus long que quinze \"\"octets\"\"\",2\n");
    qel_saison::VuesCSV t = qel_saison::LireVuesCSV("z\n1\n", "autre.csv");
    t = qel_saison::LireFichierVuesCSV(fichier);
    std::vector<qel_saison::VuesCSV> tables;
    tables.push_back(std::move(t));
    tables.emplace_back(qel_saison::LireVuesCSV("y\n2\n", "y.csv"));  // the vector grows: the first moves
    const qel_saison::VuesCSV& u = tables.front();
    EXPECT_EQ(u.Fichier(), fichier);
    EXPECT_EQ(cellules(u), (std::vector<std::vector<std::string>>{
                               {"x\"", "court"}, {"un texte plus long que quinze \"octets\"", "2"}}));
    EXPECT_EQ(u.Colonne("b"), 1);
    EXPECT_EQ(u.Colonne("c"), -1);
}

TEST(VuesCSV, EachFaultIsNamedWithItsRowAndColumn) {
    // row and column of each fault, with the first fault of the text winning over the header's
    const std::pair<const char*, const char*> cas[] = {
        {"a,b\n1,2\"\n", "x.csv:2:2: quote inside an unquoted cell"},
        {"a,b\n1,\"2\"x\n", "x.csv:2:2: text after a closing quote"},
        {"a,b\n1,2\n\"3\n4,5\n", "x.csv:3:1: quoted cell not closed"},
        {"a,a\n1,\"2\n", "x.csv:2:2: quoted cell not closed"},
        {"a,b\n1,2\n\"x\ny\",2,3\n", "x.csv:3:3: row has 3 cells, the header 2"},
        {"a,,b\n", "x.csv:1:2: empty column name"},
        {"a,b,a\n", "x.csv:1:3: column \"a\" appears twice"},
        {"a\n\xC3(\n", "x.csv:2: not valid UTF-8 (byte 3)"},
        {"", "x.csv:1: empty file: no header row"},
    };
    for (const auto& [texte, message] : cas) {
        try {
            (void)qel_saison::LireVuesCSV(texte, "x.csv");
            ADD_FAILURE() << texte;
        } catch (const qel_saison::ErreurEntrée& e) {
            EXPECT_EQ(std::string(e.what()), message) << texte;
        }
    }
}

// ---- the JSON ------------------------------------------------------------------------------

// A Single as the command line printed it before: its shortest decimal read back as a double,
// in the library's tree.
std::string parLArbre(float v) {
    if (!std::isfinite(v)) return json(nullptr).dump();
    return json(std::stod(qel_saison::TexteSingle(v))).dump();
}

std::string enFlux(float v) {
    vimbo::JsonRun j;
    j.Scalaire(v);
    return j.Texte();
}

// An array as the command line put it in the tree before.
json tableauParLArbre(const Valeur& v) {
    return std::visit(
        [](const auto& t) -> json {
            if constexpr (estTableau<std::decay_t<decltype(t)>>) {
                if (!t.EstDimensionné()) return nullptr;
                json valeurs = json::array();
                for (const auto& e : t.Valeurs()) {
                    using T = std::decay_t<decltype(e)>;
                    if constexpr (std::is_same_v<T, float>)
                        valeurs.push_back(json::parse(parLArbre(e)));
                    else if constexpr (std::is_same_v<T, Date>)
                        valeurs.push_back(qel_saison::TexteDate(e));
                    else
                        valeurs.push_back(e);
                }
                return json{{"borneInf", t.BorneInf()}, {"valeurs", std::move(valeurs)}};
            } else {
                return nullptr;
            }
        },
        v);
}

TEST(JsonRun, ASingleIsWrittenAsTheLibrarysTreeWritesIt) {
    const float cas[] = {0.0f,
                         -0.0f,
                         1.0f,
                         -1.5f,
                         0.1f,
                         0.0121951215f,
                         99.99756f,  // the library's digits are not the shortest: 99.99755999999999
                         1000.0f,
                         123456792.0f,
                         1e-5f,
                         1.5e20f,
                         3.4028235e38f,
                         -1.17549435e-38f,
                         1e-45f,
                         7.2897744f,
                         std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    for (const float v : cas) EXPECT_EQ(enFlux(v), parLArbre(v)) << qel_saison::TexteSingle(v);
    EXPECT_EQ(enFlux(99.99756f), "99.99755999999999");
}

TEST(JsonRun, SinglesOfEveryExponentAndSignAreWrittenAsTheTreeWritesThem) {
    // One bit pattern in 65,521 (a prime), through every exponent and sign; a check over all
    // 2^32 patterns found no difference either.
    int vus = 0;
    for (uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 65521) {
        const float v = std::bit_cast<float>(static_cast<uint32_t>(bits));
        ASSERT_EQ(enFlux(v), parLArbre(v)) << std::hex << bits;
        ++vus;
    }
    EXPECT_GT(vus, 65000);
}

TEST(JsonRun, TheOtherValuesAreWrittenAsTheTreeWritesThem) {
    const std::string contrôles = std::string("\x01\x1f\x7f", 3) + '\0';
    const std::vector<std::pair<Valeur, json>> cas = {
        {Valeur{}, nullptr},
        {Valeur(true), true},
        {Valeur(false), false},
        {Valeur(int16_t{-32768}), -32768},
        {Valeur(int32_t{2147483647}), 2147483647},
        {Valeur(0.1), 0.1},
        {Valeur(std::numeric_limits<double>::quiet_NaN()), nullptr},
        {Valeur(DateHeure(2022, 5, 1, 13, 45, 7)), "2022-05-01T13:45:07"},
        {Valeur(Date{-1e9}), qel_saison::TexteDate(Date{-1e9})},
        {Valeur(std::string("guillemet \" barre \\ \b\f\n\r\t é ✓")), "guillemet \" barre \\ \b\f\n\r\t é ✓"},
        {Valeur(contrôles), contrôles},
    };
    for (const auto& [v, attendu] : cas) {
        vimbo::JsonRun j;
        j.Scalaire(v);
        EXPECT_EQ(j.Texte(), attendu.dump()) << attendu.dump();
    }
    // text that is not UTF-8 is refused as the library refuses it
    vimbo::JsonRun j;
    EXPECT_THROW(j.Chaîne("\xff"), nlohmann::json::type_error);
}

TEST(JsonRun, ArraysAreWrittenAsTheTreeWritesThem) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // runs of one value, one interrupted by a NaN, and -0 after 0 (same value, other text)
    const Tableau<float> singles(-3,
                                 {0, 0, 0, -0.0f, -0.0f, 2.5f, 2.5f, nan, nan, 2.5f, 7.2897744f, 7.2897744f});
    const Tableau<int16_t> entiers(1, {1, -2, 3});
    const Tableau<Date> dates(0, {DateHeure(2022, 3, 1), DateHeure(2022, 3, 1, 1)});
    const Tableau<std::string> textes(5, {"a", "b,\"c\""});
    const Tableau<float> vide(0, std::vector<float>{});
    const Tableau<float> jamais;
    for (const Valeur& v : {Valeur(singles), Valeur(entiers), Valeur(dates), Valeur(textes), Valeur(vide),
                            Valeur(jamais), Valeur(1.0f)}) {
        vimbo::JsonRun j;
        j.Tableau(v);
        EXPECT_EQ(j.Texte(), tableauParLArbre(v).dump());
    }
    EXPECT_EQ(tableauParLArbre(jamais), nullptr);
}

// The whole JSON of `vimbo run` on the bundled season, against the tree the command line built
// before from the same call in process: dates, Singles with long runs of 0, and the status.
TEST(JsonRun, VimboRunOnTheSeasonWritesTheJsonOfTheTree) {
    const DossierTemporaire d;
    const qel_saison::Station s = saison_test::Heures(DateHeure(2022, 3, 1), DateHeure(2022, 10, 31, 23));
    for (const char* membre : {"VimboTavelureQelVorp", "VimboTavelureQelVorpDétailsPériodesInfection"}) {
        const DescriptionMembre& m = *Registre::Instance().Trouver("clsTavelureQelVorp")->Membre(membre);
        std::vector<std::string> colonnes;
        std::vector<Valeur> a;
        for (const DescriptionParamètre& p : m.paramètres) {
            if (EstSortie(p)) {
                a.emplace_back();
                continue;
            }
            colonnes.push_back(p.nom);
            if (p.nom == "dateHeure")
                a.emplace_back(saison_test::Dates(s, 0));
            else if (p.type.base == TypeBase::Integer) {
                std::vector<int16_t> v;
                for (float x : s.mesures.at(p.nom)) v.push_back(static_cast<int16_t>(x));
                a.emplace_back(Tableau<int16_t>(0, v));
            } else
                a.emplace_back(saison_test::Colonne(s, p.nom, 0));
        }
        std::unique_ptr<ObjetAuto> objet;
        ASSERT_TRUE(CréerObjet("clsTavelureQelVorp", objet).ok());
        const Statut statut = objet->Invoquer(membre, a);
        json sorties = json::object();
        for (std::size_t k = 0; k < m.paramètres.size(); ++k)
            if (EstSortie(m.paramètres[k])) sorties[m.paramètres[k].nom] = tableauParLArbre(a[k]);
        const json arbre{{"statut", {{"numéro", statut.numéro()}, {"description", statut.description()}}},
                         {"sorties", sorties}};
        const auto r = vimbo_test::Lancer({"run", "clsTavelureQelVorp", membre, "--input",
                                           d.Fichier("saison.csv", saison_test::CSV(s, colonnes)), "--json"});
        ASSERT_EQ(r.code, 0) << r.erreurs;
        EXPECT_EQ(r.sortie, arbre.dump() + "\n") << membre;
    }
}

}  // namespace
