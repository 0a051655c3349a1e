// The automation date: a Double counting days since 30 December 1899 00:00, the fraction
// being the time of day. Before the origin the whole part counts days back and the fraction
// still runs forward within that day (−1.25 is 29 December 1899 06:00).
// Calendar arithmetic on it (fields to the nearest second, dates built from fields, adding
// days, months or minutes, differences in minutes); years outside 100 to 9999 are error 5.
#pragma once

#include <chrono>
#include <cmath>
#include <compare>
#include <cstdint>
#include <string>

namespace QEL_Vimbo10 {

struct Date {
    double valeur = 0.0;

    constexpr Date() = default;
    constexpr explicit Date(double v) : valeur(v) {}

    // Dates compare in the order of time, not of the stored number: before the origin the
    // number falls as the time of day rises (−1.25, 06:00, is later than −1.0, midnight), and
    // −0.5 is the same moment as 0.5. NaN is unordered.
    friend std::partial_ordering operator<=>(Date a, Date b) noexcept;
    friend bool operator==(Date a, Date b) noexcept;
};

// The day count since the origin as a straight time line (days, fraction forward in time):
// lets dates before 30 December 1899 be added, subtracted and compared like later ones. The
// stored number of a date from the origin on is already that; before it, the fraction is
// mirrored within its day (exactly: the day and the fraction share the number's precision).
// Infinities and NaN stay as they are.
inline double VersLinéaire(Date d) noexcept {
    if (!(d.valeur < 0) || std::isinf(d.valeur)) return d.valeur;
    const double jours = std::trunc(d.valeur);
    return jours - (d.valeur - jours);
}
// A time that the calendar rounds to the next midnight (within half a second of it, as
// calendrier::Arrondir takes the second) is stored as that midnight: mirrored, its fraction of
// almost 1 (or 1 itself, when l − jours rounds, just below the origin) would be taken off the
// whole day before it, two days back.
inline Date DepuisLinéaire(double l) noexcept {
    if (l >= 0) return Date{l};
    const double jours = std::floor(l);
    const double fraction = l - jours;
    if (fraction * 86400.0 >= 86399.5) return Date{jours + 1.0};
    return Date{jours - fraction};
}

inline std::partial_ordering operator<=>(Date a, Date b) noexcept {
    return VersLinéaire(a) <=> VersLinéaire(b);
}
inline bool operator==(Date a, Date b) noexcept {
    return VersLinéaire(a) == VersLinéaire(b);
}

struct ChampsDate {
    int32_t année, mois, jour, heure, minute, seconde;
};

// Earliest and latest dates of the calendar: 1 January 100 and 31 December 9999 23:59:59,
// on the time line (the hours of 1 January 100 are stored below dateMin).
inline constexpr double dateMin = -657434.0;
inline constexpr double dateMax = 2958465.99999;

// A date outside the calendar: error 5 (quoi says which: "date", "result").
[[noreturn, gnu::cold]] void ErreurHorsCalendrier(const char* quoi);

namespace calendrier {

// The proleptic Gregorian calendar of the standard library, on whole days since the origin.
// 30 December 1899 is day −25,569 of its count (days since 1 January 1970).
inline constexpr int64_t origine1970 = -25569;

// Days since the origin of 1 (mois) (année), month 1 to 12.
constexpr int64_t JoursDepuisOrigine(int64_t année, int64_t mois) noexcept {
    using namespace std::chrono;
    const sys_days j{year{static_cast<int>(année)} / month{static_cast<unsigned>(mois)} / 1};
    return j.time_since_epoch().count() - origine1970;
}

struct JourCivil {
    int32_t année, mois, jour;
};

// The civil day of a day count since the origin.
constexpr JourCivil DepuisJours(int64_t jours) noexcept {
    using namespace std::chrono;
    const year_month_day c{sys_days{days{jours + origine1970}}};
    return {static_cast<int32_t>(c.year()), static_cast<int32_t>(static_cast<unsigned>(c.month())),
            static_cast<int32_t>(static_cast<unsigned>(c.day()))};
}

// First and last whole days of the calendar: 1 January 100 and 31 December 9999.
inline constexpr int64_t premierJour = -657434, dernierJour = 2958465;

// Whole days and seconds of a valid date, the time of day taken to the nearest second (half a
// second up); a time that rounds to midnight is the next day. Out of the calendar: error 5.
struct JourEtSeconde {
    int64_t jours, secondes;
};

}  // namespace calendrier

// Whether d is a finite time within the calendar, taken on the time line.
inline bool DateValide(Date d) noexcept {
    const double l = VersLinéaire(d);
    return std::isfinite(l) && l >= dateMin && l < dateMax + 1e-5;
}

namespace calendrier {

inline JourEtSeconde Arrondir(Date d) {
    if (!DateValide(d)) ErreurHorsCalendrier("date");
    const double l = VersLinéaire(d);
    int64_t jours = static_cast<int64_t>(std::floor(l));
    // x is in [0, 86400): rounding half away from zero is the whole part, plus one when the
    // (exact) fraction left is half or more.
    const double x = (l - static_cast<double>(jours)) * 86400.0;
    int64_t secondes = static_cast<int64_t>(x);
    if (x - static_cast<double>(secondes) >= 0.5) ++secondes;
    if (secondes >= 86400) {
        secondes -= 86400;
        ++jours;
    }
    if (jours < premierJour || jours > dernierJour) ErreurHorsCalendrier("date");
    return {jours, secondes};
}

}  // namespace calendrier

// Year, month, day, hour, minute and second, the time of day taken to the nearest second.
// A date outside the calendar (or not finite) is error 5.
inline ChampsDate Décomposer(Date d) {
    const calendrier::JourEtSeconde js = calendrier::Arrondir(d);
    const calendrier::JourCivil c = calendrier::DepuisJours(js.jours);
    return {c.année,
            c.mois,
            c.jour,
            static_cast<int32_t>(js.secondes / 3600),
            static_cast<int32_t>(js.secondes / 60 % 60),
            static_cast<int32_t>(js.secondes % 60)};
}

// The date of (année, mois, jour) at 00:00; month and day may run over (month 13 is January
// of the next year, day 0 the last day of the month before). Outside the calendar: error 5.
inline Date DateSérie(int64_t année, int64_t mois, int64_t jour) {
    if (jour < -4000000 || jour > 4000000 || mois < -200000 || mois > 200000) ErreurHorsCalendrier("date");
    // Months running over move the year; days running over move along the day count.
    int64_t m0 = mois - 1;
    const int64_t a = année + (m0 >= 0 ? m0 / 12 : -((11 - m0) / 12));
    m0 -= (a - année) * 12;
    if (a < 100 || a > 9999) ErreurHorsCalendrier("date");
    const int64_t j = calendrier::JoursDepuisOrigine(a, m0 + 1) + (jour - 1);
    if (j < calendrier::premierJour || j > calendrier::dernierJour) ErreurHorsCalendrier("date");
    return DepuisLinéaire(static_cast<double>(j));
}
// The fraction of a day of (heure, minute, seconde).
double TempsSérie(int64_t heure, int64_t minute, int64_t seconde);
// The date and time of the six fields.
Date DateHeure(int64_t année, int64_t mois, int64_t jour, int64_t heure = 0, int64_t minute = 0,
               int64_t seconde = 0);

inline int32_t Heure(Date d) {
    return static_cast<int32_t>(calendrier::Arrondir(d).secondes / 3600);
}
inline int32_t Minute(Date d) {
    return static_cast<int32_t>(calendrier::Arrondir(d).secondes / 60 % 60);
}

// Calendar addition: "yyyy" years, "m" months (to the last day of a shorter month), "d" days,
// "h" hours, "n" minutes, "s" seconds. Any other code, or a result outside the calendar, is error 5.
Date AjouterIntervalle(const std::string& intervalle, double nombre, Date d);

// Number of minute boundaries from a to b (negative when b is earlier).
int64_t DifférenceMinutes(Date a, Date b);

// "YYYY-MM-DDTHH:MM:SS"; a date outside the calendar is error 5.
std::string FormatISO(Date d);

}  // namespace QEL_Vimbo10
