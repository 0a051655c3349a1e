// The station store and the commands over it, in process: what a file does to the stored hours
// (all or none, same values a no-op, others revised and kept), the events' states from one
// computation to the next, the schema's version, and the commands' answers and exit statuses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/service.hpp"
#include "saison/magasin.hpp"
#include "tests/dossier_temporaire.hpp"
#include "tests/vimbo_test.hpp"

using namespace qel_saison;
using namespace vimbo;
using vimbo_test::Lancer;

namespace {

// The column order here must match the format string in heures: time, mean, maximum and minimum
// temperature, relative humidity, precipitation.
constexpr const char* entête =
    "dateHeure,températureMoyAir,températureMaxAir,températureMinAir,humiditéRelative,précipitations\n";

// Builds the header and 24 hourly rows a day for days of April 2022, so premierJour + jours - 1
// must stay within 30. The offset moves the three temperatures and nothing else: the same days
// with another offset give the same hours with different values, which is how the tests provoke
// revisions.
std::string heures(int premierJour, int jours, float décalage = 0) {
    std::string t = entête;
    char b[160];
    for (int j = premierJour; j < premierJour + jours; ++j)
        for (int h = 0; h < 24; ++h) {
            // The mean climbs from 10.0 at hour 0 to 16.0 at hour 6 and starts again at 10.0 at
            // hour 7, so with no offset a day's lowest mean is 10.0.
            const float tm = 10.0f + static_cast<float>(h % 7) + décalage;
            // Humidity runs from 60 at hour 0 to 83 at hour 23, within range and different at each
            // hour. Temperatures are printed to one decimal, so an offset below that precision
            // could vanish in the text.
            std::snprintf(b, sizeof b, "2022-04-%02dT%02d:00:00,%.1f,%.1f,%.1f,%d,%.1f\n", j, h, tm, tm + 1,
                          tm - 1, 60 + h, h % 5 == 0 ? 0.4 : 0.0);
            t += b;
        }
    return t;
}

// Member order matters: the directory is made before the store opens inside it, and, since members
// are destroyed in reverse, the store is closed before the directory object goes.
struct MagasinStation : ::testing::Test {
    DossierTemporaire dossier;
    std::unique_ptr<Magasin> m = OuvrirMagasin(dossier.Chemin() / "store");
    // Sets the identifier and leaves the rest at its defaults; the last test relies on this,
    // expecting French output from a station that was given no language.
    FicheStation fiche() {
        FicheStation f;
        f.id = "verger-1";
        return f;
    }
};

}  // namespace

// Three loads in a row tell the three counters apart: new hours, hours already held with equal
// values, and hours held with other values.
TEST_F(MagasinStation, UnFichierAjouteSesHeuresLesMêmesValeursNeChangentRienLesAutresSontRévisées) {
    m->AjouterStation(fiche());
    const auto f = *m->Station("verger-1");
    const BilanIngestion a = IngérerTexte(*m, f, heures(1, 2), "a.csv", false, 1000);
    EXPECT_EQ(a.ajoutées, 48u);
    EXPECT_EQ(a.révisées, 0u);
    // the same file again, then a file over the second day with other values and a third day
    const BilanIngestion b = IngérerTexte(*m, f, heures(1, 2), "a.csv", false, 2000);
    EXPECT_EQ(b.ajoutées, 0u);
    EXPECT_EQ(b.identiques, 48u);
    // Days 2 and 3 shifted by half a degree: day 2 is already stored as 10.0 and up, so its 24
    // hours are revised, while the 24 hours of day 3 are new.
    const BilanIngestion c = IngérerTexte(*m, f, heures(2, 2, 0.5f), "c.csv", false, 3000);
    EXPECT_EQ(c.ajoutées, 24u);
    EXPECT_EQ(c.révisées, 24u);
    EXPECT_EQ(c.identiques, 0u);

    const auto obs = m->Observations("verger-1");
    // 48 hours from the first file and 24 from the third: a revised hour takes the place of the
    // former one instead of adding a row. Index 24 is therefore hour 0 of day 2.
    ASSERT_EQ(obs.size(), 72u);
    EXPECT_FLOAT_EQ(obs[0].valeurs[0], 10.0f);
    EXPECT_FLOAT_EQ(obs[24].valeurs[0], 10.5f);  // revised
    EXPECT_TRUE(std::isnan(obs[0].valeurs[6]));  // no radiation in the files

    // The second file changed no value and still has its entry, hence three entries, oldest first.
    const auto j = m->Journal("verger-1");
    ASSERT_EQ(j.size(), 3u);
    EXPECT_EQ(j[2].fichier, "c.csv");
    EXPECT_EQ(j[2].révisées, 24u);

    // the former values of the revised hours are kept with the entry that replaced them
    sqlite3* b3 = nullptr;
    // A second connection, opened while the fixture's store still holds the file, sees what has
    // been committed and not what a transaction still has pending.
    ASSERT_EQ(sqlite3_open((dossier.Chemin() / "store" / "vimbo.sqlite").c_str(), &b3), SQLITE_OK);
    sqlite3_stmt* r = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(b3, "SELECT count(*), min(tmoy), max(journal) FROM revisions", -1, &r, nullptr),
        SQLITE_OK);
    ASSERT_EQ(sqlite3_step(r), SQLITE_ROW);
    // One row for each revised hour of day 2. The smallest mean is 10.0, the value before the
    // revision; had the new values been copied, it would be 10.5.
    EXPECT_EQ(sqlite3_column_int(r, 0), 24);
    EXPECT_DOUBLE_EQ(sqlite3_column_double(r, 1), 10.0);
    EXPECT_EQ(sqlite3_column_int64(r, 2), c.journal);
    // The handle is reused for the next query, so each statement is finalized first. One left open
    // would also make sqlite3_close refuse with SQLITE_BUSY.
    sqlite3_finalize(r);
    ASSERT_EQ(sqlite3_prepare_v2(b3, "PRAGMA journal_mode", -1, &r, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(r), SQLITE_ROW);
    // WAL mode is recorded in the database file itself, which is why a connection that never asked
    // for it reports it.
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(r, 0)), "wal");
    sqlite3_finalize(r);
    ASSERT_EQ(sqlite3_prepare_v2(b3, "PRAGMA user_version", -1, &r, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(r), SQLITE_ROW);
    // The schema version that opening a new store writes; this number has to follow when the
    // schema's version is raised.
    EXPECT_EQ(sqlite3_column_int(r, 0), 4);
    sqlite3_finalize(r);
    sqlite3_close(b3);
}

// Both refused files hold valid rows beside the faulty one, so storing row by row until the error
// would show up in the counts at the end.
TEST_F(MagasinStation, UnFichierRefuséNeStockeRien) {
    m->AjouterStation(fiche());
    const auto f = *m->Station("verger-1");
    IngérerTexte(*m, f, heures(1, 1), "a.csv", false, 1000);
    // a step back in time on the last row: the input layer refuses the whole file
    std::string t = heures(2, 1);
    t += "2022-04-02T05:00:00,1,2,0,50,0\n";
    EXPECT_THROW(IngérerTexte(*m, f, t, "b.csv", false, 2000), ErreurEntrée);
    // a humidity out of range on one row
    std::string h = heures(3, 1);
    // The search finds the humidity of hour 0, and 60 becomes 160. Temperatures and precipitation
    // are printed with a decimal, so they cannot match a bare 60 between commas.
    h.replace(h.find(",60,"), 4, ",160,");
    EXPECT_THROW(IngérerTexte(*m, f, h, "c.csv", false, 3000), ErreurEntrée);
    // What remains is the 24 hours and the single journal entry of a.csv: a refused file leaves no
    // trace in the journal either.
    EXPECT_EQ(m->Observations("verger-1").size(), 24u);
    EXPECT_EQ(m->Journal("verger-1").size(), 1u);
}

TEST_F(MagasinStation, LaPrévisionEstRemplacéeEntière) {
    m->AjouterStation(fiche());
    const auto f = *m->Station("verger-1");
    IngérerTexte(*m, f, heures(5, 2), "p1.csv", true, 1000);
    IngérerTexte(*m, f, heures(7, 1), "p2.csv", true, 2000);
    const auto p = m->Prévision("verger-1");
    // The first forecast held 48 hours of days 5 and 6, the second 24 hours of day 7. Merging them
    // would give 72.
    ASSERT_EQ(p.size(), 24u);
    EXPECT_EQ(p.front().heure, m->Prévision("verger-1").front().heure);
    // Forecast hours are kept apart from the observations, so loading a forecast never makes an
    // hour count as observed.
    EXPECT_TRUE(m->Observations("verger-1").empty());
}

TEST_F(MagasinStation, LesÉvénementsNouveauxChangésEtRetirés) {
    m->AjouterStation(fiche());
    // Each step is the full set of events of one computation, as pairs of key and content. An
    // event is withdrawn by being absent from the set, and b counts as changed on its return
    // although its content is the same "2" as before the withdrawal.
    const auto étapes = std::vector<std::vector<std::pair<std::string, std::string>>>{
        {{"a", "1"}, {"b", "1"}},              // both new
        {{"a", "1"}, {"b", "2"}, {"c", "1"}},  // b changed, c new
        {{"a", "1"}, {"c", "1"}},              // b withdrawn
        {{"a", "1"}, {"b", "2"}, {"c", "1"}},  // b back, as a change
        {{"a", "1"}, {"b", "2"}, {"c", "1"}},  // nothing
    };
    // Expected counts for each step, in the order new, changed, withdrawn.
    const std::vector<std::array<std::size_t, 3>> attendus{
        {2, 0, 0}, {1, 1, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, 0}};
    std::vector<int64_t> instants;
    for (std::size_t k = 0; k < étapes.size(); ++k) {
        // the same clock reading each time: recordings still follow each other
        const auto c = m->EnregistrerÉvénements("verger-1", étapes[k], 5000);
        EXPECT_EQ((std::array<std::size_t, 3>{c.nouveaux, c.changés, c.retirés}), attendus[k])
            << "step " << k;
        // Instants must rise strictly even though the clock reads 5000 each time, because a reader
        // asks for what came after an instant it has seen. Two recordings sharing one instant
        // could not be told apart that way.
        if (!instants.empty()) {
            EXPECT_GT(c.instant, instants.back());
        }
        instants.push_back(c.instant);
    }
    // since the second recording: b (changed at the fourth) only; c was last changed at the second
    const auto depuis = m->Événements("verger-1", instants[1]);
    // The bound is exclusive: c was last changed exactly at instants[1] and is left out.
    ASSERT_EQ(depuis.size(), 1u);
    EXPECT_EQ(depuis[0].clé, "b");
    EXPECT_EQ(depuis[0].état, "changed");
    // Being withdrawn and coming back does not reset the first sighting, which stays at the first
    // recording.
    EXPECT_EQ(depuis[0].premièreVue, instants[0]);
    // Three keys, three results, although b went through four states: an event has one current
    // state here, not one row for each change.
    EXPECT_EQ(m->Événements("", 0).size(), 3u);
    EXPECT_TRUE(m->Événements("verger-1", instants[4]).empty());
}

TEST_F(MagasinStation, UneStationExisteOuNExistePas) {
    m->AjouterStation(fiche());
    // Written as try and catch because the kind of error is checked too; FAIL is reached when
    // nothing is thrown.
    try {
        m->AjouterStation(fiche());
        FAIL();
    } catch (const ErreurMagasin& e) {
        EXPECT_EQ(e.genre, ErreurMagasin::Genre::Existe);
    }
    FicheStation autre = fiche();
    autre.id = "autre";
    EXPECT_THROW(m->ModifierStation(autre), ErreurMagasin);
    // The list of hours is empty, so the refusal comes from the unknown station and not from the
    // data.
    EXPECT_THROW(m->Ingérer("autre", "x.csv", {}, 0), ErreurMagasin);
    IngérerTexte(*m, *m->Station("verger-1"), heures(1, 1), "a.csv", false, 1);
    EXPECT_TRUE(m->RetirerStation("verger-1"));
    // Removing a station that is not there is answered with false, not with an exception.
    EXPECT_FALSE(m->RetirerStation("verger-1"));
    m->AjouterStation(fiche());
    EXPECT_TRUE(m->Observations("verger-1").empty()) << "a station added again starts empty";
}

TEST(ServiceMagasin, UnMagasinPlusRécentQueLeProgrammeEstRefusé) {
    DossierTemporaire d;
    { OuvrirMagasin(d.Chemin()); }
    // The braces above close the store at once, so the version is altered in a file that the store
    // no longer holds open.
    sqlite3* b = nullptr;
    ASSERT_EQ(sqlite3_open((d.Chemin() / "vimbo.sqlite").c_str(), &b), SQLITE_OK);
    // SQLite stores user_version without interpreting it, so refusing a number above the known
    // schema is up to the store's opening.
    ASSERT_EQ(sqlite3_exec(b, "PRAGMA user_version=99", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(b);
    try {
        OuvrirMagasin(d.Chemin());
        FAIL();
    } catch (const ErreurMagasin& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("version 99"));
    }
}

TEST(ServiceMagasin, UnMagasinDUneVersionAntérieureEstMisÀJourSesStationsGardées) {
    DossierTemporaire d;
    {
        auto m = OuvrirMagasin(d.Chemin());
        FicheStation f;
        f.id = "ancienne";
        f.nom = "Ancienne";
        m->AjouterStation(f);
    }
    // the store as the first version made it
    sqlite3* b = nullptr;
    ASSERT_EQ(sqlite3_open((d.Chemin() / "vimbo.sqlite").c_str(), &b), SQLITE_OK);
    // The later columns and table must go together with the version number. Lowering the number
    // alone would leave a file that claims version 1 but already holds what the upgrade is meant
    // to add. The SQLite library in use has to support DROP COLUMN.
    ASSERT_EQ(sqlite3_exec(b,
                           "ALTER TABLE stations DROP COLUMN generation; DROP TABLE generation_stations; "
                           "ALTER TABLE stations DROP COLUMN url_prevision; PRAGMA user_version=1",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(b);
    // Opening is what upgrades the file; no separate call is needed.
    auto m = OuvrirMagasin(d.Chemin());
    const auto f = m->Station("ancienne");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->nom, "Ancienne");
    // A station older than the column reads back with an empty address.
    EXPECT_EQ(f->urlPrévision, "");
    FicheStation g = *f;
    g.urlPrévision = "http://127.0.0.1:1/x";
    // Writing a value and reading it again shows that the upgraded column really stores data,
    // beyond giving a default.
    m->ModifierStation(g);
    EXPECT_EQ(m->Station("ancienne")->urlPrévision, "http://127.0.0.1:1/x");
}

TEST(ServiceMagasin, IdentifiantsInstantsEtJetons) {
    // The length limit lies between 64 characters, accepted here, and 65, refused below. A dot may
    // stand inside a name but not at its start nor twice in a row.
    for (const std::string& bon :
         {std::string("a"), std::string("verger-1"), std::string("Ithaca_13.E"), std::string(64, 'x')})
        EXPECT_TRUE(IdentifiantValide(bon)) << bon;
    for (const std::string& mauvais :
         {std::string(), std::string(".x"), std::string("a..b"), std::string("a/b"), std::string("a\x01"),
          std::string("é"), std::string(65, 'x'), std::string("a b")})
        EXPECT_FALSE(IdentifiantValide(mauvais)) << mauvais;

    // Instants are milliseconds since 1970 in UTC. Without the fraction the text reads as t - 123,
    // and a bare date means midnight, a further 6 * 3600000 ms earlier. A text made of digits
    // alone is taken as the milliseconds themselves.
    const int64_t t = 1651384800123;  // 2022-05-01T06:00:00.123Z
    EXPECT_EQ(TexteInstant(t), "2022-05-01T06:00:00.123Z");
    EXPECT_EQ(LireInstant(TexteInstant(t)), t);
    EXPECT_EQ(LireInstant("2022-05-01T06:00:00Z"), t - 123);
    EXPECT_EQ(LireInstant("2022-05-01"), t - 123 - 6 * 3600000);
    EXPECT_EQ(LireInstant("1651384800123"), t);
    // Refused text gives no value instead of throwing: an offset other than Z, a month 13 and a
    // fraction of four digits are among the cases.
    for (const char* mauvais :
         {"", "hier", "2022-05-01T06:00:00+02:00", "2022-13-01", "2022-05-01T06:00:00.1234"})
        EXPECT_FALSE(LireInstant(mauvais)) << mauvais;

    DossierTemporaire d;
    // The comment line and the blank line yield no entry, and leading spaces are skipped. What
    // follows a token on its line is a comma-separated list of stations.
    const std::string f =
        d.Fichier("jetons", "# writers\nun-jeton-assez-long-1\n  un-jeton-assez-long-2  a, b\n\n");
    const auto jetons = LireJetons(f);
    ASSERT_EQ(jetons.size(), 2u);
    // The result points into the vector itself, so it stays valid only as long as jetons lives and
    // is not resized.
    EXPECT_EQ(TrouverJeton(jetons, "un-jeton-assez-long-1"), &jetons[0]);
    EXPECT_THAT(TrouverJeton(jetons, "un-jeton-assez-long-2")->stations, ::testing::ElementsAre("a", "b"));
    EXPECT_EQ(TrouverJeton(jetons, "un-jeton-assez-long-3"), nullptr);
    EXPECT_EQ(TrouverJeton(jetons, ""), nullptr);
    // the file keeps no token in memory: only its digest
    for (const auto& j : jetons)
        EXPECT_EQ(std::string(j.empreinte.begin(), j.empreinte.end()).find("un-jeton"), std::string::npos);
    try {
        LireJetons(d.Fichier("courts", "ok-ok-ok-ok-ok-ok-ok\ncourt\n"));
        FAIL();
    } catch (const ErreurOption& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr(":2:"));
        EXPECT_THAT(e.what(), ::testing::Not(::testing::HasSubstr("court\"")));
    }
}

// ---- the commands ----------------------------------------------------------------------------

TEST(ServiceCommandes, StationAjoutéeChangéeListéeRetirée) {
    DossierTemporaire d;
    // Successive commands share nothing here but this directory, so each one sees the work of the
    // former ones through the store on disk.
    const std::string données = (d.Chemin() / "store").string();
    auto r = Lancer({"station", "add", "v1", "--data", données, "--name", "Verger 1", "--lang", "en"});
    EXPECT_EQ(r.code, 0) << r.erreurs;
    r = Lancer({"station", "add", "v1", "--data", données});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.contient("exists already"));
    // an option `vimbo season` would refuse is refused here, with its message, and nothing changes
    r = Lancer({"station", "set", "v1", "--data", données, "--scenario", "7"});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.contient("scenario")) << r.erreurs;
    // Only the units are given; the listing below must still show the name and language set by the
    // add command.
    r = Lancer({"station", "set", "v1", "--data", données, "--units", "imperial"});
    EXPECT_EQ(r.code, 0) << r.erreurs;
    r = Lancer({"station", "list", "--data", données, "--json"});
    EXPECT_EQ(r.code, 0);
    EXPECT_THAT(r.sortie, ::testing::HasSubstr("\"units\": \"imperial\""));
    EXPECT_THAT(r.sortie, ::testing::HasSubstr("\"name\": \"Verger 1\""))
        << "set keeps what it was not given";
    EXPECT_THAT(r.sortie, ::testing::HasSubstr("\"lang\": \"en\""));
    // A lone dash is a valid identifier and must not be taken for an option, hence exit status 0
    // for it and 2 for the other two.
    for (const char* id : {"../x", "a\x01", "-"}) {
        r = Lancer({"station", "add", id, "--data", données});
        EXPECT_EQ(r.code, id == std::string("-") ? 0 : 2) << id << r.erreurs;
    }
    r = Lancer({"station", "remove", "v1", "--data", données});
    EXPECT_EQ(r.code, 0);
    // The store merely answers false for a station already gone; the command turns that into exit
    // status 2.
    r = Lancer({"station", "remove", "v1", "--data", données});
    EXPECT_EQ(r.code, 2);
}

TEST(ServiceCommandes, IngestEtForecast) {
    DossierTemporaire d;
    const std::string données = (d.Chemin() / "store").string();
    ASSERT_EQ(Lancer({"station", "add", "v1", "--data", données, "--lang", "en"}).code, 0);
    // The first file covers days 1 to 3, which is 72 hours. The second covers days 3 and 4 one
    // degree warmer, so day 3 is revised and day 4 added.
    const std::string a = d.Fichier("a.csv", heures(1, 3)), b = d.Fichier("b.csv", heures(3, 2, 1));
    std::string faux = heures(6, 1);
    faux += "2022-04-06T03:00:00,1,2,0,50,0\n";
    const std::string c = d.Fichier("c.csv", faux);
    // The faulty file stands between the two good ones, to show that a refusal does not stop the
    // files after it; the exit status still reports it.
    auto r = Lancer({"ingest", "v1", a, c, b, "--data", données});
    EXPECT_EQ(r.code, 2) << "a refused file among them";
    EXPECT_THAT(r.sortie, ::testing::HasSubstr("a.csv: 72 row(s) added, 0 revised, 0 unchanged"));
    EXPECT_THAT(r.sortie, ::testing::HasSubstr("b.csv: 24 row(s) added, 24 revised, 0 unchanged"));
    EXPECT_TRUE(r.contient("c.csv:26")) << r.erreurs;  // the input layer's message, with its line
    // The season is dated by the last observed day, 4 April from b.csv; the refused file's 6 April
    // does not count.
    EXPECT_THAT(r.sortie, ::testing::HasSubstr("v1: season 2022 as of 2022-04-04"));
    r = Lancer({"forecast", "v1", d.Fichier("p.csv", heures(5, 2)), "--data", données});
    EXPECT_EQ(r.code, 0) << r.erreurs;
    EXPECT_THAT(r.sortie, ::testing::HasSubstr("48 row(s) added"));
    r = Lancer({"ingest", "inconnue", a, "--data", données});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.contient("no station \"inconnue\""));
    r = Lancer({"ingest", "v1", (d.Chemin() / "absent.csv").string(), "--data", données});
    EXPECT_EQ(r.code, 2);
    // Opened directly to count what the commands left: 72 + 24 observed hours, to which the
    // unknown station and the absent file added nothing.
    auto m = OuvrirMagasin(données);
    EXPECT_EQ(m->Observations("v1").size(), 96u);
    EXPECT_EQ(m->Prévision("v1").size(), 48u);
}

// ---- an Open-Meteo forecast --------------------------------------------------------------------

namespace {

// 48 hours from 2022-04-05T00:00 on New York's clock (daylight time: UTC−4), as the API gives them.
std::string openMeteo(const std::string& unitéTempérature = "°C") {
    nlohmann::json j;
    j["latitude"] = 42.44;
    j["longitude"] = -76.5;
    j["timezone"] = "America/New_York";
    j["utc_offset_seconds"] = -14400;
    // The temperature unit is a parameter so that the tests can ask for Fahrenheit or for a unit
    // that must be refused.
    j["hourly_units"] = {{"time", "iso8601"},
                         {"temperature_2m", unitéTempérature},
                         {"relative_humidity_2m", "%"},
                         {"precipitation", "mm"},
                         {"shortwave_radiation", "W/m²"}};
    // The later arrays are copied from t while it is still empty, so each starts as its own empty
    // array.
    nlohmann::json t = nlohmann::json::array(), tm = t, hr = t, p = t, r = t;
    char b[32];
    for (int k = 0; k < 48; ++k) {
        std::snprintf(b, sizeof b, "2022-04-%02dT%02d:00", 5 + k / 24, k % 24);
        t.push_back(b);
        // The two series agree at the first hour, 50 °F being 10 °C, but not step by step: the
        // next values are 51 °F, about 10.56 °C, and 10.5 °C. Comparisons between units should
        // therefore stay on hours where k is a multiple of 10.
        tm.push_back(unitéTempérature == "°F" ? 50.0 + k % 10 : 10.0 + (k % 10) / 2.0);
        hr.push_back(70 + k % 20);
        p.push_back(k % 6 == 0 ? 0.3 : 0.0);
        r.push_back(k % 24 > 6 && k % 24 < 19 ? 300 : 0);
    }
    j["hourly"] = {{"time", t},
                   {"temperature_2m", tm},
                   {"relative_humidity_2m", hr},
                   {"precipitation", p},
                   {"shortwave_radiation", r}};
    return j.dump();
}

}  // namespace

TEST_F(MagasinStation, UnePrévisionOpenMeteoSurSonHorlogeEtSesUnités) {
    FicheStation f = fiche();
    // The zone must be the one the forecast is expressed in, as its hours are brought to this
    // station's standard time.
    f.fuseau = "America/New_York";
    m->AjouterStation(f);
    IngérerTexte(*m, f, openMeteo(), "om.json", true, 1000, "open-meteo");
    const auto p = m->Prévision("verger-1");
    // Hours are counted in seconds from 1970 on the station's standard clock: 19086 days lead to
    // 2022-04-04 and 23 * 3600 seconds to 23:00.
    ASSERT_EQ(p.size(), 48u);
    // the clock's daylight hour taken back to standard time: 00:00 EDT is 23:00 EST the day before
    EXPECT_EQ(p.front().heure, (int64_t{19086} * 86400) + 23 * 3600);  // 2022-04-04T23:00
    EXPECT_FLOAT_EQ(p.front().valeurs[0], 10.0f);
    EXPECT_FLOAT_EQ(p.front().valeurs[1], 10.0f);  // the hour's maximum and minimum: its temperature
    EXPECT_FLOAT_EQ(p.front().valeurs[2], 10.0f);
    EXPECT_FLOAT_EQ(p.front().valeurs[4], 0.3f);
    EXPECT_TRUE(std::isnan(p.front().valeurs[7]));  // no soil temperature asked for
    IngérerTexte(*m, f, openMeteo("°F"), "om.json", true, 2000, "open-meteo");
    EXPECT_FLOAT_EQ(m->Prévision("verger-1").front().valeurs[0], 10.0f);  // 50 °F

    // Each case pairs a faulty document with a part of the message it must produce, so a refusal
    // for another reason fails the test.
    const struct {
        const char* nom;
        std::string texte;
        const char* message;
    } refusés[] = {
        {"not JSON", "{\"hourly\": [", "not a JSON object"},
        {"no hourly time", "{\"timezone\": \"GMT\", \"hourly\": {}}", "no hourly.time"},
        {"kelvins", openMeteo("K"), "hourly_units.temperature_2m is \"K\", not °C or °F"},
        {"short series",
         "{\"timezone\":\"GMT\",\"hourly_units\":{\"temperature_2m\":\"°C\"},\"hourly\":{\"time\":[\"2022-04-"
         "05T00:00\","
         "\"2022-04-05T01:00\"],\"temperature_2m\":[1]}}",
         "has 1 values for 2 hours"},
        {"no temperature", "{\"timezone\":\"GMT\",\"hourly\":{\"time\":[\"2022-04-05T00:00\"]}}",
         "no hourly.temperature_2m"},
        {"no timezone", "{\"hourly\":{\"time\":[\"2022-04-05T00:00\"],\"temperature_2m\":[1]}}",
         "no timezone"},
        {"a time out of order",
         "{\"timezone\":\"GMT\",\"hourly_units\":{\"temperature_2m\":\"°C\"},\"hourly\":{\"time\":[\"2022-04-"
         "05T01:00\","
         "\"2022-04-05T00:00\"],\"temperature_2m\":[1,2]}}",
         "earlier than the row before"},
    };
    for (const auto& r : refusés) {
        try {
            IngérerTexte(*m, f, r.texte, "om.json", true, 3000, "open-meteo");
            // ADD_FAILURE records the failure and lets the loop go on, where FAIL would leave the
            // test at the first bad case.
            ADD_FAILURE() << r.nom;
        } catch (const ErreurEntrée& e) {
            EXPECT_THAT(e.what(), ::testing::HasSubstr(r.message)) << r.nom;
            EXPECT_THAT(e.what(), ::testing::StartsWith("om.json")) << r.nom;
        }
    }
    // The 48 hours are those of the Fahrenheit load, the last one accepted before the refusals.
    EXPECT_EQ(m->Prévision("verger-1").size(), 48u) << "a refused forecast leaves the last one";

    // the same by the command line, from a file
    IngérerTexte(*m, f, heures(1, 4), "obs.csv", false, 4000);
    // The command opens the same store while the fixture still has it open. The date expected
    // below follows the observations, which end on 4 April, and not the forecast, which runs into
    // 6 April.
    const auto r = Lancer({"forecast", "verger-1", dossier.Fichier("om.json", openMeteo()), "--format",
                           "open-meteo", "--data", (dossier.Chemin() / "store").string()});
    EXPECT_EQ(r.code, 0) << r.erreurs;
    EXPECT_THAT(r.sortie, ::testing::HasSubstr("om.json: 48 ligne(s) ajoutée(s)"));
    EXPECT_THAT(r.sortie, ::testing::HasSubstr("au 2022-04-04"));
}
