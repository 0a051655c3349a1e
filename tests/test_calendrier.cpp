// Automation dates and the calendar helpers of the hourly models.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>

#include "frame/calendrier.hpp"
#include "frame/date.hpp"
#include "frame/statut.hpp"
#include "saison/texte.hpp"

using namespace QEL_Vimbo10;

namespace {

// Shorthand for the tables below, with the time left at midnight when not given. It goes through
// DateHeure, so most expected values rest on that function, and the first test pins it to raw
// serial numbers.
Date D(int a, int mo, int j, int h = 0, int mi = 0, int s = 0) {
    return DateHeure(a, mo, j, h, mi, s);
}

TEST(Date, SerialNumbersFollowTheAutomationOrigin) {
    EXPECT_EQ(D(1899, 12, 30).valeur, 0.0);
    EXPECT_EQ(D(1900, 1, 1).valeur, 2.0);
    // Whole part is the day, fraction the time: 6 h is 6/24 = 0.25.
    EXPECT_EQ(D(2022, 3, 1, 6).valeur, 44621.25);
    // Before the origin the fraction still runs forward within the day.
    EXPECT_EQ(D(1899, 12, 29, 6).valeur, -1.25);
    // Below zero the whole part and the fraction are read separately: -1.25 is day -1 (29
    // December) plus 0.25 of a day, 6 h. Rounding down instead would give day -2 and 18 h.
    const ChampsDate c = Décomposer(Date{-1.25});
    EXPECT_EQ(c.jour, 29);
    EXPECT_EQ(c.heure, 6);
}

TEST(Date, FieldsAreReadToTheNearestSecond) {
    // 23:59:59.6 rounds up to the next midnight, so the carry has to reach the day: 2 May 0 h, not
    // 1 May with 24 hours or 60 seconds.
    const ChampsDate c = Décomposer(Date{D(2022, 5, 1, 23, 59, 59).valeur + 0.6 / 86400});
    EXPECT_EQ(c.mois, 5);
    EXPECT_EQ(c.jour, 2);
    EXPECT_EQ(c.heure, 0);
    EXPECT_EQ(c.seconde, 0);
}

// Every day of the calendar, both ways (the fields at noon, the date back from them, the day of
// the year) against the civil calendar counted from the origin, and the half second that
// rounds up at a day's end.
TEST(Date, EveryDayOfTheCalendarIsTheCivilDay) {
    using namespace std::chrono;
    const sys_days origine = year{1899} / December / 30;
    int écarts = 0;
    for (sys_days j = year{100} / January / 1; j <= year{9999} / December / 31; j += days{1}) {
        const year_month_day ymd{j};
        const auto n = static_cast<double>((j - origine).count());
        // n counts days in a straight line from the origin, which differs from the serial number
        // before it: for n = -1, noon is -0.5 on the line but -1.5 as a serial.
        const Date d = DepuisLinéaire(n + 0.5);  // noon
        const ChampsDate c = Décomposer(d);
        const bool pareil = c.année == static_cast<int>(ymd.year()) &&
                            c.mois == static_cast<int>(static_cast<unsigned>(ymd.month())) &&
                            c.jour == static_cast<int>(static_cast<unsigned>(ymd.day())) && c.heure == 12 &&
                            DateSérie(c.année, c.mois, c.jour).valeur == DepuisLinéaire(n).valeur &&
                            JourJulien(d) == (j - sys_days{ymd.year() / January / 1}).count() + 1;
        // Each mismatch is counted, but only the first five are printed, so a systematic error
        // does not flood the output. The total is checked after the loop.
        if (!pareil && ++écarts <= 5) ADD_FAILURE() << "day " << n;
    }
    EXPECT_EQ(écarts, 0);
    // 23:59:59.5 is the next midnight; a hair less is 23:59:59; the last day's is out of range.
    const ChampsDate minuit = Décomposer(Date{D(2024, 2, 28).valeur + 86399.5 / 86400});
    // 2024 is a leap year, so the carry from 28 February stops at the 29th instead of reaching 1
    // March.
    EXPECT_EQ((std::array{minuit.mois, minuit.jour, minuit.heure, minuit.seconde}),
              (std::array{2, 29, 0, 0}));
    const ChampsDate avant = Décomposer(Date{std::nextafter(D(2024, 2, 28).valeur + 86399.5 / 86400, 0.0)});
    EXPECT_EQ((std::array{avant.jour, avant.heure, avant.seconde}), (std::array{28, 23, 59}));
    // 0.9e-5 of a day is about 0.78 s, past the half second that rounds up.
    EXPECT_THROW((void)Heure(Date{dateMax + 0.9e-5}), Erreur);
}

TEST(Date, OutsideTheCalendarIsError5) {
    // The first two values lie one day outside each end of the calendar, 1 January 100 and 31
    // December 9999. NaN compares false with every bound, so a range check must be written to
    // refuse it.
    for (double v : {-657435.0, 2958466.0, 1e300, std::nan("")}) {
        try {
            (void)Décomposer(Date{v});
            ADD_FAILURE() << v;
        } catch (const Erreur& e) {
            EXPECT_EQ(e.numéro(), err::argumentInvalide) << v;
        }
    }
}

TEST(JourJulien, CountsDaysFromTheFirstOfJanuary) {
    // The time of day must not change the count, even before the origin. 29 February 2000 is 31 +
    // 29 = 60, and 29 December 1899 is 365 - 2 = 363.
    struct Cas {
        Date d;
        int16_t attendu;
    } cas[] = {{D(2001, 1, 1, 23), 1},     {D(2000, 2, 29), 60},      {D(2001, 12, 31), 365},
               {D(2004, 12, 31, 12), 366}, {D(1899, 12, 29, 6), 363}, {D(100, 1, 1), 1}};
    for (const auto& c : cas) EXPECT_EQ(JourJulien(c.d), c.attendu) << FormatISO(c.d);
}

TEST(AjoutDate, AddsDaysMonthsAndMinutesOnAWholeSecond) {
    // A month step keeps the day or falls back to the month's last one: 31 January gives 28 or 29
    // February. The start is rounded to a whole second, so 0.4 s is dropped and 0.6 s becomes one
    // second, even when nothing is added.
    struct Cas {
        const char* intervalle;
        double nombre;
        Date depuis, attendu;
    } cas[] = {
        {"m", 1, D(2001, 1, 31), D(2001, 2, 28)},
        {"m", 1, D(2004, 1, 31), D(2004, 2, 29)},
        {"m", 1, D(2001, 6, 30, 14), D(2001, 7, 30, 14)},
        {"m", -1, D(2001, 3, 31, 5), D(2001, 2, 28, 5)},
        {"d", -4, D(2001, 5, 3), D(2001, 4, 29)},
        {"n", -30, D(2001, 5, 3, 10), D(2001, 5, 3, 9, 30)},
        {"n", -30, D(2001, 5, 3, 0, 10), D(2001, 5, 2, 23, 40)},
        {"n", 90, D(2001, 12, 31, 23), D(2002, 1, 1, 0, 30)},
        {"d", 1, Date{D(2001, 5, 3, 10).valeur + 0.4 / 86400}, D(2001, 5, 4, 10)},
        {"n", 0, Date{D(2001, 5, 3, 10).valeur + 0.6 / 86400}, D(2001, 5, 3, 10, 0, 1)},
        {"d", 1, Date{-1.25}, D(1899, 12, 30, 6)},
    };
    for (const auto& c : cas)
        EXPECT_EQ(AjoutDate(c.intervalle, c.nombre, c.depuis), c.attendu)
            << c.intervalle << " " << c.nombre << " " << FormatISO(c.depuis);
}

TEST(AjoutDate, UnknownIntervalOrResultOutsideTheCalendarIsError5) {
    struct Cas {
        const char* intervalle;
        double nombre;
        Date depuis;
    } cas[] = {{"x", 1, D(2001, 1, 1)},  {"yyyy", 1, D(2001, 1, 1)},         {"d", 1, D(9999, 12, 31)},
               {"m", -1, D(100, 1, 15)}, {"n", std::nan(""), D(2001, 1, 1)}, {"d", 1, Date{1e20}}};
    // Caught by hand rather than with EXPECT_THROW, because the error number matters as well as
    // the type.
    for (const auto& c : cas) {
        try {
            (void)AjoutDate(c.intervalle, c.nombre, c.depuis);
            ADD_FAILURE() << c.intervalle << " " << c.nombre;
        } catch (const Erreur& e) {
            EXPECT_EQ(e.numéro(), err::argumentInvalide) << c.intervalle;
        }
    }
}

TEST(DifférenceMinutes, CountsMinuteBoundaries) {
    EXPECT_EQ(DifférenceMinutes(D(2022, 5, 1, 9, 30), D(2022, 5, 1, 10)), 30);
    EXPECT_EQ(DifférenceMinutes(D(2022, 5, 1, 10), D(2022, 4, 30, 23, 59)), -601);
    // One second apart, yet the minute changes from 30 to 31, so the result is 1: seconds are
    // ignored, not rounded.
    EXPECT_EQ(DifférenceMinutes(D(2022, 5, 1, 9, 30, 59), D(2022, 5, 1, 9, 31, 0)), 1);
}

TEST(LireDate, AcceptsTheThreeFormsAndRefusesImpossibleDates) {
    EXPECT_EQ(qel_saison::LireDate("2022-03-01T06:00:00"), D(2022, 3, 1, 6));
    EXPECT_EQ(qel_saison::LireDate("2022-03-01 06:30"), D(2022, 3, 1, 6, 30));
    EXPECT_EQ(qel_saison::LireDate("2022-03-01"), D(2022, 3, 1));
    // In order: a day and a month that do not exist, hour 24, fields without leading zeros, a year
    // before 100, and plain text.
    for (const char* mauvais :
         {"2022-02-30", "2022-13-01", "2022-03-01T24:00:00", "2022-3-1", "0099-01-01", "hier"})
        EXPECT_FALSE(qel_saison::LireDate(mauvais)) << mauvais;
}

}  // namespace
