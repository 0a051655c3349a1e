// What writing a report does to the places it writes, seen from outside: the program run as a
// process, stopped or killed at a chosen rename by a library loaded into it, and the folders
// read back. Only regular files and folders are ever replaced; a manifest names what the tool
// wrote and is never obeyed beyond that; a report is whole under its name at every instant;
// an interrupted run into the user's folder never leaves a manifest claiming a finished report;
// one run at a time writes a target; the leftovers of killed runs go, and nothing else does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "dossier_temporaire.hpp"
#include "tests/saison_test.hpp"
#include "vimbo_test.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using vimbo_test::Lancer;

const auto& lire = vimbo_test::Lire;

void écrire(const fs::path& p, const std::string& texte) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << texte;
}

using saison_test::Courte;
const auto& courte = Courte;

// Every file under a folder and what it holds, by relative path; folders as "name/".
using Instantané = std::map<std::string, std::string>;

Instantané instantané(const fs::path& d) {
    Instantané r;
    std::error_code e;
    if (!fs::exists(fs::symlink_status(d, e))) return r;
    for (const auto& f : fs::recursive_directory_iterator(d)) {
        const std::string nom = fs::relative(f.path(), d).string();
        if (f.is_symlink())
            r[nom] = "-> " + fs::read_symlink(f.path()).string();
        else if (f.is_directory())
            r[nom + "/"] = "";
        else if (f.is_regular_file())
            r[nom] = lire(f.path());
        else
            r[nom] = "(" + std::to_string(static_cast<int>(f.symlink_status().type())) + ")";
    }
    return r;
}

// What differs between two states of a folder, in a few words ("" when nothing does): the first
// name one has and the other has not or holds otherwise.
std::string écart(const Instantané& a, const Instantané& b) {
    for (const auto& [nom, texte] : a)
        if (!b.contains(nom))
            return nom + " only in the first";
        else if (b.at(nom) != texte)
            return nom + " differs";
    for (const auto& [nom, _] : b)
        if (!a.contains(nom)) return nom + " only in the second";
    return "";
}

// The tool's work entries left in a folder.
std::vector<std::string> restes(const fs::path& d) {
    std::vector<std::string> r;
    for (const auto& e : fs::directory_iterator(d))
        if (e.path().filename().string().starts_with(".vimbo-")) r.push_back(e.path().filename().string());
    return r;
}

std::string premièreLigne(const fs::path& p) {
    std::ifstream f(p);
    std::string l;
    std::getline(f, l);
    return l;
}

// The vimbo program as a process of its own, with the library that counts its renames loaded.
struct Processus {
    pid_t pid = -1;
    int erreurs = -1;  // the read end of its standard error
};

struct Fin {
    bool tué = false;  // ended by SIGKILL
    int code = -1;
    std::string erreurs;
    bool contient(const std::string& t) const { return erreurs.find(t) != std::string::npos; }
};

Processus démarrer(const std::vector<std::string>& arguments,
                   const std::map<std::string, std::string>& variables, const fs::path& dans) {
    std::vector<std::string> argv{QEL_VIMBO}, envp;
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::map<std::string, std::string> v = variables;
    v["LD_PRELOAD"] = QEL_RENOMMAGES;
    // the sanitizer's runtime accepts a library loaded ahead of it
    const char* asan = ::getenv("ASAN_OPTIONS");
    v["ASAN_OPTIONS"] = std::string(asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0";
    for (char** e = environ; *e; ++e) {
        const std::string s = *e;
        if (!v.contains(s.substr(0, s.find('=')))) envp.push_back(s);
    }
    for (const auto& [k, x] : v) envp.push_back(k + "=" + x);
    std::vector<char*> a, e;
    for (auto& s : argv) a.push_back(s.data());
    for (auto& s : envp) e.push_back(s.data());
    a.push_back(nullptr);
    e.push_back(nullptr);
    int tube[2];
    if (::pipe2(tube, O_CLOEXEC) != 0) return {};
    const pid_t p = ::fork();
    if (p == 0) {
        ::dup2(tube[1], 2);
        const int nul = ::open("/dev/null", O_WRONLY);
        ::dup2(nul, 1);
        if (!dans.empty() && ::chdir(dans.c_str()) != 0) ::_exit(126);
        ::execve(a[0], a.data(), e.data());
        ::_exit(127);
    }
    ::close(tube[1]);
    return {p, tube[0]};
}

Fin attendre(const Processus& p) {
    Fin f;
    char b[4096];
    for (ssize_t n; (n = ::read(p.erreurs, b, sizeof b)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        f.erreurs.append(b, static_cast<std::size_t>(n));
    }
    ::close(p.erreurs);
    int statut = 0;
    while (::waitpid(p.pid, &statut, 0) < 0 && errno == EINTR) {
    }
    f.tué = WIFSIGNALED(statut) && WTERMSIG(statut) == SIGKILL;
    f.code = WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
    return f;
}

Fin vimbo(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& variables = {},
          const fs::path& dans = {}) {
    return attendre(démarrer(arguments, variables, dans));
}

class ÉcrituresSûres : public AvecDossierTemporaire {};

// A target that exists and is not a regular file (nor a link, replaced itself) is refused, whoever
// writes it: the converted file, a single station's report, the index of a batch, a report's
// file in a folder of the user's.
TEST_F(ÉcrituresSûres, NothingButARegularFileOrAFolderIsEverReplaced) {
    const std::string station = fichier("a.csv", courte(100)), autre = fichier("b.csv", courte(60));
    enum class Nœud { FIFO, Appareil, Prise, Dossier };
    const auto créer = [](const fs::path& p, Nœud n) {
        fs::create_directories(p.parent_path());
        switch (n) {
            case Nœud::FIFO:
                return ::mkfifo(p.c_str(), 0644) == 0;
            case Nœud::Appareil:
                return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;  // as /dev/null
            case Nœud::Dossier:
                return fs::create_directory(p);
            case Nœud::Prise: {
                const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
                sockaddr_un a{};
                a.sun_family = AF_UNIX;
                if (p.string().size() >= sizeof a.sun_path) return false;
                std::strcpy(a.sun_path, p.c_str());
                const bool ok = ::bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
                ::close(s);
                return ok;
            }
        }
        return false;
    };
    struct Cas {
        Nœud nœud;
        const char* genre;
    };
    const Cas nœuds[] = {{Nœud::FIFO, "a FIFO"},
                         {Nœud::Appareil, "a device"},
                         {Nœud::Prise, "a socket"},
                         {Nœud::Dossier, "a folder"}};
    struct Écrivain {
        const char* nom;
        bool dossier;  // the node stands for a folder the report is written to
        std::vector<std::string> (*arguments)(const fs::path& lieu, const std::string& station,
                                              const std::string& autre);
        const char* cheminNœud;  // where the node is, under lieu
    };
    const Écrivain écrivains[] = {
        {"convert", false,
         [](const fs::path& l, const std::string& s, const std::string&) {
             return std::vector<std::string>{"convert", s, "--out", (l / "sortie.csv").string(), "--force"};
         },
         "sortie.csv"},
        {"season", true,
         [](const fs::path& l, const std::string& s, const std::string&) {
             return std::vector<std::string>{"season", s, "--out", (l / "rapport").string(), "--force"};
         },
         "rapport"},
        {"index", false,
         [](const fs::path& l, const std::string& s, const std::string& a) {
             return std::vector<std::string>{"season", s, a, "--out", l.string(), "--force"};
         },
         "index.html"},
        {"forced", false,
         [](const fs::path& l, const std::string& s, const std::string&) {
             return std::vector<std::string>{"season", s, "--out", l.string(), "--force"};
         },
         "rapport.html"},
    };
    int lieu = 0;
    for (const auto& é : écrivains)
        for (const auto& n : nœuds) {
            if (n.nœud == Nœud::Dossier && (é.dossier || std::string(é.nom) == "convert")) continue;
            const fs::path l = dossier / std::to_string(++lieu), chemin = l / é.cheminNœud;
            if (!créer(chemin, n.nœud)) {
                ADD_FAILURE() << "cannot make " << n.genre << " at " << chemin << ": "
                              << std::strerror(errno);
                continue;
            }
            écrire(l / "notes.txt", "à moi");
            const Instantané avant = instantané(l);
            const auto type = fs::symlink_status(chemin).type();
            const auto r = Lancer(é.arguments(l, station, autre));
            const std::string où = std::string(é.nom) + " over " + n.genre;
            // convert looks before it reads: refused as its option (exit 2), the write never begun
            const bool convertir = std::string(é.nom) == "convert";
            EXPECT_EQ(r.code, convertir ? 2 : 1) << où << ": " << r.erreurs;
            EXPECT_TRUE(
                r.contient(chemin.string() + (convertir ? " exists and is " : ": exists and is ") + n.genre))
                << où << ": " << r.erreurs;
            EXPECT_EQ(fs::symlink_status(chemin).type(), type) << où;
            if (é.dossier || std::string(é.nom) == "forced" || std::string(é.nom) == "convert") {
                EXPECT_EQ(écart(instantané(l), avant), "") << où << ": nothing else written";
            }
            EXPECT_TRUE(restes(l).empty()) << où;
        }
}

// A planted manifest: every name it lists must be a plain file of the folder before anything is
// removed; otherwise the run is refused, naming the entry, forced or not, and nothing changes.
TEST_F(ÉcrituresSûres, AManifestIsARecordNeverAnInstruction) {
    const std::string station = fichier("a.csv", courte(100));
    const fs::path victime = dossier / "victime.txt";
    struct Cas {
        std::string entrée;
        void (*préparer)(const fs::path& rapport, const fs::path& victime);
        const char* raison;
    };
    const Cas cas[] = {
        {"../victime.txt", [](const fs::path&, const fs::path&) {},
         "which is not a file name inside the folder"},
        {victime.string(), [](const fs::path&, const fs::path&) {},
         "which is not a file name inside the folder"},
        {"..", [](const fs::path&, const fs::path&) {}, "which is not a file name inside the folder"},
        {"sous/fichier.csv",
         [](const fs::path& r, const fs::path&) { écrire(r / "sous" / "fichier.csv", "précieux"); },
         "which is not a file name inside the folder"},
        {"sous", [](const fs::path& r, const fs::path&) { écrire(r / "sous" / "précieux.txt", "précieux"); },
         "a folder, which vimbo never writes"},
        {"lien", [](const fs::path& r, const fs::path& v) { fs::create_symlink(v, r / "lien"); },
         "a symbolic link, which vimbo never writes"},
        {"tube", [](const fs::path& r, const fs::path&) { ::mkfifo((r / "tube").c_str(), 0644); },
         "a FIFO, which vimbo never writes"},
    };
    int n = 0;
    for (const Cas& c : cas)
        for (const bool forcer : {false, true}) {
            écrire(victime, "intacte");
            const fs::path rapport = dossier / ("rapport" + std::to_string(++n));
            ASSERT_EQ(Lancer({"season", station, "--out", rapport.string()}).code, 0);
            c.préparer(rapport, victime);
            std::ofstream(rapport / "vimbo-manifest.txt", std::ios::app) << c.entrée << "\n";
            if (forcer) écrire(rapport / "notes.txt", "à moi");  // a folder of the user's, forced
            const Instantané avant = instantané(rapport);
            std::vector<std::string> a{"season", station, "--out", rapport.string(), "--no-html"};
            if (forcer) a.push_back("--force");
            const auto r = Lancer(a);
            const std::string où = c.entrée + (forcer ? " (forced)" : "");
            EXPECT_EQ(r.code, 1) << où << ": " << r.erreurs;
            EXPECT_TRUE(r.contient("its manifest lists \"" + c.entrée + "\", " + c.raison))
                << où << ": " << r.erreurs;
            EXPECT_EQ(lire(victime), "intacte") << où;
            EXPECT_EQ(écart(instantané(rapport), avant), "") << où;
            EXPECT_TRUE(restes(dossier).empty()) << où;
        }
}

// SIGKILL right after each rename a run makes, in turn: the report under its name is at every
// instant the old one or the new one, whole; where the file system cannot swap two folders and
// the run was killed between its two steps, the next run writing the report puts the old one
// back first (seen by killing that run right after its first rename); and a run to the end
// leaves the new reports and none of the leftovers.
TEST_F(ÉcrituresSûres, AReportIsWholeUnderItsNameWhereverItsRunIsKilled) {
    struct Cas {
        const char* nom;
        bool échange;  // the file system swaps two folders in one step
        bool lot;      // two stations and their index, or one station
    };
    const Cas cas[] = {{"one station", true, false},
                       {"a batch", true, true},
                       {"one station, two steps", false, false},
                       {"a batch, two steps", false, true}};
    for (const Cas& c : cas) {
        const fs::path lieu = dossier / c.nom, sortie = lieu / "sorties";
        const fs::path a = lieu / "entrée" / "a.csv", b = lieu / "entrée" / "b.csv";
        const auto données = [&](bool neuves) {
            écrire(a, courte(neuves ? 500 : 300));
            if (c.lot) écrire(b, courte(neuves ? 80 : 200));
        };
        // the old reports have a page; the new ones do not, so the old page must go
        const auto arguments = [&](bool neuves) {
            std::vector<std::string> r{"season", a.string()};
            if (c.lot) r.push_back(b.string());
            r.insert(r.end(), {"--out", sortie.string()});
            if (neuves) r.push_back("--no-html");
            return r;
        };
        std::map<std::string, std::string> env;
        if (!c.échange) env["VIMBO_TEST_SANS_ECHANGE"] = "1";
        données(false);
        ASSERT_EQ(vimbo(arguments(false), env).code, 0) << c.nom;
        const Instantané ancien = instantané(sortie);
        données(true);
        ASSERT_EQ(vimbo(arguments(true), env).code, 0) << c.nom;
        const Instantané neuf = instantané(sortie);
        ASSERT_NE(écart(ancien, neuf), "");

        // the parts that are each either old or new: a station's folder, the index
        std::vector<std::string> parties;
        for (const auto& [nom, _] : neuf)
            if (nom.ends_with("/") && nom.find('/') == nom.size() - 1) parties.push_back(nom);
        if (!c.lot) parties = {""};
        const auto partie = [](const Instantané& i, const std::string& p) {
            Instantané r;
            for (const auto& [nom, texte] : i)
                if (nom.starts_with(p) && (p.empty() || nom != p)) r[nom] = texte;
            return r;
        };
        const auto entier = [&](const std::string& quand) {
            const Instantané maintenant = instantané(sortie);
            for (const auto& p : parties) {
                const Instantané o = partie(ancien, p), x = partie(neuf, p);
                Instantané m = partie(maintenant, p);
                if (m.empty() && !c.échange) {
                    // between the two steps: the next run writing it (killed right after its first
                    // rename) puts the old report back
                    const fs::path station = p.empty() || p.starts_with("vimbo-season-a") ? a : b;
                    const Fin f = vimbo({"season", station.string(), "--out", (sortie / p).string()},
                                        {{"VIMBO_TEST_SANS_ECHANGE", "1"}, {"VIMBO_TEST_TUER_APRES", "1"}});
                    EXPECT_TRUE(f.tué) << f.erreurs;
                    m = partie(instantané(sortie), p);
                    EXPECT_EQ(écart(m, o), "") << c.nom << ", " << quand << ": the old report is back";
                }
                EXPECT_TRUE(m == o || m == x)
                    << c.nom << ", " << quand << ": " << (p.empty() ? "the report" : p)
                    << " is neither the old report nor the new one";
            }
            if (c.lot) {
                EXPECT_TRUE(maintenant.at("index.html") == ancien.at("index.html") ||
                            maintenant.at("index.html") == neuf.at("index.html"))
                    << quand;
            }
        };

        bool fini = false;
        int tués = 0;
        for (int n = 1; !fini && n < 100; ++n) {
            const std::string quand = "killed after rename " + std::to_string(n);
            données(false);
            ASSERT_EQ(vimbo(arguments(false), env).code, 0) << c.nom << ", " << quand;
            ASSERT_EQ(écart(instantané(sortie), ancien), "") << c.nom << ", " << quand;
            données(true);
            env["VIMBO_TEST_TUER_APRES"] = std::to_string(n);
            const Fin f = vimbo(arguments(true), env);
            env.erase("VIMBO_TEST_TUER_APRES");
            if (!f.tué) {
                EXPECT_EQ(f.code, 0) << f.erreurs;
                fini = true;
            } else {
                ++tués;
                entier(quand);
            }
            const Fin fin = vimbo(arguments(true), env);
            EXPECT_EQ(fin.code, 0) << c.nom << ", " << quand << ": " << fin.erreurs;
            EXPECT_EQ(écart(instantané(sortie), neuf), "")
                << c.nom << ", " << quand << ", then run to the end";
            EXPECT_TRUE(restes(lieu).empty()) << c.nom << ", " << quand << ": " << restes(lieu).front();
            if (c.lot) {
                EXPECT_TRUE(restes(sortie).empty())
                    << c.nom << ", " << quand << ": " << restes(sortie).front();
            }
        }
        EXPECT_TRUE(fini) << c.nom;
        EXPECT_GE(tués, c.lot ? 4 : 2) << c.nom << ": the runs were stopped at their renames";
    }
}

// A forced run writes into the user's folder file by file. Killed after any of its renames, the
// user's own files are intact and the manifest either describes a whole report (the old or the
// new) or says the report is incomplete while naming every file of the tool's there; a forced
// rerun then leaves exactly the new report beside the user's files.
TEST_F(ÉcrituresSûres, AForcedRunKilledAnywhereLeavesNoManifestClaimingAnUnfinishedReport) {
    const fs::path lieu = dossier / "à_moi", station = dossier / "entrée" / "a.csv";
    écrire(lieu / "notes.txt", "mes notes");
    écrire(lieu / "events.csv", "mes événements");  // a name the report's files take, forced
    const auto lancer = [&](bool neuves, std::map<std::string, std::string> env = {}) {
        écrire(station, courte(neuves ? 500 : 300));
        std::vector<std::string> a{"season", station.string(), "--out", lieu.string(), "--force"};
        if (neuves) a.push_back("--no-html");
        return vimbo(a, env);
    };
    ASSERT_EQ(lancer(false).code, 0);
    const Instantané ancien = instantané(lieu);
    ASSERT_TRUE(ancien.contains("rapport.html"));
    ASSERT_EQ(lancer(true).code, 0);
    const Instantané neuf = instantané(lieu);
    ASSERT_FALSE(neuf.contains("rapport.html")) << "the old report's page went with it";
    ASSERT_EQ(neuf.at("notes.txt"), "mes notes");

    bool fini = false;
    int tués = 0;
    for (int n = 1; !fini && n < 200; ++n) {
        const std::string quand = "killed after rename " + std::to_string(n);
        ASSERT_EQ(lancer(false).code, 0) << quand;
        ASSERT_EQ(écart(instantané(lieu), ancien), "") << quand;
        const Fin f = lancer(true, {{"VIMBO_TEST_TUER_APRES", std::to_string(n)}});
        fini = !f.tué;
        tués += f.tué;
        const Instantané m = instantané(lieu);
        EXPECT_EQ(m.at("notes.txt"), "mes notes") << quand;
        const std::string enTête = premièreLigne(lieu / "vimbo-manifest.txt");
        if (enTête == "vimbo season") {
            EXPECT_TRUE(m == ancien || m == neuf) << quand << ": a manifest of a whole report over a mix";
        } else {
            EXPECT_EQ(enTête, "vimbo season, incomplete") << quand;
            std::set<std::string> listés;
            std::istringstream t(m.at("vimbo-manifest.txt"));
            for (std::string l; std::getline(t, l);) listés.insert(l);
            for (const auto& [nom, _] : m)
                if (nom != "notes.txt" && nom != "vimbo-manifest.txt") {
                    EXPECT_TRUE(listés.contains(nom)) << quand << ": " << nom << " is not named";
                }
        }
        if (f.tué) {
            const Fin refus = vimbo({"season", station.string(), "--out", lieu.string(), "--no-html"});
            EXPECT_EQ(refus.code, 1) << quand << ": the folder is still the user's";
            EXPECT_TRUE(refus.contient("notes.txt\" that vimbo did not write")) << refus.erreurs;
        }
        EXPECT_EQ(lancer(true).code, 0) << quand;
        EXPECT_EQ(écart(instantané(lieu), neuf), "") << quand << ", then rerun";
        EXPECT_TRUE(restes(dossier).empty()) << quand;
    }
    EXPECT_TRUE(fini);
    EXPECT_GE(tués, 30) << "a run stopped at each of its renames: the manifest twice, each file";
}

// While a run writes a target, a second run on that target is told so and changes nothing; a run
// on another target beside it goes ahead and leaves the first run's work alone.
TEST_F(ÉcrituresSûres, ASecondRunOnATargetIsToldAnotherRunIsWritingThere) {
    const std::string station = fichier("entrée/a.csv", courte(200));
    const fs::path sortie = dossier / "sorties";
    const Processus premier =
        démarrer({"season", station, "--out", sortie.string()}, {{"VIMBO_TEST_ARRETER_APRES", "1"}}, {});
    int statut = 0;
    ASSERT_EQ(::waitpid(premier.pid, &statut, WUNTRACED), premier.pid);
    ASSERT_TRUE(WIFSTOPPED(statut)) << "stopped in the middle of its work";

    const Fin second = vimbo({"season", station, "--out", sortie.string()});
    EXPECT_EQ(second.code, 1);
    EXPECT_TRUE(second.contient(sortie.string() + ": another vimbo run is writing there")) << second.erreurs;
    EXPECT_FALSE(fs::exists(sortie));

    const Fin ailleurs = vimbo({"season", station, "--out", (dossier / "autres").string()});
    EXPECT_EQ(ailleurs.code, 0) << ailleurs.erreurs;

    ::kill(premier.pid, SIGCONT);
    const Fin fin = attendre(premier);
    EXPECT_EQ(fin.code, 0) << fin.erreurs;
    EXPECT_EQ(premièreLigne(sortie / "vimbo-manifest.txt"), "vimbo season");
    EXPECT_TRUE(restes(dossier).empty());
}

// A folder named with a trailing slash or as "." is the folder itself; an existing empty folder
// is written into and keeps its permissions; a station's name as long as the file system allows
// still gets its folder.
TEST_F(ÉcrituresSûres, FoldersAreWrittenAsTheUserNamedThem) {
    const std::string station = fichier("entrée/a.csv", courte(100));
    const auto rapport = [](const fs::path& d) {
        return premièreLigne(d / "vimbo-manifest.txt") == "vimbo season" && fs::exists(d / "rapport.html");
    };
    struct Cas {
        const char* nom;
        const char* out;      // the --out given, from the folder the run is in
        const char* dossier;  // the report's folder
        mode_t droits;        // 0: the folder does not exist before
    };
    const Cas cas[] = {
        {"a trailing slash", "r/", "r", 0},
        {"a trailing slash, an empty folder", "r/", "r", 0755},
        {"a folder's dot", "r/.", "r", 0750},
        {"the current folder", ".", "", 0700},
        {"an empty folder of its own permissions", "r", "r", 0710},
        {"a read-only empty folder", "r", "r", 0555},
    };
    int n = 0;
    for (const Cas& c : cas) {
        const fs::path ici = dossier / ("lieu" + std::to_string(++n)), cible = ici / c.dossier;
        fs::create_directories(ici);
        if (c.droits) {
            fs::create_directories(cible);
            ::chmod(cible.c_str(), c.droits);
        }
        struct stat avant {};
        ::stat(cible.c_str(), &avant);
        const Fin f = vimbo({"season", station, "--out", c.out}, {}, ici);
        if (c.droits == 0555 && ::geteuid() != 0) {
            // not the user's to write: refused, the folder as it was
            EXPECT_EQ(f.code, 1) << c.nom;
            EXPECT_TRUE(f.contient("Permission denied")) << c.nom << ": " << f.erreurs;
            EXPECT_TRUE(fs::is_empty(cible)) << c.nom;
        } else {
            EXPECT_EQ(f.code, 0) << c.nom << ": " << f.erreurs;
            EXPECT_TRUE(rapport(cible)) << c.nom;
        }
        for (int fois = 0; c.droits && fois < 2; ++fois) {
            struct stat après {};
            ASSERT_EQ(::stat(cible.c_str(), &après), 0) << c.nom;
            EXPECT_EQ(après.st_mode & 07777, c.droits) << c.nom << (fois ? ", after a rerun" : "");
            if (fois == 0) {
                EXPECT_EQ(après.st_ino, avant.st_ino) << c.nom << ": the user's folder itself";
            }
            if (fois == 0 && f.code == 0) {
                EXPECT_EQ(vimbo({"season", station, "--out", c.out}, {}, ici).code, 0);
            }
        }
        EXPECT_TRUE(restes(ici).empty()) << c.nom;
        EXPECT_TRUE(restes(dossier).empty()) << c.nom;
        ::chmod(cible.c_str(), 0755);
    }

    // "vimbo-season-", the name, "-2022": 255 bytes, the most a name may have here
    const std::string nom(255 - 13 - 5, 'n');
    const std::string long_ = fichier("long/" + nom + ".csv", courte(100));
    for (int fois = 0; fois < 2; ++fois) {
        const Fin f = vimbo({"season", long_}, {}, dossier / "long");
        EXPECT_EQ(f.code, 0) << f.erreurs;
        EXPECT_TRUE(rapport(dossier / "long" / ("vimbo-season-" + nom + "-2022")));
        EXPECT_TRUE(restes(dossier / "long").empty());
    }
}

// A run removes what killed runs left beside its targets only when it can prove the tool made it
// and no live run holds it; the rest stays, whatever its name.
TEST_F(ÉcrituresSûres, OnlyLeftoversProvablyTheToolsAreRemoved) {
    const std::string station = fichier("entrée/a.csv", courte(100));
    const fs::path lieu = dossier / "lieu";
    const std::string d = ".vimbo-0123456789abcdef";
    struct Cas {
        std::string nom;
        std::map<std::string, std::string> fichiers;  // a name ending in "/" is a folder
        bool retiré;
    };
    const Cas cas[] = {
        {d + ".new.AAAAAA", {{"vimbo-manifest.txt", "vimbo season, incomplete\n"}, {"x.csv", "1"}}, true},
        {d + ".new.BBBBBB", {{"vimbo-manifest.txt", "vimbo season\nx.csv\n"}, {"x.csv", "1"}}, true},
        {d + ".new.CCCCCC", {}, true},
        {d + ".new.JJJJJJ", {{"vimbo-manifest.txt", ""}}, true},  // killed as it began
        {d + ".tmp.DDDDDD", {{"", "à moitié"}}, true},
        {d + ".lock", {{"", ""}}, true},
        {d + ".new.EEEEEE", {{"vimbo-manifest.txt", "vimbo season, incomplete\n"}, {"sous/", ""}}, false},
        {d + ".new.FFFFFF", {{"notes.txt", "à moi"}}, false},
        {d + ".new.GGGGGG", {{"vimbo-manifest.txt", "vimbo season\nx.csv\n"}, {"y.csv", "à moi"}}, false},
        {d + ".old.HHHHHH", {{"vimbo-manifest.txt", "vimbo season\nx.csv\n"}, {"x.csv", "1"}}, false},
        {".vimbo-à-moi", {{"", "à moi"}}, false},
        {".vimbo-0123456789ABCDEF.tmp.IIIIII", {{"", "à moi"}}, false},
    };
    for (const Cas& c : cas) {
        const fs::path p = lieu / c.nom;
        if (c.fichiers.contains("")) {
            écrire(p, c.fichiers.at(""));
            continue;
        }
        fs::create_directories(p);
        for (const auto& [f, texte] : c.fichiers)
            f.ends_with("/") ? (void)fs::create_directories(p / f) : écrire(p / f, texte);
    }
    // (the old report set aside above is another target's: it is that target's run that may put it back)
    const Fin f = vimbo({"season", station, "--out", (lieu / "rapport").string()});
    ASSERT_EQ(f.code, 0) << f.erreurs;
    for (const Cas& c : cas) EXPECT_EQ(!fs::exists(fs::symlink_status(lieu / c.nom)), c.retiré) << c.nom;
}

}  // namespace
