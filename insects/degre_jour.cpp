#include "insects/degre_jour.hpp"

#include <memory>
#include <type_traits>

#include "frame/registre.hpp"

namespace QEL_Vimbo10 {

Statut ModèleDegJour::Calculer(Tableau<float>& températureMaxAir, Tableau<float>& températureMinAir,
                               Tableau<float>& outputDegJourCumul) const {
    return Exécuter([&] {
        const auto calculateur = CréerComposant<_clsCumulThermique>(CLSID_clsCumulThermique);
        Vérifier(((*calculateur).*p_.opération)(températureMaxAir, températureMinAir, p_.tBase, p_.tOpt,
                                                outputDegJourCumul));
    });
}

namespace {

// The calculator operation a reported method stands for; a method the calculator does not
// offer stops the build.
consteval auto opération(enumMéthodeCumulThermique méthode) {
    switch (méthode) {
        case intDJ_SINUS_SIMPLE:
            return &_clsCumulThermique::DegJourCumulSinus;
        case intDJ_STANDARD_SIMPLE:
            return &_clsCumulThermique::DegJourCumulStandard;
        case intDJ_TRIANGLE_SIMPLE:
            return &_clsCumulThermique::DegJourCumulTriangle;
        default:
            throw "no calculator operation for this degree-day method";
    }
}

// The values of each line of the list: season start, reported method and its operation,
// thresholds (°C), and the stages in cumulative degree-days above TBase.
#define DEGRE_JOUR(classe, méthode, sujet, thème, sujetFr, jour, mois, méthodeDJ, tBase, tOpt, forme, ...) \
    const ParamètresDegJour valeurs_##classe{                                                              \
        #classe, sujet, Thème::thème,         sujetFr,      #méthode, jour, mois, méthodeDJ,               \
        tBase,   tOpt,  opération(méthodeDJ), {__VA_ARGS__}};
#include "insects/degre_jour.def"

// The degree-day set of members, in slot order.
template <class C, class M>
void décrireDegJour(Interface<C>& i, const ParamètresDegJour& p, M méthode) {
    i.Présentation(p.thème, p.sujetFr)
        .Propriété("JourDébutModèle", &C::JourDébutModèle)
        .Propriété("MéthodeDegJour", &C::MéthodeDegJour)
        .Propriété("MoisDébutModèle", &C::MoisDébutModèle)
        .Méthode(p.méthode, méthode, {"températureMaxAir", "températureMinAir", "outputDegJourCumul"})
        .Méthode("StadesNoms", &C::StadesNoms, {"langue", "strNoms"});
    if constexpr (std::is_base_of_v<AvecStades, C>)
        i.Méthode("StadesValeurs", &AvecStades::StadesValeurs, {"sngValeurs"});
    else
        i.Méthode("StadesValeurs", &AvecStadesMinMax::StadesValeurs, {"sngValeursMin", "sngValeursMax"});
    i.Propriété("TBase", &C::TBase).Propriété("TOpt", &C::TOpt);
}

}  // namespace

// Each class's constructor and its registration, in the order of the list.
#define DEGRE_JOUR(classe, méthode, sujet, thème, sujetFr, jour, mois, méthodeDJ, tBase, tOpt, forme, ...) \
    classe::classe() : ModèleDegJour##forme(valeurs_##classe) {}                                           \
    namespace {                                                                                            \
    const EnregistrementClasse<classe> enregistrement_##classe{                                            \
        #classe, sujet,                                                                                    \
        [](Interface<classe>& i) { décrireDegJour(i, valeurs_##classe, &classe::méthode); }};              \
    }
#include "insects/degre_jour.def"

}  // namespace QEL_Vimbo10
