// What the input and option messages show: a cell or header echoed at a readable length, the
// closest known name still found, options named as typed, a fire blight scenario that does not
// exist refused, and a file with CR line ends read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "dossier_temporaire.hpp"
#include "saison/options.hpp"
#include "vimbo_test.hpp"

namespace fs = std::filesystem;
using vimbo_test::Lancer;

namespace {

// The fixture is for the tests that need `dossier` and `fichier` to put input and output files on
// disk; the two plain TESTs below work without any file.
class Messages : public AvecDossierTemporaire {};

// Each case puts an oversized text in a different place of the CSV, so that each kind of message
// (number, range, date, ignored column, duplicate column) is checked for its own cut.
TEST_F(Messages, ALongCellOrHeaderIsEchoedCut) {
    // An echo keeps 60 characters and then an ellipsis. Where the cell starts with other text,
    // that prefix counts: "70." leaves 57 sevens, hence `substr(3)`, and the 16 characters of
    // "2022-05-01T13:00" leave 44, hence `substr(16)`.
    const std::string long_(1 << 20, '7'), début(60, '7');
    struct Cas {
        const char* nom;
        std::string texte;
        const char* commande;
        // An unread column is only a note, so convert still succeeds with 0; every other case is
        // refused with 2.
        int code;
        std::string attendu;
    } cas[] = {
        {"a number", "dateHeure,températureMoyAir\n2022-05-01T13:00," + long_ + "\n", "season", 2,
         "températureMoyAir \"" + début + "…\" is not a number"},
        {"a value out of range", "dateHeure,températureMoyAir\n2022-05-01T13:00,70." + long_ + "\n", "season",
         2, "températureMoyAir 70." + début.substr(3) + "…: temperature outside −60 to 60 °C"},
        {"a date", "dateHeure,températureMoyAir\n2022-05-01T13:00" + long_ + ",1\n", "season", 2,
         "dateHeure \"2022-05-01T13:00" + début.substr(16) + "…\" is not a date"},
        {"a quoted cell", "dateHeure,températureMoyAir\n\"2022-05-01T13:00\",\"" + long_ + "\"\n", "season",
         2, "températureMoyAir \"" + début + "…\" is not a number"},
        {"a header not read", "dateHeure,températureMoyAir," + long_ + "\n2022-05-01T13:00,1,1\n", "convert",
         0, "column \"" + début + "…\" is not read (no known name is close"},
        {"a header twice", "dateHeure," + long_ + "," + long_ + "\n2022-05-01T13:00,1,1\n", "convert", 2,
         "column \"" + début + "…\" appears twice"},
        // characters, not bytes: a cell of é is cut between two of them
        {"a cell of accents",
         "dateHeure,températureMoyAir\n2022-05-01T13:00," + std::string(2000, 'e') + "é\n", "season", 2,
         "températureMoyAir \"" + std::string(60, 'e') + "…\" is not a number"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        std::vector<std::string> a{c.commande, fichier("s.csv", c.texte), "--out",
                                   (dossier / "sortie.csv").string()};
        // The expected texts are English, so season is asked for that language explicitly.
        if (a[0] == "season") a.insert(a.end(), {"--lang", "en"});
        if (a[0] == "convert") a.push_back("--force");  // each case writes the same output
        const auto r = Lancer(a);
        // The failure output is itself cut, or a regression would print a megabyte into the test
        // log.
        EXPECT_EQ(r.code, c.code) << r.erreurs.substr(0, 400);
        EXPECT_TRUE(r.contient(c.attendu)) << r.erreurs.substr(0, 400);
        // The shortest oversized cell is 2000 e plus a two-byte é, 2002 bytes, so even that one
        // echoed whole would break this limit.
        EXPECT_LT(r.erreurs.size(), 2000u) << "no cell is echoed whole";
    }
}

// Closeness ignores small differences: "humidty" lacks one letter, "Precipitation" differs by its
// capital, its accent and its final s. An empty string means no name is close enough. The last
// entry begins with a known name, yet its million trailing spaces still count against it.
TEST(NomProche, TheClosestNameIsFoundAndAnAbsurdlyLongOneIsCloseToNone) {
    const std::vector<std::string> noms{"humidity", "temperature", "précipitations", "radiationSolaire"};
    for (const auto& [nom, attendu] : std::vector<std::pair<std::string, std::string>>{
             {"humidty", "humidity"},
             {"Precipitation", "précipitations"},
             {"radiationsolaires", "radiationSolaire"},
             {"temperatureeeeeeeeeeeeee", ""},  // past a third of its length off
             {"wind", ""},
             {std::string(1 << 20, 'x'), ""},
             {"humidity" + std::string(1 << 20, ' '), ""},
         }) {
        EXPECT_EQ(qel_saison::NomProche(nom, noms), attendu) << nom.substr(0, 40);
    }
}

// A word, a day with a time and a thirteenth month each fail as a day. The message must quote the
// value unchanged and name the option with its dashes.
TEST_F(Messages, OptionsAreNamedAsTyped) {
    const std::string f = std::string(QEL_DONNEES) + "/NY_Ithaca_13_E-2022-hourly.csv";
    for (const char* jour : {"demain", "2022-05-01T06:00", "2022-13-01"}) {
        const auto r = Lancer({"season", f, "--today", jour, "--out", (dossier / "x").string()});
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.contient("vimbo: --today: \"" + std::string(jour) + "\" is not a day (YYYY-MM-DD)"))
            << r.erreurs;
    }
}

// Only 1, 2 and 3 are scenarios, so 4, 0 and -1 cover both sides of the range. A computation that
// ends in an error exits with 1, and the last two cases show that valid scenarios still give their
// rows.
TEST(RunScénario, AScenarioOutOfRangeIsErrorFive) {
    struct Cas {
        std::vector<std::string> a;
        int code;
        const char* attendu;  // in the standard output (rows) or the standard error (statut)
    } cas[] = {
        {{"StadesValeurs", "--arg", "noScénario=4"},
         1,
         "statut 5: Invalid procedure call or argument: noScénario 4 is not a fire blight scenario (1, 2 or "
         "3)"},
        {{"StadesValeurs", "--arg", "noScénario=0"}, 1, "statut 5: "},
        {{"StadesValeurs", "--arg", "noScénario=-1"}, 1, "statut 5: "},
        {{"StadesNoms", "--arg", "noScénario=4", "--arg", "langue=1"}, 1, "statut 5: "},
        {{"StadesValeurs", "--arg", "noScénario=4", "--json"}, 1, "{\"statut\":{\"numéro\":5,"},
        {{"StadesValeurs", "--arg", "noScénario=3"}, 0, "3,200,300\n"},
        {{"StadesNoms", "--arg", "noScénario=2", "--arg", "langue=1"}, 0, "0,Low risk\n"},
    };
    for (const Cas& c : cas) {
        std::vector<std::string> a{"run", "clsBrulureCougarblight"};
        a.insert(a.end(), c.a.begin(), c.a.end());
        const auto r = Lancer(a);
        // Indexes 2 and 4 are the method and its first argument value, so each case must keep the
        // order method, --arg, name=value.
        SCOPED_TRACE(a[2] + " " + a[4]);
        EXPECT_EQ(r.code, c.code) << r.erreurs;
        // Rows and error statuses may come out on different streams, so the text is accepted from
        // either one.
        EXPECT_TRUE(r.contient(c.attendu) || r.sortie.find(c.attendu) != std::string::npos)
            << r.sortie << r.erreurs;
    }
}

// The sample also uses semicolons, decimal commas and a space between day and hour, so the line
// ends are tested together with the separator and number detection.
TEST_F(Messages, AFileWithCRLineEndsIsReadAsItsLines) {
    std::string lf = "dateHeure;Temp (°C);RH\n";
    for (int h = 0; h < 48; ++h)
        lf += "2022-05-0" + std::to_string(1 + h / 24) + " " + (h % 24 < 10 ? "0" : "") +
              std::to_string(h % 24) + ":00;" + std::to_string(5 + h % 9) + ",5;" +
              std::to_string(60 + h % 30) + "\n";
    // The second variant quotes the first header cell, so the line ends must also be found when
    // the file opens with a quote.
    std::string cr = lf, guillemets = "\"dateHeure\"" + lf.substr(lf.find(';'));
    std::replace(cr.begin(), cr.end(), '\n', '\r');
    std::replace(guillemets.begin(), guillemets.end(), '\n', '\r');
    // The lambda returns the converted text, so it has to use EXPECT: the ASSERT macros of
    // GoogleTest only work in functions returning void.
    const auto convertir = [&](const std::string& nom, const std::string& texte) {
        const auto r =
            Lancer({"convert", fichier(nom + ".csv", texte), "--out", (dossier / (nom + "-n.csv")).string()});
        EXPECT_EQ(r.code, 0) << nom << ": " << r.erreurs;
        return vimbo_test::Lire(dossier / (nom + "-n.csv"));
    };
    const std::string attendu = convertir("lf", lf);
    // This anchors the reference itself, or three equally wrong conversions would pass. The last
    // row is h = 47: day 2, 23:00, and 5 + 47 % 9 = 7, written "7,5" and read as 7.5.
    EXPECT_NE(attendu.find("2022-05-02T23:00:00,7.5"), std::string::npos) << attendu;
    EXPECT_EQ(convertir("cr", cr), attendu);
    EXPECT_EQ(convertir("guillemets", guillemets), attendu);
    // and a fault in it names its line
    cr.replace(cr.find("2022-05-01 05:00;"), 17, "2022-05-01 05:99;");
    const auto r = Lancer({"convert", fichier("faute.csv", cr), "--out", (dossier / "f.csv").string()});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.contient("faute.csv:7:1: dateHeure \"2022-05-01 05:99\" is not a date")) << r.erreurs;
}

}  // namespace
