// The plant-phenology engine: BBCH stages of a crop from hourly temperatures by thermal time,
// with its crop models in an SQLite database ("ModèlesPhéno.mdb", siblings/modeles_pheno.sql).
//
// A crop has a season start, a base temperature and an upper cut-off, a rest code, and stages
// on three tracks (vegetative, commercial, reproductive), each reached at a thermal time on the
// air or on the soil temperature at 5 cm. Thermal time is counted per calendar day: the hourly
// degree-hours above the base (temperature held at the cut-off), summed over the day's records
// and divided by 24, stored as Single and added to a Single total. The total starts at the
// thermal time of the stage the host says is already reached, and grows from the season start
// (in the year of the first record) or, if later, from the first day plus the transplant delay.
// One output element per calendar day: the code of the day's last record, the day, and per
// track the BBCH code reached — between two stages the code is interpolated on thermal time,
// before the first stage it is the rest code, after the last it stays there, and a track on
// which the crop has no stage gives −1 — with the date on which its current stage was reached
// (the zero date for a stage reached before the series, the rest state and an empty track).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "fruit/moteur_pheno.hpp"

namespace QEL_Calculs {

using QEL_Vimbo10::Date;
using QEL_Vimbo10::enumStadeBBCH;
using QEL_Vimbo10::Statut;
using QEL_Vimbo10::Tableau;

// Error numbers of the engine's own failures.
namespace errMoteur {
inline constexpr int32_t fichierIntrouvable = 53;  // file not found
inline constexpr int32_t accèsFichier = 75;        // path/file access error: unreadable or not a database
}  // namespace errMoteur

enum class Échelle { Air, Sol };
enum Piste : std::size_t { végétatif = 0, commercial = 1, reproducteur = 2 };

struct StadePhéno {
    int32_t code;
    float tempsThermique;  // degree-days from the season start at which the stage is reached
    Échelle échelle;
};

struct ModèleCulture {
    int16_t moisDébut = 3, jourDébut = 1, heureDébut = 0;
    float tBase = 5.0f, tCoupure = 40.0f;
    int32_t codeRepos = 0;
    std::array<std::vector<StadePhéno>, 3> pistes;  // each in increasing code order

    bool UtiliseSol() const noexcept;
    // Thermal time of a stage code (the rest code: 0); error 5 when the crop has no such stage.
    float TempsThermiqueDe(int32_t code, const std::string& culture) const;
};

// Reads a crop of a model set from the database at `chemin`, opened read-only, with bound
// parameters. Missing file: error 53; unreadable, not a database or invalid rows: error 75;
// unknown model set or crop: error 5. Each message names the file and what is wrong.
ModèleCulture LireModèleCulture(const std::string& chemin, const std::string& jeuModèles,
                                const std::string& culture);

// Latitude −90..90, longitude −180..180, time zone −12..14 hours, delay ≥ 0 days: error 5 otherwise.
void VérifierSite(int16_t délaiTransplant, float latitude, float longitude, float fuseauHoraire);

// The daily computation on a crop model; the outputs are emptied (lower bound that of
// codeDonnée) and grow day by day, keeping the completed days when a record is at fault.
void CalculerPhénologie(const ModèleCulture& modèle, const std::string& culture, enumStadeBBCH stadeBBCH,
                        int16_t délaiTransplant, Tableau<std::string>& codeDonnée, Tableau<Date>& dateHeure,
                        Tableau<float>& températureMoyAir, Tableau<float>& températureSol5cm,
                        Tableau<std::string>& outputCodeDonnée, Tableau<Date>& outputDate,
                        Tableau<Date>& outputDateVeg, Tableau<float>& outputVeg,
                        Tableau<Date>& outputDateComm, Tableau<float>& outputComm,
                        Tableau<Date>& outputDateReprod, Tableau<float>& outputReprod);

// Registered with the component factory under CLSID_clsMoteurPhéno when the library is loaded.
class clsMoteurPhéno final : public QEL_Vimbo10::_clsMoteurPhéno {
  public:
    // The season start the engine reports: that of its temperate fruit-tree models, 1 March at 0 h.
    Statut JourDébutPhéno(int16_t& valeur) override;
    Statut MoisDébutPhéno(int16_t& valeur) override;
    Statut CalculPhéno(std::string cheminBase, std::string jeuModèles, std::string culture,
                       enumStadeBBCH stadeBBCH, int16_t délaiTransplant, float latitude, float longitude,
                       float fuseauHoraire, Tableau<std::string>& codeDonnée, Tableau<Date>& dateHeure,
                       Tableau<float>& températureMoyAir, Tableau<float>& températureSol5cm,
                       Tableau<std::string>& outputCodeDonnée, Tableau<Date>& outputDate,
                       Tableau<Date>& outputDateVeg, Tableau<float>& outputVeg, Tableau<Date>& outputDateComm,
                       Tableau<float>& outputComm, Tableau<Date>& outputDateReprod,
                       Tableau<float>& outputReprod, int32_t réservé1, int32_t réservé2) override;
    Statut HeureDébutPhéno(int16_t& valeur) override;
};

}  // namespace QEL_Calculs
