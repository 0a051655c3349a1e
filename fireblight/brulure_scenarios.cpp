// The three scenarios of fire blight risk classes: each divides the risk values (degree-hours)
// into four classes, low to extreme, with a lower and an upper bound each; the upper bound of a
// class is the lower bound of the next. The model never classifies: the host asks for a
// scenario's names and bounds to label or draw the risk series.
#include "fireblight/brulure_cougarblight.hpp"

namespace QEL_Vimbo10 {

namespace {
// The class names, the same in the three scenarios, with each scenario's bounds.
std::vector<Stade> classes(std::array<float, 8> bornes) {
    return {{"Risque faible", "Low risk", bornes[0], bornes[1]},
            {"Risque moyen", "Intermediate risk", bornes[2], bornes[3]},
            {"Risque élevé", "High risk", bornes[4], bornes[5]},
            {"Risque extrême", "Extreme risk", bornes[6], bornes[7]}};
}
}  // namespace

std::array<TableStades, 3> clsBrulureCougarblight::Scénarios() {
    using F = TableStades::Forme;
    return {
        // 1: the extreme class ends at 1000, the cap of the risk value.
        TableStades(F::DeuxSéries, classes({0, 300, 300, 500, 500, 800, 800, 1000})),
        TableStades(F::DeuxSéries, classes({0, 100, 100, 200, 200, 350, 350, 500})),
        // 3: the low-risk class has width zero.
        TableStades(F::DeuxSéries, classes({0, 0, 0, 100, 100, 200, 200, 300})),
    };
}

const TableStades* clsBrulureCougarblight::Scénario(int16_t noScénario) const noexcept {
    if (noScénario < 1 || noScénario > 3) return nullptr;
    return &scénarios_[static_cast<std::size_t>(noScénario - 1)];
}

Statut clsBrulureCougarblight::StadesNoms(enumLangue langue, int16_t noScénario,
                                          Tableau<std::string>& strNoms) const {
    const TableStades* scénario = Scénario(noScénario);
    if (!scénario) return Statut::Succès();
    return scénario->StadesNoms(langue, strNoms);
}

Statut clsBrulureCougarblight::StadesValeurs(int16_t noScénario, Tableau<float>& sngValeursMin,
                                             Tableau<float>& sngValeursMax) const {
    const TableStades* scénario = Scénario(noScénario);
    if (!scénario) return Statut::Succès();
    return scénario->StadesValeurs(sngValeursMin, sngValeursMax);
}

}  // namespace QEL_Vimbo10
