/*
 * Turns text into typed values and values back into text. On the reading side LireValeur picks a
 * type from the TypeAuto and calls the LireScalaire of that type, which answers false with a
 * reason rather than throwing; dates go through LireHorodatage, which recognises the written form,
 * then checks the calendar and the clock. On the writing side TexteScalaire and TexteÉlément visit
 * the variant and hand a scalar to Texte. The last functions work on raw bytes, to make a text fit
 * to display or to put in a URL.
 */
#include "saison/texte.hpp"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>

#include "saison/csv.hpp"
#include "saison/releves.hpp"

namespace qel_saison {

using namespace QEL_Vimbo10;

namespace {

template <class T>
bool entier(std::string_view s, T& v) {
    // from_chars takes a minus sign but no plus, hence the removal. The whole text must be used
    // up: "12a" gives false although v has then received 12, so v counts only on true.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && p == s.data() + s.size();
}

template <class T>
bool décimal(std::string_view s, T& v, std::string& raison) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec == std::errc::result_out_of_range) {
        // The one failure explained here. For the others raison stays as it was, which lets the
        // callers that cleared it add their own wording.
        raison = "out of range";
        return false;
    }
    return ec == std::errc() && p == s.data() + s.size();
}

}  // namespace

namespace {

bool chiffres(std::string_view s, std::size_t début, std::size_t n, int& v) {
    // Checked before any character is read, so callers may ask for digits past the end of a short
    // text. Signs and blanks are refused, which from_chars would not do for a minus.
    if (début + n > s.size()) return false;
    v = 0;
    for (std::size_t k = début; k < début + n; ++k) {
        if (s[k] < '0' || s[k] > '9') return false;
        v = v * 10 + (s[k] - '0');
    }
    return true;
}

// A date and time without a UTC offset, as DateHeure gives it.
bool lireDate(std::string_view s, Date& d) {
    const auto h = LireHorodatage(s);
    if (!h || h->décalage) return false;  // a Date is on no zone's clock
    d = DateDeSecondes(Secondes(h->année, h->mois, h->jour, h->heure, h->minute, h->seconde));
    return true;
}

}  // namespace

bool JourExiste(int année, int mois, int jour) {
    using namespace std::chrono;
    // The ranges are tested before the chrono types are built, since month and day keep their
    // number in one byte and a larger one would not survive. ok() then settles month lengths and
    // leap years: 2023-02-29 is refused, 2024-02-29 passes.
    return mois >= 1 && mois <= 12 && jour >= 1 && jour <= 31 &&
           year_month_day{year{année}, month{static_cast<unsigned>(mois)}, day{static_cast<unsigned>(jour)}}
               .ok();
}

namespace {

// A run of one to four digits from s[i] on: its value, and i past it; false for none.
bool nombreCourt(std::string_view s, std::size_t& i, int& v, std::size_t& n) {
    // Reading stops at a fifth digit, enough to tell that the number is too long and small enough
    // that v cannot overflow. The count n matters to the caller, as "05" and "5" have the same
    // value.
    v = 0;
    n = 0;
    while (i < s.size() && n < 5 && s[i] >= '0' && s[i] <= '9') v = v * 10 + (s[i++] - '0'), ++n;
    return n >= 1 && n <= 4;
}

// A date of three numbers between slashes or dots, in the order given (a four-digit
// first number is a year whatever the order), then perhaps a time of the day H:MM[:SS], perhaps
// in the 12-hour clock (AM or PM after it). A two-digit year is of 2000 to 2069, else of the
// 1900s. The calendar is checked by the caller.
bool dateNumérique(std::string_view s, OrdreDate ordre, Horodatage& h) {
    std::size_t i = 0, n1 = 0, n2 = 0, n3 = 0;
    int a = 0, b = 0, c = 0;
    if (!nombreCourt(s, i, a, n1) || i >= s.size()) return false;
    const char sép = s[i];
    if (sép != '/' && sép != '.') return false;
    ++i;
    if (!nombreCourt(s, i, b, n2) || i >= s.size() || s[i] != sép) return false;
    ++i;
    if (!nombreCourt(s, i, c, n3) || n2 > 2) return false;
    const auto année = [](int v, std::size_t chiffres) {
        // The digits written decide, not the value: "69" is 2069, "70" is 1970, but "0069" stays
        // the year 69, which LireHorodatage then refuses.
        return chiffres == 4 ? v : v < 70 ? 2000 + v : 1900 + v;
    };
    if (n1 == 4 || ordre == OrdreDate::AMJ) {
        if (n3 > 2 || (n1 != 4 && n1 != 2)) return false;
        h.année = année(a, n1), h.mois = b, h.jour = c;
    } else {
        if (n1 > 2 || (n3 != 4 && n3 != 2)) return false;
        h.année = année(c, n3);
        // 03/04/2024 is 4 March under MJA and 3 April otherwise.
        h.jour = ordre == OrdreDate::MJA ? b : a;
        h.mois = ordre == OrdreDate::MJA ? a : b;
    }
    if (i == s.size()) return true;
    // the time of the day, after blanks (or a T)
    if (s[i] != ' ' && s[i] != 'T') return false;
    while (i < s.size() && (s[i] == ' ' || s[i] == 'T')) ++i;
    std::size_t nh = 0, nm = 0, ns = 0;
    // Only the number of digits is checked here, one or two for the hour and exactly two for
    // minutes and seconds; their ranges are left to HeureValide in the caller.
    if (!nombreCourt(s, i, h.heure, nh) || nh > 2 || i >= s.size() || s[i] != ':') return false;
    ++i;
    if (!nombreCourt(s, i, h.minute, nm) || nm != 2) return false;
    if (i < s.size() && s[i] == ':') {
        ++i;
        if (!nombreCourt(s, i, h.seconde, ns) || ns != 2) return false;
    }
    h.avecHeure = true;
    while (i < s.size() && s[i] == ' ') ++i;
    if (i == s.size()) return true;
    const std::string_view m = s.substr(i);
    // Setting bit 0x20 turns an ASCII capital into its small letter, so AM, am and Am are alike.
    // The size is tested first, which keeps m[1] within the text.
    const auto est = [&](char x) { return m.size() == 2 && (m[0] | 0x20) == x && (m[1] | 0x20) == 'm'; };
    if (!est('a') && !est('p')) return false;
    if (h.heure < 1 || h.heure > 12) return false;
    // The remainder brings 12 down to 0 before the afternoon's 12 is added: 12 AM gives 0, 12 PM
    // gives 12 and 3 PM gives 15.
    h.heure = h.heure % 12 + (est('p') ? 12 : 0);
    return true;
}

}  // namespace

std::optional<Horodatage> LireHorodatage(std::string_view s, OrdreDate ordre) {
    s = Rogner(s);
    // The zeros matter: a date without a time of day is returned as midnight, with avecHeure false
    // to tell it from a written 00:00.
    Horodatage h{0, 0, 0, 0, 0, 0, false, std::nullopt};
    // Even when another order is asked for, a text such as 2024-03-05, with a hyphen in fifth
    // place and no slash, is read by the ISO branch below.
    if (ordre != OrdreDate::ISO && !(s.size() >= 5 && s[4] == '-' && s.find('/') == std::string_view::npos)) {
        if (!dateNumérique(s, ordre, h) || h.année < 100 || !JourExiste(h.année, h.mois, h.jour) ||
            !HeureValide(h.heure, h.minute, h.seconde))
            return std::nullopt;
        return h;
    }
    // The length comes first, as it makes the reads of s[4] and s[7] valid.
    if (s.size() < 10 || !chiffres(s, 0, 4, h.année) || s[4] != '-' || !chiffres(s, 5, 2, h.mois) ||
        s[7] != '-' || !chiffres(s, 8, 2, h.jour))
        return std::nullopt;
    std::size_t i = 10;
    if (s.size() > 10) {
        if ((s[10] != 'T' && s[10] != ' ') || !chiffres(s, 11, 2, h.heure) || s.size() < 16 || s[13] != ':' ||
            !chiffres(s, 14, 2, h.minute))
            return std::nullopt;
        h.avecHeure = true;
        i = 16;
        if (i < s.size() && s[i] == ':') {
            if (!chiffres(s, 17, 2, h.seconde)) return std::nullopt;
            i = 19;
        }
        if (i < s.size()) {
            const std::string_view d = s.substr(i);
            int hh = 0, mm = 0;
            if (d == "Z") {
                h.décalage = 0;
            } else if ((d[0] == '+' || d[0] == '-') && chiffres(d, 1, 2, hh) &&
                       (d.size() == 3 || (d.size() == 6 && d[3] == ':' && chiffres(d, 4, 2, mm)) ||
                        (d.size() == 5 && chiffres(d, 3, 2, mm))) &&
                       hh <= 23 && mm <= 59) {
                // Seconds to the east of UTC, the sign covering hours and minutes together: -03:30
                // gives -(3 × 3600 + 30 × 60) = -12600.
                h.décalage = (d[0] == '-' ? -1 : 1) * (hh * 3600 + mm * 60);
            } else {
                // Whatever else follows the time is refused, fractions of a second included: in
                // 12:00:00.5 the rest is ".5".
                return std::nullopt;
            }
        }
    }
    // years from 100: the calendar of the automation dates
    if (h.année < 100 || !JourExiste(h.année, h.mois, h.jour) || !HeureValide(h.heure, h.minute, h.seconde))
        return std::nullopt;
    return h;
}

std::optional<Date> LireDate(std::string_view s) {
    Date d;
    if (!lireDate(s, d)) return std::nullopt;
    return d;
}

bool LireScalaire(std::string_view brut, const TypeAuto&, std::string& v, std::string&) {
    // Text is kept as it came, surrounding blanks included, whereas the other types are trimmed
    // before they are read.
    v = std::string(brut);
    return true;
}

namespace {
// A whole number of type T; horsPlage is the reason for one that T cannot hold.
template <class T>
bool entierDe(std::string_view s, T& v, std::string& raison, const char* horsPlage) {
    if (entier(s, v)) return true;
    int64_t l;
    // The second reading, in 64 bits, serves only to choose the reason: 40000 for an Integer fails
    // the first and passes this one, so it is reported as out of range.
    raison = entier(s, l) ? horsPlage : "not a whole number";
    return false;
}
}  // namespace

bool LireScalaire(std::string_view brut, const TypeAuto& t, int32_t& v, std::string& raison) {
    const std::string_view s = Rogner(brut);
    raison.clear();
    if (!t.énumération) return entierDe(s, v, raison, "outside the Long range");
    for (const auto& [nom, valeur] : t.énumération->membres)
        if (s == nom) {
            v = valeur;
            return true;
        }
    // Member names are tried first, with their exact case; a number is then accepted without being
    // compared with the members' values.
    if (entier(s, v)) return true;
    raison = "not a member of " + t.énumération->nom;
    return false;
}

bool LireScalaire(std::string_view brut, const TypeAuto&, int16_t& v, std::string& raison) {
    raison.clear();
    return entierDe(Rogner(brut), v, raison, "outside the Integer range −32768 to 32767");
}

bool LireScalaire(std::string_view brut, const TypeAuto&, float& v, std::string& raison) {
    const std::string_view s = Rogner(brut);
    raison.clear();
    if (LireDécimalCourt(s, v) || décimal(s, v, raison)) return true;
    if (raison.empty()) raison = "not a decimal number";
    return false;
}

bool LireScalaire(std::string_view brut, const TypeAuto&, double& v, std::string& raison) {
    const std::string_view s = Rogner(brut);
    raison.clear();
    if (décimal(s, v, raison)) return true;
    if (raison.empty()) raison = "not a decimal number";
    return false;
}

bool LireScalaire(std::string_view brut, const TypeAuto&, Date& v, std::string& raison) {
    raison.clear();
    // No trimming is needed here, since LireHorodatage does it. A date with a UTC offset, even Z,
    // is refused.
    if (lireDate(brut, v)) return true;
    raison = "not a date (YYYY-MM-DDTHH:MM:SS)";
    return false;
}

bool LireScalaire(std::string_view brut, const TypeAuto&, bool& v, std::string& raison) {
    const std::string_view s = Rogner(brut);
    raison.clear();
    if (s == "true" || s == "vrai" || s == "True" || s == "-1" || s == "1") {
        v = true;
        return true;
    }
    if (s == "false" || s == "faux" || s == "False" || s == "0") {
        v = false;
        return true;
    }
    raison = "not a Boolean (true or false)";
    return false;
}

std::optional<Valeur> LireValeur(std::string_view brut, const TypeAuto& t, std::string& raison) {
    // The argument's value is not used: its type selects the LireScalaire overload and the
    // alternative that the returned Valeur holds.
    const auto lire = [&]<class T>(T v) -> std::optional<Valeur> {
        if (!LireScalaire(brut, t, v, raison)) return std::nullopt;
        return Valeur(std::move(v));
    };
    if (t.base == TypeBase::String) return lire(std::string());
    // Placed before the switch so that an enumeration is read as an int32_t whatever its base
    // says, its names being known only to that overload.
    if (t.énumération) return lire(int32_t{});
    switch (t.base) {
        case TypeBase::Integer:
            return lire(int16_t{});
        case TypeBase::Long:
            return lire(int32_t{});
        case TypeBase::Single:
            return lire(float{});
        case TypeBase::Double:
            return lire(double{});
        case TypeBase::Date:
            return lire(Date{});
        case TypeBase::Boolean:
            return lire(bool{});
        case TypeBase::String:
            break;
    }
    return std::nullopt;
}

std::string TexteSingle(float v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    char b[64];
    // Without a precision, to_chars writes the shortest digits that read back to the same float:
    // 0.1f gives 0.1, where a conversion to double would show 0.10000000149011612. The 64 bytes
    // are ample for that.
    return std::string(b, std::to_chars(b, b + sizeof b, v).ptr);
}

std::string TexteDouble(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    char b[64];
    auto [p, ec] = std::to_chars(b, b + sizeof b, v);
    return std::string(b, p);
}

std::string TexteDate(Date d) {
    if (DateValide(d)) {
        // A date that is not valid, or that FormatISO refuses, is still shown, as its underlying
        // number.
        try {
            return FormatISO(d);
        } catch (const Erreur&) {
        }
    }
    return TexteDouble(d.valeur);
}

namespace {
struct Texte {
    std::string operator()(std::monostate) const { return ""; }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(int16_t v) const { return std::to_string(v); }
    std::string operator()(int32_t v) const { return std::to_string(v); }
    std::string operator()(float v) const { return TexteSingle(v); }
    std::string operator()(double v) const { return TexteDouble(v); }
    std::string operator()(Date d) const { return TexteDate(d); }
    std::string operator()(const std::string& s) const { return s; }
};
}  // namespace

std::string TexteScalaire(const Valeur& v) {
    return std::visit(
        [](const auto& x) -> std::string {
            using X = std::decay_t<decltype(x)>;
            // Chosen at compile time because Texte has no overload for arrays: with a plain if,
            // the other branch would not compile.
            if constexpr (estTableau<X>)
                return "";
            else
                return Texte{}(x);
        },
        v);
}

std::string TexteÉlément(const Valeur& v, int64_t i) {
    return std::visit(
        [i](const auto& x) -> std::string {
            using X = std::decay_t<decltype(x)>;
            if constexpr (estTableau<X>) {
                // Tested before the element is read, so that a table row past the end of a shorter
                // output gets an empty text.
                if (!x.Contient(i)) return "";
                return Texte{}(x(i));
            } else {
                return "";
            }
        },
        v);
}

namespace {

void hexa(std::string& r, unsigned char u) {
    static const char chiffres[] = "0123456789abcdef";
    r += "\\x";
    r += chiffres[u >> 4];
    r += chiffres[u & 15];
}

// Copies texte with its invalid UTF-8 bytes, and the control characters for which garder says
// no, shown as \xHH (line ends as \n and \r).
template <class Garder>
std::string montrer(std::string_view texte, Garder garder) {
    std::string r;
    r.reserve(texte.size());
    for (std::size_t i = 0; i < texte.size();) {
        // Unsigned, because a plain char may be negative from 0x80 on, which would upset the
        // comparisons and the shifts in hexa.
        const auto u = static_cast<unsigned char>(texte[i]);
        if (u >= 0x80) {
            // a whole valid sequence passes; a stray byte is shown
            std::size_t n = (u & 0xE0) == 0xC0 ? 2 : (u & 0xF0) == 0xE0 ? 3 : (u & 0xF8) == 0xF0 ? 4 : 0;
            // The first byte announces the length and UTF8Valide judges the sequence. On failure
            // one byte alone is shown and the next is examined afresh: C3 28 comes out as \xc3
            // followed by "(".
            if (n && i + n <= texte.size() && UTF8Valide(texte.substr(i, n))) {
                r.append(texte.substr(i, n));
                i += n;
            } else {
                hexa(r, u);
                ++i;
            }
            continue;
        }
        const char c = texte[i++];
        // garder is consulted for control characters only, DEL (0x7F) among them; a printable one
        // passes without it.
        if ((u >= 0x20 && u != 0x7F) || garder(c))
            r += c;
        else if (c == '\n')
            r += "\\n";
        else if (c == '\r')
            r += "\\r";
        else
            hexa(r, u);
    }
    return r;
}

}  // namespace

std::string UneLigne(std::string_view texte) {
    return montrer(texte, [](char c) { return c == '\t'; });
}

std::string Affichable(std::string_view texte) {
    // Line feeds pass here, unlike in UneLigne, but a carriage return is still written as \r.
    return montrer(texte, [](char c) { return c == '\t' || c == '\n'; });
}

std::string EncoderURL(std::string_view texte) {
    static const char chiffres[] = "0123456789ABCDEF";
    std::string r;
    for (const char c : texte) {
        const auto u = static_cast<unsigned char>(c);
        // Works byte by byte, so a UTF-8 "é" becomes %C3%A9. The slash is left alone to keep a
        // path's folders apart, while a % is itself encoded: a text already encoded must not be
        // passed again.
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '-' ||
            c == '_' || c == '.' || c == '~' || c == '/')
            r += c;
        else
            r += '%', r += chiffres[u >> 4], r += chiffres[u & 15];
    }
    return r;
}

}  // namespace qel_saison
