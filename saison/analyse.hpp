// Reading a computation's outputs as the reports read them: its numeric series, whether a series
// is cumulative, its days, and the stage or risk class a value falls in.
#pragma once

#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "saison/calcul.hpp"

namespace vimbo {

// The series of numbers among the automation values (Integer, Long, Single, Double).
template <class X>
inline constexpr bool estTableauNumérique =
    std::is_same_v<X, QEL_Vimbo10::Tableau<float>> || std::is_same_v<X, QEL_Vimbo10::Tableau<double>> ||
    std::is_same_v<X, QEL_Vimbo10::Tableau<int16_t>> || std::is_same_v<X, QEL_Vimbo10::Tableau<int32_t>>;

// A numeric output, with whether it has one element per input record.
struct Série {
    std::string nom;
    std::vector<double> v;
    bool parEnregistrement = false;
};
std::vector<Série> Séries(const Calcul& c);

// Never decreasing: a running total (degree-days, percentages of a generation, cold hours).
bool Croissante(std::span<const double> v);

// The days of a per-record series with the day's highest value (hourly series fold into days).
std::vector<std::pair<QEL_Vimbo10::Date, double>> MaximaJournaliers(const Calcul& c,
                                                                    const std::vector<double>& v);

// The stage class of a value: the window [min, max] that holds it, or for a one-series table
// the highest stage reached; −1 for none.
int ClasseDe(const Stades& s, double v);

// Where a series has something to show: the first record after the placeholders a model writes
// before it starts (−1, or zeros for a quantity that is zero until then), and whether a value is
// such a placeholder.
bool EstMarqueur(const std::string& sortie, double v);
std::size_t PremierÉlément(const std::string& sortie, const std::vector<double>& v);

}  // namespace vimbo
