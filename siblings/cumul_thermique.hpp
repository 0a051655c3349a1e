// The thermal-time calculator of this sibling library, behind the interface _clsCumulThermique
// of frame/calculateurs.hpp; it registers itself under CLSID_clsCumulThermique when the library
// is loaded.
#pragma once

#include "frame/calculateurs.hpp"

namespace QEL_Calculs {

using QEL_Vimbo10::Statut;
using QEL_Vimbo10::Tableau;

// Every call checks its series again and starts its total from zero, so a season must be passed
// whole and not in pieces.
class clsCumulThermique final : public QEL_Vimbo10::_clsCumulThermique {
  public:
    Statut DegJourCumulSinus(Tableau<float>& températureMaxAir, Tableau<float>& températureMinAir,
                             float seuilInf, float seuilSup, Tableau<float>& output) override;
    // Mean of the two temperatures, each capped at seuilSup, less seuilInf and never below zero.
    Statut DegJourCumulStandard(Tableau<float>& températureMaxAir, Tableau<float>& températureMinAir,
                                float seuilInf, float seuilSup, Tableau<float>& output) override;
    Statut PourcPopulCumulé(Tableau<float>& températureMaxAir, Tableau<float>& températureMinAir,
                            float seuilInf, float seuilSup, float p1, float p2, float p3, float p4,
                            Tableau<float>& output) override;
    // The first day is measured from zero, so the entries add up to the last cumulative
    // percentage, apart from rounding.
    Statut PourcPopulRelatif(Tableau<float>& températureMaxAir, Tableau<float>& températureMinAir,
                             float seuilInf, float seuilSup, float p1, float p2, float p3, float p4,
                             Tableau<float>& output) override;
    // Treats temperature as running evenly between the two extremes; heat above seuilSup counts as
    // seuilSup.
    Statut DegJourCumulTriangle(Tableau<float>& températureMaxAir, Tableau<float>& températureMinAir,
                                float seuilInf, float seuilSup, Tableau<float>& output) override;
};

}  // namespace QEL_Calculs
