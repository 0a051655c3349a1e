// vimbo season --stations: a network's table, each station with its own site, clock, units and
// forecast, each giving the report it gives run alone with the same options.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/dossier_temporaire.hpp"
#include "tests/vimbo_test.hpp"

namespace fs = std::filesystem;
using vimbo_test::Lancer;
using vimbo_test::Lire;

namespace {

// Builds small station networks out of one bundled hourly season and runs the command on them as a
// user would. The first test runs a three-station table once, then runs each station alone with
// the equivalent options, and compares the two report folders file by file. The second feeds
// malformed tables and expects a refusal that leaves no output. Both cut their station files from
// the lines read here, where index 0 is the header and index 1 the first hour.
std::vector<std::string> lignes() {
    std::istringstream f(Lire(std::string(QEL_DONNEES) + "/NY_Ithaca_13_E-2022-hourly.csv"));
    std::vector<std::string> r;
    for (std::string l; std::getline(f, l);) r.push_back(l);
    return r;
}

// Rows [début, fin) of the bundled season under its header; in °F and inches when impériales.
std::string extrait(std::size_t début, std::size_t fin, bool impériales = false) {
    // Index 0 is the header, so début = 1 is the first data row. Nothing checks the bounds: fin
    // must not exceed the number of lines read.
    const auto l = lignes();
    std::string r = l[0] + "\n";
    for (std::size_t k = début; k < fin; ++k) {
        if (!impériales) {
            r += l[k] + "\n";
            continue;
        }
        // Starting from one empty cell, each comma opens another, so empty cells keep their place,
        // a trailing one included: "a,,b," gives four cells. The fixed column indexes below depend
        // on this.
        std::vector<std::string> c{""};
        for (char x : l[k]) x == ',' ? (void)c.emplace_back() : (void)(c.back() += x);
        char t[32];
        // Temperature columns, counted from 0 with the timestamp first: 10 °C becomes "50.00". An
        // empty cell is a missing reading and stays empty; std::stod would throw on it.
        for (int i : {1, 2, 3, 8})
            if (!c[i].empty()) std::snprintf(t, sizeof t, "%.2f", std::stod(c[i]) * 9 / 5 + 32), c[i] = t;
        // Rain goes from millimetres to inches, with four decimals because the numbers are
        // smaller: 25.4 becomes "1.0000".
        if (!c[5].empty()) std::snprintf(t, sizeof t, "%.4f", std::stod(c[5]) / 25.4), c[5] = t;
        for (std::size_t i = 0; i < c.size(); ++i) r += (i ? "," : "") + c[i];
        r += "\n";
    }
    return r;
}

std::vector<std::string> fichiersCSV(const fs::path& d) {
    std::vector<std::string> r;
    for (const auto& f : fs::directory_iterator(d))
        if (f.path().extension() == ".csv") r.push_back(f.path().filename().string());
    // Directory iteration has no specified order; sorting lets two folders' lists be compared
    // directly.
    std::sort(r.begin(), r.end());
    return r;
}

// Replaces every occurrence of de, resuming after the inserted text, so a par that contains de is
// not replaced again. de must not be empty, or the search would never end.
std::string remplacer(std::string t, const std::string& de, const std::string& par) {
    for (std::size_t p = 0; (p = t.find(de, p)) != std::string::npos; p += par.size())
        t.replace(p, de.size(), par);
    return t;
}

}  // namespace

TEST(StationsDuLot, ChaqueStationCommeSeule) {
    DossierTemporaire d;
    // three stations: metric on the site's standard clock, °F in two monthly parts joined by a
    // glob, and a station on another continent's clock; each with its own forecast
    d.Fichier("ithaca.csv", extrait(1, 4345));
    d.Fichier("ithaca_prev.csv", extrait(4345, 4465));
    d.Fichier("geneva/part1.csv", extrait(1, 2000, true));
    d.Fichier("geneva/part2.csv", extrait(2000, 4100, true));
    d.Fichier("geneva_prev.csv", extrait(4100, 4172, true));
    d.Fichier("tokyo.csv", extrait(1, 4500));
    d.Fichier("tokyo_prev.csv", extrait(4500, 4548));
    // The table sits in net/, so its ../ paths are relative to the table's own folder. Geneva has
    // no name and is titled by its id; Tokyo leaves units empty, and its run alone passes no
    // --units either.
    const std::string table =
        d.Fichier("net/stations.csv",
                  "id,name,files,latitude,longitude,utc_offset,tz,units,forecast\n"
                  "ith,Ithaca orchard,../ithaca.csv,42.44,-76.25,-5,,metric,../ithaca_prev.csv\n"
                  "geneva,,../geneva/*.csv,42.88,-77.03,-5,,imperial,../geneva_prev.csv\n"
                  "tokyo,Tokyo orchard,../tokyo.csv,35.68,139.69,9,Asia/Tokyo,,../tokyo_prev.csv\n");
    const fs::path out = d.Chemin() / "out";
    const auto r = Lancer({"season", "--stations", table, "--out", out.string(), "--lang", "en"});
    ASSERT_EQ(r.code, 0) << r.erreurs;

    // What one table row should amount to: the arguments that reproduce it as a single run, and
    // the title the batch gives it.
    struct Seule {
        std::string id, titre;
        std::vector<std::string> arguments;
        std::string nomSeul;  // the station name of the run alone, its first file's stem
    };
    const fs::path p = d.Chemin();
    const std::vector<Seule> seules = {
        {"ith",
         "Ithaca orchard",
         {(p / "ithaca.csv").string(), "--site", "42.44,-76.25,-5", "--units", "metric", "--forecast",
          (p / "ithaca_prev.csv").string()},
         "ithaca"},
        {"geneva",
         "geneva",
         {(p / "geneva/part1.csv").string(), (p / "geneva/part2.csv").string(), "--join", "--site",
          "42.88,-77.03,-5", "--units", "imperial", "--forecast", (p / "geneva_prev.csv").string()},
         "part1"},
        {"tokyo",
         "Tokyo orchard",
         {(p / "tokyo.csv").string(), "--site", "35.68,139.69,9", "--tz", "Asia/Tokyo", "--forecast",
          (p / "tokyo_prev.csv").string()},
         "tokyo"},
    };
    std::string classesPrécédentes;
    for (const auto& s : seules) {
        SCOPED_TRACE(s.id);
        // The batch folder is named from the id, not from the title.
        const fs::path lot = out / ("vimbo-season-" + s.id + "-2022"), seule = p / ("seule-" + s.id);
        std::vector<std::string> a = {"season", "--out", seule.string(), "--lang", "en"};
        a.insert(a.end(), s.arguments.begin(), s.arguments.end());
        const auto rs = Lancer(a);
        ASSERT_EQ(rs.code, 0) << rs.erreurs;
        const auto noms = fichiersCSV(seule);
        // Equal lists first, so that the loop over one folder's names also covers the other's.
        ASSERT_EQ(fichiersCSV(lot), noms);
        for (const auto& n : noms) {
            if (n == "events.csv") continue;
            EXPECT_EQ(Lire(lot / n), Lire(seule / n)) << n;
        }
        // the events name the station by its title where the run alone names it by its file
        std::string événements = Lire(seule / "events.csv");
        // The name is replaced only as a whole cell or as the start of one that goes on with "|",
        // as in ",part1|" becoming ",geneva|". The delimiters keep longer words containing the
        // name intact.
        for (const char* après : {",", "|"})
            événements = remplacer(événements, "," + s.nomSeul + après, "," + s.titre + après);
        EXPECT_EQ(Lire(lot / "events.csv"), événements);
        EXPECT_NE(Lire(lot / "rapport.html").find(s.titre), std::string::npos);
        EXPECT_NE(Lire(out / "index.html").find(">" + s.titre + "</a>"), std::string::npos);
        // the stations' own settings did make different seasons
        const std::string classes = Lire(lot / "clsPhénoMcIntoshDJ-VimboPhénoMcIntoshDJ.csv");
        // Each station is compared with the one before it; the first meets an empty string, so
        // only the second and third comparisons tell stations apart.
        EXPECT_NE(classes, classesPrécédentes);
        classesPrécédentes = classes;
    }
}

TEST(StationsDuLot, Refus) {
    DossierTemporaire d;
    // A readable station file, so that the cases naming it are refused for their table or
    // arguments.
    d.Fichier("a.csv", extrait(1, 800));
    const std::string entête = "id,files,latitude,longitude,utc_offset,units\n";
    struct Cas {
        std::string table;
        std::vector<std::string> plus;  // other arguments of the command
        std::string attendu;
    };
    const std::vector<Cas> cas = {
        {"id,files,colour\nx,a.csv,red\n", {}, "unknown column \"colour\""},
        {"id,fils\nx,a.csv\n", {}, "did you mean files?"},
        {entête + "x,,1,2,3,\n", {}, "row 1 (line 2), column files: the station has no files"},
        {entête + "x,a.csv,,,,\ny,b*.csv,,,,\n", {}, "row 2 (line 3), column files: the pattern"},
        {entête + "x,nowhere.csv,,,,\n", {}, "column files: no file"},
        {entête + "x,a.csv,,,,kelvin\n", {}, "row 1 (line 2), column units:"},
        {entête + "x,a.csv,north,-76,-5,\n", {}, "column latitude:"},
        {entête + "x,a.csv,42,-76,,\n", {}, "column utc_offset: the site needs"},
        {"files,year\na.csv,twenty\n", {}, "column year: \"twenty\" is not a whole number"},
        {"files,tz\na.csv,Mars/Olympus\n", {}, "column tz:"},
        {"files,biofix\na.csv,nothing\n", {}, "column biofix: expected CLASS=YYYY-MM-DD"},
        {"id,files\nx,a.csv\nx,a.csv\n", {}, "row 2 (line 3), column id: the id x is already"},
        {"id,files\n../up,a.csv\n", {}, "column id:"},
        {"files\na.csv\n", {"a.csv"}, "no STATION argument beside it"},
        {"files\na.csv\n", {"--forecast", "a.csv"}, "forecast column, not --forecast"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.table);
        const std::string t = d.Fichier("stations.csv", c.table);
        std::vector<std::string> a = {"season", "--stations", t, "--out", (d.Chemin() / "out").string()};
        // The bare name a.csv stands for the file in the temporary folder and is given its full
        // path; other arguments pass unchanged.
        for (const auto& x : c.plus) a.push_back(x == "a.csv" ? (d.Chemin() / x).string() : x);
        const auto r = Lancer(a);
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.contient(c.attendu)) << r.erreurs;
        // A refusal must come before anything is written. The folder is shared by all the cases,
        // so output left by one would also fail those after it.
        EXPECT_FALSE(fs::exists(d.Chemin() / "out"));
    }
}
