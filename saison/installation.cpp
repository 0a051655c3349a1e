#include "saison/installation.hpp"

#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>
#include <vector>

#include "frame/base_pheno.hpp"
#include "frame/registre.hpp"

namespace qel_saison {

using namespace QEL_Vimbo10;

namespace {

constexpr std::string_view classePhéno = "QEL_Vimbo10.clsPhénoMcIntoshBBCH";
constexpr std::string_view calculPhéno = "VimboPhénoMcIntoshBBCH";

// The value of a member of the enumeration of a method's parameter, as the type library gives it.
int32_t ValeurÉnumérée(const DescriptionMembre& méthode, std::size_t paramètre, std::string_view nom) {
    if (paramètre < méthode.paramètres.size())
        if (const DescriptionEnum* e = méthode.paramètres[paramètre].type.énumération)
            for (const auto& [n, v] : e->membres)
                if (n == nom) return v;
    throw Erreur(err::interne, "Internal error: " + méthode.nom + " takes no " + std::string(nom));
}

}  // namespace

Installation VérifierInstallation() {
    Installation r;
    // as the loader named it (with the "../" of a relative run path), then without them
    r.dossier = DossierBibliothèque();
    std::error_code e;
    if (const auto net = std::filesystem::weakly_canonical(r.dossier, e); !e) r.dossier = net.string();
    r.basePhéno = CheminBasePhéno(r.dossier);
    for (const auto& c : Registre::Instance().Classes()) {
        std::unique_ptr<ObjetAuto> o;
        if (const Statut s = CréerObjet(c->progid, o); !s.ok())
            throw Erreur(s.numéro(), c->nom + " cannot be created: " + s.description());
        ++r.classes;
    }
    if (r.classes == 0) throw Erreur(err::interne, "the model library registered no class");

    // One day of hourly records at 10 °C, through the registry as any host reaches the class:
    // the engine opens the database before it reads them.
    std::unique_ptr<ObjetAuto> phéno;
    if (const Statut s = CréerObjet(classePhéno, phéno); !s.ok()) throw Erreur(s);
    const DescriptionMembre* calcul = phéno->Classe().Membre(calculPhéno);
    if (!calcul)
        throw Erreur(err::interne,
                     "Internal error: " + phéno->Classe().nom + " has no " + std::string(calculPhéno));
    std::vector<Date> heures;
    for (int h = 1; h <= 24; ++h) heures.push_back(DateHeure(2000, 3, 1, h));
    const Tableau<float> dixDegrés(0, std::vector<float>(heures.size(), 10.f));
    // the stage reached, the transplant delay, latitude, longitude, time zone, the data codes,
    // the hours, air and soil temperatures; the outputs left empty, for the engine to fill
    std::vector<Valeur> args{Valeur(ValeurÉnumérée(*calcul, 0, "intBBCH_00")),
                             Valeur(int16_t{0}),
                             Valeur(45.f),
                             Valeur(-73.f),
                             Valeur(-5.f),
                             Valeur(Tableau<std::string>(0, std::vector<std::string>(heures.size()))),
                             Valeur(Tableau<Date>(0, heures)),
                             Valeur(dixDegrés),
                             Valeur(dixDegrés)};
    args.resize(calcul->paramètres.size());
    const Statut s = phéno->Invoquer(calculPhéno, args);
    if (!s.ok()) throw Erreur(s.numéro(), "the phenology database " + r.basePhéno + ": " + s.description());
    return r;
}

}  // namespace qel_saison
