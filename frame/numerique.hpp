// Checked arithmetic of the models: 16-bit counters, Single values stored back after every
// step, double-precision formulas whose floating-point faults become errors, never NaN.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "frame/statut.hpp"

namespace QEL_Vimbo10 {

[[noreturn]] inline void ErreurDépassement(const std::string& quoi) {
    throw Erreur(err::dépassement, "Overflow: " + quoi);
}

// Narrowing to a 16-bit Integer; a value outside −32768..32767 is error 6.
inline int16_t VersEntier(int64_t v) {
    if (v < INT16_MIN || v > INT16_MAX) ErreurDépassement(std::to_string(v) + " does not fit in an Integer");
    return static_cast<int16_t>(v);
}

// Next value of a 16-bit counter.
inline int16_t Suivant(int16_t v) {
    return VersEntier(int64_t{v} + 1);
}

inline int32_t VersLong(int64_t v) {
    if (v < INT32_MIN || v > INT32_MAX) ErreurDépassement(std::to_string(v) + " does not fit in a Long");
    return static_cast<int32_t>(v);
}

// A double result that must be finite; infinity or NaN is error 6.
inline double Fini(double v, const char* quoi = "result") {
    if (!std::isfinite(v)) ErreurDépassement(std::string(quoi) + " is not a finite number");
    return v;
}

// Storing a double into a Single: rounds to nearest; beyond the float range, or not finite, is error 6.
// The models store every step this way, so the way that succeeds is one test, inline: a value
// below the midpoint between the largest Single and 2^128 rounds to a finite Single; anything
// else (from that midpoint on, infinite, NaN) is the error.
// The error is kept out of line, so that the test alone is inlined into the models' loops.
[[noreturn, gnu::noinline, gnu::cold]] inline void ErreurSingle(double v, const char* quoi) {
    if (!std::isfinite(v)) ErreurDépassement(std::string(quoi) + " is not a finite number");
    ErreurDépassement(std::string(quoi) + " exceeds the Single range");
}
inline float VersSingle(double v, const char* quoi = "Single result") {
    if (std::fabs(v) < 0x1.ffffffp+127) [[likely]]
        return static_cast<float>(v);
    ErreurSingle(v, quoi);
}

// Single running total: the sum is formed and stored back as a Single.
inline void AjouterSingle(float& total, float valeur) {
    total = VersSingle(static_cast<double>(total) + static_cast<double>(valeur), "running total");
}

inline double Diviser(double a, double b) {
    if (b == 0.0) throw Erreur(err::divisionParZéro, "Division by zero");
    return Fini(a / b, "quotient");
}

inline double Exp(double x) {
    return Fini(std::exp(x), "exponential");
}

inline double Racine(double x) {
    if (!(x >= 0.0))
        throw Erreur(err::argumentInvalide,
                     "Invalid procedure call or argument: square root of a negative number");
    return std::sqrt(x);
}

inline double Log(double x) {
    if (!(x > 0.0))
        throw Erreur(err::argumentInvalide,
                     "Invalid procedure call or argument: logarithm of a number not above 0");
    return std::log(x);
}

inline double Sin(double x) {
    return Fini(std::sin(Fini(x, "sine argument")), "sine");
}

// Real power x^y: a negative base with a fractional exponent is error 5, zero to a negative
// power division by zero, anything non-finite an overflow.
inline double Puissance(double x, double y) {
    if (x < 0.0 && std::trunc(y) != y)
        throw Erreur(err::argumentInvalide,
                     "Invalid procedure call or argument: negative base with a fractional exponent");
    if (x == 0.0 && y < 0.0) throw Erreur(err::divisionParZéro, "Division by zero: zero to a negative power");
    return Fini(std::pow(x, y), "power");
}

}  // namespace QEL_Vimbo10
