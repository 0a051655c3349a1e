// Writing a station's report folder all or nothing. The files are written into a new folder
// beside the target, each one created (never opened through an existing link) and checked to
// its close; the folder is moved into place only once every file is complete. A folder the tool
// wrote carries a manifest of its files, so that a rerun may replace it; a folder holding
// anything else is refused, unless the user forces it, and even then only the tool's own files
// are replaced.
#pragma once

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vimbo {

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
// replaced without `forcer`: the file is then one the tool wrote.
void RemplacerFichier(const std::filesystem::path& chemin, std::string_view contenu, std::string_view marque,
                      bool forcer);

class DossierStation {
  public:
    // Checks the target (absent, empty, or a report folder of the tool; otherwise refused
    // unless forcer; never a link) and creates the temporary folder beside it.
    DossierStation(std::filesystem::path cible, bool forcer);
    ~DossierStation();  // removes the temporary folder when not committed
    DossierStation(const DossierStation&) = delete;
    DossierStation& operator=(const DossierStation&) = delete;

    void Écrire(const std::string& nom, std::string_view contenu);
    // Writes the manifest and moves the folder into place.
    void Valider();

  private:
    std::filesystem::path cible_, temporaire_;
    std::vector<std::string> fichiers_;
    bool forcer_, étranger_ = false, validé_ = false;
};

}  // namespace vimbo
