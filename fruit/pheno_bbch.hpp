// McIntosh phenology on the BBCH scale. The class computes nothing itself: it hands the site,
// the stage already reached, the hourly weather and the path of "ModèlesPhéno.mdb" (next to
// this library's own file) to the plant-phenology engine, which fills the daily outputs. Its
// season start is the one the engine reports when the object is created.
#pragma once

#include <string>

#include "frame/base_pheno.hpp"
#include "frame/date.hpp"
#include "frame/statut.hpp"
#include "frame/tableau.hpp"
#include "fruit/moteur_pheno.hpp"

namespace QEL_Vimbo10 {

inline constexpr const char* culturePhéno = "Pommier - McIntosh";
inline constexpr const char* jeuModèlesPhéno = "bbch";  // the model set of the database

class clsPhénoMcIntoshBBCH {
  public:
    // Reads the season start from a new engine; fails when the engine cannot be created or read.
    [[nodiscard]] Statut Class_Initialize();

    int16_t HeureDébutModèle() const noexcept { return heureDébut_; }
    int16_t JourDébutModèle() const noexcept { return jourDébut_; }
    int16_t MoisDébutModèle() const noexcept { return moisDébut_; }

    // The arrays are the caller's and go to the engine as they are; this class neither reads
    // nor resizes them.
    [[nodiscard]] Statut VimboPhénoMcIntoshBBCH(
        enumStadeBBCH stadeBBCH, int16_t délaiTransplant, float latitude, float longitude,
        float fuseauHoraire, Tableau<std::string>& codeDonnée, Tableau<Date>& dateHeure,
        Tableau<float>& températureMoyAir, Tableau<float>& températureSol5cm,
        Tableau<std::string>& outputCodeDonnée, Tableau<Date>& outputDate, Tableau<Date>& outputDateVeg,
        Tableau<float>& outputVeg, Tableau<Date>& outputDateComm, Tableau<float>& outputComm,
        Tableau<Date>& outputDateReprod, Tableau<float>& outputReprod);

  private:
    int16_t heureDébut_ = 0, jourDébut_ = 0, moisDébut_ = 0;
};

}  // namespace QEL_Vimbo10
