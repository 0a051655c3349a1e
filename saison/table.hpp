// The table of a computation, laid out once for every place that shows it: the CSV file, the
// report's tables and the Python module's tables. A computation with one value per record
// starts with its dates ("dateHeure" for an hourly one, "date" at midnight for a daily one); one
// whose outputs have rows of their own (the periods of the Mills details) starts with "indice"
// (0, 1, …). Then
// comes one column per output, in parameter order, listed from its first element whatever its
// lower bound; a row past an output's end has no cell for it.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "saison/calcul.hpp"

namespace qel_saison {

struct TableCalcul {
    bool détails = false;
    std::string première;  // the first column: "dateHeure", "date" or "indice"
    std::size_t lignes = 0;
    std::vector<const std::pair<std::string, QEL_Vimbo10::Valeur>*> sorties;
};

TableCalcul Table(const Calcul& c);

// Whether a computation's outputs have rows of their own (periods) rather than one element
// per record. (The combined scab engine's details forms give one element per hour: they are
// laid out by date.)
bool EstDétails(const Calcul& c);

// Whether an output has one element per record of its computation, from index 0 (the series
// the report charts).
bool ParEnregistrement(const Calcul& c, const QEL_Vimbo10::Valeur& v);

// The date (or date and time) at index i of a computation, "" outside.
std::string DateCalcul(const Calcul& c, std::size_t i);

}  // namespace qel_saison
