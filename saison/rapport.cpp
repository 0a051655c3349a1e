// The season as the adviser reads it: the terminal summary, and the report page — today's
// state and the coming days per topic first, then the topics one by one with their classes'
// summaries, charts and tables — every visible text in the chosen language.
#include "saison/rapport.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <ostream>
#include <span>
#include <type_traits>

#include "frame/conventions.hpp"
#include "saison/analyse.hpp"
#include "saison/evenements.hpp"
#include "saison/quantites.hpp"
#include "saison/table.hpp"
#include "saison/texte.hpp"
#include "saison/titres.hpp"

namespace vimbo {

using namespace QEL_Vimbo10;

namespace {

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

bool aThème(const Saison& s, Thème th) {
    return std::any_of(s.classes.begin(), s.classes.end(),
                       [&](const ClasseSaison& cs) { return cs.classe->thème == th; });
}

std::string jour(Date d) {
    return TexteDate(d).substr(0, 10);
}

std::string points(const std::string& s) {  // code points, for aligning columns
    std::size_t n = 0;
    for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return s + std::string(n < 34 ? 34 - n : 1, ' ');
}

std::string droite(const std::string& s) {
    std::size_t n = 0;
    for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return std::string(n < 9 ? 9 - n : 0, ' ') + s;
}

std::string sujet(const ClasseSaison& cs, const Langue& L) {
    return L.anglais || cs.classe->sujetFr.empty() ? cs.classe->sujet : cs.classe->sujetFr;
}

// A quantity's readable name, or its parameter name for one the table does not know.
std::string nomQuantité(const std::string& sortie, const Langue& L) {
    const Quantité* q = QuantitéDe(sortie);
    return q ? std::string(L.anglais ? q->nomEn : q->nomFr) : sortie;
}
std::string unité(const std::string& sortie, const Langue& L) {
    const Quantité* q = QuantitéDe(sortie);
    return q ? std::string(L.anglais ? q->unitéEn : q->unitéFr) : "";
}
bool estBBCH(const std::string& sortie) {
    return sortie == "outputVeg" || sortie == "outputReprod" || sortie == "outputComm";
}
std::string valeurLisible(const std::string& sortie, double v, const Langue& L) {
    if (estBBCH(sortie)) return StadeBBCH(v, L);
    const std::string u = unité(sortie, L);
    return Nombre(v) + (u.empty() ? "" : " " + u);
}

// ---- The summary of a computation --------------------------------------------------------

// The summary lines of one series against the class's stages.
std::vector<std::string> analyse(const Calcul& c, const Série& s, const Stades* st, const Langue& L) {
    std::vector<std::string> l;
    const char* jamais = L("non atteint", "not reached");
    if (st && Croissante(s.v)) {
        for (std::size_t k = 0; k < st->valeurs.size(); ++k) {
            const auto premier = [&](double seuil) -> std::string {
                const auto i = PremierAtteint(s.v, seuil);
                return i ? DateCalcul(c, *i).substr(0, 10) : jamais;
            };
            std::string ligne = points(st->noms[k]);
            if (st->Fenêtres() && st->max[k] != st->valeurs[k])
                ligne += droite(Nombre(st->valeurs[k]) + "–" + Nombre(st->max[k])) + "  " +
                         premier(st->valeurs[k]) + " → " + premier(st->max[k]);
            else
                ligne += droite(Nombre(st->valeurs[k])) + "  " + premier(st->valeurs[k]);
            l.push_back(ligne);
        }
    } else if (st) {
        std::vector<std::size_t> n = JoursParClasse(c, s.v, *st);
        const std::size_t hors = n.back();
        n.pop_back();
        for (std::size_t k = 0; k < n.size(); ++k) l.push_back(points(st->noms[k]) + Jours(n[k], L));
        if (hors) l.push_back(points(L("(hors classes)", "(outside the classes)")) + Jours(hors, L));
    } else {
        const std::size_t début = PremierÉlément(s.nom, s.v);
        if (début >= s.v.size()) {
            l.push_back(L("aucune valeur", "no value"));
            return l;
        }
        const auto m = std::max_element(s.v.begin() + static_cast<std::ptrdiff_t>(début), s.v.end());
        l.push_back(std::string(L("maximum ", "maximum ")) + valeurLisible(s.nom, *m, L) + " " +
                    L("le", "on") + " " +
                    DateCalcul(c, static_cast<std::size_t>(m - s.v.begin())).substr(0, 10) + ", " +
                    L("dernière valeur ", "last value ") + valeurLisible(s.nom, s.v.back(), L));
    }
    return l;
}

std::string titre(const ClasseSaison& cs, const Langue& L) {
    return cs.classe->nom + " — " + sujet(cs, L) + "  [" + jour(cs.début) + " → " + jour(cs.fin) + "]" +
           (cs.calculs.empty()      ? ""
            : cs.calculs[0].horaire ? L(", horaire", ", hourly")
                                    : L(", journalier", ", daily"));
}

// The cells of a details computation's table (one row per period), times to the minute.
std::vector<std::vector<std::string>> tableDétails(const Calcul& c) {
    const TableCalcul tc = Table(c);
    std::vector<std::vector<std::string>> t;
    std::vector<std::string> e{tc.première};
    for (const auto* s : tc.sorties) e.push_back(s->first);
    t.push_back(e);
    for (std::size_t i = 0; i < tc.lignes; ++i) {
        std::vector<std::string> r{std::to_string(i)};
        for (const auto* s : tc.sorties) {
            std::string x = TexteÉlément(s->second, static_cast<int64_t>(i));
            if (std::holds_alternative<Tableau<Date>>(s->second) && x.size() == 19) x = x.substr(0, 16);
            r.push_back(x);
        }
        t.push_back(std::move(r));
    }
    return t;
}

// The summary of one class: each computation with its stage dates, class counts or extremes.
void résuméClasse(const ClasseSaison& cs, const Langue& L, std::ostream& out) {
    if (!cs.erreur.empty()) {
        out << "  " << ÉtatClasse(cs, L.anglais) << "\n";
        return;
    }
    for (const auto& c : cs.calculs) {
        out << "  " << c.méthode->nom;
        if (const std::string e = ÉtatCalcul(c, L.anglais); !e.empty()) out << "  — " << e;
        out << "\n";
        if (!c.Lancé()) continue;
        if (EstDétails(c)) {
            const auto t = tableDétails(c);
            out << "    " << Périodes(t.size() - 1, L) << "\n";
            for (std::size_t r = 0; r < t.size() && r <= 40; ++r) {
                out << "    ";
                for (std::size_t k = 1; k < t[r].size(); ++k) out << (k > 1 ? "  " : "") << t[r][k];
                out << "\n";
            }
            if (t.size() > 41) out << "    …\n";
            continue;
        }
        bool premier = true;
        for (const auto& x : Séries(c)) {
            if (!x.parEnregistrement) continue;
            out << "    " << x.nom << "\n";
            for (const auto& l : analyse(c, x, premier && cs.stades ? &*cs.stades : nullptr, L))
                out << "      " << l << "\n";
            premier = false;
        }
    }
}

// ---- HTML --------------------------------------------------------------------------------

std::string échapper(std::string_view s) {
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
std::string h(const std::string& s) {
    return échapper(Affichable(s));
}

const char* const couleurs[] = {"#1f5fa8", "#c0392b", "#2e8b57", "#8e44ad",
                                "#d35400", "#16a085", "#7f8c8d", "#b8860b"};

// Risk classes in the usual order, from no concern to the highest: green, yellow, orange, red.
const char* couleurRisque(std::size_t k, std::size_t n) {
    static const char* const quatre[] = {"#2e8b57", "#e1b000", "#e67e22", "#c0392b"};
    if (n <= 1) return quatre[0];
    if (n == 2) return k ? quatre[3] : quatre[0];
    if (n == 3) return quatre[k == 0 ? 0 : std::min<std::size_t>(k + 1, 3)];
    return quatre[std::min<std::size_t>(k * 4 / n, 3)];
}

// A coordinate of a chart to a tenth of a unit, as "12.3" (the points of a path are many).
// Rounded half away from zero, as llround does; the fraction of |v| · 10 (at most 1e16) is
// exact, so the comparison with one half is too.
char* dixièmes(char* b, double v) {
    const double y = std::isfinite(v) ? std::clamp(v, -1e15, 1e15) * 10 : 0.0, a = std::fabs(y);
    auto n = static_cast<long long>(a);
    n += a - static_cast<double>(n) >= 0.5;
    if (y < 0 && n > 0) *b++ = '-';
    b = std::to_chars(b, b + 24, n / 10).ptr;
    *b++ = '.';
    *b++ = static_cast<char>('0' + n % 10);
    return b;
}

// The points of a path, written into a block and appended to their text a block at a time (a
// chart has thousands of points of a few characters each).
class Chemin {
  public:
    // a point's two coordinates (sign, 16 digits, point and decimal each) and a space, rounded
    // up to whole 16-byte copies
    static constexpr std::size_t plusLongPoint = 48;
    explicit Chemin(std::string& t) : t_(t) {}
    // room for a point, a command and the last observed point the forecast goes on from, with a
    // point's length to spare past the end of what is written
    char* Place() {
        if (n_ > sizeof b_ - 4 * plusLongPoint) Vider();
        return b_ + n_;
    }
    void Fin(const char* p) { n_ = static_cast<std::size_t>(p - b_); }
    void Vider() {
        t_.append(b_, n_);
        n_ = 0;
    }

  private:
    std::string& t_;
    std::size_t n_ = 0;
    char b_[8192]{};
};

struct Tracé {
    std::string nom;
    std::span<const double> v;  // the computation's series, read once for the whole section
    std::size_t début = 0;      // the first element to draw
    // the value its model writes where it has none (looked up once: the points are many)
    std::optional<double> marqueur = QuantitéDe(nom) ? QuantitéDe(nom)->marqueur : std::nullopt;
    // not drawn: a placeholder, or a value a failed computation may have left unfinished
    bool EstMarqueur(double x) const { return !std::isfinite(x) || (marqueur && x == *marqueur); }
    double ampleur = 0;       // the largest magnitude drawn, which sets the chart it shares
    bool croissante = false;  // a running total
};

// The period a chart shows: from the first value drawn to the last day something happens
// (the last stage reached, the last value above zero) with a margin, today and the forecast
// included.
std::pair<double, double> étendue(const Saison& s, const Calcul& c, const std::vector<Tracé>& ts,
                                  const Stades* st, bool cumul) {
    std::size_t i0 = c.dates.size(), i1 = 0;
    for (const auto& t : ts) {
        i0 = std::min(i0, t.début);
        std::size_t dernier = t.début;
        if (cumul && st) {
            std::size_t atteints = 0;
            for (std::size_t k = 0; k < st->valeurs.size(); ++k)
                for (std::size_t i = t.début; i < t.v.size(); ++i)
                    if (t.v[i] >= st->valeurs[k]) {
                        dernier = std::max(dernier, i), ++atteints;
                        break;
                    }
            if (atteints < st->valeurs.size()) dernier = t.v.size() - 1;
        } else {
            // the last such value, looked for from the end
            for (std::size_t i = t.v.size(); i-- > t.début;)
                if (t.v[i] != 0 && !t.EstMarqueur(t.v[i])) {
                    dernier = i;
                    break;
                }
        }
        i1 = std::max(i1, dernier);
    }
    if (i0 >= c.dates.size()) i0 = 0;
    i1 = std::min(i1, c.dates.size() - 1);
    double t0 = VersLinéaire(c.dates[i0]), t1 = VersLinéaire(c.dates[i1]) + (cumul ? 21 : 14);
    t1 = std::max(t1, VersLinéaire(s.aujourdhui) + 1);
    if (s.débutPrévision) t1 = std::max(t1, VersLinéaire(c.dates.back()));
    t1 = std::min(t1, VersLinéaire(c.dates.back()));
    return {t0, std::max(t1, t0 + 1)};
}

// A line chart of per-record series against their dates: a cumulative series with its stage
// thresholds as dashed lines and a dot the day each is reached; a risk or level series on the
// bands of its classes. Forecast hours are dashed, after a line at the end of today.
void graphique(const Saison& s, const Calcul& c, const std::vector<Tracé>& ts, const Stades* st,
               const Langue& L, std::string& texte) {
    const double W = 640, H = 280, g = 56, d = 14, haut = 14, b = 34;
    const bool cumul = st && !ts.empty() && ts[0].croissante;
    const auto [t0, t1] = étendue(s, c, ts, st, cumul);
    double lo = 0, hi = 1;
    bool premier = true;
    for (const auto& t : ts)
        for (std::size_t i = t.début; i < t.v.size(); ++i) {
            const double x = VersLinéaire(c.dates[i]);
            if (x < t0 || x > t1 || t.EstMarqueur(t.v[i])) continue;
            if (premier) lo = std::min(0.0, t.v[i]), hi = t.v[i], premier = false;
            lo = std::min(lo, t.v[i]), hi = std::max(hi, t.v[i]);
        }
    if (st)
        for (std::size_t k = 0; k < st->valeurs.size(); ++k) {
            const double v = st->Fenêtres() ? st->max[k] : st->valeurs[k];
            if (cumul || st->Fenêtres()) hi = std::max(hi, std::min<double>(v, hi * 1.6 + 1));
        }
    if (hi <= lo) hi = lo + 1;
    // a round step: 1, 2 or 5 times a power of ten, about five steps up the axis
    const double brut = (hi - lo) / 5, puissance = std::pow(10.0, std::floor(std::log10(brut)));
    const double pas = brut / puissance <= 1   ? puissance
                       : brut / puissance <= 2 ? 2 * puissance
                       : brut / puissance <= 5 ? 5 * puissance
                                               : 10 * puissance;
    lo = std::floor(lo / pas) * pas;
    hi = std::ceil(hi / pas) * pas;
    const auto X = [&, t0 = t0, t1 = t1](double t) { return g + (W - g - d) * (t - t0) / (t1 - t0); };
    const auto Y = [&](double v) { return H - b - (H - b - haut) * (v - lo) / (hi - lo); };
    Flux<true> o(texte);
    o << "<svg class=\"graphique\" viewBox=\"0 0 " << W << " " << H
      << "\" preserveAspectRatio=\"xMidYMid meet\" xmlns=\"http://www.w3.org/2000/svg\" role=\"img\">\n";
    if (st) {
        for (std::size_t k = 0; k < st->valeurs.size(); ++k) {
            const double v0 = st->valeurs[k], v1 = st->Fenêtres() ? st->max[k] : v0;
            if (v0 > hi) continue;
            if (cumul) {
                o << "<line x1=\"" << g << "\" x2=\"" << (W - d) << "\" y1=\"" << Y(v0) << "\" y2=\"" << Y(v0)
                  << "\" stroke=\"#999\" stroke-dasharray=\"4 3\"/>\n";
                const Tracé& t = ts[0];
                for (std::size_t i = t.début; i < t.v.size(); ++i)
                    if (t.v[i] >= v0) {
                        const double x = VersLinéaire(c.dates[i]);
                        if (x <= t1)
                            o << "<circle cx=\"" << X(x) << "\" cy=\"" << Y(t.v[i])
                              << "\" r=\"3\" fill=\"#333\"/>\n";
                        break;
                    }
            } else if (st->Fenêtres() || k + 1 < st->valeurs.size()) {
                const double dessus =
                    st->Fenêtres() ? std::min(v1, hi) : std::min<double>(st->valeurs[k + 1], hi);
                o << "<rect x=\"" << g << "\" y=\"" << Y(dessus) << "\" width=\"" << (W - g - d)
                  << "\" height=\"" << std::max(0.5, Y(std::max(v0, lo)) - Y(dessus)) << "\" fill=\""
                  << couleurRisque(k, st->valeurs.size()) << "\" opacity=\"0.16\"/>\n";
            } else {
                o << "<rect x=\"" << g << "\" y=\"" << Y(hi) << "\" width=\"" << (W - g - d) << "\" height=\""
                  << std::max(0.5, Y(std::max(v0, lo)) - Y(hi)) << "\" fill=\""
                  << couleurRisque(k, st->valeurs.size()) << "\" opacity=\"0.16\"/>\n";
            }
        }
    }
    // axes: months along x, five steps up y
    o << "<line x1=\"" << g << "\" y1=\"" << H - b << "\" x2=\"" << W - d << "\" y2=\"" << H - b
      << "\" stroke=\"#333\"/>\n";
    o << "<line x1=\"" << g << "\" y1=\"" << haut << "\" x2=\"" << g << "\" y2=\"" << H - b
      << "\" stroke=\"#333\"/>\n";
    const ChampsDate c0 = Décomposer(DepuisLinéaire(t0));
    const double largeurMois = (W - g - d) * 30.4 / (t1 - t0);
    const int sautMois = largeurMois >= 44 ? 1 : largeurMois >= 22 ? 2 : 3;
    for (int m = 0; m < 240; ++m) {
        const double t = VersLinéaire(DateSérie(c0.année, c0.mois + m, 1));
        if (t > t1) break;
        if (t < t0) continue;
        const ChampsDate cm = Décomposer(DepuisLinéaire(t));
        o << "<line x1=\"" << X(t) << "\" x2=\"" << X(t) << "\" y1=\"" << H - b << "\" y2=\"" << H - b + 4
          << "\" stroke=\"#333\"/>";
        if ((cm.mois - 1) % sautMois == 0)
            o << "<text x=\"" << X(t) + 2 << "\" y=\"" << H - b + 18 << "\" font-size=\"13\">"
              << échapper(MoisCourt(cm.mois, L)) << "</text>";
        o << "\n";
    }
    for (double v = lo; v <= hi + pas / 2; v += pas)
        o << "<line x1=\"" << g - 4 << "\" x2=\"" << g << "\" y1=\"" << Y(v) << "\" y2=\"" << Y(v)
          << "\" stroke=\"#333\"/><text x=\"" << g - 6 << "\" y=\"" << Y(v) + 4
          << "\" font-size=\"13\" text-anchor=\"end\">" << Nombre(v) << "</text>\n";
    // today: the end of the as-of day
    const double tAujourdhui = VersLinéaire(s.aujourdhui) + 1;
    if (tAujourdhui > t0 && tAujourdhui < t1)
        o << "<line class=\"aujourdhui\" x1=\"" << X(tAujourdhui) << "\" x2=\"" << X(tAujourdhui)
          << "\" y1=\"" << haut << "\" y2=\"" << H - b << "\" stroke=\"#555\" stroke-dasharray=\"2 3\"/>\n";
    // series: observed hours solid, forecast hours dashed, placeholders not drawn; a record is a
    // forecast one from the first forecast hour on (its day, for a daily series), as Saison::Prévu
    // tells, compared here once per point on the time line
    const bool avecPrévision = s.débutPrévision.has_value();
    const double débutPrévu =
        !avecPrévision
            ? 0.0
            : VersLinéaire(c.horaire ? *s.débutPrévision : JourDe(*s.débutPrévision, s.options.base));
    std::string prévu;
    Chemin plein(texte), suite(prévu);
    for (std::size_t k = 0; k < ts.size(); ++k) {
        constexpr std::string_view finChemin = "\"/>\n";
        bool aPlein = false, aPrévu = false, levé = true;
        // the last observed point drawn, whose text is written again where the forecast goes on
        char dernierObservé[Chemin::plusLongPoint];
        std::size_t nDernier = 0;
        prévu.clear();
        const Tracé& t = ts[k];
        for (std::size_t i = t.début; i < t.v.size(); ++i) {
            const double x = VersLinéaire(c.dates[i]);
            if (x < t0 || x > t1 || t.EstMarqueur(t.v[i])) {
                levé = true;
                nDernier = 0;
                continue;
            }
            char* p;
            if (!(avecPrévision && x >= débutPrévu)) {
                if (!aPlein) {
                    o << "<path class=\"série\" fill=\"none\" stroke-width=\"1.6\" stroke=\""
                      << couleurs[k % 8] << "\" d=\"";
                    aPlein = true;
                }
                p = plein.Place();
                if (levé)
                    *p++ = 'M';
                else
                    *p++ = ' ', *p++ = 'L';
                char* const point = p;
                p = dixièmes(p, X(x));
                *p++ = ' ';
                p = dixièmes(p, Y(t.v[i]));
                nDernier = static_cast<std::size_t>(p - point);
                // copied whole (the block has room past it), which is quicker than its length
                std::memcpy(dernierObservé, point, Chemin::plusLongPoint);
                plein.Fin(p);
            } else {
                p = suite.Place();
                if (!aPrévu || levé) {
                    // the forecast goes on from the last observed point
                    *p++ = 'M';
                    if (nDernier) {
                        std::memcpy(p, dernierObservé, nDernier);
                        p += nDernier;
                        *p++ = ' ', *p++ = 'L';
                    }
                    nDernier = 0;
                    aPrévu = true;
                } else {
                    *p++ = ' ', *p++ = 'L';
                }
                p = dixièmes(p, X(x));
                *p++ = ' ';
                p = dixièmes(p, Y(t.v[i]));
                suite.Fin(p);
            }
            levé = false;
        }
        if (aPlein) {
            plein.Vider();
            texte.append(finChemin);
        }
        if (aPrévu) {
            suite.Vider();
            o << "<path class=\"série prévision\" fill=\"none\" stroke-width=\"1.6\" stroke-dasharray=\"5 "
                 "3\" stroke=\""
              << couleurs[k % 8] << "\" d=\"" << prévu << finChemin;
        }
    }
    o << "</svg>\n";
}

// The legend of a chart, in the page's text: each series with its colour, each stage with its
// threshold and the day reached.
void légende(const Calcul& c, const std::vector<Tracé>& ts, const Stades* st, const Langue& L,
             const std::vector<Événement>& événements, std::string& texte) {
    Flux<false> o(texte);
    o << "<p class=\"légende\">";
    for (std::size_t k = 0; k < ts.size(); ++k)
        o << "<span><i style=\"background:" << couleurs[k % 8] << "\"></i>" << h(nomQuantité(ts[k].nom, L))
          << (unité(ts[k].nom, L).empty() ? "" : " (" + h(unité(ts[k].nom, L)) + ")") << "</span> ";
    o << "</p>\n";
    if (!st) return;
    const bool cumul = !ts.empty() && ts[0].croissante;
    o << "<ul class=\"stades\">";
    for (std::size_t k = 0; k < st->valeurs.size(); ++k) {
        o << "<li>";
        if (!cumul) o << "<i style=\"background:" << couleurRisque(k, st->valeurs.size()) << "\"></i>";
        o << h(st->noms[k]) << " <span class=\"valeur\">" << Nombre(st->valeurs[k])
          << (st->Fenêtres() && st->max[k] != st->valeurs[k] ? "–" + Nombre(st->max[k]) : "") << "</span>";
        if (cumul) {
            const auto e = std::find_if(événements.begin(), événements.end(), [&](const Événement& x) {
                return x.calcul == &c && x.genre == Événement::Genre::Stade && x.rang == static_cast<int>(k);
            });
            o << L(" : ", ": ")
              << (e == événements.end()
                      ? L("non atteint", "not reached")
                      : h(JourLisible(e->date, L)) +
                            (e->prévu ? std::string(" ") + L("(prévu)", "(forecast)") : ""));
        }
        o << "</li>";
    }
    o << "</ul>\n";
}

// The table of infection periods: start, end, wet hours, mean temperature, rain, severity and
// the share of the season's ascospores ejected by then; the periods after the season's
// ascospores were all ejected are counted, not listed.
void tableInfections(const std::vector<const Événement*>& es, const Langue& L, std::string& texte) {
    Flux<false> o(texte);
    const bool ascospores =
        std::any_of(es.begin(), es.end(), [](const Événement* e) { return e->ascospores; });
    std::size_t après = 0;
    o << "<div class=\"défile\"><table class=\"infections\"><tr><th>" << L("Début", "Start") << "</th><th>"
      << L("Fin", "End") << "</th><th>" << L("Mouillure", "Wetness") << "</th><th>"
      << L("Température moyenne", "Mean temperature") << "</th><th>" << L("Pluie", "Rain") << "</th><th>"
      << L("Sévérité", "Severity") << "</th>";
    if (ascospores) o << "<th>" << L("Ascospores éjectées", "Ascospores ejected") << "</th>";
    o << "</tr>\n";
    for (const Événement* e : es) {
        if (e->aprèsAscospores) {
            ++après;
            continue;
        }
        o << "<tr" << (e->prévu ? " class=\"prévu\"" : "") << "><td>" << h(HeureLisible(e->date, L))
          << "</td><td>" << h(HeureLisible(e->fin, L)) << "</td><td>" << Nombre(e->heures, 0) << " h</td><td>"
          << Nombre(e->température, 1) << " °C</td><td>" << Nombre(e->pluie, 1) << " mm</td><td class=\"rang"
          << e->rang << "\">" << h(e->étiquette)
          << (e->prévu ? std::string(" ") + L("(prévu)", "(forecast)") : "") << "</td>";
        if (ascospores) o << "<td>" << (e->ascospores ? Nombre(*e->ascospores, 0) + " %" : "—") << "</td>";
        o << "</tr>\n";
    }
    o << "</table></div>\n";
    if (es.empty() || après == es.size())
        o << "<p class=\"note\">" << L("Aucune période d'infection.", "No infection period.") << "</p>\n";
    if (après)
        o << "<p class=\"note\">" << Périodes(après, L) << " "
          << L("après la fin de l'éjection des ascospores, non listées.",
               "after the season's ascospores were all ejected, not listed.")
          << "</p>\n";
}

// The last 14 days and the forecast days of a risk or level series, with the class of each day's
// highest value; days before the model starts are shown as not started.
void tableJours(const Saison& s, const Calcul& c, const Série& x, const Stades& st, const Langue& L,
                std::string& texte) {
    const auto jours = MaximaJournaliers(c, x.v);
    const std::size_t début = PremierÉlément(x.nom, x.v);
    const Date premierJour =
        début < c.dates.size()
            ? (c.horaire ? JourDe(c.dates[début], BaseHoraire::DébutDHeure) : c.dates[début])
            : Date{1e9};
    const double depuis = VersLinéaire(s.aujourdhui) - 13;
    Flux<false> o(texte);
    o << "<div class=\"défile\"><table class=\"jours\"><tr><th>" << L("Jour", "Day") << "</th><th>"
      << h(nomQuantité(x.nom, L)) << "</th><th>" << L("Classe", "Class") << "</th></tr>\n";
    for (const auto& [j, v] : jours) {
        if (VersLinéaire(j) < depuis) continue;
        const bool f = s.Prévu(j, false);
        if (!f && j > s.aujourdhui) continue;
        o << "<tr" << (f ? " class=\"prévu\"" : "") << "><td>" << h(JourLisible(j, L))
          << (f ? std::string(" ") + L("(prévu)", "(forecast)") : "") << "</td>";
        if (j < premierJour) {
            o << "<td>—</td><td class=\"nul\">" << L("non commencé", "not started") << "</td></tr>\n";
            continue;
        }
        const int k = ClasseDe(st, v);
        o << "<td>" << Nombre(v, 1) << "</td><td";
        if (k >= 0)
            o << " style=\"background:" << couleurRisque(static_cast<std::size_t>(k), st.valeurs.size())
              << "33\">" << h(st.noms[static_cast<std::size_t>(k)]);
        else if (v < st.valeurs.front())
            o << ">" << L("aucune", "none");
        else
            o << ">" << L("hors classes", "outside the classes");
        o << "</td></tr>\n";
    }
    o << "</table></div>\n";
}

const char* const style = R"(
*{box-sizing:border-box}
body{font-family:system-ui,-apple-system,"Segoe UI",sans-serif;margin:0 auto;padding:.8em;max-width:980px;color:#222;line-height:1.45;font-size:16px}
h1{font-size:1.45em;margin:.2em 0}h2{font-size:1.2em;border-bottom:1px solid #ccc;margin-top:1.8em}
h3{font-size:1.05em;margin:1.2em 0 .3em}h4{font-size:.95em;margin:.8em 0 .2em}
table{border-collapse:collapse;font-size:.88em}td,th{border:1px solid #ddd;padding:2px 6px;text-align:left;vertical-align:top}
.défile{overflow-x:auto;max-width:100%}.défile td,.défile th{white-space:nowrap}
h1,.technique,.note{overflow-wrap:anywhere}
.note,.technique{color:#666;font-size:.85em}.technique{font-family:ui-monospace,monospace;font-size:.78em}
.échec{color:#a00}.prévu{font-style:italic;color:#555}.nul{color:#888}
svg.graphique{display:block;width:100%;max-width:760px;height:auto;background:#fff}
svg.graphique text{font-size:13px;fill:#333}
.légende span{margin-right:1em;white-space:nowrap}.légende i,.stades i{display:inline-block;width:.9em;height:.9em;margin-right:.3em;vertical-align:-.1em}
ul.stades{padding-left:1.2em;margin:.3em 0;font-size:.9em}.valeur{color:#666}
nav a{margin-right:.8em}#now{background:#f6f8fa;padding:.2em .8em .8em;border-radius:6px}
.rang2,.rang3{font-weight:600}
@media (max-width:700px){body{font-size:15px}svg.graphique text{font-size:21px}}
@media print{h2{page-break-before:auto}svg.graphique{page-break-inside:avoid}}
)";

// ---- The overview: what happened, what the forecast shows, what comes next ----------------

// Each cumulative class's next stage: the total so far and still to go, and the expected date
// when the forecast reaches it.
std::vector<std::string> àVenir(const Saison& s, const ClasseSaison& cs, const std::vector<Événement>& es,
                                const Langue& L) {
    std::vector<std::string> r;
    if (!cs.stades) return r;
    for (const auto& c : cs.calculs) {
        if (!c.Lancé() || !c.statut.ok() || EstDétails(c)) continue;
        if (const auto x = PremièreSérie(c); x && Croissante(x->v)) {
            // the total at the end of today
            std::size_t i = 0;
            JourDesHeures jourDe;
            while (i + 1 < x->v.size() &&
                   !(c.horaire ? jourDe(c.dates[i + 1]) > s.aujourdhui : c.dates[i + 1] > s.aujourdhui))
                ++i;
            const double total = x->v.empty() ? 0 : x->v[i];
            for (std::size_t k = 0; k < cs.stades->valeurs.size(); ++k) {
                const double seuil = cs.stades->valeurs[k];
                if (total >= seuil) continue;
                std::string t =
                    h(sujet(cs, L)) + " — " + L("prochain stade : ", "next stage: ") + h(cs.stades->noms[k]) +
                    " (" + Nombre(seuil) + " " + h(unité(x->nom, L)) + L(") ; ", "); ") + Nombre(total, 0) +
                    " " + L("jusqu'ici, encore ", "so far, ") + Nombre(seuil - total, 0) + L("", " to go");
                const auto e = std::find_if(es.begin(), es.end(), [&](const Événement& v) {
                    return v.calcul == &c && v.genre == Événement::Genre::Stade &&
                           v.rang == static_cast<int>(k);
                });
                if (e != es.end() && e->prévu)
                    t += std::string(L(" ; ", "; ")) + L("attendu le ", "expected on ") +
                         h(JourLisible(e->date, L));
                r.push_back(t);
                break;
            }
        }
        break;
    }
    return r;
}

// An event in words: "12 May 2022 — fire blight risk in degree-hours: High risk".
std::string texteÉvénement(const Événement& e, const Langue& L) {
    return (e.horaire ? HeureLisible(e.date, L) : JourLisible(e.date, L)) + " — " + sujet(*e.classe, L) +
           L(" : ", ": ") + e.étiquette;
}

// Whether an observed event falls in the week that ends with the as-of day.
bool cetteSemaine(const Événement& e, const Saison& s) {
    const double x = VersLinéaire(e.Jour()), t = VersLinéaire(s.aujourdhui);
    return !e.prévu && x > t - 7 && x <= t;
}

std::string ligneÉvénement(const Événement& e, const Langue& L) {
    std::string t = "<li" + std::string(e.prévu ? " class=\"prévu\"" : "") + ">" + h(texteÉvénement(e, L));
    if (e.genre == Événement::Genre::Infection)
        t += " (" + Nombre(e.heures, 0) + " h, " + Nombre(e.température, 1) + " °C)";
    return t + "</li>";
}

void sectionAujourdhui(const Saison& s, const std::vector<Événement>& es, const Langue& L,
                       std::string& texte) {
    Flux<false> o(texte);
    o << "<section id=\"now\"><h2>" << L("Aujourd'hui", "Today") << " — " << h(JourLisible(s.aujourdhui, L))
      << "</h2>\n";
    for (const Thème th : thèmes) {
        std::vector<const ClasseSaison*> classes;
        for (const auto& cs : s.classes)
            if (cs.classe->thème == th) classes.push_back(&cs);
        if (classes.empty()) continue;
        o << "<h3><a href=\"#" << AncreThème(th) << "\">" << h(NomThème(th, L)) << "</a></h3>\n";
        std::vector<std::string> récents, prévus, suites;
        // A class that lists infection periods tells them, not the hourly levels they come from;
        // and a period found by both variants of a model is told once.
        std::vector<std::pair<const ClasseSaison*, Date>> vues;
        std::vector<const ClasseSaison*> avecPériodes;
        for (const auto& e : es)
            if (e.genre == Événement::Genre::Infection) avecPériodes.push_back(e.classe);
        for (const auto& e : es) {
            if (e.classe->classe->thème != th || e.aprèsAscospores) continue;
            if (e.genre == Événement::Genre::Risque &&
                std::find(avecPériodes.begin(), avecPériodes.end(), e.classe) != avecPériodes.end())
                continue;
            if (e.genre == Événement::Genre::Infection) {
                const std::pair<const ClasseSaison*, Date> clé{e.classe, e.date};
                if (std::find(vues.begin(), vues.end(), clé) != vues.end()) continue;
                vues.push_back(clé);
            }
            if (e.prévu)
                prévus.push_back(ligneÉvénement(e, L));
            else if (cetteSemaine(e, s))
                récents.push_back(ligneÉvénement(e, L));
        }
        constexpr std::size_t auPlus = 12;
        if (prévus.size() > auPlus) {
            const std::size_t reste = prévus.size() - auPlus;
            prévus.resize(auPlus);
            prévus.push_back("<li class=\"note\">" + std::string(L("… et ", "… and ")) +
                             std::to_string(reste) + L(" autres", " more") + "</li>");
        }
        for (const ClasseSaison* cs : classes)
            for (auto& l : àVenir(s, *cs, es, L)) suites.push_back(std::move(l));
        const auto liste = [&](const char* fr, const char* en, const std::vector<std::string>& l,
                               const char* videFr, const char* videEn) {
            o << "<h4>" << L(fr, en) << "</h4>";
            if (l.empty()) {
                o << "<p class=\"note\">" << L(videFr, videEn) << "</p>\n";
                return;
            }
            o << "<ul>";
            for (const auto& x : l) o << x;
            o << "</ul>\n";
        };
        liste("Les 7 derniers jours", "The last 7 days", récents, "Rien à signaler.", "Nothing to report.");
        if (s.débutPrévision)
            liste("Jours de prévision", "Forecast days", prévus, "Rien de prévu.",
                  "Nothing in the forecast.");
        if (!suites.empty()) {
            o << "<h4>" << L("À venir", "Coming next") << "</h4><ul>";
            for (const auto& x : suites) o << "<li>" << x << "</li>";
            o << "</ul>\n";
        }
    }
    o << "</section>\n";
}

// ---- A class's section -------------------------------------------------------------------

std::string lienCSV(const ClasseSaison& cs, const Calcul& c) {
    const std::string nom = cs.classe->nom + "-" + c.méthode->nom + (c.statut.ok() ? ".csv" : ".failed.csv");
    return "<a href=\"" + échapper(EncoderURL(nom)) + "\">" + h(nom) + "</a>";
}

// What the page says of a computation that did not run or failed: a failure by the name of its
// error (the model's own description, in English, is in the technical line).
std::string étatLisible(const Calcul& c, const Langue& L) {
    if (!c.Lancé()) return ÉtatCalcul(c, L.anglais);
    if (!c.statut.ok())
        return std::string(L("échec : ", "failed: ")) + NomErreur(c.statut.numéro(), L) + " (" +
               L("erreur ", "error ") + std::to_string(c.statut.numéro()) + ")";
    return "";
}

void sectionClasse(const Saison& s, const ClasseSaison& cs, const std::vector<Événement>& es, const Langue& L,
                   Flux<false>& o) {
    o << "<article class=\"classe\" id=\"" << h(cs.classe->nom) << "\"><h3>" << h(sujet(cs, L)) << "</h3>\n";
    o << "<p class=\"note\">" << L("Saison du modèle : ", "Model season: ") << h(JourLisible(cs.début, L))
      << " → " << h(JourLisible(cs.fin, L)) << "</p>\n";
    if (!cs.erreur.empty()) {
        o << "<p class=\"échec\">" << L("Modèle non créé.", "Model not created.")
          << "</p><p class=\"technique\">" << h(cs.classe->nom) << " : " << h(cs.erreur)
          << "</p></article>\n";
        return;
    }
    for (const auto& c : cs.calculs) {
        o << "<div class=\"calcul\">";
        if (const std::string e = étatLisible(c, L); !e.empty())
            o << "<p class=\"échec\">" << h(e) << "</p>\n";
        if (c.Lancé()) {
            std::vector<const Événement*> infections;
            for (const auto& e : es)
                if (e.calcul == &c && e.genre == Événement::Genre::Infection) infections.push_back(&e);
            if (DonnePériodes(c)) {
                o << "<h4>" << L("Périodes d'infection", "Infection periods") << "</h4>\n";
                tableInfections(infections, L, o.Texte());
            } else {
                const std::vector<Série> séries = Séries(c);
                std::vector<Tracé> ts;
                for (const auto& x : séries)
                    if (x.parEnregistrement) ts.push_back({x.nom, x.v, PremierÉlément(x.nom, x.v)});
                ts.erase(std::remove_if(ts.begin(), ts.end(),
                                        [](const Tracé& t) { return t.début >= t.v.size(); }),
                         ts.end());
                if (ts.empty()) {
                    o << "<p class=\"note\">" << L("Aucune valeur à montrer.", "No value to show.")
                      << "</p>\n";
                }
                // Series of very different scales (a level of 0 to 4 beside percentages) get
                // charts of their own; the class's stages belong to its first series.
                for (auto& x : ts) {
                    for (std::size_t i = x.début; i < x.v.size(); ++i)
                        x.ampleur = std::max(x.ampleur, std::fabs(x.v[i]));
                    x.croissante = Croissante(x.v);
                }
                std::vector<std::vector<Tracé>> groupes;
                for (auto& x : ts) {
                    auto gr = std::find_if(groupes.begin(), groupes.end(), [&](const auto& g) {
                        const double a = g[0].ampleur, b = x.ampleur;
                        return (std::max(a, b) <= 5 * std::min(a, b) + 1e-9 || std::max(a, b) < 1) &&
                               unité(g[0].nom, L) == unité(x.nom, L);
                    });
                    if (gr == groupes.end())
                        groupes.push_back({std::move(x)});
                    else
                        gr->push_back(std::move(x));
                }
                bool premierGroupe = true;
                for (const auto& gr : groupes) {
                    const bool avecStades = premierGroupe && cs.stades && gr[0].nom == séries.front().nom;
                    const Stades* st = avecStades ? &*cs.stades : nullptr;
                    o << "<figure>";
                    graphique(s, c, gr, st, L, o.Texte());
                    o << "<figcaption>";
                    légende(c, gr, st, L, es, o.Texte());
                    o << "</figcaption></figure>\n";
                    if (st && !gr[0].croissante) tableJours(s, c, séries.front(), *st, L, o.Texte());
                    if (!st)
                        for (const auto& t : gr) {
                            const std::size_t dernier = t.v.size() - 1;
                            if (!t.EstMarqueur(t.v[dernier]) && (estBBCH(t.nom) || t.nom == "outputNewton"))
                                o << "<p>" << h(nomQuantité(t.nom, L)) << L(" : ", ": ")
                                  << h(valeurLisible(t.nom, t.v[dernier], L)) << " ("
                                  << h(JourLisible(c.dates[dernier], L)) << ")</p>\n";
                        }
                    premierGroupe = false;
                }
            }
        }
        o << "<p class=\"technique\">" << h(cs.classe->nom) << "." << h(c.méthode->nom);
        if (c.Lancé()) o << " — " << lienCSV(cs, c);
        if (!c.statut.ok() && c.Lancé())
            o << " — statut " << c.statut.numéro() << " : " << h(c.statut.description());
        o << "</p></div>\n";
    }
    o << "</article>\n";
}

// Hours missing between consecutive observed rows, and rows filled by the source or by the tool.
struct Qualité {
    std::size_t manquantes = 0, remplies = 0, estimées = 0;
};
Qualité qualité(const Station& st) {
    Qualité q;
    const std::size_t n = st.premièrePrévue.value_or(st.dateHeure.size());
    for (std::size_t r = 1; r < n; ++r) {
        const auto pas =
            std::llround((VersLinéaire(st.dateHeure[r]) - VersLinéaire(st.dateHeure[r - 1])) * 24);
        if (pas > 1) q.manquantes += static_cast<std::size_t>(pas - 1);
    }
    for (std::size_t r = 0; r < n && r < st.codeDonnée.size(); ++r) {
        q.remplies += st.codeDonnée[r] == "M";
        q.estimées += st.codeDonnée[r] == "E";
    }
    return q;
}

}  // namespace

void ÉcrireRésumé(const Saison& s, std::ostream& out) {
    const Langue L{s.options.anglais};
    out << L("Saison ", "Season ") << s.année << " — " << s.station->nom << " ("
        << s.station->dateHeure.size() << " "
        << (s.station->Journalière() ? L("enregistrements journaliers", "daily records")
                                     : L("enregistrements horaires", "hourly records"))
        << "; "
        << (s.options.base == BaseHoraire::FinDHeure
                ? L("heures étiquetées par leur fin", "hours labelled by their end")
                : L("heures étiquetées par leur début", "hours labelled by their beginning"))
        << ")\n";
    for (const auto& a : s.station->avertissements)
        out << L("avertissement : ", "warning: ") << a.Texte(L.anglais) << "\n";
    for (const auto& cs : s.classes) {
        out << "\n" << titre(cs, L) << "\n";
        résuméClasse(cs, L, out);
    }
}

std::string HTML(const Saison& s) {
    return HTML(s, Événements(s));
}

std::string HTML(const Saison& s, const std::vector<Événement>& es) {
    const Langue L{s.options.anglais};
    const Station& st = *s.station;
    std::string texte;
    texte.reserve(3 << 19);  // a season's page is about a megabyte, its charts' paths most of it
    Flux<false> o(texte);
    o << "<!DOCTYPE html>\n<html lang=\"" << (L.anglais ? "en" : "fr")
      << "\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width, "
         "initial-scale=1\">"
      << "<title>" << h(st.nom) << " " << s.année << "</title><style>" << style << "</style></head><body>\n";
    o << "<header><h1>" << h(st.nom) << " — " << L("saison ", "season ") << s.année << "</h1>\n<p>"
      << L("État au ", "As of ") << "<strong>" << h(JourLisible(s.aujourdhui, L)) << "</strong>.</p>\n";
    const Qualité q = qualité(st);
    const std::size_t observées = st.premièrePrévue.value_or(st.dateHeure.size());
    o << "<p class=\"note\">" << observées << " "
      << (st.Journalière() ? L("jours observés", "observed days") : L("heures observées", "observed hours"))
      << ", " << h(HeureLisible(st.dateHeure.front(), L)) << " → "
      << h(HeureLisible(st.dateHeure[observées - 1], L)) << L(" ; ", "; ") << q.manquantes << " "
      << L("heures manquantes", "missing hours") << L(" ; ", "; ") << q.remplies + q.estimées << " "
      << L("heures remplies", "filled hours");
    if (s.débutPrévision)
        o << L(" ; ", "; ") << L("prévision à partir du ", "forecast from ")
          << h(HeureLisible(*s.débutPrévision, L)) << " (" << st.dateHeure.size() - observées << " "
          << L("heures", "hours") << ")";
    else
        o << L(" ; ", "; ") << L("pas de prévision", "no forecast");
    o << ". "
      << (s.options.base == BaseHoraire::FinDHeure
              ? L("Heures étiquetées par leur fin : un jour civil va de 01:00 à 23:00 plus 00:00 du "
                  "lendemain.",
                  "Hours labelled by their end: a calendar day is 01:00 to 23:00 plus the next day's 00:00.")
              : L("Heures étiquetées par leur début : un jour civil va de 00:00 à 23:00.",
                  "Hours labelled by their beginning: a calendar day is 00:00 to 23:00."))
      << "</p>\n";
    for (const auto& a : st.avertissements) o << "<p class=\"note\">" << h(a.Texte(L.anglais)) << "</p>\n";
    o << "<nav><a href=\"#now\">" << L("Aujourd'hui", "Today") << "</a>";
    for (const Thème th : thèmes)
        o << "<a href=\"#" << AncreThème(th) << "\">" << h(NomThème(th, L)) << "</a>";
    o << "<a href=\"events.csv\">events.csv</a></nav></header>\n";
    sectionAujourdhui(s, es, L, texte);
    for (const Thème th : thèmes) {
        if (!aThème(s, th)) continue;
        o << "<section class=\"thème\" id=\"" << AncreThème(th) << "\"><h2>" << h(NomThème(th, L))
          << "</h2>\n";
        for (const auto& cs : s.classes)
            if (cs.classe->thème == th) sectionClasse(s, cs, es, L, o);
        o << "</section>\n";
    }
    // Once laid out, the page records how many charts it has, how many drew a visible curve, the
    // smallest text of a chart on screen and whether the page is wider than the window (for
    // checking a report in a browser).
    o << "<script>addEventListener('load',function(){var g=document.querySelectorAll('svg.graphique'),n=0,"
         "min=1e9;g.forEach(function(s){var p=s.querySelector('path.série');if(p){var b=p.getBBox();"
         "if(b.width>0&&b.height>=0&&p.getTotalLength()>0)n++;}var m=s.getScreenCTM();"
         "s.querySelectorAll('text').forEach(function(t){var f=parseFloat(getComputedStyle(t).fontSize)*m.a;"
         "if(f<min)min=f;});});var d=document.body.dataset;d.graphiques=g.length;d.graphiquesRendus=n;"
         "d.texteMin=Math.round(min*10)/10;d.debordement=document.documentElement.scrollWidth>"
         "document.documentElement.clientWidth+1?1:0;});</script>\n";
    o << "</body></html>\n";
    return texte;
}

std::vector<Manchette> Manchettes(const Saison& s) {
    return Manchettes(s, Événements(s));
}

std::vector<Manchette> Manchettes(const Saison& s, const std::vector<Événement>& es) {
    const Langue L{s.options.anglais};
    std::vector<Manchette> r;
    for (const Thème th : thèmes) {
        if (!aThème(s, th)) continue;
        Manchette m{NomThème(th, L), L("rien à signaler", "nothing to report")};
        for (const auto& e : es) {
            if (e.classe->classe->thème != th || e.prévu || e.aprèsAscospores || e.Jour() > s.aujourdhui)
                continue;
            m.texte = texteÉvénement(e, L);
            // a risk or an infection of the last 7 days colours the topic
            if (e.genre != Événement::Genre::Stade && cetteSemaine(e, s) && e.classe->stades &&
                e.rang > m.rang)
                m.rang = e.rang, m.classes = e.classe->stades->valeurs.size();
        }
        r.push_back(std::move(m));
    }
    return r;
}

std::string HTMLIndex(const std::vector<EntréeIndex>& stations, bool anglais) {
    const Langue L{anglais};
    std::string texte;
    Flux<false> o(texte);
    o << "<!DOCTYPE html>\n<html lang=\"" << (anglais ? "en" : "fr") << "\"><head><meta charset=\"utf-8\">"
      << marqueIndex << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>"
      << L("Stations", "Stations") << "</title><style>" << style << "</style></head><body><h1>"
      << L("Réseau de stations", "Station network") << "</h1>\n<div class=\"défile\"><table><tr><th>"
      << L("Station", "Station") << "</th>";
    std::vector<std::string> thèmesVus;
    for (const auto& e : stations)
        for (const auto& m : e.manchettes)
            if (std::find(thèmesVus.begin(), thèmesVus.end(), m.thème) == thèmesVus.end())
                thèmesVus.push_back(m.thème);
    for (const auto& t : thèmesVus) o << "<th>" << h(t) << "</th>";
    o << "</tr>\n";
    for (const auto& e : stations) {
        o << "<tr><td><a href=\"" << échapper(EncoderURL(e.dossier)) << "/rapport.html\">" << h(e.dossier)
          << "</a><br><span class=\"technique\">" << h(e.fichier) << "</span></td>";
        for (const auto& t : thèmesVus) {
            const auto m = std::find_if(e.manchettes.begin(), e.manchettes.end(),
                                        [&](const auto& x) { return x.thème == t; });
            if (m == e.manchettes.end()) {
                o << "<td></td>";
                continue;
            }
            o << "<td";
            if (m->rang >= 0)
                o << " style=\"background:" << couleurRisque(static_cast<std::size_t>(m->rang), m->classes)
                  << "33\"";
            o << ">" << h(m->texte) << "</td>";
        }
        o << "</tr>\n";
    }
    o << "</table></div></body></html>\n";
    return texte;
}

}  // namespace vimbo
