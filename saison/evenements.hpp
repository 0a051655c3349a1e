// The dated events of a season, derived from its computations: the day a cumulative output
// reaches each stage of its class, each infection period a scab computation finds, and each
// day whose highest value enters a higher risk or activity class than the day before. They
// feed the report's overview, events.csv and `vimbo season --events`, whose nightly runs a mail
// job compares (`--since`): each event has an id that stays the same from night to night.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "saison/calcul.hpp"

namespace qel_saison {

struct Événement {
    enum class Genre { Stade, Infection, Risque };
    // observed; begun in the observations and not over by their last hour; from the forecast
    enum class État { Observé, EnCours, Prévu };
    Genre genre = Genre::Stade;
    QEL_Vimbo10::Date date;  // a day at midnight, or an infection's start
    QEL_Vimbo10::Date jour;  // its calendar day, by the file's labelling of its hours
    bool horaire = false;    // date and time (an infection) rather than a day
    const ClasseSaison* classe = nullptr;
    const Calcul* calcul = nullptr;
    int rang = -1;          // the stage or class reached, in its class's table
    std::string étiquette;  // its name, in the report's language
    double valeur = 0;      // the stage's threshold, the infection value, the day's highest value
    bool prévu = false;     // derived from a forecast hour
    État état = État::Observé;
    std::string station;  // the station's name
    // Stable from night to night: a stage by station, class, method and stage; an infection by
    // station, class, method and its first hour; a risk day by station, class, method and day.
    std::string id;
    // The infection it belongs to, shared by the rows of the computations that report it (the
    // periods that overlap, and the days of a scab class's hourly levels within them); "" else.
    std::string période;
    // an infection period: its last hour (still to come while it goes on)
    QEL_Vimbo10::Date fin{};
    double heures = 0, température = 0, pluie = 0;
    std::optional<double> ascospores;  // share of the season's ascospores ejected by its end, %
    bool aprèsAscospores = false;      // after the season's ascospores were all ejected

    // The calendar day of the event.
    QEL_Vimbo10::Date Jour() const { return jour; }
};

// In date order (then in the order of the classes).
std::vector<Événement> Événements(const Saison& s);

// Whether a computation lists periods (infection periods, one row each or the hours of each)
// rather than a series to chart.
bool DonnePériodes(const Calcul& c);

// The end of the season's primary infections: the first day the ejected ascospores reach 100 %.
std::optional<QEL_Vimbo10::Date> FinAscospores(const Saison& s);

// events.csv: date,class,method,kind,label,value,source, then station,id,start,end,state,period
// and an infection's wet_hours,mean_temperature,rain; values rounded to what they mean.
std::string ÉvénementsCSV(const std::vector<Événement>& e);
// The same rows as JSON Lines, one object a row with the same keys.
std::string ÉvénementsJSONL(const std::vector<Événement>& e);
// A text as a JSON string, quotes included; and an event's state as the feed names it
// ("observed", "ongoing", "forecast").
std::string ChaîneJSON(std::string_view texte);
const char* NomÉtat(const Événement& e);

// An event of an earlier run as its JSON Lines object gives it: each key with its value as text
// (a string's characters, a number's digits). Throws ErreurEntrée naming the line for a line that
// is not such an object or has no id.
using ÉvénementLu = std::vector<std::pair<std::string, std::string>>;
std::vector<ÉvénementLu> LireÉvénementsJSONL(std::string_view texte, const std::string& fichier);

// What is new since an earlier run, as JSON Lines with a "change" key: "new" for an event not
// there before, or there only as forecast and now observed or ongoing; "changed" for one whose
// severity, start, end or state moved; "withdrawn" for one that is no longer there (a forecast
// that did not happen), written as the earlier run had it.
std::string ÉvénementsDepuis(const std::vector<Événement>& e, const std::vector<ÉvénementLu>& avant);

}  // namespace qel_saison
