// What a season run does to the user's folders and what it refuses: every station its own
// folder, written all or nothing; no writing through a link or over files the tool did not
// write; inputs that are regular files; one station's failure its own; options that would
// change nothing refused before anything runs; texts from files escaped.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dossier_temporaire.hpp"
#include "saison/csv.hpp"
#include "saison/ecriture.hpp"
#include "tests/saison_test.hpp"
#include "vimbo_test.hpp"

namespace {

namespace fs = std::filesystem;
using vimbo_test::Lancer;

const auto& lire = vimbo_test::Lire;

// Rows of the bundled season from 1 March: quick to run.
std::string courte(std::size_t lignes = 400) {
    return saison_test::Courte(lignes);
}

// The folders and files under a folder, as relative paths.
std::vector<std::string> contenu(const fs::path& d) {
    std::vector<std::string> r;
    for (const auto& e : fs::recursive_directory_iterator(d)) r.push_back(fs::relative(e.path(), d).string());
    std::sort(r.begin(), r.end());
    return r;
}

class SortiesSûres : public AvecDossierTemporaire {
  protected:
    std::string station = fichier("entrée/station.csv", courte());
};

TEST_F(SortiesSûres, StationsOfTheSameNameGetFoldersOfTheirOwn) {
    fichier("A/station.csv", courte(300));
    fichier("B/station.csv", courte(500));
    const auto r =
        Lancer({"season", (dossier / "A/station.csv").string(), (dossier / "B/station.csv").string(), "--out",
                (dossier / "sorties").string(), "--jobs", "2"});
    ASSERT_EQ(r.code, 0) << r.erreurs;
    for (const auto& [nom, lignes] : {std::pair{"A_station", 300}, std::pair{"B_station", 500}}) {
        const fs::path d = dossier / "sorties" / ("vimbo-season-" + std::string(nom) + "-2022");
        // each folder holds its own station's rows, not a mix
        std::ifstream f(d / "clsTavelureMills-VimboTavelureMills.csv");
        std::size_t n = 0;
        for (std::string l; std::getline(f, l);) ++n;
        EXPECT_EQ(n, 1u + static_cast<std::size_t>(lignes)) << nom;
    }
    const std::string index = lire(dossier / "sorties" / "index.html");
    EXPECT_NE(index.find((dossier / "A/station.csv").string()), std::string::npos)
        << "the index names the file";
    EXPECT_NE(index.find("vimbo-season-B_station-2022/rapport.html"), std::string::npos);
}

TEST_F(SortiesSûres, AFullDiskLeavesNoStationFolderPartlyWritten) {
    // A file-size limit stands for a full disk: the run must fail, naming the reason, and leave
    // nothing that looks like a report.
    int tube[2];
    ASSERT_EQ(::pipe(tube), 0);
    const pid_t p = ::fork();
    ASSERT_GE(p, 0);
    if (p == 0) {
        ::close(tube[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limite{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limite);
        const auto r = Lancer({"season", station, "--out", (dossier / "sorties").string()});
        (void)!::write(tube[1], r.erreurs.data(), r.erreurs.size());
        ::_exit(r.code);
    }
    ::close(tube[1]);
    std::string erreurs;
    char b[512];
    for (ssize_t n; (n = ::read(tube[0], b, sizeof b)) > 0;) erreurs.append(b, static_cast<std::size_t>(n));
    ::close(tube[0]);
    int statut = 0;
    ASSERT_EQ(::waitpid(p, &statut, 0), p);
    ASSERT_TRUE(WIFEXITED(statut));
    EXPECT_EQ(WEXITSTATUS(statut), 1);
    EXPECT_NE(erreurs.find("File too large"), std::string::npos) << erreurs;
    EXPECT_FALSE(fs::exists(dossier / "sorties")) << "nothing moved into place";
    for (const auto& e : fs::directory_iterator(dossier))
        EXPECT_EQ(e.path().filename().string().find(".partial"), std::string::npos)
            << "temporary folder left";
}

TEST_F(SortiesSûres, AReusedFolderIsReplacedOnlyWhenTheToolWroteIt) {
    const std::string sortie = (dossier / "sorties").string();
    ASSERT_EQ(Lancer({"season", station, "--out", sortie}).code, 0);
    // a rerun on another station replaces the folder: no file of the first run is left beside it
    const std::string autre = fichier("autre.csv", courte(30));
    ASSERT_EQ(Lancer({"season", autre, "--out", sortie, "--year", "2022"}).code, 0);
    EXPECT_TRUE(lire(fs::path(sortie) / "vimbo-manifest.txt").starts_with("vimbo season\n"));
    std::ifstream f(fs::path(sortie) / "clsTavelureMills-VimboTavelureMills.csv");
    std::size_t n = 0;
    for (std::string l; std::getline(f, l);) ++n;
    EXPECT_EQ(n, 31u);

    // a folder holding the user's own files is left as it is
    fichier("à_moi/notes.txt", "mes notes");
    fichier("à_moi/rapport.html", "mon rapport");
    const auto r = Lancer({"season", station, "--out", (dossier / "à_moi").string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.contient("that vimbo did not write")) << r.erreurs;
    EXPECT_EQ(lire(dossier / "à_moi/rapport.html"), "mon rapport");
    EXPECT_EQ(contenu(dossier / "à_moi"), (std::vector<std::string>{"notes.txt", "rapport.html"}));
    // forced, the report's files go in; the user's other files stay
    ASSERT_EQ(Lancer({"season", station, "--out", (dossier / "à_moi").string(), "--force"}).code, 0);
    EXPECT_EQ(lire(dossier / "à_moi/notes.txt"), "mes notes");
    EXPECT_NE(lire(dossier / "à_moi/rapport.html"), "mon rapport");
}

TEST_F(SortiesSûres, NothingIsWrittenThroughALink) {
    const std::string victime = fichier("victime.txt", "intacte");
    fs::create_directories(dossier / "sorties");
    fs::create_symlink(victime, dossier / "sorties" / "rapport.html");
    for (const bool forcer : {false, true}) {
        std::vector<std::string> a{"season", station, "--out", (dossier / "sorties").string()};
        if (forcer) a.push_back("--force");
        (void)Lancer(a);
        EXPECT_EQ(lire(victime), "intacte") << forcer;
    }
    EXPECT_FALSE(fs::is_symlink(dossier / "sorties" / "rapport.html")) << "the link itself was replaced";
    // a report folder that is itself a link is refused
    fs::create_directories(dossier / "ailleurs");
    fs::create_directory_symlink(dossier / "ailleurs", dossier / "lien");
    const auto r = Lancer({"season", station, "--out", (dossier / "lien").string(), "--force"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.contient("is a link")) << r.erreurs;
    EXPECT_TRUE(fs::is_empty(dossier / "ailleurs"));
    // an index page the tool did not write is not replaced
    fichier("réseau/index.html", "ma page");
    const auto ri =
        Lancer({"season", station, fichier("deux.csv", courte(50)), "--out", (dossier / "réseau").string()});
    EXPECT_EQ(ri.code, 1);
    EXPECT_TRUE(ri.contient("index.html: exists and was not written by vimbo")) << ri.erreurs;
    EXPECT_EQ(lire(dossier / "réseau/index.html"), "ma page");
}

TEST_F(SortiesSûres, InputsMustBeRegularFilesOfABoundedSize) {
    // a folder of stations holding what is not one, beside a good station that still gets its report
    const fs::path réseau = dossier / "réseau";
    fs::create_directories(réseau / "dossier.csv");
    fs::copy_file(station, réseau / "station.csv");
    ASSERT_EQ(::mkfifo((réseau / "tube.csv").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", réseau / "zéro.csv");
    std::ofstream((réseau / "énorme.csv").string()) << "dateHeure\n";
    fs::resize_file(réseau / "énorme.csv", qel_saison::tailleMaxFichier + 1);  // sparse: no disk used
    const auto r = Lancer({"season", réseau.string(), "--out", (dossier / "sorties").string(), "--no-html"});
    EXPECT_EQ(r.code, 2);
    for (const char* raison :
         {"dossier.csv: not a regular file (a folder)", "tube.csv: not a regular file (a FIFO)",
          "zéro.csv: not a regular file (a device)",
          "énorme.csv: the file has 536870913 bytes, "
          "more than the limit of 512 MiB"})
        EXPECT_TRUE(r.contient(raison)) << raison << "\n" << r.erreurs;
    EXPECT_TRUE(fs::exists(dossier / "sorties" / "vimbo-season-station-2022" / "vimbo-manifest.txt"));
}

TEST_F(SortiesSûres, AFailedComputationSaysSoInItsFileNameAndTheExitStatus) {
    const auto r = Lancer({"season", station, "--out", (dossier / "s").string(), "--site", "95,-76.25,-5"});
    EXPECT_EQ(r.code, 1) << r.erreurs;
    EXPECT_TRUE(fs::exists(dossier / "s/clsPhénoMcIntoshBBCH-VimboPhénoMcIntoshBBCH.failed.csv"));
    EXPECT_FALSE(fs::exists(dossier / "s/clsPhénoMcIntoshBBCH-VimboPhénoMcIntoshBBCH.csv"));
    EXPECT_TRUE(r.contient("un calcul a échoué")) << r.erreurs;
}

TEST_F(SortiesSûres, AConvertedFileIsWrittenWholeOrNotAtAll) {
    const std::string sortie = (dossier / "absent" / "converti.csv").string();
    const auto r = Lancer({"convert", station, "--out", sortie});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.contient("No such file or directory")) << r.erreurs;
    // over a link, the link is replaced and what it pointed at is left alone
    const std::string victime = fichier("victime.txt", "intacte");
    fs::create_symlink(victime, dossier / "lien.csv");
    ASSERT_EQ(Lancer({"convert", station, "--out", (dossier / "lien.csv").string(), "--force"}).code, 0);
    EXPECT_EQ(lire(victime), "intacte");
    EXPECT_FALSE(fs::is_symlink(dossier / "lien.csv"));
    EXPECT_TRUE(lire(dossier / "lien.csv").starts_with("dateHeure,"));
}

TEST_F(SortiesSûres, AnInterruptedRunLeavesNoFolder) {
    qel_saison::ArrêtDemandé() = true;
    const auto r =
        Lancer({"season", station, fichier("deux.csv", courte(50)), "--out", (dossier / "s").string()});
    qel_saison::ArrêtDemandé() = false;
    EXPECT_EQ(r.code, 130);
    EXPECT_TRUE(!fs::exists(dossier / "s") || fs::is_empty(dossier / "s")) << "no folder, no index";
}

TEST_F(SortiesSûres, OptionsThatWouldChangeNothingAreRefusedBeforeAnythingRuns) {
    struct Cas {
        std::vector<std::string> options;
        const char* message;
    };
    const Cas cas[] = {
        {{"--arg", "delaiTransplant=60"}, "no model takes it; did you mean délaiTransplant?"},
        {{"--arg", "langue=1"}, "argument langue: set by the language of the report"},
        {{"--arg", "noScénario=2"}, "argument noScénario: set by the fire blight scenario"},
        {{"--arg", "facteurZ=abc"}, "argument facteurZ: \"abc\" is not a decimal number"},
        {{"--arg", "n'importe=1"}, "no model takes it (the arguments are dateBoutonRose,"},
        {{"--biofix", "clsHoplocampe=2022-04-01"}, "clsHoplocampe begins on 1 March by its own calendar"},
        {{"--biofix", "clsTavelureMills=2023-04-01"},
         "the biofix of clsTavelureMills, 2023-04-01T00:00:00, is outside the data"},
        {{"--year", "10000"}, "the season year 10000 is outside 100 to 9999"},
        {{"--year", "0"}, "the season year 0 is outside 100 to 9999"},
        {{"--year", "2030"},
         "the season year 2030 has no data: the station's rows run from 2022-03-01 to 2022-03-17"},
        {{"--site", "42.44,-76.25,America/New_York"},
         "the time zone \"America/New_York\" is not a number of hours"},
        {{"--site", "42.44,,-5"}, "site: expected LATITUDE,LONGITUDE,TIMEZONE"},
        {{"--site", "nord,-76.25,-5"}, "site: latitude: \"nord\" is not a decimal number"},
    };
    for (const Cas& c : cas) {
        std::vector<std::string> a{"season", station, "--out", (dossier / "s").string()};
        a.insert(a.end(), c.options.begin(), c.options.end());
        const auto r = Lancer(a);
        EXPECT_EQ(r.code, 2) << c.options.back();
        EXPECT_TRUE(r.contient(c.message)) << c.options.back() << ": " << r.erreurs;
        EXPECT_EQ(r.erreurs.find('\n'), r.erreurs.size() - 1) << "one line";
        EXPECT_FALSE(fs::exists(dossier / "s")) << c.options.back();
    }
}

TEST_F(SortiesSûres, TextsFromFilesAreEscapedAndLinksEncoded) {
    // a code with an escape sequence, in a file whose name holds one
    std::string t = courte(400), avecCode;
    std::istringstream lignes(t);
    for (std::string l; std::getline(lignes, l);) avecCode += (avecCode.empty() ? l : l + "\x1b[2J") + "\n";
    const std::string nom = fichier("x\x1b]0;titre\x07#y.csv", avecCode);
    const auto r = Lancer({"season", nom, "--out", (dossier / "s").string()});
    ASSERT_EQ(r.code, 0) << r.erreurs;
    EXPECT_EQ(r.sortie.find('\x1b'), std::string::npos);
    EXPECT_NE(r.sortie.find("x\\x1b]0;titre\\x07#y"), std::string::npos) << "the name is shown, escaped";
    EXPECT_EQ(r.erreurs.find('\x1b'), std::string::npos);

    // two stations, one of a name with # and a byte that is not UTF-8
    const std::string bizarre = fichier("st#\xff.csv", courte(60));
    const auto ri = Lancer({"season", bizarre, station, "--out", (dossier / "réseau").string()});
    ASSERT_EQ(ri.code, 0) << ri.erreurs;
    const std::string index = lire(dossier / "réseau/index.html");
    EXPECT_NE(index.find("href=\"vimbo-season-st%23%FF-2022/rapport.html\""), std::string::npos) << index;
    EXPECT_NE(index.find("st#\\xff"), std::string::npos) << "the byte is shown escaped";
    EXPECT_EQ(index.find('\xff'), std::string::npos);
}

}  // namespace
