// Writing a station's report folder all or nothing. The files are written into a work folder
// beside the target, each one created (never opened through an existing link) and checked to
// its close; the folder takes the target's place in one step once every file is complete. A
// folder the tool wrote carries a manifest of its files, so that a rerun may replace it; a folder
// holding anything else is refused, unless the user forces it, and even then only the tool's own
// files are replaced. The manifest is a record, never an instruction: a name it lists is removed
// only when it is a plain file of that folder. Writes go only to regular files and to folders;
// a device, a FIFO or a socket is never replaced. A target is written by one run at a time, and
// a run removes the work entries that earlier interrupted runs left beside it.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qel_saison {

// A file or folder that could not be written: the message names it and the system's reason.
struct ErreurÉcriture : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Set (from a signal handler, say) to stop a run: writers give up at the next file and remove
// what they had not finished.
std::atomic<bool>& ArrêtDemandé();

// The name of the manifest a report folder carries.
inline constexpr const char* nomManifeste = "vimbo-manifest.txt";

// Writes a whole file that must not exist yet: created with O_EXCL and O_NOFOLLOW, every write
// and the close checked. Throws ErreurÉcriture; a file left half-written is removed.
void ÉcrireFichierNeuf(const std::filesystem::path& chemin, std::string_view contenu);

// Replaces a file atomically (a temporary file beside it, then a rename over it, which replaces
// a link rather than following it). `marque` must appear in an existing file for it to be
// replaced without `forcer`: the file is then one the tool wrote. Whatever exists at the path
// and is neither a regular file nor a link (a folder, a FIFO, a device) is refused.
void RemplacerFichier(const std::filesystem::path& chemin, std::string_view contenu, std::string_view marque,
                      bool forcer);

// Held while a target is written: a second run writing the same target is refused rather than
// interleaved with the first. The lock is a file beside the target, removed on release.
class VerrouCible {
  public:
    VerrouCible(const std::filesystem::path& parent, const std::string& nomVerrou,
                const std::filesystem::path& cible);
    ~VerrouCible();
    VerrouCible(const VerrouCible&) = delete;
    VerrouCible& operator=(const VerrouCible&) = delete;

  private:
    std::filesystem::path chemin_;
    int fd_ = -1;
};

class DossierStation {
  public:
    // Checks the target (absent, empty, or a report folder of the tool; otherwise refused
    // unless forcer; never a link) and creates the work folder beside it. An empty folder, or
    // a folder of the user's when forced, is written into (it stays the user's folder); a
    // report folder of the tool's is replaced whole.
    DossierStation(std::filesystem::path cible, bool forcer);
    ~DossierStation();  // removes the temporary folder when not committed
    DossierStation(const DossierStation&) = delete;
    DossierStation& operator=(const DossierStation&) = delete;

    void Écrire(const std::string& nom, std::string_view contenu);
    // Writes the manifest and moves the folder into place.
    void Valider();

  private:
    void retirerTravail() noexcept;
    void écrireSurPlace(const std::vector<std::string>& anciens);
    void remplacerDossier();

    std::filesystem::path cible_, parent_, temporaire_;
    std::string empreinte_;
    std::vector<std::string> fichiers_;
    std::unique_ptr<VerrouCible> verrou_;
    int fdTemporaire_ = -1;
    bool forcer_;
};

}  // namespace qel_saison
