/*
 * Splits a model's list of stages into parallel columns of names and values, then copies those
 * columns into arrays supplied by the caller. Each copy redimensions its output from 0 before
 * filling it, inside Exécuter, so a fixed or locked array comes back as an error status.
 */
#include "frame/stades.hpp"

#include "frame/numerique.hpp"

namespace QEL_Vimbo10 {

bool LangueValide(int32_t langue) noexcept {
    return langue == FRANÇAIS || langue == ANGLAIS;
}

TableStades::TableStades(Forme forme, const std::vector<Stade>& stades) : forme_(forme) {
    for (const Stade& s : stades) {
        noms_.push_back({s.français, s.anglais});
        min_.push_back(s.valeur);
        // A single-series table repeats its one value here, so min_ and max_ keep the same length
        // and one index serves both.
        max_.push_back(forme == Forme::DeuxSéries ? s.valeurMax : s.valeur);
    }
}

namespace {
// The stage loops count with a 16-bit integer.
template <class F>
void pourChaqueStade(std::size_t n, F&& f) {
    const int16_t nombre = VersEntier(static_cast<int64_t>(n));
    for (int16_t i = 0; i < nombre; i = static_cast<int16_t>(i + 1)) f(i);
}
}  // namespace

Statut TableStades::StadesNoms(enumLangue langue, Tableau<std::string>& strNoms) const {
    return Exécuter([&] {
        const int l = LangueValide(langue) ? langue : FRANÇAIS;
        // With no stages this is Redim(0, -1), which leaves a dimensioned array of no elements.
        strNoms.Redim(0, static_cast<int64_t>(noms_.size()) - 1);
        pourChaqueStade(noms_.size(), [&](int16_t i) { strNoms(i) = noms_[static_cast<std::size_t>(i)][l]; });
    });
}

Statut TableStades::StadesValeurs(Tableau<float>& sngValeurs) const {
    return Exécuter([&] {
        sngValeurs.Redim(0, static_cast<int64_t>(min_.size()) - 1);
        pourChaqueStade(min_.size(), [&](int16_t i) { sngValeurs(i) = min_[static_cast<std::size_t>(i)]; });
    });
}

Statut TableStades::StadesValeurs(Tableau<float>& sngValeursMin, Tableau<float>& sngValeursMax) const {
    return Exécuter([&] {
        sngValeursMin.Redim(0, static_cast<int64_t>(min_.size()) - 1);
        // If this array is fixed or locked, the call fails with sngValeursMin already resized and
        // zeroed.
        sngValeursMax.Redim(0, static_cast<int64_t>(max_.size()) - 1);
        pourChaqueStade(min_.size(), [&](int16_t i) {
            sngValeursMin(i) = min_[static_cast<std::size_t>(i)];
            sngValeursMax(i) = max_[static_cast<std::size_t>(i)];
        });
    });
}

}  // namespace QEL_Vimbo10
