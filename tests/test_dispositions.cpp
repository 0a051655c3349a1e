// The layouts ordinary stations export: title lines above the header, a data logger's TOA5
// file, dates of three numbers in either order, French headers, several files of one station.
// Each must give the hourly series its normalised file gives, or be refused naming the option
// that reads it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "dossier_temporaire.hpp"
#include "saison/csv.hpp"
#include "saison/entree.hpp"
#include "saison/options.hpp"
#include "saison/releves.hpp"
#include "saison/texte.hpp"
#include "vimbo_test.hpp"

using namespace qel_saison;
using vimbo_test::Lancer;
using vimbo_test::Lire;

namespace {

// Three hours of 13 March 2015 across noon, as the normalised layout has them.
const char* const normalisé =
    "dateHeure,températureMoyAir,humiditéRelative,précipitations\n"
    "2015-03-13T11:00:00,1.5,80,0\n"
    "2015-03-13T12:00:00,2.5,81,0.254\n"
    "2015-03-13T13:00:00,-1,85,1.27\n";

Station lire(const std::string& texte, DemandeEntrée d = {}) {
    return EntréeDepuisTexte(texte, "station.csv", ValiderEntrée(d, false));
}

void mêmeSérie(const Station& s, const Station& attendue) {
    ASSERT_EQ(s.dateHeure.size(), attendue.dateHeure.size());
    for (std::size_t r = 0; r < s.dateHeure.size(); ++r)
        EXPECT_EQ(TexteDate(s.dateHeure[r]), TexteDate(attendue.dateHeure[r])) << r;
    for (const auto& [nom, v] : attendue.mesures) {
        SCOPED_TRACE(nom);
        ASSERT_TRUE(s.A(nom));
        const auto& x = s.mesures.at(nom);
        ASSERT_EQ(x.size(), v.size());
        for (std::size_t r = 0; r < v.size(); ++r) EXPECT_NEAR(x[r], v[r], 1e-4) << r;
    }
    for (const auto& [nom, v] : s.mesures) EXPECT_TRUE(attendue.A(nom)) << nom << " read from nothing";
}

}  // namespace

TEST(Dispositions, EachLayoutGivesTheNormalisedFilesHourlySeries) {
    const Station attendue = lire(normalisé);
    struct Cas {
        const char *quoi, *texte;
        std::string latin1 = "";
    };
    const Cas cas[] = {
        {"title lines above the header, month first",
         "Ithaca orchard - hourly export\n"
         "Station 13 E,,,\n"
         "\n"
         "Date,Temp (°C),Hum (%),Rain (mm)\n"
         "03/13/2015 11:00,1.5,80,0\n"
         "03/13/2015 12:00,2.5,81,0.254\n"
         "03/13/2015 13:00,-1,85,1.27\n"},
        {"a logger's TOA5 file, its units line in °F and inches",
         "\"TOA5\",\"Verger\",\"CR1000\",\"1234\",\"CR1000.Std.32\",\"CPU:verger.CR1\",\"1\",\"Hourly\"\n"
         "\"TIMESTAMP\",\"RECORD\",\"AirTC_Avg\",\"RH\",\"Rain_in_Tot\"\n"
         "\"TS\",\"RN\",\"Deg F\",\"%\",\"inch\"\n"
         "\"\",\"\",\"Avg\",\"Smp\",\"Tot\"\n"
         "\"2015-03-13 11:00:00\",1,34.7,80,0\n"
         "\"2015-03-13 12:00:00\",2,36.5,81,0.01\n"
         "\"2015-03-13 13:00:00\",3,30.2,85,0.05\n"},
        {"M/D/YY h:mm AM, on the 12-hour clock",
         "Date,Temp,RH,Rain\n"
         "3/13/15 11:00 AM,1.5,80,0\n"
         "3/13/15 12:00 PM,2.5,81,0.254\n"
         "3/13/15 1:00 PM,-1,85,1.27\n"},
        {"M/D/YYYY H:MM",
         "Date,Temp,RH,Rain\n"
         "3/13/2015 11:00,1.5,80,0\n"
         "3/13/2015 12:00,2.5,81,0.254\n"
         "3/13/2015 13:00,-1,85,1.27\n"},
        {"DD/MM/YYYY HH:MM",
         "Date,Temp,RH,Rain\n"
         "13/03/2015 11:00,1.5,80,0\n"
         "13/03/2015 12:00,2.5,81,0.254\n"
         "13/03/2015 13:00,-1,85,1.27\n"},
        {"DD.MM.YYYY HH:MM, a French spreadsheet with decimal commas",
         "Date;Température (°C);Humidité (%);Pluie (mm)\n"
         "13.03.2015 11:00;1,5;80;0\n"
         "13.03.2015 12:00;2,5;81;0,254\n"
         "13.03.2015 13:00;-1;85;1,27\n"},
        {"French headers in capitals, in Latin-1, a title line above them", "",
         "Relev\xE9s du verger\n"
         "Date/Heure;TEMP\xC9RATURE (\xB0"
         "C);HUMIDIT\xC9 RELATIVE (%);Pr\xE9"
         "cipitations (mm)\n"
         "2015-03-13 11:00;1,5;80;0\n"
         "2015-03-13 12:00;2,5;81;0,254\n"
         "2015-03-13 13:00;-1;85;1,27\n"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        DemandeEntrée d;
        if (!c.latin1.empty()) d.encodage = "latin1";
        try {
            mêmeSérie(lire(c.latin1.empty() ? c.texte : c.latin1, d), attendue);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

// The one timestamp reader, in each order: what each form gives, and what no calendar has.
TEST(Dispositions, DatesOfThreeNumbersReadInTheirOrder) {
    struct Cas {
        const char* texte;
        OrdreDate ordre;
        const char* attendu;  // "" for a date refused
    };
    const Cas cas[] = {
        {"3/1/15 12:00 AM", OrdreDate::MJA, "2015-03-01 00:00:00"},
        {"3/1/15 12:30 PM", OrdreDate::MJA, "2015-03-01 12:30:00"},
        {"12/31/99 11:59 pm", OrdreDate::MJA, "1999-12-31 23:59:00"},
        {"3/1/2015 0:00", OrdreDate::MJA, "2015-03-01 00:00:00"},
        {"01/03/2015 00:00", OrdreDate::JMA, "2015-03-01 00:00:00"},
        {"31.12.2015 23:00:30", OrdreDate::JMA, "2015-12-31 23:00:30"},
        {"2015/03/01 06:00", OrdreDate::JMA, "2015-03-01 06:00:00"},  // a year first is a year
        {"15/03/01", OrdreDate::AMJ, "2015-03-01 00:00:00"},
        {"2015-03-01T06:00", OrdreDate::JMA, "2015-03-01 06:00:00"},  // ISO whatever the order
        {"01/03/2015 00:00", OrdreDate::ISO, ""},                     // not without an order
        {"2/29/2015 00:00", OrdreDate::MJA, ""},
        {"13/13/2015 00:00", OrdreDate::JMA, ""},
        {"3/1/15 13:00 PM", OrdreDate::MJA, ""},
        {"3/1/15 0:00 AM", OrdreDate::MJA, ""},
        {"3/1/15 24:00", OrdreDate::MJA, ""},
        {"3/1/015 00:00", OrdreDate::MJA, ""},
        {"3-1/2015 00:00", OrdreDate::MJA, ""},
        {"22-03-01", OrdreDate::JMA, ""},  // hyphens are ISO's alone
        {"3/1/2015 00:00 XM", OrdreDate::MJA, ""},
        {"3/1/2015 0:0", OrdreDate::MJA, ""},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.texte);
        const auto h = LireHorodatage(c.texte, c.ordre);
        if (!*c.attendu) {
            EXPECT_FALSE(h);
            continue;
        }
        ASSERT_TRUE(h);
        char t[32];
        std::snprintf(t, sizeof t, "%04d-%02d-%02d %02d:%02d:%02d", h->année, h->mois, h->jour, h->heure,
                      h->minute, h->seconde);
        EXPECT_STREQ(t, c.attendu);
    }
}

using DispositionsFichiers = AvecDossierTemporaire;

// Dates whose day and month no number tells apart are refused naming the option, and nothing is
// written; the option reads them in the order it says.
TEST_F(DispositionsFichiers, AmbiguousDatesAreRefusedNamingTheOrderOption) {
    const std::string f = fichier("ambiguës.csv",
                                  "Date,Temp,RH\n01/03/2015 00:00,1,80\n01/03/2015 01:00,2,80\n"
                                  "01/03/2015 02:00,2,80\n");
    const std::string sortie = (dossier / "o.csv").string();
    const auto refus = Lancer({"convert", f, "--out", sortie});
    EXPECT_EQ(refus.code, 2);
    EXPECT_TRUE(refus.contient("ambiguës.csv:2:1: the dates do not tell the day from the month"))
        << refus.erreurs;
    EXPECT_TRUE(refus.contient("--date-format DMY reads them day first, --date-format MDY month first"));
    EXPECT_FALSE(std::filesystem::exists(sortie));
    const auto saison = Lancer({"season", f, "--out", (dossier / "r").string()});
    EXPECT_EQ(saison.code, 2);
    EXPECT_TRUE(saison.contient("--date-format DMY")) << saison.erreurs;

    ASSERT_EQ(Lancer({"convert", f, "--out", sortie, "--date-format", "DMY"}).code, 0);
    EXPECT_NE(Lire(sortie).find("\n2015-03-01T00:00:00,1,"), std::string::npos) << Lire(sortie);
    ASSERT_EQ(Lancer({"convert", f, "--out", sortie, "--force", "--date-format", "mdy"}).code, 0);
    EXPECT_NE(Lire(sortie).find("\n2015-01-03T00:00:00,1,"), std::string::npos) << Lire(sortie);
    // a row the order given does not read names it
    const std::string g = fichier("mêlées.csv", "Date,Temp\n12/03/2015 00:00,1\n13/03/2015 00:00,1\n");
    const auto mêlées = Lancer({"convert", g, "--out", sortie, "--force", "--date-format", "MDY"});
    EXPECT_EQ(mêlées.code, 2);
    EXPECT_TRUE(
        mêlées.contient("mêlées.csv:3:1: dateHeure \"13/03/2015 00:00\" is not a date read month first"))
        << mêlées.erreurs;
    EXPECT_EQ(Lancer({"convert", f, "--out", sortie, "--force", "--date-format", "DM"}).code, 2);
}

// A fault below title lines names the file's own line; a title line with no header below it is
// the header, its rows refused as before.
TEST(Dispositions, FaultsBelowTitleLinesNameTheFilesLines) {
    try {
        lire("Export\nDate,Temp,RH\n2015-03-13T11:00,1,80\n2015-03-13T12:00,x,80\n");
        ADD_FAILURE();
    } catch (const ErreurEntrée& e) {
        EXPECT_NE(std::string(e.what()).find("station.csv:4:2: températureMoyAir \"x\" is not a number"),
                  std::string::npos)
            << e.what();
    }
    try {
        lire("Export\n2015-03-13T11:00,1,80\n");
        ADD_FAILURE();
    } catch (const ErreurEntrée& e) {
        EXPECT_NE(std::string(e.what()).find("station.csv:2:2: row has 3 cells, the header 1"),
                  std::string::npos)
            << e.what();
    }
}

// Monthly exports of one station, given with --join: one station whose season is the whole
// file's, an hour both files hold with the same values taken once; one they hold with different
// values refused naming both, and nothing written.
TEST_F(DispositionsFichiers, JoinedPeriodsMakeOneStationAndOverlapsMustAgree) {
    const std::string saison = std::string(QEL_DONNEES) + "/NY_Ithaca_13_E-2022-hourly.csv";
    const std::string texte = Lire(saison);
    const std::size_t juin = texte.find("\n2022-06-01T00:00:00") + 1, entête = texte.find('\n') + 1;
    const std::size_t veille = texte.rfind("\n2022-05-31T23:00:00") + 1;
    const std::string premier = fichier("mois/a.csv", texte.substr(0, juin));
    // the second begins one hour early: the same hour, the same values
    const std::string second = fichier("mois/b.csv", texte.substr(0, entête) + texte.substr(veille));
    const auto entier = Lancer({"season", saison, "--out", (dossier / "entier").string(), "--no-html"});
    const auto joint =
        Lancer({"season", "--join", premier, second, "--out", (dossier / "joint").string(), "--no-html"});
    ASSERT_EQ(entier.code, 0) << entier.erreurs;
    ASSERT_EQ(joint.code, 0) << joint.erreurs;
    std::size_t tables = 0;
    for (const auto& f : std::filesystem::directory_iterator(dossier / "entier")) {
        const std::string nom = f.path().filename().string();
        if (nom.rfind("cls", 0) != 0) continue;  // the events and notes name the station
        ++tables;
        EXPECT_EQ(Lire((dossier / "joint" / nom).string()), Lire(f.path().string())) << nom;
    }
    EXPECT_GT(tables, 10u);

    // the shared hour with another temperature
    std::string autre = texte.substr(0, entête) + texte.substr(veille);
    const std::size_t cellule = autre.find(',', entête) + 1;
    autre.replace(cellule, autre.find(',', cellule) - cellule, "30.5");
    const std::string différent = fichier("mois/c.csv", autre);
    const auto refus =
        Lancer({"season", "--join", premier, différent, "--out", (dossier / "refus").string()});
    EXPECT_EQ(refus.code, 2);
    EXPECT_TRUE(
        refus.contient("the files overlap with different values: 2022-05-31T23:00:00 is also in " + premier))
        << refus.erreurs;
    EXPECT_TRUE(refus.contient("there and 30.5 here")) << refus.erreurs;
    EXPECT_FALSE(std::filesystem::exists(dossier / "refus"));
    // convert joins them alike
    EXPECT_EQ(Lancer({"convert", premier, différent, "--out", (dossier / "o.csv").string()}).code, 2);
}

// A day without any hour is named on the page beside each degree-day class whose season holds
// it, as the summary names it, and beside no other class.
TEST_F(DispositionsFichiers, AMissingDayIsNamedOnThePageBesideEachDegreeDayClass) {
    const std::string texte = Lire(std::string(QEL_DONNEES) + "/NY_Ithaca_13_E-2022-hourly.csv");
    std::string sans;
    for (std::size_t i = 0; i < texte.size();) {
        const std::size_t f = texte.find('\n', i) + 1;
        const std::string_view l(texte.data() + i, f - i);
        // 27 May, labelled by the end of its hours: 27 May 01:00 to 28 May 00:00
        if (!(l.rfind("2022-05-27T", 0) == 0 && l.rfind("2022-05-27T00", 0) != 0) &&
            l.rfind("2022-05-28T00", 0) != 0)
            sans += l;
        i = f;
    }
    const std::string f = fichier("trous.csv", sans);
    const auto r =
        Lancer({"season", f, "--site", "42.44,-76.25,-5", "--lang", "en", "--out", (dossier / "r").string()});
    ASSERT_EQ(r.code, 0) << r.erreurs;
    const std::string page = Lire((dossier / "r" / "rapport.html").string());
    const auto article = [&](const std::string& classe) {
        const std::size_t début = page.find("<article class=\"classe\" id=\"" + classe + "\">");
        EXPECT_NE(début, std::string::npos) << classe;
        return début == std::string::npos ? std::string()
                                          : page.substr(début, page.find("</article>", début) - début);
    };
    const std::string ligne = "27 May 2022 missing: stages after it may be late by a day";
    for (const char* classe : {"clsHoplocampe", "clsCarpocapseDJ", "clsPhénoMcIntoshDJ"})
        EXPECT_NE(article(classe).find(ligne), std::string::npos) << classe;
    // the scald season begins in August; the scab models sum no degree-days
    for (const char* classe : {"clsÉchaudureSuperficiel", "clsTavelureMills"})
        EXPECT_EQ(article(classe).find("missing: stages"), std::string::npos) << classe;
}
