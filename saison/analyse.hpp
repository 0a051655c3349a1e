// Reading a computation's outputs as the reports read them: its numeric series, whether a series
// is cumulative, its days, and the stage or risk class a value falls in.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "saison/calcul.hpp"

namespace qel_saison {

// The series of numbers among the automation values (Integer, Long, Single, Double).
template <class X>
inline constexpr bool estTableauNumérique =
    std::is_same_v<X, QEL_Vimbo10::Tableau<float>> || std::is_same_v<X, QEL_Vimbo10::Tableau<double>> ||
    std::is_same_v<X, QEL_Vimbo10::Tableau<int16_t>> || std::is_same_v<X, QEL_Vimbo10::Tableau<int32_t>>;

// A numeric output, with whether it has one element per input record.
struct SérieSortie {
    std::string nom;
    std::vector<double> v;
    bool parEnregistrement = false;
};
std::vector<SérieSortie> Séries(const Calcul& c);
// The series that carries a class's stages: its computation's first numeric output with one
// element per record. Read alone from the computation, or found among its series. Every reading
// of stages (the summary, the events, the headlines, the charts) takes this one.
std::optional<SérieSortie> SérieDesStades(const Calcul& c);
const SérieSortie* SérieDesStades(const std::vector<SérieSortie>& séries);

// Where a stage is reached: the first element from `début` on that reaches its threshold.
std::optional<std::size_t> StadeAtteint(std::span<const double> v, double seuil, std::size_t début = 0);

// The observed rows a season's report tells of, [first, end): all of them, or those of the days
// of the year the station's notes are limited to.
std::pair<std::size_t, std::size_t> LignesDitesDesNotes(const Station& s, BaseHoraire base);

// Whether a computation's series are running totals, read as stages reached, rather than a level
// of each hour or day (a risk value, an index, the share emerging that day, an infection value)
// read against its class's table day by day. The models that give levels are known by their
// method: early in a season, as of a morning, a level may not have fallen yet and would look
// like a running total. Another computation is judged by its values: never decreasing, a running
// total (degree-days, percentages of a generation, cold hours).
bool Cumulée(const Calcul& c, std::span<const double> v);

// The calendar day of hours taken in time order, as JourDe(d, base) gives it, with one
// calendar call a day: the hours of a day share the whole part of their time on the line, less
// the second by which an hour labelled by its end belongs to the day before. (Day 0 is not kept,
// so that its two zeros come as JourDe gives them.) Every count of days folds hours by this
// rule, the daily aggregation's.
class JourDesHeures {
  public:
    explicit JourDesHeures(BaseHoraire base)
        : base_(base), avant_(base == BaseHoraire::FinDHeure ? 1.0 / 86400 : 0.0) {}
    QEL_Vimbo10::Date operator()(QEL_Vimbo10::Date d) {
        const double l = VersLinéaire(d) - avant_;
        nouveau_ = !(l >= début_ && l < début_ + 1 && début_ != 0);
        if (nouveau_) début_ = std::floor(l), jour_ = JourDe(d, base_);
        return jour_;
    }
    // whether the last hour asked of fell on another day than the one before
    bool Nouveau() const { return nouveau_; }

  private:
    BaseHoraire base_;
    double avant_;
    double début_ = std::numeric_limits<double>::quiet_NaN();
    QEL_Vimbo10::Date jour_{};
    bool nouveau_ = true;
};

// The days of a per-record series with the day's highest value (hourly series fold into days
// by the file's labelling of its hours).
std::vector<std::pair<QEL_Vimbo10::Date, double>> MaximaJournaliers(const Calcul& c,
                                                                    const std::vector<double>& v,
                                                                    BaseHoraire base);

// A value as the reports show it beside its class: to one decimal, as Nombre(v, 1) writes it.
double ValeurMontrée(double v);
// The stage class of a value, read at the rounding it is shown with (so that 3.9989 shown as
// "4.0" is in the class of 4): the window [min, max] that holds it, or for a one-series table
// the highest stage reached; −1 for none. The one rule of the tables, the charts and the events.
int ClasseDe(const Stades& s, double v);

// Which records of a series a chart draws: at most two per canvas unit, so that a season of
// hours on a page of a few hundred units stays light, yet no peak is lost. Records come in
// groups of consecutive records on the same unit (`unité[i]`, −1 for a record not drawn, which
// ends a group); of each group the lowest and the highest are kept, in their time order (one
// record when they are the same). A caller that keeps two kinds of records apart (observed and
// forecast) gives them different units.
std::vector<bool> PointsGardés(std::span<const double> v, std::span<const std::int64_t> unité);

// Where a series has something to show: the first record after the placeholders a model writes
// before it starts (−1, or zeros for a quantity that is zero until then), and whether a value is
// such a placeholder.
bool EstMarqueur(const std::string& sortie, double v);
std::size_t PremierÉlément(const std::string& sortie, const std::vector<double>& v);

}  // namespace qel_saison
