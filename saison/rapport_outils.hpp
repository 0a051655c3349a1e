// What the pieces of the season's reports share: the page's writer, the escaping of its text,
// the readable names of quantities and classes, the colours of risk classes, the style sheet,
// and the parts of the page written in files of their own.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "saison/calcul.hpp"
#include "saison/evenements.hpp"
#include "saison/mots.hpp"
#include "saison/quantites.hpp"
#include "saison/texte.hpp"

namespace qel_saison::rapport {

using QEL_Vimbo10::Date;
using QEL_Vimbo10::Thème;

// The page is written into one string: pieces of text appended, whole numbers through
// to_chars, and, in a chart, coordinates to one decimal as the C library's "%.1f" writes them.
template <bool décimales>
class Flux {
  public:
    explicit Flux(std::string& t) : t_(t) {}
    std::string& Texte() { return t_; }
    Flux& operator<<(std::string_view x) {
        t_.append(x);
        return *this;
    }
    Flux& operator<<(const char* x) {
        t_.append(x);
        return *this;
    }
    Flux& operator<<(const std::string& x) {
        t_.append(x);
        return *this;
    }
    Flux& operator<<(char x) {
        t_.push_back(x);
        return *this;
    }
    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, char> && !std::is_same_v<T, bool>) Flux& operator<<(
        T n) {
        char b[24];
        t_.append(b, std::to_chars(b, b + sizeof b, n).ptr);
        return *this;
    }
    // only a chart writes numbers with decimals this way (elsewhere through Nombre)
    template <class T>
    requires std::is_floating_point_v<T> Flux& operator<<(T v) {
        static_assert(décimales, "a number of the page is written through Nombre");
        char b[330];
        t_.append(b, ÉcrireDécimales(b, static_cast<double>(v), 1));
        return *this;
    }

  private:
    std::string& t_;
};

constexpr Thème thèmes[] = {Thème::Tavelure, Thème::FeuBactérien, Thème::Insectes, Thème::Fruit,
                            Thème::Phénologie};

inline bool aThème(const Saison& s, Thème th) {
    return std::any_of(s.classes.begin(), s.classes.end(),
                       [&](const ClasseSaison& cs) { return cs.classe->thème == th; });
}

inline std::string jour(Date d) {
    return TexteDate(d).substr(0, 10);
}

inline std::string points(const std::string& s) {  // code points, for aligning columns
    std::size_t n = 0;
    for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return s + std::string(n < 34 ? 34 - n : 1, ' ');
}

inline std::string droite(const std::string& s) {
    std::size_t n = 0;
    for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return std::string(n < 9 ? 9 - n : 0, ' ') + s;
}

inline std::string sujet(const ClasseSaison& cs, const Langue& L) {
    return L.anglais || cs.classe->sujetFr.empty() ? cs.classe->sujet : cs.classe->sujetFr;
}

// A quantity's readable name, or its parameter name for one the table does not know.
inline std::string nomQuantité(const std::string& sortie, const Langue& L) {
    const Quantité* q = QuantitéDe(sortie);
    return q ? std::string(L.anglais ? q->nomEn : q->nomFr) : sortie;
}
inline std::string unité(const std::string& sortie, const Langue& L) {
    const Quantité* q = QuantitéDe(sortie);
    return q ? std::string(L.anglais ? q->unitéEn : q->unitéFr) : "";
}
// The days without any hour inside the season of a class that sums degree-days: each shortens its
// total, so that the stages after it may come a day late.
inline std::vector<Date> JoursManquantsDegrésJours(const Saison& s, const ClasseSaison& cs) {
    const bool degrésJours = std::any_of(cs.calculs.begin(), cs.calculs.end(), [](const Calcul& c) {
        return std::any_of(c.sorties.begin(), c.sorties.end(),
                           [](const auto& x) { return x.first == "outputDegJourCumul"; });
    });
    std::vector<Date> r;
    for (const Date j : s.station->joursManquants)
        if (degrésJours && j >= JourDe(cs.début, BaseHoraire::DébutDHeure) && j <= cs.fin) r.push_back(j);
    return r;
}

inline bool estBBCH(const std::string& sortie) {
    return sortie == "outputVeg" || sortie == "outputReprod" || sortie == "outputComm";
}
inline std::string valeurLisible(const std::string& sortie, double v, const Langue& L) {
    if (estBBCH(sortie)) return StadeBBCH(v, L);
    const std::string u = unité(sortie, L);
    return Nombre(v) + (u.empty() ? "" : " " + u);
}

// ---- The summary of a computation --------------------------------------------------------

inline std::string échapper(std::string_view s) {
    std::string r;
    r.reserve(s.size());
    std::size_t fait = 0;  // what is copied so far: the characters before an escaped one
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char* e = nullptr;
        switch (s[i]) {
            case '<':
                e = "&lt;";
                break;
            case '>':
                e = "&gt;";
                break;
            case '&':
                e = "&amp;";
                break;
            case '"':
                e = "&quot;";
                break;
            default:
                continue;
        }
        r.append(s.substr(fait, i - fait));
        r += e;
        fait = i + 1;
    }
    r.append(s.substr(fait));
    return r;
}
inline std::string h(const std::string& s) {
    return échapper(Affichable(s));
}

inline constexpr const char* couleurs[] = {"#1f5fa8", "#c0392b", "#2e8b57", "#8e44ad",
                                           "#d35400", "#16a085", "#7f8c8d", "#b8860b"};

// Risk classes in the usual order, from no concern to the highest: green, yellow, orange, red.
inline const char* couleurRisque(std::size_t k, std::size_t n) {
    static const char* const quatre[] = {"#2e8b57", "#e1b000", "#e67e22", "#c0392b"};
    if (n <= 1) return quatre[0];
    if (n == 2) return k ? quatre[3] : quatre[0];
    if (n == 3) return quatre[k == 0 ? 0 : std::min<std::size_t>(k + 1, 3)];
    return quatre[std::min<std::size_t>(k * 4 / n, 3)];
}

// A coordinate of a chart to a tenth of a unit, as "12.3" (the points of a path are many).
// Rounded half away from zero, as llround does; the fraction of |v| · 10 (at most 1e16) is

// A computation's variant within its class: 2 for a method named as another of its class with a
// "2" after it, 1 for that other; 0 for a computation without a variant.
inline int NuméroVariante(const ClasseSaison& cs, const Calcul& c) {
    const std::string& n = c.méthode->nom;
    for (const auto& x : cs.calculs) {
        if (&x == &c) continue;
        if (x.méthode->nom == n + "2") return 1;
        if (n.size() > 1 && n.back() == '2' && x.méthode->nom == n.substr(0, n.size() - 1)) return 2;
    }
    return 0;
}
inline std::string NomVariante(const ClasseSaison& cs, const Calcul& c, const Langue& L) {
    const int n = NuméroVariante(cs, c);
    return n ? L(mots::variante) + std::to_string(n) : std::string();
}

// What a variant of a model changes, in one line: the computation's or its class's own line, the
// risk classes of the scenario in use for a class whose stages depend on one, else "variant n"
// for a computation that has a variant; "" for a model without.
inline std::string DescriptionVariante(const Saison& s, const ClasseSaison& cs, const Calcul& c,
                                       const Langue& L) {
    if (std::string d = DescriptionVariante(cs.classe->nom, c.méthode->nom, L); !d.empty()) return d;
    if (const auto* m = cs.classe->Membre("StadesNoms"); m && cs.stades)
        for (const auto& p : m->paramètres)
            if (p.nom == "noScénario") {
                std::vector<std::pair<std::string, double>> classes;
                for (std::size_t k = 0; k < cs.stades->valeurs.size(); ++k)
                    classes.emplace_back(cs.stades->noms[k], cs.stades->valeurs[k]);
                return ScénarioBrûlure(s.options.scénario, 3, classes, L);
            }
    return NomVariante(cs, c, L);
}

// The style sheet of the report page and of the index.
extern const char* const style;

// The overview of today that opens the page.
void SectionAujourdhui(const Saison& s, const std::vector<Événement>& es, const Langue& L,
                       std::string& texte);
// An event in words: "12 May 2022 — fire blight risk in degree-hours: High risk".
std::string TexteÉvénement(const Événement& e, const Langue& L);
// Whether an observed event falls in the week that ends with the as-of day.
bool CetteSemaine(const Événement& e, const Saison& s);

}  // namespace qel_saison::rapport
