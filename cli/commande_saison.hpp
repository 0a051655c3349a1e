// vimbo season: every model on one or more stations' seasons.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "saison/lot.hpp"
#include "saison/options.hpp"

namespace vimbo {

// The command's arguments as typed: CLASS=DATE and NAME=VALUE pairs still joined.
struct OptionsCommandeSaison {
    std::vector<std::string> fichiers;   // station files or folders of them
    qel_saison::DemandeSaison demande;   // the season options (biofix and arguments below)
    std::vector<std::string> biofix;     // CLASS=DATE
    std::vector<std::string> arguments;  // NAME=VALUE
    qel_saison::OptionsSorties sorties;
    std::string depuis;    // --since: the JSON Lines of an earlier --events run
    std::string stations;  // --stations: a table of stations, each with its own settings
    unsigned jobs = 0;
};

int CommandeSaison(const OptionsCommandeSaison& o, std::ostream& out, std::ostream& err);

}  // namespace vimbo
