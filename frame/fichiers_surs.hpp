// The files a program reads from its installation — the phenology database — and where they
// are. They are found only where the installation put them
// (or in a folder the user names), never beside whatever copy of a program runs nor in the
// current folder, and they are opened only when no other user can have put or changed them:
// the file and every folder on its path up to the root are owned by root or by the running
// user and writable by neither their group nor other users (a sticky folder such as /tmp is
// passed through: only an entry's owner can replace it). A planted database would change the
// results without a word.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace QEL_Vimbo10 {

// What a file is, as its mode says, for a message: "a regular file", "a folder", "a symbolic
// link", "a FIFO", "a device", "a socket", else "a special file".
const char* GenreFichier(mode_t mode) noexcept;

// The folder a host names for those files (vimbo's --data-dir), in place of the installation's;
// absolute. Returns the one it replaces; std::nullopt gives the lookup back to the environment
// variable QEL_VIMBO10_DATA and then to the installation.
std::optional<std::filesystem::path> DonnerDossierDonnées(std::optional<std::filesystem::path> dossier);
// The folder named by the host, else by QEL_VIMBO10_DATA, else none. Throws Erreur (75) when
// the variable names a relative folder: the files are never looked for from the current folder.
std::optional<std::filesystem::path> DossierDonnées();

// The folder of the running program's file, from /proc/self/exe (absolute). Throws Erreur (75)
// when it cannot be read.
std::filesystem::path DossierProgramme();

// The folder of a file of the installation, for a program that holds the libraries' code: the
// build folder `construction` for a program of the build tree (in `programmesConstruction`),
// else `depuisProgrammes` from the program's folder (the installed layout). Throws as
// DossierProgramme does.
std::filesystem::path DossierInstallé(const std::filesystem::path& programmesConstruction,
                                      const std::filesystem::path& construction,
                                      const std::filesystem::path& depuisProgrammes);

// A file of the installation opened for reading after those checks, all made on descriptors:
// each folder of its path from the root opened in turn without following a link, then the file
// without following one and without waiting (a FIFO neither blocks the open nor passes), and
// each checked on what was opened, so that nothing can be swapped between the check and the
// use of the descriptor. The folder may be named through links: the path checked and opened is
// its canonical one.
class FichierSûr {
  public:
    enum class État { ouvert, absent, refusé };

    explicit FichierSûr(const std::filesystem::path& chemin);
    ~FichierSûr();
    FichierSûr(const FichierSûr&) = delete;
    FichierSûr& operator=(const FichierSûr&) = delete;

    État état() const noexcept { return état_; }
    bool Ouvert() const noexcept { return état_ == État::ouvert; }
    // Why it is absent or refused ("no such file", "it is a symbolic link", …). A file that is
    // not there is absent, whatever the folders above it.
    const std::string& Raison() const noexcept { return raison_; }
    // The path opened: canonical once its folder is found, else the one given.
    const std::filesystem::path& Chemin() const noexcept { return chemin_; }
    int Descripteur() const noexcept { return fd_; }
    std::uint64_t Taille() const noexcept { return taille_; }

  private:
    void ouvrir(const std::filesystem::path& chemin);
    void refuser(std::string raison);
    void manquer();

    État état_ = État::refusé;
    std::string raison_;
    std::filesystem::path chemin_;
    int fd_ = -1;
    std::uint64_t taille_ = 0;
};

}  // namespace QEL_Vimbo10
