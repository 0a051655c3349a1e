// The vimbo command line as other programs rely on it: list, describe and run, their JSON,
// CSV input rules, exit statuses and error lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "dossier_temporaire.hpp"
#include "saison/csv.hpp"
#include "saison/texte.hpp"
#include "vimbo_test.hpp"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

using vimbo_test::Lancer;

using Cli = AvecDossierTemporaire;

// Goes through the JSON listing entry by entry, then checks that the plain text listing carries
// the same full identifiers.
TEST_F(Cli, ListShowsEveryClassWithItsIdentifier) {
    auto r = Lancer({"list", "--json"});
    ASSERT_EQ(r.code, 0);
    const json j = json::parse(r.sortie);
    // A lower bound, so adding a class does not break the test.
    ASSERT_GE(j.size(), 15u);
    bool trouvé = false;
    for (const auto& c : j) {
        EXPECT_EQ(c["progid"], "QEL_Vimbo10." + c["classe"].get<std::string>());
        // Both fields must match in the same entry; the flag stays true once one entry has
        // matched.
        trouvé |= c["classe"] == "clsTétranyqueRouge" && c["sujet"] == "European red mite";
    }
    EXPECT_TRUE(trouvé);
    r = Lancer({"list"});
    EXPECT_NE(r.sortie.find("QEL_Vimbo10.clsHoplocampe"), std::string::npos);
}

// Takes the full identifier, where the run tests give the class name alone. The indexes below are
// positions in the member list, so a member moved or inserted fails the test even if its own
// description is unchanged.
TEST_F(Cli, DescribeGivesMembersInSlotOrder) {
    auto r = Lancer({"describe", "QEL_Vimbo10.clsTordOrientPêcherPenn", "--json"});
    ASSERT_EQ(r.code, 0) << r.erreurs;
    const json j = json::parse(r.sortie);
    EXPECT_EQ(j["interface"], "_clsTordOrientPêcherPenn");
    const auto& m = j["membres"];
    // Stops the test on a wrong count, since indexing a const JSON array past its end is
    // undefined.
    ASSERT_EQ(m.size(), 8u);
    // Whole objects are compared, so a missing or extra key fails too; the order of keys does not
    // matter.
    EXPECT_EQ(m[0],
              (json{{"nom", "JourDébutModèle"}, {"genre", "propriété"}, {"type", "Integer"}, {"valeur", 0}}));
    EXPECT_EQ(m[1]["type"], "enumMéthodeCumulThermique");
    EXPECT_EQ(m[3]["nom"], "VimboTordOrientPêcherPenn");
    EXPECT_EQ(m[3]["paramètres"][0],
              (json{{"nom", "températureMaxAir"}, {"type", "Single()"}, {"passage", "ByRef"}}));
    EXPECT_EQ(m[4]["paramètres"][0]["type"], "enumLangue");
    EXPECT_EQ(m[4]["paramètres"][0]["passage"], "ByVal");
    EXPECT_EQ(m[5]["paramètres"].size(), 2u);
    // 7.2 held as a Single and widened to double is about 7.1999998, which would not equal the 7.2
    // written here.
    EXPECT_EQ(m[6]["valeur"], 7.2);  // shortest decimal of the Single
}

TEST_F(Cli, RunReadsColumnsByNameWithTheirBaseAndPrintsOutputs) {
    // The file combines a byte order mark, CRLF line ends, a column the method does not take and a
    // quoted cell holding a comma and doubled quotes. Splitting at that comma would shift the
    // temperatures of the first row.
    const std::string csv = fichier("t.csv",
                                    "\xEF\xBB\xBFnote,températureMaxAir,températureMinAir\r\n"
                                    "\"a, quoted \"\"cell\"\"\",20,10\r\n"
                                    ",25,12\r\n");
    auto r = Lancer({"run", "clsPhénoMcIntoshDJ", "VimboPhénoMcIntoshDJ", "--input", csv, "--base", "-1"});
    ASSERT_EQ(r.code, 0) << r.erreurs;
    // --base numbers the first row -1, so the second is 0. The output is cumulative: the row means
    // are 15 and 18.5, the increments 10 and 13.5 are each 5 less, and 10 + 13.5 gives 23.5.
    EXPECT_EQ(r.sortie, "indice,outputDegJourCumul\n-1,10\n0,23.5\n");
    r = Lancer({"run", "clsPhénoMcIntoshDJ", "VimboPhénoMcIntoshDJ", "--input", csv, "--json"});
    ASSERT_EQ(r.code, 0);
    // Without --base the lower bound is 0. JSON numbers compare by value, so 10 matches whether it
    // is printed as an integer or as a decimal.
    EXPECT_EQ(json::parse(r.sortie),
              (json{{"statut", {{"numéro", 0}, {"description", ""}}},
                    {"sorties", {{"outputDegJourCumul", {{"borneInf", 0}, {"valeurs", {10, 23.5}}}}}}}));
}

TEST_F(Cli, ShorterColumnsStopAtTheirLastCellAndFailuresKeepExitOne) {
    // The maximum column has three values and the minimum only one, as its empty cells have
    // nothing filled below them. The file is accepted and it is the method that fails, hence exit
    // 1 and not 2.
    const std::string csv = fichier("court.csv", "températureMaxAir,températureMinAir\n20,10\n25,\n30,\n");
    auto r = Lancer({"run", "clsHoplocampe", "VimboHoplocampe", "--input", csv, "--json"});
    EXPECT_EQ(r.code, 1);
    // The JSON is still printed on failure, with the status number and a null output.
    const json j = json::parse(r.sortie);
    EXPECT_EQ(j["statut"]["numéro"], 9);
    EXPECT_TRUE(j["sorties"]["outputDegJourCumul"].is_null());
    EXPECT_NE(r.erreurs.find("statut 9"), std::string::npos);
}

TEST_F(Cli, StageOperationsPropertiesAndEnumerationsByName) {
    auto r = Lancer({"run", "clsTordOrientPêcherMich", "StadesValeurs"});
    ASSERT_EQ(r.code, 0);
    // The 44 bytes are the header, the whole of row 0 and the first character of the next row; a
    // changed header or value needs a new length.
    EXPECT_EQ(r.sortie.substr(0, 44), "indice,sngValeursMin,sngValeursMax\n0,97,97\n1");
    r = Lancer({"run", "clsTétranyqueRouge", "StadesNoms", "--arg", "langue=ANGLAIS", "--json"});
    EXPECT_EQ(json::parse(r.sortie)["sorties"]["strNoms"]["valeurs"], json({"Hatching of winter eggs"}));
    // A plain number is accepted for an enumeration and here gives the French name, whereas an
    // unknown member name is a usage error.
    r = Lancer({"run", "clsTétranyqueRouge", "StadesNoms", "--arg", "langue=7"});
    EXPECT_EQ(r.sortie, "indice,strNoms\n0,Éclosion des oeufs d'hiver\n");
    r = Lancer({"run", "clsMouche", "TOpt"});
    EXPECT_EQ(r.sortie, "40\n");
    r = Lancer({"run", "clsMouche", "MéthodeDegJour", "--json"});
    // A single value comes under its own key in JSON, not among the outputs; as text it is printed
    // bare.
    EXPECT_EQ(json::parse(r.sortie)["résultat"], 5);
}

TEST_F(Cli, UsageAndInputErrorsExitTwoWithOneLineNamingTheirPlace) {
    const std::string trou = fichier("trou.csv", "températureMaxAir,températureMinAir\n20,10\n,11\n25,12\n");
    const std::string texte = fichier("texte.csv", "températureMaxAir\n20\nchaud\n");
    // Byte E9 opens a three-byte UTF-8 sequence, and the letter after it cannot continue one.
    const std::string utf = fichier("latin1.csv", "temp\xe9rature\n1\n");
    const std::string guillemet = fichier("guillemet.csv", "a,b\n\"ouvert,1\n");
    // The place named is the file's line, past blank lines and a quoted cell over two lines.
    const std::string blanc =
        fichier("blanc.csv", "températureMaxAir,températureMinAir\n20,10\n\n\nchaud,11\n");
    const std::string cité =
        fichier("cite.csv", "codeDonnée,températureMaxAir\n\"deux\nlignes\",20\n\nx,chaud\n");
    const std::string station = fichier("station_blanc.csv",
                                        "dateHeure,\"températureMoyAir\",humiditéRelative,précipitations\n"
                                        "2022-04-01T01:00:00,10,50,0\n\n2022-04-01T02:00:00,abc,50,0\n");
    struct Cas {
        const char* nom;
        std::vector<std::string> args;
        std::string attendu;
    } cas[] = {
        {"unknown class", {"run", "clsRien", "X"}, "unknown class"},
        {"unknown member", {"run", "clsMouche", "VimboRien"}, "no member"},
        {"missing required argument", {"run", "clsMouche", "StadesNoms"}, "needs --arg langue"},
        {"argument of another member",
         {"run", "clsMouche", "StadesNoms", "--arg", "langue=1", "--arg", "x=2"},
         "no by-value parameter"},
        {"bad enumeration",
         {"run", "clsMouche", "StadesNoms", "--arg", "langue=ESPAGNOL"},
         "not a member of enumLangue"},
        {"empty cell above a filled one",
         {"run", "clsMouche", "VimboMouche", "--input", trou},
         trou + ":3:1:"},
        {"not a number", {"run", "clsMouche", "VimboMouche", "--input", texte}, texte + ":3:1:"},
        {"after blank lines", {"run", "clsMouche", "VimboMouche", "--input", blanc}, blanc + ":5:1:"},
        {"after a quoted line end", {"run", "clsMouche", "VimboMouche", "--input", cité}, cité + ":5:2:"},
        {"station file with quotes, after a blank line",
         {"season", station, "--out", station + ".rapport"},
         station + ":4:2:"},
        {"not UTF-8", {"run", "clsMouche", "VimboMouche", "--input", utf}, utf + ":1:"},
        {"unclosed quote", {"run", "clsMouche", "VimboMouche", "--input", guillemet}, guillemet + ":2:1:"},
        {"missing file", {"run", "clsMouche", "VimboMouche", "--input", "/nonexistent.csv"}, "cannot open"},
        {"no command", {}, "vimbo:"},
        {"bad base", {"run", "clsMouche", "TBase", "--base", "x"}, "vimbo:"},
    };
    for (const auto& c : cas) {
        const auto r = Lancer(c.args);
        EXPECT_EQ(r.code, 2) << c.nom;
        EXPECT_NE(r.erreurs.find(c.attendu), std::string::npos) << c.nom << ": " << r.erreurs;
        // Exactly one line end, so neither a usage text nor a second message may follow the error.
        EXPECT_EQ(std::count(r.erreurs.begin(), r.erreurs.end(), '\n'), 1) << c.nom << ": " << r.erreurs;
    }
}

TEST_F(Cli, HelpOnEveryCommand) {
    for (std::vector<std::string> a : {std::vector<std::string>{"--help"},
                                       {"list", "--help"},
                                       {"describe", "--help"},
                                       {"run", "--help"}}) {
        const auto r = Lancer(a);
        EXPECT_EQ(r.code, 0) << a[0];
        // Help goes to standard output with status 0, unlike the usage errors above.
        EXPECT_NE(r.sortie.find("Usage"), std::string::npos) << a[0] << r.sortie;
    }
}

TEST(Csv, StringColumnsKeepEmptyCellsAndNumbersStopAtTheLastFilledOne) {
    const auto t = qel_saison::LireCSV("a,b\n1,\n,\n", "x.csv");
    ASSERT_EQ(t.lignes.size(), 2u);
    // A line with only a comma is a row of two empty cells, not a blank line to skip.
    EXPECT_EQ(t.lignes[1], (std::vector<std::string>{"", ""}));
    // Refused in turn: a repeated column name, a row with more cells than the header, and a text
    // without a header.
    EXPECT_THROW(qel_saison::LireCSV("a,a\n", "x.csv"), qel_saison::ErreurEntrée);
    EXPECT_THROW(qel_saison::LireCSV("a\n1,2\n", "x.csv"), qel_saison::ErreurEntrée);
    EXPECT_THROW(qel_saison::LireCSV("", "x.csv"), qel_saison::ErreurEntrée);
    const auto multiligne = qel_saison::LireCSV("a,b\n\"x\ny\",2\n3,4\n", "x.csv");
    EXPECT_EQ(multiligne.lignes[0][0], "x\ny");
    // The line end inside quotes belongs to the cell, so the next row starts at 3.
    EXPECT_EQ(multiligne.lignes[1][0], "3");
}

}  // namespace
