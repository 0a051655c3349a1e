// The station store in one SQLite file. Every statement is a constant text with bound
// parameters; the schema's version is the file's user_version, each migration a step from one
// version to the next in one transaction.
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>

#include "saison/magasin.hpp"
#include "saison/station.hpp"

namespace fs = std::filesystem;

namespace qel_saison {

namespace {

using json = nlohmann::json;

// Deleter for the connection. The v2 close waits for statements still open on the connection to be
// finalized, instead of refusing to close.
struct FermerBase {
    void operator()(sqlite3* b) const noexcept { sqlite3_close_v2(b); }
};
// Deleter for a prepared statement. The returned code is dropped: it repeats the failure of the
// last step, which Pas has already thrown.
struct FinirRequête {
    void operator()(sqlite3_stmt* r) const noexcept { sqlite3_finalize(r); }
};

// Declared ahead because the migrations table takes the function's address before the class and
// the function are defined.
class MagasinSQLite;
void réindexerÉvénements(MagasinSQLite& m);

// A failure of SQLite's: another process holding the store longer than the wait allows is said
// as such, so that a caller may answer "try again" rather than a failure.
ErreurMagasin::Genre genreDeFaute(int code) {
    // The low byte is the primary code. The constructor turns on extended codes, so a busy
    // snapshot arrives as 517 (5 + 2 × 256), and 517 & 0xff gives back 5, SQLITE_BUSY.
    return (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED ? ErreurMagasin::Genre::Occupée
                                                                          : ErreurMagasin::Genre::Système;
}

// The migrations, in order: migrations[k] brings version k to k + 1, by its statements and then,
// for a step that rewrites rows, by its code.
struct Migration {
    // May hold several statements, run in turn by Exécuter; empty when the step is done by code
    // alone.
    const char* sql;
    // Runs after the statements of its own step, within the constructor's transaction; null when
    // there is nothing to rewrite.
    void (*réécrire)(MagasinSQLite&) = nullptr;
};
// The index of an entry is the version it starts from, so new steps go at the end. Editing or
// reordering an entry would leave stores already past it with a different schema under the same
// version number.
const Migration migrations[] = {
    {R"(CREATE TABLE stations(
         id TEXT PRIMARY KEY NOT NULL,
         nom TEXT NOT NULL, site TEXT NOT NULL, horloge TEXT NOT NULL, unites TEXT NOT NULL,
         format TEXT NOT NULL, encodage TEXT NOT NULL, heure_debut INTEGER NOT NULL,
         combler INTEGER NOT NULL, colonnes TEXT NOT NULL, langue TEXT NOT NULL,
         scenario INTEGER NOT NULL, annee INTEGER, bouton_rose TEXT, biofix TEXT NOT NULL,
         arguments TEXT NOT NULL);
       CREATE TABLE journal(
         id INTEGER PRIMARY KEY AUTOINCREMENT, station TEXT NOT NULL, fichier TEXT NOT NULL,
         genre TEXT NOT NULL, recu INTEGER NOT NULL, ajoutees INTEGER NOT NULL,
         revisees INTEGER NOT NULL, identiques INTEGER NOT NULL);
       CREATE INDEX journal_station ON journal(station);
       CREATE TABLE observations(
         station TEXT NOT NULL, heure INTEGER NOT NULL,
         tmoy REAL, tmax REAL, tmin REAL, hr REAL, pluie REAL, debut_pluie REAL, radiation REAL,
         tsol5 REAL, code TEXT NOT NULL, journal INTEGER NOT NULL,
         PRIMARY KEY(station, heure)) WITHOUT ROWID;
       CREATE TABLE revisions(
         journal INTEGER NOT NULL, station TEXT NOT NULL, heure INTEGER NOT NULL,
         tmoy REAL, tmax REAL, tmin REAL, hr REAL, pluie REAL, debut_pluie REAL, radiation REAL,
         tsol5 REAL, code TEXT NOT NULL, ancien_journal INTEGER NOT NULL);
       CREATE TABLE previsions(
         station TEXT NOT NULL, heure INTEGER NOT NULL,
         tmoy REAL, tmax REAL, tmin REAL, hr REAL, pluie REAL, debut_pluie REAL, radiation REAL,
         tsol5 REAL, code TEXT NOT NULL, journal INTEGER NOT NULL,
         PRIMARY KEY(station, heure)) WITHOUT ROWID;
       CREATE TABLE evenements(
         station TEXT NOT NULL, cle TEXT NOT NULL, contenu TEXT NOT NULL, etat TEXT NOT NULL,
         premiere_vue INTEGER NOT NULL, dernier_changement INTEGER NOT NULL,
         PRIMARY KEY(station, cle));
       CREATE INDEX evenements_changement ON evenements(dernier_changement);
       CREATE TABLE horloge_evenements(id INTEGER PRIMARY KEY CHECK (id = 0), dernier INTEGER NOT NULL);
       INSERT INTO horloge_evenements VALUES (0, 0);)"},
    // the address a station's forecast is fetched from
    {R"(ALTER TABLE stations ADD COLUMN url_prevision TEXT NOT NULL DEFAULT '';)"},
    // the events keyed by their own id, named after the station's id
    {"", réindexerÉvénements},
    // each add, set and removal of a station moves the stations' generation, and the station
    // keeps the one of its last add or set: a reader beside the writers sees what changed
    {R"(ALTER TABLE stations ADD COLUMN generation INTEGER NOT NULL DEFAULT 0;
       CREATE TABLE generation_stations(id INTEGER PRIMARY KEY CHECK (id = 0), n INTEGER NOT NULL);
       INSERT INTO generation_stations VALUES (0, 0);)"},
};
// Follows the length of the table: with four steps the current version is 4, and adding a step
// raises it.
constexpr int versionActuelle = static_cast<int>(std::size(migrations));

class Requête;

// One connection guarded by one mutex. The public methods take verrou_ themselves, directly or
// through lignes, and the writers then open a Transaction. The other private helpers expect the
// lock to be held already. The mutex is not recursive, so a public method called from inside
// another would deadlock.
class MagasinSQLite final : public Magasin {
  public:
    explicit MagasinSQLite(const fs::path& dossier);

    void AjouterStation(const FicheStation& f) override;
    void ModifierStation(const FicheStation& f) override;
    bool RetirerStation(const std::string& id) override;
    std::optional<FicheStation> Station(const std::string& id) override;
    std::vector<FicheStation> Stations() override;
    BilanIngestion Ingérer(const std::string& id, const std::string& fichier,
                           const std::vector<Relevé>& lignes, int64_t reçu) override;
    BilanIngestion RemplacerPrévision(const std::string& id, const std::string& fichier,
                                      const std::vector<Relevé>& lignes, int64_t reçu) override;
    std::vector<Relevé> Observations(const std::string& id) override;
    std::vector<Relevé> Prévision(const std::string& id) override;
    std::vector<EntréeJournal> Journal(const std::string& id) override;
    ChangementsÉvénements EnregistrerÉvénements(
        const std::string& id, const std::vector<std::pair<std::string, std::string>>& actuels,
        int64_t instant) override;
    std::vector<ÉvénementSuivi> Événements(const std::string& id, int64_t depuis,
                                           std::size_t limite) override;
    Repères Repérer(const Repères& avant) override;

    // The code and message are those of the connection's latest call, so this must be called
    // straight after the failure, before any other use of the connection.
    [[noreturn]] void Faute(const std::string& quoi) const {
        throw ErreurMagasin(genreDeFaute(sqlite3_errcode(base_.get())),
                            chemin_.string() + ": " + quoi + ": " + sqlite3_errmsg(base_.get()));
    }
    // Lends the raw handle without taking verrou_; the store keeps ownership.
    sqlite3* Base() const { return base_.get(); }
    void Exécuter(const char* sql);

  private:
    // A transaction: committed by Valider, rolled back otherwise.
    class Transaction {
      public:
        // IMMEDIATE takes the write lock at once, so what a writer checks first (a station exists,
        // an hour is stored) cannot be changed by another process before it writes. The wait for a
        // busy store also falls here, before any work is done.
        explicit Transaction(MagasinSQLite& m) : m_(m) { m_.Exécuter("BEGIN IMMEDIATE"); }
        // Runs on any exit without Valider, exceptions included. The result is ignored, as a
        // destructor must not throw, least of all while another exception is passing.
        ~Transaction() {
            if (!fait_) sqlite3_exec(m_.Base(), "ROLLBACK", nullptr, nullptr, nullptr);
        }
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        // The flag is set only once COMMIT has succeeded: if it throws, the destructor still rolls
        // back.
        void Valider() {
            m_.Exécuter("COMMIT");
            fait_ = true;
        }

      private:
        MagasinSQLite& m_;
        bool fait_ = false;
    };

    void exiger(const std::string& id);
    int64_t journaliser(const std::string& id, const std::string& fichier, const char* genre, int64_t reçu);
    void bilanJournal(int64_t journal, const BilanIngestion& b);
    std::vector<Relevé> lignes(const char* sql, const std::string& id);
    void écrireFiche(const char* sql, const FicheStation& f);
    void nouvelleGénération(const std::string& id);

    fs::path chemin_;
    std::unique_ptr<sqlite3, FermerBase> base_;
    std::mutex verrou_;  // one statement or transaction at a time on the connection
};

// A prepared statement, its parameters bound by position (from 1).
class Requête {
  public:
    // Keeps a reference to the store and a statement on its connection, so a Requête must not
    // outlive the store. The length of -1 reads the SQL up to its terminating zero.
    Requête(const MagasinSQLite& m, const char* sql) : m_(m) {
        sqlite3_stmt* r = nullptr;
        if (sqlite3_prepare_v2(m.Base(), sql, -1, &r, nullptr) != SQLITE_OK)
            m.Faute("cannot prepare a statement");
        r_.reset(r);
    }
    // SQLITE_TRANSIENT makes SQLite copy the text during the call. Callers rely on it: écrireFiche
    // binds temporaries such as paires(...).dump(), which are gone before the statement is
    // stepped.
    Requête& Texte(int k, std::string_view t) {
        vérifier(sqlite3_bind_text(r_.get(), k, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Requête& Entier(int k, int64_t v) {
        vérifier(sqlite3_bind_int64(r_.get(), k, v));
        return *this;
    }
    // NaN means no value here and is stored as NULL; ColRéel makes the return trip.
    Requête& Réel(int k, float v) {
        vérifier(std::isnan(v) ? sqlite3_bind_null(r_.get(), k) : sqlite3_bind_double(r_.get(), k, v));
        return *this;
    }
    Requête& Nul(int k) {
        vérifier(sqlite3_bind_null(r_.get(), k));
        return *this;
    }
    // True while there is a row.
    bool Pas() {
        // Any code other than a row or the end throws, the busy timeout running out included, so
        // callers never take a failure for the end of the rows.
        const int rc = sqlite3_step(r_.get());
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        m_.Faute("cannot read or write the store");
    }
    // Binding runs nothing: this is what executes a write. An INSERT, UPDATE or DELETE without
    // RETURNING gives no row, so the first step does all the work and ends the loop.
    void Finir() {
        while (Pas()) {
        }
    }
    // A statement that has been stepped refuses new bindings until it is reset, so loops call this
    // before each reuse. Clearing the bindings makes a parameter left unbound NULL, rather than
    // the value of the previous turn.
    void Réinitialiser() {
        sqlite3_reset(r_.get());
        sqlite3_clear_bindings(r_.get());
    }
    // Columns are counted from 0, parameters from 1. A NULL reads as 0 here, so callers for whom
    // the difference matters ask ColNul first.
    int64_t ColEntier(int c) const { return sqlite3_column_int64(r_.get(), c); }
    bool ColNul(int c) const { return sqlite3_column_type(r_.get(), c) == SQLITE_NULL; }
    float ColRéel(int c) const {
        return ColNul(c) ? std::nanf("") : static_cast<float>(sqlite3_column_double(r_.get(), c));
    }
    // The text is fetched before its length, since the fetch may convert the value and the length
    // must be that of the converted text. Taking the length from SQLite keeps any zero byte inside
    // the text.
    std::string ColTexte(int c) const {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(r_.get(), c));
        return t ? std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(r_.get(), c)))
                 : std::string();
    }

  private:
    void vérifier(int rc) const {
        if (rc != SQLITE_OK) m_.Faute("cannot bind a parameter");
    }
    const MagasinSQLite& m_;
    std::unique_ptr<sqlite3_stmt, FinirRequête> r_;
};

// Pairs are written as an array of two-element arrays, for example [["a","b"],["a","c"]], which
// keeps their order and repeated first members; a JSON object would keep neither.
json paires(const std::vector<std::pair<std::string, std::string>>& p) {
    json j = json::array();
    for (const auto& [a, b] : p) j.push_back(json::array({a, b}));
    return j;
}

// Reads back what paires wrote, without throwing: text that is not a JSON array gives an empty
// list, and an element that is not a pair of strings is skipped.
std::vector<std::pair<std::string, std::string>> lirePaires(const std::string& t) {
    std::vector<std::pair<std::string, std::string>> r;
    const json j = json::parse(t, nullptr, false);
    if (!j.is_array()) return r;
    for (const auto& e : j)
        if (e.is_array() && e.size() == 2 && e[0].is_string() && e[1].is_string())
            r.emplace_back(e[0].get<std::string>(), e[1].get<std::string>());
    return r;
}

// Two rows of one hour hold the same values: NaN (no value) equal to NaN, numbers bit for bit.
bool mêmesValeurs(const Relevé& a, const Relevé& b) {
    for (std::size_t k = 0; k < nombreMesures; ++k) {
        // Comparing bytes makes 0.0 and -0.0 different values, which == would call equal.
        const float x = a.valeurs[k], y = b.valeurs[k];
        if (std::isnan(x) != std::isnan(y)) return false;
        if (!std::isnan(x) && std::memcmp(&x, &y, sizeof x) != 0) return false;
    }
    return a.code == b.code;
}

}  // namespace

// Opens or creates the store and brings it to the current version. The order matters: the handle
// must be owned before a failure is reported, the journal mode can only be changed outside a
// transaction, and the migrations need the busy timeout in place.
MagasinSQLite::MagasinSQLite(const fs::path& dossier) : chemin_(dossier / "vimbo.sqlite") {
    // With the error_code form, a failure comes out as an ErreurMagasin like the others here. A
    // folder that exists already is not an error.
    std::error_code e;
    fs::create_directories(dossier, e);
    if (e) throw ErreurMagasin(dossier.string() + ": cannot create the folder: " + e.message());
    sqlite3* b = nullptr;
    // NOFOLLOW makes the open fail when the path is a symbolic link.
    const int rc = sqlite3_open_v2(
        chemin_.c_str(), &b, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    // Taken over before rc is looked at: SQLite usually returns a handle even when opening fails,
    // and that handle holds the error message and still has to be closed. It is null only when
    // memory ran out.
    base_.reset(b);
    if (rc != SQLITE_OK) {
        if (!b) throw ErreurMagasin(chemin_.string() + ": cannot open the store: out of memory");
        Faute("cannot open the store");
    }
    sqlite3_extended_result_codes(b, 1);
    // another process (a command beside the service) may hold the write lock for a moment
    sqlite3_busy_timeout(b, 10000);
    {
        Requête r(*this, "PRAGMA journal_mode=WAL");
        if (!r.Pas() || r.ColTexte(0) != "wal") Faute("cannot put the store in WAL mode");
    }
    // each transaction on the disk before it is answered as done
    Exécuter("PRAGMA synchronous=FULL");
    Exécuter("PRAGMA foreign_keys=ON");
    // All the missing steps share this one transaction, so a failure leaves the schema and
    // user_version as they were. The write lock is taken before the version is read: of two
    // processes opening a new store, the second waits, then finds version 4 and migrates nothing.
    Transaction t(*this);
    int version = 0;
    {
        // A file just created answers 0, so every migration runs on it.
        Requête r(*this, "PRAGMA user_version");
        if (r.Pas()) version = static_cast<int>(r.ColEntier(0));
    }
    if (version > versionActuelle)
        throw ErreurMagasin(chemin_.string() + ": the store is of version " + std::to_string(version) +
                            ", newer than this vimbo's " + std::to_string(versionActuelle));
    for (; version < versionActuelle; ++version) {
        Exécuter(migrations[version].sql);
        if (migrations[version].réécrire) migrations[version].réécrire(*this);
        // (a pragma takes no parameter: the version is a number of the program's, never input)
        Exécuter(("PRAGMA user_version=" + std::to_string(version + 1)).c_str());
    }
    t.Valider();
}

// Runs constant SQL that returns nothing of use, several statements if need be. The message
// belongs to SQLite and is copied before it is freed; the kind of error comes from rc itself.
void MagasinSQLite::Exécuter(const char* sql) {
    char* message = nullptr;
    if (const int rc = sqlite3_exec(base_.get(), sql, nullptr, nullptr, &message); rc != SQLITE_OK) {
        const std::string m = message ? message : "unknown failure";
        sqlite3_free(message);
        throw ErreurMagasin(genreDeFaute(rc), chemin_.string() + ": " + m);
    }
}

// Throws Inconnue when the station is not stored. It is called under verrou_ and inside the
// writer's transaction, so the answer still holds when the rows are written.
void MagasinSQLite::exiger(const std::string& id) {
    Requête r(*this, "SELECT 1 FROM stations WHERE id = ?1");
    r.Texte(1, id);
    if (!r.Pas()) throw ErreurMagasin(ErreurMagasin::Genre::Inconnue, "no station \"" + id + "\"");
}

// Binds the seventeen parameters shared by the INSERT of AjouterStation and the UPDATE of
// ModifierStation, so both must number them alike, with the id as ?1. An UPDATE that matches no
// row is not an error here, which is why ModifierStation calls exiger first.
void MagasinSQLite::écrireFiche(const char* sql, const FicheStation& f) {
    Requête r(*this, sql);
    r.Texte(1, f.id).Texte(2, f.nom).Texte(3, f.site).Texte(4, f.fuseau).Texte(5, f.unités);
    r.Texte(6, f.format).Texte(7, f.encodage).Entier(8, f.heureDébut).Entier(9, f.combler);
    // The lists of pairs go into text columns as JSON. The library's dump() throws on text that is
    // not valid UTF-8, and the caller's transaction is then rolled back.
    r.Texte(10, paires(f.colonnes).dump()).Texte(11, f.langue).Entier(12, f.scénario);
    // An absent option is stored as NULL, which lireFiche tells apart from 0 or an empty text.
    if (f.année)
        r.Entier(13, *f.année);
    else
        r.Nul(13);
    if (f.boutonRose)
        r.Texte(14, *f.boutonRose);
    else
        r.Nul(14);
    r.Texte(15, paires(f.biofix).dump()).Texte(16, paires(f.arguments).dump()).Texte(17, f.urlPrévision);
    r.Finir();
}

// Moves the shared counter first, then copies it to the station: with n at 7, the counter becomes
// 8 and so does the station's generation. It must run inside the transaction of the change it
// marks, or Repérer could see one without the other.
void MagasinSQLite::nouvelleGénération(const std::string& id) {
    Exécuter("UPDATE generation_stations SET n = n + 1 WHERE id = 0");
    Requête(*this,
            "UPDATE stations SET generation = (SELECT n FROM generation_stations WHERE id = 0) WHERE id = ?1")
        .Texte(1, id)
        .Finir();
}

void MagasinSQLite::AjouterStation(const FicheStation& f) {
    // Checked before the lock, as it needs nothing from the store.
    if (!IdentifiantValide(f.id)) throw ErreurMagasin(ErreurMagasin::Genre::Inconnue, "invalid station id");
    // The lock is declared before the transaction, so it is released after it: the commit or
    // rollback ends while the connection is still held. The other writers keep this order.
    std::lock_guard l(verrou_);
    Transaction t(*this);
    {
        // Looked up first so that a duplicate is reported as Existe; the primary key alone would
        // give a general failure.
        Requête r(*this, "SELECT 1 FROM stations WHERE id = ?1");
        r.Texte(1, f.id);
        if (r.Pas())
            throw ErreurMagasin(ErreurMagasin::Genre::Existe, "station \"" + f.id + "\" exists already");
    }
    écrireFiche(
        "INSERT INTO stations(id, nom, site, horloge, unites, format, encodage, heure_debut, combler, "
        "colonnes, "
        "langue, scenario, annee, bouton_rose, biofix, arguments, url_prevision) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17)",
        f);
    nouvelleGénération(f.id);
    t.Valider();
}

// Replaces the whole record: an option absent from f clears its column. The station's
// observations, forecast, journal and events stay as they are.
void MagasinSQLite::ModifierStation(const FicheStation& f) {
    std::lock_guard l(verrou_);
    Transaction t(*this);
    exiger(f.id);
    écrireFiche(
        "UPDATE stations SET nom = ?2, site = ?3, horloge = ?4, unites = ?5, format = ?6, encodage = ?7, "
        "heure_debut = ?8, combler = ?9, colonnes = ?10, langue = ?11, scenario = ?12, annee = ?13, "
        "bouton_rose = ?14, biofix = ?15, arguments = ?16, url_prevision = ?17 WHERE id = ?1",
        f);
    nouvelleGénération(f.id);
    t.Valider();
}

// Returns whether the station was stored. The deletions run in either case, so rows left under an
// id with no station go too, and an unknown id is not an error.
bool MagasinSQLite::RetirerStation(const std::string& id) {
    std::lock_guard l(verrou_);
    Transaction t(*this);
    bool était = false;
    {
        Requête r(*this, "SELECT 1 FROM stations WHERE id = ?1");
        r.Texte(1, id);
        était = r.Pas();
    }
    // The schema declares no foreign keys, so nothing cascades: each table with a station column
    // has to be listed here, a new one included.
    for (const char* sql :
         {"DELETE FROM stations WHERE id = ?1", "DELETE FROM observations WHERE station = ?1",
          "DELETE FROM previsions WHERE station = ?1", "DELETE FROM revisions WHERE station = ?1",
          "DELETE FROM journal WHERE station = ?1", "DELETE FROM evenements WHERE station = ?1"}) {
        Requête r(*this, sql);
        r.Texte(1, id).Finir();
    }
    // The station's row is already gone, so there is none to mark; the call serves to advance the
    // shared counter, by which Repérer shows that something was removed.
    if (était) nouvelleGénération("");
    t.Valider();
    return était;
}

namespace {

// Reads by position in the order of colonnesFiche, so the two change together. Each column is the
// matching parameter of écrireFiche less one: the year is ?13 there and column 12 here.
FicheStation lireFiche(const Requête& r) {
    FicheStation f;
    f.id = r.ColTexte(0);
    f.nom = r.ColTexte(1);
    f.site = r.ColTexte(2);
    f.fuseau = r.ColTexte(3);
    f.unités = r.ColTexte(4);
    f.format = r.ColTexte(5);
    f.encodage = r.ColTexte(6);
    f.heureDébut = r.ColEntier(7) != 0;
    f.combler = r.ColEntier(8);
    f.colonnes = lirePaires(r.ColTexte(9));
    f.langue = r.ColTexte(10);
    f.scénario = r.ColEntier(11);
    if (!r.ColNul(12)) f.année = r.ColEntier(12);
    if (!r.ColNul(13)) f.boutonRose = r.ColTexte(13);
    f.biofix = lirePaires(r.ColTexte(14));
    f.arguments = lirePaires(r.ColTexte(15));
    f.urlPrévision = r.ColTexte(16);
    return f;
}

constexpr const char* colonnesFiche =
    "SELECT id, nom, site, horloge, unites, format, encodage, heure_debut, combler, colonnes, langue, "
    "scenario, "
    "annee, bouton_rose, biofix, arguments, url_prevision FROM stations";

}  // namespace

// An unknown id gives nullopt, not an error as in the writers.
std::optional<FicheStation> MagasinSQLite::Station(const std::string& id) {
    std::lock_guard l(verrou_);
    Requête r(*this, (std::string(colonnesFiche) + " WHERE id = ?1").c_str());
    r.Texte(1, id);
    if (!r.Pas()) return std::nullopt;
    return lireFiche(r);
}

std::vector<FicheStation> MagasinSQLite::Stations() {
    std::lock_guard l(verrou_);
    Requête r(*this, (std::string(colonnesFiche) + " ORDER BY id").c_str());
    std::vector<FicheStation> v;
    while (r.Pas()) v.push_back(lireFiche(r));
    return v;
}

// Opens the journal entry with zero counts, because the rows written next carry its id;
// bilanJournal fills in the counts at the end. AUTOINCREMENT never gives an id twice, even after
// deletions, which lets Repérer use the highest one as a mark.
int64_t MagasinSQLite::journaliser(const std::string& id, const std::string& fichier, const char* genre,
                                   int64_t reçu) {
    Requête r(*this,
              "INSERT INTO journal(station, fichier, genre, recu, ajoutees, revisees, identiques) "
              "VALUES (?1, ?2, ?3, ?4, 0, 0, 0)");
    r.Texte(1, id).Texte(2, fichier).Texte(3, genre).Entier(4, reçu).Finir();
    // This is the last insert of the connection as a whole, so it is the right id only because
    // verrou_ is held and nothing else is inserted in between.
    return sqlite3_last_insert_rowid(base_.get());
}

void MagasinSQLite::bilanJournal(int64_t journal, const BilanIngestion& b) {
    Requête r(*this, "UPDATE journal SET ajoutees = ?2, revisees = ?3, identiques = ?4 WHERE id = ?1");
    r.Entier(1, journal)
        .Entier(2, static_cast<int64_t>(b.ajoutées))
        .Entier(3, static_cast<int64_t>(b.révisées))
        .Entier(4, static_cast<int64_t>(b.identiques))
        .Finir();
}

namespace {

// station, heure, the eight measurements, code, journal: parameters 1 to 12
void lierLigne(Requête& r, const std::string& id, const Relevé& l, int64_t journal) {
    r.Texte(1, id).Entier(2, l.heure);
    // Measurement k goes to parameter 3 + k, so the eight fill 3 to 10 and leave 11 and 12 for the
    // code and the journal. Changing nombreMesures means changing these numbers and the
    // statements' column lists.
    for (std::size_t k = 0; k < nombreMesures; ++k) r.Réel(static_cast<int>(3 + k), l.valeurs[k]);
    r.Texte(11, l.code).Entier(12, journal);
}

// décalage is the column of heure. From 0, the measurements are columns 1 to 8 and the code is
// column 9; later columns are ignored, such as the journal that Ingérer also selects.
Relevé lireLigne(const Requête& r, int décalage) {
    Relevé l;
    l.heure = r.ColEntier(décalage);
    for (std::size_t k = 0; k < nombreMesures; ++k)
        l.valeurs[k] = r.ColRéel(décalage + 1 + static_cast<int>(k));
    l.code = r.ColTexte(décalage + 1 + static_cast<int>(nombreMesures));
    return l;
}

}  // namespace

// Merges observations hour by hour. If two of three hours are stored, one with the same values and
// one with others, the counts are one identical, one revised and one added. Any failure rolls back
// the whole lot, its journal entry included.
BilanIngestion MagasinSQLite::Ingérer(const std::string& id, const std::string& fichier,
                                      const std::vector<Relevé>& lignes, int64_t reçu) {
    std::lock_guard l(verrou_);
    Transaction t(*this);
    exiger(id);
    BilanIngestion b;
    // The entry is made even when there is no line or when all prove identical, so each reception
    // leaves a trace.
    b.journal = journaliser(id, fichier, "observations", reçu);
    Requête lire(*this,
                 "SELECT heure, tmoy, tmax, tmin, hr, pluie, debut_pluie, radiation, tsol5, code, journal "
                 "FROM observations WHERE station = ?1 AND heure = ?2");
    Requête garder(
        *this,
        "INSERT INTO revisions SELECT ?3, station, heure, tmoy, tmax, tmin, hr, pluie, debut_pluie, "
        "radiation, tsol5, code, journal FROM observations WHERE station = ?1 AND heure = ?2");
    Requête écrire(
        *this,
        "INSERT OR REPLACE INTO observations VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
    for (const auto& ligne : lignes) {
        lire.Réinitialiser();
        lire.Texte(1, id).Entier(2, ligne.heure);
        // Rows written earlier in this transaction are visible here, so an hour given twice in one
        // lot is compared with its first occurrence, and counted as identical or revised.
        if (lire.Pas()) {
            const Relevé avant = lireLigne(lire, 0);
            // An unchanged row is not rewritten and keeps the journal id of the reception that
            // last set it.
            if (mêmesValeurs(avant, ligne)) {
                ++b.identiques;
                continue;
            }
            // The copy must come before the write below, which replaces the row. The revision
            // holds this reception's id in journal and the id of the one that wrote the old values
            // in ancien_journal.
            garder.Réinitialiser();
            garder.Texte(1, id).Entier(2, ligne.heure).Entier(3, b.journal).Finir();
            ++b.révisées;
        } else {
            ++b.ajoutées;
        }
        écrire.Réinitialiser();
        lierLigne(écrire, id, ligne, b.journal);
        écrire.Finir();
    }
    bilanJournal(b.journal, b);
    t.Valider();
    return b;
}

// A new forecast takes the place of the old one entirely, without revisions, so only added lines
// are counted and an empty list leaves the station with no forecast. The INSERT is a plain one: an
// hour given twice breaks the primary key, and the rollback brings the previous forecast back.
BilanIngestion MagasinSQLite::RemplacerPrévision(const std::string& id, const std::string& fichier,
                                                 const std::vector<Relevé>& lignes, int64_t reçu) {
    std::lock_guard l(verrou_);
    Transaction t(*this);
    exiger(id);
    BilanIngestion b;
    b.journal = journaliser(id, fichier, "forecast", reçu);
    Requête(*this, "DELETE FROM previsions WHERE station = ?1").Texte(1, id).Finir();
    Requête écrire(*this,
                   "INSERT INTO previsions VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
    for (const auto& ligne : lignes) {
        écrire.Réinitialiser();
        lierLigne(écrire, id, ligne, b.journal);
        écrire.Finir();
        ++b.ajoutées;
    }
    bilanJournal(b.journal, b);
    t.Valider();
    return b;
}

// Takes verrou_ itself, unlike the other private helpers, so it must not be called with the lock
// held. The statement must take the station as ?1 and select the columns in the order lireLigne
// expects. An unknown station gives an empty list.
std::vector<Relevé> MagasinSQLite::lignes(const char* sql, const std::string& id) {
    std::lock_guard l(verrou_);
    Requête r(*this, sql);
    r.Texte(1, id);
    std::vector<Relevé> v;
    while (r.Pas()) v.push_back(lireLigne(r, 0));
    return v;
}

std::vector<Relevé> MagasinSQLite::Observations(const std::string& id) {
    return lignes(
        "SELECT heure, tmoy, tmax, tmin, hr, pluie, debut_pluie, radiation, tsol5, code FROM observations "
        "WHERE station = ?1 ORDER BY heure",
        id);
}

std::vector<Relevé> MagasinSQLite::Prévision(const std::string& id) {
    return lignes(
        "SELECT heure, tmoy, tmax, tmin, hr, pluie, debut_pluie, radiation, tsol5, code FROM previsions "
        "WHERE station = ?1 ORDER BY heure",
        id);
}

std::vector<EntréeJournal> MagasinSQLite::Journal(const std::string& id) {
    std::lock_guard l(verrou_);
    Requête r(*this,
              "SELECT id, station, fichier, genre, recu, ajoutees, revisees, identiques FROM journal "
              "WHERE station = ?1 ORDER BY id");
    r.Texte(1, id);
    std::vector<EntréeJournal> v;
    while (r.Pas())
        v.push_back({r.ColEntier(0), r.ColTexte(1), r.ColTexte(2), r.ColTexte(3), r.ColEntier(4),
                     static_cast<std::size_t>(r.ColEntier(5)), static_cast<std::size_t>(r.ColEntier(6)),
                     static_cast<std::size_t>(r.ColEntier(7))});
    return v;
}

// Compares the stored events of the station with actuels, which must be its complete current list:
// a stored event missing from it is marked withdrawn, so a partial list would withdraw the rest.
// Rows are kept when withdrawn, so that readers can learn of it.
ChangementsÉvénements MagasinSQLite::EnregistrerÉvénements(
    const std::string& id, const std::vector<std::pair<std::string, std::string>>& actuels, int64_t instant) {
    std::lock_guard l(verrou_);
    Transaction t(*this);
    exiger(id);
    {
        // strictly after the last recording, whatever the clock did
        Requête r(*this, "SELECT dernier FROM horloge_evenements WHERE id = 0");
        // With the last recording at 1000 and a clock set back to 990, the instant becomes 1001. A
        // reader that asks Événements for changes after 1000 therefore still gets this one.
        if (r.Pas()) instant = std::max(instant, r.ColEntier(0) + 1);
    }
    // The clock is shared by all stations and moves at each recording, even one that changes no
    // event.
    Requête(*this, "UPDATE horloge_evenements SET dernier = ?1 WHERE id = 0").Entier(1, instant).Finir();
    ChangementsÉvénements c;
    c.instant = instant;
    std::map<std::string, std::pair<std::string, std::string>> stockés;  // key → content, state
    {
        Requête r(*this, "SELECT cle, contenu, etat FROM evenements WHERE station = ?1");
        r.Texte(1, id);
        while (r.Pas()) stockés[r.ColTexte(0)] = {r.ColTexte(1), r.ColTexte(2)};
    }
    // The instant ?4 is used twice, as first seen and as last change. The update below leaves
    // premiere_vue alone.
    Requête nouveau(*this, "INSERT OR REPLACE INTO evenements VALUES (?1, ?2, ?3, 'new', ?4, ?4)");
    Requête changé(*this,
                   "UPDATE evenements SET contenu = ?3, etat = 'changed', dernier_changement = ?4 "
                   "WHERE station = ?1 AND cle = ?2");
    // Filled as actuels is read: it skips repeated keys, the first content winning, and then shows
    // which stored events were not met.
    std::map<std::string, bool> vus;
    for (const auto& [clé, contenu] : actuels) {
        if (!vus.emplace(clé, true).second) continue;  // (one key, one event)
        const auto s = stockés.find(clé);
        if (s == stockés.end()) {
            nouveau.Réinitialiser();
            nouveau.Texte(1, id).Texte(2, clé).Texte(3, contenu).Entier(4, instant).Finir();
            ++c.nouveaux;
        } else if (s->second.first != contenu || s->second.second == "withdrawn") {
            // An event that comes back after being withdrawn is reported as changed even if its
            // content is the same, and keeps its first date.
            changé.Réinitialiser();
            changé.Texte(1, id).Texte(2, clé).Texte(3, contenu).Entier(4, instant).Finir();
            ++c.changés;
        }
    }
    Requête retiré(
        *this,
        "UPDATE evenements SET etat = 'withdrawn', dernier_changement = ?3 WHERE station = ?1 AND cle = ?2");
    // Events withdrawn earlier are passed over; otherwise their last change would move at each
    // recording and readers would receive them again and again.
    for (const auto& [clé, s] : stockés)
        if (!vus.count(clé) && s.second != "withdrawn") {
            retiré.Réinitialiser();
            retiré.Texte(1, id).Texte(2, clé).Entier(3, instant).Finir();
            ++c.retirés;
        }
    t.Valider();
    return c;
}

// depuis is exclusive, and an empty id takes in all stations. A limit drops the oldest changes:
// with changes at 1, 2 and 3 and a limit of 2, the query reads 3 then 2, and the result is 2, 3.
std::vector<ÉvénementSuivi> MagasinSQLite::Événements(const std::string& id, int64_t depuis,
                                                      std::size_t limite) {
    std::lock_guard l(verrou_);
    // the latest `limite` (all for 0: a negative LIMIT is none), read newest first, given oldest first
    Requête r(*this,
              "SELECT station, cle, contenu, etat, premiere_vue, dernier_changement FROM evenements "
              "WHERE (?1 = '' OR station = ?1) AND dernier_changement > ?2 "
              "ORDER BY dernier_changement DESC, station DESC, premiere_vue DESC, cle DESC LIMIT ?3");
    r.Texte(1, id).Entier(2, depuis).Entier(3, limite ? static_cast<int64_t>(limite) : -1);
    std::vector<ÉvénementSuivi> v;
    while (r.Pas())
        v.push_back(
            {r.ColTexte(0), r.ColTexte(1), r.ColTexte(2), r.ColTexte(3), r.ColEntier(4), r.ColEntier(5)});
    std::reverse(v.begin(), v.end());
    return v;
}

namespace {

// An event's key and row in a store of the earlier keying, named after the station's id: its
// `station`, and the station's part of its `id` and of its `period`, were the station's name as
// it was then (its display name when it had one). The row is rewritten in place, every other
// byte as it was, so that the next computation of the same data writes the same row. Nothing
// for a row that is not such an event.
struct Rebaptisé {
    // The new key, the rewritten content, and the content's "start", empty when it has none, by
    // which réindexerÉvénements orders rows that share a key.
    std::string id, contenu, début;
};

// For station "s1" and an event whose station is "Verger" and id "Verger|x", the new id is "s1|x".
// The JSON is parsed only to read the members; the change is made in the text, since writing the
// parsed object out again could alter the order of members or the formatting.
std::optional<Rebaptisé> rebaptiser(const std::string& station, const std::string& contenu) {
    const json j = json::parse(contenu, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    // A member that is absent or not a string gives nullopt, so the two cases are treated alike.
    const auto texte = [&](const char* k) -> std::optional<std::string> {
        const auto i = j.find(k);
        if (i == j.end() || !i->is_string()) return std::nullopt;
        return i->get<std::string>();
    };
    const auto nom = texte("station"), id = texte("id");
    if (!nom || !id || !id->starts_with(*nom + "|")) return std::nullopt;
    Rebaptisé r{station + id->substr(nom->size()), contenu, texte("start").value_or("")};
    // Replaces only a fragment found exactly once. With none, or several, it returns false and
    // changes nothing, and the caller gives up on the row instead of guessing which one to edit.
    const auto remplacer = [&](const std::string& avant, const std::string& après) {
        const auto p = r.contenu.find(avant);
        if (p == std::string::npos || r.contenu.find(avant, p + 1) != std::string::npos) return false;
        r.contenu.replace(p, avant.size(), après);
        return true;
    };
    // The two members are matched as one fragment with the commas around them, which requires them
    // to be adjacent, in this order, and neither first nor last in the object. The same words
    // elsewhere in the content do not match.
    if (!remplacer(",\"station\":" + ChaîneJSON(*nom) + ",\"id\":" + ChaîneJSON(*id) + ",",
                   ",\"station\":" + ChaîneJSON(station) + ",\"id\":" + ChaîneJSON(r.id) + ","))
        return std::nullopt;
    // A period that does not begin with the old name is left alone. One that does but cannot be
    // replaced cancels the whole row, the id included, so that no event ends up half renamed.
    if (const auto période = texte("period"); période && période->starts_with(*nom + "|"))
        if (!remplacer(",\"period\":" + ChaîneJSON(*période) + ",",
                       ",\"period\":" + ChaîneJSON(station + période->substr(nom->size())) + ","))
            return std::nullopt;
    return r;
}

// Reads all events into memory, empties the table and writes them back under their new keys. It
// runs inside the constructor's transaction, so a failure restores the old rows, and it needs no
// lock because the store is not yet in anyone's hands.
void réindexerÉvénements(MagasinSQLite& m) {
    struct Ligne {
        std::string clé, contenu, état, début;
        int64_t vue = 0, changement = 0;
    };
    // Several old rows may fall on the same station and new key; each group is settled as a whole
    // below.
    std::map<std::pair<std::string, std::string>, std::vector<Ligne>> parClé;  // station, new key
    {
        Requête r(m, "SELECT station, cle, contenu, etat, premiere_vue, dernier_changement FROM evenements");
        while (r.Pas()) {
            Ligne l{r.ColTexte(1), r.ColTexte(2), r.ColTexte(3), "", r.ColEntier(4), r.ColEntier(5)};
            const std::string station = r.ColTexte(0);
            std::string clé = l.clé;  // (a row that is no event of ours keeps its key)
            if (auto n = rebaptiser(station, l.contenu)) {
                clé = std::move(n->id);
                l.contenu = std::move(n->contenu);
                l.début = std::move(n->début);
            }
            parClé[{station, clé}].push_back(std::move(l));
        }
    }
    // All rows go first: a new key may equal the old key of a row not yet rewritten, and the
    // insert would then fail on the primary key.
    m.Exécuter("DELETE FROM evenements");
    Requête écrire(m, "INSERT INTO evenements VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    for (auto& [sc, lignes] : parClé) {
        // Rows that fall on one key were one event under its id: a risk day entered in one class,
        // then in another, was withdrawn under the first and new under the second; it is the
        // current row, first seen when the first was. The current rows first, in date order (an
        // id that came twice in one season numbered as the computation numbers it), then the
        // withdrawn ones, the latest first.
        std::stable_sort(lignes.begin(), lignes.end(), [](const Ligne& a, const Ligne& b) {
            // When just one of the two is withdrawn, returning rb puts the other first. Otherwise
            // two withdrawn rows compare by latest change and two current ones by start. The sort
            // is stable, so ties keep the order they were read in.
            const bool ra = a.état == "withdrawn", rb = b.état == "withdrawn";
            if (ra != rb) return rb;
            return ra ? a.changement > b.changement : a.début < b.début;
        });
        // The earliest first sighting among the leading row and the withdrawn ones. Other current
        // rows are left out, being events of their own.
        int64_t vue = lignes.front().vue;
        for (const auto& l : lignes)
            if (l.état == "withdrawn") vue = std::min(vue, l.vue);
        int n = 0;
        for (auto& l : lignes) {
            if (n > 0 && l.état == "withdrawn") break;  // merged into the current row
            ++n;
            // Only the first row inherits the older date. For example, a row withdrawn at 200 and
            // first seen at 100, with a new one first seen at 200, gives one row first seen at
            // 100. It can no longer be "new", so it becomes "changed"; its last change stays 200.
            if (n == 1 && vue < l.vue) {
                l.vue = vue;
                if (l.état == "new") l.état = "changed";
            }
            écrire.Réinitialiser();
            // The first current row takes the key itself, the next ones the key with "#2", "#3"
            // and so on.
            écrire.Texte(1, sc.first)
                .Texte(2, n == 1 ? sc.second : sc.second + "#" + std::to_string(n))
                .Texte(3, l.contenu)
                .Texte(4, l.état)
                .Entier(5, l.vue)
                .Entier(6, l.changement)
                .Finir();
            if (l.état == "withdrawn") break;  // all were withdrawn: the latest stands for them
        }
    }
}

}  // namespace

// Tells a polling reader what moved since avant: the store's own marks, and for each station only
// those past the earlier ones. data_version moves when another connection commits, not for this
// one's own commits, and its values compare only within one connection, so avant must come from
// this same open store.
Repères MagasinSQLite::Repérer(const Repères& avant) {
    std::lock_guard l(verrou_);
    Repères r;
    {
        // read first: a commit made while the rest is read moves it again for the next call
        Requête v(*this, "PRAGMA data_version");
        if (v.Pas()) r.version = v.ColEntier(0);
    }
    // Nothing was committed elsewhere: the earlier marks are returned with no stations, and no
    // table is read.
    if (r.version == avant.version) {
        r.magasin = avant.magasin;
        return r;
    }
    // one read transaction: the marks and the stations past them of one state of the store
    Exécuter("BEGIN");
    // Transaction is not used here because it would take the write lock. A plain BEGIN only reads,
    // and in WAL mode reading does not wait for a writer; the rollback then has to be done by hand
    // below.
    try {
        // Gives 0 when there is no row, and also when the row holds NULL, as max(id) does on an
        // empty journal.
        const auto un = [&](const char* sql) {
            Requête q(*this, sql);
            return q.Pas() ? q.ColEntier(0) : 0;
        };
        // (a removed station takes its log entries with it: the last one seen stays the mark)
        r.magasin.journal = std::max(avant.magasin.journal, un("SELECT max(id) FROM journal"));
        // These two marks need no max with the earlier ones: their counters sit in tables of their
        // own, which RetirerStation does not lower.
        r.magasin.événements = un("SELECT dernier FROM horloge_evenements WHERE id = 0");
        r.magasin.génération = un("SELECT n FROM generation_stations WHERE id = 0");
        // Writes one mark of the station, chosen by the member pointer. The map creates the entry
        // at first use, so a station found by several of the queries gets a single entry.
        const auto passées = [&](const char* sql, int64_t depuis, int64_t Marques::*m) {
            Requête q(*this, sql);
            q.Entier(1, depuis);
            while (q.Pas()) r.stations[q.ColTexte(0)].*m = q.ColEntier(1);
        };
        // With the earlier mark at 12 and a station's entries 13 and 15, the station is given 15.
        passées("SELECT station, max(id) FROM journal WHERE id > ?1 GROUP BY station", avant.magasin.journal,
                &Marques::journal);
        passées(
            "SELECT station, max(dernier_changement) FROM evenements WHERE dernier_changement > ?1 GROUP BY "
            "station",
            avant.magasin.événements, &Marques::événements);
        // A removed station has no row left to appear here: its removal shows only as a store-wide
        // generation that moved.
        passées("SELECT id, generation FROM stations WHERE generation > ?1", avant.magasin.génération,
                &Marques::génération);
    } catch (...) {
        // Called directly, with its result ignored, because Exécuter could throw and hide the
        // error being passed on.
        sqlite3_exec(base_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    Exécuter("COMMIT");
    return r;
}

// All the work is in the constructor, so this call may create the folder and the file, wait for
// another process and migrate the store, and it throws if any of that fails.
std::unique_ptr<Magasin> OuvrirMagasin(const fs::path& dossier) {
    return std::make_unique<MagasinSQLite>(dossier);
}

}  // namespace qel_saison
