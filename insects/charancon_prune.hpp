// Plum curculio: for every hourly observation, an activity rate (percent) from the hour's mean
// air temperature, and an egg-laying index from the season's cumulative degree-days (5–40 °C,
// average method, one day at a time from the day's extremes of the hourly records). Activity is
// 0 until 162 degree-days and from day 182 of the year on; the egg-laying index is non-zero
// between 265 and 944 degree-days, computed at the end of each day and reported for the hours
// of the next. The three thresholds (25, 50, 75) are for the host's display only.
#pragma once

#include <cstdint>

#include "frame/date.hpp"
#include "frame/stades.hpp"
#include "frame/statut.hpp"
#include "frame/tableau.hpp"

namespace QEL_Vimbo10 {

class clsCharançonPrune : public AvecStades {
  public:
    clsCharançonPrune();

    int16_t HeureDébutModèle() const noexcept { return HeureDébutModèle_; }
    int16_t JourDébutModèle() const noexcept { return JourDébutModèle_; }
    int16_t MoisDébutModèle() const noexcept { return MoisDébutModèle_; }

    // Both outputs take the bounds of dateHeure; element i belongs to observation i.
    [[nodiscard]] Statut VimboCharançonPrune(Tableau<Date>& dateHeure, Tableau<float>& températureMaxAir,
                                             Tableau<float>& températureMinAir,
                                             Tableau<float>& températureMoyAir,
                                             Tableau<float>& outputTauxActivité,
                                             Tableau<float>& outputIndicePonte);

  private:
    // Egg-laying index at cumulative degree-days D (0 below 265 and above 944).
    static float IndicePonte(float D);
    // Activity rate (0 to 100) at mean temperature T in an hour of day heure, once the season
    // has reached 162 degree-days and before day 182 of the year.
    static float TauxActivité(float T, int32_t heure);

    int16_t JourDébutModèle_ = 1;
    int16_t MoisDébutModèle_ = 3;
    int16_t HeureDébutModèle_ = 0;
};

}  // namespace QEL_Vimbo10
