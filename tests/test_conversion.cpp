// vimbo convert and the batch of stations as a person meets them: an existing output kept unless
// --force says otherwise, Ctrl-C that ends a long read at once and leaves nothing behind, cells
// a spreadsheet would run written as text, an input that cannot be opened for want of
// descriptors reported as the system's failure, and a batch that goes on when the system gives
// it fewer threads or less memory. The interrupts and limits are those of a real vimbo process.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dossier_temporaire.hpp"
#include "saison/csv.hpp"
#include "saison/lot.hpp"
#include "saison/station.hpp"
#include "tests/saison_test.hpp"
#include "vimbo_test.hpp"

namespace {

namespace fs = std::filesystem;
using vimbo_test::Lancer;

const auto& lire = vimbo_test::Lire;

std::vector<std::string> noms(const fs::path& d) {
    std::vector<std::string> r;
    for (const auto& e : fs::directory_iterator(d)) r.push_back(e.path().filename().string());
    std::sort(r.begin(), r.end());
    return r;
}

// The bundled season with codeDonnée given by code(k) on row k (a cell already written as CSV).
std::string stationCodes(const std::function<std::string(std::size_t)>& code) {
    std::istringstream t(lire(saison_test::FichierStation()));
    std::string r, l;
    std::getline(t, l);
    r = l + "\n";
    for (std::size_t k = 0; std::getline(t, l); ++k) r += l.substr(0, l.rfind(',') + 1) + code(k) + "\n";
    return r;
}

// ---- The process ------------------------------------------------------------------------------

// The vimbo program built beside the tests.
std::string programme() {
    return (fs::read_symlink("/proc/self/exe").parent_path() / "vimbo").string();
}

struct Fin {
    int code = -1;   // the exit status, or -1 when a signal ended it
    int signal = 0;  // the signal that ended it
    std::string erreurs;
};

// A running vimbo: its standard error read by a thread while it runs.
class Processus {
  public:
    // enfant runs in the child before exec (limits, user); env replaces the environment's
    // ASAN_OPTIONS when not empty.
    Processus(const std::vector<std::string>& arguments, const std::function<void()>& enfant = {},
              const std::string& asan = "") {
        int tube[2];
        if (::pipe(tube) != 0) throw std::runtime_error("pipe");
        std::vector<std::string> a{programme()};
        a.insert(a.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& x : a) argv.push_back(x.data());
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork");
        if (pid_ == 0) {
            ::dup2(tube[1], 2);
            ::close(tube[0]);
            ::close(tube[1]);
            const int nul = ::open("/dev/null", O_RDWR);
            ::dup2(nul, 0);
            ::dup2(nul, 1);
            if (!asan.empty()) ::setenv("ASAN_OPTIONS", asan.c_str(), 1);
            if (enfant) enfant();
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(tube[1]);
        lecteur_ = std::thread([this, fd = tube[0]] {
            char b[4096];
            for (ssize_t n; (n = ::read(fd, b, sizeof b)) > 0;)
                erreurs_.append(b, static_cast<std::size_t>(n));
            ::close(fd);
        });
    }
    ~Processus() {
        if (pid_ > 0 && !fini_) {
            ::kill(pid_, SIGKILL);
            Attendre();
        }
    }
    pid_t Pid() const { return pid_; }
    // The bytes it has read so far (from /proc), or nothing once it is gone.
    std::optional<long long> Lus() const {
        std::ifstream f("/proc/" + std::to_string(pid_) + "/io");
        for (std::string l; std::getline(f, l);)
            if (l.rfind("rchar: ", 0) == 0) return std::stoll(l.substr(7));
        return std::nullopt;
    }
    Fin Attendre() {
        int statut = 0;
        ::waitpid(pid_, &statut, 0);
        fini_ = true;
        lecteur_.join();
        Fin f;
        f.erreurs = erreurs_;
        if (WIFEXITED(statut)) f.code = WEXITSTATUS(statut);
        if (WIFSIGNALED(statut)) f.signal = WTERMSIG(statut);
        return f;
    }

  private:
    pid_t pid_ = -1;
    bool fini_ = false;
    std::string erreurs_;
    std::thread lecteur_;
};

Fin exécuter(const std::vector<std::string>& arguments, const std::function<void()>& enfant = {},
             const std::string& asan = "") {
    Processus p(arguments, enfant, asan);
    return p.Attendre();
}

// ---- Cells a spreadsheet would take for formulas ------------------------------------------

TEST(CellulesTableur, FormulasAreWrittenAsTextAndNumbersAsTheyAre) {
    struct Cas {
        const char* texte;
        const char* écrit;  // the cell as the file has it
    };
    const Cas cas[] = {
        // formulas, and the calls of other programs a spreadsheet makes from them
        {"=HYPERLINK(\"http://x\",\"clic\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"clic\"\")\""},
        {"+cmd|' /C calc'!A0", "'+cmd|' /C calc'!A0"},
        {"@SUM(A1:A9)", "'@SUM(A1:A9)"},
        {"-A", "'-A"},
        {"=", "'="},
        {"@", "'@"},
        {"\tx", "'\tx"},
        {"\rx", "\"'\rx\""},
        // a number before the formula does not make it a number
        {"-2+3+cmd|' /C calc'!A0", "'-2+3+cmd|' /C calc'!A0"},
        {"+1)", "'+1)"},
        {"--5", "'--5"},
        {"-1e", "'-1e"},
        {"-.", "'-."},
        // numbers of either sign are numbers
        {"-5.2", "-5.2"},
        {"+3", "+3"},
        {"-.5", "-.5"},
        {"-5.", "-5."},
        {"-1e-3", "-1e-3"},
        {"+2E+5", "+2E+5"},
        {"-5,2", "\"-5,2\""},
        // a sign alone is a mark, not a formula; other text is as it was
        {"-", "-"},
        {"+", "+"},
        {"", ""},
        {"E", "E"},
        {"A=1", "A=1"},
        {" =1", " =1"},
        // written once: read back and written again, it stays as it is
        {"'=1+1", "'=1+1"},
    };
    for (const auto& c : cas) EXPECT_EQ(qel_saison::CelluleTableur(c.texte), c.écrit) << "[" << c.texte << "]";
}

class Formules : public AvecDossierTemporaire {
  protected:
    // (the code's text, as the input file writes it)
    const std::vector<std::pair<std::string, std::string>> codes{
        {"=HYPERLINK(\"http://x\",\"y\")", "\"=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        {"+cmd|' /C calc'!A0", "+cmd|' /C calc'!A0"},
        {"@SUM(A1)", "@SUM(A1)"},
        {"-A", "-A"},
        {"\tcmd", "\tcmd"},
        {"-5.2", "-5.2"},
        {"+3", "+3"},
        {"-", "-"},
        {"M", "M"},
    };
    // a code a day, the same for all of its hours
    const std::string station = fichier(
        "formules.csv", stationCodes([&](std::size_t k) { return codes[k / 24 % codes.size()].second; }));

    std::set<std::string> attendus() const {
        std::set<std::string> r;
        for (const auto& [code, cellule] : codes) r.insert(qel_saison::FormuleTableur(code) ? "'" + code : code);
        return r;
    }
    // The codes of a season's daily table that carries them (those of the station's days).
    std::set<std::string> codesDeSaison(const fs::path& d) const {
        const qel_saison::TableCSV t =
            qel_saison::LireFichierCSV((d / "clsTavelureStArnaud-VimboTavelureStArnaud.csv").string());
        const long c = t.Colonne("outputCodeDonnée");
        EXPECT_GE(c, 0);
        std::set<std::string> r;
        for (const auto& l : t.lignes) r.insert(l[static_cast<std::size_t>(c)]);
        return r;
    }
};

TEST_F(Formules, TheSeasonTablesAndTheConvertedFileHoldThemAsText) {
    // the season's tables
    auto r = Lancer({"season", station, "--out", (dossier / "direct").string(), "--no-html"});
    ASSERT_EQ(r.code, 0) << r.erreurs;
    EXPECT_EQ(codesDeSaison(dossier / "direct"), attendus());
    for (const auto& e : fs::directory_iterator(dossier / "direct"))
        for (const char* formule : {",=HYPERLINK", ",+cmd", ",@SUM", ",\"=HYPERLINK", ",-A"})
            EXPECT_EQ(lire(e.path()).find(formule), std::string::npos)
                << e.path().filename() << " " << formule;

    // convert's output, row by row
    const std::string converti = (dossier / "converti.csv").string();
    r = Lancer({"convert", station, "--out", converti});
    ASSERT_EQ(r.code, 0) << r.erreurs;
    const qel_saison::TableCSV t = qel_saison::LireFichierCSV(converti);
    ASSERT_EQ(t.lignes.size(), 8760u);
    const auto c = static_cast<std::size_t>(t.Colonne("codeDonnée"));
    for (std::size_t k = 0; k < t.lignes.size(); ++k) {
        const std::string& code = codes[k / 24 % codes.size()].first;
        ASSERT_EQ(t.lignes[k][c], qel_saison::FormuleTableur(code) ? "'" + code : code) << "row " << k;
    }
    // read back, a code made text is text: its season is the direct run's
    r = Lancer({"season", converti, "--out", (dossier / "relu").string(), "--no-html"});
    ASSERT_EQ(r.code, 0) << r.erreurs;
    EXPECT_EQ(codesDeSaison(dossier / "relu"), attendus());
}

// ---- convert and an existing output ------------------------------------------------------

class ConversionExistante : public AvecDossierTemporaire {
  protected:
    // the bundled season's first hours
    const std::string entrée = [] {
        const std::string t = lire(saison_test::FichierStation()).substr(0, 2000);
        return t.substr(0, t.rfind('\n') + 1);
    }();
    const std::string station = fichier("s.csv", entrée);
};

TEST_F(ConversionExistante, AFileIsReplacedOnlyWithForceAndNeverAnInput) {
    struct Cas {
        const char* quoi;
        std::function<fs::path()> préparer;  // the --out path
        bool forcer;
        int code;
        const char* message;
        bool remplacé;  // the path then holds the converted file
    };
    const auto àMoi = [&] { return fs::path(fichier("à_moi.csv", "mes données\n")); };
    const Cas cas[] = {
        {"an absent file", [&] { return dossier / "neuf.csv"; }, false, 0, "", true},
        {"a file of the user's", àMoi, false, 2,
         "à_moi.csv exists; convert leaves it as it is (--force replaces it)", false},
        {"the same with --force", àMoi, true, 0, "", true},
        {"an earlier output", [&] { return dossier / "neuf.csv"; }, false, 2, "--force replaces it", false},
        {"a link to the user's file",
         [&] {
             fs::create_symlink(fichier("cible.txt", "intacte\n"), dossier / "lien.csv");
             return dossier / "lien.csv";
         },
         false, 2, "lien.csv exists", false},
        {"the input", [&] { return fs::path(station); }, true, 2, "convert never writes over its input",
         false},
        {"a hard link to the input",
         [&] {
             fs::create_hard_link(station, dossier / "dur.csv");
             return dossier / "dur.csv";
         },
         true, 2, "convert never writes over its input", false},
    };
    for (const auto& c : cas) {
        const fs::path sortie = c.préparer();
        const std::string avant = fs::exists(sortie) ? lire(sortie) : "";
        std::vector<std::string> a{"convert", station, "--out", sortie.string()};
        if (c.forcer) a.push_back("--force");
        const auto r = Lancer(a);
        EXPECT_EQ(r.code, c.code) << c.quoi << "\n" << r.erreurs;
        EXPECT_TRUE(r.contient(c.message)) << c.quoi << "\n" << r.erreurs;
        if (c.remplacé) {
            EXPECT_TRUE(lire(sortie).starts_with("dateHeure,")) << c.quoi;
        } else {
            EXPECT_EQ(lire(sortie), avant) << c.quoi;
        }
        EXPECT_EQ(lire(station), entrée) << c.quoi << ": the input is never touched";
        for (const auto& n : noms(dossier))
            EXPECT_NE(n.front(), '.') << c.quoi << ": temporary file left: " << n;
    }
    EXPECT_EQ(lire(dossier / "cible.txt"), "intacte\n");
    EXPECT_TRUE(fs::is_symlink(dossier / "lien.csv"));
}

// ---- Ctrl-C on a large file ----------------------------------------------------------------

class Interruption : public ::testing::Test {
  protected:
    // Three million hourly rows from 1600 (about 150 MB): seconds of work for either command.
    static void SetUpTestSuite() {
        dossier_ = new DossierTemporaire;
        const fs::path f = dossier_->Chemin() / "grande.csv";
        std::FILE* s = std::fopen(f.c_str(), "wb");
        ASSERT_NE(s, nullptr);
        std::fputs(
            "dateHeure,températureMoyAir,températureMaxAir,températureMinAir,humiditéRelative,précipitations,"
            "débutPluieHeureMinute,radiationSolaire,températureSol5cm,codeDonnée\n",
            s);
        const qel_saison::Station& b = saison_test::Station();
        int an = 1600, jour = 0;
        for (std::size_t k = 0; k < 3'000'000; ++k) {
            const std::size_t r = k % 8760;
            if (r == 0 && k) ++an, jour = 0;
            const int mois = 1 + jour / (28 * 24) % 12, j = 1 + jour / 24 % 28, h = jour % 24;
            ++jour;
            std::fprintf(s, "%04d-%02d-%02dT%02d:00:00,%g,%g,%g,%g,0,0,%g,%g,\n", an, mois, j, h,
                         b.mesures.at("températureMoyAir")[r], b.mesures.at("températureMaxAir")[r],
                         b.mesures.at("températureMinAir")[r], b.mesures.at("humiditéRelative")[r],
                         b.mesures.at("radiationSolaire")[r], b.mesures.at("températureSol5cm")[r]);
        }
        ASSERT_EQ(std::fclose(s), 0);
    }
    static void TearDownTestSuite() {
        delete dossier_;
        dossier_ = nullptr;
    }
    static std::string grande() { return (dossier_->Chemin() / "grande.csv").string(); }
    static DossierTemporaire* dossier_;
    DossierTemporaire sorties;
};
DossierTemporaire* Interruption::dossier_ = nullptr;

TEST_F(Interruption, CtrlCOrATerminationEndsTheRunWithNothingWritten) {
    struct Cas {
        const char* commande;
        int signal;
    };
    for (const Cas c :
         {Cas{"convert", SIGINT}, Cas{"convert", SIGTERM}, Cas{"season", SIGINT}, Cas{"season", SIGTERM}}) {
        const fs::path cible =
            sorties.Chemin() / (std::string(c.commande) == "convert" ? "sortie.csv" : "saison");
        std::vector<std::string> a{c.commande, grande(), "--out", cible.string()};
        if (std::string(c.commande) == "season") a.push_back("--no-html");
        Processus p(a);
        // once it reads the file (its signal handler set long before)
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (std::optional<long long> lus;
             (lus = p.Lus()) && *lus < (4 << 20) && std::chrono::steady_clock::now() < limite;)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(::kill(p.Pid(), c.signal), 0);
        const Fin f = p.Attendre();
        EXPECT_EQ(f.signal, 0) << c.commande << ": ended by the signal itself";
        EXPECT_EQ(f.code, 130) << c.commande << "\n" << f.erreurs;
        EXPECT_NE(f.erreurs.find("interrupted"), std::string::npos) << f.erreurs;
        EXPECT_EQ(noms(sorties.Chemin()), std::vector<std::string>{})
            << c.commande << ": no output and no temporary file";
    }
    EXPECT_EQ(noms(dossier_->Chemin()), std::vector<std::string>{"grande.csv"});
}

// ---- An input the system cannot open -------------------------------------------------------

class Descripteurs : public AvecDossierTemporaire {};

TEST_F(Descripteurs, NoDescriptorLeftIsTheSystemsFailureNotTheInputs) {
#if defined(__SANITIZE_ADDRESS__)
    // the sanitizers check memory through a pipe of their own: with no descriptor left they
    // report faults that are not there
    GTEST_SKIP() << "needs descriptors the sanitizers' runtime takes";
#endif
    const std::string station = saison_test::FichierStation();
    fichier("dossier/s.csv", lire(station));
    const std::vector<std::vector<std::string>> commandes{
        {"season", station, "--out", (dossier / "s").string()},
        {"season", (dossier / "dossier").string(), "--out", (dossier / "d").string()},
        {"convert", station, "--out", (dossier / "c.csv").string()},
        {"run", "clsTavelureMills", "VimboTavelureMills", "--input", station},
    };
    for (const auto& a : commandes) {
        // in a child whose descriptors are all taken: the next one opened fails with EMFILE
        int tube[2];
        ASSERT_EQ(::pipe(tube), 0);
        const pid_t p = ::fork();
        ASSERT_GE(p, 0);
        if (p == 0) {
            ::close(tube[0]);
            const int libre = ::dup(0);
            ::close(libre);
            const rlimit limite{static_cast<rlim_t>(libre), static_cast<rlim_t>(libre)};
            ::setrlimit(RLIMIT_NOFILE, &limite);
            const auto r = Lancer(a);
            (void)!::write(tube[1], r.erreurs.data(), r.erreurs.size());
            ::_exit(r.code);
        }
        ::close(tube[1]);
        std::string erreurs;
        char b[512];
        for (ssize_t n; (n = ::read(tube[0], b, sizeof b)) > 0;)
            erreurs.append(b, static_cast<std::size_t>(n));
        ::close(tube[0]);
        int statut = 0;
        ASSERT_EQ(::waitpid(p, &statut, 0), p);
        ASSERT_TRUE(WIFEXITED(statut)) << a[0];
        EXPECT_EQ(WEXITSTATUS(statut), 1) << a[0] << " " << a[1] << "\n" << erreurs;
        EXPECT_NE(erreurs.find("Too many open files"), std::string::npos) << erreurs;
    }
    EXPECT_FALSE(fs::exists(dossier / "s"));
    EXPECT_FALSE(fs::exists(dossier / "c.csv"));
}

// ---- A batch with fewer threads or less memory than it asks for -------------------------

class LotContraint : public AvecDossierTemporaire {
  protected:
    void SetUp() override {
        // another user may read the stations and write the reports
        fs::permissions(dossier, fs::perms::all);
        for (int k = 0; k < 6; ++k)
            stations.push_back(
                fichier("s" + std::to_string(k) + ".csv", lire(saison_test::FichierStation())));
        for (const auto& s : stations)
            fs::permissions(s, fs::perms::owner_all | fs::perms::others_read | fs::perms::group_read);
    }
    std::vector<std::string> stations;
    // Every station's report folder written, complete.
    void tousÉcrits(const fs::path& sortie, const std::string& quoi) const {
        for (int k = 0; k < 6; ++k)
            EXPECT_TRUE(
                fs::exists(sortie / ("vimbo-season-s" + std::to_string(k) + "-2022") / "vimbo-manifest.txt"))
                << quoi << ": station " << k;
    }
};

// As a user who may have so many processes (threads) at a time. The limit counts every process
// of the user: each test process takes a user id of its own (one no account has), so that tests
// running side by side do not share the count.
std::function<void()> utilisateurLimité(rlim_t processus) {
    const auto uid = static_cast<uid_t>(200000 + ::getpid() % 100000);
    return [processus, uid] {
        ::setgroups(0, nullptr);
        if (::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(126);
        const rlimit l{processus, processus};
        ::setrlimit(RLIMIT_NPROC, &l);
    };
}

TEST_F(LotContraint, FewerThreadsThanAskedRunTheStationsOnThoseGiven) {
    if (::geteuid() != 0) GTEST_SKIP() << "the limit on a user's processes binds another user: needs root";
    // (another test's processes of that user may take some of the threads allowed)
    struct Cas {
        rlim_t processus;
        const char* langue;
        std::vector<const char*> avertissements;  // one of them
    };
    const Cas cas[] = {
        {1,
         "en",
         {"vimbo: warning: no thread could be started beside the main one (Resource temporarily "
          "unavailable): the stations run one at a time"}},
        {3, "en", {"vimbo: warning: the system gave only ", "vimbo: warning: no thread could be started"}},
        {3,
         "fr",
         {"vimbo: avertissement : le système n'a donné que ",
          "vimbo: avertissement : aucun fil d'exécution n'a pu être lancé à côté du principal"}},
    };
    int n = 0;
    for (const auto& c : cas) {
        const fs::path sortie = dossier / ("sorties" + std::to_string(n++));
        // (the leak check at the end would need a thread of its own)
        const Fin f = exécuter({"season", dossier.string(), "--out", sortie.string(), "--jobs", "6",
                                "--no-html", "--lang", c.langue},
                               utilisateurLimité(c.processus), "detect_leaks=0");
        EXPECT_EQ(f.signal, 0);
        EXPECT_EQ(f.code, 0) << f.erreurs;
        EXPECT_TRUE(std::any_of(c.avertissements.begin(), c.avertissements.end(), [&](const char* a) {
            return f.erreurs.find(a) != std::string::npos;
        })) << f.erreurs;
        tousÉcrits(sortie, c.langue);
    }
}

TEST(PourChaque, EveryIndexRunsOnceOnTheThreadsTheSystemGives) {
    if (::geteuid() != 0) GTEST_SKIP() << "the limit on a user's processes binds another user: needs root";
    // in a child, as a user allowed the process itself and one more thread
    const pid_t p = ::fork();
    ASSERT_GE(p, 0);
    if (p == 0) {
        utilisateurLimité(2)();
        std::vector<std::atomic<int>> fois(1000);
        std::string averti;
        qel_saison::PourChaque(
            fois.size(), 8, [&](std::size_t k) { ++fois[k]; }, [](std::size_t) { ::_exit(3); },
            [&](const qel_saison::Avertissement& a) { averti = a.en; });
        for (const auto& f : fois)
            if (f != 1) ::_exit(4);
        // (another test's processes of that user may have taken the one thread allowed)
        ::_exit(averti.starts_with("the system gave only 2 of the 8 threads asked for") ||
                        averti.starts_with("no thread could be started beside the main one")
                    ? 0
                    : 5);
    }
    int statut = 0;
    ASSERT_EQ(::waitpid(p, &statut, 0), p);
    ASSERT_TRUE(WIFEXITED(statut));
    EXPECT_EQ(WEXITSTATUS(statut), 0) << "3: interrupted, 4: an index run other than once, 5: the warning";
}

#if !defined(__SANITIZE_ADDRESS__)
// (the sanitizer's shadow memory takes more address space than any such limit)

std::function<void()> mémoireLimitée(rlim_t octets) {
    return [octets] {
        const rlimit l{octets, octets};
        ::setrlimit(RLIMIT_AS, &l);
    };
}

TEST_F(LotContraint, AStationOutOfMemoryIsThatStationsFailure) {
    // 64 MiB of address space: room for one station at a time, not for eight threads' stacks
    // beside it, nor for a station of 40 MB
    std::string grande = lire(saison_test::FichierStation());
    const std::string lignes = grande.substr(grande.find('\n') + 1);
    for (int an = 2023; grande.size() < (40 << 20); ++an) {
        std::string année = lignes;
        for (std::size_t p = 0; p < année.size(); p = année.find('\n', p) + 1)
            année.replace(p, 4, std::to_string(an));
        grande += année;
    }
    fichier("grande.csv", grande);
    const fs::path sortie = dossier / "sorties";
    const Fin f = exécuter(
        {"season", dossier.string(), "--out", sortie.string(), "--jobs", "8", "--no-html", "--lang", "en"},
        mémoireLimitée(64 << 20));
    EXPECT_EQ(f.signal, 0) << f.erreurs;
    EXPECT_EQ(f.code, 1) << f.erreurs;
    EXPECT_NE(f.erreurs.find("grande.csv: out of memory"), std::string::npos) << f.erreurs;
    EXPECT_NE(f.erreurs.find("vimbo: warning: "), std::string::npos) << "fewer threads, said so\n"
                                                                     << f.erreurs;
    tousÉcrits(sortie, "64 MiB");
    EXPECT_FALSE(fs::exists(sortie / "vimbo-season-grande-2022"));
}
#endif

}  // namespace
