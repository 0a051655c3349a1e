#include "frame/calendrier.hpp"

#include <cmath>

#include "frame/statut.hpp"

namespace QEL_Vimbo10 {

int16_t JourJulien(Date laDate) {
    const ChampsDate c = Décomposer(laDate);
    const Date premierJanvier = DateSérie(c.année, 1, 1);
    const Date jour = DateSérie(c.année, c.mois, c.jour);  // the day of laDate, its time left out
    const double jours = std::floor(VersLinéaire(jour)) - std::floor(VersLinéaire(premierJanvier));
    return static_cast<int16_t>(jours + 1);
}

Date AjoutDate(const std::string& intervalle, double nombre, Date laDate) {
    if (intervalle != "d" && intervalle != "m" && intervalle != "n")
        throw Erreur(err::argumentInvalide,
                     "Invalid procedure call or argument: unknown interval \"" + intervalle + "\"");
    const ChampsDate c = Décomposer(AjouterIntervalle(intervalle, nombre, laDate));
    return DateHeure(c.année, c.mois, c.jour, c.heure, c.minute, c.seconde);
}

}  // namespace QEL_Vimbo10
