// Station data as it really comes: spreadsheets with their own headers, separators, decimal
// commas, encodings and units; local clocks with daylight-saving time; sub-hourly and daily
// rows; NOAA USCRN hourly files; gaps. One input layer turns them into the station the
// models take (hourly rows on the local standard time, the normalised layout of data/),
// for `vimbo season`, `vimbo convert` and the Python module alike.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "saison/interface.hpp"
#include "saison/station.hpp"

namespace qel_saison {

// The order of day, month and year in a station file's dates: ISO (YYYY-MM-DD) alone, or dates
// of three numbers too, day first (DMY), month first (MDY) or year first (YMD).
enum class OrdreDate { ISO, JMA, MJA, AMJ };

// The input options as the user gives them (text where the user typed text).
struct DemandeEntrée {
    std::string format = "auto";                                // auto, csv or uscrn
    std::optional<std::string> fuseau;                          // the zone of the file's clock (IANA name)
    std::optional<std::string> unités;                          // metric or imperial; none: not said
    std::vector<std::pair<std::string, std::string>> colonnes;  // quantity, header
    std::string encodage = "utf-8";                             // utf-8 or latin1
    int64_t combler = 0;                               // longest run of missing steps filled; 0: none
    std::optional<std::string> formatDate;             // DMY, MDY or YMD; none: found from the dates
    Interface interface = Interface::LigneDeCommande;  // whose names the messages give the options
};

enum class FormatEntrée { Auto, CSV, USCRN };

// The input options as the readers take them.
struct OptionsEntrée {
    FormatEntrée format = FormatEntrée::Auto;
    std::string fuseau;       // a zone of the system's time zone database; empty: none given
    bool impériales = false;  // °F and inches
    // the user said metric or imperial: a column's header then may not declare the other, and
    // a temperature that looks like °F is read as the user said
    bool unitésDonnées = false;
    bool latin1 = false;
    std::map<std::string, std::string> colonnes;  // quantity → header, from --column
    int combler = 0;
    // the order of the dates' numbers, as the user said it (ordreDonné) or as the file's dates
    // show it
    OrdreDate ordreDate = OrdreDate::ISO;
    bool ordreDonné = false;
    Interface interface = Interface::LigneDeCommande;
    // how the rows are labelled: sub-hourly rows are gathered into hours labelled the same way
    BaseHoraire base = BaseHoraire::FinDHeure;
};

// Checks the input options; throws ErreurOption.
OptionsEntrée ValiderEntrée(const DemandeEntrée& d, bool heureDébut);

// The station of one or more files: several files are joined in time order (the yearly files
// of one USCRN station, or the parts of a spreadsheet). Throws ErreurEntrée.
Station LireEntrée(const std::vector<std::string>& fichiers, const OptionsEntrée& o);
// The same on the text of a file already read.
Station EntréeDepuisTexte(const std::string& texte, const std::string& fichier, const OptionsEntrée& o);
// Columns held in memory, named as a file's headers are.
Station StationDepuisColonnes(const std::vector<ColonneMémoire>& colonnes, const OptionsEntrée& o);
// Whether a column of that name is read (its quantity found by name, table or --column).
bool ColonneLue(std::string_view nom, const OptionsEntrée& o);

// The stations that files make: each spreadsheet alone, the yearly USCRN files of one station
// (CRNH0203-YYYY-NAME.txt in one folder) together, in the order of their first file.
std::vector<std::vector<std::string>> GrouperStations(const std::vector<std::string>& fichiers);

// The station of a USCRN yearly file, CRNH0203-YYYY-NAME.txt: NAME; "" for another file.
std::string StationUSCRN(const std::filesystem::path& fichier);

// A header as it is compared with the known ones: units in brackets left out, ASCII letters in
// lower case, and nothing but letters and digits kept ("Temp (°C)" is "temp", "Precip. Amount
// (mm)" "precipamount", "soil_temp_5cm" "soiltemp5cm").
std::string EntêteComparée(std::string_view h);

// The name of the station a file holds: the file name without its folder and extension, or,
// for a USCRN yearly file CRNH0203-YYYY-NAME.txt, NAME.
std::string NomDeStation(const std::string& fichier);

// The normalised hourly layout of data/ (its header, every column, empty cells for a quantity
// the station lacks), rows on the station's clock: read again, it gives the same station.
void ÉcrireStationCSV(const Station& s, std::ostream& out);

// vimbo convert: the files read as one station and written to `sortie` in the normalised
// layout, completely or not at all (a temporary file beside it, then renamed); never over one of
// the inputs, and over an existing file only when `forcer`. Returns the station read (its
// warnings to be shown). Throws ErreurEntrée, ErreurOption (an existing output without
// `forcer` among them), ErreurÉcriture for a file that could not be written, or Interruption
// once a stop is asked for (nothing then written).
Station Convertir(const std::vector<std::string>& fichiers, const std::string& sortie, const OptionsEntrée& o,
                  bool forcer = false);

// The known names of the columns, for the documentation and the tests: each English header
// (compared without regard to case, spaces, punctuation and units in brackets) and its quantity.
const std::vector<std::pair<std::string_view, std::string_view>>& EntêtesConnus();

}  // namespace qel_saison
