// A station file of many years: one season per year, each in its own folder as `--year` would
// write it, never one window over the years (whose hours would outgrow the models' 16-bit
// series); and a computation that fails leaves its header and status, not a row per hour.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dossier_temporaire.hpp"
#include "tests/saison_test.hpp"
#include "vimbo_test.hpp"

namespace {

namespace fs = std::filesystem;
using vimbo_test::Lancer;

// The bundled 2022 hours repeated for each year from `premier` to `dernier` (29 February a copy
// of the 28th): a file of that many full seasons.
std::string années(int premier, int dernier) {
    std::istringstream t(vimbo_test::Lire(saison_test::FichierStation()));
    std::string entête, l;
    std::getline(t, entête);
    std::vector<std::string> lignes;
    while (std::getline(t, l))
        if (!l.empty()) lignes.push_back(l.substr(4));  // "-MM-DDT…" onwards
    std::string r = entête + "\n";
    for (int a = premier; a <= dernier; ++a) {
        const bool bissextile = a % 4 == 0 && (a % 100 != 0 || a % 400 == 0);
        std::string février;  // the 28th's rows, for the 29th
        for (const auto& x : lignes) {
            if (x.compare(0, 6, "-02-28") == 0) février += std::to_string(a) + "-02-29" + x.substr(6) + "\n";
            if (bissextile && x.compare(0, 12, "-03-01T00:00") == 0) r += février;
            r += std::to_string(a) + x + "\n";
        }
    }
    return r;
}

std::set<std::string> fichiers(const fs::path& dossier) {
    std::set<std::string> r;
    for (const auto& f : fs::directory_iterator(dossier)) r.insert(f.path().filename().string());
    return r;
}

// The number of lines of a file's text.
std::size_t lignes(const std::string& t) {
    std::size_t n = 0;
    for (char c : t) n += c == '\n';
    return n;
}

class SaisonsAnnuelles : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dossier_ = new DossierTemporaire;
        dixAns_ = dossier_->Fichier("station.csv", années(2013, 2022));
    }
    static void TearDownTestSuite() {
        delete dossier_;
        dossier_ = nullptr;
    }
    static fs::path Dossier() { return dossier_->Chemin(); }
    static inline DossierTemporaire* dossier_ = nullptr;
    static inline std::string dixAns_;
};

TEST_F(SaisonsAnnuelles, TenYearsRunTenSeasonsEachAsItsYearAloneWould) {
    const fs::path parent = Dossier() / "dix";
    const auto r = Lancer({"season", dixAns_, "--site", "42.44,-76.25,-5", "--out", parent.string()});
    ASSERT_EQ(r.code, 0) << r.erreurs;
    // the bundled year alone, for the files every season must hold
    const fs::path seule = Dossier() / "seule";
    ASSERT_EQ(Lancer({"season", saison_test::FichierStation(), "--site", "42.44,-76.25,-5", "--out",
                      seule.string()})
                  .code,
              0);
    const std::set<std::string> attendus = fichiers(seule);
    ASSERT_GT(attendus.size(), 30u);
    const std::string index = vimbo_test::Lire(parent / "index.html");
    for (int a = 2013; a <= 2022; ++a) {
        const std::string nom = "vimbo-season-station-" + std::to_string(a);
        SCOPED_TRACE(nom);
        ASSERT_TRUE(fs::is_directory(parent / nom));
        // every computation ran, from its year's season start to no later than the next one's
        EXPECT_EQ(fichiers(parent / nom), attendus);
        const std::string suivante = std::to_string(a + 1) + "-03-01";
        for (const char* f : {"clsTavelureQelVorp-VimboTavelureQelVorp.csv",
                              "clsBrunisVasculaire-VimboBrunisVasculaire.csv"}) {
            const std::string c = vimbo_test::Lire(parent / nom / f);
            EXPECT_EQ(c.substr(c.find('\n') + 1, 10), std::to_string(a) + "-03-01") << f;
            EXPECT_LT(c.substr(c.rfind('\n', c.size() - 2) + 1, 10), suivante) << f;
        }
        EXPECT_NE(index.find("href=\"" + nom + "/rapport.html\""), std::string::npos);
        EXPECT_NE(r.sortie.find("Saison " + std::to_string(a) + " — station"), std::string::npos);
    }
    EXPECT_EQ(fichiers(parent).size(), 11u);  // the ten folders and the index page
    // a season of the long file is the season that --year writes, byte for byte, the
    // leap year's included
    const fs::path an = Dossier() / "2016";
    ASSERT_EQ(
        Lancer({"season", dixAns_, "--site", "42.44,-76.25,-5", "--year", "2016", "--out", an.string()}).code,
        0);
    EXPECT_EQ(fichiers(an), attendus);  // --year: the folder named, no parent
    for (const auto& f : attendus)
        EXPECT_EQ(vimbo_test::Lire(an / f), vimbo_test::Lire(parent / "vimbo-season-station-2016" / f)) << f;
}

TEST_F(SaisonsAnnuelles, AFailedComputationKeepsItsHeaderAndItsStatusInEveryYear) {
    // a latitude no phenology can take: the bud-stage model fails on every year
    const fs::path parent = Dossier() / "échec";
    const auto r = Lancer(
        {"season", dixAns_, "--site", "95,-76.25,-5", "--out", parent.string(), "--no-html", "--lang", "en"});
    EXPECT_EQ(r.code, 1) << r.erreurs;
    EXPECT_NE(r.erreurs.find("a computation failed"), std::string::npos) << r.erreurs;
    for (int a = 2013; a <= 2022; ++a) {
        const fs::path d = parent / ("vimbo-season-station-" + std::to_string(a));
        const std::string raté =
            vimbo_test::Lire(d / "clsPhénoMcIntoshBBCH-VimboPhénoMcIntoshBBCH.failed.csv");
        SCOPED_TRACE(raté);
        ASSERT_EQ(lignes(raté), 2u);
        const std::string entête = raté.substr(0, raté.find('\n'));
        const std::string statut = raté.substr(entête.size() + 1);
        EXPECT_EQ(statut.rfind("failed: statut ", 0), 0u);
        // as many cells as the header: the status, then an empty cell for each output
        EXPECT_EQ(std::count(statut.begin(), statut.end(), ','),
                  std::count(entête.begin(), entête.end(), ','));
        EXPECT_FALSE(fs::exists(d / "clsPhénoMcIntoshBBCH-VimboPhénoMcIntoshBBCH.csv"));
        // the others ran as ever
        EXPECT_TRUE(fs::exists(d / "clsTavelureQelVorp-VimboTavelureQelVorp.csv"));
    }
}

TEST_F(SaisonsAnnuelles, OneSeasonStaysOneFolderAndABiofixCountsForItsOwnYear) {
    // rows from June to the next May reach two seasons; a biofix is the start of its own
    // year's season only
    std::istringstream t(années(2021, 2022));
    std::string l, texte;
    std::getline(t, texte);
    texte += "\n";
    while (std::getline(t, l))
        if (l >= "2021-06" && l < "2022-06") texte += l + "\n";
    const std::string fichier = Dossier() / "deux" / "juin.csv";
    fs::create_directories(fs::path(fichier).parent_path());
    std::ofstream(fichier) << texte;
    const fs::path parent = Dossier() / "deux" / "r";
    const auto r = Lancer({"season", fichier, "--site", "42.44,-76.25,-5", "--out", parent.string(),
                           "--no-html", "--biofix", "clsTavelureMills=2021-06-10"});
    ASSERT_EQ(r.code, 0) << r.erreurs;
    EXPECT_EQ(fichiers(parent), (std::set<std::string>{"vimbo-season-juin-2021", "vimbo-season-juin-2022"}));
    const auto premierJour = [&](const char* année) {
        const std::string c = vimbo_test::Lire(parent / ("vimbo-season-juin-" + std::string(année)) /
                                               "clsTavelureMills-VimboTavelureMills.csv");
        return c.substr(c.find('\n') + 1, 10);
    };
    EXPECT_EQ(premierJour("2021"), "2021-06-10");
    EXPECT_EQ(premierJour("2022"), "2022-03-01");
    // a single year's rows: one folder, at --out itself, as before
    const fs::path seule = Dossier() / "une";
    ASSERT_EQ(Lancer({"season", saison_test::FichierStation(), "--site", "42.44,-76.25,-5", "--out",
                      seule.string(), "--no-html"})
                  .code,
              0);
    EXPECT_TRUE(fs::exists(seule / "events.csv"));
}

}  // namespace
