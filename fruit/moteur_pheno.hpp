// Interface of the outside plant-phenology engine, members in slot order, its fixed class
// identifier, and the enumeration of the BBCH stages its database knows. The McIntosh BBCH
// model hands the engine the database path, the crop, the site and the hourly weather; the
// engine fills the eight daily outputs (siblings/moteur_pheno_sqlite.hpp is the engine itself).
#pragma once

#include <cstdint>
#include <string>

#include "frame/composants.hpp"
#include "frame/date.hpp"
#include "frame/statut.hpp"
#include "frame/tableau.hpp"
#include "frame/valeur.hpp"

namespace QEL_Vimbo10 {

inline constexpr const char* CLSID_clsMoteurPhéno = "{5B0C3A71-2E4D-4F8A-9C61-7D2E1A40B303}";

// The BBCH codes of the database's stages (pome fruit; Meier 2001): the rest state and the
// inflorescence stages of the reproductive track.
enum enumStadeBBCH : int32_t {
    intBBCH_00 = 0,   // dormancy
    intBBCH_53 = 53,  // bud burst: green leaf tips enclosing flowers visible
    intBBCH_54 = 54,  // mouse-ear stage (inflorescence buds)
    intBBCH_56 = 56,  // green bud stage: single flowers separating
    intBBCH_57 = 57,  // pink bud stage
    intBBCH_59 = 59,  // most flowers with petals forming a hollow ball
    intBBCH_65 = 65,  // full flowering
    intBBCH_69 = 69,  // end of flowering: all petals fallen
    intBBCH_71 = 71,  // fruit size up to 10 mm
};

template <>
struct TraitÉnum<enumStadeBBCH> {
    static const DescriptionEnum& description();
};

class _clsMoteurPhéno : public Composant {
  public:
    // 1. Day of month of the season start the engine reports.
    [[nodiscard]] virtual Statut JourDébutPhéno(int16_t& valeur) = 0;
    // 2. Month of that start.
    [[nodiscard]] virtual Statut MoisDébutPhéno(int16_t& valeur) = 0;
    // 3. The computation: database path, model set, crop, stage already reached at the first
    // observation, delay in days before accumulation, site (degrees, hours from UTC), the four
    // hourly inputs and the eight daily outputs, then two reserved words that must be 0.
    [[nodiscard]] virtual Statut CalculPhéno(
        std::string cheminBase, std::string jeuModèles, std::string culture, enumStadeBBCH stadeBBCH,
        int16_t délaiTransplant, float latitude, float longitude, float fuseauHoraire,
        Tableau<std::string>& codeDonnée, Tableau<Date>& dateHeure, Tableau<float>& températureMoyAir,
        Tableau<float>& températureSol5cm, Tableau<std::string>& outputCodeDonnée, Tableau<Date>& outputDate,
        Tableau<Date>& outputDateVeg, Tableau<float>& outputVeg, Tableau<Date>& outputDateComm,
        Tableau<float>& outputComm, Tableau<Date>& outputDateReprod, Tableau<float>& outputReprod,
        int32_t réservé1, int32_t réservé2) = 0;
    // 4. Hour of that start.
    [[nodiscard]] virtual Statut HeureDébutPhéno(int16_t& valeur) = 0;
};

}  // namespace QEL_Vimbo10
