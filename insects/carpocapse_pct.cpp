/*
 * Turns daily maximum and minimum air temperatures into population percentages for two
 * generations, one output series each. The two public methods differ only in the calculator
 * operation they hand to a shared routine, which runs it once per generation with common
 * thresholds and that generation's four parameters. A registration object at the end exposes the
 * class by name.
 */
#include "insects/carpocapse_pct.hpp"

#include "frame/registre.hpp"

namespace QEL_Vimbo10 {

// The default start is day 1 of month 3. The order inside each group of four matters, because
// calculer passes the values on by position.
clsCarpocapsePct::clsCarpocapsePct()
    : jourDébut_(1),
      moisDébut_(3),
      seuilInf_(10.0f),
      seuilSup_(40.0f),
      génération1_{146.75f, 100.0f, 0.003732f, 2.082f},
      génération2_{636.9f, 100.0f, 0.0038f, 2.814f} {}

Statut clsCarpocapsePct::calculer(Opération op, Tableau<float>& tMax, Tableau<float>& tMin,
                                  Tableau<float>& sortie1, Tableau<float>& sortie2) const {
    return Exécuter([&] {
        const auto calculateur = CréerComposant<_clsCumulThermique>(CLSID_clsCumulThermique);
        // Pairing pointers keeps the member parameters and the caller's series from being copied,
        // so results land in the caller's objects. Generation 1 runs first, with 146.75, 100,
        // 0.003732 and 2.082 after thresholds 10 and 40.
        for (auto [p, sortie] : {std::pair{&génération1_, &sortie1}, std::pair{&génération2_, &sortie2}})
            Vérifier(((*calculateur).*op)(tMax, tMin, seuilInf_, seuilSup_, (*p)[0], (*p)[1], (*p)[2],
                                          (*p)[3], *sortie));
    });
}

Statut clsCarpocapsePct::VimboCarpocapsePctCumulé(Tableau<float>& températureMaxAir,
                                                  Tableau<float>& températureMinAir,
                                                  Tableau<float>& outputPourcPopul1,
                                                  Tableau<float>& outputPourcPopul2) {
    return calculer(&_clsCumulThermique::PourcPopulCumulé, températureMaxAir, températureMinAir,
                    outputPourcPopul1, outputPourcPopul2);
}

Statut clsCarpocapsePct::VimboCarpocapsePctRelatif(Tableau<float>& températureMaxAir,
                                                   Tableau<float>& températureMinAir,
                                                   Tableau<float>& outputPourcPopul1,
                                                   Tableau<float>& outputPourcPopul2) {
    return calculer(&_clsCumulThermique::PourcPopulRelatif, températureMaxAir, températureMinAir,
                    outputPourcPopul1, outputPourcPopul2);
}

namespace {
// Built during static initialization, before any explicit call. The quoted parameter names follow
// the order of the C++ signatures, so change both together.
const EnregistrementClasse<clsCarpocapsePct> enregistrement{
    "clsCarpocapsePct", "codling moth population percentages", [](Interface<clsCarpocapsePct>& i) {
        i.Présentation(Thème::Insectes, "carpocapse : pourcentages de population")
            .Propriété("JourDébutModèle", &clsCarpocapsePct::JourDébutModèle)
            .Propriété("MoisDébutModèle", &clsCarpocapsePct::MoisDébutModèle)
            .Méthode("VimboCarpocapsePctCumulé", &clsCarpocapsePct::VimboCarpocapsePctCumulé,
                     {"températureMaxAir", "températureMinAir", "outputPourcPopul1", "outputPourcPopul2"})
            .Méthode("VimboCarpocapsePctRelatif", &clsCarpocapsePct::VimboCarpocapsePctRelatif,
                     {"températureMaxAir", "températureMinAir", "outputPourcPopul1", "outputPourcPopul2"});
    }};
}  // namespace

}  // namespace QEL_Vimbo10
