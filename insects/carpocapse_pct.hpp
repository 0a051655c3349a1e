// Codling moth population percentages: for each day of a daily temperature series, the share
// of the first and of the second generation that has emerged (cumulative) or emerges that day
// (relative), from the thermal-time calculator's curve with each generation's parameters.
#pragma once

#include <array>

#include "frame/calculateurs.hpp"
#include "frame/statut.hpp"
#include "frame/tableau.hpp"

namespace QEL_Vimbo10 {

class clsCarpocapsePct {
  public:
    clsCarpocapsePct();

    int16_t JourDébutModèle() const noexcept { return jourDébut_; }
    int16_t MoisDébutModèle() const noexcept { return moisDébut_; }

    [[nodiscard]] Statut VimboCarpocapsePctCumulé(Tableau<float>& températureMaxAir,
                                                  Tableau<float>& températureMinAir,
                                                  Tableau<float>& outputPourcPopul1,
                                                  Tableau<float>& outputPourcPopul2);
    [[nodiscard]] Statut VimboCarpocapsePctRelatif(Tableau<float>& températureMaxAir,
                                                   Tableau<float>& températureMinAir,
                                                   Tableau<float>& outputPourcPopul1,
                                                   Tableau<float>& outputPourcPopul2);

  private:
    using Opération = Statut (_clsCumulThermique::*)(Tableau<float>&, Tableau<float>&, float, float, float,
                                                     float, float, float, Tableau<float>&);
    // Generation 1 into the first output, then generation 2 into the second; a failure of the
    // first call leaves the second output untouched.
    Statut calculer(Opération op, Tableau<float>& tMax, Tableau<float>& tMin, Tableau<float>& sortie1,
                    Tableau<float>& sortie2) const;

    int16_t jourDébut_, moisDébut_;
    float seuilInf_, seuilSup_;
    std::array<float, 4> génération1_, génération2_;  // p1 (onset), p2 (asymptote), p3 (scale), p4 (shape)
};

}  // namespace QEL_Vimbo10
