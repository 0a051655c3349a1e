// vimbo season: station files checked before any model runs, daily series built by the
// station's time basis, and every registered class run from its own properties.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "dossier_temporaire.hpp"
#include "saison/calcul.hpp"
#include "saison/csv.hpp"
#include "saison/entree.hpp"
#include "saison/station.hpp"
#include "saison/texte.hpp"
#include "saison_test.hpp"
#include "vimbo_test.hpp"

namespace fs = std::filesystem;
using namespace qel_saison;
using QEL_Vimbo10::Date;
using QEL_Vimbo10::DateHeure;

namespace {

const std::string enTête =
    "dateHeure,températureMoyAir,températureMaxAir,températureMinAir,humiditéRelative,précipitations,"
    "débutPluieHeureMinute,radiationSolaire,températureSol5cm,codeDonnée\n";

// The suffix must hold the nine fields after the date. The default one ends with a comma, which
// leaves codeDonnée, the tenth field, empty; without that comma the row would be one field short
// of enTête.
std::string rangée(const std::string& date, const std::string& suite = "10,12,8,80,0,0,100,9,") {
    return date + "," + suite + "\n";
}

using Saison = AvecDossierTemporaire;
using vimbo_test::Lancer;

// Each case spoils one thing in an otherwise valid file and expects "file:line:column: message". A
// humidity of 101 in the first data row gives ":2:5:", while a fault of the whole file, such as a
// missing dateHeure column, gives the line alone.
TEST_F(Saison, BadStationFilesAreRefusedWithTheirRow) {
    struct Cas {
        const char* nom;
        std::string contenu;
        std::string attendu;  // in the error line
    } cas[] = {
        {"unsorted", enTête + rangée("2022-03-01T01:00:00") + rangée("2022-03-01T00:00:00"),
         ":3:1: timestamp 2022-03-01T00:00:00 earlier"},
        {"duplicated", enTête + rangée("2022-03-01T01:00:00") + rangée("2022-03-01T01:00:00"),
         ":3:1: timestamp 2022-03-01T01:00:00 repeated"},
        {"hot", enTête + rangée("2022-03-01T01:00:00", "61,62,8,80,0,0,100,9,"),
         ":2:2: températureMoyAir 61"},
        {"humid", enTête + rangée("2022-03-01T01:00:00", "10,12,8,101,0,0,100,9,"),
         ":2:5: humiditéRelative 101"},
        {"negative rain", enTête + rangée("2022-03-01T01:00:00", "10,12,8,80,-0.2,0,100,9,"),
         ":2:6: précipitations -0.2"},
        {"missing value",
         enTête + rangée("2022-03-01T01:00:00") + rangée("2022-03-01T02:00:00", "10,,8,80,0,0,100,9,"),
         ":3:3: températureMaxAir is missing"},
        {"not a number", enTête + rangée("2022-03-01T01:00:00", "10,douze,8,80,0,0,100,9,"), ":2:3:"},
        {"not a date", enTête + rangée("1 mars 2022"), ":2:1: dateHeure"},
        {"no dateHeure column", "températureMoyAir\n10\n", ":1: no dateHeure column"},
        {"no rows", enTête, ":2: no data rows"},
        {"empty", "", ":1: empty file"},
        {"not UTF-8", "dateHeure,temp\xe9rature\n2022-03-01T01:00:00,1\n", ":1: not valid UTF-8"},
    };
    for (const auto& c : cas) {
        const std::string f = fichier(std::string(c.nom) + ".csv", c.contenu);
        // The run goes through the command line rather than the reader, so the exit code and the
        // error text are checked as a user gets them.
        const auto r = Lancer({"season", f, "--out", (dossier / "rapport").string(), "--no-html"});
        EXPECT_EQ(r.code, 2) << c.nom;
        // The path is joined to the expected text, so the position must follow the file name
        // directly; a message naming another file or row would not match.
        EXPECT_NE(r.erreurs.find(f + c.attendu), std::string::npos) << c.nom << ": " << r.erreurs;
    }
}

// Neither a gap nor an empty column stops the reading: both leave a usable Station, and the gap is
// told in avertissements.
TEST_F(Saison, MissingHoursAreAWarningAndEmptyColumnsCountAsAbsent) {
    std::string t = "dateHeure,températureMoyAir,humiditéRelative\n";
    // Hours 01, 02 and 05 are present, so 03 and 04 are the two missing ones. The field after the
    // last comma is empty in all three rows, which leaves humiditéRelative without a single value.
    t += "2022-03-01T01:00:00,5,\n2022-03-01T02:00:00,6,\n2022-03-01T05:00:00,7,\n";
    const Station s = StationDepuisTexte(t, "trous.csv");
    // the one temperature of each hour gives its extremes too, and the station says so
    ASSERT_EQ(s.avertissements.size(), 2u);
    // The order of the warnings is part of the check: the borrowed extremes come first, the
    // missing hours second.
    EXPECT_NE(s.avertissements[0].en.find("taken from températureMoyAir"), std::string::npos);
    EXPECT_NE(s.avertissements[1].en.find("2 missing hour(s): 2022-03-01T03:00 → 2022-03-01T04:00 (2 h)"),
              std::string::npos);
    EXPECT_TRUE(s.A("températureMoyAir"));
    // The column is in the header, yet A() answers false because no row gives it a value.
    EXPECT_FALSE(s.A("humiditéRelative"));
}

// The same 25 rows are grouped twice, and only the time basis differs; the midnight rows are the
// ones that change day.
TEST_F(Saison, DaysFollowTheTimeBasisOfTheFile) {
    std::string t = "dateHeure,températureMaxAir,températureMinAir,précipitations,radiationSolaire\n";
    // Hour h has maximum h and minimum -h, so the extremes of a day tell which hours went into it.
    // Rain of 1 makes the daily sum a count of rows.
    for (int h = 0; h < 24; ++h)
        t += "2022-03-01T" + std::string(h < 10 ? "0" : "") + std::to_string(h) + ":00:00," +
             std::to_string(h) + "," + std::to_string(-h) + ",1,100\n";
    // The values 50 and -50 lie outside those of the other hours, so the day that receives this
    // row shows it in its extremes.
    t += "2022-03-02T00:00:00,50,-50,1,100\n";
    const Station s = StationDepuisTexte(t, "jour.csv");
    // Labelled by the end of the hour: 00:00 closes the day before; 01:00 … 24:00 make 1 March.
    const Journalier fin = Agréger(s, BaseHoraire::FinDHeure);
    // The row of 1 March 00:00 closes 28 February, which becomes day 0 with that single hour; 1
    // March is therefore at index 1.
    ASSERT_EQ(fin.jour.size(), 2u);
    EXPECT_EQ(fin.jour[1], DateHeure(2022, 3, 1));
    EXPECT_EQ(fin.mesures.at("températureMaxAir")[1], 50.f);
    EXPECT_EQ(fin.mesures.at("précipitations")[1], 24.f);
    // Radiation is summed as energy: 24 hours at 100, times 3600 seconds, divided by a million,
    // gives 8.64.
    EXPECT_FLOAT_EQ(fin.mesures.at("radiationSolaire")[1], 24 * 100 * 3600 / 1e6);
    // Labelled by the beginning: 00:00 … 23:00.
    const Journalier début = Agréger(s, BaseHoraire::DébutDHeure);
    // Here 1 March takes its own 00:00 row and comes first, at index 0. The row of 50 opens 2
    // March, so the maximum of 1 March falls back to 23.
    ASSERT_EQ(début.jour.size(), 2u);
    EXPECT_EQ(début.jour[0], DateHeure(2022, 3, 1));
    EXPECT_EQ(début.mesures.at("températureMaxAir")[0], 23.f);
    EXPECT_EQ(début.mesures.at("températureMinAir")[0], -23.f);
}

// Runs the whole registry on the bundled station, then checks one degree-day series against a
// known date, so that a run that succeeds with implausible values is caught too.
TEST_F(Saison, BundledSeasonRunsEveryClassAndReachesTheStages) {
    const Station& s = saison_test::Station();
    OptionsSaison o;
    o.arguments = {{"latitude", "42.44"}, {"longitude", "-76.25"}, {"fuseauHoraire", "-5"}};
    const auto saison = CalculerSaison(s, o);
    EXPECT_EQ(saison.année, 2022);
    // The result keeps an entry for each registered class, so a class that was dropped silently
    // would show here as a difference in size.
    EXPECT_EQ(saison.classes.size(), QEL_Vimbo10::Registre::Instance().Classes().size());
    for (const auto& cs : saison.classes) {
        EXPECT_TRUE(cs.erreur.empty()) << cs.classe->nom << ": " << cs.erreur;
        for (const auto& c : cs.calculs) {
            // A computation can fail in two ways: it was not started, with the reason in nonLancé,
            // or it ran and returned an error in statut. Both are checked, with their own text.
            EXPECT_TRUE(c.Lancé()) << cs.classe->nom << "." << c.méthode->nom << ": " << c.nonLancé;
            EXPECT_TRUE(c.statut.ok())
                << cs.classe->nom << "." << c.méthode->nom << ": " << c.statut.description();
        }
        if (cs.classe->nom == "clsPhénoMcIntoshDJ") {
            EXPECT_EQ(cs.début, DateHeure(2022, 3, 1));
            const auto& c = cs.calculs.at(0);
            EXPECT_FALSE(c.horaire);
            EXPECT_EQ(c.dates.front(), DateHeure(2022, 3, 1));
            const auto& dj = std::get<QEL_Vimbo10::Tableau<float>>(c.sorties.at(0).second);
            // One value per date is what lets the index found in dj be used in c.dates below.
            EXPECT_EQ(dj.Taille(), c.dates.size());
            // full bloom (255 degree-days) in mid-May in the Finger Lakes in 2022
            std::size_t i = 0;
            while (i < dj.Taille() && dj(static_cast<int64_t>(i)) < 255) ++i;
            // If the sum never reached 255, i would equal the size; the assertion stops the test
            // before c.dates[i] reads past the end.
            ASSERT_LT(i, c.dates.size());
            EXPECT_EQ(TexteDate(c.dates[i]).substr(0, 7), "2022-05");
        }
    }
}

TEST_F(Saison, WritesTheReportFolderAndSeveralStationsGetAnIndex) {
    const std::string& source = saison_test::FichierStation();
    const fs::path réseau = dossier / "réseau";
    fs::create_directories(réseau);
    fs::copy_file(source, réseau / "A.csv");
    fs::copy_file(source, réseau / "B.csv");
    fichier("réseau/C.csv", enTête + rangée("2022-03-01T01:00:00") + rangée("2022-03-01T01:00:00"));
    const auto r = Lancer({"season", réseau.string(), "--out", (dossier / "sorties").string(), "--jobs", "2",
                           "--site", "42.44,-76.25,-5", "--lang", "en"});
    EXPECT_EQ(r.code, 2) << "one bad file is reported without stopping the others";
    EXPECT_NE(r.erreurs.find("C.csv:3:1:"), std::string::npos) << r.erreurs;
    for (const char* st : {"A", "B"}) {
        // A station's folder is named from its file name without extension and its season's year,
        // as in vimbo-season-A-2022.
        const fs::path r = dossier / "sorties" / ("vimbo-season-" + std::string(st) + "-2022");
        EXPECT_TRUE(fs::exists(r / "rapport.html")) << st;
        EXPECT_TRUE(fs::exists(r / "clsHoplocampe-VimboHoplocampe.csv")) << st;
    }
    EXPECT_NE(vimbo_test::Lire(dossier / "sorties" / "index.html").find("vimbo-season-A-2022/rapport.html"),
              std::string::npos);

    std::ifstream csv(dossier / "sorties" / "vimbo-season-A-2022" / "clsHoplocampe-VimboHoplocampe.csv");
    std::string l1, l2;
    std::getline(csv, l1);
    std::getline(csv, l2);
    EXPECT_EQ(l1, "date,outputDegJourCumul");
    // Eleven characters cover the date and the comma after it, so a time of day in this daily file
    // would fail the check.
    EXPECT_EQ(l2.substr(0, 11), "2022-03-01,");
}

TEST_F(Saison, UsageErrors) {
    const std::string& f = saison_test::FichierStation();
    // Each list has one fault: no file, an unknown language, scenario or class, a biofix that is
    // no date, a site of one number. The first list spells out its type because nested braces
    // alone give the compiler no element type to deduce.
    for (std::vector<std::string> a : {std::vector<std::string>{"season"},
                                       {"season", f, "--lang", "de"},
                                       {"season", f, "--scenario", "4"},
                                       {"season", f, "--biofix", "clsRien=2022-04-01"},
                                       {"season", f, "--biofix", "clsTordOrientPêcherPenn=demain"},
                                       {"season", f, "--site", "42"}}) {
        const auto r = Lancer(a);
        EXPECT_EQ(r.code, 2) << a.back();
        EXPECT_NE(r.erreurs.find("vimbo:"), std::string::npos);
    }
}

}  // namespace

namespace {

// A class without an end of its own runs to the end of the file, but never past its season's
// year: two yearly files with --year 2022 give each class at most 2022, to 31 December.
TEST(SaisonFenêtre, AClassWithoutAnEndStopsBeforeTheNextSeason) {
    const std::string d = QEL_DONNEES;
    // Both yearly files are read into one Station, so rows for 2023 do exist and a window left
    // open would run into them.
    const Station u = LireEntrée(
        {d + "/uscrn/CRNH0203-2022-NY_Ithaca_13_E.txt", d + "/uscrn/CRNH0203-2023-NY_Ithaca_13_E.txt"},
        OptionsEntrée{});
    OptionsSaison o;
    o.année = 2022;
    const auto saison = CalculerSaison(u, o);
    std::size_t sansFin = 0;
    for (const auto& cs : saison.classes) {
        ASSERT_TRUE(cs.erreur.empty()) << cs.classe->nom << ": " << cs.erreur;
        // The bound is taken from the class's own start: a season that begins on 2022-03-01 must
        // end before 2023-03-01.
        const Date suivante = QEL_Vimbo10::AjouterIntervalle("yyyy", 1, cs.début);
        EXPECT_LT(cs.fin, suivante) << cs.classe->nom;
        if (cs.fin >= DateHeure(2022, 12, 31, 23)) ++sansFin;
        for (const auto& c : cs.calculs) {
            if (!c.Lancé()) continue;
            EXPECT_TRUE(c.statut.ok()) << cs.classe->nom << "." << c.méthode->nom;
            // An assertion rather than an expectation, since back() on an empty vector is
            // undefined.
            ASSERT_FALSE(c.dates.empty());
            EXPECT_LT(c.dates.back(), suivante) << cs.classe->nom << "." << c.méthode->nom;
            // nor past the season's year: its last rows are those dated 31 December
            EXPECT_LT(c.dates.back(), DateHeure(2023, 1, 1)) << cs.classe->nom << "." << c.méthode->nom;
            // one year of hours, or of days, and never the next one's
            EXPECT_LE(c.dates.size(), c.horaire ? 8785u : 367u) << cs.classe->nom << "." << c.méthode->nom;
        }
    }
    // Without this count the upper bounds above could pass on windows that all end early; at least
    // eleven classes must reach 31 December at 23:00.
    EXPECT_GT(sansFin, 10u);  // the degree-day classes, among others, have no end of their own
}

}  // namespace
