// One station's season from its source to its results, read → prepare → run: the one sequence
// behind `vimbo season`, and the Python module's saison() and saisons().
#pragma once

#include <string>
#include <vector>

#include "saison/calcul.hpp"
#include "saison/options.hpp"
#include "saison/station.hpp"

namespace qel_saison {

// A station as a caller gives it: the paths of its files (one station's, joined in time order),
// or its columns held in memory when there are no paths.
struct SourceStation {
    std::vector<std::string> fichiers;
    std::vector<ColonneMémoire> colonnes;
    // the caller's own notes on the source (columns it left out, say), after the reader's
    std::vector<Avertissement> avertissements;
};

// The station a source makes, checked, with the source's notes. Throws ErreurEntrée.
Station LireSource(const SourceStation& source, const OptionsEntrée& o);

// The steps of a season, in order.
enum class Étape { Lecture, LecturePrévision, Préparation, Calcul };

// The station a season runs on: the source read, then the forecast's with the same options, the
// observations kept up to the as-of day and the forecast joined after them. *étape follows the
// step under way, so that a caller knows which one threw (ErreurEntrée; Interruption once a stop
// was asked for, checked between the steps).
Station StationPréparée(const SourceStation& source, const SourceStation* prévision, const OptionsSaison& opt,
                        Étape* étape = nullptr);

// read → prepare → run: the prepared station in `station`, which the season refers to, and the
// season computed on it.
Saison ExécuterSaison(const SourceStation& source, const SourceStation* prévision, const OptionsSaison& opt,
                      Station& station, Étape* étape = nullptr);

}  // namespace qel_saison
