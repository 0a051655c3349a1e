// The files of the installation — the phenology database, vimbo's time-zone module — opened only
// when no other user can have put or changed them, a shared object only when it is whole, and
// the database looked for only where the installation or the user puts it: each case planted
// in a folder of its own under the build folder, whose path holds no folder others can write to.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "dossier_temporaire.hpp"
#include "frame/fichiers_surs.hpp"
#include "frame/statut.hpp"
#include "fruit/pheno_bbch.hpp"
#include "saison/installation.hpp"

using namespace QEL_Vimbo10;
namespace fs = std::filesystem;

namespace {

constexpr uid_t personne = 65534;  // "nobody"

// A folder of the test's own beside the test program: owned by the running user, mode 0700, on
// a path no one else can write to.
class DossierSûr {
  public:
    DossierSûr() {
        std::string modèle = (DossierProgramme() / "modules-test-XXXXXX").string();
        if (!::mkdtemp(modèle.data())) throw std::runtime_error("cannot create " + modèle);
        chemin_ = modèle;
    }
    ~DossierSûr() {
        std::error_code e;
        // a folder of another user's or without rights is still removed by its owner
        for (const auto& f : fs::recursive_directory_iterator(chemin_, e))
            if (!f.is_symlink()) fs::permissions(f.path(), fs::perms::owner_all, fs::perm_options::add, e);
        fs::remove_all(chemin_, e);
    }
    DossierSûr(const DossierSûr&) = delete;
    DossierSûr& operator=(const DossierSûr&) = delete;
    const fs::path& Chemin() const noexcept { return chemin_; }

  private:
    fs::path chemin_;
};

void écrire(const fs::path& p, const std::string& contenu) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << contenu;
}

void chmod(const fs::path& p, mode_t m) {
    ASSERT_EQ(::chmod(p.c_str(), m), 0) << p;
}

// chown to another user: only root can; the case is skipped otherwise.
bool àAutrui(const fs::path& p) {
    return ::geteuid() == 0 && ::lchown(p.c_str(), personne, personne) == 0;
}

struct CasFichier {
    const char* nom;
    // makes the case in the folder; returns the path to open, or nullopt to skip the case
    std::function<std::optional<fs::path>(const fs::path&)> planter;
    FichierSûr::État état;
    std::string raison;  // what the reason says (a part of it)
};

TEST(ModulesFichiers, AFileSomeoneElseCouldHavePutIsRefused) {
    const DossierSûr d;
    const fs::path f = "ModèlesPhéno.mdb";
    const std::vector<CasFichier> cas{
        {"a file of the running user, mode 0644",
         [&](const fs::path& r) { return écrire(r / f, "12345"), std::optional(r / f); },
         FichierSûr::État::ouvert, ""},
        {"world-writable",
         [&](const fs::path& r) {
             écrire(r / f, "x");
             chmod(r / f, 0666);
             return std::optional(r / f);
         },
         FichierSûr::État::refusé, "it is writable by its group or by other users (mode 0666)"},
        {"writable by its group",
         [&](const fs::path& r) {
             écrire(r / f, "x");
             chmod(r / f, 0620);
             return std::optional(r / f);
         },
         FichierSûr::État::refusé, "(mode 0620)"},
        {"owned by another user",
         [&](const fs::path& r) -> std::optional<fs::path> {
             écrire(r / f, "x");
             if (!àAutrui(r / f)) return std::nullopt;
             return r / f;
         },
         FichierSûr::État::refusé, "it belongs to uid 65534, neither root nor the running user"},
        {"a FIFO (the open neither waits for a writer nor passes)",
         [&](const fs::path& r) {
             EXPECT_EQ(::mkfifo((r / f).c_str(), 0644), 0);
             return std::optional(r / f);
         },
         FichierSûr::État::refusé, "it is a FIFO, not a regular file"},
        {"a symbolic link to a good file",
         [&](const fs::path& r) {
             écrire(r / "vrai", "x");
             fs::create_symlink("vrai", r / f);
             return std::optional(r / f);
         },
         FichierSûr::État::refusé, "it is a symbolic link"},
        {"a folder", [&](const fs::path& r) { return fs::create_directory(r / f), std::optional(r / f); },
         FichierSûr::État::refusé, "it is a folder, not a regular file"},
        {"missing", [&](const fs::path& r) { return std::optional(r / f); }, FichierSûr::État::absent,
         "no such file"},
        {"missing from a folder that is missing",
         [&](const fs::path& r) { return std::optional(r / "non" / f); }, FichierSûr::État::absent,
         "no such file"},
        {"in a world-writable folder",
         [&](const fs::path& r) {
             écrire(r / "partagé" / f, "x");
             chmod(r / "partagé", 0777);
             return std::optional(r / "partagé" / f);
         },
         FichierSûr::État::refusé, "/partagé is writable by its group or by other users (mode 0777)"},
        // the sticky bit lets no one else rename or remove the entries below: what is checked
        // is the file (or folder) under it
        {"our own file in a folder like /tmp (sticky, world-writable)",
         [&](const fs::path& r) {
             écrire(r / "tmp" / f, "12345");
             chmod(r / "tmp", 01777);
             return std::optional(r / "tmp" / f);
         },
         FichierSûr::État::ouvert, ""},
        {"another user's file in a folder like /tmp",
         [&](const fs::path& r) -> std::optional<fs::path> {
             écrire(r / "tmp" / f, "x");
             chmod(r / "tmp", 01777);
             if (!àAutrui(r / "tmp" / f)) return std::nullopt;
             return r / "tmp" / f;
         },
         FichierSûr::État::refusé, "belongs to uid 65534"},
        {"a world-writable folder below a sticky one",
         [&](const fs::path& r) {
             écrire(r / "tmp" / "ouvert" / f, "x");
             chmod(r / "tmp", 01777);
             chmod(r / "tmp" / "ouvert", 0777);
             return std::optional(r / "tmp" / "ouvert" / f);
         },
         FichierSûr::État::refusé, "/ouvert is writable by its group or by other users (mode 0777)"},
        {"in a folder of another user",
         [&](const fs::path& r) -> std::optional<fs::path> {
             écrire(r / "autrui" / f, "x");
             if (!àAutrui(r / "autrui")) return std::nullopt;
             return r / "autrui" / f;
         },
         FichierSûr::État::refusé, "/autrui belongs to uid 65534"},
        {"two levels below a world-writable folder: the highest one is named",
         [&](const fs::path& r) {
             écrire(r / "haut" / "bas" / f, "x");
             chmod(r / "haut", 0777);
             return std::optional(r / "haut" / "bas" / f);
         },
         FichierSûr::État::refusé, "/haut is writable"},
        {"missing from a world-writable folder: missing",
         [&](const fs::path& r) {
             fs::create_directory(r / "vide");
             chmod(r / "vide", 0777);
             return std::optional(r / "vide" / f);
         },
         FichierSûr::État::absent, "no such file"},
        {"a relative path", [&](const fs::path&) { return std::optional(fs::path("ModèlesPhéno.mdb")); },
         FichierSûr::État::refusé, "not that of a file from the root"},
    };
    int n = 0;
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const fs::path r = d.Chemin() / std::to_string(++n);
        fs::create_directory(r);
        const auto chemin = c.planter(r);
        if (!chemin) {
            std::cout << "[ SKIPPED  ] " << c.nom << ": needs root\n";
            continue;
        }
        const FichierSûr fichier(*chemin);
        EXPECT_EQ(fichier.état(), c.état) << fichier.Raison();
        EXPECT_NE(fichier.Raison().find(c.raison), std::string::npos) << fichier.Raison();
        EXPECT_EQ(fichier.Descripteur() >= 0, c.état == FichierSûr::État::ouvert);
        if (c.état == FichierSûr::État::ouvert) {
            EXPECT_EQ(fichier.Taille(), 5u);
        }
    }
}

// A build tree or an installation in a folder of one's own under /tmp works: the system's
// temporary folder is sticky, so no one else can replace what is in it.
TEST(ModulesFichiers, OurOwnFileUnderTheSystemsTemporaryFolderIsOpened) {
    const DossierTemporaire t;
    const fs::path système = fs::canonical(fs::temp_directory_path());
    struct stat s {};
    ASSERT_EQ(::stat(système.c_str(), &s), 0);
    if (!(s.st_mode & S_IWOTH) || !(s.st_mode & S_ISVTX)) GTEST_SKIP() << système << " is not like /tmp here";
    const fs::path f = t.Fichier("vimbo_fuseaux.so", "x");
    ::chmod(f.parent_path().c_str(), 0755);
    const FichierSûr ouvert(f);
    EXPECT_EQ(ouvert.état(), FichierSûr::État::ouvert) << ouvert.Raison();
}

TEST(ModulesFichiers, AFolderNamedThroughALinkIsOpenedByItsCanonicalPath) {
    const DossierSûr d;
    écrire(d.Chemin() / "vrai" / "f", "x");
    fs::create_directory_symlink("vrai", d.Chemin() / "lien");
    const FichierSûr f(d.Chemin() / "lien" / ".." / "lien" / "f");
    ASSERT_TRUE(f.Ouvert()) << f.Raison();
    EXPECT_EQ(f.Chemin(), fs::canonical(d.Chemin()) / "vrai" / "f");
}

std::string contenu(const fs::path& p) {
    std::ifstream i(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(i), {}};
}

// ---- Where the phenology database is looked for ------------------------------------------

// QEL_VIMBO10_DATA for the time of a test.
class Variable {
  public:
    explicit Variable(const char* valeur) {
        if (const char* v = ::getenv("QEL_VIMBO10_DATA")) ancienne_ = v;
        if (valeur)
            ::setenv("QEL_VIMBO10_DATA", valeur, 1);
        else
            ::unsetenv("QEL_VIMBO10_DATA");
    }
    ~Variable() {
        if (ancienne_)
            ::setenv("QEL_VIMBO10_DATA", ancienne_->c_str(), 1);
        else
            ::unsetenv("QEL_VIMBO10_DATA");
    }

  private:
    std::optional<std::string> ancienne_;
};

// The folder a host names, for the time of a test.
struct DossierDonné {
    explicit DossierDonné(const fs::path& d) : ancien(DonnerDossierDonnées(d)) {}
    ~DossierDonné() { DonnerDossierDonnées(ancien); }
    std::optional<fs::path> ancien;
};

TEST(ModulesFichiers, TheDatabaseFolderIsAbsoluteAndGivenByTheHostOrTheEnvironment) {
    const DossierSûr d;
    const fs::path dossier = fs::canonical(d.Chemin());
    {
        const Variable v(nullptr);
        const fs::path installé = DossierBibliothèque();
        EXPECT_TRUE(installé.is_absolute()) << installé;
        EXPECT_EQ(installé, fs::canonical(installé));
    }
    {
        SCOPED_TRACE("QEL_VIMBO10_DATA, named through \"..\"");
        const Variable v((dossier / ".." / dossier.filename()).c_str());
        EXPECT_EQ(DossierBibliothèque(), dossier.string());
    }
    {
        SCOPED_TRACE("the host's folder first");
        const Variable v("/nulle/part");
        const DossierDonné donné(dossier);
        EXPECT_EQ(DossierBibliothèque(), dossier.string());
    }
    for (const char* relatif : {".", "lib", "./qel_vimbo10"}) {
        SCOPED_TRACE(relatif);
        const Variable v(relatif);
        try {
            (void)DossierBibliothèque();
            ADD_FAILURE() << "a relative folder was taken";
        } catch (const Erreur& e) {
            EXPECT_EQ(e.numéro(), 75);
            EXPECT_NE(e.description().find("not an absolute path"), std::string::npos) << e.description();
        }
    }
}

// The check of an installation computes a day of BBCH phenology, which reads the database of the
// folder given: planted by someone else, it is refused, never read.
TEST(ModulesFichiers, APlantedPhenologyDatabaseIsRefused) {
    const Variable sans(nullptr);
    const std::string vraie = contenu(CheminBasePhéno(DossierBibliothèque()));
    ASSERT_FALSE(vraie.empty());
    const DossierSûr d;
    const fs::path base = fs::canonical(d.Chemin()) / nomBasePhéno;
    const struct {
        const char* nom;
        std::function<bool()> planter;  // false: the case needs root
        int numéro;
        std::string message;
    } cas[] = {
        {"a copy of the installed one", [&] { return écrire(base, vraie), true; }, 0, ""},
        {"world-writable",
         [&] {
             écrire(base, vraie);
             chmod(base, 0666);
             return true;
         },
         75,
         "phenology database " + base.string() +
             " is refused: it is writable by its group or by other users"},
        {"owned by another user", [&] { return écrire(base, vraie), àAutrui(base); }, 75,
         " is refused: it belongs to uid 65534"},
        {"a FIFO", [&] { return ::mkfifo(base.c_str(), 0644) == 0; }, 75, " is refused: it is a FIFO"},
        {"a symbolic link to a good copy",
         [&] {
             écrire(d.Chemin() / "vraie.mdb", vraie);
             fs::create_symlink("vraie.mdb", base);
             return true;
         },
         75, " is refused: it is a symbolic link"},
        {"missing", [] { return true; }, 53, "File not found: phenology database " + base.string()},
        // read, not mapped: the engine finds it damaged
        {"a copy cut in half", [&] { return écrire(base, vraie.substr(0, vraie.size() / 2)), true; }, 75,
         "cannot be read"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        std::error_code e;
        fs::remove(base, e);
        if (!c.planter()) {
            std::cout << "[ SKIPPED  ] " << c.nom << ": needs root\n";
            continue;
        }
        const DossierDonné donné(d.Chemin());
        try {
            const qel_saison::Installation i = qel_saison::VérifierInstallation();
            EXPECT_EQ(c.numéro, 0);
            EXPECT_EQ(i.basePhéno, base.string());
        } catch (const Erreur& x) {
            EXPECT_EQ(x.numéro(), c.numéro) << x.description();
            EXPECT_NE(x.description().find(c.message), std::string::npos) << x.description();
        }
    }
}

}  // namespace
