// McIntosh firmness in newtons. The days are counted from the first day on which the McIntosh
// bud-stage model's cumulative degree-days reach 255 (full bloom): days 31 to 60 of the count
// give the average daily mean temperature, days 61 to 90 the average daily minimum and the
// rain total (capped at 150); from day 91 on the estimate is
// 68.32 + 2.4 × mean − 0.0005 × rain² − 2.88 × minimum, and 0 before.
#pragma once

#include "frame/statut.hpp"
#include "frame/tableau.hpp"

namespace QEL_Vimbo10 {

class clsFermetéMcIntosh {
  public:
    clsFermetéMcIntosh();
    // Takes the season start from a clsPhénoMcIntoshDJ.
    [[nodiscard]] Statut Class_Initialize();

    int16_t JourDébutModèle() const noexcept { return jourDébut_; }
    int16_t JourFinModèle() const noexcept { return jourFin_; }
    int16_t MoisDébutModèle() const noexcept { return moisDébut_; }
    int16_t MoisFinModèle() const noexcept { return moisFin_; }

    // Daily series; outputNewton takes the bounds of températureMaxAir, growing day by day.
    // Rainfall is read only from the trigger day on.
    [[nodiscard]] Statut VimboFermetéMcIntosh(Tableau<float>& températureMaxAir,
                                              Tableau<float>& températureMinAir,
                                              Tableau<float>& précipitations, Tableau<float>& outputNewton);

    // The estimate from the three averages of the count.
    static float Fermeté(float moyenneTempMoy, float pluieTotale, float moyenneTempMin);

  private:
    int16_t jourDébut_ = 0, jourFin_, moisDébut_ = 0, moisFin_;
};

}  // namespace QEL_Vimbo10
