// What a season shows: a terminal summary, one CSV per computation, and a self-contained HTML
// page with an SVG chart per computation.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "saison/calcul.hpp"

namespace vimbo {

// French by default, English on request.
struct Langue {
    bool anglais = false;
    const char* operator()(const char* fr, const char* en) const { return anglais ? en : fr; }
};

// What the summary says of one computation, also used by the station index.
struct Résumé {
    std::vector<std::string> lignes;
};

void ÉcrireRésumé(const Saison& s, std::ostream& out);
// Writes DIR/<class>-<method>.csv for every computation that ran; returns the file names.
std::vector<std::string> ÉcrireCSV(const Saison& s, const std::string& dossier);
void ÉcrireHTML(const Saison& s, const std::string& chemin);

// Headline of a station for the index page: stages reached, infection periods, days per class.
std::vector<std::pair<std::string, std::string>> Manchettes(const Saison& s);
void ÉcrireIndex(
    const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>& stations,
    const std::string& chemin, bool anglais);

}  // namespace vimbo
