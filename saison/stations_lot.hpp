// A network's table of stations: one row per station, each with its own files, site, clock,
// units, forecast and season options, over the options the command gives them all.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "saison/lot.hpp"
#include "saison/options.hpp"

namespace qel_saison {

// The columns a table of stations may have, any of them absent or empty in a row.
extern const std::vector<std::string> colonnesStations;

// The stations of the table at `chemin` (a CSV file): each row's settings over `base` (the
// command's own options, already valid), its files (a path, a folder or a glob, relative to the
// table's folder) and its forecast found. Throws ErreurOption naming the row and the column: an
// unknown column, a row without files or whose glob matches nothing, a value its option refuses,
// two rows of the same id.
std::vector<StationDuLot> LireStationsLot(const std::string& chemin, const DemandeSaison& base);

}  // namespace qel_saison
