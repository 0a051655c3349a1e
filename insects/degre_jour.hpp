// The degree-day stage family: fourteen pests (and the McIntosh bud stages) described by
// cumulative degree-days from the season start. Each class carries its season start, reported
// method, thresholds and stage table; its computation hands the daily maximum and minimum
// series to the thermal-time calculator, which fills outputDegJourCumul with the total
// reached on each day. The classes differ only in their values (insects/degre_jour.cpp).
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

// codling moth, degree-days (10–40 °C)
class clsCarpocapseDJ : public ModèleDegJourStades {
  public:
    clsCarpocapseDJ();
    [[nodiscard]] Statut VimboCarpocapseDJ(Tableau<float>& températureMaxAir,
                                           Tableau<float>& températureMinAir,
                                           Tableau<float>& outputDegJourCumul) {
        return Calculer(températureMaxAir, températureMinAir, outputDegJourCumul);
    }
};
// apple sawfly (4.5–40 °C)
class clsHoplocampe : public ModèleDegJourStades {
  public:
    clsHoplocampe();
    [[nodiscard]] Statut VimboHoplocampe(Tableau<float>& températureMaxAir, Tableau<float>& températureMinAir,
                                         Tableau<float>& outputDegJourCumul) {
        return Calculer(températureMaxAir, températureMinAir, outputDegJourCumul);
    }
};
// spotted tentiform leafminer (6.7–40 °C)
class clsMineuseMarbrée : public ModèleDegJourStades {
  public:
    clsMineuseMarbrée();
    [[nodiscard]] Statut VimboMineuseMarbrée(Tableau<float>& températureMaxAir,
                                             Tableau<float>& températureMinAir,
                                             Tableau<float>& outputDegJourCumul) {
        return Calculer(températureMaxAir, températureMinAir, outputDegJourCumul);
    }
};
// apple maggot (6.4–40 °C)
class clsMouche : public ModèleDegJourStades {
  public:
    clsMouche();
    [[nodiscard]] Statut VimboMouche(Tableau<float>& températureMaxAir, Tableau<float>& températureMinAir,
                                     Tableau<float>& outputDegJourCumul) {
        return Calculer(températureMaxAir, températureMinAir, outputDegJourCumul);
    }
};
// green fruitworm (3–40 °C)
class clsNoctuelleFruitVert : public ModèleDegJourStades {
  public:
    clsNoctuelleFruitVert();
    [[nodiscard]] Statut VimboNoctuelleFruitVert(Tableau<float>& températureMaxAir,
                                                 Tableau<float>& températureMinAir,
                                                 Tableau<float>& outputDegJourCumul) {
        return Calculer(températureMaxAir, températureMinAir, outputDegJourCumul);
    }
};
// McIntosh bud stages (5–40 °C); also read by the fire blight and firmness models
class clsPhénoMcIntoshDJ : public ModèleDegJourStades {
  public:
    clsPhénoMcIntoshDJ();
    [[nodiscard]] Statut VimboPhénoMcIntoshDJ(Tableau<float>& températureMaxAir,
                                              Tableau<float>& températureMinAir,
                                              Tableau<float>& outputDegJourCumul) {
        return Calculer(températureMaxAir, températureMinAir, outputDegJourCumul);
    }
};
// tarnished plant bug (0–40 °C)
class clsPunaiseTerne : public ModèleDegJourStades {
  public:
    clsPunaiseTerne();
    [[nodiscard]] Statut VimboPunaiseTerne(Tableau<float>& températureMaxAir,
                                           Tableau<float>& températureMinAir,
                                           Tableau<float>& outputDegJourCumul) {
        return Calculer(températureMaxAir, températureMinAir, outputDegJourCumul);
    }
};
// dogwood borer (4–40 °C)
class clsSésieCornouiller : public ModèleDegJourStades {
  public:
    clsSésieCornouiller();
    [[nodiscard]] Statut VimboSésieCornouiller(Tableau<float>& températureMaxAir,
                                               Tableau<float>& températureMinAir,
                                               Tableau<float>& outputDegJourCumul) {
        return Calculer(températureMaxAir, températureMinAir, outputDegJourCumul);
    }
};
// European red mite (5–40 °C, average method)
class clsTétranyqueRouge : public ModèleDegJourStades {
  public:
    clsTétranyqueRouge();
    [[nodiscard]] Statut VimboTétranyqueRouge(Tableau<float>& températureMaxAir,
                                              Tableau<float>& températureMinAir,
                                              Tableau<float>& outputDegJourCumul) {
        return Calculer(températureMaxAir, températureMinAir, outputDegJourCumul);
    }
};
// leafroller (5–40 °C)
class clsTordeuse : public ModèleDegJourStades {
  public:
    clsTordeuse();
    [[nodiscard]] Statut VimboTordeuse(Tableau<float>& températureMaxAir, Tableau<float>& températureMinAir,
                                       Tableau<float>& outputDegJourCumul) {
        return Calculer(températureMaxAir, températureMinAir, outputDegJourCumul);
    }
};
// obliquebanded leafroller (6–40 °C)
class clsTordeuseBandesObliq : public ModèleDegJourStades {
  public:
    clsTordeuseBandesObliq();
    [[nodiscard]] Statut VimboTordeuseBandesObliques(Tableau<float>& températureMaxAir,
                                                     Tableau<float>& températureMinAir,
                                                     Tableau<float>& outputDegJourCumul) {
        return Calculer(températureMaxAir, températureMinAir, outputDegJourCumul);
    }
};
// redbanded leafroller (0–40 °C)
class clsTordeuseBandesRouges : public ModèleDegJourStades {
  public:
    clsTordeuseBandesRouges();
    [[nodiscard]] Statut VimboTordeuseBandesRouges(Tableau<float>& températureMaxAir,
                                                   Tableau<float>& températureMinAir,
                                                   Tableau<float>& outputDegJourCumul) {
        return Calculer(températureMaxAir, températureMinAir, outputDegJourCumul);
    }
};
// oriental fruit moth, adults and egg-laying windows (7.2–32.2 °C)
class clsTordOrientPêcherMich : public ModèleDegJourFenêtres {
  public:
    clsTordOrientPêcherMich();
    [[nodiscard]] Statut VimboTordOrientPêcherMich(Tableau<float>& températureMaxAir,
                                                   Tableau<float>& températureMinAir,
                                                   Tableau<float>& outputDegJourCumul) {
        return Calculer(températureMaxAir, températureMinAir, outputDegJourCumul);
    }
};
// oriental fruit moth, egg-hatch windows from a biofix (7.2–32.2 °C)
class clsTordOrientPêcherPenn : public ModèleDegJourFenêtres {
  public:
    clsTordOrientPêcherPenn();
    [[nodiscard]] Statut VimboTordOrientPêcherPenn(Tableau<float>& températureMaxAir,
                                                   Tableau<float>& températureMinAir,
                                                   Tableau<float>& outputDegJourCumul) {
        return Calculer(températureMaxAir, températureMinAir, outputDegJourCumul);
    }
};

}  // namespace QEL_Vimbo10
