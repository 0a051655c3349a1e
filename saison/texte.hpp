// Cells of text to automation values and back, as the command line reads and prints them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "frame/valeur.hpp"

namespace qel_saison {

// A scalar of type t from its text: Single and Double decimals, Integer and Long whole numbers,
// Date as LireHorodatage reads a timestamp without an offset (YYYY-MM-DD, or with THH:MM[:SS]
// or a space for the T), Boolean,
// an enumeration by number or member name, String verbatim. nullopt with a reason on failure.
std::optional<QEL_Vimbo10::Valeur> LireValeur(std::string_view texte, const QEL_Vimbo10::TypeAuto& t,
                                              std::string& raison);

std::optional<QEL_Vimbo10::Date> LireDate(std::string_view texte);

// The text without the spaces and tabs around it, as a cell or an option's value is read.
inline std::string_view Rogner(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The readers behind LireValeur, one for each C++ type of a scalar, for a caller that fills
// arrays of that type and so needs no variant per cell: the same reading and the same reasons
// for a type t whose values are of that C++ type (an enumeration's are int32_t).
bool LireScalaire(std::string_view texte, const QEL_Vimbo10::TypeAuto& t, int16_t& v, std::string& raison);

// The common short decimals of station files ("-12.5", "80", "0.2") read exactly without the
// general parser: a mantissa below 2^24 and a power of ten up to 10^10 are both exact floats,
// so their quotient is the correctly rounded value, as from_chars gives it. Inline, for the
// readers of millions of cells.
//
// The sign, digits and point of one from d[i] on, up to the first other character (fin);
// trop when it has more than seven digits (the scan then stops there).
struct DécimalCourt {
    std::size_t fin;
    uint32_t mantisse = 0;
    unsigned chiffres = 0, décimales = 0;
    bool négatif = false, trop = false;

    float Valeur() const {
        static constexpr float puissances[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f};
        const float x = static_cast<float>(mantisse) / puissances[décimales];
        return négatif ? -x : x;
    }
};
inline DécimalCourt ParcourirDécimalCourt(const char* d, std::size_t i, std::size_t n) {
    DécimalCourt r;
    std::size_t k = i;
    r.négatif = k < n && d[k] == '-';
    if (k < n && (d[k] == '-' || d[k] == '+')) ++k;
    bool point = false;
    for (; k < n; ++k) {
        const char c = d[k];
        const auto chiffre = static_cast<unsigned>(c - '0');
        if (chiffre < 10) {
            if (++r.chiffres > 7) {
                r.trop = true;
                break;
            }
            r.mantisse = r.mantisse * 10 + chiffre;
            r.décimales += point;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    r.fin = k;
    return r;
}

// A whole text as such a decimal: false for any other text (blanks around it included), which
// the Single reader then takes.
inline bool LireDécimalCourt(std::string_view s, float& v) {
    const DécimalCourt x = ParcourirDécimalCourt(s.data(), 0, s.size());
    if (x.trop || x.fin != s.size() || x.chiffres == 0) return false;  // and so at most 7 decimals
    v = x.Valeur();
    return true;
}

// A cell of a delimited text read as LireDécimalCourt reads it, in the same pass that finds its
// end: the cell runs from d[i] to the first séparateur or line feed (or n), a CR just before a
// line feed or the end of the text left out. Nombre with its value in v, or Vide for an empty
// cell, both with the place of the delimiter (n at the end) in fin; Autre for any other text,
// which the caller reads whole (fin and v then untouched).
enum class CelluleLue { Nombre, Vide, Autre };
inline CelluleLue LireCelluleDécimale(const char* d, std::size_t i, std::size_t n, char séparateur, float& v,
                                      std::size_t& fin) {
    const DécimalCourt x = ParcourirDécimalCourt(d, i, n);
    if (x.trop) return CelluleLue::Autre;
    std::size_t j = x.fin;
    if (j < n && d[j] == '\r' && (j + 1 == n || d[j + 1] == '\n')) ++j;
    if (j < n && d[j] != séparateur && d[j] != '\n') return CelluleLue::Autre;
    if (x.chiffres == 0) {
        if (x.fin != i) return CelluleLue::Autre;  // a sign or a point alone
        fin = j;
        return CelluleLue::Vide;
    }
    v = x.Valeur();
    fin = j;
    return CelluleLue::Nombre;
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

}  // namespace qel_saison
