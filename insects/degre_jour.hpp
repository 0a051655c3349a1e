// The degree-day stage family: fourteen pests (and the McIntosh bud stages) described by
// cumulative degree-days from the season start. Each class carries its season start, reported
// method, thresholds and stage table; its computation hands the daily maximum and minimum
// series to the thermal-time calculator, which fills outputDegJourCumul with the total
// reached on each day. The classes differ only in their values, one line each in
// insects/degre_jour.def.
#pragma once

#include <string>
#include <vector>

#include "frame/calculateurs.hpp"
#include "frame/enumerations.hpp"
#include "frame/stades.hpp"
#include "frame/statut.hpp"
#include "frame/tableau.hpp"

namespace QEL_Vimbo10 {

// The values one member of the family is made of.
struct ParamètresDegJour {
    const char* classe;
    const char* sujet;
    Thème thème;
    const char* sujetFr;
    const char* méthode;  // name of the computation method
    int16_t jourDébut, moisDébut;
    enumMéthodeCumulThermique méthodeDegJour;
    float tBase, tOpt;
    // The calculator operation the computation calls.
    Statut (_clsCumulThermique::*opération)(Tableau<float>&, Tableau<float>&, float, float, Tableau<float>&);
    std::vector<Stade> stades;
};

// What the fourteen share: properties and the computation.
class ModèleDegJour {
  public:
    int16_t JourDébutModèle() const noexcept { return p_.jourDébut; }
    enumMéthodeCumulThermique MéthodeDegJour() const noexcept { return p_.méthodeDegJour; }
    int16_t MoisDébutModèle() const noexcept { return p_.moisDébut; }
    float TBase() const noexcept { return p_.tBase; }
    float TOpt() const noexcept { return p_.tOpt; }

  protected:
    explicit ModèleDegJour(const ParamètresDegJour& p) : p_(p) {}
    // Creates a calculator, runs the member's operation with (max, min, TBase, TOpt, output),
    // releases it; the arrays are handed on as received.
    [[nodiscard]] Statut Calculer(Tableau<float>& températureMaxAir, Tableau<float>& températureMinAir,
                                  Tableau<float>& outputDegJourCumul) const;

  private:
    const ParamètresDegJour& p_;
};

// A member whose stages are reached at one total each.
class ModèleDegJourStades : public ModèleDegJour, public AvecStades {
  protected:
    explicit ModèleDegJourStades(const ParamètresDegJour& p) : ModèleDegJour(p), AvecStades(p.stades) {}
};
// A member whose stages run over a window of totals (lower and upper values).
class ModèleDegJourFenêtres : public ModèleDegJour, public AvecStadesMinMax {
  protected:
    explicit ModèleDegJourFenêtres(const ParamètresDegJour& p)
        : ModèleDegJour(p), AvecStadesMinMax(p.stades) {}
};

// The fourteen classes, one per line of insects/degre_jour.def: a constructor, which gives the
// class its values (insects/degre_jour.cpp), and the computation under the method name of its line.
#define DEGRE_JOUR(classe, méthode, sujet, thème, sujetFr, jour, mois, méthodeDJ, tBase, tOpt, forme, ...) \
    class classe : public ModèleDegJour##forme {                                                           \
      public:                                                                                              \
        classe();                                                                                          \
        [[nodiscard]] Statut méthode(Tableau<float>& températureMaxAir, Tableau<float>& températureMinAir, \
                                     Tableau<float>& outputDegJourCumul) {                                 \
            return Calculer(températureMaxAir, températureMinAir, outputDegJourCumul);                     \
        }                                                                                                  \
    };
#include "insects/degre_jour.def"

}  // namespace QEL_Vimbo10
