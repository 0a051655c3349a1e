// What a season shows: a terminal summary, one CSV per computation, and a self-contained HTML
// page with an SVG chart per computation.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "saison/calcul.hpp"
#include "saison/evenements.hpp"
#include "saison/mots.hpp"

namespace qel_saison {

// The terminal summary, rounded to what its numbers mean and in readable names (of the season's
// events, when they are at hand).
void ÉcrireRésumé(const Saison& s, std::ostream& out);
void ÉcrireRésumé(const Saison& s, const std::vector<Événement>& événements, std::ostream& out);
// The same summary as one JSON document for a program: the class, method and output names
// beside the readable ones, the stages with the day each is reached (null: not reached), the
// days per class, the extremes, the infection periods, and why a model did not run.
std::string RésuméJSON(const Saison& s, const std::vector<Événement>& événements);
// The CSV file of every computation that ran, <class>-<method>.csv (…-<method>.failed.csv for
// one whose status is a failure), handed to écrire one at a time.
void ÉcrireCSV(const Saison& s,
               const std::function<void(const std::string& nom, std::string_view texte)>& écrire);
// The report page (of the season's events, when they are at hand).
std::string HTML(const Saison& s);
std::string HTML(const Saison& s, const std::vector<Événement>& événements);

// A station's state per topic for the index page, as of its day: the infection period going on
// or the latest of the last 7 days, else a risk model's class of the day (or when its season
// starts or ended), else the latest stage reached; with the day it refers to. It is coloured by
// the highest class of the last 7 days, infections and risk days alike (0 the lowest of n; −1
// when nothing is at risk).
struct Manchette {
    std::string thème, texte;
    int rang = -1;
    std::size_t classes = 0;
    QEL_Vimbo10::Date aujourdhui{};  // the station's as-of day
    QEL_Vimbo10::Date date{};        // the day the state refers to
};
std::vector<Manchette> Manchettes(const Saison& s);
std::vector<Manchette> Manchettes(const Saison& s, const std::vector<Événement>& événements);
// The index page of a network of stations: one card per station, with its folder, the file it
// came from, its as-of day and its state per topic, or the reason it has no report. It carries `marqueIndex`,
// by which a rerun knows the page as its own.
struct EntréeIndex {
    std::string dossier, fichier;
    std::vector<Manchette> manchettes;
    std::string erreur;  // why a station has no report
    std::string titre;   // the station's own name for its card; empty: its folder's (or file's)
};
inline constexpr const char* marqueIndex = "<meta name=\"generator\" content=\"vimbo season\">";
std::string HTMLIndex(const std::vector<EntréeIndex>& stations, bool anglais);

}  // namespace qel_saison
