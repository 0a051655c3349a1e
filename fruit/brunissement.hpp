// Vascular browning: degree-days (5–40 °C, single sine, from the single-day calculator) are
// accumulated from the first day until they reach 371; from the next day on a browning
// fraction grows like a logistic population, its daily rate scaled by the days since the
// trigger, the day's mean temperature and its solar radiation. The index is
// 100 × (1 − fraction): 100 up to and including the trigger day, then falling towards 0.
#pragma once

#include "frame/statut.hpp"
#include "frame/tableau.hpp"

namespace QEL_Vimbo10 {

class clsBrunisVasculaire {
  public:
    clsBrunisVasculaire();

    int16_t JourDébutModèle() const noexcept { return jourDébut_; }
    int16_t MoisDébutModèle() const noexcept { return moisDébut_; }

    // Daily series; outputIndiceBrunis takes the bounds of températureMaxAir, growing day by day.
    [[nodiscard]] Statut VimboBrunisVasculaire(Tableau<float>& températureMaxAir,
                                               Tableau<float>& températureMinAir,
                                               Tableau<float>& radiationSolaire,
                                               Tableau<float>& outputIndiceBrunis);

    // The three factors of the daily growth rate, as Single.
    static float FacteurJour(int16_t n) noexcept;    // n: days after the trigger day, from 1
    static float FacteurTempérature(float t);        // t: the day's mean temperature, °C
    static float FacteurRadiation(float radiation);  // in the unit of the thresholds 7.5 and 20

  private:
    int16_t jourDébut_, moisDébut_;
};

}  // namespace QEL_Vimbo10
