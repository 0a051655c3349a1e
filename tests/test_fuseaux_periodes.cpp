// The zone rules as vimbo reads them from a zone's own file: the periods of a
// clock (offset, daylight-saving time, first and next instants), past the file's last transition
// by its rule; what a local time is on a clock; names that are no zone of the database. And the
// clock of a converted file, read with the period in force kept, against each row asked alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dossier_temporaire.hpp"
#include "saison/module_fuseaux.hpp"
#include "vimbo_test.hpp"

namespace {

constexpr int64_t h = 3600;

const void* zone(const char* nom) {
    const void* z = qel_fuseau_zone(nom);
    EXPECT_NE(z, nullptr) << nom << ": " << qel_fuseau_raison();
    return z;
}

TEST(FuseauxPériodes, ThePeriodInForceWithItsEndsInBothHemispheresAndPastTheLastTransition) {
    struct Cas {
        const char* zone;
        int64_t instant, début, fin;
        int32_t décalage;
        bool été;
    };
    const Cas cas[] = {
        // summer 2022 in New York: from 13 March 07:00 UTC to 6 November 06:00 UTC
        {"America/New_York", 1656676800, 1647154800, 1667714400, -4 * h, true},
        // the winter after it, to 12 March 2023
        {"America/New_York", 1672531200, 1667714400, 1678604400, -5 * h, false},
        // southern summer over the new year
        {"Australia/Sydney", 1641038400, 1633190400, 1648915200, 11 * h, true},
        // 2100: past the transitions any file lists, by the zone's rule
        {"America/New_York", 4118083200, 4108690800, 4129250400, -4 * h, true},
        {"Australia/Sydney", 4103654400, 4094726400, 4110451200, 11 * h, true},
        {"Europe/Paris", 4118083200, 4109878800, 4128627600, 2 * h, true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.zone) + " at " + std::to_string(c.instant));
        int64_t début = 0, fin = 0;
        int32_t décalage = 0, été = 0;
        ASSERT_EQ(qel_fuseau_intervalle(zone(c.zone), c.instant, &début, &fin, &décalage, &été), 0);
        EXPECT_EQ(début, c.début);
        EXPECT_EQ(fin, c.fin);
        EXPECT_EQ(décalage, c.décalage);
        EXPECT_EQ(été != 0, c.été);
    }
    // a clock that no longer changes: its last period has no end
    int64_t début = 0, fin = 0;
    int32_t décalage = 0, été = 0;
    ASSERT_EQ(qel_fuseau_intervalle(zone("Asia/Kolkata"), 4118083200, &début, &fin, &décalage, &été), 0);
    EXPECT_EQ(décalage, 5 * h + 1800);
    EXPECT_EQ(fin, INT64_MAX);
    EXPECT_EQ(été, 0);
}

TEST(FuseauxPériodes, ALocalTimeIsOneInstantNoneOrTwo) {
    struct Cas {
        int64_t local;  // New York's clock, as seconds since 1970 of its face
        int32_t résultat, premier, second;
    };
    const Cas cas[] = {
        {1656676800, 0, -4 * h, -4 * h},  // 1 July 2022 12:00
        {1647138600, 1, -5 * h, -4 * h},  // 13 March 2022 02:30: the hour sprung over
        {1647135000, 0, -5 * h, -5 * h},  // 01:30 before it
        {1647142200, 0, -4 * h, -4 * h},  // 03:30 after it
        {1667698200, 2, -4 * h, -5 * h},  // 6 November 2022 01:30: daylight time, then standard
        {1667701800, 0, -5 * h, -5 * h},  // 02:30, once
        {4129234200, 2, -4 * h, -5 * h},  // 7 November 2100 01:30, by the rule
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.local);
        int32_t r = -1, p = 0, s = 0;
        ASSERT_EQ(qel_fuseau_lecture(zone("America/New_York"), c.local, &r, &p, &s), 0);
        EXPECT_EQ(r, c.résultat);
        EXPECT_EQ(p, c.premier);
        if (r != 0) {
            EXPECT_EQ(s, c.second);
        }
    }
}

TEST(FuseauxPériodes, NamesOutsideTheDatabaseAndFilesThatAreNoZoneAreRefused) {
    for (const char* nom : {"Mars/Olympus", "../../../etc/passwd", "/etc/localtime", "", "America//New_York",
                            "America/New York", "America/./New_York", "America", "zone.tab", "tzdata.zi"}) {
        SCOPED_TRACE(nom);
        EXPECT_EQ(qel_fuseau_zone(nom), nullptr);
        EXPECT_STRNE(qel_fuseau_raison(), "");
    }
    // the same zone asked twice is the same, read once
    EXPECT_EQ(qel_fuseau_zone("Europe/Paris"), qel_fuseau_zone("Europe/Paris"));
}

// Every local hour of two years and a half on a zone's clock (northern and southern summers, a
// zone at UTC in winter), but the hours sprung over, with the repeated hour twice: converted,
// each is the standard time of its instant.
TEST(FuseauxPériodes, AConvertedClockKeepsItsPeriodsAndIsEachRowsStandardTime) {
    const auto texte = [](int64_t t) {
        const int64_t jours = t / 86400, s = t % 86400;
        // civil date from days since 1970 (t is after 1970 here)
        int64_t z = jours + 719468;
        const int64_t ère = z / 146097, je = z - ère * 146097;
        const int64_t ae = (je - je / 1460 + je / 36524 - je / 146096) / 365;
        const int64_t ja = je - (365 * ae + ae / 4 - ae / 100), mp = (5 * ja + 2) / 153;
        const int64_t j = ja - (153 * mp + 2) / 5 + 1, m = mp < 10 ? mp + 3 : mp - 9,
                      a = ae + ère * 400 + (m <= 2);
        char b[96];
        std::snprintf(b, sizeof b, "%04lld-%02lld-%02lldT%02lld:00:00", static_cast<long long>(a),
                      static_cast<long long>(m), static_cast<long long>(j), static_cast<long long>(s / 3600));
        return std::string(b);
    };
    for (const char* nom : {"America/New_York", "Australia/Sydney", "Europe/London"}) {
        SCOPED_TRACE(nom);
        const void* z = zone(nom);
        std::ostringstream csv;
        csv << "dateHeure,températureMoyAir\n";
        std::vector<int64_t> attendus;  // each row's standard time, read from its instant alone
        // from 1 January 2021 05:00 UTC, hour by hour in UTC
        for (int64_t utc = 1609477200; utc < 1609477200 + 913 * 86400; utc += h) {
            int64_t début, fin;
            int32_t décalage, été;
            ASSERT_EQ(qel_fuseau_intervalle(z, utc, &début, &fin, &décalage, &été), 0);
            int32_t normal = décalage;
            if (été) {
                int32_t e2;
                ASSERT_EQ(qel_fuseau_intervalle(z, début - 1, &début, &fin, &normal, &e2), 0);
            }
            csv << texte(utc + décalage) << "," << (utc % 41) << "\n";
            attendus.push_back(utc + normal);
        }
        DossierTemporaire d;
        const std::string entrée = d.Fichier("local.csv", csv.str()),
                          sortie = (d.Chemin() / "lst.csv").string();
        const auto r = vimbo_test::Lancer({"convert", entrée, "--tz", nom, "--out", sortie});
        ASSERT_EQ(r.code, 0) << r.erreurs;
        std::ifstream f(sortie);
        std::string ligne;
        std::getline(f, ligne);
        std::size_t k = 0;
        for (; std::getline(f, ligne) && k < attendus.size(); ++k)
            ASSERT_EQ(ligne.substr(0, 19), texte(attendus[k])) << "row " << k + 1;
        EXPECT_EQ(k, attendus.size());
    }
}

}  // namespace
