// Daily degree-day formulas of the calculators, in double precision. M and m are the day's
// maximum and minimum (swapped when m > M), L and U the lower and upper thresholds.
#pragma once

namespace QEL_Calculs {

// The shape every formula below shares: (M, m, L, U) to the day's degree-days.
using Formule = double (*)(double M, double m, double L, double U);

// Single sine with horizontal cut-off at U (Baskerville & Emin 1969; Zalom et al. 1983).
double SinusSimple(double M, double m, double L, double U);
// Average method with horizontal cut-off: max(0, (min(M,U) + min(m,U))/2 − L).
double Moyenne(double M, double m, double L, double U);
// Modified average: both extremes held within [L, U] before averaging.
double MoyenneModifiée(double M, double m, double L, double U);
// Single triangle (the day's temperatures spread evenly between m and M), horizontal cut-off.
double TriangleSimple(double M, double m, double L, double U);
// Single triangle with vertical cut-off: time above U counts nothing.
double TriangleVertical(double M, double m, double L, double U);

// An air temperature a station can have recorded: from absolute zero (−273.15 °C) to 1000 °C.
// Readings beyond are sensor faults or missing-value markers (−9999, ±3.4e38), and on them the
// single sine loses all precision (a day from −1.7e38 to 20 °C came to 3.3e21 degree-days).
bool TempératureAdmise(double t);

// Checks the arguments every formula shares: finite temperatures within the range above,
// finite thresholds, L ≤ U (error 5 otherwise, as an Erreur of the frame).
void VérifierArguments(double M, double m, double L, double U);

}  // namespace QEL_Calculs
