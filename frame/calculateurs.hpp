// Interfaces of the two outside degree-day calculators, members in slot order, and the fixed
// class identifiers by which models create them (frame/composants.hpp).
#pragma once

#include "frame/composants.hpp"
#include "frame/statut.hpp"
#include "frame/tableau.hpp"

namespace QEL_Vimbo10 {

inline constexpr const char* CLSID_clsCumulThermique = "{5B0C3A71-2E4D-4F8A-9C61-7D2E1A40B301}";
inline constexpr const char* CLSID_clsDegJourJournalier = "{5B0C3A71-2E4D-4F8A-9C61-7D2E1A40B302}";

// Thermal-time calculator: daily max/min series into cumulative degree-days or percentages of
// an insect generation. Outputs take the bounds of the maximum series.
class _clsCumulThermique : public Composant {
  public:
    // 1. Single sine with horizontal cut-off at the upper threshold.
    [[nodiscard]] virtual Statut DegJourCumulSinus(Tableau<float>& températureMaxAir,
                                                   Tableau<float>& températureMinAir, float seuilInf,
                                                   float seuilSup, Tableau<float>& output) = 0;
    // 2. Average method with the same cut-off.
    [[nodiscard]] virtual Statut DegJourCumulStandard(Tableau<float>& températureMaxAir,
                                                      Tableau<float>& températureMinAir, float seuilInf,
                                                      float seuilSup, Tableau<float>& output) = 0;
    // 3. Cumulative percentage of a generation on a Weibull curve of the single-sine total.
    [[nodiscard]] virtual Statut PourcPopulCumulé(Tableau<float>& températureMaxAir,
                                                  Tableau<float>& températureMinAir, float seuilInf,
                                                  float seuilSup, float p1, float p2, float p3, float p4,
                                                  Tableau<float>& output) = 0;
    // 4. The day's share of the generation (difference of successive cumulative values).
    [[nodiscard]] virtual Statut PourcPopulRelatif(Tableau<float>& températureMaxAir,
                                                   Tableau<float>& températureMinAir, float seuilInf,
                                                   float seuilSup, float p1, float p2, float p3, float p4,
                                                   Tableau<float>& output) = 0;
    // 5. Single triangle with horizontal cut-off.
    [[nodiscard]] virtual Statut DegJourCumulTriangle(Tableau<float>& températureMaxAir,
                                                      Tableau<float>& températureMinAir, float seuilInf,
                                                      float seuilSup, Tableau<float>& output) = 0;
};

// Single-day degree-day calculator: one day's max and min into that day's degree-days.
class _clsDegJourJournalier : public Composant {
  public:
    // 1. Single triangle with horizontal cut-off.
    [[nodiscard]] virtual Statut CalculDegJourTriangle(float tMax, float tMin, float seuilInf, float seuilSup,
                                                       float& degJour) = 0;
    // 2. Modified average: both extremes held within the thresholds before averaging.
    [[nodiscard]] virtual Statut CalculDegJourMoyenneModifiée(float tMax, float tMin, float seuilInf,
                                                              float seuilSup, float& degJour) = 0;
    // 3. Single sine with horizontal cut-off.
    [[nodiscard]] virtual Statut CalculDegJour(float tMax, float tMin, float seuilInf, float seuilSup,
                                               float& degJour) = 0;
    // 4. Single triangle with vertical cut-off (nothing counted while above the upper threshold).
    [[nodiscard]] virtual Statut CalculDegJourTriangleVertical(float tMax, float tMin, float seuilInf,
                                                               float seuilSup, float& degJour) = 0;
    // 5. Average method with horizontal cut-off.
    [[nodiscard]] virtual Statut CalculDegJourBis(float tMax, float tMin, float seuilInf, float seuilSup,
                                                  float& degJour) = 0;
};

}  // namespace QEL_Vimbo10
