#include "frame/fichiers_surs.hpp"

#include <fcntl.h>
#include <link.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <system_error>

#include "frame/statut.hpp"

namespace QEL_Vimbo10 {

namespace fs = std::filesystem;

namespace {

constexpr int32_t accèsFichier = 75;  // path/file access error

std::mutex verrou;
std::optional<fs::path> dossierDonné;

std::string octal(mode_t m) {
    char b[16];
    std::snprintf(b, sizeof b, "%04o", static_cast<unsigned>(m & 07777));
    return b;
}

// Why a file or folder, as fstat describes it, could have been put or changed by another user;
// empty when it could not. A folder that others may write but with the sticky bit (/tmp) is
// safe to pass through: in it, only an entry's owner (or the folder's, or root) can rename or
// remove that entry, and the entry below is checked in its turn.
std::string raisonPropriétaire(const struct stat& s, bool dossier = false) {
    if (s.st_uid != 0 && s.st_uid != ::geteuid())
        return "it belongs to uid " + std::to_string(s.st_uid) + ", neither root nor the running user (uid " +
               std::to_string(::geteuid()) + ")";
    if ((s.st_mode & (S_IWGRP | S_IWOTH)) && !(dossier && (s.st_mode & S_ISVTX)))
        return "it is writable by its group or by other users (mode " + octal(s.st_mode) + ")";
    return {};
}

class DossierOuvert {
  public:
    explicit DossierOuvert(int fd) : fd_(fd) {}
    ~DossierOuvert() {
        if (fd_ >= 0) ::close(fd_);
    }
    DossierOuvert(const DossierOuvert&) = delete;
    DossierOuvert& operator=(const DossierOuvert&) = delete;
    int get() const noexcept { return fd_; }
    void remplacer(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

  private:
    int fd_;
};

}  // namespace

std::optional<fs::path> DonnerDossierDonnées(std::optional<fs::path> dossier) {
    const std::lock_guard<std::mutex> l(verrou);
    std::swap(dossier, dossierDonné);
    return dossier;
}

std::optional<fs::path> DossierDonnées() {
    {
        const std::lock_guard<std::mutex> l(verrou);
        if (dossierDonné) return dossierDonné;
    }
    // not for a program running with more rights than its user's (set-user-ID)
    const char* variable = ::secure_getenv("QEL_VIMBO10_DATA");
    if (!variable || !*variable) return std::nullopt;
    const fs::path dossier(variable);
    if (!dossier.is_absolute())
        throw Erreur(accèsFichier, "QEL_VIMBO10_DATA names the folder \"" + dossier.string() +
                                       "\", which is not an absolute path");
    return dossier;
}

fs::path DossierProgramme() {
    std::error_code e;
    const fs::path programme = fs::read_symlink("/proc/self/exe", e);
    if (e || !programme.is_absolute())
        throw Erreur(accèsFichier,
                     "the folder of the program's installation is unknown: /proc/self/exe cannot be read (" +
                         (e ? e.message() : "\"" + programme.string() + "\"") +
                         "); --data-dir DIR or QEL_VIMBO10_DATA names the folder of its files");
    return programme.parent_path();
}

fs::path DossierInstallé(const fs::path& programmesConstruction, const fs::path& construction,
                         const fs::path& depuisProgrammes) {
    const fs::path programmes = DossierProgramme();
    std::error_code e;
    if (fs::equivalent(programmes, programmesConstruction, e)) return construction;
    return (programmes / depuisProgrammes).lexically_normal();
}

void FichierSûr::refuser(std::string raison) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    état_ = État::refusé;
    raison_ = std::move(raison);
}

void FichierSûr::manquer() {
    état_ = État::absent;
    raison_ = "no such file";
}

FichierSûr::FichierSûr(const fs::path& chemin) : chemin_(chemin) {
    ouvrir(chemin);
}

void FichierSûr::ouvrir(const fs::path& chemin) {
    if (!chemin.is_absolute() || !chemin.has_filename())
        return refuser("its path is not that of a file from the root");
    std::error_code e;
    const fs::path dossier = fs::canonical(chemin.parent_path(), e);
    if (e) {
        if (e == std::errc::no_such_file_or_directory || e == std::errc::not_a_directory) return manquer();
        return refuser("its folder cannot be found: " + e.message());
    }
    chemin_ = dossier / chemin.filename();

    // From the root down, each folder opened from the one above it and checked on its
    // descriptor. A file missing is missing whatever the folders: that is said first.
    DossierOuvert d(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    fs::path parcouru = "/";
    std::string raisonDossier;
    const fs::path descente = dossier.relative_path();
    int erreur = errno;
    for (auto c = descente.begin();; ++c) {
        struct stat s {};
        if (d.get() < 0) {
            if (erreur == ENOENT) return manquer();
            return refuser("the folder " + parcouru.string() + " cannot be opened: " + std::strerror(erreur));
        }
        if (::fstat(d.get(), &s) != 0)
            return refuser("the folder " + parcouru.string() + " cannot be read: " + std::strerror(errno));
        if (!S_ISDIR(s.st_mode))
            return refuser("the folder " + parcouru.string() + " is " + GenreFichier(s.st_mode));
        // "it belongs to …", "it is writable …": said of the folder (the highest one)
        if (const std::string r = raisonPropriétaire(s, true); !r.empty() && raisonDossier.empty())
            raisonDossier = "the folder " + parcouru.string() + r.substr(2);
        if (c == descente.end()) break;
        parcouru /= *c;
        const int suivant = ::openat(d.get(), c->c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        erreur = errno;
        d.remplacer(suivant);
    }

    fd_ = ::openat(d.get(), chemin.filename().c_str(),
                   O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) {
        erreur = errno;
        if (erreur == ENOENT) return manquer();
        if (!raisonDossier.empty()) return refuser(raisonDossier);
        // O_NOFOLLOW on a link
        if (erreur == ELOOP) return refuser("it is a symbolic link");
        return refuser(std::string("it cannot be opened: ") + std::strerror(erreur));
    }
    if (!raisonDossier.empty()) return refuser(raisonDossier);
    struct stat s {};
    if (::fstat(fd_, &s) != 0) return refuser(std::string("it cannot be read: ") + std::strerror(errno));
    if (!S_ISREG(s.st_mode))
        return refuser(std::string("it is ") + GenreFichier(s.st_mode) + ", not a regular file");
    if (std::string r = raisonPropriétaire(s); !r.empty()) return refuser(std::move(r));
    taille_ = static_cast<std::uint64_t>(s.st_size);
    état_ = État::ouvert;
    raison_.clear();
}

FichierSûr::~FichierSûr() {
    if (fd_ >= 0) ::close(fd_);
}

const char* GenreFichier(mode_t m) noexcept {
    if (S_ISREG(m)) return "a regular file";
    if (S_ISDIR(m)) return "a folder";
    if (S_ISLNK(m)) return "a symbolic link";
    if (S_ISFIFO(m)) return "a FIFO";
    if (S_ISCHR(m) || S_ISBLK(m)) return "a device";
    if (S_ISSOCK(m)) return "a socket";
    return "a special file";
}

}  // namespace QEL_Vimbo10
