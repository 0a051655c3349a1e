/*
 * Shifts a date by an interval, then rebuilds it from its six fields.
 */
#include "frame/calendrier.hpp"

#include <cmath>

#include "frame/statut.hpp"

namespace QEL_Vimbo10 {

Date AjoutDate(const std::string& intervalle, double nombre, Date laDate) {
    // Codes are matched exactly, so "D" is refused before any date arithmetic.
    if (intervalle != "d" && intervalle != "m" && intervalle != "n")
        throw Erreur(err::argumentInvalide,
                     "Invalid procedure call or argument: unknown interval \"" + intervalle + "\"");
    const ChampsDate c = Décomposer(AjouterIntervalle(intervalle, nombre, laDate));
    return DateHeure(c.année, c.mois, c.jour, c.heure, c.minute, c.seconde);
}

}  // namespace QEL_Vimbo10
