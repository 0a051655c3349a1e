#include "fruit/pheno_bbch.hpp"

#include <dlfcn.h>

#include "frame/registre.hpp"

namespace QEL_Vimbo10 {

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

std::string DossierBibliothèque() {
    Dl_info info{};
    // Any address inside this library names its file.
    if (dladdr(reinterpret_cast<const void*>(&DossierBibliothèque), &info) == 0 || !info.dli_fname)
        throw Erreur(err::interne, "Internal error: the file of the model library cannot be found");
    const std::string fichier = info.dli_fname;
    const auto barre = fichier.rfind('/');
    if (barre == std::string::npos) return ".";
    if (barre == 0) return "/";
    return fichier.substr(0, barre);
}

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
        const std::string chemin = CheminBasePhéno(DossierBibliothèque());
        const auto moteur = CréerComposant<_clsMoteurPhéno>(CLSID_clsMoteurPhéno);
        Vérifier(moteur->CalculPhéno(chemin, jeuModèlesPhéno, culturePhéno, stadeBBCH, délaiTransplant,
                                     latitude, longitude, fuseauHoraire, codeDonnée, dateHeure,
                                     températureMoyAir, températureSol5cm, outputCodeDonnée, outputDate,
                                     outputDateVeg, outputVeg, outputDateComm, outputComm, outputDateReprod,
                                     outputReprod, 0, 0));
    });
}

namespace {
const EnregistrementClasse<clsPhénoMcIntoshBBCH> enregistrement{
    Interface<clsPhénoMcIntoshBBCH>("clsPhénoMcIntoshBBCH", "McIntosh phenology on the BBCH scale")
        .Présentation(Thème::Phénologie, "phénologie McIntosh sur l'échelle BBCH")
        .Propriété("HeureDébutModèle", &clsPhénoMcIntoshBBCH::HeureDébutModèle)
        .Propriété("JourDébutModèle", &clsPhénoMcIntoshBBCH::JourDébutModèle)
        .Propriété("MoisDébutModèle", &clsPhénoMcIntoshBBCH::MoisDébutModèle)
        .Méthode("VimboPhénoMcIntoshBBCH", &clsPhénoMcIntoshBBCH::VimboPhénoMcIntoshBBCH,
                 {"stadeBBCH", "délaiTransplant", "latitude", "longitude", "fuseauHoraire", "codeDonnée",
                  "dateHeure", "températureMoyAir", "températureSol5cm", "outputCodeDonnée", "outputDate",
                  "outputDateVeg", "outputVeg", "outputDateComm", "outputComm", "outputDateReprod",
                  "outputReprod"})};
}  // namespace

}  // namespace QEL_Vimbo10
