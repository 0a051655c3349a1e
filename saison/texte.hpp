// Cells of text to automation values and back, as the command line reads and prints them.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "frame/valeur.hpp"

namespace vimbo {

// A scalar of type t from its text: Single and Double decimals, Integer and Long whole numbers,
// Date as YYYY-MM-DDTHH:MM:SS (also "YYYY-MM-DD HH:MM[:SS]" and "YYYY-MM-DD"), Boolean,
// an enumeration by number or member name, String verbatim. nullopt with a reason on failure.
std::optional<QEL_Vimbo10::Valeur> LireValeur(std::string_view texte, const QEL_Vimbo10::TypeAuto& t,
                                              std::string& raison);

std::optional<QEL_Vimbo10::Date> LireDate(std::string_view texte);

// The readers behind LireValeur, one for each C++ type of a scalar, for a caller that fills
// arrays of that type and so needs no variant per cell: the same reading and the same reasons
// for a type t whose values are of that C++ type (an enumeration's are int32_t).
bool LireScalaire(std::string_view texte, const QEL_Vimbo10::TypeAuto& t, int16_t& v, std::string& raison);

// The common short decimals of station files ("-12.5", "80", "0.2") read exactly without the
// general parser: a mantissa below 2^24 and a power of ten up to 10^10 are both exact floats,
// so their quotient is the correctly rounded value, as from_chars gives it. False for any other
// text (blanks around it included), which the Single reader then takes; inline, for the readers
// of millions of cells.
inline bool LireDécimalCourt(std::string_view s, float& v) {
    std::size_t i = 0;
    const bool négatif = !s.empty() && s[0] == '-';
    if (négatif || (!s.empty() && s[0] == '+')) ++i;
    uint32_t mantisse = 0;
    int chiffres = 0, décimales = 0;
    bool point = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            if (++chiffres > 7) return false;
            mantisse = mantisse * 10 + static_cast<uint32_t>(c - '0');
            décimales += point;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (chiffres == 0) return false;  // and so at most 7 decimals
    static constexpr float puissances[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f};
    const float x = static_cast<float>(mantisse) / puissances[décimales];
    v = négatif ? -x : x;
    return true;
}

// The same reading of a cell of a text that can be read up to lisible (the end of the file's
// text): a cell of at most 8 characters with 8 of them readable is taken as one word, its
// characters checked and its digits summed all at once, without a branch for each.
inline bool LireDécimalCourt(std::string_view s, const char* lisible, float& v) {
    std::size_t n = s.size();
    if (n == 0 || n > 8 || lisible - s.data() < 8) return LireDécimalCourt(s, v);
    static_assert(std::endian::native == std::endian::little);
    constexpr uint64_t uns = 0x0101010101010101u, hauts = 0x8080808080808080u;
    uint64_t x;
    std::memcpy(&x, s.data(), 8);
    const bool négatif = s[0] == '-', signe = négatif || s[0] == '+';
    x >>= 8 * signe;
    n -= signe;
    if (n == 0) return false;
    const uint64_t garde = n == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * n)) - 1;  // its n bytes
    x &= garde;
    // the point: at most one, its bytes above moved down over it
    const uint64_t y = x ^ (uns * '.');
    const uint64_t points = ~(((y & ~hauts) + ~hauts) | y | ~hauts) & garde;  // 0x80 in each '.'
    if (points & (points - 1)) return false;
    const bool point = points != 0;
    const uint64_t bas = (points >> 7) - 1;  // the bytes below the point; all without one
    x = (x & bas) | ((x >> 8) & ~bas);
    const std::size_t chiffres = n - point,
                      décimales = point ? n - 1 - static_cast<std::size_t>(std::countr_zero(points)) / 8 : 0;
    if (chiffres == 0 || chiffres > 7) return false;
    // every byte a digit: ASCII, at least '0' and below ':'
    const uint64_t g = (uint64_t{1} << (8 * chiffres)) - 1, h = hauts & g;
    if ((x & h) || ((((x | hauts) - uns * '0') & ~(x + uns * 0x46)) & h) != h) return false;
    // the digits, the first in the lowest byte, summed in pairs, fours and eights
    uint64_t d = ((x & g) - (uns * '0' & g)) << (8 * (8 - chiffres));
    d = (d * 10 + (d >> 8)) & 0x00FF00FF00FF00FFu;
    d = (d * 100 + (d >> 16)) & 0x0000FFFF0000FFFFu;
    d = (d * 10000 + (d >> 32)) & 0xFFFFFFFFu;
    static constexpr float puissances[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f};
    const float r = static_cast<float>(static_cast<uint32_t>(d)) / puissances[décimales];
    v = std::bit_cast<float>(std::bit_cast<uint32_t>(r) | uint32_t{négatif} << 31);  // −r, r being ≥ 0
    return true;
}
bool LireScalaire(std::string_view texte, const QEL_Vimbo10::TypeAuto& t, int32_t& v, std::string& raison);
bool LireScalaire(std::string_view texte, const QEL_Vimbo10::TypeAuto& t, float& v, std::string& raison);
bool LireScalaire(std::string_view texte, const QEL_Vimbo10::TypeAuto& t, double& v, std::string& raison);
bool LireScalaire(std::string_view texte, const QEL_Vimbo10::TypeAuto& t, QEL_Vimbo10::Date& v,
                  std::string& raison);
bool LireScalaire(std::string_view texte, const QEL_Vimbo10::TypeAuto& t, bool& v, std::string& raison);
bool LireScalaire(std::string_view texte, const QEL_Vimbo10::TypeAuto& t, std::string& v,
                  std::string& raison);

// Shortest decimal that reads back to the same float (as std::to_chars writes it).
std::string TexteSingle(float v);
// The same into a buffer of at least 64 characters, for a finite v; returns the end.
char* ÉcrireSingle(char* b, char* fin, float v);
std::string TexteDouble(double v);
// "YYYY-MM-DDTHH:MM:SS", or the serial number for a value outside the calendar.
std::string TexteDate(QEL_Vimbo10::Date d);
// Element i of an array variant, or a scalar variant, as text (Strings verbatim).
std::string TexteÉlément(const QEL_Vimbo10::Valeur& v, int64_t i);
std::string TexteScalaire(const QEL_Vimbo10::Valeur& v);

// A message as one line of a terminal: line ends and other control characters that it echoes
// from the input (a quoted cell, an argument) are shown as \n, \r or \xHH.
std::string UneLigne(std::string_view texte);
// A text of several lines from a file, or a file name, as a terminal or a UTF-8 page shows it:
// line ends and tabs kept, other control characters and bytes that are not UTF-8 as \xHH.
std::string Affichable(std::string_view texte);
// A path as a link: bytes outside the unreserved characters (and /) as %HH.
std::string EncoderURL(std::string_view texte);

}  // namespace vimbo
