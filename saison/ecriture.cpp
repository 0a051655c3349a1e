/*
 * Builds a report folder under a temporary name beside its target, then swaps it in by rename.
 * DossierStation checks the target, creates the hidden sibling, collects files through Écrire and
 * publishes them in Valider; until validé_ is set, its destructor deletes that sibling. The
 * manifest, written last, lets état tell on a later run whether the folder may be replaced.
 * RemplacerFichier follows the same pattern for a single file. A stop flag shared by the process
 * is read before each file of the folder.
 */
#include "saison/ecriture.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace vimbo {

namespace {

[[noreturn]] void faute(const fs::path& chemin, const std::string& quoi, int numéro) {
    throw ErreurÉcriture(chemin.string() + ": " + quoi + ": " + std::strerror(numéro));
}

void vérifierArrêt() {
    if (ArrêtDemandé().load()) throw ErreurÉcriture("interrupted");
}

// Writes all of contenu to an open descriptor, then closes it; errno on failure.
bool toutÉcrire(int fd, std::string_view contenu) {
    // write may take just part of the buffer, so the pointer and the remainder advance by what it
    // accepted: of 10 bytes, a return of 4 leaves 6 for the next turn.
    const char* p = contenu.data();
    std::size_t reste = contenu.size();
    while (reste > 0) {
        const ssize_t n = ::write(fd, p, reste);
        if (n < 0) {
            if (errno == EINTR) continue;
            // close can overwrite errno, so the cause of the failed write is kept and put back for
            // the caller to report.
            const int e = errno;
            ::close(fd);
            errno = e;
            return false;
        }
        p += n;
        reste -= static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only at close, so its result counts as part of the
    // write.
    return ::close(fd) == 0;
}

// The permissions a new folder gets (read once, before any thread writes: umask can only be
// read by setting it).
const mode_t droitsDossier = [] {
    const mode_t m = ::umask(0);
    ::umask(m);
    return static_cast<mode_t>(0777 & ~m);
}();

// A new folder of a unique name beginning with préfixe, in parent, with the usual permissions
// (mkdtemp makes it private).
fs::path dossierTemporaire(const fs::path& parent, const std::string& préfixe) {
    std::string modèle = (parent / (préfixe + ".XXXXXX")).string();
    if (!::mkdtemp(modèle.data())) faute(parent, "cannot create a folder", errno);
    ::chmod(modèle.c_str(), droitsDossier);
    return modèle;
}

enum class État { Absent, Vide, Outil, Étranger };

// What a target folder holds; the first file that is not the tool's goes to étranger.
État état(const fs::path& cible, std::string& étranger, std::vector<std::string>& anciens) {
    struct stat st {};
    if (::lstat(cible.c_str(), &st) != 0) {
        if (errno == ENOENT) return État::Absent;
        faute(cible, "cannot read", errno);
    }
    if (S_ISLNK(st.st_mode))
        throw ErreurÉcriture(cible.string() + ": is a link; a report folder is never written through one");
    if (!S_ISDIR(st.st_mode)) throw ErreurÉcriture(cible.string() + ": exists and is not a folder");
    std::error_code e;
    std::vector<std::string> présents;
    for (const auto& f : fs::directory_iterator(cible, e)) présents.push_back(f.path().filename().string());
    if (e) faute(cible, "cannot read the folder", e.value());
    if (présents.empty()) return État::Vide;
    std::ifstream m(cible / nomManifeste);
    std::string ligne;
    if (m && std::getline(m, ligne) && ligne == "vimbo season") {
        while (std::getline(m, ligne))
            if (!ligne.empty()) anciens.push_back(ligne);
    }
    // With a.csv in the manifest, a folder holding a.csv and notes.txt stops here with étranger
    // set to notes.txt. A listed file that has since gone is no obstacle.
    for (const auto& p : présents)
        if (p != nomManifeste && std::find(anciens.begin(), anciens.end(), p) == anciens.end()) {
            étranger = p;
            return État::Étranger;
        }
    // The list is empty here when the manifest is the sole file and names nothing usable: the
    // folder is refused with étranger left empty, hence the fallback wording in the constructor.
    return anciens.empty() ? État::Étranger : État::Outil;
}

}  // namespace

std::atomic<bool>& ArrêtDemandé() {
    static std::atomic<bool> arrêt{false};
    return arrêt;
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
    struct stat st {};
    // Nothing at the path, or forcer, skips the test. Otherwise a link or a folder fails it at
    // once, since only a regular file is searched for marque.
    if (::lstat(chemin.c_str(), &st) == 0 && !forcer) {
        bool nôtre = false;
        if (S_ISREG(st.st_mode)) {
            std::ifstream f(chemin, std::ios::binary);
            std::ostringstream t;
            t << f.rdbuf();
            nôtre = t.str().find(marque) != std::string::npos;
        }
        if (!nôtre)
            throw ErreurÉcriture(
                chemin.string() +
                ": exists and was not written by vimbo; it is left as it is (--force replaces it)");
    }
    const fs::path parent = chemin.has_parent_path() ? chemin.parent_path() : fs::path(".");
    std::string modèle = (parent / ("." + chemin.filename().string() + ".XXXXXX")).string();
    // mkstemp creates the file for its owner alone; the mode set afterwards is the usual folder
    // rights without the execute bits, for instance 0755 & 0666 = 0644 under a umask of 022.
    const int fd = ::mkstemp(modèle.data());
    if (fd < 0) faute(parent, "cannot create a file", errno);
    ::fchmod(fd, droitsDossier & 0666);
    if (!toutÉcrire(fd, contenu)) {
        const int e = errno;
        ::unlink(modèle.c_str());
        faute(chemin, "cannot write the file", e);
    }
    if (::rename(modèle.c_str(), chemin.c_str()) != 0) {
        const int e = errno;
        ::unlink(modèle.c_str());
        faute(chemin, "cannot replace the file", e);
    }
}

DossierStation::DossierStation(fs::path cible, bool forcer) : cible_(std::move(cible)), forcer_(forcer) {
    std::string étranger;
    std::vector<std::string> anciens;
    if (état(cible_, étranger, anciens) == État::Étranger) {
        if (!forcer_)
            throw ErreurÉcriture(cible_.string() + ": holds " +
                                 (étranger.empty() ? std::string("files") : "\"" + étranger + "\"") +
                                 " that vimbo did not write; the folder is left as it is (--force writes the "
                                 "report's files into it)");
        étranger_ = true;
    }
    const fs::path parent = cible_.has_parent_path() ? cible_.parent_path() : fs::path(".");
    std::error_code e;
    fs::create_directories(parent, e);
    if (e) faute(parent, "cannot create the folder", e.value());
    // Created last because a constructor that throws never runs the destructor: an earlier refusal
    // must leave no temporary folder behind.
    temporaire_ = dossierTemporaire(parent, "." + cible_.filename().string() + ".partial");
}

DossierStation::~DossierStation() {
    if (!validé_) {
        // The error_code form keeps a file system error from being thrown out of the destructor.
        std::error_code e;
        fs::remove_all(temporaire_, e);
    }
}

void DossierStation::Écrire(const std::string& nom, std::string_view contenu) {
    // A second file of the same name throws here, before it is recorded, so fichiers_ lists
    // completed files without duplicates.
    ÉcrireFichierNeuf(temporaire_ / nom, contenu);
    fichiers_.push_back(nom);
}

void DossierStation::Valider() {
    vérifierArrêt();
    std::string manifeste = "vimbo season\n";
    for (const auto& f : fichiers_) manifeste += f + "\n";
    ÉcrireFichierNeuf(temporaire_ / nomManifeste, manifeste);
    const fs::path parent = cible_.has_parent_path() ? cible_.parent_path() : fs::path(".");
    // The state is read again: another run may have written the folder meanwhile.
    std::string étranger;
    std::vector<std::string> anciens;
    const État é = état(cible_, étranger, anciens);
    if (é == État::Étranger) {
        if (!forcer_) throw ErreurÉcriture(cible_.string() + ": holds files that vimbo did not write");
        // Forced: the report's own files replace theirs one by one; the others stay.
        for (const auto& f : fichiers_)
            if (::rename((temporaire_ / f).c_str(), (cible_ / f).c_str()) != 0)
                faute(cible_ / f, "cannot replace the file", errno);
        // Files of an earlier report that this one no longer has would otherwise stay under a
        // manifest that does not name them, and count as foreign.
        for (const auto& a : anciens)
            if (std::find(fichiers_.begin(), fichiers_.end(), a) == fichiers_.end())
                ::unlink((cible_ / a).c_str());
        // The manifest moves after the files it lists. It names this run's files alone, so foreign
        // files left here make the next run need forcer again.
        if (::rename((temporaire_ / nomManifeste).c_str(), (cible_ / nomManifeste).c_str()) != 0)
            faute(cible_ / nomManifeste, "cannot replace the file", errno);
        validé_ = true;
        std::error_code e;
        fs::remove_all(temporaire_, e);
        return;
    }
    // rmdir removes nothing but an empty folder, so a file that arrived after the check makes it
    // fail instead of being lost.
    if (é == État::Vide && ::rmdir(cible_.c_str()) != 0) faute(cible_, "cannot replace the folder", errno);
    if (é == État::Outil) {
        // the old report moves aside, the new one takes its place, then the old one goes
        const fs::path ancien = dossierTemporaire(parent, "." + cible_.filename().string() + ".old");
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
        // The report is now in place and temporaire_ has been renamed away; failing to delete the
        // old folder is not reported as an error.
        validé_ = true;
        std::error_code e;
        fs::remove_all(ancien, e);
        return;
    }
    if (::rename(temporaire_.c_str(), cible_.c_str()) != 0) faute(cible_, "cannot create the folder", errno);
    validé_ = true;
}

}  // namespace vimbo
