// Superficial scald: the cold accumulated since the start of an hourly series. Day by day the
// hours whose mean air temperature is below 10 °C are counted and the running total since the
// first record is reported with the day's date and the code of the record that closes the day.
// The stage table turns ranges of that total into risk classes (100 %, 40 % and 0 % risk).
#pragma once

#include <string>

#include "frame/date.hpp"
#include "frame/stades.hpp"
#include "frame/statut.hpp"
#include "frame/tableau.hpp"

namespace QEL_Vimbo10 {

class clsÉchaudureSuperficiel : public AvecStadesMinMax {
  public:
    clsÉchaudureSuperficiel();

    int16_t HeureDébutModèle() const noexcept { return heureDébut_; }
    int16_t JourDébutModèle() const noexcept { return jourDébut_; }
    int16_t MoisDébutModèle() const noexcept { return moisDébut_; }

    // One output element per day, indexed from the first index of codeDonnée: the code of the
    // day's closing record, the day at 0:00, and the hours below 10 °C counted so far.
    [[nodiscard]] Statut VimboÉchaudure(Tableau<std::string>& codeDonnée, Tableau<Date>& dateHeure,
                                        Tableau<float>& températureMoyAir,
                                        Tableau<std::string>& outputCodeDonnée, Tableau<Date>& outputLaDate,
                                        Tableau<float>& outputNbHresTempInf10Cumulé);

  private:
    int16_t heureDébut_, jourDébut_, moisDébut_;
};

}  // namespace QEL_Vimbo10
