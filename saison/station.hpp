// A weather station's hourly file, read and checked before any model runs, and the daily
// series built from it for the daily models.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "frame/date.hpp"
#include "saison/avertissement.hpp"
#include "saison/csv.hpp"

namespace qel_saison {

// The measurement columns a station file may carry, in their usual order: the quantities of the
// station table (saison/quantites.hpp).
extern const std::vector<std::string> colonnesMesures;

struct Station {
    std::string fichier;
    std::string nom;    // the file name without its folder and extension
    std::string titre;  // the name its report shows; empty: nom
    std::vector<QEL_Vimbo10::Date> dateHeure;
    // Only the columns present (not all empty), one value per row; a quantity a forecast lacks
    // ends with the observed rows.
    std::map<std::string, std::vector<float>> mesures;
    std::vector<std::string> codeDonnée;  // one per row ("" where the column is absent)
    bool aCodeDonnée = false;
    std::vector<Avertissement> avertissements;  // missing hours and the like
    // The first row of a forecast joined after the observations (see saison/prevision.hpp).
    std::optional<std::size_t> premièrePrévue;
    // The file has no rain start: each hour's is its own stamp (see Terminer).
    bool débutPluieSupposé = false;
    // The note of the gaps in avertissements (SIZE_MAX: none), followed by that of the days of
    // which no hour is left, when there are any (midnight of each).
    std::size_t premièreNoteTrous = SIZE_MAX;
    // Hours (days) missing after the last observation up to the end of the as-of day.
    std::size_t manquantesAprès = 0;
    std::vector<QEL_Vimbo10::Date> joursManquants;
    // The year those notes tell alone (a season of that year on rows that reach beyond it).
    std::optional<int> annéeDesNotes;
    int pas = 60;  // minutes between rows: 60 for hourly rows, 1440 for daily ones
    // By-value arguments the file gives (a USCRN file's latitude, longitude and time zone);
    // the user's own win.
    std::map<std::string, std::string> site;

    bool A(const std::string& colonne) const { return mesures.count(colonne) > 0; }
    const std::string& Titre() const { return titre.empty() ? nom : titre; }
    bool Journalière() const { return pas == 1440; }
};

// Reads and validates: a dateHeure column of increasing timestamps (a duplicate or a step
// back is an error naming its row), values within their quantity's physical range (temperature
// −60 to 60 °C, humidity 0 to 100 %, rain not negative…), no empty cell in a column that has values.
// Missing hours are a warning listing the gaps. Throws ErreurEntrée. The input layer
// (saison/entree.hpp) reads other layouts too; these read a file with its default options.
Station LireStation(const std::string& chemin);
Station StationDepuisTexte(const std::string& texte, const std::string& fichier);

// A column of a station held in memory by a host program: numbers (NaN for an empty cell),
// dates, or text read as a file's cells are.
struct ColonneMémoire {
    std::string nom;
    std::variant<std::vector<float>, std::vector<double>, std::vector<QEL_Vimbo10::Date>,
                 std::vector<std::string>>
        valeurs;
};

// The same checks on columns; a fault names the column and element ("column 'x', element 3"),
// as ErreurEntrée without a file. Columns the station does not read are ignored.
Station StationDepuisColonnes(const std::vector<ColonneMémoire>& colonnes);

// A fault of a station as a whole (not of a row): named after its file, or without a place for
// columns held in memory.
ErreurEntrée FauteStation(const Station& s, const std::string& message);

// Whether a station reads a column of that name: dateHeure, codeDonnée and the measurements.
bool ColonneLue(std::string_view nom);

// How the rows' timestamps are labelled: by the end of their hour (a calendar day is 01:00 to
// 23:00 plus the next day's 00:00) or by its beginning (00:00 to 23:00).
enum class BaseHoraire { FinDHeure, DébutDHeure };

struct Journalier {
    std::vector<QEL_Vimbo10::Date> jour;                // midnight of each day that has rows
    std::map<std::string, std::vector<float>> mesures;  // daily values by column name
    std::vector<std::string> codeDonnée;                // code of the day's last row
};

// The calendar day a row belongs to.
QEL_Vimbo10::Date JourDe(QEL_Vimbo10::Date dateHeure, BaseHoraire base);

// Daily series over the days that have rows (a daily station's rows are its days, its
// radiationSolaire the day's mean W/m²), each quantity's hours made its day as its row of the
// station table says: températureMaxAir the maximum of the hourly maxima, températureMinAir the
// minimum of the minima, précipitations the total, radiationSolaire the daily energy in MJ/m²
// from hourly mean W/m² (W/m² × 3600 s), the others the mean.
Journalier Agréger(const Station& s, BaseHoraire base);

}  // namespace qel_saison
