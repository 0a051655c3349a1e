// The automation date: a Double counting days since 30 December 1899 00:00, the fraction
// being the time of day. Before the origin the whole part counts days back and the fraction
// still runs forward within that day (−1.25 is 29 December 1899 06:00).
// Calendar arithmetic on it (fields to the nearest second, dates built from fields, adding
// days, months or minutes, differences in minutes); years outside 100 to 9999 are error 5.
#pragma once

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
Date DepuisLinéaire(double jours) noexcept;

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

// Whether d is a finite time within the calendar, taken on the time line.
bool DateValide(Date d) noexcept;

// Year, month, day, hour, minute and second, the time of day taken to the nearest second.
// A date outside the calendar (or not finite) is error 5.
ChampsDate Décomposer(Date d);

// The date of (année, mois, jour) at 00:00; month and day may run over (month 13 is January
// of the next year, day 0 the last day of the month before). Outside the calendar: error 5.
Date DateSérie(int64_t année, int64_t mois, int64_t jour);
// The fraction of a day of (heure, minute, seconde).
double TempsSérie(int64_t heure, int64_t minute, int64_t seconde);
// The date and time of the six fields.
Date DateHeure(int64_t année, int64_t mois, int64_t jour, int64_t heure = 0, int64_t minute = 0,
               int64_t seconde = 0);

int32_t Heure(Date d);
int32_t Minute(Date d);

// Calendar addition: "yyyy" years, "m" months (to the last day of a shorter month), "d" days,
// "h" hours, "n" minutes, "s" seconds. Any other code, or a result outside the calendar, is error 5.
Date AjouterIntervalle(const std::string& intervalle, double nombre, Date d);

// Number of minute boundaries from a to b (negative when b is earlier).
int64_t DifférenceMinutes(Date a, Date b);

// "YYYY-MM-DDTHH:MM:SS"; a date outside the calendar is error 5.
std::string FormatISO(Date d);

}  // namespace QEL_Vimbo10
