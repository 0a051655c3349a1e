#include "frame/date.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "frame/statut.hpp"

namespace QEL_Vimbo10 {
namespace {

using namespace std::chrono;

// 30 December 1899 on the civil day count of std::chrono (days since 1 January 1970).
constexpr int64_t origine = -25569;

[[noreturn]] void horsCalendrier(const char* quoi) {
    throw Erreur(err::argumentInvalide, std::string("Invalid procedure call or argument: ") + quoi +
                                            " outside the years 100 to 9999");
}

int64_t jourCivil(int64_t année, int64_t mois, int64_t jour) {
    // Months running over move the year; days running over move along the day count.
    int64_t m0 = mois - 1;
    int64_t a = année + (m0 >= 0 ? m0 / 12 : -((11 - m0) / 12));
    m0 -= (a - année) * 12;
    if (a < 100 || a > 9999) horsCalendrier("date");
    const year_month_day ymd{year{static_cast<int>(a)}, month{static_cast<unsigned>(m0 + 1)},
                             std::chrono::day{1}};
    return sys_days{ymd}.time_since_epoch().count() - origine + (jour - 1);
}

}  // namespace

bool DateValide(Date d) noexcept {
    const double l = VersLinéaire(d);
    return std::isfinite(l) && l >= dateMin && l < dateMax + 1e-5;
}

Date DepuisLinéaire(double l) noexcept {
    if (l >= 0) return Date{l};
    const double jours = std::floor(l);
    const double fraction = l - jours;
    return Date{jours - fraction};
}

ChampsDate Décomposer(Date d) {
    if (!DateValide(d)) horsCalendrier("date");
    const double l = VersLinéaire(d);
    int64_t jours = static_cast<int64_t>(std::floor(l));
    int64_t secondes = std::llround((l - static_cast<double>(jours)) * 86400.0);
    if (secondes >= 86400) {
        secondes -= 86400;
        ++jours;
    }
    const year_month_day ymd{sys_days{std::chrono::days{jours + origine}}};
    const int a = static_cast<int>(ymd.year());
    if (a < 100 || a > 9999) horsCalendrier("date");
    return {a,
            static_cast<int32_t>(static_cast<unsigned>(ymd.month())),
            static_cast<int32_t>(static_cast<unsigned>(ymd.day())),
            static_cast<int32_t>(secondes / 3600),
            static_cast<int32_t>(secondes / 60 % 60),
            static_cast<int32_t>(secondes % 60)};
}

Date DateSérie(int64_t année, int64_t mois, int64_t jour) {
    if (jour < -4000000 || jour > 4000000 || mois < -200000 || mois > 200000) horsCalendrier("date");
    const int64_t j = jourCivil(année, mois, jour);
    if (j < dateMin || j > dateMax) horsCalendrier("date");
    return DepuisLinéaire(static_cast<double>(j));
}

double TempsSérie(int64_t heure, int64_t minute, int64_t seconde) {
    return static_cast<double>(heure * 3600 + minute * 60 + seconde) / 86400.0;
}

Date DateHeure(int64_t année, int64_t mois, int64_t jour, int64_t heure, int64_t minute, int64_t seconde) {
    const Date j = DateSérie(année, mois, jour);
    const Date r = DepuisLinéaire(VersLinéaire(j) + TempsSérie(heure, minute, seconde));
    if (!DateValide(r)) horsCalendrier("date");
    return r;
}

int32_t Heure(Date d) {
    return Décomposer(d).heure;
}
int32_t Minute(Date d) {
    return Décomposer(d).minute;
}

Date AjouterIntervalle(const std::string& intervalle, double nombre, Date d) {
    if (!std::isfinite(nombre))
        throw Erreur(err::argumentInvalide,
                     "Invalid procedure call or argument: number of intervals is not finite");
    if (!DateValide(d)) horsCalendrier("date");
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
        if (std::fabs(n) > 120000.0) horsCalendrier("result");
        const ChampsDate c = Décomposer(d);
        const int64_t totalMois = int64_t{c.année} * 12 + (c.mois - 1) + static_cast<int64_t>(n) * parUnité;
        const int64_t a = totalMois >= 0 ? totalMois / 12 : -((11 - totalMois) / 12);
        const int64_t m = totalMois - a * 12 + 1;
        if (a < 100 || a > 9999) horsCalendrier("result");
        const unsigned dernier = static_cast<unsigned>(year_month_day_last{
            year{static_cast<int>(a)}, month_day_last{month{static_cast<unsigned>(
                                           m)}}}.day());
        const int64_t j = std::min<int64_t>(c.jour, dernier);
        const double temps = VersLinéaire(d) - std::floor(VersLinéaire(d));
        return DepuisLinéaire(VersLinéaire(DateSérie(a, m, j)) + temps);
    } else {
        throw Erreur(err::argumentInvalide,
                     "Invalid procedure call or argument: unknown interval \"" + intervalle + "\"");
    }
    const double r = VersLinéaire(d) + std::trunc(nombre) * unité;
    if (!std::isfinite(r) || r < dateMin - 1 || r > dateMax + 1) horsCalendrier("result");
    const Date résultat = DepuisLinéaire(r);
    if (!DateValide(résultat)) horsCalendrier("result");
    return résultat;
}

int64_t DifférenceMinutes(Date a, Date b) {
    if (!DateValide(a) || !DateValide(b)) horsCalendrier("date");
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
