// The index page of a network of stations: one card per station with its state per topic.

#include <algorithm>
#include <array>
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

// Turns a season into one headline per topic and lays the headlines of a network of stations out
// as an HTML page. Manchettes takes the events, then for each topic present gathers an infection,
// a stage and the classes of the risk models. Text and colour are chosen apart: the text follows a
// fixed priority, while the colour keeps the highest rank seen in the week. HTMLIndex computes
// none of this: it writes the headlines already held in its entries, or the error of a station
// that has one.
std::vector<Manchette> Manchettes(const Saison& s) {
    return Manchettes(s, Événements(s));
}

namespace {

// A risk model's class on each day of the last 7, today's last: (day, class) for the days it
// has, by its series' highest value of the day.
std::vector<std::pair<Date, int>> classesDeLaSemaine(const Saison& s, const ClasseSaison& cs,
                                                     const Calcul& c) {
    std::vector<std::pair<Date, int>> r;
    const auto x = SérieDesStades(c);
    // A running total is left out because its daily maximum only tells how far the season has
    // gone; the stage events speak for such a series. The empty result is also what a season
    // without recent values gives.
    if (!x || Cumulée(c, x->v)) return r;
    const double t = VersLinéaire(s.aujourdhui);
    const std::size_t début = PremierÉlément(x->nom, x->v);
    for (const auto& [j, v] : MaximaJournaliers(c, x->v, s.options.base)) {
        const double d = VersLinéaire(j);
        // With today as day 100 the window is days 94 to 100, since 93 is not above 100 - 7. Days
        // before the series' first counted element are dropped as well; when début lies past the
        // dates, that test is skipped so that c.dates is not read out of range.
        if (d > t - 7 && d <= t &&
            (début >= c.dates.size() ||
             j >= (c.horaire ? JourDe(c.dates[début], s.options.base) : c.dates[début])))
            r.emplace_back(j, ClasseDe(*cs.stades, v));
    }
    return r;
}

// Whether an infection period touches the last 7 days: begun by today, and going on or ended
// within them.
bool infectionDeLaSemaine(const Événement& e, const Saison& s) {
    const double t = VersLinéaire(s.aujourdhui);
    // The end is brought back to its day before the comparison: with today as day 100, a period
    // that ended on day 94 still counts and one that ended on day 93 does not.
    return !e.prévu && VersLinéaire(e.Jour()) <= t &&
           (e.état == Événement::État::EnCours || VersLinéaire(JourDe(e.fin, s.options.base)) > t - 7);
}

}  // namespace

std::vector<Manchette> Manchettes(const Saison& s, const std::vector<Événement>& es) {
    const Langue L{s.options.anglais};
    std::vector<Manchette> r;
    for (const Thème th : thèmes) {
        if (!aThème(s, th)) continue;
        Manchette m{NomThème(th, L), L(mots::rienÀSignaler)};
        m.aujourdhui = m.date = s.aujourdhui;
        const auto colorer = [&](int rang, std::size_t classes) {
            // The rank and the number of classes change together, because couleurRisque scales one
            // by the other: rank 2 is red among three classes but orange among four. On a tie the
            // first scale met stays.
            if (rang > m.rang) m.rang = rang, m.classes = classes;
        };
        // the infection going on, or the latest of the week
        const Événement* infection = nullptr;
        // the latest stage reached by today
        const Événement* stade = nullptr;
        for (const auto& e : es) {
            if (e.classe->classe->thème != th || e.prévu || e.aprèsAscospores || e.Jour() > s.aujourdhui)
                continue;
            if (e.genre == Événement::Genre::Infection && infectionDeLaSemaine(e, s)) {
                if (e.classe->stades) colorer(e.rang, e.classe->stades->valeurs.size());
                // A later event replaces the one held, except that an ended infection does not
                // displace one still going on. "Latest" therefore rests on es being in date order,
                // as it does for the stage below.
                if (!infection || e.état == Événement::État::EnCours ||
                    infection->état != Événement::État::EnCours)
                    infection = &e;
            } else if (e.genre == Événement::Genre::Stade) {
                stade = &e;
            }
        }
        // each risk model's class of the day, and of the week for the colour
        std::string risque;
        Date dateRisque = s.aujourdhui;
        for (const auto& cs : s.classes) {
            if (cs.classe->thème != th || !cs.erreur.empty() || !cs.stades) continue;
            for (const auto& c : cs.calculs) {
                if (!c.Lancé() || !c.statut.ok() || DonnePériodes(c)) continue;
                const auto semaine = classesDeLaSemaine(s, cs, c);
                // The colour is raised before the test on risque, so that each computation counts
                // for it even though only the first one with something to say supplies the text.
                for (const auto& [j, k] : semaine) colorer(k, cs.stades->valeurs.size());
                if (!risque.empty()) continue;
                // The class must be today's and not negative: cast to size_t, -1 would become a
                // huge index into the names.
                if (!semaine.empty() && semaine.back().first == s.aujourdhui && semaine.back().second >= 0)
                    risque = sujet(cs, L) + L(mots::deuxPoints) +
                             cs.stades->noms[static_cast<std::size_t>(semaine.back().second)];
                else if (semaine.empty() && SérieDesStades(c) && !Cumulée(c, SérieDesStades(c)->v) &&
                         stade == nullptr && !infection) {
                    // a season to come, or over: said with its first or last day
                    const bool àVenir = cs.début > s.aujourdhui;
                    risque = sujet(cs, L) + L(mots::deuxPoints) +
                             L(àVenir ? mots::saisonÀVenir : mots::saisonFinie);
                    // The date shown for a finished season is never after today: a season ended on
                    // 30 September and seen on 15 October shows 30 September.
                    dateRisque = àVenir ? cs.début : std::min(cs.fin, s.aujourdhui);
                }
            }
        }
        // The order of these branches is the priority of the text: infection, risk class or
        // season, stage, then the wording kept for one topic. If none applies, the default text
        // and today's date set above remain.
        if (infection) {
            m.texte =
                sujet(*infection->classe, L) + L(mots::deuxPoints) + infection->étiquette +
                (infection->état == Événement::État::EnCours ? std::string(" ") + L(mots::enCours) : "");
            m.date = infection->Jour();
        } else if (!risque.empty()) {
            m.texte = risque;
            m.date = dateRisque;
        } else if (stade) {
            m.texte = sujet(*stade->classe, L) + L(mots::deuxPoints) + stade->étiquette;
            m.date = stade->Jour();
        } else if (th == Thème::Tavelure) {
            m.texte = L(mots::aucuneInfectionSemaine);
        }
        r.push_back(std::move(m));
    }
    return r;
}

std::string HTMLIndex(const std::vector<EntréeIndex>& stations, bool anglais) {
    const Langue L{anglais};
    std::string texte;
    Flux<false> o(texte);
    o << "<!DOCTYPE html>\n<html lang=\"" << L(mots::codeLangue) << "\"><head><meta charset=\"utf-8\">"
      << marqueIndex << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>"
      << L(mots::stations) << "</title><style>" << style << "</style></head><body><h1>"
      << L(mots::réseauDeStations) << "</h1>\n<div class=\"cartes\">\n";
    // one card per station, which wraps on a phone: its topics one under the other
    for (const auto& e : stations) {
        o << "<div class=\"carte\">";
        if (!e.erreur.empty()) {
            o << "<h2>" << h(e.titre.empty() ? e.fichier : e.titre) << "</h2><p class=\"échec\">"
              << L(mots::pasDeRapport) << h(e.erreur) << "</p></div>\n";
            continue;
        }
        // The folder is encoded for a URL first and escaped for the HTML attribute second, as the
        // two layers are undone in the reverse order by the browser.
        o << "<h2><a href=\"" << échapper(EncoderURL(e.dossier)) << "/rapport.html\">"
          << h(e.titre.empty() ? e.dossier : e.titre) << "</a></h2><p class=\"technique\">" << h(e.fichier)
          << "</p>";
        // Manchettes gives each headline the same aujourdhui, so the first one dates the card; the
        // test protects front(), which is undefined on an empty vector.
        if (!e.manchettes.empty())
            o << "<p>" << L(mots::étatAu) << "<strong>" << h(JourLisible(e.manchettes.front().aujourdhui, L))
              << "</strong></p>";
        o << "<ul class=\"thèmes\">";
        for (const auto& m : e.manchettes) {
            o << "<li";
            // A negative rank leaves the row uncoloured. Otherwise "33" is added to the six-digit
            // colour as its alpha, 0x33 of 0xFF or 20 %: rank 3 of 4 gives #c0392b33, a pale red
            // behind the text.
            if (m.rang >= 0)
                o << " style=\"background:" << couleurRisque(static_cast<std::size_t>(m.rang), m.classes)
                  << "33\"";
            o << "><strong>" << h(m.thème) << "</strong>" << L(mots::deuxPoints) << h(m.texte)
              << " <span class=\"date\">(" << h(JourLisible(m.date, L)) << ")</span></li>";
        }
        o << "</ul></div>\n";
    }
    o << "</div></body></html>\n";
    return texte;
}

}  // namespace qel_saison
