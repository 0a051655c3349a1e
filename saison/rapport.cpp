#include "saison/rapport.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>

#include "saison/csv.hpp"
#include "saison/quantites.hpp"
#include "saison/table.hpp"
#include "saison/texte.hpp"
#include "saison/titres.hpp"

namespace vimbo {

using namespace QEL_Vimbo10;

namespace {

// ---- Reading a computation's outputs -----------------------------------------------------

std::string jour(Date d) {
    return TexteDate(d).substr(0, 10);
}

std::string nombre(double v) {
    char b[32];
    if (std::fabs(v - std::round(v)) < 1e-9 && std::fabs(v) < 1e9)
        std::snprintf(b, sizeof b, "%.0f", v);
    else
        std::snprintf(b, sizeof b, "%.1f", v);
    return b;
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

// The summary lines of one series against the class's stages.
std::vector<std::string> analyse(const Calcul& c, const SérieSortie& s, const Stades* st, const Langue& L) {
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
                ligne += droite(nombre(st->valeurs[k]) + "–" + nombre(st->max[k])) + "  " +
                         premier(st->valeurs[k]) + " → " + premier(st->max[k]);
            else
                ligne += droite(nombre(st->valeurs[k])) + "  " + premier(st->valeurs[k]);
            l.push_back(ligne);
        }
    } else if (st) {
        std::vector<std::size_t> n = JoursParClasse(c, s.v, *st);
        const std::size_t hors = n.back();
        n.pop_back();
        for (std::size_t k = 0; k < n.size(); ++k)
            l.push_back(points(st->noms[k]) + std::to_string(n[k]) + " " + L("jours", "days"));
        if (hors)
            l.push_back(points(L("(hors classes)", "(outside the classes)")) + std::to_string(hors) + " " +
                        L("jours", "days"));
    } else {
        const auto m = std::max_element(s.v.begin(), s.v.end());
        l.push_back(std::string(L("maximum ", "maximum ")) + nombre(*m) + " " + L("le", "on") + " " +
                    DateCalcul(c, static_cast<std::size_t>(m - s.v.begin())).substr(0, 10) + ", " +
                    L("dernière valeur ", "last value ") + nombre(s.v.back()));
    }
    return l;
}

std::string titre(const ClasseSaison& cs, const Langue& L) {
    return cs.classe->nom + " — " + cs.classe->sujet + "  [" + jour(cs.début) + " → " + jour(cs.fin) + "]" +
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

// ---- HTML ----------------------------------------------------------------------------------

std::string échapper(const std::string& s) {
    std::string r;
    for (char c : s) {
        switch (c) {
            case '<':
                r += "&lt;";
                break;
            case '>':
                r += "&gt;";
                break;
            case '&':
                r += "&amp;";
                break;
            case '"':
                r += "&quot;";
                break;
            default:
                r += c;
        }
    }
    return r;
}

const char* const couleurs[] = {"#1f5fa8", "#c0392b", "#2e8b57", "#8e44ad",
                                "#d35400", "#16a085", "#7f8c8d", "#b8860b"};

// A line chart of the per-record series against their dates, with the stage thresholds as
// labelled lines (cumulative series) or the stage classes as bands.
std::string graphique(const Calcul& c, const std::vector<SérieSortie>& ss, const Stades* st,
                      const std::string& unité) {
    const double W = 960, H = 300, g = 64, d = 230, h = 18, b = 42;
    double lo = 0, hi = 1;
    bool premier = true;
    for (const auto& s : ss)
        for (double v : s.v) {
            if (premier) lo = std::min(0.0, v), hi = v, premier = false;
            lo = std::min(lo, v), hi = std::max(hi, v);
        }
    const bool cumul = st && !ss.empty() && Croissante(ss[0].v);
    if (st) {
        for (std::size_t k = 0; k < st->valeurs.size(); ++k) {
            const double haut = st->Fenêtres() ? st->max[k] : st->valeurs[k];
            if (cumul || st->Fenêtres()) hi = std::max(hi, std::min<double>(haut, hi * 1.6 + 1));
        }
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
    const double t0 = VersLinéaire(c.dates.front()), t1 = std::max(t0 + 1e-6, VersLinéaire(c.dates.back()));
    const auto X = [&](double t) { return g + (W - g - d) * (t - t0) / (t1 - t0); };
    const auto Y = [&](double v) { return H - b - (H - b - h) * (v - lo) / (hi - lo); };
    std::ostringstream o;
    o.setf(std::ios::fixed);
    o.precision(1);
    o << "<svg class=\"graphique\" viewBox=\"0 0 " << W << " " << H
      << "\" xmlns=\"http://www.w3.org/2000/svg\" role=\"img\">\n";
    // stage bands or thresholds
    std::vector<std::pair<double, std::string>> étiquettes;  // y, text
    if (st) {
        for (std::size_t k = 0; k < st->valeurs.size(); ++k) {
            const double v0 = st->valeurs[k], v1 = st->Fenêtres() ? st->max[k] : v0;
            if (v0 > hi) continue;
            if (cumul) {
                // where the curve first reaches the stage
                for (std::size_t i = 0; i < ss[0].v.size(); ++i)
                    if (ss[0].v[i] >= v0) {
                        o << "<circle cx=\"" << X(VersLinéaire(c.dates[i])) << "\" cy=\"" << Y(ss[0].v[i])
                          << "\" r=\"2.5\" fill=\"#333\"/>\n";
                        break;
                    }
            }
            if (!cumul && (st->Fenêtres() || k + 1 < st->valeurs.size())) {
                const double haut =
                    st->Fenêtres() ? std::min(v1, hi) : std::min<double>(st->valeurs[k + 1], hi);
                o << "<rect x=\"" << g << "\" y=\"" << Y(haut) << "\" width=\"" << (W - g - d)
                  << "\" height=\"" << std::max(0.5, Y(std::max(v0, lo)) - Y(haut)) << "\" fill=\""
                  << couleurs[k % 8] << "\" opacity=\"0.10\"/>\n";
            } else {
                o << "<line x1=\"" << g << "\" x2=\"" << (W - d) << "\" y1=\"" << Y(v0) << "\" y2=\"" << Y(v0)
                  << "\" stroke=\"#999\" stroke-dasharray=\"4 3\"/>\n";
            }
            étiquettes.emplace_back(
                Y(std::min(hi, (v0 + std::min(v1, hi)) / 2)) + 3,
                st->noms[k] + " (" + nombre(v0) + (v1 != v0 ? "–" + nombre(v1) : "") + ")");
        }
    }
    // labels at least 11 px apart, moved up from the lowest
    std::sort(étiquettes.begin(), étiquettes.end(), [](auto& a, auto& b) { return a.first > b.first; });
    for (std::size_t k = 1; k < étiquettes.size(); ++k)
        étiquettes[k].first = std::min(étiquettes[k].first, étiquettes[k - 1].first - 11);
    for (const auto& [y, texte] : étiquettes)
        o << "<text x=\"" << (W - d + 4) << "\" y=\"" << y << "\" font-size=\"10\" fill=\"#555\">"
          << échapper(texte) << "</text>\n";
    // axes: months along x, five steps up y
    o << "<line x1=\"" << g << "\" y1=\"" << H - b << "\" x2=\"" << W - d << "\" y2=\"" << H - b
      << "\" stroke=\"#333\"/>\n";
    o << "<line x1=\"" << g << "\" y1=\"" << h << "\" x2=\"" << g << "\" y2=\"" << H - b
      << "\" stroke=\"#333\"/>\n";
    const ChampsDate c0 = Décomposer(c.dates.front());
    for (int m = 0; m < 240; ++m) {
        const double t = VersLinéaire(DateSérie(c0.année, c0.mois + m, 1));
        if (t > t1) break;
        if (t < t0) continue;
        const ChampsDate cm = Décomposer(DepuisLinéaire(t));
        o << "<line x1=\"" << X(t) << "\" x2=\"" << X(t) << "\" y1=\"" << H - b << "\" y2=\"" << H - b + 4
          << "\" stroke=\"#333\"/>"
          << "<text x=\"" << X(t) + 2 << "\" y=\"" << H - b + 15 << "\" font-size=\"10\">" << cm.année << "-"
          << (cm.mois < 10 ? "0" : "") << cm.mois << "</text>\n";
    }
    for (double v = lo; v <= hi + pas / 2; v += pas) {
        o << "<line x1=\"" << g - 4 << "\" x2=\"" << g << "\" y1=\"" << Y(v) << "\" y2=\"" << Y(v)
          << "\" stroke=\"#333\"/>"
          << "<text x=\"" << g - 6 << "\" y=\"" << Y(v) + 3 << "\" font-size=\"10\" text-anchor=\"end\">"
          << nombre(v) << "</text>\n";
    }
    o << "<text x=\"14\" y=\"" << (H - b + h) / 2 << "\" font-size=\"10\" transform=\"rotate(-90 14 "
      << (H - b + h) / 2 << ")\" text-anchor=\"middle\">" << échapper(unité) << "</text>\n";
    // series
    for (std::size_t k = 0; k < ss.size(); ++k) {
        o << "<path class=\"série\" fill=\"none\" stroke-width=\"1.3\" stroke=\"" << couleurs[k % 8]
          << "\" d=\"";
        for (std::size_t i = 0; i < ss[k].v.size(); ++i)
            o << (i ? " L" : "M") << X(VersLinéaire(c.dates[i])) << " " << Y(ss[k].v[i]);
        o << "\"/>\n<text x=\"" << g + 8 + 200 * static_cast<double>(k) << "\" y=\"" << h - 4
          << "\" font-size=\"11\" fill=\"" << couleurs[k % 8] << "\">" << échapper(ss[k].nom) << "</text>\n";
    }
    o << "</svg>\n";
    return o.str();
}

// The y axis label of a chart: the unit of its first output, or the output's name for a
// quantity without one.
std::string unitéDe(const std::string& sortie, const Langue& L) {
    const Quantité* q = QuantitéDe(sortie);
    if (!q || q->unitéFr.empty()) return sortie;
    return std::string(L.anglais ? q->unitéEn : q->unitéFr);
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
            out << "    " << t.size() - 1 << " " << L("périodes", "periods") << "\n";
            for (std::size_t r = 0; r < t.size() && r <= 40; ++r) {
                out << "    ";
                for (std::size_t k = 1; k < t[r].size(); ++k) out << (k > 1 ? "  " : "") << t[r][k];
                out << "\n";
            }
            if (t.size() > 41) out << "    …\n";
            continue;
        }
        bool premier = true;
        for (const auto& x : SériesNumériques(c)) {
            if (!x.parEnregistrement) continue;
            out << "    " << x.nom << "\n";
            for (const auto& l : analyse(c, x, premier && cs.stades ? &*cs.stades : nullptr, L))
                out << "      " << l << "\n";
            premier = false;
        }
    }
}

}  // namespace

void ÉcrireRésumé(const Saison& s, std::ostream& out) {
    const Langue L{s.options.anglais};
    out << L("Saison ", "Season ") << s.année << " — " << s.station->nom << " ("
        << s.station->dateHeure.size() << " " << L("enregistrements horaires", "hourly records") << "; "
        << (s.options.base == BaseHoraire::FinDHeure
                ? L("heures étiquetées par leur fin", "hours labelled by their end")
                : L("heures étiquetées par leur début", "hours labelled by their beginning"))
        << ")\n";
    for (const auto& a : s.station->avertissements) out << L("avertissement : ", "warning: ") << a << "\n";
    for (const auto& cs : s.classes) {
        out << "\n" << titre(cs, L) << "\n";
        résuméClasse(cs, L, out);
    }
}

namespace {

void ajouterCellule(std::string& out, std::string_view t) {
    if (t.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(t);
        return;
    }
    out += '"';
    for (char c : t) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

// Dates of a column written fast: the calendar part is worked out once per day.
class ÉcrivainDates {
  public:
    void ajouter(std::string& out, Date d, bool avecHeure) {
        if (!DateValide(d)) {
            out.append(TexteDate(d));
            return;
        }
        const double l = VersLinéaire(d), j = std::floor(l);
        const long long secondes = std::llround((l - j) * 86400.0);
        if (secondes >= 86400) {
            out.append(avecHeure ? TexteDate(d) : TexteDate(d).substr(0, 10));
            return;
        }
        if (j != jour_) {
            jour_ = j;
            const std::string t = FormatISO(DepuisLinéaire(j));
            std::copy(t.begin(), t.begin() + 10, tampon_);
        }
        if (!avecHeure) {
            out.append(tampon_, 10);
            return;
        }
        const auto deux = [&](int pos, long long v) {
            tampon_[pos] = static_cast<char>('0' + v / 10);
            tampon_[pos + 1] = static_cast<char>('0' + v % 10);
        };
        deux(11, secondes / 3600);
        deux(14, secondes / 60 % 60);
        deux(17, secondes % 60);
        out.append(tampon_, 19);
    }

  private:
    double jour_ = std::nan("");
    char tampon_[19] = {'0', '0', '0', '0', '-', '0', '0', '-', '0', '0',
                        'T', '0', '0', ':', '0', '0', ':', '0', '0'};
};

// Appends element i of an output array (nothing where the array lacks it).
void ajouterÉlément(std::string& out, const Valeur& v, std::size_t i, ÉcrivainDates& dates) {
    char b[64];
    std::visit(
        [&](const auto& x) {
            using X = std::decay_t<decltype(x)>;
            if constexpr (estTableau<X>) {
                using T = typename X::value_type;
                if (i >= x.Taille()) return;
                const T& e = x.Valeurs()[i];
                if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
                    if (e == 0)
                        out += '0';  // the commonest value of risks, levels and shares
                    else if (!std::isfinite(e))
                        out.append(TexteDouble(e));
                    else if constexpr (std::is_same_v<T, float>)
                        out.append(b, ÉcrireSingle(b, b + sizeof b, e));
                    else
                        out.append(b, std::to_chars(b, b + sizeof b, e).ptr);
                } else if constexpr (std::is_same_v<T, Date>) {
                    dates.ajouter(out, e, true);
                } else if constexpr (std::is_same_v<T, std::string>) {
                    ajouterCellule(out, e);
                } else {
                    out.append(b, std::to_chars(b, b + sizeof b, e).ptr);
                }
            }
        },
        v);
}

}  // namespace

void ÉcrireCSV(const Saison& s,
               const std::function<void(const std::string& nom, std::string_view texte)>& écrire) {
    std::string texte;
    ÉcrivainDates datesLignes, datesValeurs;
    for (const auto& cs : s.classes)
        for (const auto& c : cs.calculs) {
            if (!c.Lancé()) continue;
            const std::string nom =
                cs.classe->nom + "-" + c.méthode->nom + (c.statut.ok() ? ".csv" : ".failed.csv");
            const TableCalcul t = Table(c);
            texte.clear();
            texte += t.première;
            for (const auto* x : t.sorties) {
                texte += ',';
                ajouterCellule(texte, x->first);
            }
            texte += '\n';
            texte.reserve(texte.size() + t.lignes * (20 + 12 * t.sorties.size()));
            for (std::size_t i = 0; i < t.lignes; ++i) {
                if (t.détails)
                    texte += std::to_string(i);
                else
                    datesLignes.ajouter(texte, c.dates[i], c.horaire);
                for (const auto* x : t.sorties) {
                    texte += ',';
                    ajouterÉlément(texte, x->second, i, datesValeurs);
                }
                texte += '\n';
            }
            écrire(nom, texte);
        }
}

namespace {
const char* const style = R"(
body{font-family:system-ui,-apple-system,"Segoe UI",sans-serif;margin:2em auto;max-width:980px;color:#222;line-height:1.4}
h1{font-size:1.5em}h2{font-size:1.15em;border-bottom:1px solid #ccc;margin-top:2em}h3{font-size:1em;margin:1em 0 .3em}
table{border-collapse:collapse;font-size:.85em}td,th{border:1px solid #ddd;padding:2px 6px;text-align:left}
.note{color:#666;font-size:.9em}.échec{color:#a00}svg.graphique{width:100%;height:auto;background:#fff}
pre{font-size:.85em;background:#f6f6f6;padding:.5em}
@media print{h2{page-break-before:auto}svg.graphique{page-break-inside:avoid}}
)";
}  // namespace

std::string HTML(const Saison& s) {
    const Langue L{s.options.anglais};
    std::ostringstream o;
    o << "<!DOCTYPE html>\n<html lang=\"" << (s.options.anglais ? "en" : "fr")
      << "\"><head><meta charset=\"utf-8\"><title>" << échapper(Affichable(s.station->nom)) << " " << s.année
      << "</title><style>" << style << "</style></head><body>\n";
    o << "<h1>" << L("Saison ", "Season ") << s.année << " — " << échapper(Affichable(s.station->nom))
      << "</h1>\n<p class=\"note\">" << s.station->dateHeure.size() << " "
      << L("enregistrements horaires", "hourly records") << ", "
      << échapper(TexteDate(s.station->dateHeure.front())) << " → "
      << échapper(TexteDate(s.station->dateHeure.back())) << ". "
      << (s.options.base == BaseHoraire::FinDHeure
              ? L("Heures étiquetées par leur fin : un jour civil va de 01:00 à 23:00 plus 00:00 du "
                  "lendemain.",
                  "Hours labelled by their end: a calendar day is 01:00 to 23:00 plus the next day's 00:00.")
              : L("Heures étiquetées par leur début : un jour civil va de 00:00 à 23:00.",
                  "Hours labelled by their beginning: a calendar day is 00:00 to 23:00."))
      << "</p>\n";
    for (const auto& a : s.station->avertissements)
        o << "<p class=\"note\">" << échapper(Affichable(a)) << "</p>\n";
    o << "<nav><ul>";
    for (const auto& cs : s.classes)
        o << "<li><a href=\"#" << échapper(cs.classe->nom) << "\">" << échapper(cs.classe->nom) << "</a> — "
          << échapper(cs.classe->sujet) << "</li>";
    o << "</ul></nav>\n";
    for (const auto& cs : s.classes) {
        o << "<section class=\"classe\" id=\"" << échapper(cs.classe->nom) << "\"><h2>"
          << échapper(titre(cs, L)) << "</h2>\n";
        std::ostringstream résumé;
        résuméClasse(cs, L, résumé);
        o << "<pre>" << échapper(Affichable(résumé.str())) << "</pre>\n";
        if (!cs.erreur.empty()) o << "<p class=\"échec\">" << échapper(cs.erreur) << "</p>\n";
        for (const auto& c : cs.calculs) {
            o << "<h3>" << échapper(c.méthode->nom) << "</h3>\n";
            if (const std::string e = ÉtatCalcul(c, L.anglais); !e.empty())
                o << "<p class=\"échec\">" << échapper(e) << "</p>\n";
            if (!c.Lancé()) continue;
            if (EstDétails(c)) {
                const auto t = tableDétails(c);
                o << "<table class=\"détails\">";
                for (std::size_t r = 0; r < t.size(); ++r) {
                    o << "<tr>";
                    for (std::size_t k = 1; k < t[r].size(); ++k)
                        o << (r ? "<td>" : "<th>") << échapper(t[r][k]) << (r ? "</td>" : "</th>");
                    o << "</tr>\n";
                }
                o << "</table>\n";
                continue;
            }
            std::vector<SérieSortie> ss;
            for (auto& x : SériesNumériques(c))
                if (x.parEnregistrement) ss.push_back(std::move(x));
            if (ss.empty()) continue;
            // Series of very different scales (a level of 0 to 4 beside percentages) get charts of
            // their own; the class's stages belong to its first series.
            const auto étendue = [](const SérieSortie& x) {
                double m = 0;
                for (double v : x.v) m = std::max(m, std::fabs(v));
                return m;
            };
            std::vector<std::vector<SérieSortie>> groupes;
            for (auto& x : ss) {
                auto g = std::find_if(groupes.begin(), groupes.end(), [&](const auto& gr) {
                    const double a = étendue(gr[0]), b = étendue(x);
                    return std::max(a, b) <= 5 * std::min(a, b) + 1e-9 || std::max(a, b) < 1;
                });
                if (g == groupes.end())
                    groupes.push_back({std::move(x)});
                else
                    g->push_back(std::move(x));
            }
            for (std::size_t k = 0; k < groupes.size(); ++k)
                o << graphique(c, groupes[k], k == 0 && cs.stades ? &*cs.stades : nullptr,
                               unitéDe(groupes[k][0].nom, L));
        }
        o << "</section>\n";
    }
    // Once laid out, the page records how many charts it has and how many drew a visible curve
    // (for checking a report in a browser).
    o << "<script>addEventListener('load',function(){var g=document.querySelectorAll('svg.graphique'),n=0;"
         "g.forEach(function(s){var p=s.querySelector('path.série');if(p){var "
         "b=p.getBBox();if(b.width>0&&b.height>=0&&p.getTotalLength()>0)n++;}});"
         "document.body.dataset.graphiques=g.length;document.body.dataset.graphiquesRendus=n;});</script>\n";
    o << "</body></html>\n";
    return o.str();
}

std::vector<std::pair<std::string, std::string>> Manchettes(const Saison& s) {
    const Langue L{s.options.anglais};
    std::vector<std::pair<std::string, std::string>> r;
    for (const auto& cs : s.classes)
        for (const auto& c : cs.calculs) {
            if (!c.Lancé() || !c.statut.ok()) continue;
            if (EstDétails(c)) {
                r.emplace_back(cs.classe->nom + "." + c.méthode->nom,
                               std::to_string(tableDétails(c).size() - 1) + " " + L("périodes", "periods"));
                continue;
            }
            for (const auto& x : SériesNumériques(c)) {
                if (!x.parEnregistrement) continue;
                const auto l = analyse(c, x, cs.stades ? &*cs.stades : nullptr, L);
                std::string t;
                for (const auto& e : l) t += (t.empty() ? "" : "; ") + e;
                r.emplace_back(cs.classe->nom + "." + c.méthode->nom, t);
                break;
            }
        }
    return r;
}

std::string HTMLIndex(const std::vector<EntréeIndex>& stations, bool anglais) {
    const Langue L{anglais};
    std::ostringstream o;
    o << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">" << marqueIndex << "<title>"
      << L("Stations", "Stations") << "</title><style>" << style << "</style></head><body><h1>"
      << L("Réseau de stations", "Station network") << "</h1>\n";
    for (const auto& e : stations) {
        o << "<h2><a href=\"" << échapper(EncoderURL(e.dossier)) << "/rapport.html\">"
          << échapper(Affichable(e.dossier)) << "</a></h2>\n<p class=\"note\">"
          << échapper(Affichable(e.fichier)) << "</p>\n<table>";
        for (const auto& [quoi, texte] : e.manchettes)
            o << "<tr><th>" << échapper(quoi) << "</th><td>" << échapper(Affichable(texte)) << "</td></tr>\n";
        o << "</table>\n";
    }
    o << "</body></html>\n";
    return o.str();
}

}  // namespace vimbo
