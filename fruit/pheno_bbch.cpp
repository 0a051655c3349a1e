#include "fruit/pheno_bbch.hpp"

#include <string>

#include "frame/base_pheno.hpp"
#include "frame/fichiers_surs.hpp"
#include "frame/registre.hpp"

namespace QEL_Vimbo10 {

namespace {

// as the engine reports them
constexpr int32_t fichierIntrouvable = 53;  // file not found
constexpr int32_t accèsFichier = 75;        // path/file access error

// The database, when there is one, must be one no other user can have put or changed (the
// file, and each folder above it, owned by root or the running user and writable by no one
// else): then no one else can swap it either before the engine opens it by this same path.
// A database that is not there is said so here, as the engine says it (error 53): handed on, a
// file put there by another user in the meantime would be read.
std::string BaseVérifiée(const std::string& chemin) {
    const FichierSûr f(chemin);
    if (f.état() == FichierSûr::État::absent)
        throw Erreur(fichierIntrouvable, "File not found: phenology database " + chemin);
    if (!f.Ouvert())
        throw Erreur(accèsFichier, "Path/File access error: phenology database " + f.Chemin().string() +
                                       " is refused: " + f.Raison());
    return f.Chemin().string();
}

}  // namespace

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
        const std::string chemin = BaseVérifiée(CheminBasePhéno(DossierBibliothèque()));
        const auto moteur = CréerComposant<_clsMoteurPhéno>(CLSID_clsMoteurPhéno);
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
