// Combined apple scab model: over an hourly series from 1 March, hour 0, the ascospore supply
// (cumulative percentages matured and ejected) and the infection risk of each wetness period
// (a continuous infection value from 0 to 4), in two variants of the wetness rules, each with
// two forms of output: per hour the infection value and the two percentages, or per hour the
// state of the current wetness period (start to the minute, duration, mean temperature, rain,
// value). Every output has the bounds of dateHeure.
#pragma once

#include <cstdint>

#include "frame/date.hpp"
#include "frame/stades.hpp"
#include "frame/statut.hpp"
#include "frame/tableau.hpp"
#include "scab/moteur_tavelure.hpp"

namespace QEL_Vimbo10 {

class clsTavelureQelVorp : public AvecStades {
  public:
    clsTavelureQelVorp();

    int16_t HeureDébutModèle() const noexcept { return heureDébut_; }
    int16_t JourDébutModèle() const noexcept { return jourDébut_; }
    int16_t MoisDébutModèle() const noexcept { return moisDébut_; }

    // Variant 1, per hour.
    [[nodiscard]] Statut VimboTavelureQelVorp(
        Tableau<Date>& dateHeure, Tableau<float>& températureMaxAir, Tableau<float>& températureMinAir,
        Tableau<float>& températureMoyAir, Tableau<float>& humiditéRelative, Tableau<float>& précipitations,
        Tableau<int16_t>& débutPluieHeureMinute, Tableau<float>& outputValeurInfection,
        Tableau<float>& outputAscosporesMaturesEtÉjectés, Tableau<float>& outputAscosporesÉjectés);
    // Variant 2, per hour.
    [[nodiscard]] Statut VimboTavelureQelVorp2(
        Tableau<Date>& dateHeure, Tableau<float>& températureMaxAir, Tableau<float>& températureMinAir,
        Tableau<float>& températureMoyAir, Tableau<float>& humiditéRelative, Tableau<float>& précipitations,
        Tableau<int16_t>& débutPluieHeureMinute, Tableau<float>& outputValeurInfection,
        Tableau<float>& outputAscosporesMaturesEtÉjectés, Tableau<float>& outputAscosporesÉjectés);
    // Variant 1, the wetness period of every hour.
    [[nodiscard]] Statut VimboTavelureQelVorpDétailsPériodesInfection(
        Tableau<Date>& dateHeure, Tableau<float>& températureMaxAir, Tableau<float>& températureMinAir,
        Tableau<float>& températureMoyAir, Tableau<float>& humiditéRelative, Tableau<float>& précipitations,
        Tableau<int16_t>& débutPluieHeureMinute, Tableau<Date>& outputDateHeureMinuteDébutInfection,
        Tableau<float>& outputNbHeureMouillure, Tableau<float>& outputTempMoy,
        Tableau<float>& outputPrécipTot, Tableau<float>& outputValeurInfection);
    // Variant 2, the wetness period of every hour.
    [[nodiscard]] Statut VimboTavelureQelVorpDétailsPériodesInfection2(
        Tableau<Date>& dateHeure, Tableau<float>& températureMaxAir, Tableau<float>& températureMinAir,
        Tableau<float>& températureMoyAir, Tableau<float>& humiditéRelative, Tableau<float>& précipitations,
        Tableau<int16_t>& débutPluieHeureMinute, Tableau<Date>& outputDateHeureMinuteDébutInfection,
        Tableau<float>& outputNbHeureMouillure, Tableau<float>& outputTempMoy,
        Tableau<float>& outputPrécipTot, Tableau<float>& outputValeurInfection);

  private:
    // The engine of each variant, filling the result lists (the per-hour form, or with détails
    // the details form).
    void CalculTavelure(const EntréesTavelure& entrées, bool détails);
    void CalculTavelure2(const EntréesTavelure& entrées, bool détails);

    void copierParHeure(Tableau<float>& outputValeurInfection,
                        Tableau<float>& outputAscosporesMaturesEtÉjectés,
                        Tableau<float>& outputAscosporesÉjectés) const;
    void copierDétails(Tableau<Date>& outputDateHeureMinuteDébutInfection,
                       Tableau<float>& outputNbHeureMouillure, Tableau<float>& outputTempMoy,
                       Tableau<float>& outputPrécipTot, Tableau<float>& outputValeurInfection) const;

    int16_t heureDébut_, jourDébut_, moisDébut_;
    ListesTavelure listes_;
};

}  // namespace QEL_Vimbo10
