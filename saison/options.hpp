// The options of a season, as the user gives them and as the season runs with them. Both front
// ends (the command line and the Python module) fill a DemandeSaison with what the user wrote,
// as text where the user typed text, and hand it to Valider: every option is checked here once,
// so that both refuse the same things with the same message.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/date.hpp"
#include "frame/registre.hpp"
#include "frame/statut.hpp"
#include "frame/valeur.hpp"
#include "saison/entree.hpp"
#include "saison/station.hpp"

namespace qel_saison {

// An option that cannot be used: the message says which and why, in one line.
struct ErreurOption : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What the user asked for.
struct DemandeSaison {
    bool heureDébut = false;       // rows labelled by the beginning of their hour
    std::optional<int64_t> année;  // the season year; default: the year of most rows
    std::string langue = "fr";     // fr or en
    int64_t scénario = 1;          // the fire blight risk classes, 1 to 3
    std::vector<std::pair<std::string, std::string>> biofix;     // class, date
    std::optional<std::string> boutonRose;                       // date
    std::optional<std::string> site;                             // LATITUDE,LONGITUDE,TIMEZONE
    std::vector<std::pair<std::string, std::string>> arguments;  // by-value parameter, value
    std::optional<std::string> aujourdhui;  // the as-of day: later observations are not used
    DemandeEntrée entrée;                   // how the station's data is read
};

// What the season runs with.
struct OptionsSaison {
    BaseHoraire base = BaseHoraire::FinDHeure;
    std::optional<int> année;  // default: the year of most rows
    bool anglais = false;
    int16_t scénario = 1;                             // fire blight risk classes
    std::map<std::string, QEL_Vimbo10::Date> biofix;  // season start of classes with no calendar start
    std::optional<QEL_Vimbo10::Date> boutonRose;
    // By-value arguments a class may need, by parameter name (latitude, longitude, fuseauHoraire, …).
    std::map<std::string, std::string> arguments;
    std::optional<QEL_Vimbo10::Date> aujourdhui;  // midnight of the as-of day
    OptionsEntrée entrée;
};

// Checks every option against the registered classes; throws ErreurOption. What depends on the
// station's data (the year, biofix dates) is checked with it (VérifierAvecStation).
OptionsSaison Valider(const DemandeSaison& d);

// The by-value arguments of a member called on its own (vimbo run) that no season would pass:
// the fire blight scenario is 1, 2 or 3 (a model given another number does nothing, and says
// so by no error). Error 5 naming the argument, or success.
QEL_Vimbo10::Statut VérifierArgumentsHôte(const QEL_Vimbo10::DescriptionMembre& m,
                                          const std::vector<QEL_Vimbo10::Valeur>& arguments);

// The name among noms closest to nom (accents and case aside, a few letters off), or "".
std::string NomProche(std::string_view nom, const std::vector<std::string>& noms);

}  // namespace qel_saison
