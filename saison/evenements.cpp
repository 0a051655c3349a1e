/*
 * Turns the computations of a season into one list of dated events, and writes that list as CSV or
 * JSON Lines. Événements first looks for the end of the ascospore season, then sends each usable
 * computation down one of three paths: periods go to infections, a rising first series to stades,
 * another first series to risques. All three append to the same vector, which is sorted by date at
 * the end. Outputs are looked up by name, and an absent one gives a null pointer, not an error.
 * Events keep raw pointers into the Saison, so it must outlive them and the calls that write them
 * as text.
 */
#include "saison/evenements.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "saison/analyse.hpp"
#include "saison/csv.hpp"
#include "saison/table.hpp"
#include "saison/texte.hpp"

namespace vimbo {

using namespace QEL_Vimbo10;

namespace {

// Compares names exactly, one by one. The pointer leads into c.sorties, so it holds only while the
// computation lives and its outputs stay unchanged.
const Valeur* valeurDe(const Calcul& c, std::string_view nom) {
    for (const auto& [n, v] : c.sorties)
        if (n == nom) return &v;
    return nullptr;
}

// Null both when no output has this name and when its elements have another type, so callers need
// a single test.
template <class T>
const Tableau<T>* sortie(const Calcul& c, std::string_view nom) {
    const Valeur* v = valeurDe(c, nom);
    return v ? std::get_if<Tableau<T>>(v) : nullptr;
}

// Element i of a numeric output of any element type; 0 past its end.
double élément(const Valeur* v, std::size_t i) {
    if (!v) return 0.0;
    // The visitor is compiled for each alternative of Valeur; those that are not numeric arrays
    // give 0 instead of failing.
    return std::visit(
        [&](const auto& x) -> double {
            if constexpr (estTableauNumérique<std::decay_t<decltype(x)>>)
                return i < x.Taille() ? static_cast<double>(x.Valeurs()[i]) : 0.0;
            else
                return 0.0;
        },
        *v);
}

// A computation's share of ejected ascospores, by record.
const Tableau<float>* ascospores(const Calcul& c) {
    const Valeur* v = valeurDe(c, "outputAscosporesÉjectés");
    const auto* a = v ? std::get_if<Tableau<float>>(v) : nullptr;
    // ParEnregistrement matters because the callers use positions in this array as positions in
    // c.dates, and the reverse.
    return a && c.Lancé() && ParEnregistrement(c, *v) ? a : nullptr;
}

// The share of ejected ascospores at a time, from the class's own ascospore output.
std::optional<double> ascosporesÀ(const ClasseSaison& cs, Date quand) {
    // The first computation of the class with a usable ascospore output decides; later ones are
    // not read.
    for (const auto& c : cs.calculs) {
        const auto* a = ascospores(c);
        if (!a) continue;
        // upper_bound finds the first record after the given time, so i - 1 is the last one at or
        // before it. With records at 10:00, 11:00 and 12:00, the time 11:30 gives i = 2 and reads
        // element 1. The dates must be in ascending order.
        const auto i = std::upper_bound(c.dates.begin(), c.dates.end(), quand) - c.dates.begin();
        // Before the first record the share is 0, which differs from nullopt: that means the class
        // has no ascospore output.
        if (i == 0) return 0.0;
        return static_cast<double>(a->Valeurs()[static_cast<std::size_t>(i - 1)]);
    }
    return std::nullopt;
}

// Scans the series from its start for each threshold and stops at the first value that reaches it.
// A value that passes two thresholds at once gives two events with the same date; a threshold that
// is not reached gives none. x.v and c.dates must run in parallel.
void stades(const Saison& s, const ClasseSaison& cs, const Calcul& c, const Série& x,
            std::vector<Événement>& r) {
    const Stades& st = *cs.stades;
    for (std::size_t k = 0; k < st.valeurs.size(); ++k)
        for (std::size_t i = 0; i < x.v.size(); ++i)
            if (x.v[i] >= st.valeurs[k]) {
                Événement e;
                e.genre = Événement::Genre::Stade;
                // An hourly record is reduced to its calendar day here, while the forecast test
                // below still gets the full hour.
                e.date = c.horaire ? JourDe(c.dates[i], BaseHoraire::DébutDHeure) : c.dates[i];
                e.classe = &cs, e.calcul = &c, e.rang = static_cast<int>(k);
                e.étiquette = st.noms[k];
                e.valeur = st.valeurs[k];
                e.prévu = s.Prévu(c.dates[i], c.horaire);
                r.push_back(std::move(e));
                break;
            }
}

// Compares each day's class with that of the day before, not with the highest so far, so a risk
// that falls and rises again is reported again. Daily classes 0, 1, 1, 2, 1, 2 give events on the
// second, fourth and sixth days.
void risques(const Saison& s, const ClasseSaison& cs, const Calcul& c, const Série& x,
             std::vector<Événement>& r) {
    // Starting from 0 means that class 0 gives no event, even on the first day.
    int avant = 0;
    for (const auto& [jour, v] : MaximaJournaliers(c, x.v)) {
        const int k = ClasseDe(*cs.stades, v);
        if (k > avant) {
            Événement e;
            e.genre = Événement::Genre::Risque;
            e.date = jour;
            e.classe = &cs, e.calcul = &c, e.rang = k;
            e.étiquette = cs.stades->noms[static_cast<std::size_t>(k)];
            e.valeur = v;
            e.prévu = s.Prévu(jour, false);
            r.push_back(std::move(e));
        }
        // A day below the lowest class has a negative k and counts as class 0, so a return to
        // class 0 is no rise.
        avant = std::max(k, 0);
    }
}

// The periods of a scab computation: one row each (Mills), or the hours of each period with its
// running totals (the combined engine), whose last hour holds the period's values.
void infections(const Saison& s, const ClasseSaison& cs, const Calcul& c, std::optional<Date> finAscospores,
                std::vector<Événement>& r) {
    const Tableau<Date>* début = sortie<Date>(c, "outputDateHeureDébutInfection");
    if (!début) début = sortie<Date>(c, "outputDateHeureMinuteDébutInfection");
    const Valeur* valeur = valeurDe(c, "outputValeurInfection");
    // The start, the value and the stage table are required. Hours, temperature and rain may be
    // absent: élément then gives 0.
    if (!début || !valeur || !cs.stades) return;
    const Valeur* heures = valeurDe(c, "outputNbHeureMouillure");
    const Valeur* température = valeurDe(c, "outputTempMoy");
    const Valeur* pluie = valeurDe(c, "outputPrécipTot");
    // Both layouts below end here: i is the element that holds the period's values, and fin is
    // when the period ends.
    const auto ajouter = [&](std::size_t i, Date fin) {
        const double v = élément(valeur, i);
        const int k = ClasseDe(*cs.stades, v);
        if (k < 0) return;  // wet, but below the lowest class: no infection
        Événement e;
        e.genre = Événement::Genre::Infection;
        e.date = début->Valeurs()[i];
        e.horaire = true;
        e.classe = &cs, e.calcul = &c, e.rang = k;
        e.étiquette = cs.stades->noms[static_cast<std::size_t>(k)];
        e.valeur = v;
        e.fin = fin;
        e.heures = élément(heures, i), e.température = élément(température, i), e.pluie = élément(pluie, i);
        // The forecast flag and the ascospore share both take the end of the period, not its
        // start.
        e.prévu = s.Prévu(fin, true);
        e.ascospores = ascosporesÀ(cs, fin);
        // Stays false when the season has no known end of ascospores.
        e.aprèsAscospores = finAscospores && e.date > *finAscospores;
        r.push_back(std::move(e));
    };
    const auto& d = début->Valeurs();
    if (EstDétails(c)) {
        // With one row for each period the end is computed: the linear date counts days, so 18 wet
        // hours add 0.75. Without an hours output the end equals the start.
        for (std::size_t i = 0; i < d.size(); ++i)
            ajouter(i, DepuisLinéaire(VersLinéaire(d[i]) + élément(heures, i) / 24));
        return;
    }
    // by hour: a period is the run of hours that share its start
    for (std::size_t i = 0; i < d.size() && i < c.dates.size(); ++i) {
        // An hour whose start is the default date belongs to no period.
        if (d[i] == Date{}) continue;
        // Passes over each hour that is followed by one with the same start, so only the last of a
        // run is kept: starts A, A, A, B keep elements 2 and 3. The date of that last record is
        // the period's end.
        if (i + 1 < d.size() && i + 1 < c.dates.size() && d[i + 1] == d[i]) continue;
        ajouter(i, c.dates[i]);
    }
}

const char* source(const Événement& e) {
    return e.prévu ? "forecast" : "observed";
}

const char* genre(const Événement& e) {
    switch (e.genre) {
        case Événement::Genre::Stade:
            return "stage";
        case Événement::Genre::Infection:
            return "infection";
        case Événement::Genre::Risque:
            return "risk";
    }
    return "";
}

std::string date(const Événement& e) {
    return e.horaire ? TexteDate(e.date) : TexteDate(e.date).substr(0, 10);
}

std::string json(std::string_view t) {
    std::string r = "\"";
    for (char c : t) {
        // Where char is signed, the bytes of an accented UTF-8 letter are negative and would pass
        // the control character test below.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
            r += '\\', r += c;
        else if (u < 0x20) {
            static const char h[] = "0123456789abcdef";
            r += "\\u00";
            r += h[u >> 4];
            r += h[u & 15];
        } else
            r += c;
    }
    return r + "\"";
}

// A cell of events.csv: most names need no quotes and are copied as they are.
void cellule(std::string& t, std::string_view x) {
    if (std::none_of(x.begin(), x.end(),
                     [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; }))
        t += x;
    else
        t += CelluleCSV(x);
}

}  // namespace

// The two output names must stay the same as those infections looks up: a computation accepted
// here is not tried as a series.
bool DonnePériodes(const Calcul& c) {
    return EstDétails(c) || sortie<Date>(c, "outputDateHeureDébutInfection") ||
           sortie<Date>(c, "outputDateHeureMinuteDébutInfection");
}

std::optional<Date> FinAscospores(const Saison& s) {
    std::optional<Date> r;
    for (const auto& cs : s.classes)
        for (const auto& c : cs.calculs) {
            const auto* a = ascospores(c);
            if (!a) continue;
            // Each computation gives its first record at 99.95 or more, a share that rounds to
            // 100.0 at one decimal; the earliest of these days is kept.
            for (std::size_t i = 0; i < a->Taille(); ++i)
                if (a->Valeurs()[i] >= 99.95f) {
                    const Date j = JourDe(c.dates[i], BaseHoraire::DébutDHeure);
                    if (!r || j < *r) r = j;
                    break;
                }
        }
    return r;
}

std::vector<Événement> Événements(const Saison& s) {
    std::vector<Événement> r;
    const auto finAscospores = FinAscospores(s);
    for (const auto& cs : s.classes)
        for (const auto& c : cs.calculs) {
            // A computation that did not run or that failed gives no events, nor does a class
            // without a stage table.
            if (!c.Lancé() || !c.statut.ok() || !cs.stades) continue;
            if (DonnePériodes(c)) {
                infections(s, cs, c, finAscospores, r);
                continue;
            }
            // the class's stages belong to its computation's first series, as in the summary
            if (const auto x = PremièreSérie(c)) {
                // A series that only rises passes a threshold once, so the first crossing says it
                // all; one that can fall has to be compared day by day.
                if (Croissante(x->v))
                    stades(s, cs, c, *x, r);
                else
                    risques(s, cs, c, *x, r);
            }
        }
    // The sort must be stable to keep the order of the classes within a date. Day events are at
    // midnight, so they come before an infection that starts later that day.
    std::stable_sort(r.begin(), r.end(),
                     [](const Événement& a, const Événement& b) { return a.date < b.date; });
    return r;
}

std::string ÉvénementsCSV(const std::vector<Événement>& es) {
    std::string t = "date,class,method,kind,label,value,source\n";
    // A guess of 96 bytes a row to save reallocations; longer rows only make the string grow.
    t.reserve(t.size() + es.size() * 96);
    for (const auto& e : es) {
        t += date(e);
        t += ',';
        cellule(t, e.classe->classe->nom);
        t += ',';
        cellule(t, e.calcul->méthode->nom);
        t += ',';
        t += genre(e);
        t += ',';
        cellule(t, e.étiquette);
        t += ',';
        t += TexteSingle(static_cast<float>(e.valeur));
        t += ',';
        t += source(e);
        t += '\n';
    }
    return t;
}

// Without events the text is empty, whereas the CSV still has its header row.
std::string ÉvénementsJSONL(const std::vector<Événement>& es) {
    std::string t;
    for (const auto& e : es)
        t += "{\"date\":" + json(date(e)) + ",\"class\":" + json(e.classe->classe->nom) +
             ",\"method\":" + json(e.calcul->méthode->nom) + ",\"kind\":" + json(genre(e)) +
             ",\"label\":" + json(e.étiquette) + ",\"value\":" + TexteSingle(static_cast<float>(e.valeur)) +
             ",\"source\":" + json(source(e)) + "}\n";
    return t;
}

}  // namespace vimbo
