/*
 * Holds the degree-day formulas and the argument checks meant to run before them. The formulas do
 * not validate anything themselves: finite temperatures and L ≤ U are the caller's duty. They
 * differ in how they picture temperature within the day and in how they count heat beyond the
 * thresholds.
 */
#include "siblings/formules.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "frame/statut.hpp"

namespace QEL_Calculs {

using QEL_Vimbo10::Erreur;
namespace err = QEL_Vimbo10::err;

bool TempératureAdmise(double t) {
    // NaN fails both comparisons, so it is refused too.
    return t >= -273.15 && t <= 1000.0;
}

void VérifierArguments(double M, double m, double L, double U) {
    if (!std::isfinite(M) || !std::isfinite(m))
        throw Erreur(err::argumentInvalide,
                     "Invalid procedure call or argument: temperature is not a finite number");
    if (!TempératureAdmise(M) || !TempératureAdmise(m))
        throw Erreur(err::argumentInvalide,
                     "Invalid procedure call or argument: temperature outside −273.15 to 1000 °C");
    if (!std::isfinite(L) || !std::isfinite(U))
        throw Erreur(err::argumentInvalide,
                     "Invalid procedure call or argument: threshold is not a finite number");
    if (L > U)
        throw Erreur(err::argumentInvalide, "Invalid procedure call or argument: lower threshold " +
                                                std::to_string(L) + " above upper threshold " +
                                                std::to_string(U));
}

double SinusSimple(double M, double m, double L, double U) {
    // The two temperatures may arrive reversed; the geometry below needs M ≥ m.
    if (m > M) std::swap(m, M);
    constexpr double pi = std::numbers::pi;
    const double a = (M + m) / 2, b = (M - m) / 2;
    if (m >= U) return U - L;
    if (M <= L) return 0;
    if (L <= m && M <= U) return a - L;
    // Past the two early returns M > L and m < U, so b is above zero wherever it divides. For M =
    // 20, m = 0, L = 10 and U = 30, t1 = 0 and the result is 10 / π, about 3.18.
    if (m < L && M <= U) {
        const double t1 = std::asin((L - a) / b);
        return ((a - L) * (pi / 2 - t1) + b * std::cos(t1)) / pi;
    }
    if (L <= m && M > U) {
        const double t2 = std::asin((U - a) / b);
        return ((a - L) * (t2 + pi / 2) + (U - L) * (pi / 2 - t2) - b * std::cos(t2)) / pi;
    }
    const double t1 = std::asin((L - a) / b), t2 = std::asin((U - a) / b);
    return ((a - L) * (t2 - t1) + b * (std::cos(t1) - std::cos(t2)) + (U - L) * (pi / 2 - t2)) / pi;
}

double Moyenne(double M, double m, double L, double U) {
    // M = 20, m = 0, L = 10 and U = 30 give 10 − 10 = 0, since the minimum is not raised to L.
    return std::max(0.0, (std::min(M, U) + std::min(m, U)) / 2 - L);
}

double MoyenneModifiée(double M, double m, double L, double U) {
    // Raising the minimum to L turns a day of 20 and 0 with L = 10 into (20 + 10) / 2 − 10 = 5.
    return (std::clamp(M, L, U) + std::clamp(m, L, U)) / 2 - L;
}

namespace {
// Over a day whose temperature runs evenly through [m, M], the mean of (T − L) on the
// temperatures between lo and hi (lo ≥ L), as a share of the whole day.
double partTriangle(double M, double m, double lo, double hi, double L) {
    lo = std::max(lo, m);
    hi = std::min(hi, M);
    if (hi <= lo) return 0;
    return ((hi - L) * (hi - L) - (lo - L) * (lo - L)) / (2 * (M - m));
}
}  // namespace

double TriangleSimple(double M, double m, double L, double U) {
    if (m > M) std::swap(m, M);
    if (M == m) return std::clamp(M, L, U) - L;
    // Time above U counts as U − L. With M = 40, m = 20, L = 10 and U = 30 the band gives 7.5 and
    // the upper half of the day 10, so 17.5 in all.
    const double auDessus = M > U ? (U - L) * (M - std::max(m, U)) / (M - m) : 0.0;
    return partTriangle(M, m, L, U, L) + auDessus;
}

double TriangleVertical(double M, double m, double L, double U) {
    if (m > M) std::swap(m, M);
    // Constant temperature is settled here because partTriangle divides by M − m; above U it
    // yields 0, in line with the cut-off.
    if (M == m) return (M > L && M <= U) ? M - L : 0.0;
    return partTriangle(M, m, L, U, L);
}

}  // namespace QEL_Calculs
