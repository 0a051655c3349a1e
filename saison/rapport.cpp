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
#include "saison/rapport_outils.hpp"
#include "saison/table.hpp"
#include "saison/texte.hpp"
#include "saison/titres.hpp"

namespace qel_saison {

using namespace QEL_Vimbo10;
using namespace rapport;

namespace {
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
                if (const auto i = StadeAtteint(t.v, st->valeurs[k], t.début))
                    dernier = std::max(dernier, *i), ++atteints;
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
    // risk classes: the axis goes past the top class's threshold, so that its band shows and a
    // value of that class sits inside it, not on its lower edge
    if (st && !cumul && !st->Fenêtres() && !st->valeurs.empty()) {
        const std::size_t n = st->valeurs.size();
        const double marche =
            n > 1 ? st->valeurs[n - 1] - st->valeurs[n - 2] : std::max(1.0f, st->valeurs[0]);
        hi = std::max(hi, st->valeurs[n - 1] + std::max(marche, 1e-6));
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
                if (const auto i = StadeAtteint(t.v, v0, t.début)) {
                    const double x = VersLinéaire(c.dates[*i]);
                    if (x <= t1)
                        o << "<circle cx=\"" << X(x) << "\" cy=\"" << Y(t.v[*i])
                          << "\" r=\"3\" fill=\"#333\"/>\n";
                }
            } else if (st->Fenêtres() || k + 1 < st->valeurs.size()) {
                const double dessus =
                    st->Fenêtres() ? std::min(v1, hi) : std::min<double>(st->valeurs[k + 1], hi);
                o << "<rect x=\"" << g << "\" y=\"" << Y(dessus) << "\" width=\"" << (W - g - d)
                  << "\" height=\"" << std::max(0.5, Y(std::max(v0, lo)) - Y(dessus))
                  << "\" class=\"bande\" fill=\"" << couleurRisque(k, st->valeurs.size())
                  << "\" opacity=\"0.16\"/>\n";
            } else {
                o << "<rect x=\"" << g << "\" y=\"" << Y(hi) << "\" width=\"" << (W - g - d) << "\" height=\""
                  << std::max(0.5, Y(std::max(v0, lo)) - Y(hi)) << "\" class=\"bande\" fill=\""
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
    // a short axis (under two months) gets its days too, a round number of them apart
    if (t1 - t0 < 62) {
        const double brutJours = (t1 - t0) / 6;
        const int sautJours = brutJours <= 1 ? 1 : brutJours <= 2 ? 2 : brutJours <= 5 ? 5 : 7;
        for (double t = std::ceil(t0); t <= t1; t += 1) {
            const ChampsDate cj = Décomposer(DepuisLinéaire(t));
            if (cj.jour == 1 || (cj.jour - 1) % sautJours != 0 || cj.jour > 29) continue;
            o << "<line x1=\"" << X(t) << "\" x2=\"" << X(t) << "\" y1=\"" << H - b << "\" y2=\"" << H - b + 3
              << "\" stroke=\"#333\"/><text class=\"jour\" x=\"" << X(t) - 4 << "\" y=\"" << H - b + 18
              << "\" font-size=\"13\">" << cj.jour << "</text>\n";
        }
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
        // at most two points per canvas unit, its lowest and its highest, observed and forecast
        // apart
        std::vector<std::int64_t> unités(t.v.size(), -1);
        for (std::size_t i = t.début; i < t.v.size(); ++i) {
            const double x = VersLinéaire(c.dates[i]);
            if (x < t0 || x > t1 || t.EstMarqueur(t.v[i])) continue;
            unités[i] = 2 * (std::llround(X(x) * 10) / 10) + (avecPrévision && x >= débutPrévu);
        }
        const std::vector<bool> gardés = PointsGardés(t.v, unités);
        for (std::size_t i = t.début; i < t.v.size(); ++i) {
            if (unités[i] < 0) {
                levé = true;
                nDernier = 0;
                continue;
            }
            if (!gardés[i]) continue;
            const double x = VersLinéaire(c.dates[i]);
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
            o << L(mots::deuxPoints)
              << (e == événements.end()
                      ? L(mots::nonAtteint)
                      : h(JourLisible(e->date, L)) + (e->prévu ? std::string(" ") + L(mots::prévu) : ""));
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
    o << "<div class=\"défile\"><table class=\"infections\"><tr><th>" << L(mots::début) << "</th><th>"
      << L(mots::fin) << "</th><th>" << L(mots::mouillure) << "</th><th>" << L(mots::températureMoyenne)
      << "</th><th>" << L(mots::pluie) << "</th><th>" << L(mots::sévérité) << "</th>";
    if (ascospores) o << "<th>" << L(mots::ascosporesÉjectées) << "</th>";
    o << "</tr>\n";
    for (const Événement* e : es) {
        if (e->aprèsAscospores) {
            ++après;
            continue;
        }
        o << "<tr" << (e->prévu ? " class=\"prévu\"" : "") << "><td>" << h(HeureLisible(e->date, L))
          << "</td><td>" << h(HeureLisible(e->fin, L)) << "</td><td>" << Nombre(e->heures, 0) << " h</td><td>"
          << Nombre(e->température, 1) << " °C</td><td>" << Nombre(e->pluie, 1) << " mm</td><td class=\"rang"
          << e->rang << "\">" << h(e->étiquette) << (e->prévu ? std::string(" ") + L(mots::prévu) : "")
          << "</td>";
        if (ascospores) o << "<td>" << (e->ascospores ? Nombre(*e->ascospores, 0) + " %" : "—") << "</td>";
        o << "</tr>\n";
    }
    o << "</table></div>\n";
    if (es.empty() || après == es.size())
        o << "<p class=\"note\">" << L(mots::aucunePériodeDInfection) << "</p>\n";
    if (après)
        o << "<p class=\"note\">" << Périodes(après, L) << " " << L(mots::aprèsAscosporesNonListées)
          << "</p>\n";
}

// The last 14 days and the forecast days of a risk or level series, with the class of each day's
// highest value; days before the model starts are shown as not started.
void tableJours(const Saison& s, const Calcul& c, const SérieSortie& x, const Stades& st, const Langue& L,
                std::string& texte) {
    const auto jours = MaximaJournaliers(c, x.v, s.options.base);
    const std::size_t début = PremierÉlément(x.nom, x.v);
    const Date premierJour =
        début < c.dates.size()
            ? (c.horaire ? JourDe(c.dates[début], BaseHoraire::DébutDHeure) : c.dates[début])
            : Date{1e9};
    const double depuis = VersLinéaire(s.aujourdhui) - 13;
    Flux<false> o(texte);
    o << "<div class=\"défile\"><table class=\"jours\"><tr><th>" << L(mots::jour) << "</th><th>"
      << h(nomQuantité(x.nom, L)) << "</th><th>" << L(mots::classe) << "</th></tr>\n";
    for (const auto& [j, v] : jours) {
        if (VersLinéaire(j) < depuis) continue;
        const bool f = s.Prévu(j, false);
        if (!f && j > s.aujourdhui) continue;
        o << "<tr" << (f ? " class=\"prévu\"" : "") << "><td>" << h(JourLisible(j, L))
          << (f ? std::string(" ") + L(mots::prévu) : "") << "</td>";
        if (j < premierJour) {
            o << "<td>—</td><td class=\"nul\">" << L(mots::nonCommencé) << "</td></tr>\n";
            continue;
        }
        const int k = ClasseDe(st, v);
        o << "<td>" << Nombre(v, 1) << "</td><td";
        if (k >= 0)
            o << " style=\"background:" << couleurRisque(static_cast<std::size_t>(k), st.valeurs.size())
              << "33\">" << h(st.noms[static_cast<std::size_t>(k)]);
        else if (v < st.valeurs.front())
            o << ">" << L(mots::aucune);
        else
            o << ">" << L(mots::horsClassesDuJour);
        o << "</td></tr>\n";
    }
    o << "</table></div>\n";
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
        return std::string(L(mots::échec)) + NomErreur(c.statut.numéro(), L) + " (" + L(mots::erreur) +
               std::to_string(c.statut.numéro()) + ")";
    return "";
}

void sectionClasse(const Saison& s, const ClasseSaison& cs, const std::vector<Événement>& es, const Langue& L,
                   Flux<false>& o) {
    o << "<article class=\"classe\" id=\"" << h(cs.classe->nom) << "\"><h3>" << h(sujet(cs, L)) << "</h3>\n";
    o << "<p class=\"note\">" << L(mots::saisonDuModèle) << h(JourLisible(cs.début, L)) << " → "
      << h(JourLisible(cs.fin, L)) << "</p>\n";
    for (const Date j : JoursManquantsDegrésJours(s, cs))
        o << "<p class=\"note manque\">" << h(JourLisible(j, L)) << L(mots::jourManquantStades) << "</p>\n";
    if (!cs.erreur.empty()) {
        o << "<p class=\"échec\">" << L(mots::modèleNonCréé) << "</p><p class=\"technique\">"
          << h(cs.classe->nom) << " : " << h(cs.erreur) << "</p></article>\n";
        return;
    }
    for (const auto& c : cs.calculs) {
        o << "<div class=\"calcul\">";
        // a variant of the class's computations says what it changes
        if (const std::string d = DescriptionVariante(s, cs, c, L); !d.empty())
            o << "<p class=\"variante\">" << h(d) << "</p>\n";
        if (const std::string e = étatLisible(c, L); !e.empty()) {
            // a season still to come is no failure
            if (!c.Lancé() && cs.début > s.aujourdhui)
                o << "<p class=\"note\">" << h(CommenceLe(cs.début, L)) << "</p>\n";
            else
                o << "<p class=\"échec\">" << h(e) << "</p>\n";
        }
        if (c.Lancé()) {
            std::vector<const Événement*> infections;
            for (const auto& e : es)
                if (e.calcul == &c && e.genre == Événement::Genre::Infection) infections.push_back(&e);
            if (DonnePériodes(c)) {
                o << "<h4>" << L(mots::périodesInfection) << "</h4>\n";
                tableInfections(infections, L, o.Texte());
            } else {
                const std::vector<SérieSortie> séries = Séries(c);
                const SérieSortie* étagée = SérieDesStades(séries);
                std::vector<Tracé> ts;
                for (const auto& x : séries)
                    if (x.parEnregistrement) ts.push_back({x.nom, x.v, PremierÉlément(x.nom, x.v)});
                ts.erase(std::remove_if(ts.begin(), ts.end(),
                                        [](const Tracé& t) { return t.début >= t.v.size(); }),
                         ts.end());
                if (ts.empty()) {
                    o << "<p class=\"note\">" << L(mots::aucuneValeurÀMontrer) << "</p>\n";
                }
                // Series of very different scales (a level of 0 to 4 beside percentages) get
                // charts of their own; the class's stages belong to its first series.
                for (auto& x : ts) {
                    for (std::size_t i = x.début; i < x.v.size(); ++i)
                        x.ampleur = std::max(x.ampleur, std::fabs(x.v[i]));
                    x.croissante = Cumulée(c, x.v);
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
                    const bool avecStades = premierGroupe && cs.stades && étagée && gr[0].nom == étagée->nom;
                    const Stades* st = avecStades ? &*cs.stades : nullptr;
                    o << "<figure>";
                    graphique(s, c, gr, st, L, o.Texte());
                    o << "<figcaption>";
                    légende(c, gr, st, L, es, o.Texte());
                    o << "</figcaption></figure>\n";
                    if (st && !gr[0].croissante) tableJours(s, c, *étagée, *st, L, o.Texte());
                    if (!st)
                        for (const auto& t : gr) {
                            const std::size_t dernier = t.v.size() - 1;
                            if (!t.EstMarqueur(t.v[dernier]) && (estBBCH(t.nom) || t.nom == "outputNewton"))
                                o << "<p>" << h(nomQuantité(t.nom, L)) << L(mots::deuxPoints)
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
// Over the observed rows [début, n).
Qualité qualité(const Station& st, std::size_t début, std::size_t n) {
    Qualité q;
    for (std::size_t r = début + 1; r < n; ++r) {
        const auto pas =
            std::llround((VersLinéaire(st.dateHeure[r]) - VersLinéaire(st.dateHeure[r - 1])) * 24);
        if (pas > 1) q.manquantes += static_cast<std::size_t>(pas - 1);
    }
    // up to the as-of day
    if (n == st.premièrePrévue.value_or(st.dateHeure.size())) q.manquantes += st.manquantesAprès;
    for (std::size_t r = début; r < n && r < st.codeDonnée.size(); ++r) {
        q.remplies += st.codeDonnée[r] == "M";
        q.estimées += st.codeDonnée[r] == "E";
    }
    return q;
}

}  // namespace

std::string HTML(const Saison& s) {
    return HTML(s, Événements(s));
}

std::string HTML(const Saison& s, const std::vector<Événement>& es) {
    const Langue L{s.options.anglais};
    const Station& st = *s.station;
    std::string texte;
    texte.reserve(3 << 19);  // a season's page is about a megabyte, its charts' paths most of it
    Flux<false> o(texte);
    o << "<!DOCTYPE html>\n<html lang=\"" << L(mots::codeLangue)
      << "\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width, "
         "initial-scale=1\">"
      << "<title>" << h(st.Titre()) << " " << s.année << "</title><style>" << style
      << "</style></head><body>\n";
    o << "<header><h1>" << h(st.Titre()) << " — " << L(mots::saisonDuTitre) << s.année << "</h1>\n<p>"
      << L(mots::étatAu) << "<strong>" << h(JourLisible(s.aujourdhui, L)) << "</strong>.</p>\n";
    // the observed rows, or those of the season's year when its notes tell that year alone
    const auto [première, fin] = LignesDitesDesNotes(st, s.options.base);
    const Qualité q = qualité(st, première, fin);
    const std::size_t observées = st.premièrePrévue.value_or(st.dateHeure.size());
    o << "<p class=\"note\">" << fin - première << " "
      << (st.Journalière() ? L(mots::joursObservés) : L(mots::heuresObservées)) << ", "
      << h(HeureLisible(st.dateHeure[première], L)) << " → " << h(HeureLisible(st.dateHeure[fin - 1], L))
      << L(mots::pointVirgule) << q.manquantes << " " << L(mots::heuresManquantes) << L(mots::pointVirgule)
      << q.remplies + q.estimées << " " << L(mots::heuresRemplies);
    if (s.débutPrévision)
        o << L(mots::pointVirgule) << L(mots::prévisionÀPartirDu) << h(HeureLisible(*s.débutPrévision, L))
          << " (" << st.dateHeure.size() - observées << " " << L(mots::heures) << ")";
    else
        o << L(mots::pointVirgule) << L(mots::pasDePrévision);
    o << ". "
      << (s.options.base == BaseHoraire::FinDHeure ? L(mots::jourCivilParLaFin)
                                                   : L(mots::jourCivilParLeDébut))
      << "</p>\n";
    for (const auto& a : st.avertissements) o << "<p class=\"note\">" << h(a.Texte(L.anglais)) << "</p>\n";
    o << "<nav><a href=\"#now\">" << L(mots::aujourdHui) << "</a>";
    for (const Thème th : thèmes)
        o << "<a href=\"#" << AncreThème(th) << "\">" << h(NomThème(th, L)) << "</a>";
    o << "<a href=\"events.csv\">events.csv</a></nav></header>\n";
    SectionAujourdhui(s, es, L, texte);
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

}  // namespace qel_saison
