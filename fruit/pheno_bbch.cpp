/*
 * Runs the McIntosh BBCH phenology by delegating to an outside engine component. The code's own
 * work is to find the engine's database: DossierBibliothèque works out the folder this code was
 * loaded from, and CheminBasePhéno appends the file name. VimboPhénoMcIntoshBBCH then passes that
 * path, fixed model and crop names and the caller's arrays to the engine, which fills the outputs
 * directly. Class_Initialize asks a separate engine instance for the season start, so the two
 * methods share no engine state.
 */
#include "fruit/pheno_bbch.hpp"

#include <dlfcn.h>
#include <link.h>

#include <filesystem>
#include <system_error>

#include "frame/registre.hpp"

// The libraries' folder from the programs' folder of an installed copy.
#ifndef QEL_BIBLIOTHEQUES_DEPUIS_PROGRAMMES
#define QEL_BIBLIOTHEQUES_DEPUIS_PROGRAMMES "../lib"
#endif

namespace QEL_Vimbo10 {

// TypeAuto keeps a pointer to this description and compares enumerations by that pointer, so there
// must be a single object that outlives its users; the function-local static provides it. A new
// enumerator also needs an entry here to be listed.
const DescriptionEnum& TraitÉnum<enumStadeBBCH>::description() {
    static const DescriptionEnum d{"enumStadeBBCH",
                                   {{"intBBCH_00", intBBCH_00},
                                    {"intBBCH_53", intBBCH_53},
                                    {"intBBCH_54", intBBCH_54},
                                    {"intBBCH_56", intBBCH_56},
                                    {"intBBCH_57", intBBCH_57},
                                    {"intBBCH_59", intBBCH_59},
                                    {"intBBCH_65", intBBCH_65},
                                    {"intBBCH_69", intBBCH_69},
                                    {"intBBCH_71", intBBCH_71}}};
    return d;
}

// Returns the folder without a trailing slash, except when it is the root itself. Throws when the
// loader cannot name the file that holds this function.
std::string DossierBibliothèque() {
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
        // is beside the program in the build tree, and in the libraries' folder next to the
        // programs' folder of an installed copy.
        std::error_code e;
        // The link gives the program's real path, independent of the current folder and of how it
        // was started. If it cannot be read, the code falls through to the loader's name below.
        const std::filesystem::path programme = std::filesystem::read_symlink("/proc/self/exe", e);
        if (!e) {
            const std::filesystem::path dossier = programme.parent_path();
            // With the default setting, a program in /opt/x/bin gives /opt/x/lib; normalising
            // removes the "..".
            const std::filesystem::path installé =
                (dossier / QEL_BIBLIOTHEQUES_DEPUIS_PROGRAMMES).lexically_normal();
            // The program's own folder wins when both hold the database. The error-code form of
            // exists reports a failed lookup as false instead of throwing.
            if (!std::filesystem::exists(dossier / nomBasePhéno, e) &&
                std::filesystem::exists(installé / nomBasePhéno, e))
                return installé.string();
            // Also reached when neither folder has the database, so the returned folder is no
            // proof that the file exists.
            return dossier.string();
        }
    }
    const std::string fichier = info.dli_fname;
    // "/usr/lib/a.so" gives "/usr/lib". A name without a slash means the current folder, and a
    // slash at position 0 needs its own case because the cut would leave an empty string.
    const auto barre = fichier.rfind('/');
    if (barre == std::string::npos) return ".";
    if (barre == 0) return "/";
    return fichier.substr(0, barre);
}

// Dropping one trailing slash avoids a double one and also suits the root: "/" becomes empty, then
// gets its slash back. An empty folder gives a path at the root too, so the current folder has to
// come in as ".".
std::string CheminBasePhéno(std::string dossier) {
    if (!dossier.empty() && dossier.back() == '/') dossier.pop_back();
    return dossier + "/" + nomBasePhéno;
}

Statut clsPhénoMcIntoshBBCH::Class_Initialize() {
    return Exécuter([&] {
        const auto moteur = CréerComposant<_clsMoteurPhéno>(CLSID_clsMoteurPhéno);
        int16_t jour = 0, mois = 0, heure = 0;
        Vérifier(moteur->JourDébutPhéno(jour));
        Vérifier(moteur->MoisDébutPhéno(mois));
        Vérifier(moteur->HeureDébutPhéno(heure));
        // The fields are set only after all three answers have been checked, so an exception
        // partway leaves the earlier start date whole rather than mixed.
        jourDébut_ = jour;
        moisDébut_ = mois;
        heureDébut_ = heure;
    });
}

Statut clsPhénoMcIntoshBBCH::VimboPhénoMcIntoshBBCH(
    enumStadeBBCH stadeBBCH, int16_t délaiTransplant, float latitude, float longitude, float fuseauHoraire,
    Tableau<std::string>& codeDonnée, Tableau<Date>& dateHeure, Tableau<float>& températureMoyAir,
    Tableau<float>& températureSol5cm, Tableau<std::string>& outputCodeDonnée, Tableau<Date>& outputDate,
    Tableau<Date>& outputDateVeg, Tableau<float>& outputVeg, Tableau<Date>& outputDateComm,
    Tableau<float>& outputComm, Tableau<Date>& outputDateReprod, Tableau<float>& outputReprod) {
    return Exécuter([&] {
        // Worked out again on each call; nothing is cached in the object.
        const std::string chemin = CheminBasePhéno(DossierBibliothèque());
        const auto moteur = CréerComposant<_clsMoteurPhéno>(CLSID_clsMoteurPhéno);
        // The final two zeros are the engine's reserved words.
        Vérifier(moteur->CalculPhéno(chemin, jeuModèlesPhéno, culturePhéno, stadeBBCH, délaiTransplant,
                                     latitude, longitude, fuseauHoraire, codeDonnée, dateHeure,
                                     températureMoyAir, températureSol5cm, outputCodeDonnée, outputDate,
                                     outputDateVeg, outputVeg, outputDateComm, outputComm, outputDateReprod,
                                     outputReprod, 0, 0));
    });
}

namespace {
// The seventeen argument names follow the parameter order of the method, so a change to its
// signature has to be mirrored here.
const EnregistrementClasse<clsPhénoMcIntoshBBCH> enregistrement{
    "clsPhénoMcIntoshBBCH", "McIntosh phenology on the BBCH scale", [](Interface<clsPhénoMcIntoshBBCH>& i) {
        i.Présentation(Thème::Phénologie, "phénologie McIntosh sur l'échelle BBCH")
            .Propriété("HeureDébutModèle", &clsPhénoMcIntoshBBCH::HeureDébutModèle)
            .Propriété("JourDébutModèle", &clsPhénoMcIntoshBBCH::JourDébutModèle)
            .Propriété("MoisDébutModèle", &clsPhénoMcIntoshBBCH::MoisDébutModèle)
            .Méthode("VimboPhénoMcIntoshBBCH", &clsPhénoMcIntoshBBCH::VimboPhénoMcIntoshBBCH,
                     {"stadeBBCH", "délaiTransplant", "latitude", "longitude", "fuseauHoraire", "codeDonnée",
                      "dateHeure", "températureMoyAir", "températureSol5cm", "outputCodeDonnée", "outputDate",
                      "outputDateVeg", "outputVeg", "outputDateComm", "outputComm", "outputDateReprod",
                      "outputReprod"});
    }};
}  // namespace

}  // namespace QEL_Vimbo10
