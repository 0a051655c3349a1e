/*
 * Builds dates from fields, shifts them by an interval, counts the minutes between them and prints
 * them. Sums are made on the time line: VersLinéaire, the change, then DepuisLinéaire, so that
 * dates before the origin follow the same arithmetic as later ones. Fields come from Décomposer
 * and are therefore rounded to the nearest second.
 */
#include "frame/date.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "frame/statut.hpp"

namespace QEL_Vimbo10 {
void ErreurHorsCalendrier(const char* quoi) {
    throw Erreur(err::argumentInvalide, std::string("Invalid procedure call or argument: ") + quoi +
                                            " outside the years 100 to 9999");
}

// The fields are not limited to a clock's range: 06:00:00 gives 0.25, and 30 hours give 1.25.
double TempsSérie(int64_t heure, int64_t minute, int64_t seconde) {
    return static_cast<double>(heure * 3600 + minute * 60 + seconde) / 86400.0;
}

Date DateHeure(int64_t année, int64_t mois, int64_t jour, int64_t heure, int64_t minute, int64_t seconde) {
    const Date j = DateSérie(année, mois, jour);
    // Added on the time line, so hours past 24 move the day. For 29 December 1899 06:00, −1 + 0.25
    // = −0.75, stored as −1.25.
    const Date r = DepuisLinéaire(VersLinéaire(j) + TempsSérie(heure, minute, seconde));
    if (!DateValide(r)) ErreurHorsCalendrier("date");
    return r;
}

Date AjouterIntervalle(const std::string& intervalle, double nombre, Date d) {
    if (!std::isfinite(nombre))
        throw Erreur(err::argumentInvalide,
                     "Invalid procedure call or argument: number of intervals is not finite");
    if (!DateValide(d)) ErreurHorsCalendrier("date");
    double unité = 0;
    if (intervalle == "d" || intervalle == "y" || intervalle == "w")
        unité = 1.0;
    else if (intervalle == "h")
        unité = 1.0 / 24.0;
    else if (intervalle == "n")
        unité = 1.0 / 1440.0;
    else if (intervalle == "s")
        unité = 1.0 / 86400.0;
    else if (intervalle == "ww")
        unité = 7.0;
    else if (intervalle == "m" || intervalle == "q" || intervalle == "yyyy") {
        const int64_t parUnité = intervalle == "m" ? 1 : intervalle == "q" ? 3 : 12;
        const double n = std::trunc(nombre);
        // Checked before the cast to int64_t, which is undefined for a double too large for it.
        if (std::fabs(n) > 120000.0) ErreurHorsCalendrier("result");
        const ChampsDate c = Décomposer(d);
        const int64_t totalMois = int64_t{c.année} * 12 + (c.mois - 1) + static_cast<int64_t>(n) * parUnité;
        // Division rounded down, so that m stays within 1 to 12 even below zero: totalMois −1
        // gives a = −1 and m = 12.
        const int64_t a = totalMois >= 0 ? totalMois / 12 : -((11 - totalMois) / 12);
        const int64_t m = totalMois - a * 12 + 1;
        if (a < 100 || a > 9999) ErreurHorsCalendrier("result");
        using namespace std::chrono;
        const unsigned dernier = static_cast<unsigned>(year_month_day_last{
            year{static_cast<int>(a)}, month_day_last{month{static_cast<unsigned>(
                                           m)}}}.day());
        // A day the target month lacks becomes its last day: 31 January plus one month is 28 or 29
        // February.
        const int64_t j = std::min<int64_t>(c.jour, dernier);
        const double temps = VersLinéaire(d) - std::floor(VersLinéaire(d));
        return DepuisLinéaire(VersLinéaire(DateSérie(a, m, j)) + temps);
    } else {
        throw Erreur(err::argumentInvalide,
                     "Invalid procedure call or argument: unknown interval \"" + intervalle + "\"");
    }
    const double r = VersLinéaire(d) + std::trunc(nombre) * unité;
    // A rough test with a day's margin, before the conversion; DateValide then applies the exact
    // limits.
    if (!std::isfinite(r) || r < dateMin - 1 || r > dateMax + 1) ErreurHorsCalendrier("result");
    const Date résultat = DepuisLinéaire(r);
    if (!DateValide(résultat)) ErreurHorsCalendrier("result");
    return résultat;
}

// Counts minutes begun, not elapsed time: 10:00:59 to 10:01:00 is 1, while 10:00:00 to 10:00:59 is
// 0.
int64_t DifférenceMinutes(Date a, Date b) {
    if (!DateValide(a) || !DateValide(b)) ErreurHorsCalendrier("date");
    const auto minutes = [](Date d) {
        const ChampsDate c = Décomposer(d);
        const int64_t jours =
            static_cast<int64_t>(std::floor(VersLinéaire(DateSérie(c.année, c.mois, c.jour))));
        return jours * 1440 + c.heure * 60 + c.minute;
    };
    return minutes(b) - minutes(a);
}

std::string FormatISO(Date d) {
    const ChampsDate c = Décomposer(d);
    char b[19];
    // Writes v from right to left in exactly n digits, padding with zeros: year 100 becomes 0100.
    const auto chiffres = [&](int pos, int n, int v) {
        for (int k = n - 1; k >= 0; --k, v /= 10) b[pos + k] = static_cast<char>('0' + v % 10);
    };
    chiffres(0, 4, c.année);
    b[4] = '-', b[7] = '-', b[10] = 'T', b[13] = ':', b[16] = ':';
    chiffres(5, 2, c.mois);
    chiffres(8, 2, c.jour);
    chiffres(11, 2, c.heure);
    chiffres(14, 2, c.minute);
    chiffres(17, 2, c.seconde);
    return std::string(b, sizeof b);
}

}  // namespace QEL_Vimbo10
