// Cells of text to automation values and back, as the command line reads and prints them.
#pragma once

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
