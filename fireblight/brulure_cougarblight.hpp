// Fire blight (Cougarblight degree-hour model): for every hourly observation of the blossom
// period, the heat units of the last 96 observations, each read from a degree-hour table by
// the hour's mean air temperature, capped at 1000; zero before the pink-bud date. The pink-bud
// date is given by the caller, or derived from the McIntosh degree-day phenology model run on
// daily extremes built from the hourly series (the first day reaching 197 degree-days).
// Three scenarios divide the risk values into four risk classes each, for the host to label
// and draw them (fireblight/brulure_scenarios.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "frame/date.hpp"
#include "frame/enumerations.hpp"
#include "frame/stades.hpp"
#include "frame/statut.hpp"
#include "frame/tableau.hpp"

namespace QEL_Vimbo10 {

class clsBrulureCougarblight {
  public:
    // The fixed season end, the scenario tables and the degree-hour table; the season start
    // comes from the phenology model in Class_Initialize.
    clsBrulureCougarblight();
    // Reads the season start (day and month) of a clsPhénoMcIntoshDJ. The registry calls it
    // after construction; C++ callers call it themselves.
    [[nodiscard]] Statut Class_Initialize();

    int16_t HeureDébutModèle() const noexcept { return HeureDébutModèle_; }
    int16_t HeureFinModèle() const noexcept { return HeureFinModèle_; }
    int16_t JourDébutModèle() const noexcept { return JourDébutModèle_; }
    int16_t JourFinModèle() const noexcept { return JourFinModèle_; }
    int16_t MoisDébutModèle() const noexcept { return MoisDébutModèle_; }
    int16_t MoisFinModèle() const noexcept { return MoisFinModèle_; }

    // The risk value of each hour, in degree-hours; outputValeurRisque takes the bounds of
    // dateHeure. A zero dateBoutonRose means the pink-bud date is derived from the temperatures.
    [[nodiscard]] Statut VimboBrulureCougarblight(Tableau<Date>& dateHeure, Tableau<float>& températureMaxAir,
                                                  Tableau<float>& températureMinAir,
                                                  Tableau<float>& températureMoyAir,
                                                  Tableau<float>& outputValeurRisque,
                                                  Date dateBoutonRose = Date{});

    // Names (0 to 3) of the four risk classes of scenario noScénario (1 to 3); another scenario
    // number succeeds and leaves strNoms as it was.
    [[nodiscard]] Statut StadesNoms(enumLangue langue, int16_t noScénario,
                                    Tableau<std::string>& strNoms) const;
    // Lower and upper bounds (0 to 3) of the risk classes of scenario noScénario; another
    // scenario number succeeds and leaves both arrays as they were.
    [[nodiscard]] Statut StadesValeurs(int16_t noScénario, Tableau<float>& sngValeursMin,
                                       Tableau<float>& sngValeursMax) const;

    // Degree-hour table: temperature (°C, strictly increasing) and heat units.
    static constexpr int16_t nbDegHeures = 62;
    using TableDegHeures = std::array<float, nbDegHeures>;
    static const TableDegHeures sngTempDegHeures;
    static const TableDegHeures sngDegHeures;

    // Cumulative degree-days of the pink stage, looked for when the date is derived.
    static constexpr float degJourBoutonRose = 197.0f;
    // Hourly observations summed into one risk value.
    static constexpr int16_t nbHeuresFenêtre = 96;
    static constexpr float risqueMax = 1000.0f;

  private:
    // Heat units earned by one hourly observation at mean temperature t (0 outside 10 to 45 °C,
    // interpolated between the rows of the table).
    static float DegHeures(float t);
    // Daily dates (midnight), maxima and minima of the hourly series, indices 0 to n − 1 for the
    // n calendar days it spans. A day closes at its hour-23 record or at the last record; a day
    // without an hour-23 record merges into the next. Returns the number of entries written:
    // entries after them (a gap in the series) stay unfilled, with the zero date.
    static int16_t DonnéesJournalières(const Tableau<Date>& dateHeure,
                                       const Tableau<float>& températureMaxAir,
                                       const Tableau<float>& températureMinAir, Tableau<Date>& datesJour,
                                       Tableau<float>& maxJour, Tableau<float>& minJour);
    // y on the straight line through (x1, y1) and (x2, y2), each step stored as a Single.
    static void InterpolationLinéaire(float x1, float y1, float x2, float y2, float x, float& y);
    // The pink-bud date derived from the hourly temperatures.
    static Date DateBoutonRoseDérivée(const Tableau<Date>& dateHeure, const Tableau<float>& températureMaxAir,
                                      const Tableau<float>& températureMinAir);

    // The three scenarios of risk classes (fireblight/brulure_scenarios.cpp).
    static std::array<TableStades, 3> Scénarios();
    const TableStades* Scénario(int16_t noScénario) const noexcept;

    int16_t JourDébutModèle_ = 0;
    int16_t MoisDébutModèle_ = 0;
    int16_t HeureDébutModèle_ = 0;
    int16_t JourFinModèle_ = 30;
    int16_t MoisFinModèle_ = 6;
    int16_t HeureFinModèle_ = 23;
    std::array<TableStades, 3> scénarios_;
};

}  // namespace QEL_Vimbo10
