#include "scab/probit.hpp"

#include <cmath>

#include "frame/numerique.hpp"

namespace QEL_Vimbo10 {

namespace probit {

double Dénominateur(int n, float factorielle) {
    return std::pow(2.0, n) * (2 * n + 1) * static_cast<double>(factorielle);
}

float Terme(float z, int n, double dénominateur) {
    return VersSingle((std::pow(-1.0, n) * std::pow(static_cast<double>(z), 2 * n + 1)) / dénominateur,
                      "probit term");
}

float Pourcentage(float somme) {
    // 6.283185308 stands for 2π, with these digits.
    return VersSingle((1.0 / std::sqrt(6.283185308) * somme + 0.5) * 100.0, "percentage");
}

}  // namespace probit

void ProbitEnPourcentage(float probit, float& résultat) {
    const float x = probit::Borner(probit);
    const float z = VersSingle(static_cast<double>(x) - 5.0, "probit");
    float somme = 0, f = 0;
    for (int16_t n = 0; n < nombreTermesProbit; n = Suivant(n)) {
        f = n == 0 ? 1.0f : VersSingle(static_cast<double>(f) * n, "factorial");  // n!, in single precision
        AjouterSingle(somme, probit::Terme(z, n, probit::Dénominateur(n, f)));
    }
    résultat = probit::Pourcentage(somme);
}

// Where the time goes in the straightforward evaluation is its 26 calls of pow. The fast one
// forms the powers by multiplying by z², which is exact (z has 24 significant bits), so that
// z^(2n+1) carries at most n roundings, and multiplies by (−1)^n / denominator: its quotient q̃
// lies within 28 roundings (28 · 2^−53 < 2^−48) of the exact quotient. The straightforward
// quotient q lies within pow's error plus one rounding of it; the C library's pow is good to
// about one unit in the last place (2^−52), far inside 2^−41. So q lies in q̃ · [1 − 2^−40,
// 1 + 2^−40], and since rounding to Single is monotone, when both ends of that interval round
// to the same Single, so does q: that Single is the term. Otherwise (about once in 30,000 terms)
// the term is evaluated the straightforward way. The Single sum is then formed in the same
// order; adding two Singles in single precision gives exactly the double sum rounded to Single
// (double has more than twice the Single precision plus two bits), as the straightforward sum
// does. Below the normal range of double the interval argument no longer holds, but there both
// quotients are far below the smallest Single and round to a zero of the same sign.
namespace {
constexpr double marge = 0x1p-40;
}

ProbitRapide::ProbitRapide() {
    float f = 0;
    for (int n = 0; n < nombreTermesProbit; ++n) {
        f = n == 0 ? 1.0f : VersSingle(static_cast<double>(f) * n, "factorial");
        dénominateurs_[static_cast<std::size_t>(n)] = probit::Dénominateur(n, f);
        facteurs_[static_cast<std::size_t>(n)] =
            (n % 2 == 0 ? 1.0 : -1.0) / dénominateurs_[static_cast<std::size_t>(n)];
    }
}

float ProbitRapide::série(float z) {
    const double z1 = z, z2 = z1 * z1;
    double puissance = z1;  // z^(2n+1)
    float somme = 0;
    for (int n = 0; n < nombreTermesProbit; ++n) {
        const double q = puissance * facteurs_[static_cast<std::size_t>(n)];
        const float bas = static_cast<float>(q * (1.0 - marge)), haut = static_cast<float>(q * (1.0 + marge));
        float terme = bas;
        if (bas != haut) [[unlikely]] {
            terme = probit::Terme(z, n, dénominateurs_[static_cast<std::size_t>(n)]);
            ++termesDirects_;
        }
        somme += terme;
        puissance *= z2;
    }
    return somme;
}

float ProbitRapide::operator()(float probit) {
    const float x = probit::Borner(probit);
    if (x == dernierX_) return dernierRésultat_;
    const float z = VersSingle(static_cast<double>(x) - 5.0, "probit");
    const float résultat = probit::Pourcentage(série(z));
    dernierX_ = x;
    dernierRésultat_ = résultat;
    return résultat;
}

}  // namespace QEL_Vimbo10
