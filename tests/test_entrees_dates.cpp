// Dates on the time line around the midnights next to the origin (30 December 1899): a time
// that rounds to a midnight is that midnight, on both sides of the origin, not two days before.
#include <gtest/gtest.h>

#include "frame/calendrier.hpp"
#include "frame/date.hpp"
#include "saison/releves.hpp"

namespace {

using namespace QEL_Vimbo10;

TEST(DatesÀMinuit, ATimeBackToMidnightIsThatMidnight) {
    struct Cas {
        const char* intervalle;
        double nombre;
        Date depuis;
        const char* attendu;
    } cas[] = {
        // the opening of a wetness period an hour before 01:00: −6.9e-18 on the time line
        {"n", -60, DateHeure(1899, 12, 30, 1), "1899-12-30T00:00:00"},
        {"h", -1, DateHeure(1899, 12, 30, 1), "1899-12-30T00:00:00"},
        {"s", -1, DateHeure(1899, 12, 30, 0, 0, 1), "1899-12-30T00:00:00"},
        {"n", -60, DateHeure(1899, 12, 29, 1), "1899-12-29T00:00:00"},
        {"n", -30, DateHeure(1899, 12, 29, 0, 30), "1899-12-29T00:00:00"},
        {"n", -1, DateHeure(1899, 12, 28, 0, 1), "1899-12-28T00:00:00"},
        {"n", 60, DateHeure(1899, 12, 29, 23), "1899-12-30T00:00:00"},
        {"n", -61, DateHeure(1899, 12, 30, 1), "1899-12-29T23:59:00"},
        {"d", -1, DateHeure(1899, 12, 31, 0), "1899-12-30T00:00:00"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.intervalle) + " " + std::to_string(c.nombre) + " from " +
                     FormatISO(c.depuis));
        EXPECT_EQ(FormatISO(AjouterIntervalle(c.intervalle, c.nombre, c.depuis)), c.attendu);
        // the routine the models call (days, months, minutes) rebuilds its result from the fields
        if (std::string("dmn").find(c.intervalle) != std::string::npos) {
            EXPECT_EQ(FormatISO(AjoutDate(c.intervalle, c.nombre, c.depuis)), c.attendu);
        }
    }
}

// Every minute of the days around the origin, moved by minutes and hours: the same instant as the
// seconds give.
TEST(DatesÀMinuit, MinutesAroundTheOriginLandOnTheirInstant) {
    const int64_t début = qel_saison::Secondes(1899, 12, 26, 0, 0, 0), fin = qel_saison::Secondes(1900, 1, 3, 0, 0, 0);
    int fautes = 0;
    for (int64_t t = début; t < fin && fautes < 5; t += 60) {
        const Date d = qel_saison::DateDuCalendrier(t);
        for (int k : {-1, -30, -60, -61, -1440, 1, 60}) {
            const std::string obtenu = FormatISO(AjoutDate("n", k, d)),
                              attendu = qel_saison::TexteSecondes(t + k * 60);
            if (obtenu != attendu) {
                ++fautes;
                ADD_FAILURE() << FormatISO(d) << " + " << k << " min: " << obtenu << ", not " << attendu;
            }
        }
    }
}

}  // namespace
