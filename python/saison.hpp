// qel_vimbo10.saison(): the season of one station, as `vimbo season` runs it, with each
// computation's outputs as a table of NumPy columns instead of a CSV file.
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <vector>

#include "saison/options.hpp"
#include "saison/station.hpp"

namespace qel_python {

// The options of saison() after its source, in the order of its signature (the season's, the
// input's, prévision, aujourdhui), checked as the host checks them (ValueError, TypeError);
// saisons() takes the same. The forecast (options[indicePrévision]) is the caller's.
inline constexpr std::size_t nombreOptions = 16, indicePrévision = 14;
vimbo::OptionsSaison OptionsSaisonPython(const pybind11::args& options);

// The columns of a mapping the station reads, converted (ValueError, TypeError naming the
// column); the names of the others are added to ignorées.
std::vector<vimbo::ColonneMémoire> ColonnesPython(pybind11::handle source, const vimbo::OptionsEntrée& entrée,
                                                  std::vector<std::string>& ignorées);

// Adds saison() and the class Saison of its results to the module.
void DéfinirSaison(pybind11::module_& m);

}  // namespace qel_python
