/*
 * Writes JSON by appending to one string, with no tree of values in between. The caller supplies
 * the braces as raw text and follows each key with one value, so the order of calls is what makes
 * the result well formed. Strings and dates share one escaping routine, and Singles share one
 * formatter that goes through their shortest decimal.
 */
#include "cli/json_run.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <variant>

#include "saison/csv.hpp"
#include "saison/texte.hpp"

// Numbers are written by the library's own formatter, as its dump() writes them, without a json
// value per number; it is not part of the library's public interface, so the version it was
// checked with is held here (scripts/paquets.txt says why).
static_assert(NLOHMANN_JSON_VERSION_MAJOR == 3 && NLOHMANN_JSON_VERSION_MINOR == 11,
              "cli/json_run.cpp uses nlohmann::detail::to_chars of nlohmann-json 3.11");

namespace vimbo {

using namespace qel_saison;

using namespace QEL_Vimbo10;

// For the Single 0.1 the text is "0.1", so m = 1 and e = -1, and 1 / 10 gives the double 0.1.
// Widening the Single itself would carry its binary error into the printed digits.
char* ÉcrireSingleJSON(char* b, char* fin, float v) {
    // Both zeros compare equal to 0, so the sign bit chooses the text.
    if (v == 0) return std::copy_n(std::signbit(v) ? "-0.0" : "0.0", std::signbit(v) ? 4 : 3, b);
    char décimal[64];
    const char* const finDécimal = std::to_chars(décimal, décimal + sizeof décimal, v).ptr;
    // The digits are read without the sign, which is put back from v at the end.
    const char* const début = décimal + (décimal[0] == '-');
    // The decimal as m·10^e: with m below 2^53 and |e| at most 22 both are exact doubles, so
    // one product or quotient is the correctly rounded reading of the decimal.
    uint64_t m = 0;
    // Leading zeros count too, so this may exceed the significant digits but is not less; 15 at
    // most keeps m below 10^15, and so below 2^53.
    int chiffres = 0;
    const char* p = début;
    for (; p < finDécimal && *p != 'e'; ++p)
        if (*p != '.') m = m * 10 + static_cast<uint64_t>(*p - '0'), ++chiffres;
    const char* const point = std::find(début, p, '.');
    // Each digit after the point lowers the exponent by one. For "1.2345e-05", m = 12345 and e =
    // -4; the written exponent then makes it -9, and x = 12345 / 1e9.
    int e = point == p ? 0 : -static_cast<int>(p - point - 1);
    if (p < finDécimal) {
        int exposant = 0;
        std::from_chars(p + 2, finDécimal, exposant);  // after the sign std::to_chars always writes
        e += p[1] == '-' ? -exposant : exposant;
    }
    static constexpr double p10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                     1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    double x = 0;
    // A negative power is a division because 10^-e is exact while its inverse is not. Outside
    // these limits, as for 1e-30, from_chars does the correctly rounded reading.
    if (chiffres <= 15 && e >= -22 && e <= 22)
        x = e < 0 ? static_cast<double>(m) / p10[-e] : static_cast<double>(m) * p10[e];
    else
        std::from_chars(début, finDécimal, x);
    return nlohmann::detail::to_chars(b, fin, std::signbit(v) ? -x : x);
}

// Leaves the buffer just after the colon, so the next call must write the value.
JsonRun& JsonRun::Clé(std::string_view nom, bool première) {
    if (!première) t_ += ',';
    Chaîne(nom);
    t_ += ':';
    return *this;
}

void JsonRun::Chaîne(std::string_view s) {
    // Checked before anything is appended. The temporary value is built only for bad text, to
    // raise the same exception as the library.
    if (!UTF8Valide(s)) (void)nlohmann::json(std::string(s)).dump();  // throws the library's error
    static const char hexa[] = "0123456789abcdef";
    t_ += '"';
    for (const char c : s) {
        switch (c) {
            case '"':
                t_ += "\\\"";
                break;
            case '\\':
                t_ += "\\\\";
                break;
            case '\b':
                t_ += "\\b";
                break;
            case '\f':
                t_ += "\\f";
                break;
            case '\n':
                t_ += "\\n";
                break;
            case '\r':
                t_ += "\\r";
                break;
            case '\t':
                t_ += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    t_ += "\\u00";
                    t_ += hexa[(c >> 4) & 0xF];
                    t_ += hexa[c & 0xF];
                } else {
                    t_ += c;
                }
        }
    }
    t_ += '"';
}

void JsonRun::Scalaire(float v) {
    if (!std::isfinite(v)) {
        t_ += "null";
        return;
    }
    char b[64];
    t_.append(b, ÉcrireSingleJSON(b, b + sizeof b, v));
}

void JsonRun::Scalaire(double v) {
    if (!std::isfinite(v)) {
        t_ += "null";
        return;
    }
    char b[64];
    t_.append(b, nlohmann::detail::to_chars(b, b + sizeof b, v));
}

void JsonRun::Scalaire(Date d) {
    Chaîne(TexteDate(d));
}

void JsonRun::Scalaire(const Valeur& v) {
    std::visit(
        [&](const auto& x) {
            // Decided at compile time, so only scalar alternatives are passed to the overload for
            // their own type.
            if constexpr (estTableau<std::decay_t<decltype(x)>>)
                t_ += "null";
            else
                Scalaire(x);
        },
        v);
}

void JsonRun::Tableau(const Valeur& v) {
    std::visit(
        [&](const auto& x) {
            if constexpr (estTableau<std::decay_t<decltype(x)>>) {
                // An array that is dimensioned but has no elements still gets its lower bound and
                // an empty list.
                if (!x.EstDimensionné()) {
                    t_ += "null";
                    return;
                }
                t_ += '{';
                Clé("borneInf", true).Entier(x.BorneInf());
                Clé("valeurs") << "[";
                // An estimate of 12 characters per element to spare reallocations; longer text
                // still fits, as the string grows.
                t_.reserve(t_.size() + 12 * x.Valeurs().size());
                bool premier = true;
                if constexpr (std::is_same_v<std::decay_t<decltype(x)>, QEL_Vimbo10::Tableau<float>>) {
                    // A series often holds a value for many elements in a row (0 most of all):
                    // its text is written once and copied.
                    char dernier[64];
                    std::size_t longueur = 0;
                    uint32_t bitsDernier = 0;
                    for (const float e : x.Valeurs()) {
                        if (!premier) t_ += ',';
                        premier = false;
                        // Bits are compared, not values, so that 0.0 and -0.0 do not share one
                        // text.
                        const auto bits = std::bit_cast<uint32_t>(e);
                        if (longueur == 0 || bits != bitsDernier) {
                            if (!std::isfinite(e)) {
                                t_ += "null";
                                // Zero length marks that no text is held, so the next element is
                                // formatted afresh. For 0, 0, 0, 1.5 the formatter runs twice and
                                // the text is appended four times.
                                longueur = 0;
                                continue;
                            }
                            longueur = static_cast<std::size_t>(
                                ÉcrireSingleJSON(dernier, dernier + sizeof dernier, e) - dernier);
                            bitsDernier = bits;
                        }
                        t_.append(dernier, longueur);
                    }
                } else {
                    for (const auto& e : x.Valeurs()) {
                        if (!premier) t_ += ',';
                        premier = false;
                        Scalaire(e);
                    }
                }
                t_ += "]}";
            } else {
                t_ += "null";
            }
        },
        v);
}

void JsonRun::Statut(const QEL_Vimbo10::Statut& s) {
    t_ += '{';
    Clé("numéro", true).Entier(s.numéro());
    // The description goes through the escaping routine, so quotes or line breaks in it cannot
    // break the object.
    Clé("description").Chaîne(s.description());
    t_ += '}';
}

}  // namespace vimbo
