#include "frame/base_pheno.hpp"

#include <dlfcn.h>
#include <link.h>

#include <filesystem>
#include <system_error>

#include "frame/fichiers_surs.hpp"
#include "frame/statut.hpp"

// The libraries' folder from the programs' folder of an installed copy; the build tree's
// programs' folder and its libraries' folder.
#ifndef QEL_BIBLIOTHEQUES_DEPUIS_PROGRAMMES
#define QEL_BIBLIOTHEQUES_DEPUIS_PROGRAMMES "../lib"
#endif
#ifndef QEL_PROGRAMMES_CONSTRUCTION
#error "QEL_PROGRAMMES_CONSTRUCTION: the build folder of the programs"
#endif
#ifndef QEL_BIBLIOTHEQUES_CONSTRUCTION
#error "QEL_BIBLIOTHEQUES_CONSTRUCTION: the build folder of the libraries"
#endif

namespace QEL_Vimbo10 {

namespace {
constexpr int32_t accèsFichier = 75;  // path/file access error, as the engine reports it
}  // namespace

std::string DossierBibliothèque() {
    // Canonical, so that the path handed to the engine is the one whose folders were checked.
    const auto net = [](const std::filesystem::path& dossier) {
        std::error_code e;
        const std::filesystem::path p = std::filesystem::weakly_canonical(dossier, e);
        return (e ? dossier.lexically_normal() : p).string();
    };
    if (const auto donné = DossierDonnées()) return net(*donné);
    Dl_info info{};
    link_map* carte = nullptr;
    // Any address inside this library names its file.
    if (dladdr1(reinterpret_cast<const void*>(&DossierBibliothèque), &info, reinterpret_cast<void**>(&carte),
                RTLD_DL_LINKMAP) == 0 ||
        !info.dli_fname)
        throw Erreur(err::interne, "Internal error: the file of the model library cannot be found");
    if (carte && carte->l_name[0] == '\0') {
        // Linked into the program itself (the command line links the libraries' code): the
        // loader names the program as it was started, which need not be a path. The database
        // is in the build folder for a program of the build tree, and in the libraries' folder
        // next to the programs' folder of an installed copy; never beside another copy of the
        // program, nor in the current folder.
        return net(DossierInstallé(QEL_PROGRAMMES_CONSTRUCTION, QEL_BIBLIOTHEQUES_CONSTRUCTION,
                                   QEL_BIBLIOTHEQUES_DEPUIS_PROGRAMMES));
    }
    const std::string fichier = info.dli_fname;
    // The loader keeps the name it found the file by: relative, it was relative to a current
    // folder that may have changed since.
    if (fichier.empty() || fichier[0] != '/')
        throw Erreur(accèsFichier,
                     "Path/File access error: the folder of the model library is unknown, the "
                     "loader names its file \"" +
                         fichier + "\"; QEL_VIMBO10_DATA names the folder of the phenology database");
    return net(std::filesystem::path(fichier).parent_path());
}

std::string CheminBasePhéno(std::string dossier) {
    if (!dossier.empty() && dossier.back() == '/') dossier.pop_back();
    return dossier + "/" + nomBasePhéno;
}

}  // namespace QEL_Vimbo10
