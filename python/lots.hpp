// qel_vimbo10.saisons(): the headline results of many stations in one call, and
// qel_vimbo10.vérifier_installation(): whether this copy of the module can run seasons.
#pragma once

#include <pybind11/pybind11.h>

namespace qel_python {

// Adds saisons(), the class Titres of its results and vérifier_installation() to the module
// (after saison(), whose options saisons() takes).
void DéfinirLots(pybind11::module_& m);

}  // namespace qel_python
