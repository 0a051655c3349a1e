// The single-day degree-day calculator of this sibling library, behind the interface
// _clsDegJourJournalier of frame/calculateurs.hpp; it registers itself under
// CLSID_clsDegJourJournalier when the library is loaded.
#pragma once

#include "frame/calculateurs.hpp"

namespace QEL_Calculs {

using QEL_Vimbo10::Statut;

class clsDegJourJournalier final : public QEL_Vimbo10::_clsDegJourJournalier {
  public:
    Statut CalculDegJourTriangle(float tMax, float tMin, float seuilInf, float seuilSup,
                                 float& degJour) override;
    Statut CalculDegJourMoyenneModifiée(float tMax, float tMin, float seuilInf, float seuilSup,
                                        float& degJour) override;
    Statut CalculDegJour(float tMax, float tMin, float seuilInf, float seuilSup, float& degJour) override;
    Statut CalculDegJourTriangleVertical(float tMax, float tMin, float seuilInf, float seuilSup,
                                         float& degJour) override;
    Statut CalculDegJourBis(float tMax, float tMin, float seuilInf, float seuilSup, float& degJour) override;
};

}  // namespace QEL_Calculs
