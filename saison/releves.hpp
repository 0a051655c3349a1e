// The readings of a station as its source gives them, before their time step is known: what
// the readers (spreadsheet, USCRN file, columns in memory) share, and the steps after them
// (clock, time step, sub-hourly hours, gaps). Internal to the host.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/date.hpp"
#include "saison/avertissement.hpp"
#include "saison/entree.hpp"

namespace qel_saison {

struct Relevés {
    // The time line of the rows, seconds since 1970-01-01 00:00 on the station's clock, and the
    // same as dates (a row read keeps the date its text gives, for bit-identical stations).
    std::vector<int64_t> secondes;
    std::vector<QEL_Vimbo10::Date> dateHeure;
    std::vector<int32_t> décalage;  // UTC offset of each row in seconds, when any row gives one
    std::map<std::string, std::vector<float>> mesures;  // NaN where a value is missing
    std::vector<std::string> codeDonnée;
    bool aCodeDonnée = false;
    std::vector<Avertissement> avertissements;
    std::map<std::string, std::string> site;  // by-value arguments the source gives
    bool heureNormale = false;                // the source says its clock is standard time
    std::string nom;

    // Where each row is, for messages: its file (index in fichiers) and line, or, for columns
    // in memory (no fichiers), its element.
    std::vector<std::string> fichiers;
    std::vector<uint32_t> fichier;
    std::vector<std::size_t> ligne;
    std::size_t colonneDate = 0;               // 1-based, in files
    std::string nomColonneDate = "dateHeure";  // in memory

    std::size_t n() const { return secondes.size(); }
    [[noreturn]] void Faute(std::size_t r, const std::string& message) const;
};

constexpr int32_t sansDécalage = INT32_MIN;

// ---- timestamps (texte.cpp reads them, fuseau.cpp puts them on a clock) ----------------

struct Horodatage {
    int année, mois, jour, heure, minute, seconde;
    bool avecHeure;                   // a time of day was written
    std::optional<int32_t> décalage;  // UTC offset in seconds (Z: 0)
};
// YYYY-MM-DD, YYYY-MM-DDTHH:MM[:SS] or with a space for T, then optionally Z or ±HH[:MM]
// (blanks around it ignored): the one reader of a written date and time, for the station files,
// the USCRN files, the Date values of `run` and the dates of the options. With another order
// than ISO, a station file's dates of three numbers are read too, in that order: 3/1/15 12:00 AM,
// 3/1/2015 0:00, 01/03/2015 00:00, 01.03.2015 00:00 (a four-digit first number is a year).
std::optional<Horodatage> LireHorodatage(std::string_view texte, OrdreDate ordre = OrdreDate::ISO);
// Whether the day exists in the proleptic Gregorian calendar (31 April and 29 February 2023 do not).
bool JourExiste(int année, int mois, int jour);
// A time of the day: 00:00:00 to 23:59:59.
constexpr bool HeureValide(int heure, int minute, int seconde) {
    return heure >= 0 && heure <= 23 && minute >= 0 && minute <= 59 && seconde >= 0 && seconde <= 59;
}
int64_t Secondes(int année, int mois, int jour, int heure, int minute, int seconde);
int64_t Secondes(QEL_Vimbo10::Date d);
// The date of an instant, as DateHeure gives it from the instant's fields.
QEL_Vimbo10::Date DateDuCalendrier(int64_t s);
inline QEL_Vimbo10::Date DateDeSecondes(int64_t s) {
    // From 30 December 1899 (day 0 of the automation date) to 31 December 9999, DateHeure's date
    // is the day number plus the fraction of the day, both as doubles: the same two operations
    // here, without the calendar.
    constexpr int64_t origine = int64_t{25569} * 86400, fin = int64_t{2958466} * 86400;
    if (s >= -origine && s < fin - origine) {
        const auto u = static_cast<uint64_t>(s + origine), jours = u / 86400;
        return QEL_Vimbo10::Date{static_cast<double>(jours) +
                                 static_cast<double>(u - jours * 86400) / 86400.0};
    }
    return DateDuCalendrier(s);
}
std::string TexteSecondes(int64_t s);  // YYYY-MM-DDTHH:MM:SS

// The rows on the local standard time of the zone the options name (offsets and the
// daylight-saving clock converted), and in increasing order: a fault names its row.
void Horloge(Relevés& r, const OptionsEntrée& o);
// Row r after row r − 1 on the time line; else the fault, with what a daylight-saving clock
// would explain.
void VérifierOrdre(const Relevés& r, std::size_t i, bool fuseauDonné);
// A common zone whose clock springs forward over exactly the local times from `local` to
// the hour after it (rows `pas` seconds apart), or "" when none does (or the zones cannot be read).
std::string ZoneSautantLHeure(int64_t local, int64_t pas);
// The standard offset (seconds) of the zone, in the middle of the instants given.
int32_t DécalageNormal(const std::string& zone, int64_t utc);
// Whether the zone exists in the system's database.
bool FuseauConnu(const std::string& zone);

// ---- the readers ------------------------------------------------------------------------

// A USCRN hourly02 file (uscrn.cpp).
bool EstUSCRN(std::string_view texte);
Relevés RelevésUSCRN(const std::string& texte, const std::string& fichier, const OptionsEntrée& o);
// A spreadsheet (station.cpp) and columns in memory.
Relevés RelevésCSV(std::string texte, const std::string& fichier, const OptionsEntrée& o);
Relevés RelevésColonnes(const std::vector<ColonneMémoire>& colonnes, const OptionsEntrée& o);

// The quantity of each header (entree.cpp): "" for a column not read, with a warning naming
// the closest known name. Two headers for one quantity, or a --column header the source lacks:
// the message, and the column at fault (0-based; SIZE_MAX for the header as a whole) in colonne.
std::vector<std::string> Quantités(const std::vector<std::string>& entêtes, const OptionsEntrée& o,
                                   std::vector<Avertissement>& avertissements, std::size_t& colonne,
                                   std::string& message);

// The fault of a header none of whose columns is a measurement: the headers seen and the known
// names closest to them (entree.cpp).
std::string AucuneMesure(const std::vector<std::string>& entêtes, const OptionsEntrée& o);

// The unit of each column (entree.cpp): imperial when its header (or, in unités, the file's own
// line of units) declares °F or inches, metric when it declares °C or mm, else as the options
// say. A declared unit that contradicts an explicit --units: the message, and the column at fault.
struct UnitéColonne {
    bool impériale = false;
    bool déclarée = false;
};
std::vector<UnitéColonne> UnitésDéclarées(const std::vector<std::string>& entêtes,
                                          const std::vector<std::string>& quantités,
                                          const std::vector<std::string>& unités, const OptionsEntrée& o,
                                          std::size_t& colonne, std::string& message);

// ---- the time step and the station (pas_de_temps.cpp) -------------------------------------

// Several sources of one station joined in time order.
Relevés Joindre(std::vector<Relevés> parties, bool fuseauDonné);
// The station: time step found, sub-hourly rows gathered into hours, gaps filled as asked,
// rows with a missing value left out, the warnings written.
Station Terminer(Relevés r, const OptionsEntrée& o);
// The notes of the station's gaps written again for its rows as they are (after a cut), or for
// the days of one year alone (the season of that year in a file of several).
void NoterLesTrous(Station& s, BaseHoraire base, std::optional<int> année = std::nullopt);

}  // namespace qel_saison
