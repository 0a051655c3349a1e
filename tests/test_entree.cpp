// Station data as it comes: each kind of file gives the normalised rows of the plain hourly file
// it stands for, each fault its message and exit 2, and vimbo convert writes what a season reads.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/commandes.hpp"
#include "dossier_temporaire.hpp"
#include "saison/calcul.hpp"
#include "saison/csv.hpp"
#include "saison/entree.hpp"
#include "saison/options.hpp"
#include "saison/texte.hpp"
#include "vimbo_test.hpp"

namespace fs = std::filesystem;
using namespace qel_saison;
using vimbo_test::Lancer;

namespace {

// Ends with its line feed, so a test can append data rows directly. A row with an empty codeDonnée
// therefore closes on a comma, and the CRLF case further down cuts off this last character to put
// its own line end.
const std::string enTête =
    "dateHeure,températureMoyAir,températureMaxAir,températureMinAir,humiditéRelative,précipitations,"
    "débutPluieHeureMinute,radiationSolaire,températureSol5cm,codeDonnée\n";

// Takes the in-memory text down the reading path under test. The options go through ValiderEntrée
// first, because EntréeDepuisTexte is given the validated form. The file name matters too: for a
// USCRN file the station's name is taken from it.
Station lire(const std::string& texte, const DemandeEntrée& d = {}, bool heureDébut = false,
             const std::string& fichier = "station.csv") {
    return EntréeDepuisTexte(texte, fichier, ValiderEntrée(d, heureDébut));
}

// Turns a station into text with the program's own writer. Writing both the tested and the
// expected station this way compares columns, rows and values at once, while the way numbers were
// spelled in the source (12,5 or 13.0) makes no difference. Warnings are not part of this text and
// are checked apart.
std::string normalisé(const Station& s) {
    std::ostringstream o;
    ÉcrireStationCSV(s, o);
    return o.str();
}

// Looks for a fragment in the English text of the warnings, so a test pins only the part it cares
// about. An empty list gives false.
bool contient(const std::vector<Avertissement>& notes, const std::string& partie) {
    for (const auto& t : notes)
        if (t.en.find(partie) != std::string::npos) return true;
    return false;
}

// Joins the warnings one per line, for failure messages and for comparing the whole list, order
// included, in the one-pass test.
std::string texte(const std::vector<Avertissement>& notes) {
    std::string r;
    for (const auto& t : notes) r += t.en + "\n";
    return r;
}

// Starts from the default request and lets the caller change the fields it needs, so that a table
// row can hold its options as a single expression.
DemandeEntrée avec(std::function<void(DemandeEntrée&)> f) {
    DemandeEntrée d;
    f(d);
    return d;
}

// Each source, read with its options, gives the rows of the plain hourly file beside it.
TEST(Entrée, EachKindOfFileGivesTheRowsOfItsPlainHourlyFile) {
    // One row of the table: source is read with options and heureDébut, while simple is read with
    // no options at all. The two stations must then write the same text.
    struct Cas {
        const char* nom;
        std::string source;
        DemandeEntrée options;
        bool heureDébut;
        // With a time zone the expected hours are standard time all year: midnight on 2022-11-06
        // in New York is still daylight time, so it becomes 23:00 on the 5th, and 14:00 on 1 July
        // becomes 13:00. This keeps the repeated autumn hour from colliding and the skipped spring
        // hour from leaving a gap.
        std::string simple;  // the plain hourly file it stands for
        std::string note;    // a warning the station must carry, if any
    } cas[] = {
        {"English headers, ';', decimal commas, spaces around headers, a space for T",
         " Date/Time (LST) ; Temp (°C);TMAX;tmin; Rel Hum (%) ;Precip. Amount "
         "(mm);solar_radiation;soil_temp_5cm;"
         "Flag\n2022-05-01 13:00;12,5;14;11,5;80;0,2;350;9,5;\n2022-05-01 14:00:00;13;15;12;78;0;400;10;M\n",
         {},
         false,
         "dateHeure,températureMoyAir,températureMaxAir,températureMinAir,humiditéRelative,précipitations,"
         "radiationSolaire,températureSol5cm,codeDonnée\n2022-05-01T13:00:00,12.5,14,11.5,80,0.2,350,9.5,\n"
         "2022-05-01T14:00:00,13,15,12,78,0,400,10,M\n",
         ""},
        {"tabs, Latin-1, a header named by --column, timestamps without seconds",
         "timestamp\tAir T\trh\train\tQualit\xe9\n2022-05-01T13:00\t12,5\t80\t0\tbonne\n"
         "2022-05-01T14:00\t-1\t78\t1,5\t\xe9"
         "lev\xe9"
         "e\n",
         avec([](DemandeEntrée& d) {
             // The key is the quantity and the value is the header as the file spells it, here one
             // mapped by hand.
             d.colonnes = {{"températureMoyAir", "Air T"}};
             // The \xe9 bytes of the source are é in Latin-1 and would not be valid UTF-8. The
             // literal is broken before the final e because a hex escape takes in every hex digit
             // that follows it.
             d.encodage = "latin1";
         }),
         false,
         "dateHeure,températureMoyAir,humiditéRelative,précipitations\n2022-05-01T13:00:00,12.5,80,0\n"
         "2022-05-01T14:00:00,-1,78,1.5\n",
         "taken from températureMoyAir"},
        {"imperial units",
         "date,tmax,tmin,precip\n2022-05-01T13:00:00,50,32,1\n2022-05-01T14:00:00,68,41,0\n",
         avec([](DemandeEntrée& d) { d.unités = "imperial"; }), false,
         "dateHeure,températureMaxAir,températureMinAir,précipitations\n2022-05-01T13:00:00,10,0,25.4\n"
         "2022-05-01T14:00:00,20,5,0\n",
         ""},
        {"a local clock falling back (the repeated hour: daylight time, then standard time)",
         "datetime,temp\n2022-11-06T00:00,1\n2022-11-06T01:00,2\n2022-11-06T01:00,3\n2022-11-06T02:00,4\n",
         avec([](DemandeEntrée& d) { d.fuseau = "America/New_York"; }), false,
         "dateHeure,températureMoyAir\n2022-11-05T23:00:00,1\n2022-11-06T00:00:00,2\n2022-11-06T01:00:00,3\n"
         "2022-11-06T02:00:00,4\n",
         ""},
        {"a local clock springing forward, and summer time",
         "datetime,temp\n2022-03-13T01:00,1\n2022-03-13T03:00,2\n2022-03-13T04:00,3\n2022-07-01T14:00,4\n",
         avec([](DemandeEntrée& d) { d.fuseau = "America/Toronto"; }), false,
         "dateHeure,températureMoyAir\n2022-03-13T01:00:00,1\n2022-03-13T02:00:00,2\n2022-03-13T03:00:00,3\n"
         "2022-07-01T13:00:00,4\n",
         ""},
        {"UTC offsets and Z",
         "datetime,temp\n2022-05-01T13:00-05:00,1\n2022-05-01T15:00-04:00,2\n2022-05-01T20:00Z,3\n"
         "2022-05-01T21:00:00+00:00,4\n",
         avec([](DemandeEntrée& d) { d.fuseau = "America/New_York"; }), false,
         "dateHeure,températureMoyAir\n2022-05-01T13:00:00,1\n2022-05-01T14:00:00,2\n2022-05-01T15:00:00,3\n"
         "2022-05-01T16:00:00,4\n",
         ""},
        {"10-minute rows labelled by their end: means, extremes, rain total and its start; an hour with "
         "half of its rows kept, one with fewer missing",
         enTête + "2022-05-01T13:10:00,10,11,9,80,0,0,100,5,\n"
                  "2022-05-01T13:20:00,11,12,10,80,0,0,200,5,\n"
                  "2022-05-01T13:30:00,12,13,11,80,0.2,0,300,5,\n"
                  "2022-05-01T13:40:00,13,14,12,80,0.4,0,400,5,\n"
                  "2022-05-01T13:50:00,14,15,13,80,0,0,500,5,\n"
                  "2022-05-01T14:00:00,15,16,14,80,0,0,600,5,\n"
                  "2022-05-01T14:10:00,20,21,19,70,0,0,10,6,\n"
                  "2022-05-01T14:20:00,20,22,18,70,0,0,20,6,\n"
                  "2022-05-01T14:30:00,20,23,17,70,0,0,30,6,\n"
                  "2022-05-01T15:10:00,20,21,19,70,0,0,10,6,\n"
                  "2022-05-01T15:20:00,20,21,19,70,0,0,10,6,\n"
                  "2022-05-01T16:10:00,20,21,19,70,0,0,10,6,\n"
                  "2022-05-01T16:20:00,20,21,19,70,0,0,10,6,\n"
                  "2022-05-01T16:30:00,20,21,19,70,0,0,10,6,\n",
         {},
         false,
         enTête + "2022-05-01T14:00:00,12.5,16,9,80,0.6,1320,350,5,\n"
                  "2022-05-01T15:00:00,20,23,17,70,0,1500,20,6,\n"
                  "2022-05-01T17:00:00,20,21,19,70,0,1700,10,6,\n",
         "14 rows 10 minutes apart gathered into 4 hours"},
        {"10-minute rows labelled by their beginning, one temperature column",
         "dateHeure,températureMoyAir,précipitations\n"
         "2022-05-01T13:00:00,10,0\n2022-05-01T13:10:00,14,0\n2022-05-01T13:20:00,12,0.2\n"
         "2022-05-01T13:30:00,8,0\n2022-05-01T13:40:00,11,0\n2022-05-01T13:50:00,11,0\n",
         {},
         true,
         "dateHeure,températureMoyAir,températureMaxAir,températureMinAir,précipitations,"
         "débutPluieHeureMinute\n"
         "2022-05-01T13:00:00,11,14,8,0.2,1320\n",
         "extremes of the 10 minutes readings"},
        {"15-minute rows, no rain in the hour: its start is the hour itself",
         "dateHeure,températureMoyAir,précipitations\n2022-05-01T13:15:00,10,0\n2022-05-01T13:30:00,10,0\n"
         "2022-05-01T13:45:00,10,0\n2022-05-01T14:00:00,10,0\n",
         {},
         false,
         "dateHeure,températureMoyAir,températureMaxAir,températureMinAir,précipitations,"
         "débutPluieHeureMinute\n"
         "2022-05-01T14:00:00,10,10,10,0,1400\n",
         ""},
        {"short gaps filled: temperatures linearly, rain 0, marked E",
         enTête + "2022-05-01T01:00:00,10,12,8,80,1,100,0,5,\n2022-05-01T04:00:00,13,15,11,50,2,400,30,8,\n"
                  "2022-05-01T05:00:00,13,15,11,50,,500,30,8,\n2022-05-01T06:00:00,13,15,11,50,0,600,30,8,\n",
         avec([](DemandeEntrée& d) { d.combler = 2; }), false,
         enTête +
             "2022-05-01T01:00:00,10,12,8,80,1,100,0,5,\n2022-05-01T02:00:00,11,13,9,70,0,200,10,6,E\n"
             "2022-05-01T03:00:00,12,14,10,60,0,300,20,7,E\n2022-05-01T04:00:00,13,15,11,50,2,400,30,8,\n"
             "2022-05-01T05:00:00,13,15,11,50,0,500,30,8,E\n2022-05-01T06:00:00,13,15,11,50,0,600,30,8,\n",
         "3 hour(s) filled by --fill-gaps 2, marked E in codeDonnée"},
        {"a missing value beside a gap too long to fill stays missing, and centuries apart cost nothing",
         "dateHeure,températureMoyAir,précipitations\n2022-05-01T01:00:00,10,1\n2022-05-01T02:00:00,11,\n"
         "2022-05-01T10:00:00,12,0\n2522-05-01T10:00:00,12,0\n",
         avec([](DemandeEntrée& d) { d.combler = 2; }), false,
         "dateHeure,températureMoyAir,précipitations\n2022-05-01T01:00:00,10,1\n2022-05-01T10:00:00,12,0\n"
         "2522-05-01T10:00:00,12,0\n",
         "1 hour(s) with a missing value left out"},
        {"a gap longer than --fill-gaps stays a gap",
         enTête + "2022-05-01T01:00:00,10,12,8,80,1,100,0,5,\n2022-05-01T04:00:00,13,15,11,50,2,400,30,8,\n",
         avec([](DemandeEntrée& d) { d.combler = 1; }), false,
         enTête + "2022-05-01T01:00:00,10,12,8,80,1,100,0,5,\n2022-05-01T04:00:00,13,15,11,50,2,400,30,8,\n",
         "2 missing hour(s): 2022-05-01T02:00 → 2022-05-01T03:00 (2 h)"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        Station s;
        // The lambda reads the source a second time only to put the exception's own text in the
        // message. Operands streamed into the assertion are evaluated when it fails, so a passing
        // case is read once.
        ASSERT_NO_THROW(s = lire(c.source, c.options, c.heureDébut)) << [&] {
            try {
                lire(c.source, c.options, c.heureDébut);
            } catch (const std::exception& e) {
                return std::string(e.what());
            }
            return std::string();
        }();
        const Station simple = StationDepuisTexte(c.simple, "simple.csv");
        // In the 10-minute case the hour 14:00 gathers the rows 13:10 to 14:00: mean
        // (10+11+12+13+14+15)/6 = 12.5, extremes 16 and 9, rain 0.2 + 0.4 = 0.6, radiation 350.
        // The first wet row is labelled 13:30 by its end, so the rain starts at 13:20, written
        // 1320. The hour 15:00 has three of its six rows and is kept; 16:00 has two and is
        // dropped.
        EXPECT_EQ(normalisé(s), normalisé(simple));
        // The step is in minutes. Sources with rows 10 or 15 minutes apart must come out hourly as
        // well, so 60 holds for every case of this table.
        EXPECT_EQ(s.pas, 60);
        // In the case filled with a limit of 2, the count is 3 because 02:00 and 03:00 are absent
        // and 05:00 lacks only its rain. Between 01:00 and 04:00 the temperature goes 10, 11, 12,
        // 13 and the humidity 80, 70, 60, 50, while the rain of the filled hours is 0 rather than
        // a value between 1 and 2.
        if (!c.note.empty()) {
            EXPECT_TRUE(contient(s.avertissements, c.note)) << texte(s.avertissements);
        }
    }
}

// A file with dates and no times must be recognised as daily, run the models that take daily data,
// and have the hourly ones declined with a reason instead of failing the whole season.
TEST(Entrée, DailyRowsRunTheDailyModelsOnTheirOwnDates) {
    std::string t = "date,tmax,tmin,precip\n";
    for (int j = 1; j <= 31; ++j)
        t += "2022-03-" + std::string(j < 10 ? "0" : "") + std::to_string(j) + ",15,5,1\n";
    const Station s = lire(t);
    ASSERT_TRUE(s.Journalière());
    // The end-of-hour basis is the risky one here: a stamp at 00:00 would count as the close of
    // the day before. Daily rows must keep their own date under it, which gives 31 days starting
    // on 1 March.
    const Journalier j = Agréger(s, BaseHoraire::FinDHeure);
    ASSERT_EQ(j.jour.size(), 31u);
    EXPECT_EQ(j.jour.front(), QEL_Vimbo10::DateHeure(2022, 3, 1));  // not the day before
    EXPECT_EQ(j.mesures.at("précipitations").front(), 1.f);

    OptionsSaison o;
    const Saison saison = CalculerSaison(s, o);
    // These flags prove that the loop below met at least one calculation of each kind. Without
    // them the test would pass on an empty list of classes.
    bool journalierLancé = false, horaireRefusé = false;
    for (const auto& cs : saison.classes)
        for (const auto& c : cs.calculs) {
            // Every calculation that needs hourly data must carry this exact reason, whatever its
            // class. The text is what the user is shown, so changing its wording means changing it
            // here.
            if (c.horaire) {
                EXPECT_EQ(c.nonLancé, "il lui faut des données horaires")
                    << cs.classe->nom << "." << c.méthode->nom;
                horaireRefusé = true;
            }
            if (cs.classe->nom == "clsPhénoMcIntoshDJ" && c.Lancé()) {
                journalierLancé = true;
                EXPECT_EQ(c.dates.front(), QEL_Vimbo10::DateHeure(2022, 3, 1));
                // 15/5 °C days: (15 + 5) / 2 − base of the model, every day from 1 March
                const auto& dj = std::get<QEL_Vimbo10::Tableau<float>>(c.sorties.at(0).second);
                // The first element is reached through BorneInf, so the check does not assume
                // where the array's indices begin. Only the sign is tested, since the exact value
                // depends on the model's base.
                EXPECT_GT(dj(dj.BorneInf()), 0.f);
            }
        }
    EXPECT_TRUE(journalierLancé);
    EXPECT_TRUE(horaireRefusé);
}

// A USCRN hourly line: station, UTC date and time, LST date and time, then the measurements
// at their NOAA field numbers.
std::string ligneUSCRN(const std::string& utc, const std::string& lst, const std::string& t,
                       const std::string& pluie, const std::string& solaire,
                       const std::string& drapeauSolaire, const std::string& hr) {
    // utc and lst each hold two fields, and the same t fills the mean, maximum and minimum, which
    // is why the expected rows repeat the temperature three times. The line comes to 38 fields,
    // the number the reader demands. The first of the last five numbers, 3.7, comes back as
    // températureSol5cm.
    std::string l = "64758 " + utc + " " + lst + "  2.622  -76.25   42.44     2.2 " + t + "  " + t + "  " +
                    t + " " + pluie + " " + solaire + " " + drapeauSolaire +
                    "      0 0      0 0 C     0.9 0     1.3 0  "
                    "   0.6 0 " +
                    hr +
                    " 0   0.411   0.400   0.401   0.370   0.402     3.7     3.7     3.8     3.5     4.0\n";
    return l;
}

TEST(Entrée, UscrnFilesAreReadWithTheirMissingValuesAsGapsAndTheirSite) {
    // −9999 is missing; a radiation with flag 3 is missing too: both hours are gaps
    const std::string t = ligneUSCRN("20220501 1800", "20220501 1300", "12.5", "0.0", "350", "0", "80") +
                          ligneUSCRN("20220501 1900", "20220501 1400", "-9999.0", "0.0", "350", "0", "80") +
                          ligneUSCRN("20220501 2000", "20220501 1500", "13.0", "0.4", "360", "3", "80") +
                          ligneUSCRN("20220501 2100", "20220501 1600", "13.0", "0.4", "360", "0", "81");
    const Station s = lire(t, {}, false, "CRNH0203-2022-NY_Ithaca_13_E.txt");
    // The name is what follows the year in the file name, without the extension. No format is
    // given in the options, so the file must also be recognised as USCRN by itself.
    EXPECT_EQ(s.nom, "NY_Ithaca_13_E");
    // Rows are stamped with the LST time, not the UTC one: 18:00 UTC is the 13:00 row. A dry hour
    // has its own hour as rain start (1300), as has a wet hourly row (1600), there being no finer
    // reading to place the rain.
    EXPECT_EQ(normalisé(s), enTête +
                                "2022-05-01T13:00:00,12.5,12.5,12.5,80,0,1300,350,3.7,\n"
                                "2022-05-01T16:00:00,13,13,13,81,0.4,1600,360,3.7,\n");
    // Longitude comes before latitude in the line, so a swap would show here. The zone −5 agrees
    // with the two clocks of each line, 13:00 LST against 18:00 UTC.
    EXPECT_EQ(s.site, (std::map<std::string, std::string>{
                          {"latitude", "42.44"}, {"longitude", "-76.25"}, {"fuseauHoraire", "-5"}}));
    EXPECT_TRUE(contient(s.avertissements, "2 missing hour(s)"));
    // filled on request
    const Station f = lire(t, avec([](DemandeEntrée& d) { d.combler = 2; }), false, "CRNH0203-2022-X.txt");
    // The two gaps at 14:00 and 15:00 are adjacent and form one gap of 2 hours, just within the
    // limit of 2, so all four hours come out.
    EXPECT_EQ(f.dateHeure.size(), 4u);
    EXPECT_EQ(f.codeDonnée, (std::vector<std::string>{"", "E", "E", ""}));
    // Each quantity is filled from its own nearest known values, not from whole rows. The
    // temperature of 15:00 was read, so 14:00 lies halfway between 12.5 and 13. Treating the 15:00
    // row as wholly missing would give about 12.67.
    EXPECT_EQ(f.mesures.at("températureMoyAir")[1], 12.75f);
    EXPECT_EQ(f.mesures.at("précipitations")[2], 0.4f);  // only the radiation of 15:00 was missing
    // The radiation is unknown at both 14:00 and 15:00, so it runs from 350 at 13:00 to 360 at
    // 16:00. The reading of 360 flagged 3 at 15:00 must not be used as an end point, and the hour
    // still gets the code E.
    EXPECT_EQ(f.mesures.at("radiationSolaire")[2], 355.f);
    // a user's --site wins over the file's
    OptionsSaison o;
    // Only the latitude is set by the user. The longitude then has to come from the file, which
    // shows that the site is merged key by key and not replaced as a whole.
    o.arguments["latitude"] = "45";
    EXPECT_EQ(CalculerSaison(s, o).options.arguments.at("latitude"), "45");
    EXPECT_EQ(CalculerSaison(s, o).options.arguments.at("longitude"), "-76.25");
}

// The two yearly files of the bundled station give, at every hour the normalised file also has,
// its values (its rows marked M were filled by hand and may differ).
TEST(Entrée, TheBundledUscrnFilesGiveTheBundledSeason) {
    const std::string d = QEL_DONNEES;
    // The later year is given first on purpose. The comparison below walks both stations in time
    // order, so it also needs the reader to put the files in chronological order.
    const Station u = LireEntrée(
        {d + "/uscrn/CRNH0203-2023-NY_Ithaca_13_E.txt", d + "/uscrn/CRNH0203-2022-NY_Ithaca_13_E.txt"},
        OptionsEntrée{});
    const Station n = LireStation(d + "/NY_Ithaca_13_E-2022-hourly.csv");
    EXPECT_EQ(u.nom, "NY_Ithaca_13_E");
    std::size_t communes = 0, marquées = 0;
    // This is a merge of two ascending series: k lives outside the body and only moves forward,
    // stopping at the first hour of u not before the current hour of n. It costs one pass over
    // each and depends on both being sorted.
    for (std::size_t i = 0, k = 0; i < n.dateHeure.size(); ++i) {
        while (k < u.dateHeure.size() && u.dateHeure[k] < n.dateHeure[i]) ++k;
        const bool commune = k < u.dateHeure.size() && u.dateHeure[k] == n.dateHeure[i];
        // A row marked M in the normalised file had a value missing at the source. With no filling
        // asked for, the raw files must give no row at all for that hour.
        if (n.codeDonnée[i] == "M") {
            ++marquées;
            EXPECT_FALSE(commune) << "a row with a missing value is a gap: " << TexteDate(n.dateHeure[i]);
            continue;
        }
        // This must be fatal: if the hour were absent, k would point at another hour or past the
        // end, and the lookups below would read the wrong element.
        ASSERT_TRUE(commune) << TexteDate(n.dateHeure[i]);
        ++communes;
        for (const auto& [nom, v] : n.mesures)
            EXPECT_EQ(u.mesures.at(nom)[k], v[i]) << nom << " " << TexteDate(n.dateHeure[i]);
    }
    // The two counts add up to 8760, the hours of a 365-day year. Fixing both ensures that the
    // loop has compared the whole year and that no hour has moved from one group to the other.
    EXPECT_EQ(communes, 8747u);
    EXPECT_EQ(marquées, 13u);
}

// Each kind of bad input must stop both commands with code 2 and a message that places the fault.
// The same contents go through season and convert, since they share the reading.
TEST(Entrée, FaultsAreNamedWithTheirRowAndExitTwo) {
    struct Cas {
        const char* nom;
        std::string contenu;
        // Appended to the command line of both commands, after the output path.
        std::vector<std::string> options;
        std::string attendu;
    } cas[] = {
        {"off the grid",
         "dateHeure,températureMoyAir\n2022-05-01T13:00,1\n2022-05-01T13:10,1\n2022-05-01T13:17,1\n"
         "2022-05-01T13:20,1\n2022-05-01T13:30,1\n",
         {},
         ":4:1: timestamp 2022-05-01T13:17:00 is off the file's grid of 10 minutes"},
        {"mixed steps",
         "dateHeure,températureMoyAir\n2022-05-01T13:00,1\n2022-05-01T13:10,1\n2022-05-01T13:20,1\n"
         "2022-05-01T13:30,1\n2022-05-01T14:30,1\n2022-05-01T15:30,1\n2022-05-01T16:30,1\n",
         {},
         ":6:1: rows 1 hour apart from here on, 10 minutes elsewhere"},
        {"daylight-saving time falling back without --tz",
         "dateHeure,températureMoyAir\n2022-11-06T00:00,1\n2022-11-06T01:00,1\n2022-11-06T01:00,1\n",
         {},
         ":4:1: timestamp 2022-11-06T01:00:00 repeated: the clock seems to fall back from daylight-saving "
         "time; --tz"},
        {"an offset without --tz",
         "dateHeure,températureMoyAir\n2022-05-01T13:00-05:00,1\n",
         {},
         ":2:1: timestamp with a UTC offset: --tz ZONE"},
        {"a local time the clock skips",
         "dateHeure,températureMoyAir\n2022-03-13T01:30,1\n2022-03-13T02:30,1\n",
         {"--tz", "America/New_York"},
         ":3:1: timestamp 2022-03-13T02:30:00 does not exist on the clock of America/New_York"},
        {"not UTF-8",
         "dateHeure,temp\xe9rature\n2022-03-01T01:00:00,1\n",
         {},
         ":1: not valid UTF-8 (byte 15); --encoding latin1"},
        {"°F read as °C",
         "dateHeure,températureMoyAir\n2022-07-01T12:00,55\n2022-07-01T13:00,66\n2022-07-01T14:00,71\n"
         "2022-07-01T15:00,75\n",
         {},
         ":3:2: températureMoyAir 66: temperature outside −60 to 60 °C; the column looks like °F: --units "
         "imperial"},
        {"two headers for one quantity",
         "dateHeure,temp,temperature\n2022-05-01T13:00,1,1\n",
         {},
         ":1:3: columns \"temp\" and \"temperature\" both hold températureMoyAir"},
        {"--column naming no header",
         "dateHeure,t\n2022-05-01T13:00,1\n",
         {"--column", "températureMoyAir=Air T"},
         ":1: --column températureMoyAir=Air T: no column \"Air T\" in the header"},
        {"a step that is none",
         "dateHeure,températureMoyAir\n2022-05-01T13:00:00,1\n2022-05-01T13:00:30,1\n"
         "2022-05-01T13:01:00,1\n",
         {},
         ":3:1: rows 30 seconds apart"},
        {"a USCRN line cut short",
         ligneUSCRN("20220501 1800", "20220501 1300", "1", "0", "0", "0", "80") +
             "64758 20220501 1900 20220501 1400\n",
         {"--format", "uscrn"},
         ":2: a USCRN hourly line has 38 fields, this one 5"},
    };
    // The process id keeps test processes running at the same time out of each other's directory.
    const fs::path d = fs::temp_directory_path() / ("vimbo-entree-" + std::to_string(::getpid()));
    fs::create_directories(d);
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const std::string f = (d / "station.csv").string();
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before the commands open it. Binary mode keeps the bytes as written,
        // which the encoding case needs, and truncation clears the previous case.
        std::ofstream(f, std::ios::binary | std::ios::trunc) << c.contenu;
        for (const char* commande : {"season", "convert"}) {
            // season takes an output directory and convert an output file, hence the two names.
            std::vector<std::string> a{commande, f, "--out",
                                       (d / (std::string(commande) == "season" ? "r" : "r.csv")).string()};
            a.insert(a.end(), c.options.begin(), c.options.end());
            const auto r = Lancer(a);
            EXPECT_EQ(r.code, 2) << commande << ": " << r.erreurs;
            // The path is put in front so that the message must name the file as it was given on
            // the command line. It is a substring test, so the message may go on after the
            // expected text.
            EXPECT_TRUE(r.contient(f + c.attendu)) << commande << ": " << r.erreurs;
        }
    }
    // The loop uses only EXPECT checks, so a failed case does not leave the test early and the
    // directory is still removed.
    fs::remove_all(d);
}

// A file without quotes is split and read in one pass; with a quote anywhere (here around its
// first header) the general reader takes it. Both give the same station, dates to the bit, or the
// same fault.
TEST(Entrée, TheOnePassReadingGivesWhatTheGeneralReadingGives) {
    // Quotes the first header cell and nothing else: dateHeure,x becomes "dateHeure",x. That one
    // quote is enough to select the general reader without changing what the text means. The text
    // must hold a separator or a line end, or insert would throw on the missing position.
    const auto cité = [](std::string t) { return "\"" + t.insert(t.find_first_of(",;\t\r\n"), "\""); };
    // Reduces a reading to one string, whether it succeeds or fails, so that two readings can be
    // compared with a single equality. Any exception other than ErreurEntrée is let through and
    // fails the test.
    const auto lecture = [](const std::string& t, const DemandeEntrée& d) {
        std::ostringstream o;
        try {
            const Station s = lire(t, d);
            // The step and the presence of a code column are added because the normalised rows
            // alone need not show a difference in them.
            o << normalisé(s) << texte(s.avertissements) << s.pas << s.aCodeDonnée << "\n";
            // Hexadecimal floats print the value with no rounding, so two dates that differ in
            // their last bit differ here, even when they would be written as the same time.
            for (const auto x : s.dateHeure) o << std::hexfloat << x.valeur << "\n";
        } catch (const ErreurEntrée& e) {
            // This prefix is what the last check of the test looks for to tell a fault from a
            // station.
            o << "fault " << e.what();
        }
        return o.str();
    };
    const auto tz = avec([](DemandeEntrée& d) { d.fuseau = "America/New_York"; });
    const auto combler = avec([](DemandeEntrée& d) { d.combler = 2; });
    const auto impériales = avec([](DemandeEntrée& d) { d.unités = "imperial"; });
    struct Cas {
        const char* nom;
        std::string texte;
        DemandeEntrée options;
        // Says whether the case is meant to be refused. Equality of the two readings is not
        // enough, since a valid file refused by both with the same message would pass.
        bool faute = false;
    } cas[] = {
        {"CRLF, a last line without its line end, short rows, an empty column",
         enTête.substr(0, enTête.size() - 1) +
             "\r\n2022-05-01T23:00:00,1.5,2,1,80,0,0,0,,A\r\n"
             "2022-05-02T00:00:00,-1.25,2,-3,80,0.2,2300,5\r\n2022-05-02T01:00:00,1,2,0,80,0,0,0,,",
         {}},
        {"blank lines, blanks around numbers and timestamps, long decimals",
         "dateHeure,températureMoyAir,humiditéRelative\n\n2022-05-01T13:00:00 , 12.5,80\n\r\n"
         " 2022-05-01T14:00:00,13.000000001,+79.5\n2022-05-01T15:00:00,1e1,78\n\n",
         {}},
        {"';' with decimal commas, no seconds, a space for T, the turn of a month and of a year",
         "dateHeure;température;rh\n2022-02-28 23:00;1,5;80\n2022-03-01 "
         "00:00;2;81\n2022-12-31T23:00;3,25;82\n"
         "2023-01-01T00:00;-0,5;83\n",
         {}},
        {"the days about the dates' origin and before it",
         "dateHeure,températureMoyAir\n1899-12-29T22:00:00,1\n1899-12-29T23:00:00,1\n1899-12-30T00:00:00,1\n"
         "1899-12-30T01:00:00,1\n",
         {}},
        {"every day of two centuries",
         [] {
             std::string t = "dateHeure,températureMoyAir\n";
             // Adding 1 to valeur moves one day on. The span runs from 1 December 1899 to 31
             // December 2100, so it crosses the dates' origin and takes in 1900 and 2100, which
             // have no 29 February, as well as 2000, which has one.
             for (auto d = QEL_Vimbo10::DateHeure(1899, 12, 1); d < QEL_Vimbo10::DateHeure(2101, 1, 1);
                  d.valeur += 1)
                 t += TexteDate(d) + ",1\n";
             return t;
         }(),
         {}},
        {"a day of 1850", "dateHeure,températureMoyAir\n1850-06-01T00:00:00,1\n1850-06-01T01:00:00,1\n", {}},
        {"a local clock with offsets",
         "dateHeure,températureMoyAir\n2022-11-06T00:30,1\n2022-11-06T01:30,2\n"
         "2022-11-06T01:30,3\n2022-11-06T07:30Z,4\n2022-11-06T03:30-05:00,5\n",
         tz},
        {"gaps filled",
         "dateHeure,températureMoyAir,précipitations\n2022-05-01T13:00,1,0\n2022-05-01T14:00,,\n"
         "2022-05-01T15:00,3,1\n2022-05-01T19:00,4,0\n",
         combler},
        {"°F and inches", "dateHeure,températureMoyAir,précipitations\n2022-05-01T13:00,50,0.1\n",
         impériales},
        {"sub-hourly rows",
         "dateHeure,températureMoyAir,précipitations\n2022-05-01T13:15,1,0\n"
         "2022-05-01T13:30,2,0.2\n2022-05-01T13:45,3,0\n2022-05-01T14:00,4,0\n",
         {}},
        {"a row of too many cells after a header fault",
         "dateHeure,temp,temperature\n2022-05-01T13:00,1,1\n2022-05-01T14:00,1,1,1\n",
         {},
         true},
        {"a header fault", "dateHeure,temp,temperature\n2022-05-01T13:00,1,1\n", {}, true},
        {"no data rows", "dateHeure,températureMoyAir\n\n", {}, true},
        {"no dateHeure", "quand,températureMoyAir\n2022-05-01T13:00,1\n", {}, true},
        {"a missing value", "dateHeure,températureMoyAir\n2022-05-01T13:00,1\n2022-05-01T14:00,\n", {}, true},
        {"a value that is no number",
         "dateHeure,températureMoyAir\n2022-05-01T13:00,1\n2022-05-01T14:00,1..5\n",
         {},
         true},
        {"a value out of range",
         "dateHeure,humiditéRelative\n2022-05-01T13:00,1\n2022-05-01T14:00,101\n",
         {},
         true},
        {"a date fault after a value fault",
         "dateHeure,températureMoyAir\n2022-05-01T13:00,x\n2022-05-01T14:00,1\n2022-05-01T24:00:00,1\n",
         {},
         true},
        {"29 February of a common year after the 28th",
         "dateHeure,températureMoyAir\n2022-02-28T23:00:00,1\n2022-02-29T00:00:00,1\n",
         {},
         true},
        {"an hour out of range in the same day",
         "dateHeure,températureMoyAir\n2022-05-01T13:00:00,1\n2022-05-01T24:00:00,1\n",
         {},
         true},
        {"a minute out of range in the same day",
         "dateHeure,températureMoyAir\n2022-05-01T13:00:00,1\n2022-05-01T13:60:00,1\n",
         {},
         true},
        {"a second out of range",
         "dateHeure,températureMoyAir\n2022-05-01T13:00:00,1\n2022-05-01T14:00:60,1\n",
         {},
         true},
        {"the timestamps last in their rows, one before a CR",
         "températureMoyAir,dateHeure\n1,2022-05-01T13:00:00\n2,2022-05-01T14:00:00\r\n3,2022-05-01T15:00:00",
         {}},
        {"a time of the same day with a character more",
         "dateHeure,températureMoyAir\n2022-05-01T13:00:00,1\n2022-05-01T14:00:000,1\n",
         {},
         true},
        {"a clock fault before a value fault",
         "dateHeure,températureMoyAir\n2022-05-01T13:00,1\n2022-05-01T12:00,x\n",
         {},
         true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const std::string direct = lecture(c.texte, c.options);
        // Fault messages are compared in full, so both readers must also agree on the row and
        // column they name and on which fault comes first when a file holds two.
        EXPECT_EQ(direct, lecture(cité(c.texte), c.options));
        EXPECT_EQ(c.faute, direct.rfind("fault", 0) == 0) << direct;
    }
}

// A cell read in the pass that finds its end is the cell of the splitting rules (up to a
// separator or a line feed, a CR before a line feed or the end left out) read by the Single
// reader: every text of up to six characters from an alphabet of digits, signs, points, both
// separators, line ends and a letter, with ',' and ';' between cells.
TEST(Entrée, ACellReadWhereItEndsIsTheCellTheSingleReaderReads) {
    // Ten characters, so the texts of a given length can be numbered in base 10, one digit per
    // character. Lengths 0 to 6 make 1,111,111 texts, each read with both separators.
    const std::string alphabet = "07.-+,;\r\nx";
    std::string t;
    std::size_t nombres = 0;
    for (std::size_t longueur = 0; longueur <= 6; ++longueur) {
        // Ends as 10 to the power longueur. For length 0 it stays 1, so the empty text is tried
        // once.
        std::size_t total = 1;
        for (std::size_t k = 0; k < longueur; ++k) total *= alphabet.size();
        t.resize(longueur);
        for (std::size_t code = 0; code < total; ++code) {
            // Writes code in base 10, lowest digit first, each digit picking a character. With
            // length 3, code 721 gives the digits 1, 2, 7 and so the text "7." followed by a CR.
            for (std::size_t k = 0, c = code; k < longueur; ++k, c /= alphabet.size())
                t[k] = alphabet[c % alphabet.size()];
            for (const char séparateur : {',', ';'}) {
                // The expected cell is worked out here the slow way, independently of the function
                // tested. The other separator is an ordinary character: with ',' the text "7;0" is
                // one cell.
                std::size_t j = std::min(t.find_first_of(std::string{séparateur, '\n'}), t.size());
                std::string_view cellule(t.data(), j);
                // A CR is dropped only when it belongs to the line end. In "7", CR, "," the cell
                // stops at a separator, so the CR stays in it.
                if ((j == t.size() || t[j] == '\n') && !cellule.empty() && cellule.back() == '\r')
                    cellule.remove_suffix(1);
                float v = 0, attendu = 0;
                // A value no text of six characters can produce, so that a fin left untouched can
                // be told from one that was set.
                std::size_t fin = SIZE_MAX;
                const CelluleLue lue = LireCelluleDécimale(t.data(), 0, t.size(), séparateur, v, fin);
                if (cellule.empty()) {
                    ASSERT_EQ(lue, CelluleLue::Vide) << t;
                    // The end is that of the raw cell, not of the trimmed one: for a CR followed
                    // by a line feed the cell is empty and fin is 1, the place of the line feed.
                    ASSERT_EQ(fin, j) << t;
                } else if (LireDécimalCourt(cellule, attendu)) {
                    ASSERT_EQ(lue, CelluleLue::Nombre) << t;
                    ASSERT_EQ(fin, j) << t;
                    // Compares bits because 0 and −0 are equal as floats, and a lost sign on "-0"
                    // would pass an ordinary comparison.
                    ASSERT_EQ(std::bit_cast<uint32_t>(v), std::bit_cast<uint32_t>(attendu)) << t;
                    ++nombres;
                } else {
                    ASSERT_EQ(lue, CelluleLue::Autre) << t;
                    // When the cell is not a short decimal, the function must leave fin alone, as
                    // it has not settled where the cell ends.
                    ASSERT_EQ(fin, SIZE_MAX) << t;
                }
            }
        }
    }
    // Guards against a reader that refuses everything: both functions would then agree on Autre
    // and the loop would prove nothing.
    EXPECT_GT(nombres, 1000u);
}

// The short decimals read without the general parser are the floats it reads: every mantissa of
// up to five digits with the point at each place and either sign, and the seven-digit ones in
// strides (their quotient is exact for the same reason).
TEST(Entrée, TheShortDecimalsAreTheFloatsTheGeneralParserReads) {
    // Tries one mantissa with the point at each place and with each sign. chiffres must be at
    // least the number of digits of m, since their difference is an unsigned count of zeros to put
    // in front.
    const auto comparer = [](uint32_t m, int chiffres) {
        std::string t = std::to_string(m);
        t.insert(0, static_cast<std::size_t>(chiffres) - t.size(), '0');
        for (int point = 0; point <= chiffres; ++point)
            for (const char* signe : {"", "-", "+"}) {
                std::string x = signe + t;
                // point counts the digits after the point, and counting from the end leaves the
                // sign out of it. For m = 123 on 5 digits, point 2 gives 001.23 and point 5 gives
                // .00123, or -.00123 with a sign. Point 0 puts the point last, and the next line
                // takes it off again.
                x.insert(x.size() - static_cast<std::size_t>(point), ".");
                if (point == 0) x.pop_back();  // no point
                float court = 0, général = 0;
                ASSERT_TRUE(LireDécimalCourt(x, court)) << x;
                // std::from_chars accepts a leading minus but not a plus, so the plus is removed
                // for the reference reading only.
                const std::string_view s = x[0] == '+' ? std::string_view(x).substr(1) : std::string_view(x);
                const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), général);
                // Checks the reference itself: it must have read the whole text, or the comparison
                // would be against a number cut short.
                ASSERT_TRUE(ec == std::errc() && p == s.data() + s.size()) << x;
                ASSERT_EQ(std::bit_cast<uint32_t>(court), std::bit_cast<uint32_t>(général)) << x;
            }
    };
    for (uint32_t m = 0; m < 100000; ++m) comparer(m, 5);
    for (uint32_t m = 0; m < 10000000; m += 997) comparer(m, 7);
    // The stride stops at 997 × 10030 = 9999910, so the largest seven-digit mantissa is tried by
    // itself. It is below 2^24 = 16777216, up to which every integer is exact in a float.
    comparer(9999999, 7);
    // This is 2^23 + 1, which needs all 24 bits of a float's significand.
    comparer(8388609, 7);
}

// The daily series are those of each row's own day (JourDe) with the day's rows taken in order,
// on days of one to 24 rows, about the dates' origin (where a day's number is negative before
// it), with either time basis.
TEST(Entrée, EachDayAggregatesTheRowsOfItsOwnDay) {
    std::string t =
        "dateHeure,températureMoyAir,températureMaxAir,températureMinAir,précipitations,"
        "radiationSolaire\n";
    // Counts every hour, kept or not, so k / 24 is the index of the day. Two days in three keep
    // their 24 rows. The third keeps only hour 23 and the multiples of 7: day 1 covers k = 24 to
    // 47 and keeps 28, 35, 42 and 47, so four rows. Hour 23 is kept on every day, so no day is
    // empty.
    int k = 0;
    for (auto jour = QEL_Vimbo10::DateHeure(1899, 12, 20); jour < QEL_Vimbo10::DateHeure(1900, 1, 9);
         jour.valeur += 1)
        for (int h = 0; h < 24; ++h, ++k)
            if (k % 7 == 0 || (k / 24) % 3 != 1 || h == 23) {
                // The values vary with periods prime to 24 or longer than a day, so days differ
                // from one another and a row put in the wrong day changes the result. The same x
                // serves as mean and maximum, and its negative as minimum.
                const std::string x = std::to_string(k % 23) + "." + std::to_string(k % 10);
                // The first 11 characters are the date and its T, after which the hour is written
                // by hand with two digits.
                t += TexteDate(jour).substr(0, 11) + (h < 10 ? "0" : "") + std::to_string(h) + ":00:00," + x +
                     "," + x + ",-" + x + ",0." + std::to_string(k % 7) + "," + std::to_string(k % 500) +
                     "\n";
            }
    const Station s = lire(t);
    for (const BaseHoraire base : {BaseHoraire::FinDHeure, BaseHoraire::DébutDHeure}) {
        const Journalier j = Agréger(s, base);
        std::size_t d = 0;
        // a is the first row of a day and b ends one past its last row. The row at a always
        // belongs to its own day, so b moves on by at least one and the loop ends.
        for (std::size_t a = 0; a < s.dateHeure.size(); ++d) {
            const QEL_Vimbo10::Date jour = JourDe(s.dateHeure[a], base);
            std::size_t b = a;
            // Sums are kept in double, in row order, and rounded to float once at the end. The
            // checks below ask for exact equality, so Agréger has to add in the same order and
            // with the same precision.
            double moy = 0, max = -1e30, min = 1e30, pluie = 0, énergie = 0;
            for (; b < s.dateHeure.size() && JourDe(s.dateHeure[b], base) == jour; ++b) {
                moy += s.mesures.at("températureMoyAir")[b];
                max = std::max(max, static_cast<double>(s.mesures.at("températureMaxAir")[b]));
                min = std::min(min, static_cast<double>(s.mesures.at("températureMinAir")[b]));
                pluie += s.mesures.at("précipitations")[b];
                énergie += s.mesures.at("radiationSolaire")[b];
            }
            // Fatal, so that a series with too few days stops the test before it is indexed out of
            // range.
            ASSERT_LT(d, j.jour.size());
            EXPECT_EQ(j.jour[d], jour);
            // The mean divides by the rows the day really has, not by 24, which the thinned days
            // would reveal.
            EXPECT_EQ(j.mesures.at("températureMoyAir")[d],
                      static_cast<float>(moy / static_cast<double>(b - a)));
            EXPECT_EQ(j.mesures.at("températureMaxAir")[d], static_cast<float>(max));
            EXPECT_EQ(j.mesures.at("températureMinAir")[d], static_cast<float>(min));
            EXPECT_EQ(j.mesures.at("précipitations")[d], static_cast<float>(pluie));
            // Each row stands for 3600 seconds, and the sum is scaled by a million: a single row
            // of 100 gives 100 × 3600 / 10^6 = 0.36. The multiplication comes before the division,
            // as another order could round differently.
            EXPECT_EQ(j.mesures.at("radiationSolaire")[d], static_cast<float>(énergie * 3600 / 1e6));
            a = b;
        }
        // The loop above has checked the days that the rows give; this one rules out extra days at
        // the end of the series.
        EXPECT_EQ(d, j.jour.size());
        EXPECT_GT(d, 15u);
    }
}

// An option with a bad value must be refused by both commands, with code 2 and a message naming
// the option or the accepted values.
TEST(Entrée, OptionsAreCheckedOnce) {
    // A valid station file, so the only fault in each command line is the option added to it.
    const std::string f = std::string(QEL_DONNEES) + "/NY_Ithaca_13_E-2022-hourly.csv";
    for (const auto& [options, attendu] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"--format", "xls"}, "the input format is auto, csv or uscrn"},
             {{"--tz", "Mars/Olympus"}, "--tz: no time zone \"Mars/Olympus\""},
             {{"--units", "kelvin"}, "the units are metric or imperial"},
             {{"--encoding", "ebcdic"}, "the encoding is utf-8 or latin1"},
             {{"--fill-gaps=-1"}, "--fill-gaps -1"},
             {{"--column", "vent=Wind"}, "--column vent=Wind: unknown quantity"},
             {{"--column", "temp"}, "--column"},
         }) {
        for (const char* commande : {"season", "convert"}) {
            // The output path is the same for both commands, and the expected message concerns the
            // option, so the option has to be reported and not the output.
            std::vector<std::string> a{commande, f, "--out", "/nonexistent/x.csv"};
            a.insert(a.end(), options.begin(), options.end());
            const auto r = Lancer(a);
            EXPECT_EQ(r.code, 2) << attendu;
            EXPECT_TRUE(r.contient(attendu)) << r.erreurs;
        }
    }
}

// Gives its tests a directory, dossier, and fichier, which writes a file there and returns its
// path.
class Conversion : public AvecDossierTemporaire {};

// Converting and then running a season must give the same results as running it on the raw file.
// The raw file therefore needs everything the conversion settles: sub-hourly rows, a local clock,
// decimal commas, a gap and a header that is not known.
TEST_F(Conversion, AConvertedFileGivesTheSeasonOfTheDirectRun) {
    // 10-minute rows on a local clock, with an unknown column and a gap to fill
    std::string t = "Date/Time;Temp (°C);RH;Rain;humidty\n";
    for (int h = 0; h < 48; ++h)
        for (int m = 0; m < 60; m += 10) {
            // h runs over both days up to 47, so this removes 20:00 of the first day only: one
            // hour, which --fill-gaps 1 can fill.
            if (h == 20) continue;  // an hour missing
            char l[96];
            // h / 24 gives the day and h % 24 the hour: h = 30 is 06:00 on 2 May, with 8,5 degrees
            // and 60 % humidity. Rain falls in the row of minute 20 of every seventh hour, so its
            // start within the hour has to survive the conversion. The buffer is bounded by
            // sizeof.
            std::snprintf(l, sizeof l, "2022-05-%02d %02d:%02d;%d,5;%d;%s;1\n", 1 + h / 24, h % 24, m,
                          5 + h % 9, 60 + h % 30, h % 7 == 0 && m == 20 ? "0,2" : "0");
            t += l;
        }
    const std::string source = fichier("capteur.csv", t),
                      converti = (dossier / "capteur-normalise.csv").string();
    const std::vector<std::string> options{"--tz", "America/New_York", "--fill-gaps", "1",
                                           "--hour-beginning"};
    std::vector<std::string> a{"convert", source, "--out", converti};
    a.insert(a.end(), options.begin(), options.end());
    auto r = Lancer(a);
    ASSERT_EQ(r.code, 0) << r.erreurs;
    // The misspelt column is left out and only reported, even though a known name is close.
    // Humidity is read from RH.
    EXPECT_TRUE(r.contient("column \"humidty\" is not read (the closest known name is humidity"));
    EXPECT_TRUE(r.contient("1 hour(s) filled by --fill-gaps 1"));
    // 47 hours are read and one is filled.
    EXPECT_NE(r.sortie.find("48 hourly rows"), std::string::npos) << r.sortie;

    // The same options as for the conversion, since this run reads the raw file and has to do the
    // same work itself.
    a = {"season", source, "--out", (dossier / "direct").string(), "--no-html"};
    a.insert(a.end(), options.begin(), options.end());
    r = Lancer(a);
    ASSERT_EQ(r.code, 0) << r.erreurs;
    EXPECT_TRUE(r.contient("humidty")) << "the season shows the same warnings";
    // The converted file is already in standard time and has no gap left, so neither --tz nor
    // --fill-gaps is repeated. Its hours are still labelled by their beginning, so that option has
    // to be given again, or the rows would be assigned to days on the other basis.
    r = Lancer(
        {"season", converti, "--out", (dossier / "converti").string(), "--no-html", "--hour-beginning"});
    ASSERT_EQ(r.code, 0) << r.erreurs;
    std::size_t fichiers = 0;
    for (const auto& e : fs::directory_iterator(dossier / "direct")) {
        // Only the CSV results are compared, other outputs of a run being left aside.
        if (e.path().extension() != ".csv") continue;
        ++fichiers;
        // the events name their station, which is the file's name
        std::string b2 = vimbo_test::Lire(dossier / "converti" / e.path().filename());
        // 17 is the length of capteur-normalise. Each pass shortens the text by ten characters, so
        // the loop ends.
        for (std::size_t p; (p = b2.find("capteur-normalise")) != std::string::npos;)
            b2.replace(p, 17, "capteur");
        EXPECT_EQ(vimbo_test::Lire(e.path()), b2) << e.path().filename();
    }
    // Makes sure that the direct run did write its results, as an empty directory would leave
    // nothing to compare.
    EXPECT_GT(fichiers, 5u);
}

TEST_F(Conversion, TheOutputIsNeverTheInputAndIsWrittenWholeOrNotAtAll) {
    const std::string station = fichier("s.csv", enTête + "2022-05-01T01:00:00,10,12,8,80,1,100,0,5,\n");
    // The input is a valid station, so the refusal can only come from the output being the same
    // file.
    auto r = Lancer({"convert", station, "--out", station});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.contient("convert never writes over its input")) << r.erreurs;
    // The input is read back to show that it was not emptied or rewritten before the refusal.
    EXPECT_EQ(vimbo_test::Lire(station), enTête + "2022-05-01T01:00:00,10,12,8,80,1,100,0,5,\n");

    // a bad input leaves an existing output as it was and no temporary file beside it
    const std::string mauvais = fichier("m.csv", enTête + "2022-05-01T01:00:00,99,12,8,80,1,100,0,5,\n");
    // Stands for a result from an earlier run, with contents that no conversion could write.
    const std::string sortie = fichier("sortie.csv", "ancien\n");
    // With --force the existing output may be replaced, so what stops the command is the
    // temperature of 99 in the input, outside −60 to 60 °C. The old contents must outlive that
    // failure.
    r = Lancer({"convert", mauvais, "--out", sortie, "--force"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(vimbo_test::Lire(sortie), "ancien\n");
    r = Lancer({"convert", station, "--out", sortie, "--force"});
    EXPECT_EQ(r.code, 0) << r.erreurs;
    // Adds 1 for each file name containing .tmp. It is counted after a failed and a successful
    // conversion, so it covers what either of them might leave behind.
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(dossier))
        n += e.path().filename().string().find(".tmp") != std::string::npos;
    EXPECT_EQ(n, 0u);
    // Reading the output back shows that it was replaced by a complete station file of one row.
    EXPECT_EQ(LireStation(sortie).dateHeure.size(), 1u);
}

}  // namespace

namespace {

// An option that accepted a list of values would take the file name after it as a second value,
// and the command would have no input. One --column stands before the file and one after it, and
// both must count.
TEST_F(Conversion, AColumnOptionBeforeTheFilesTakesOneValue) {
    // Neither T nor U is the name of a quantity, so the values checked at the end are reached
    // through the two mappings.
    const std::string f = fichier("t.csv", "dateHeure,T,U\n2022-05-01T13:00,1,70\n"),
                      sortie = (dossier / "n.csv").string();
    const auto r = Lancer(
        {"convert", "--column", "températureMoyAir=T", f, "--column", "humiditéRelative=U", "--out", sortie});
    ASSERT_EQ(r.code, 0) << r.erreurs;
    const Station s = LireStation(sortie);
    EXPECT_EQ(s.mesures.at("températureMoyAir"), std::vector<float>{1});
    EXPECT_EQ(s.mesures.at("humiditéRelative"), std::vector<float>{70});
}

}  // namespace
