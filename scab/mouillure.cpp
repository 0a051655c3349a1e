#include "scab/mouillure.hpp"

#include <string>

#include "frame/calendrier.hpp"
#include "frame/numerique.hpp"

namespace QEL_Vimbo10 {

void OuvrirPériode(PériodeMouillure& w, const HeureMouillure& h) {
    const int16_t débutPluie = h.débutPluieHeureMinute;
    if (Heure(h.dateHeure) * 100 == débutPluie) {
        w.début = AjoutDate("n", -30, h.dateHeure);  // no minute given: the middle of the hour
    } else {
        const int minute = débutPluie % 100;  // truncating: the sign of the dividend
        if (minute < 0 || minute > 59)
            throw Erreur(err::argumentInvalide,
                         "Invalid procedure call or argument: débutPluieHeureMinute(" +
                             std::to_string(h.indice) + ") = " + std::to_string(débutPluie) +
                             " at the rain hour that opens a wetness period: its minute part " +
                             std::to_string(minute) + " lies outside 0 to 59");
        w.début = AjoutDate("n", minute - 60, h.dateHeure);
    }
    // The first hour counts for the fraction of it that was wet, its temperature weighted by it.
    const float d = VersSingle(static_cast<double>(DifférenceMinutes(w.début, h.dateHeure)) / 60, "duration");
    const float Σ = VersSingle(static_cast<double>(h.températureMoyAir) * d, "temperature sum");
    const float p =
        VersSingle(h.précipitations, "rainfall");  // an infinite reading is an overflow, not a total
    w.Commencer(d, Σ, p);
}

void FermerPériode(PériodeMouillure& w) {
    w.début = Date{};
    w.état = 0;
    w.RemettreÀZéro();
    w.M = w.V = 0;
}

bool RègleMouillure2::HeureDansPériode(PériodeMouillure& w, const HeureMouillure& h) {
    if (EstHeurePluie(h.précipitations) || h.humiditéRelative >= 90) {
        w.humide = 1;
        HeureHumide(w, h);
        return false;
    }
    if (w.humide == 1 && h.humiditéRelative > 85) {
        HeureHumide(w, h);
        return false;
    }
    w.humide = 0;
    w.heuresSèches = Suivant(w.heuresSèches);
    return w.heuresSèches >= heuresSèchesFermeture;
}

namespace {

// Wetness durations as polynomials in T with Single coefficients, and the range each is held in.
struct Polynôme {
    float c0, c1, c2, c3, c4, bas, haut;
};
constexpr Polynôme polynômes[4] = {
    {48.5791f, -7.68328f, 0.547908f, -0.0187149f, 0.000258277f, 6, 41},  // L1, minimum infection
    {75.405f, -15.9827f, 1.53963f, -0.0674053f, 0.00109111f, 9, 48},     // L2, light
    {110.385f, -24.2933f, 2.422f, -0.10903f, 0.00179597f, 12, 72},       // L3, moderate
    {135.612f, -27.111f, 2.62758f, -0.118063f, 0.00196179f, 18, 96},     // L4, severe
};

float durée(const Polynôme& c, double t, double t2, double t3, double t4) {
    float L = VersSingle((c.c2 * t2 + (c.c1 * t + c.c0)) + c.c3 * t3 + c.c4 * t4, "wetness duration");
    if (L > c.haut)
        L = c.haut;
    else if (L < c.bas)
        L = c.bas;
    return L;
}

// Ratios in extended precision, stored as Single.
float versSingle(long double v) {
    return VersSingle(static_cast<double>(static_cast<float>(v)), "infection value");
}

}  // namespace

DuréesInfection Durées(float T) {
    // The powers of T in double precision: T² is exact (T has 24 significant bits), T³ and
    // T⁴ = T² · T² take one rounding each, so each is the correctly rounded power.
    const double t = T, t2 = t * t, t3 = t2 * t, t4 = t2 * t2;
    return {durée(polynômes[0], t, t2, t3, t4), durée(polynômes[1], t, t2, t3, t4),
            durée(polynômes[2], t, t2, t3, t4), durée(polynômes[3], t, t2, t3, t4)};
}

float ValeurInfection(float D, const DuréesInfection& L) {
    using X = long double;
    if (D < L.L1) return versSingle(X{D} / L.L1);
    if (D == L.L1) return 1;
    if (L.L1 < D && D < L.L2) return versSingle(1 + (X{D} - L.L1) / (X{L.L2} - L.L1));
    if (D == L.L2) return 2;
    if (L.L2 < D && D < L.L3) return versSingle(2 + (X{D} - L.L2) / (X{L.L3} - L.L2));
    if (D == L.L3) return 3;
    if (L.L3 < D && D < L.L4) return versSingle(3 + (X{D} - L.L3) / (X{L.L4} - L.L3));
    return 4;  // D ≥ L4
}

void CoterPériode(PériodeMouillure& w) {
    if (w.D == 0) {
        // Outside a period: M = 0 and V = 0 / L1 = 0, whatever the durations.
        w.M = 0;
        w.V = 0;
        return;
    }
    if (w.D > 0) w.M = VersSingle(static_cast<double>(w.S) / w.D, "mean temperature");
    const float T = w.M > 25 ? 25.0f : w.M;  // no lower limit
    w.V = ValeurInfection(w.D, Durées(T));
}

}  // namespace QEL_Vimbo10
