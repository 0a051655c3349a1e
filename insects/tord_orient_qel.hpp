// Oriental fruit moth generation curves: from a daily series of maximum and minimum air
// temperatures, three daily series, one per generation, each a logistic curve of the
// degree-days (single sine, 7.2–32.2 °C) accumulated from the first day of the series, rising
// from near 0 towards an asymptote just under 100. Two action thresholds, each a window of
// curve values, are reported for the host.
#pragma once

#include <cstdint>

#include "frame/stades.hpp"
#include "frame/statut.hpp"
#include "frame/tableau.hpp"

namespace QEL_Vimbo10 {

class clsTordOrientPêcherQel : public AvecStadesMinMax {
  public:
    clsTordOrientPêcherQel();

    // No season start of its own: the curves count from the first day passed.
    int16_t JourDébutModèle() const noexcept { return JourDébutModèle_; }
    int16_t MoisDébutModèle() const noexcept { return MoisDébutModèle_; }

    // The three outputs take the bounds of températureMaxAir; element i is the curve value of
    // generation 1, 2 or 3 on day i.
    [[nodiscard]] Statut VimboTordOrientPêcherQel(Tableau<float>& températureMaxAir,
                                                  Tableau<float>& températureMinAir,
                                                  Tableau<float>& outputValeurY_Gén1,
                                                  Tableau<float>& outputValeurY_Gén2,
                                                  Tableau<float>& outputValeurY_Gén3);

  private:
    int16_t JourDébutModèle_ = 0;
    int16_t MoisDébutModèle_ = 0;
};

}  // namespace QEL_Vimbo10
