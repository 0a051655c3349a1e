// vimbo season: every model on one or more stations' seasons.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "cli/saison.hpp"

namespace vimbo {

struct OptionsCommandeSaison {
    std::vector<std::string> fichiers;  // station files or folders of them
    bool heureDébut = false;
    std::optional<int> année;
    std::string langue = "fr";
    std::string sortie;  // report folder (one station) or parent folder (several)
    int scénario = 1;
    std::vector<std::string> biofix;  // CLASS=DATE
    std::string boutonRose;
    std::string site;                    // LAT,LON,TZ
    std::vector<std::string> arguments;  // NAME=VALUE
    unsigned jobs = 0;
    bool html = true;
    bool silencieux = false;  // no terminal summary (several stations print one line each)
};

int CommandeSaison(const OptionsCommandeSaison& o, std::ostream& out, std::ostream& err);

}  // namespace vimbo
