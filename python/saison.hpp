// qel_vimbo10.saison(): the season of one station, as `vimbo season` runs it, with each
// computation's outputs as a table of NumPy columns instead of a CSV file.
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <vector>

#include "saison/options.hpp"
#include "saison/station.hpp"

namespace qel_python {

// The options of saison() after its source, in the order of its signature, checked as the host
// checks them (ValueError, TypeError); saisons() takes the same.
vimbo::OptionsSaison OptionsSaisonPython(const pybind11::args& options);

// The columns of a mapping the station reads, converted (ValueError, TypeError naming the
// column); the names of the others are added to ignorées.
std::vector<vimbo::ColonneMémoire> ColonnesPython(pybind11::handle source,
                                                  std::vector<std::string>& ignorées);

// Adds saison() and the class Saison of its results to the module.
void DéfinirSaison(pybind11::module_& m);

}  // namespace qel_python
