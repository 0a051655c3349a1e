// qel_vimbo10.saison(): the season of one station, as `vimbo season` runs it, with each
// computation's outputs as a table of NumPy columns instead of a CSV file.
#pragma once

#include <pybind11/pybind11.h>

#include <optional>
#include <string>
#include <vector>

#include "python/conversions.hpp"
#include "saison/options.hpp"
#include "saison/station.hpp"

namespace qel_python {

// The options of saison() after its source, in the order of its signature (the season's, the
// input's, prévision, aujourdhui), checked as the host checks them (ValueError, TypeError);
// saisons() takes the same. The forecast (options[indicePrévision]) is the caller's.
inline constexpr std::size_t nombreOptions = 17, indicePrévision = 14;
qel_saison::OptionsSaison OptionsSaisonPython(const pybind11::args& options);

// The columns of a mapping the station reads, converted (ValueError, TypeError naming the
// column); the names of the others are added to ignorées.
std::vector<qel_saison::ColonneMémoire> ColonnesPython(pybind11::handle source, const qel_saison::OptionsEntrée& entrée,
                                                  std::vector<std::string>& ignorées);

// A station as the user gives it to saison() and saisons(): the path of a station file (str,
// bytes or os.PathLike), a list or tuple of the paths of one station's files (yearly USCRN
// files, joined in time order), or a mapping of its columns (anything with keys() and []).
struct SourcePython {
    std::vector<std::string> fichiers;  // the paths, encoded as the file system takes them
    pybind11::object colonnes;          // the mapping, when there are no paths
    // why it is none of them: a TypeError (deType) or a ValueError of that text
    std::optional<ErreurConversion> faute;
};
SourcePython DécoderSource(pybind11::handle source);

// Adds saison() and the class Saison of its results to the module.
void DéfinirSaison(pybind11::module_& m);

}  // namespace qel_python
