// The clock of a station file without --tz: a lone missing hour is a gap, whatever night it
// falls in, and only a clock that also repeats an hour is refused as a local clock; a file
// convert wrote (on standard time) always gives the season of the direct run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dossier_temporaire.hpp"
#include "saison/releves.hpp"
#include "vimbo_test.hpp"

namespace fs = std::filesystem;
using vimbo_test::Lancer;

namespace {

const std::string enTête =
    "dateHeure,températureMoyAir,températureMaxAir,températureMinAir,humiditéRelative,précipitations,"
    "débutPluieHeureMinute,radiationSolaire,températureSol5cm,codeDonnée\n";

// The row of an instant (seconds since 1970 UTC) on a clock showing `local`: weather that
// depends on the instant only, so that every reading of the same hour is the same weather.
std::string rangée(int64_t utc, int64_t local) {
    const double jour = static_cast<double>(utc) / 86400.0, heure = std::fmod(jour, 1.0);
    const double t =
        8 + 12 * std::sin((jour - 19100) / 365.0 * 6.2832) + 6 * std::sin((heure - 0.4) * 6.2832);
    const bool pluie = static_cast<int64_t>(jour) % 5 == 0 && heure > 0.2 && heure < 0.6;
    char l[160];
    std::snprintf(l, sizeof l, "%s,%.1f,%.1f,%.1f,%.0f,%s,,%.0f,%.1f,\n",
                  qel_saison::TexteSecondes(local).c_str(), t, t + 0.6, t - 0.6,
                  pluie ? 97.0 : 70 + 20 * heure, pluie ? "0.8" : "0",
                  std::max(0.0, 800 * std::sin((heure - 0.25) * 6.2832)), t - 1);
    return l;
}

struct Horloge {
    const char* zone;
    int32_t normal;                    // the standard offset (s)
    int64_t débutÉté, finÉté;          // daylight-saving time in 2022, UTC
    const char* heureNocturneEnlevée;  // a reading the logger lost, in the night of a Sunday
};

// A year of hourly readings on a zone's local clock (2022, daylight-saving time included), as a
// logger that kept one reading of the repeated autumn hour and lost one other hour writes them.
std::string annéeLocale(const Horloge& h) {
    std::string t = enTête;
    const int64_t début = qel_saison::Secondes(2022, 1, 1, 0, 0, 0),
                  fin = qel_saison::Secondes(2023, 1, 1, 0, 0, 0);
    int64_t dernière = INT64_MIN;
    for (int64_t utc = début; utc < fin; utc += 3600) {
        const int64_t local = utc + h.normal + (utc >= h.débutÉté && utc < h.finÉté ? 3600 : 0);
        if (local <= dernière) continue;  // the repeated hour, read once
        dernière = local;
        if (qel_saison::TexteSecondes(local).substr(0, 16) == h.heureNocturneEnlevée) continue;
        t += rangée(utc, local);
    }
    return t;
}

class Horloges : public AvecDossierTemporaire {};

TEST_F(Horloges, AConvertedLocalClockGivesTheSeasonOfTheDirectRun) {
    using qel_saison::Secondes;
    const Horloge horloges[] = {
        {"Europe/Paris", 3600, Secondes(2022, 3, 27, 1, 0, 0), Secondes(2022, 10, 30, 1, 0, 0),
         "2022-09-04T01:00"},
        {"America/New_York", -5 * 3600, Secondes(2022, 3, 13, 7, 0, 0), Secondes(2022, 11, 6, 6, 0, 0),
         "2022-10-02T02:00"},
    };
    for (const Horloge& h : horloges) {
        SCOPED_TRACE(h.zone);
        const std::string nom = std::string(h.zone).substr(std::string(h.zone).find('/') + 1);
        const std::string source = fichier(nom + ".csv", annéeLocale(h)),
                          converti = (dossier / "normal" / (nom + ".csv")).string();  // the same station name
        fs::create_directories(dossier / "normal");
        auto r = Lancer({"convert", source, "--out", converti, "--tz", h.zone});
        ASSERT_EQ(r.code, 0) << r.erreurs;
        r = Lancer(
            {"season", source, "--tz", h.zone, "--out", (dossier / (nom + "-direct")).string(), "--no-html"});
        ASSERT_EQ(r.code, 0) << r.erreurs;
        r = Lancer({"season", converti, "--out", (dossier / (nom + "-converti")).string(), "--no-html"});
        ASSERT_EQ(r.code, 0) << r.erreurs;
        EXPECT_EQ(r.erreurs.find("daylight-saving"), std::string::npos)
            << "a file on standard time has no clock to change: " << r.erreurs;
        std::size_t fichiers = 0;
        for (const auto& e : fs::directory_iterator(dossier / (nom + "-direct"))) {
            if (e.path().extension() != ".csv") continue;
            ++fichiers;
            EXPECT_EQ(vimbo_test::Lire(e.path()),
                      vimbo_test::Lire(dossier / (nom + "-converti") / e.path().filename()))
                << e.path().filename();
        }
        EXPECT_GT(fichiers, 5u);
    }
}

TEST_F(Horloges, OnlyAClockThatRepeatsAnHourIsRefusedAsALocalClock) {
    std::string dixMinutes;  // 00:10 to 01:50, then 03:00 to 05:00
    for (int m = 10; m <= 300; m += 10)
        if (m < 120 || m >= 180)
            dixMinutes += qel_saison::TexteSecondes(qel_saison::Secondes(2022, 3, 13, 0, m, 0)) + "\n";
    struct Cas {
        const char* nom;
        std::string lignes;
        int code;
        const char* message;  // in the faults, or in the notes
    } cas[] = {
        // New York springs forward over 02:00 on 13 March 2022, Paris on 27 March, Sydney on
        // 2 October; an hour missing there on a standard-time clock is a gap like any other
        {"the hour New York skips",
         "2022-03-13T00:00\n2022-03-13T01:00\n2022-03-13T03:00\n2022-03-13T04:00\n", 0,
         "1 missing hour(s): 2022-03-13T02:00 (1 h)"},
        {"the hour Paris skips", "2022-03-27T01:00\n2022-03-27T03:00\n", 0,
         "as that of Europe/Paris does): --tz ZONE reads a file on a local clock"},
        {"the hour Sydney skips", "2022-10-02T01:00\n2022-10-02T03:00\n", 0,
         "the hour missing before 2022-10-02T03:00 is the one a clock springing forward"},
        {"an hour of an autumn Sunday night",
         "2022-10-30T00:00\n2022-10-30T01:00\n2022-10-30T03:00\n2022-10-30T04:00\n", 0,
         "1 missing hour(s): 2022-10-30T02:00 (1 h)"},
        {"ten-minute rows over the hour New York skips", dixMinutes, 0, "(as that of America/New_York does)"},
        // the repeated hour of autumn, with or without the skipped one of spring
        {"spring and autumn",
         "2022-03-13T01:00\n2022-03-13T03:00\n2022-11-06T00:00\n2022-11-06T01:00\n"
         "2022-11-06T01:00\n2022-11-06T02:00\n",
         2,
         ":6:1: timestamp 2022-11-06T01:00:00 repeated: the clock seems to fall back from daylight-saving"},
    };
    for (Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        std::string t = "dateHeure,températureMoyAir\n", lignes = c.lignes;
        for (std::size_t a = 0, b; (b = lignes.find('\n', a)) != std::string::npos; a = b + 1)
            t += lignes.substr(a, b - a) + ",12\n";
        const auto r = Lancer(
            {"season", fichier("s.csv", t), "--out", (dossier / "s").string(), "--no-html", "--lang", "en"});
        EXPECT_EQ(r.code, c.code) << r.erreurs;
        EXPECT_TRUE(r.contient(c.message)) << r.erreurs;
    }
    // a gap that is not exactly the hour a clock skips says nothing of clocks
    const auto r = Lancer(
        {"season", fichier("t.csv", "dateHeure,températureMoyAir\n2022-03-13T00:00,1\n2022-03-13T03:00,1\n"),
         "--out", (dossier / "t").string(), "--no-html", "--lang", "en"});
    EXPECT_EQ(r.code, 0) << r.erreurs;
    EXPECT_FALSE(r.contient("springing forward")) << r.erreurs;
}

}  // namespace
