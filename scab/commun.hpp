// What the scab models share: the rain hour, and reading an hour's value from an input series
// with an error that names the series when it lacks the index.
#pragma once

#include <cstdint>
#include <string>

#include "frame/statut.hpp"
#include "frame/tableau.hpp"

namespace QEL_Vimbo10 {

// A rain hour has at least 0.1 mm, compared in single precision with 0.1 rounded to Single.
inline constexpr float seuilPluie = 0.1f;
inline bool EstHeurePluie(float précipitations) noexcept {
    return précipitations >= seuilPluie;
}

[[noreturn]] void ErreurIndiceEntrée(const char* nom, int64_t i, bool dimensionnée, int64_t borneInf,
                                     int64_t borneSup);

// Element i of an input series; an index the series lacks is error 9 naming the series.
template <class T>
const T& LireEntrée(const Tableau<T>& série, int64_t i, const char* nom) {
    if (!série.Contient(i)) [[unlikely]] {
        const bool dim = série.EstDimensionné();
        ErreurIndiceEntrée(nom, i, dim, dim ? série.BorneInf() : 0, dim ? série.BorneSup() : 0);
    }
    return série.Valeurs()[static_cast<std::size_t>(i - série.BorneInf())];
}

// The lower bound of the series that decides the hours processed, as a 16-bit index (a series
// never dimensioned is error 9, a bound outside −32768 to 32767 error 6).
int16_t PremierIndice(const char* nom, int32_t borneInf, bool dimensionnée);
template <class T>
int16_t PremierIndice(const Tableau<T>& série, const char* nom) {
    return PremierIndice(nom, série.EstDimensionné() ? série.BorneInf() : 0, série.EstDimensionné());
}

// Number of entries of a result list, 0 when it holds nothing (never dimensioned or empty).
template <class T>
int64_t NombreEntrées(const Tableau<T>& liste) noexcept {
    return static_cast<int64_t>(liste.Taille());
}

// Redimensions an output (contents discarded) to the bounds of a result list and copies it.
template <class T>
void CopierListe(const Tableau<T>& liste, Tableau<T>& sortie) {
    const int64_t inf = liste.BorneInf(), sup = liste.BorneSup();
    sortie.Redim(inf, sup);
    for (int64_t i = inf; i <= sup; ++i) sortie(i) = liste(i);
}

}  // namespace QEL_Vimbo10
