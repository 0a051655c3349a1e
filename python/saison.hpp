// qel_vimbo10.saison(): the season of one station, as `vimbo season` runs it, with each
// computation's outputs as a table of NumPy columns instead of a CSV file.
#pragma once

#include <pybind11/pybind11.h>

namespace qel_python {

// Adds saison() and the class Saison of its results to the module.
void DéfinirSaison(pybind11::module_& m);

}  // namespace qel_python
