// Reading a computation's outputs as the reports read them: its numeric series, whether a series
// is cumulative, its days, and the stage or risk class a value falls in.
#pragma once

#include <cmath>
#include <limits>
#include <optional>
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
// The first of them with one element per record (the series a class's stages belong to), read
// alone.
std::optional<Série> PremièreSérie(const Calcul& c);

// Never decreasing: a running total (degree-days, percentages of a generation, cold hours).
bool Croissante(std::span<const double> v);

// The calendar day of hours taken in time order, as JourDe(d, BaseHoraire::DébutDHeure) gives
// it, with one calendar call a day: the hours of a day share the whole part of their time on
// the line. (Day 0 is not kept, so that its two zeros come as JourDe gives them.)
class JourDesHeures {
  public:
    QEL_Vimbo10::Date operator()(QEL_Vimbo10::Date d) {
        const double l = VersLinéaire(d);
        nouveau_ = !(l >= début_ && l < début_ + 1 && début_ != 0);
        if (nouveau_) début_ = std::floor(l), jour_ = JourDe(d, BaseHoraire::DébutDHeure);
        return jour_;
    }
    // whether the last hour asked of fell on another day than the one before
    bool Nouveau() const { return nouveau_; }

  private:
    double début_ = std::numeric_limits<double>::quiet_NaN();
    QEL_Vimbo10::Date jour_{};
    bool nouveau_ = true;
};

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
