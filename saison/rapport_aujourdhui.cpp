// The overview that opens the report page: per topic, what happened in the last days, what the
// forecast shows and what comes next.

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

namespace rapport {
namespace {

// The first day of the week that ends with the as-of day.
Date débutSemaine(const Saison& s) {
    // The six days are taken off on the linear day count, so the week crosses month ends
    // correctly: as of 3 May it starts on 27 April. Both ends count, which makes seven days.
    return DepuisLinéaire(VersLinéaire(s.aujourdhui) - 6);
}

// Whether a day is one the overview shows: the last 7 days, or a forecast day.
bool jourMontré(const Saison& s, Date j) {
    // a forecast's first ten days: beyond, it says little an adviser acts on
    return (j >= débutSemaine(s) && j <= s.aujourdhui) ||
           (j > s.aujourdhui && s.Prévu(j, false) && VersLinéaire(j) <= VersLinéaire(s.aujourdhui) + 10);
}

// The day of record i of a computation, by the file's labelling of its hours.
Date jourDe(const Saison& s, const Calcul& c, std::size_t i) {
    // Only an hourly record needs its day worked out from the labelling option; the date of a
    // daily one is already its day.
    return c.horaire ? JourDe(c.dates[i], s.options.base) : c.dates[i];
}

// A per-record output's value at an instant (its last record at or before it) or at the end of a
// day; none before its first record or for an output the computation lacks.
const SérieSortie* série(const std::vector<SérieSortie>& séries, std::string_view nom) {
    // The result points into the vector passed in, so a caller must keep that vector in a local
    // variable for as long as it uses the pointer. A series with the right name that has no value
    // per record counts as missing.
    for (const auto& x : séries)
        if (x.nom == nom && x.parEnregistrement) return &x;
    return nullptr;
}
std::optional<double> valeurÀ(const Calcul& c, const SérieSortie& x, Date quand) {
    // Dates and values may differ in length, so the search stops at the shorter of the two and the
    // index found is valid in both.
    const auto fin = std::min(c.dates.size(), x.v.size());
    // The dates must be in ascending order for this search. With records at 10:00, 11:00 and
    // 12:00, both 11:00 and 11:30 give position 2, and the value returned is that of 11:00, one
    // before it.
    const auto i =
        std::upper_bound(c.dates.begin(), c.dates.begin() + static_cast<std::ptrdiff_t>(fin), quand) -
        c.dates.begin();
    if (i == 0) return std::nullopt;
    return x.v[static_cast<std::size_t>(i - 1)];
}
std::optional<double> valeurAuJour(const Saison& s, const Calcul& c, const SérieSortie& x, Date jour) {
    // The result stays empty when the first record already falls after the day. Otherwise each
    // record up to the day overwrites the one before, so the day's last record remains, or the
    // latest earlier one if the day has none.
    std::optional<double> r;
    for (std::size_t i = 0; i < std::min(c.dates.size(), x.v.size()); ++i) {
        if (jourDe(s, c, i) > jour) break;
        r = x.v[i];
    }
    return r;
}

// The tree's stage on a day, from the phenology model on the BBCH scale when it ran: its
// flowers' stage once they have one, else its leaves'.
std::string stadeArbre(const Saison& s, Date jour, const Langue& L) {
    // The first successful computation with either output decides, and later ones are not
    // consulted. The two kinds of nothing differ: a dash when that model has no stage yet on this
    // day, an empty string when no such model ran.
    for (const auto& cs : s.classes)
        for (const auto& c : cs.calculs) {
            if (!c.Lancé() || !c.statut.ok()) continue;
            const auto séries = Séries(c);
            const SérieSortie* fleurs = série(séries, "outputReprod");
            const SérieSortie* feuilles = série(séries, "outputVeg");
            if (!fleurs && !feuilles) continue;
            // The order of this list is what gives flowers priority. A marker or a negative value
            // is not a stage, so it falls through to the leaves.
            for (const SérieSortie* x : {fleurs, feuilles}) {
                if (!x) continue;
                const auto v = valeurAuJour(s, c, *x, jour);
                if (v && !EstMarqueur(x->nom, *v) && *v >= 0) return StadeBBCH(*v, L);
            }
            return "—";
        }
    return "";
}

// ---- The weather of the days shown --------------------------------------------------------------

void météo(const Saison& s, const Langue& L, Flux<false>& o) {
    const Station& st = *s.station;
    struct Jour {
        Date jour;
        // The extremes start far outside real temperatures so that the first reading replaces
        // them.
        double max = -1e9, min = 1e9, pluie = 0;
        std::size_t humides = 0, heures = 0;
        bool prévu = false;
    };
    std::vector<Jour> jours;
    // A missing column gives a null pointer, which the code below tests both when accumulating and
    // when choosing between a figure and a dash in the table.
    const auto colonne = [&](const char* nom) -> const std::vector<float>* {
        const auto c = st.mesures.find(nom);
        return c == st.mesures.end() ? nullptr : &c->second;
    };
    const auto* tmax = colonne("températureMaxAir");
    const auto* tmin = colonne("températureMinAir");
    const auto* tmoy = colonne("températureMoyAir");
    const auto* pluie = colonne("précipitations");
    const auto* hr = colonne("humiditéRelative");
    // A station without daily extremes falls back on its mean temperature. The day's maximum and
    // minimum are then the highest and lowest of the means recorded that day.
    if (!tmax) tmax = tmoy;
    if (!tmin) tmin = tmoy;
    // Without a forecast this index equals the number of records, so no record reaches it and no
    // day is marked as forecast.
    const std::size_t observées = st.premièrePrévue.value_or(st.dateHeure.size());
    // A daily station ignores the labelling option, which concerns how hours are stamped, and its
    // dates are read as starts.
    JourDesHeures jourDe(st.Journalière() ? BaseHoraire::DébutDHeure : s.options.base);
    for (std::size_t r = 0; r < st.dateHeure.size(); ++r) {
        const Date j = jourDe(st.dateHeure[r]);
        if (!jourMontré(s, j)) continue;
        // Only the last entry is compared, so the records of a day must follow one another; a day
        // that came back later would get a second row.
        if (jours.empty() || jours.back().jour != j) jours.push_back({j});
        Jour& x = jours.back();
        // One forecast record is enough to mark the whole day, so a day that is part measured and
        // part forecast is shown as forecast.
        x.prévu |= r >= observées;
        ++x.heures;
        if (tmax && r < tmax->size()) x.max = std::max(x.max, static_cast<double>((*tmax)[r]));
        if (tmin && r < tmin->size()) x.min = std::min(x.min, static_cast<double>((*tmin)[r]));
        if (pluie && r < pluie->size()) x.pluie += (*pluie)[r];
        // The comparison adds 1 for a record at 90 or more. The count stands for hours only when
        // records are hourly, which is why the table prints a dash for a daily station.
        if (hr && r < hr->size()) x.humides += (*hr)[r] >= 90;
    }
    o << "<h3>" << L(mots::météo) << "</h3>\n";
    if (jours.empty()) {
        o << "<p class=\"note\">" << L(mots::aucuneDonnéeSemaine) << "</p>\n";
        return;
    }
    o << "<div class=\"défile\"><table class=\"météo\"><tr><th>" << L(mots::jour) << "</th><th>"
      << L(mots::maximumCourt) << "</th><th>" << L(mots::minimumCourt) << "</th><th>" << L(mots::pluie)
      << "</th><th>" << L(mots::heuresHumides) << "</th></tr>\n";
    for (const auto& x : jours) {
        o << "<tr" << (x.prévu ? " class=\"prévu\"" : "") << "><td>" << h(JourLisible(x.jour, L))
          << (x.prévu ? std::string(" ") + L(mots::prévu) : "") << "</td><td>"
          << (tmax ? Nombre(x.max, 1) + " °C" : "—") << "</td><td>" << (tmin ? Nombre(x.min, 1) + " °C" : "—")
          << "</td><td>" << (pluie ? Nombre(x.pluie, 1) + " mm" : "—") << "</td><td>"
          << (hr && !st.Journalière() ? std::to_string(x.humides) + " h" : "—") << "</td></tr>\n";
    }
    o << "</table></div>\n";
}

// ---- Scab: the infection periods of the days shown, and the ascospores ---------------------------

// The computations of a class that list periods, variant 1 first.
std::vector<const Calcul*> calculsPériodes(const ClasseSaison& cs) {
    // The pointers refer to the season's own computations. They are compared by address with those
    // held by the events, so both must come from the same Saison object.
    std::vector<const Calcul*> r;
    for (const auto& c : cs.calculs)
        if (c.Lancé() && c.statut.ok() && DonnePériodes(c)) r.push_back(&c);
    return r;
}

// The ascospores a period met: the share of the season's ejected from its start to its end, by
// the first model that follows them.
std::optional<double> ascosporesRencontrées(const Saison& s, const Événement& e) {
    for (const auto& cs : s.classes)
        for (const auto& c : cs.calculs) {
            if (!c.Lancé() || !c.statut.ok()) continue;
            const auto séries = Séries(c);
            const SérieSortie* x = série(séries, "outputAscosporesÉjectés");
            if (!x) continue;
            // The output is a running total, so the starting level is read one hour before the
            // period, or what its first hour ejects would be lost. For a start at 14:00 with 40 at
            // 13:00 and 52 at the end, the period met 12. A period that opens the record starts
            // from 0.
            const double avant = valeurÀ(c, *x, DepuisLinéaire(VersLinéaire(e.date) - 1.0 / 24)).value_or(0);
            const auto après = valeurÀ(c, *x, e.fin);
            // The first model with this output settles the answer even when it has no value yet;
            // the search does not move on to another.
            if (!après) return std::nullopt;
            return std::max(0.0, *après - avant);
        }
    return std::nullopt;
}

bool touche(const Saison& s, const Événement& e) {
    // An ongoing or forecast period is kept whatever its dates. An observed one is judged by its
    // end, so a period that began before the week but finished on its first day is still listed.
    return e.état != Événement::État::Observé || JourDe(e.fin, s.options.base) >= débutSemaine(s);
}

void périodes(const Saison& s, const ClasseSaison& cs, const std::vector<Événement>& es, const Langue& L,
              Flux<false>& o) {
    const auto calculs = calculsPériodes(cs);
    if (calculs.empty()) return;
    // Periods are matched to their computation by address, so each variant gets its own list from
    // the shared events.
    const auto de = [&](const Calcul* c) {
        std::vector<const Événement*> r;
        for (const auto& e : es)
            if (e.calcul == c && e.genre == Événement::Genre::Infection && touche(s, e)) r.push_back(&e);
        return r;
    };
    // The table shows the first variant alone. The second serves for the note in the heading that
    // says whether the two agree.
    const auto liste = de(calculs.front());
    o << "<h4>" << h(sujet(cs, L));
    if (calculs.size() > 1) {
        // the variants agree when they find the same periods with the same severities
        const auto autre = de(calculs[1]);
        // The sizes must be compared first: std::equal reads as many elements from the second list
        // as the first one has, and would run past the end of a shorter one.
        const bool accord = autre.size() == liste.size() &&
                            std::equal(liste.begin(), liste.end(), autre.begin(), [](auto* a, auto* b) {
                                return a->date == b->date && a->rang == b->rang;
                            });
        o << " <span class=\"note\">(" << h(TexteVariantes(accord, L)) << ")</span>";
    }
    o << "</h4>\n";
    if (liste.empty()) {
        o << "<p class=\"note\">" << L(mots::aucuneInfectionNiPrévision) << "</p>\n";
        return;
    }
    o << "<div class=\"défile\"><table class=\"infections\"><tr><th>" << L(mots::début) << "</th><th>"
      << L(mots::fin) << "</th><th>" << L(mots::mouillure) << "</th><th>" << L(mots::températureMoyenne)
      << "</th><th>" << L(mots::pluie) << "</th><th>" << L(mots::sévérité) << "</th><th>"
      << L(mots::stadeDeLArbre) << "</th><th>" << L(mots::ascosporesRencontrées) << "</th></tr>\n";
    for (const Événement* e : liste) {
        const bool enCours = e->état == Événement::État::EnCours, prévu = e->état == Événement::État::Prévu;
        const auto a = ascosporesRencontrées(s, *e);
        // The data attributes carry fixed English words and the computation's internal name,
        // whatever the page's language, so that a program can read the rows. The rank also picks
        // the background colour, and so must not be negative.
        o << "<tr class=\"période" << (prévu ? " prévu" : "") << "\" data-calcul=\"" << h(cs.classe->nom)
          << "." << h(e->calcul->méthode->nom) << "\" data-debut=\"" << TexteDate(e->date).substr(0, 16)
          << "\" data-etat=\""
          << (enCours ? "ongoing"
              : prévu ? "forecast"
                      : "observed")
          << "\"><td>" << h(HeureLisible(e->date, L)) << (prévu ? std::string(" ") + L(mots::prévu) : "")
          << "</td><td>"
          << (enCours ? std::string("<strong>") + L(mots::enCoursEnGras) + "</strong>"
                      : h(HeureLisible(e->fin, L)))
          << "</td><td>" << Nombre(e->heures, 0) << " h</td><td>" << Nombre(e->température, 1)
          << " °C</td><td>" << Nombre(e->pluie, 1) << " mm</td><td style=\"background:"
          << couleurRisque(static_cast<std::size_t>(e->rang), e->classe->stades->valeurs.size()) << "33\">"
          << h(e->étiquette) << "</td><td>" << h(stadeArbre(s, e->jour, L)) << "</td><td>"
          << (a ? Nombre(*a, 0) + " %" : "—") << "</td></tr>\n";
    }
    o << "</table></div>\n";
}

// Each model that follows the season's ascospores, named, with its state at the end of today;
// and, for one by which they are all out, that the primary season is over.
void ascospores(const Saison& s, const Langue& L, Flux<false>& o) {
    std::vector<std::string> lignes, finies;
    for (const auto& cs : s.classes) {
        if (cs.classe->thème != Thème::Tavelure) continue;
        bool variantes = false;
        // Whether variants exist has to be known before the first line is written, hence a
        // separate pass. One named variant is enough for all lines of the class to carry a variant
        // name.
        for (const auto& c : cs.calculs) variantes |= !NomVariante(cs, c, L).empty();
        for (const auto& c : cs.calculs) {
            if (!c.Lancé() || !c.statut.ok() || EstDétails(c)) continue;
            const auto séries = Séries(c);
            const SérieSortie* mûres = série(séries, "outputAscosporesMaturesEtÉjectés");
            const SérieSortie* éjectées = série(séries, "outputAscosporesÉjectés");
            const SérieSortie* vides = série(séries, "outputPcAsquesVides");
            if (!éjectées && !vides) continue;
            const std::string nom =
                sujet(cs, L) + (variantes ? " (" + NomVariante(cs, c, L) + ")" : std::string());
            std::string t = nom + L(mots::deuxPoints);
            double fin = 0;
            // The share ejected is preferred, with the mature share in front of it when the model
            // gives one. A model that only follows empty asci is judged by those instead. Either
            // way `fin` holds the figure that tells whether the season is over.
            if (éjectées) {
                const double m = mûres ? valeurAuJour(s, c, *mûres, s.aujourdhui).value_or(0) : 0;
                fin = valeurAuJour(s, c, *éjectées, s.aujourdhui).value_or(0);
                if (mûres) t += Nombre(m, 0) + L(mots::mûres);
                t += Nombre(fin, 0) + L(mots::éjectées);
            } else {
                fin = valeurAuJour(s, c, *vides, s.aujourdhui).value_or(0);
                t += Nombre(fin, 0) + L(mots::asquesVides);
            }
            lignes.push_back(t);
            // The threshold sits just below 100 because a computed share may approach the total
            // without quite reaching it: 99.96 counts as finished, 99.9 does not.
            if (fin >= 99.95) finies.push_back(nom);
        }
    }
    if (lignes.empty()) return;
    o << "<h4>" << L(mots::ascosporesAu) << h(JourLisible(s.aujourdhui, L)) << "</h4><ul>";
    for (const auto& l : lignes) o << "<li>" << h(l) << "</li>";
    o << "</ul>\n";
    for (const auto& n : finies)
        o << "<p class=\"fin-primaire\"><strong>" << L(mots::finPrimaireSelon) << h(n) << ".</strong></p>\n";
}

// ---- Fire blight: the risk day by day ----------------------------------------------------------

void risqueParJour(const Saison& s, const ClasseSaison& cs, const Langue& L, Flux<false>& o) {
    // Without stages there are no thresholds to class a day by, so the class gets no table.
    if (!cs.stades) return;
    for (const auto& c : cs.calculs) {
        if (!c.Lancé() || !c.statut.ok() || DonnePériodes(c)) continue;
        const auto x = SérieDesStades(c);
        // A running total belongs to the stages still to come, not to a risk that rises and falls
        // from day to day. The first computation that passes these tests is the one shown, and the
        // function returns after it.
        if (!x || Cumulée(c, x->v)) continue;
        const std::size_t début = PremierÉlément(x->nom, x->v);
        // A series that never starts gets a date far in the future, so that all its days are shown
        // as not started.
        const Date premierJour = début < c.dates.size() ? jourDe(s, c, début) : Date{1e9};
        o << "<h4>" << h(sujet(cs, L)) << "</h4>\n<div class=\"défile\"><table class=\"risques\"><tr><th>"
          << L(mots::jour) << "</th><th>" << L(mots::risque) << "</th><th>" << h(nomQuantité(x->nom, L))
          << "</th><th>" << L(mots::stadeDeLArbre) << "</th></tr>\n";
        std::size_t n = 0;
        // Each day is represented by its highest value, so a short peak still sets the day's
        // class.
        for (const auto& [j, v] : MaximaJournaliers(c, x->v, s.options.base)) {
            if (!jourMontré(s, j)) continue;
            ++n;
            const bool f = s.Prévu(j, false);
            o << "<tr" << (f ? " class=\"prévu\"" : "") << " data-jour=\"" << TexteDate(j).substr(0, 10)
              << "\"><td>" << h(JourLisible(j, L)) << (f ? std::string(" ") + L(mots::prévu) : "") << "</td>";
            const int k = ClasseDe(*cs.stades, v);
            // This test comes before the class is used, so a day ahead of the model's start reads
            // as not started instead of as no risk. After the start, a negative class means the
            // value is below the lowest threshold.
            if (j < premierJour)
                o << "<td class=\"nul\">" << L(mots::nonCommencé) << "</td><td>—</td>";
            else if (k >= 0)
                o << "<td style=\"background:"
                  << couleurRisque(static_cast<std::size_t>(k), cs.stades->valeurs.size()) << "55\">"
                  << h(cs.stades->noms[static_cast<std::size_t>(k)]) << "</td><td>" << Nombre(v, 1)
                  << "</td>";
            else
                o << "<td>" << L(mots::aucun) << "</td><td>" << Nombre(v, 1) << "</td>";
            o << "<td>" << h(stadeArbre(s, j, L)) << "</td></tr>\n";
        }
        o << "</table></div>\n";
        // The count is known only once the loop is done, so the note follows a table that holds
        // just its header.
        if (!n) o << "<p class=\"note\">" << L(mots::aucunJourÀMontrer) << "</p>\n";
        return;
    }
}

// ---- The overview: what happened, what the forecast shows, what comes next ----------------

// Each cumulative class's next stage: the total so far and still to go, and the expected date
// when the forecast reaches it.
std::vector<std::string> àVenir(const Saison& s, const ClasseSaison& cs, const std::vector<Événement>& es,
                                const Langue& L) {
    std::vector<std::string> r;
    if (!cs.stades) return r;
    for (const auto& c : cs.calculs) {
        if (!c.Lancé() || !c.statut.ok() || EstDétails(c)) continue;
        if (const auto x = SérieDesStades(c); x && Cumulée(c, x->v)) {
            // the total at the end of today
            std::size_t i = 0;
            JourDesHeures jourDe(s.options.base);
            // The index moves forward while the next record still belongs to today or earlier, and
            // so stops on today's last record. It stays at 0 when the first record is already
            // later than today.
            while (i + 1 < x->v.size() &&
                   !(c.horaire ? jourDe(c.dates[i + 1]) > s.aujourdhui : c.dates[i + 1] > s.aujourdhui))
                ++i;
            const double total = x->v.empty() ? 0 : x->v[i];
            for (std::size_t k = 0; k < cs.stades->valeurs.size(); ++k) {
                const double seuil = cs.stades->valeurs[k];
                // The thresholds must be in ascending order. With 100, 250 and 400 and a total of
                // 180, 100 is passed over, 250 is reported with 70 to go, and the loop ends. A
                // total equal to a threshold has reached it, and once all are reached nothing is
                // added.
                if (total >= seuil) continue;
                // Names are escaped here as the line is built, and the caller writes the result as
                // it is; escaping it again would show the entities on the page.
                std::string t = h(sujet(cs, L)) + " — " + L(mots::prochainStade) + h(cs.stades->noms[k]) +
                                " (" + Nombre(seuil) + " " + h(unité(x->nom, L)) +
                                L(mots::parenthèsePointVirgule) + Nombre(total, 0) + " " + L(mots::jusquIci) +
                                Nombre(seuil - total, 0) + L(mots::resteÀFaire);
                // The event is tied to this computation by address and to this stage by rank. A
                // date is added only if that event lies in the forecast; otherwise the line ends
                // with the amount still to go.
                const auto e = std::find_if(es.begin(), es.end(), [&](const Événement& v) {
                    return v.calcul == &c && v.genre == Événement::Genre::Stade &&
                           v.rang == static_cast<int>(k);
                });
                if (e != es.end() && e->prévu)
                    t += std::string(L(mots::pointVirgule)) + L(mots::attenduLe) + h(JourLisible(e->date, L));
                r.push_back(t);
                break;
            }
        }
        // The first computation that ran and is not a details one speaks for the class, even when
        // its series is not cumulative and gives no line.
        break;
    }
    return r;
}

std::string ligneÉvénement(const Événement& e, const Langue& L) {
    return "<li" + std::string(e.prévu ? " class=\"prévu\"" : "") + ">" + h(TexteÉvénement(e, L)) + "</li>";
}

// The other topics: the events of the last 7 days and of the forecast, and what comes next.
void événements(const Saison& s, Thème th, const std::vector<Événement>& es, const Langue& L,
                Flux<false>& o) {
    std::vector<std::string> récents, prévus, suites;
    // A forecast event is listed whatever its distance, while a past one must fall within the
    // week; older ones are dropped.
    for (const auto& e : es) {
        if (e.classe->classe->thème != th) continue;
        if (e.prévu)
            prévus.push_back(ligneÉvénement(e, L));
        else if (CetteSemaine(e, s))
            récents.push_back(ligneÉvénement(e, L));
    }
    constexpr std::size_t auPlus = 12;
    if (prévus.size() > auPlus) {
        // The remainder is taken before the list is cut. With 20 forecast events, 12 are kept and
        // the closing line announces 8 others.
        const std::size_t reste = prévus.size() - auPlus;
        prévus.resize(auPlus);
        prévus.push_back("<li class=\"note\">" + std::string(L(mots::etEncore)) + std::to_string(reste) +
                         L(mots::autres) + "</li>");
    }
    for (const auto& cs : s.classes)
        if (cs.classe->thème == th)
            for (auto& l : àVenir(s, cs, es, L)) suites.push_back(std::move(l));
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
    // Without a forecast the section is left out altogether, since its empty message would wrongly
    // suggest that a forecast had been examined.
    if (s.débutPrévision)
        liste("Jours de prévision", "Forecast days", prévus, "Rien de prévu.", "Nothing in the forecast.");
    if (!suites.empty()) {
        o << "<h4>" << L(mots::àVenir) << "</h4><ul>";
        for (const auto& x : suites) o << "<li>" << x << "</li>";
        o << "</ul>\n";
    }
}

}  // namespace

std::string TexteÉvénement(const Événement& e, const Langue& L) {
    // The text is returned unescaped, so a caller that writes it into HTML must escape it, as
    // ligneÉvénement does.
    return (e.horaire ? HeureLisible(e.date, L) : JourLisible(e.date, L)) + " — " + sujet(*e.classe, L) +
           L(mots::deuxPoints) + e.étiquette;
}

bool CetteSemaine(const Événement& e, const Saison& s) {
    const double x = VersLinéaire(e.Jour()), t = VersLinéaire(s.aujourdhui);
    // The lower bound is strict, which gives the same seven days as débutSemaine: as of the 15th,
    // the 9th is in and the 8th is out.
    return !e.prévu && x > t - 7 && x <= t;
}

void SectionAujourdhui(const Saison& s, const std::vector<Événement>& es, const Langue& L,
                       std::string& texte) {
    Flux<false> o(texte);
    o << "<section id=\"now\"><h2>" << L(mots::aujourdHui) << " — " << h(JourLisible(s.aujourdhui, L))
      << "</h2>\n";
    météo(s, L, o);
    for (const Thème th : thèmes) {
        // A topic absent from the season gets no heading. Scab and fire blight then have their own
        // tables and skip the general event lists, which serve the remaining topics.
        if (!aThème(s, th)) continue;
        o << "<h3><a href=\"#" << AncreThème(th) << "\">" << h(NomThème(th, L)) << "</a></h3>\n";
        if (th == Thème::Tavelure) {
            for (const auto& cs : s.classes)
                if (cs.classe->thème == th) périodes(s, cs, es, L, o);
            // The ascospores come once, after the period tables of all scab classes, because that
            // function goes through the classes itself.
            ascospores(s, L, o);
            continue;
        }
        if (th == Thème::FeuBactérien) {
            for (const auto& cs : s.classes)
                if (cs.classe->thème == th) risqueParJour(s, cs, L, o);
            continue;
        }
        événements(s, th, es, L, o);
    }
    o << "</section>\n";
}

}  // namespace rapport
}  // namespace qel_saison
