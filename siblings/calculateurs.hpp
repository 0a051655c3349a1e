// The two degree-day calculators of this sibling library, behind the interfaces of
// frame/calculateurs.hpp, and their registration under their fixed class identifiers.
#pragma once

#include "frame/calculateurs.hpp"

namespace QEL_Calculs {

using QEL_Vimbo10::Statut;
using QEL_Vimbo10::Tableau;

// Season totals over daily series. Each method walks the indices of températureMaxAir, for which
// températureMinAir must also hold values, and gives output the same lower bound and size. Invalid
// input is refused before output is changed.
class clsCumulThermique final : public QEL_Vimbo10::_clsCumulThermique {
  public:
    Statut DegJourCumulSinus(Tableau<float>& températureMaxAir, Tableau<float>& températureMinAir,
                             float seuilInf, float seuilSup, Tableau<float>& output) override;
    // Adds up capped means, so a minimum below seuilInf lowers the value of its day.
    Statut DegJourCumulStandard(Tableau<float>& températureMaxAir, Tableau<float>& températureMinAir,
                                float seuilInf, float seuilSup, Tableau<float>& output) override;
    // p1 is the degree-day total above which emergence starts, p2 the ceiling of the curve, p3 its
    // rate and p4 its shape.
    Statut PourcPopulCumulé(Tableau<float>& températureMaxAir, Tableau<float>& températureMinAir,
                            float seuilInf, float seuilSup, float p1, float p2, float p3, float p4,
                            Tableau<float>& output) override;
    // Same curve, delivered as the gain of each day over the day before.
    Statut PourcPopulRelatif(Tableau<float>& températureMaxAir, Tableau<float>& températureMinAir,
                             float seuilInf, float seuilSup, float p1, float p2, float p3, float p4,
                             Tableau<float>& output) override;
    Statut DegJourCumulTriangle(Tableau<float>& températureMaxAir, Tableau<float>& températureMinAir,
                                float seuilInf, float seuilSup, Tableau<float>& output) override;
};

// Keeps no state: a call works on one day and writes degJour only when it succeeds.
class clsDegJourJournalier final : public QEL_Vimbo10::_clsDegJourJournalier {
  public:
    Statut CalculDegJourTriangle(float tMax, float tMin, float seuilInf, float seuilSup,
                                 float& degJour) override;
    Statut CalculDegJourMoyenneModifiée(float tMax, float tMin, float seuilInf, float seuilSup,
                                        float& degJour) override;
    // Single-sine method.
    Statut CalculDegJour(float tMax, float tMin, float seuilInf, float seuilSup, float& degJour) override;
    // Time spent above seuilSup counts for nothing here, unlike in CalculDegJourTriangle.
    Statut CalculDegJourTriangleVertical(float tMax, float tMin, float seuilInf, float seuilSup,
                                         float& degJour) override;
    // Capped mean less seuilInf, held at zero or above.
    Statut CalculDegJourBis(float tMax, float tMin, float seuilInf, float seuilSup, float& degJour) override;
};

// Registers both calculators with the component factory (idempotent).
void EnregistrerCalculateurs();

}  // namespace QEL_Calculs
