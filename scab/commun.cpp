/*
 * Raises the subscript errors of the scab input series and narrows a series' first index to 16
 * bits, both functions testing for a never dimensioned array first because it has no bounds to
 * report.
 */
#include "scab/commun.hpp"

#include "frame/numerique.hpp"

namespace QEL_Vimbo10 {

void ErreurIndiceEntrée(const char* nom, int64_t i, bool dimensionnée, int64_t borneInf, int64_t borneSup) {
    if (!dimensionnée)
        throw Erreur(err::indiceHorsLimites, std::string("Subscript out of range: ") + nom + "(" +
                                                 std::to_string(i) + ") of an array never dimensioned");
    // An empty series starting at 0 arrives from Lecture with an upper bound of −1, so the message
    // reads "outside 0 to -1".
    throw Erreur(err::indiceHorsLimites, std::string("Subscript out of range: ") + nom + "(" +
                                             std::to_string(i) + ") outside " + std::to_string(borneInf) +
                                             " to " + std::to_string(borneSup));
}

int16_t PremierIndice(const char* nom, int32_t borneInf, bool dimensionnée) {
    if (!dimensionnée)
        throw Erreur(err::indiceHorsLimites,
                     std::string("Subscript out of range: ") + nom + " never dimensioned");
    return VersEntier(borneInf);
}

}  // namespace QEL_Vimbo10
