// The station store of a network kept current: the stations and their options, their hourly
// observations (one row per station and hour, where each came from), the latest forecast of each,
// a log of what was ingested, and the events of each season as they were first seen and last
// changed. One small interface, so that another store may come beside the SQLite one; and the
// steps over it that the commands and the service share: a file ingested into a station, and the
// station's season recomputed from the store as `vimbo season` computes it from a file.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "saison/evenements.hpp"
#include "saison/options.hpp"
#include "saison/rapport.hpp"

namespace qel_saison {

// The store could not be opened, read or written, or refused what was asked (a station that
// exists already, one that does not): the message says which and why.
struct ErreurMagasin : std::runtime_error {
    using std::runtime_error::runtime_error;
    enum class Genre { Système, Inconnue, Existe, Occupée };
    ErreurMagasin(Genre g, const std::string& m) : std::runtime_error(m), genre(g) {}
    Genre genre = Genre::Système;
};

// A station and how its data is read and its season run: the options of `vimbo season`, as text
// where the user typed text (checked when used, by the same checks as the command's).
struct FicheStation {
    std::string id;      // letters, digits, '-', '_' and '.', not first; at most 64
    std::string nom;     // shown on the pages; the id when empty
    std::string site;    // LATITUDE,LONGITUDE,TIMEZONE, or empty
    std::string fuseau;  // the zone of the files' clock, or empty
    std::string unités = "metric";
    std::string format = "auto";
    std::string encodage = "utf-8";
    bool heureDébut = false;
    int64_t combler = 0;
    std::vector<std::pair<std::string, std::string>> colonnes;  // quantity, header
    std::string langue = "fr";
    int64_t scénario = 1;
    std::optional<int64_t> année;
    std::optional<std::string> boutonRose;
    std::vector<std::pair<std::string, std::string>> biofix;     // class, date
    std::vector<std::pair<std::string, std::string>> arguments;  // parameter, value
    std::string urlPrévision;  // an Open-Meteo forecast the service fetches, or empty
};

// Whether an id may name a station: it becomes part of paths and addresses.
bool IdentifiantValide(std::string_view id);

// One hour of a station: its instant on the station's clock (seconds since 1970-01-01 00:00 of
// that clock), each measurement of colonnesMesures (NaN where the row has none) and codeDonnée.
inline constexpr std::size_t nombreMesures = 8;
struct Relevé {
    int64_t heure = 0;
    std::array<float, nombreMesures> valeurs{};
    std::string code;
};

// What one ingested file did: rows new to the store, rows that replaced other values of their
// hour, rows equal to what was stored.
struct BilanIngestion {
    std::size_t ajoutées = 0, révisées = 0, identiques = 0;
    int64_t journal = 0;  // its entry in the ingest log
};

struct EntréeJournal {
    int64_t id = 0;
    std::string station, fichier, genre;  // genre: observations or forecast
    int64_t reçu = 0;                     // milliseconds since 1970 UTC
    std::size_t ajoutées = 0, révisées = 0, identiques = 0;
};

// An event as the store keeps it: its key, its row as the events of `vimbo season --events`
// give it (one JSON object), when it was first seen and last changed, and its state.
struct ÉvénementSuivi {
    std::string station, clé, contenu;
    std::string état;                                // new, changed or withdrawn
    int64_t premièreVue = 0, dernierChangement = 0;  // milliseconds since 1970 UTC
};

struct ChangementsÉvénements {
    std::size_t nouveaux = 0, changés = 0, retirés = 0;
    int64_t instant = 0;  // when they were recorded
};

// Where the store stands, for a reader that keeps what it computed from it while other processes
// write to it (the service, beside the commands run on the same store): the last ingest-log entry,
// the last recording of events, the stations' generation (moved by each add, set and removal).
struct Marques {
    int64_t journal = 0, événements = 0, génération = 0;
};
// Those marks for the store and for each station that moved past the ones asked from.
struct Repères {
    int64_t version = -1;  // the connection's view of the store: moves when another one commits
    Marques magasin;
    std::map<std::string, Marques> stations;  // each station past them: its own (0 where not past)
};

class Magasin {
  public:
    virtual ~Magasin() = default;

    // Throw ErreurMagasin (Existe, Inconnue) for a station that exists, or does not.
    virtual void AjouterStation(const FicheStation& f) = 0;
    virtual void ModifierStation(const FicheStation& f) = 0;
    // Removes the station and everything stored for it; false when there was none.
    virtual bool RetirerStation(const std::string& id) = 0;
    virtual std::optional<FicheStation> Station(const std::string& id) = 0;
    virtual std::vector<FicheStation> Stations() = 0;

    // The rows of one file, in one transaction: all of them or none. An hour stored with the
    // same values is left; one with other values is replaced, its former values kept in the log.
    virtual BilanIngestion Ingérer(const std::string& id, const std::string& fichier,
                                   const std::vector<Relevé>& lignes, int64_t reçu) = 0;
    // The station's forecast replaced whole by these rows.
    virtual BilanIngestion RemplacerPrévision(const std::string& id, const std::string& fichier,
                                              const std::vector<Relevé>& lignes, int64_t reçu) = 0;
    virtual std::vector<Relevé> Observations(const std::string& id) = 0;
    virtual std::vector<Relevé> Prévision(const std::string& id) = 0;
    virtual std::vector<EntréeJournal> Journal(const std::string& id) = 0;

    // The station's current events (key, row), against those stored: the new ones and those
    // whose row changed are recorded at `instant` (or just after the last recording, so that
    // recordings follow each other), those no longer there are marked withdrawn.
    virtual ChangementsÉvénements EnregistrerÉvénements(
        const std::string& id, const std::vector<std::pair<std::string, std::string>>& actuels,
        int64_t instant) = 0;
    // The events first seen or changed after `depuis` (milliseconds), of one station or, for an
    // empty id, of all; in the order of their last change. With a limite, only the latest that many.
    virtual std::vector<ÉvénementSuivi> Événements(const std::string& id, int64_t depuis,
                                                   std::size_t limite = 0) = 0;

    // What other connections changed since `avant` (a result of this call on this object): while
    // none committed anything, `avant` again with no station, at the cost of one number read, so
    // that it may be asked every second. A station removed shows only in the store's generation.
    virtual Repères Repérer(const Repères& avant) = 0;
};

// The SQLite store of the folder (created when missing): the file vimbo.sqlite in it, in WAL mode,
// its schema brought to the current version.
std::unique_ptr<Magasin> OuvrirMagasin(const std::filesystem::path& dossier);

// ---- over the store ----------------------------------------------------------------------

// Milliseconds since 1970 UTC, now.
int64_t Maintenant();
// 2027-01-02T05:01:36.123Z, and back (also a date alone, or without the fraction); nothing for
// another text.
std::string TexteInstant(int64_t ms);
std::optional<int64_t> LireInstant(std::string_view texte);

// The station's options, checked as `vimbo season` checks its own. Throw ErreurOption.
OptionsEntrée EntréeDe(const FicheStation& f);
OptionsSaison SaisonDe(const FicheStation& f, const std::optional<std::string>& aujourdhui = std::nullopt);

// The rows of a station read by the input layer.
std::vector<Relevé> RelevésDe(const qel_saison::Station& s);

// The hourly forecast JSON of Open-Meteo's forecast API (hourly.time on the clock of its
// `timezone`, temperature_2m, relative_humidity_2m, precipitation as the preceding hour's total,
// shortwave_radiation and soil_temperature_6cm when present; units from hourly_units, checked)
// in the normalised layout, and the zone of its clock. Throws ErreurEntrée.
struct PrévisionOpenMeteo {
    std::string csv, fuseau;
};
PrévisionOpenMeteo DepuisOpenMeteo(const std::string& texte, const std::string& fichier);

// The text of a file, read by the input layer with the station's options (its checks and
// messages: ErreurEntrée, ErreurOption), and stored as its observations or its forecast.
// A format "open-meteo" reads the text as such a forecast, on its own clock.
BilanIngestion IngérerTexte(Magasin& m, const FicheStation& f, const std::string& texte,
                            const std::string& fichier, bool prévision, int64_t reçu,
                            const std::string& format = "");
// The same for a file on disk, read as `vimbo season` reads it; stored under its name.
BilanIngestion IngérerFichier(Magasin& m, const FicheStation& f, const std::string& chemin, bool prévision,
                              int64_t reçu, const std::string& format = "");

// A station's season computed from the store, as `vimbo season --today` computes it from the
// station's data (and, when not replaying an earlier day, its forecast): the files of its report
// folder, its headlines and its events with their keys. An event's key is its id, the one `vimbo
// season --events` gives it, named after the station's id (never its display name, which may
// change): it follows the event from one computation to the next. An id that comes again in one
// season is numbered in date order: ID#2, ID#3.
struct RésultatStation {
    int année = 0;
    std::map<std::string, std::string> fichiers;  // CSV files, events.csv, rapport.html
    std::vector<Manchette> manchettes;
    std::vector<std::pair<std::string, std::string>> événements;  // key, JSON row
    std::string erreur;                                           // why there is no season
    std::string aujourdhui;                                       // the as-of day, YYYY-MM-DD
};
RésultatStation Calculer(Magasin& m, const FicheStation& f,
                         const std::optional<std::string>& aujourdhui = std::nullopt);

// The station's season recomputed and its events recorded.
ChangementsÉvénements Actualiser(Magasin& m, const FicheStation& f, RésultatStation& r, int64_t instant);

}  // namespace qel_saison
