// Probit to percentage: the standard normal distribution function, as the ascospore maturation
// uses it, evaluated by its Taylor series on a bounded probit,
//     Φ(z) = 1/2 + 1/√(2π) · Σ_{n=0}^{25} (−1)^n z^(2n+1) / (2^n (2n+1) n!),   z = probit − 5,
// with the factorial, every term and the running sum held in single precision, and the probit
// held within 1.9098 to 8.719 (0.1 % to 99.99 %).
//
// ProbitEnPourcentage is that evaluation written straight out. The engine runs once per hour
// of a season, and the 26 double-precision powers of that evaluation cost about a microsecond,
// so the engine uses ProbitRapide, which gives the same Single bit for bit, far cheaper.
#pragma once

#include <array>
#include <cstdint>
#include <limits>

namespace QEL_Vimbo10 {

inline constexpr int nombreTermesProbit = 26;
inline constexpr float probitMin = 1.9098f;
inline constexpr float probitMax = 8.719f;

// The straightforward evaluation.
void ProbitEnPourcentage(float probit, float& résultat);

// The steps both evaluations share, so that they agree by construction wherever they meet.
namespace probit {
// The probit held within its limits, compared in single precision.
inline float Borner(float probit) noexcept {
    float x = probit;
    if (probitMin > x) x = probitMin;
    if (x > probitMax) x = probitMax;
    return x;
}
// Denominator of term n, 2^n · (2n + 1) · n!, with the Single factorial n!.
double Dénominateur(int n, float factorielle);
// Term n, (−1)^n z^(2n+1) / denominator, its powers in double precision, stored as Single.
float Terme(float z, int n, double dénominateur);
// The percentage from the Single sum of the series.
float Pourcentage(float somme);
}  // namespace probit

// The same values as ProbitEnPourcentage, an order of magnitude cheaper: the working value of
// one engine call (it keeps the last bounded probit and its result, since the bounded probit
// stays put for long runs of hours: below 0 °C, and for the rest of the season once the
// maturation passes 99.99 %).
class ProbitRapide {
  public:
    ProbitRapide();
    float operator()(float probit);

    // How many terms had to be evaluated with the straightforward powers (for the tests).
    int64_t TermesDirects() const noexcept { return termesDirects_; }

  private:
    float série(float z);

    std::array<double, nombreTermesProbit> dénominateurs_;  // as the straightforward series forms them
    std::array<double, nombreTermesProbit> facteurs_;       // (−1)^n / denominator, rounded
    float dernierX_ = std::numeric_limits<float>::quiet_NaN();
    float dernierRésultat_ = 0;
    int64_t termesDirects_ = 0;
};

// ProbitEnPourcentage as a function object, for an engine that evaluates straight.
struct ProbitDirect {
    float operator()(float p) const {
        float r;
        ProbitEnPourcentage(p, r);
        return r;
    }
};

}  // namespace QEL_Vimbo10
