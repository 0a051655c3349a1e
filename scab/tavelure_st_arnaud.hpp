// Apple scab ascospore depletion: day by day over an hourly series from 1 April, hour 0, the
// percentage of empty asci (the share of the season's ascospores already discharged). Days are
// built from the hours (closed at hour 23 or at the end of the series); two running totals,
// degree-days between 0 and 40 °C and daytime rain hours (6 to 20 h), give a transformed value
//     y = 0.0249·H − 0.7301 + 0.0024·DD − 0.000017·H·DD + facteurZ,   held within 0 to π,
// and the percentage is 100 · sin²(y / 2), never decreasing from one day to the next. Every
// other day with rain loses one of its rain hours.
#pragma once

#include <cstdint>
#include <string>

#include "frame/date.hpp"
#include "frame/statut.hpp"
#include "frame/tableau.hpp"

namespace QEL_Vimbo10 {

class clsTavelureStArnaud {
  public:
    clsTavelureStArnaud();

    int16_t HeureDébutModèle() const noexcept { return heureDébut_; }
    int16_t JourDébutModèle() const noexcept { return jourDébut_; }
    int16_t MoisDébutModèle() const noexcept { return moisDébut_; }

    // One entry per day, numbered from the first index of codeDonnée, written as each day
    // closes: a failure leaves the days completed before it.
    [[nodiscard]] Statut VimboTavelureStArnaud(Tableau<std::string>& codeDonnée, Tableau<Date>& dateHeure,
                                               Tableau<float>& températureMaxAir,
                                               Tableau<float>& températureMinAir,
                                               Tableau<float>& précipitations,
                                               Tableau<std::string>& outputCodeDonnée,
                                               Tableau<Date>& outputLaDate,
                                               Tableau<float>& outputPcAsquesVides, float facteurZ);

  private:
    int16_t heureDébut_, jourDébut_, moisDébut_;
};

}  // namespace QEL_Vimbo10
