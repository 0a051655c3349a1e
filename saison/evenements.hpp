// The dated events of a season, derived from its computations: the day a cumulative output
// reaches each stage of its class, each infection period a scab computation finds, and each
// day whose highest value enters a higher risk or activity class than the day before. They
// feed the report's overview, events.csv and `vimbo season --events`.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "saison/calcul.hpp"

namespace vimbo {

struct Événement {
    enum class Genre { Stade, Infection, Risque };
    Genre genre = Genre::Stade;
    QEL_Vimbo10::Date date;  // a day at midnight, or an infection's start
    bool horaire = false;    // date and time (an infection) rather than a day
    const ClasseSaison* classe = nullptr;
    const Calcul* calcul = nullptr;
    int rang = -1;          // the stage or class reached, in its class's table
    std::string étiquette;  // its name, in the report's language
    double valeur = 0;      // the stage's threshold, the infection value, the day's highest value
    bool prévu = false;     // derived from a forecast hour
    // an infection period
    QEL_Vimbo10::Date fin{};
    double heures = 0, température = 0, pluie = 0;
    std::optional<double> ascospores;  // share of the season's ascospores ejected by its end, %
    bool aprèsAscospores = false;      // after the season's ascospores were all ejected

    // The calendar day of the event.
    QEL_Vimbo10::Date Jour() const { return horaire ? JourDe(date, BaseHoraire::DébutDHeure) : date; }
};

// In date order (then in the order of the classes).
std::vector<Événement> Événements(const Saison& s);

// Whether a computation lists periods (infection periods, one row each or the hours of each)
// rather than a series to chart.
bool DonnePériodes(const Calcul& c);

// The end of the season's primary infections: the first day the ejected ascospores reach 100 %.
std::optional<QEL_Vimbo10::Date> FinAscospores(const Saison& s);

// events.csv: date,class,method,kind,label,value,source.
std::string ÉvénementsCSV(const std::vector<Événement>& e);
// The same rows as JSON Lines, one object a row with the same keys.
std::string ÉvénementsJSONL(const std::vector<Événement>& e);

}  // namespace vimbo
