// Apple scab infection periods on the Mills scale. A wetness period starts with rain (≥ 0.1 mm),
// goes on while the foliage stays wet (rain or humidity of 85 % or more), survives dry spells
// of up to four hours and ends at the fifth dry hour in a row. From the length of the period up
// to its last wet hour and its mean air temperature it is graded 0 (none), 1 (light), 2
// (moderate) or 3 (severe), the minimum duration of each level being a curve of the mean
// temperature. Two computations over one engine: the level of every hour, or one record per
// completed period of level 1 or more.
#pragma once

#include <cstdint>
#include <string>

#include "frame/date.hpp"
#include "frame/stades.hpp"
#include "frame/statut.hpp"
#include "frame/tableau.hpp"
#include "scab/commun.hpp"

namespace QEL_Vimbo10 {

// Minimum wetness durations (hours) of levels 1, 2 and 3 at the mean temperature M (°C).
struct SeuilsMills {
    float D1, D2, D3;
};
SeuilsMills SeuilsInfectionMills(float M);
// The level of a period of N wet hours against the thresholds.
int16_t NiveauMills(int16_t N, const SeuilsMills& s) noexcept;

class clsTavelureMills : public AvecStades {
  public:
    clsTavelureMills();

    int16_t HeureDébutModèle() const noexcept { return heureDébut_; }
    int16_t JourDébutModèle() const noexcept { return jourDébut_; }
    int16_t MoisDébutModèle() const noexcept { return moisDébut_; }

    // The level of every hour, 0 outside periods; the output has the bounds of codeDonnée.
    [[nodiscard]] Statut VimboTavelureMills(Tableau<std::string>& codeDonnée, Tableau<Date>& dateHeure,
                                            Tableau<float>& températureMoyAir,
                                            Tableau<float>& humiditéRelative, Tableau<float>& précipitations,
                                            Tableau<int16_t>& outputValeurInfection);
    // One record per completed period of level 1 or more, numbered from the first index of
    // codeDonnée in the order the periods ended.
    [[nodiscard]] Statut VimboTavelureMillsDétailsPériodesInfection(
        Tableau<std::string>& codeDonnée, Tableau<Date>& dateHeure, Tableau<float>& températureMoyAir,
        Tableau<float>& humiditéRelative, Tableau<float>& précipitations,
        Tableau<std::string>& outputCodeDonnée, Tableau<Date>& outputDateHeureDébutInfection,
        Tableau<int16_t>& outputNbHeureMouillure, Tableau<float>& outputTempMoy,
        Tableau<float>& outputPrécipTot, Tableau<int16_t>& outputValeurInfection);

  private:
    void CalculTavelureMills(Tableau<std::string>& codeDonnée, Tableau<Date>& dateHeure,
                             Tableau<float>& températureMoyAir, Tableau<float>& humiditéRelative,
                             Tableau<float>& précipitations, bool détails);

    int16_t heureDébut_, jourDébut_, moisDébut_;

    // Result lists, from the first index of the input series.
    ListeRésultats<int16_t> intValeursInfection;
    ListeRésultats<std::string> strCodesDonnée;
    ListeRésultats<Date> datDébutsInfection;
    ListeRésultats<int16_t> intNbHeuresMouillure;
    ListeRésultats<float> sngTempMoy;
    ListeRésultats<float> sngPrécipTot;
};

}  // namespace QEL_Vimbo10
