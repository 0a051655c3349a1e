// The JSON that `vimbo run --json` prints, written as it goes into one buffer: the text the JSON
// library gives the same values (key order, number forms, escapes), without building the
// library's tree of values, printing each Single, reading it back and printing it again.
#pragma once

#include <charconv>
#include <string>
#include <string_view>

#include "frame/statut.hpp"
#include "frame/valeur.hpp"

namespace vimbo {

class JsonRun {
  public:
    std::string& Texte() noexcept { return t_; }
    JsonRun& operator<<(std::string_view brut) {
        t_ += brut;
        return *this;
    }
    // A key with its colon, after a comma unless it is its object's first.
    JsonRun& Clé(std::string_view nom, bool première = false);
    // Text in quotes, escaped as the library escapes it; text that is not UTF-8 throws its error.
    void Chaîne(std::string_view s);
    template <class T>
    void Entier(T v) {
        char b[24];
        t_.append(b, std::to_chars(b, b + sizeof b, v).ptr);
    }
    // A scalar as the library writes it: null for nothing and for a Single or Double that is not
    // finite, a date as its text.
    void Scalaire(std::monostate) { t_ += "null"; }
    void Scalaire(bool v) { t_ += v ? "true" : "false"; }
    void Scalaire(int16_t v) { Entier(v); }
    void Scalaire(int32_t v) { Entier(v); }
    void Scalaire(float v);
    void Scalaire(double v);
    void Scalaire(QEL_Vimbo10::Date d);
    void Scalaire(const std::string& s) { Chaîne(s); }
    void Scalaire(const QEL_Vimbo10::Valeur& v);  // null for an array
    // An array as {"borneInf":…,"valeurs":[…]}; null for a scalar or an array never dimensioned.
    void Tableau(const QEL_Vimbo10::Valeur& v);
    // {"numéro":…,"description":…}
    void Statut(const QEL_Vimbo10::Statut& s);

  private:
    std::string t_;
};

// A finite Single as the library prints the double nearest its shortest decimal, into a buffer
// of at least 64 characters; returns the end. That double's digits come from the library's own
// routine, and are not always the shortest ("99.99755999999999" for the Single 99.99756).
char* ÉcrireSingleJSON(char* b, char* fin, float v);

}  // namespace vimbo
