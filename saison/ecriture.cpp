#include "saison/ecriture.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <utility>

#include "frame/fichiers_surs.hpp"

namespace fs = std::filesystem;

namespace qel_saison {

namespace {

[[noreturn]] void faute(const fs::path& chemin, const std::string& quoi, int numéro) {
    throw ErreurÉcriture(chemin.string() + ": " + quoi + ": " + std::strerror(numéro));
}

[[noreturn]] void refus(const std::string& message) {
    throw ErreurÉcriture(message);
}

void vérifierArrêt() {
    if (ArrêtDemandé().load()) throw ErreurÉcriture("interrupted");
}

// An open descriptor, closed with its owner.
class Descripteur {
  public:
    explicit Descripteur(int fd = -1) noexcept : fd_(fd) {}
    ~Descripteur() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descripteur(const Descripteur&) = delete;
    Descripteur& operator=(const Descripteur&) = delete;
    int get() const noexcept { return fd_; }
    int libérer() noexcept { return std::exchange(fd_, -1); }
    explicit operator bool() const noexcept { return fd_ >= 0; }

  private:
    int fd_;
};

// What a directory entry is, in the words of a message.

// Writes all of contenu to an open descriptor; errno on failure.
bool écrireTout(int fd, std::string_view contenu) {
    const char* p = contenu.data();
    std::size_t reste = contenu.size();
    while (reste > 0) {
        const ssize_t n = ::write(fd, p, reste);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        reste -= static_cast<std::size_t>(n);
    }
    return true;
}

// The same, then closes the descriptor.
bool toutÉcrire(int fd, std::string_view contenu) {
    if (!écrireTout(fd, contenu)) {
        const int e = errno;
        ::close(fd);
        errno = e;
        return false;
    }
    return ::close(fd) == 0;
}

// The permissions a new folder gets (read once, before any thread writes: umask can only be
// read by setting it).
const mode_t droitsDossier = [] {
    const mode_t m = ::umask(0);
    ::umask(m);
    return static_cast<mode_t>(0777 & ~m);
}();

timespec maintenant() {
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return t;
}

bool antérieur(const struct stat& st, const timespec& t) {
    return st.st_mtim.tv_sec < t.tv_sec || (st.st_mtim.tv_sec == t.tv_sec && st.st_mtim.tv_nsec < t.tv_nsec);
}

// The work entries of a target are named from a digest of its name rather than the name itself,
// so that they stay short whatever the target's length (a name may take all the bytes the file
// system allows), and a run knows which of them belong to the target it writes:
//   .vimbo-DIGEST.lock         the lock of a run writing the target
//   .vimbo-DIGEST.new.XXXXXX   a report folder being written (or the old one, swapped out)
//   .vimbo-DIGEST.old.XXXXXX   the old report moved aside, where two folders cannot be swapped
//   .vimbo-DIGEST.tmp.XXXXXX   a file being written
constexpr std::string_view préfixeTravail = ".vimbo-";
constexpr std::size_t longueurEmpreinte = 16;

std::string empreinte(std::string_view nom) {
    std::uint64_t h = 14695981039346656037ull;  // 64-bit FNV-1a
    for (const unsigned char c : nom) {
        h ^= c;
        h *= 1099511628211ull;
    }
    static constexpr char chiffres[] = "0123456789abcdef";
    std::string r(longueurEmpreinte, '0');
    for (std::size_t k = longueurEmpreinte; k-- > 0; h >>= 4) r[k] = chiffres[h & 15];
    return r;
}

std::string nomTravail(const std::string& empreinte, const char* sorte) {
    return std::string(préfixeTravail) + empreinte + sorte;
}

enum class Sorte { Aucune, Verrou, Travail, Ancien, Temporaire };

// Which of the tool's work entries a name is, and the digest of its target.
Sorte sorteDe(std::string_view nom, std::string& digest) {
    if (!nom.starts_with(préfixeTravail)) return Sorte::Aucune;
    nom.remove_prefix(préfixeTravail.size());
    if (nom.size() < longueurEmpreinte ||
        !std::all_of(nom.begin(), nom.begin() + longueurEmpreinte,
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))
        return Sorte::Aucune;
    digest = std::string(nom.substr(0, longueurEmpreinte));
    nom.remove_prefix(longueurEmpreinte);
    if (nom == ".lock") return Sorte::Verrou;
    if (nom.size() != 11) return Sorte::Aucune;
    const std::string_view s = nom.substr(0, 5);
    return s == ".new."   ? Sorte::Travail
           : s == ".old." ? Sorte::Ancien
           : s == ".tmp." ? Sorte::Temporaire
                          : Sorte::Aucune;
}

// The names in a folder, in order.
std::vector<std::string> entrées(int dossier) {
    std::vector<std::string> r;
    const int fd = ::openat(dossier, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return r;
    DIR* d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return r;
    }
    while (const dirent* e = ::readdir(d)) {
        const std::string_view n = e->d_name;
        if (n != "." && n != "..") r.emplace_back(n);
    }
    ::closedir(d);
    std::sort(r.begin(), r.end());
    return r;
}

// The first line of a manifest: the tool's report, complete; or a folder the tool is writing,
// whose list names every file of the tool's it may hold but not all of them may be there yet.
constexpr std::string_view enTêteComplet = "vimbo season";
constexpr std::string_view enTêteIncomplet = "vimbo season, incomplete";

struct Manifeste {
    bool nôtre = false, complet = false;
    std::vector<std::string> noms;
    bool liste(const std::string& n) const { return std::find(noms.begin(), noms.end(), n) != noms.end(); }
};

// The manifest of a folder, when it is a regular file of reasonable size beginning as the tool's.
Manifeste lireManifeste(int dossier) {
    Manifeste m;
    struct stat st {};
    if (::fstatat(dossier, nomManifeste, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size > (4 << 20))
        return m;
    const Descripteur fd(::openat(dossier, nomManifeste, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > (4 << 20)) return m;
    std::string texte;
    char tampon[8192];
    for (ssize_t n; (n = ::read(fd.get(), tampon, sizeof tampon)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            return m;
        }
        texte.append(tampon, static_cast<std::size_t>(n));
        if (texte.size() > (4u << 20)) return m;
    }
    std::size_t début = 0;
    for (bool première = true; début < texte.size(); première = false) {
        std::size_t fin = texte.find('\n', début);
        if (fin == std::string::npos) fin = texte.size();
        const std::string ligne = texte.substr(début, fin - début);
        début = fin + 1;
        if (première) {
            m.complet = ligne == enTêteComplet;
            if (!m.complet && ligne != enTêteIncomplet) return m;
            m.nôtre = true;
        } else if (!ligne.empty() && ligne != nomManifeste) {
            m.noms.push_back(ligne);
        }
    }
    return m;
}

// Whether a name the manifest lists may be one of the tool's files: a plain name in the folder.
bool nomSimple(const std::string& n) {
    return !n.empty() && n != "." && n != ".." && n.find('/') == n.npos;
}

// Every name the manifest lists must be a plain name, and, where present, a regular file of the
// folder's own file system: a manifest says what the tool wrote, and the tool writes nothing else.
// Anything else is refused, never removed.
void vérifierListés(int dossier, dev_t appareil, const fs::path& cible,
                    const std::vector<std::string>& noms) {
    const auto rejet = [&](const std::string& n, const std::string& quoi) {
        refus(cible.string() + ": its manifest lists \"" + n + "\", " + quoi +
              "; vimbo removes nothing on a manifest's word, and the folder is left as it is");
    };
    for (const auto& n : noms) {
        if (!nomSimple(n)) rejet(n, "which is not a file name inside the folder");
        struct stat st {};
        if (::fstatat(dossier, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue;
            faute(cible / n, "cannot read", errno);
        }
        if (!S_ISREG(st.st_mode))
            rejet(n, std::string(QEL_Vimbo10::GenreFichier(st.st_mode)) + ", which vimbo never writes");
        if (st.st_dev != appareil) rejet(n, "a file on another file system");
    }
}

enum class État { Absent, Vide, Outil, Étranger };

struct Lecture {
    État état = État::Absent;
    std::string étranger;              // the first entry that is not the tool's
    std::vector<std::string> anciens;  // what the manifest lists, checked
    struct stat st {};
};

// What a target folder holds.
Lecture lire(const fs::path& cible) {
    Lecture l;
    if (::lstat(cible.c_str(), &l.st) != 0) {
        if (errno == ENOENT) return l;
        faute(cible, "cannot read", errno);
    }
    if (S_ISLNK(l.st.st_mode))
        refus(cible.string() + ": is a link; a report folder is never written through one");
    if (!S_ISDIR(l.st.st_mode))
        refus(cible.string() + ": exists and is " + std::string(QEL_Vimbo10::GenreFichier(l.st.st_mode)) +
              ", not a folder; vimbo writes its reports only into folders, and it is left as it is");
    const Descripteur d(::open(cible.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!d || ::fstat(d.get(), &l.st) != 0) faute(cible, "cannot read the folder", errno);
    const std::vector<std::string> présents = entrées(d.get());
    if (présents.empty()) {
        l.état = État::Vide;
        return l;
    }
    const Manifeste m = lireManifeste(d.get());
    if (m.nôtre) {
        vérifierListés(d.get(), l.st.st_dev, cible, m.noms);
        l.anciens = m.noms;
    }
    for (const auto& p : présents)
        if (!(m.nôtre && p == nomManifeste) && !m.liste(p)) {
            l.étranger = p;
            l.état = État::Étranger;
            return l;
        }
    l.état = État::Outil;
    return l;
}

// Removes a folder of the tool's beside a target when everything proves it is one: its owner is
// this user, it is on the parent's file system, it carries the tool's manifest and holds nothing
// but regular files (all listed, once the manifest is complete). `autreRun`: a folder another
// run may have left, removed only when no live run holds it and it is older than this run.
bool retirerDossier(int parent, const std::string& nom, bool autreRun, const timespec& début) {
    const Descripteur d(::openat(parent, nom.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {
    }, sp{};
    if (!d || ::fstat(d.get(), &st) != 0 || ::fstat(parent, &sp) != 0) return false;
    if (st.st_uid != ::geteuid() || st.st_dev != sp.st_dev) return false;
    if (autreRun && (!antérieur(st, début) || ::flock(d.get(), LOCK_EX | LOCK_NB) != 0)) return false;
    const std::vector<std::string> dedans = entrées(d.get());
    struct stat sm {};
    // a run killed as it created the first manifest leaves that file, empty, and nothing else
    const bool enCréation = dedans == std::vector<std::string>{nomManifeste} &&
                            ::fstatat(d.get(), nomManifeste, &sm, AT_SYMLINK_NOFOLLOW) == 0 &&
                            S_ISREG(sm.st_mode) && sm.st_size == 0;
    if (enCréation) {
        ::unlinkat(d.get(), nomManifeste, 0);
    } else if (!dedans.empty()) {
        const Manifeste m = lireManifeste(d.get());
        if (!m.nôtre) return false;
        for (const auto& n : dedans) {
            struct stat e {};
            if (::fstatat(d.get(), n.c_str(), &e, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(e.st_mode) ||
                e.st_dev != st.st_dev)
                return false;
            if (m.complet && n != nomManifeste && !m.liste(n)) return false;
        }
        for (const auto& n : dedans) ::unlinkat(d.get(), n.c_str(), 0);
    }
    return ::unlinkat(parent, nom.c_str(), AT_REMOVEDIR) == 0;
}

// Removes a regular file of the tool's (a file being written) that no live run holds.
void retirerFichier(int parent, const std::string& nom, const timespec& début) {
    const Descripteur fd(::openat(parent, nom.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return;
    if (!antérieur(st, début) || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return;
    ::unlinkat(parent, nom.c_str(), 0);
}

// When the target is absent and its old report was moved aside by an interrupted two-step
// replacement, the old report goes back under its name.
void récupérer(int parent, const std::string& digest, const std::string& nomCible) {
    struct stat st {};
    if (::fstatat(parent, nomCible.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) return;
    std::string d;
    for (const auto& n : entrées(parent)) {
        if (sorteDe(n, d) != Sorte::Ancien || d != digest) continue;
        const Descripteur fd(::openat(parent, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!fd || ::fstat(fd.get(), &st) != 0 || st.st_uid != ::geteuid() ||
            ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        const Manifeste m = lireManifeste(fd.get());
        if (m.nôtre && m.complet && ::renameat(parent, n.c_str(), parent, nomCible.c_str()) == 0) return;
    }
}

// Removes what interrupted runs left beside the targets of a folder. A run holds its target's
// lock from before its first work entry until after its last one is gone: the entries of a target
// whose lock is free (or absent) belong to no live run. The old reports set aside are removed
// only for this run's own target, once it has been given the chance to take one back.
void nettoyer(int parent, const std::string& digest, const timespec& début) {
    std::map<std::string, std::vector<std::pair<Sorte, std::string>>> restes;
    std::string d;
    for (const auto& n : entrées(parent))
        if (const Sorte s = sorteDe(n, d); s != Sorte::Aucune) restes[d].emplace_back(s, n);
    for (const auto& [autre, entrées] : restes) {
        // this run holds its own target's lock
        const std::string nomVerrou = nomTravail(autre, ".lock");
        const Descripteur verrou(autre == digest ? -1
                                                 : ::openat(parent, nomVerrou.c_str(),
                                                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (verrou && ::flock(verrou.get(), LOCK_EX | LOCK_NB) != 0) continue;
        for (const auto& [sorte, nom] : entrées) switch (sorte) {
                case Sorte::Temporaire:
                    retirerFichier(parent, nom, début);
                    break;
                case Sorte::Travail:
                    retirerDossier(parent, nom, true, début);
                    break;
                case Sorte::Ancien:
                    if (autre == digest) retirerDossier(parent, nom, true, début);
                    break;
                case Sorte::Verrou:
                case Sorte::Aucune:
                    break;
            }
        // a lock left by a killed run goes too, if it is still the file locked
        struct stat st {
        }, là{};
        if (verrou && ::fstat(verrou.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
            if (::fstatat(parent, nomVerrou.c_str(), &là, AT_SYMLINK_NOFOLLOW) == 0 &&
                là.st_ino == st.st_ino && là.st_dev == st.st_dev)
                ::unlinkat(parent, nomVerrou.c_str(), 0);
        }
    }
}

// Ends every path that names a folder by its own name ("DIR/" is DIR, "." and ".." the folders
// they are), so the work entries go beside the target rather than inside it.
struct Cible {
    fs::path chemin, parent;
    std::string nom;
};

Cible normaliser(const fs::path& demandé) {
    std::string t = demandé.string();
    if (t.empty()) refus("an empty path names no folder");
    while (t.size() > 1 && t.back() == '/') t.pop_back();
    fs::path p(t);
    if (const std::string f = p.filename().string(); f == "." || f == "..") {
        std::error_code e;
        p = fs::canonical(p, e);
        if (e) faute(demandé, "cannot read", e.value());
    }
    if (!p.has_filename()) refus(demandé.string() + ": a report folder cannot replace the root folder");
    return {p, p.has_parent_path() ? p.parent_path() : fs::path("."), p.filename().string()};
}

Descripteur ouvrirDossier(const fs::path& chemin) {
    Descripteur d(::open(chemin.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!d) faute(chemin, "cannot read the folder", errno);
    return Descripteur(d.libérer());
}

// A rename that never replaces: where the file system cannot promise it, a plain rename.
int renommerSansRemplacer(const char* de, const char* vers) {
    if (::renameat2(AT_FDCWD, de, AT_FDCWD, vers, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    return ::rename(de, vers);
}

// Whether a regular file at chemin holds marque (never opened through a link, nor a FIFO).
bool porteMarque(const fs::path& chemin, std::string_view marque) {
    const Descripteur fd(::open(chemin.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > (64 << 20)) return false;
    std::string texte;
    char tampon[65536];
    for (ssize_t n; (n = ::read(fd.get(), tampon, sizeof tampon)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        texte.append(tampon, static_cast<std::size_t>(n));
    }
    return texte.find(marque) != std::string::npos;
}

}  // namespace

std::atomic<bool>& ArrêtDemandé() {
    static std::atomic<bool> arrêt{false};
    return arrêt;
}

VerrouCible::VerrouCible(const fs::path& parent, const std::string& nomVerrou, const fs::path& cible)
    : chemin_(parent / nomVerrou) {
    int attentes = 0;
    for (int essai = 0; essai < 200; ++essai) {
        Descripteur fd(::open(chemin_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
        if (!fd) faute(cible, "cannot write beside it", errno);
        struct stat st {
        }, là{};
        if (::fstat(fd.get(), &st) != 0) faute(cible, "cannot write beside it", errno);
        if (!S_ISREG(st.st_mode))
            refus(chemin_.string() + ": is " + std::string(QEL_Vimbo10::GenreFichier(st.st_mode)) +
                  ", where vimbo keeps its lock");
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK) faute(cible, "cannot lock it", errno);
            // A run removing leftovers holds a free lock for an instant; another run writing the
            // target holds it for the whole of its work.
            if (++attentes > 100)
                refus(cible.string() +
                      ": another vimbo run is writing there; this run leaves it to that one");
            ::usleep(10000);
            continue;
        }
        // the lock file may have been removed by the run that held it: then the lock is taken again
        if (::lstat(chemin_.c_str(), &là) == 0 && là.st_dev == st.st_dev && là.st_ino == st.st_ino) {
            fd_ = fd.libérer();
            return;
        }
    }
    refus(cible.string() + ": cannot lock it: its lock keeps changing");
}

VerrouCible::~VerrouCible() {
    if (fd_ < 0) return;
    ::unlink(chemin_.c_str());
    ::close(fd_);
}

void ÉcrireFichierNeuf(const fs::path& chemin, std::string_view contenu) {
    vérifierArrêt();
    const int fd = ::open(chemin.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) faute(chemin, "cannot create the file", errno);
    if (!toutÉcrire(fd, contenu)) {
        const int e = errno;
        ::unlink(chemin.c_str());
        faute(chemin, "cannot write the file", e);
    }
}

void RemplacerFichier(const fs::path& chemin, std::string_view contenu, std::string_view marque,
                      bool forcer) {
    const timespec début = maintenant();
    const std::string nom = chemin.filename().string();
    if (nom.empty() || nom == "." || nom == "..") refus(chemin.string() + ": names a folder, not a file");
    const fs::path parent = chemin.has_parent_path() ? chemin.parent_path() : fs::path(".");
    const std::string digest = empreinte(nom);
    // Only a regular file is replaced, or a link (the link itself, never what it points at).
    const auto existe = [&](bool lireMarque) {
        struct stat st {};
        if (::lstat(chemin.c_str(), &st) != 0) {
            if (errno == ENOENT) return false;
            faute(chemin, "cannot read", errno);
        }
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
            refus(chemin.string() + ": exists and is " + std::string(QEL_Vimbo10::GenreFichier(st.st_mode)) +
                  "; vimbo replaces only regular files, and it is left as it is");
        if (lireMarque && !forcer && !(S_ISREG(st.st_mode) && porteMarque(chemin, marque)))
            refus(chemin.string() +
                  ": exists and was not written by vimbo; it is left as it is (--force replaces it)");
        return true;
    };
    // refused before anything is made beside it, and read again once the lock is held
    existe(true);
    const VerrouCible verrou(parent, nomTravail(digest, ".lock"), chemin);
    nettoyer(ouvrirDossier(parent).get(), digest, début);

    existe(true);

    std::string modèle = (parent / nomTravail(digest, ".tmp.XXXXXX")).string();
    Descripteur fd(::mkostemp(modèle.data(), O_CLOEXEC));
    if (!fd) faute(chemin, "cannot create a file beside it", errno);
    // held until the file is in place, so that no other run takes it for a leftover
    ::flock(fd.get(), LOCK_EX | LOCK_NB);
    ::fchmod(fd.get(), droitsDossier & 0666);
    bool remplace = false;
    try {
        if (!écrireTout(fd.get(), contenu)) faute(chemin, "cannot write the file", errno);
        remplace = existe(false);  // the path is read again: what is there now is what gets replaced
        if ((remplace ? ::rename(modèle.c_str(), chemin.c_str())
                      : renommerSansRemplacer(modèle.c_str(), chemin.c_str())) != 0)
            faute(chemin, "cannot replace the file", errno);
    } catch (...) {
        ::unlink(modèle.c_str());
        throw;
    }
    if (::close(fd.libérer()) != 0) faute(chemin, "cannot write the file", errno);
}

DossierStation::DossierStation(fs::path cible, bool forcer) : forcer_(forcer) {
    const timespec début = maintenant();
    const Cible c = normaliser(cible);
    cible_ = c.chemin;
    parent_ = c.parent;
    empreinte_ = empreinte(c.nom);
    const auto vérifier = [&] {
        const Lecture l = lire(cible_);
        if (l.état == État::Étranger && !forcer_)
            refus(cible_.string() + ": holds " +
                  (l.étranger.empty() ? std::string("files") : "\"" + l.étranger + "\"") +
                  " that vimbo did not write; the folder is left as it is (--force writes the report's files "
                  "into it)");
    };
    // refused before anything is made beside it, and read again once the lock is held
    vérifier();
    std::error_code e;
    fs::create_directories(parent_, e);
    if (e) faute(parent_, "cannot create the folder", e.value());
    verrou_ = std::make_unique<VerrouCible>(parent_, nomTravail(empreinte_, ".lock"), cible_);
    {
        const Descripteur p = ouvrirDossier(parent_);
        récupérer(p.get(), empreinte_, c.nom);
        nettoyer(p.get(), empreinte_, début);
    }
    vérifier();

    std::string modèle = (parent_ / nomTravail(empreinte_, ".new.XXXXXX")).string();
    if (!::mkdtemp(modèle.data())) faute(cible_, "cannot create a work folder beside it", errno);
    temporaire_ = modèle;
    try {
        ::chmod(temporaire_.c_str(), droitsDossier);  // mkdtemp makes it private
        fdTemporaire_ = ::open(temporaire_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fdTemporaire_ < 0) faute(temporaire_, "cannot read the folder", errno);
        // held while the folder is written, so that no other run takes it for a leftover
        ::flock(fdTemporaire_, LOCK_EX | LOCK_NB);
        ÉcrireFichierNeuf(temporaire_ / nomManifeste, std::string(enTêteIncomplet) + "\n");
    } catch (...) {
        retirerTravail();
        throw;
    }
}

DossierStation::~DossierStation() {
    retirerTravail();
}

void DossierStation::retirerTravail() noexcept {
    if (fdTemporaire_ >= 0) ::close(std::exchange(fdTemporaire_, -1));
    if (temporaire_.empty()) return;
    const int p = ::open(parent_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (p >= 0) {
        retirerDossier(p, temporaire_.filename().string(), false, {});
        ::close(p);
    }
    temporaire_.clear();
}

void DossierStation::Écrire(const std::string& nom, std::string_view contenu) {
    if (!nomSimple(nom) || nom == nomManifeste || nom.starts_with(préfixeTravail))
        refus(cible_.string() + ": \"" + nom + "\" is not a name for a report's file");
    ÉcrireFichierNeuf(temporaire_ / nom, contenu);
    fichiers_.push_back(nom);
}

namespace {

// Writes a manifest in a work folder, then moves it over the manifest of the folder `dans`.
void poserManifeste(const fs::path& travail, int fdTravail, int dans, const fs::path& affiché,
                    const std::string& texte) {
    std::string modèle = (travail / ".vimbo-manifest.XXXXXX").string();
    const int fd = ::mkostemp(modèle.data(), O_CLOEXEC);
    if (fd < 0) faute(affiché, "cannot create the file", errno);
    ::fchmod(fd, droitsDossier & 0666);
    const std::string nom = fs::path(modèle).filename().string();
    if (!toutÉcrire(fd, texte)) {
        const int e = errno;
        ::unlinkat(fdTravail, nom.c_str(), 0);
        faute(affiché, "cannot write the file", e);
    }
    if (::renameat(fdTravail, nom.c_str(), dans, nomManifeste) != 0) {
        const int e = errno;
        ::unlinkat(fdTravail, nom.c_str(), 0);
        faute(affiché, "cannot replace the file", e);
    }
}

std::string texteManifeste(std::string_view enTête, const std::vector<std::string>& noms) {
    std::string t = std::string(enTête) + "\n";
    for (const auto& n : noms) t += n + "\n";
    return t;
}

}  // namespace

void DossierStation::Valider() {
    vérifierArrêt();
    // The state is read again: the user may have changed the folder meanwhile.
    const Lecture l = lire(cible_);
    if (l.état == État::Étranger && !forcer_)
        refus(cible_.string() + ": holds files that vimbo did not write");
    if (l.état == État::Vide || l.état == État::Étranger) {
        écrireSurPlace(l.anciens);
        return;
    }
    poserManifeste(temporaire_, fdTemporaire_, fdTemporaire_, cible_ / nomManifeste,
                   texteManifeste(enTêteComplet, fichiers_));
    if (l.état == État::Outil) {
        // the new report keeps the old folder's permissions and, where it may, its owner
        if (l.st.st_uid != ::geteuid() || l.st.st_gid != ::getegid())
            (void)!::fchown(fdTemporaire_, l.st.st_uid, l.st.st_gid);
        ::fchmod(fdTemporaire_, l.st.st_mode & 07777);
        remplacerDossier();
        return;
    }
    if (renommerSansRemplacer(temporaire_.c_str(), cible_.c_str()) != 0)
        faute(cible_, "cannot create the folder", errno);
    ::close(std::exchange(fdTemporaire_, -1));
    temporaire_.clear();
}

void DossierStation::remplacerDossier() {
    // One step where the file system swaps two folders: the name always holds a whole report,
    // the old one until the new one, and the old one is then removed from the work folder's name.
    if (::renameat2(AT_FDCWD, temporaire_.c_str(), AT_FDCWD, cible_.c_str(), RENAME_EXCHANGE) == 0) {
        retirerTravail();
        return;
    }
    if (errno != EINVAL && errno != ENOSYS) faute(cible_, "cannot replace the folder", errno);
    // Elsewhere in two: the old report moves aside, the new one takes its place. A run stopped
    // between the two leaves the name empty and the old report aside, where the next run
    // writing the target finds it and puts it back first.
    std::string ancien = (parent_ / nomTravail(empreinte_, ".old.XXXXXX")).string();
    if (!::mkdtemp(ancien.data())) faute(cible_, "cannot create a work folder beside it", errno);
    if (::rename(cible_.c_str(), ancien.c_str()) != 0) {
        const int e = errno;
        ::rmdir(ancien.c_str());
        faute(cible_, "cannot replace the folder", e);
    }
    if (::rename(temporaire_.c_str(), cible_.c_str()) != 0) {
        const int e = errno;
        ::rename(ancien.c_str(), cible_.c_str());
        faute(cible_, "cannot replace the folder", e);
    }
    ::close(std::exchange(fdTemporaire_, -1));
    temporaire_ = ancien;
    retirerTravail();
}

void DossierStation::écrireSurPlace(const std::vector<std::string>& anciens) {
    // A folder that is the user's (empty, or holding files of theirs when forced) stays theirs:
    // the report's files move into it one by one.
    const Descripteur dossier(::open(cible_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat sd {};
    if (!dossier || ::fstat(dossier.get(), &sd) != 0) faute(cible_, "cannot read the folder", errno);
    std::vector<std::string> écrits = fichiers_;
    écrits.push_back(nomManifeste);
    for (const auto& f : écrits) {
        struct stat st {};
        if (::fstatat(dossier.get(), f.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue;
            faute(cible_ / f, "cannot read", errno);
        }
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
            refus((cible_ / f).string() + ": exists and is " +
                  std::string(QEL_Vimbo10::GenreFichier(st.st_mode)) +
                  "; vimbo replaces only regular files, and the folder is left as it is");
    }
    // While the files move in, the manifest names every file of the tool's the folder may hold,
    // old or new, and says the report is incomplete: a run stopped here leaves a folder that
    // claims no finished report, and whose files of the tool's a rerun still knows as its own.
    std::vector<std::string> tous = fichiers_;
    for (const auto& a : anciens)
        if (std::find(tous.begin(), tous.end(), a) == tous.end()) tous.push_back(a);
    const fs::path manifeste = cible_ / nomManifeste;
    poserManifeste(temporaire_, fdTemporaire_, dossier.get(), manifeste,
                   texteManifeste(enTêteIncomplet, tous));
    for (const auto& f : fichiers_)
        if (::renameat(fdTemporaire_, f.c_str(), dossier.get(), f.c_str()) != 0)
            faute(cible_ / f, "cannot move the file into the folder", errno);
    for (const auto& a : anciens) {
        if (std::find(fichiers_.begin(), fichiers_.end(), a) != fichiers_.end()) continue;
        struct stat st {};
        if (::fstatat(dossier.get(), a.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(st.st_mode) && st.st_dev == sd.st_dev) ::unlinkat(dossier.get(), a.c_str(), 0);
    }
    // Last, the manifest of the report as it now stands.
    poserManifeste(temporaire_, fdTemporaire_, dossier.get(), manifeste,
                   texteManifeste(enTêteComplet, fichiers_));
    retirerTravail();
}

}  // namespace qel_saison
