/*
 * Turns a season's computations into one list of dated events, and writes that list as CSV, as
 * JSON Lines or as the differences from an earlier run. Événements hands a computation to
 * infections, stades or risques, sorts what they append by date, then sets ids and shared periods
 * in passes that rely on that order. The events point into the Saison they came from, so it must
 * outlive them. Both writers take their trailing columns from suite. LireÉvénementsJSONL reads an
 * earlier list back as text, and ÉvénementsDepuis matches it to the new one by id, cutting up the
 * lines ÉvénementsJSONL wrote.
 */
#include "saison/evenements.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <variant>

#include "saison/analyse.hpp"
#include "saison/csv.hpp"
#include "saison/mots.hpp"
#include "saison/table.hpp"
#include "saison/texte.hpp"

namespace qel_saison {

using namespace QEL_Vimbo10;

namespace {

// The pointer leads into c.sorties and lasts only as long as the computation does. Null means that
// it has no output of that name.
const Valeur* valeurDe(const Calcul& c, std::string_view nom) {
    for (const auto& [n, v] : c.sorties)
        if (n == nom) return &v;
    return nullptr;
}

template <class T>
const Tableau<T>* sortie(const Calcul& c, std::string_view nom) {
    // Null stands both for an absent output and for one whose elements are of another type than T,
    // so a caller needs one test for the two.
    const Valeur* v = valeurDe(c, nom);
    return v ? std::get_if<Tableau<T>>(v) : nullptr;
}

// Element i of a numeric output of any element type; 0 past its end.
double élément(const Valeur* v, std::size_t i) {
    if (!v) return 0.0;
    // The element type is known only at run time, so the visit picks the conversion to double; a
    // value that is not a numeric table counts as 0, like an index past the end.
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
    // Callers use an index of this table on c.dates too, so it is handed out only for a
    // computation that ran and whose output goes by record.
    const Valeur* v = valeurDe(c, "outputAscosporesÉjectés");
    const auto* a = v ? std::get_if<Tableau<float>>(v) : nullptr;
    return a && c.Lancé() && ParEnregistrement(c, *v) ? a : nullptr;
}

// The share of ejected ascospores at a time, from the class's own ascospore output.
std::optional<double> ascosporesÀ(const ClasseSaison& cs, Date quand) {
    // The first computation of the class with a usable ascospore output answers for the class;
    // later ones are not looked at.
    for (const auto& c : cs.calculs) {
        const auto* a = ascospores(c);
        if (!a) continue;
        // The last record at or before the time counts, which needs c.dates in ascending order.
        // With records at 10:00, 11:00 and 12:00, a time of 11:30 gives i = 2 and so the 11:00
        // record; a time before 10:00 gives i = 0, when nothing has been ejected yet.
        const auto i = std::upper_bound(c.dates.begin(), c.dates.end(), quand) - c.dates.begin();
        if (i == 0) return 0.0;
        return static_cast<double>(a->Valeurs()[static_cast<std::size_t>(i - 1)]);
    }
    // No value, unlike 0, says that the class has no ascospore output at all.
    return std::nullopt;
}

// Adds one event for each stage the series reaches, dated by the record StadeAtteint returns; a
// stage not reached adds nothing. The caller must have checked that cs.stades is set.
void stades(const Saison& s, const ClasseSaison& cs, const Calcul& c, const SérieSortie& x,
            std::vector<Événement>& r) {
    const Stades& st = *cs.stades;
    for (std::size_t k = 0; k < st.valeurs.size(); ++k)
        if (const auto atteint = StadeAtteint(x.v, st.valeurs[k])) {
            const std::size_t i = *atteint;
            Événement e;
            e.genre = Événement::Genre::Stade;
            // An hourly record is brought to its calendar day by the labelling of the hours, since
            // an hour labelled by its end can belong to the day before its own date. A daily
            // record is already a day.
            e.date = e.jour = c.horaire ? JourDe(c.dates[i], s.options.base) : c.dates[i];
            e.classe = &cs, e.calcul = &c, e.rang = static_cast<int>(k);
            e.étiquette = st.noms[k];
            e.valeur = st.valeurs[k];
            // Judged on the record that reached the stage, not on the day, because one day can
            // hold both observed and forecast hours.
            e.prévu = s.Prévu(c.dates[i], c.horaire);
            e.état = e.prévu ? Événement::État::Prévu : Événement::État::Observé;
            e.fin = e.jour;
            r.push_back(std::move(e));
        }
}

// Adds an event only on a day whose class is higher than the previous day's. Daily classes 0, 1,
// 1, 2, 1, 2 give events on the second, fourth and sixth days. Starting from 0 means that the
// lowest class is never an event, even on the first day.
void risques(const Saison& s, const ClasseSaison& cs, const Calcul& c, const SérieSortie& x,
             std::vector<Événement>& r) {
    int avant = 0;
    for (const auto& [jour, v] : MaximaJournaliers(c, x.v, s.options.base)) {
        const int k = ClasseDe(*cs.stades, v);
        if (k > avant) {
            Événement e;
            e.genre = Événement::Genre::Risque;
            e.date = e.jour = e.fin = jour;
            e.classe = &cs, e.calcul = &c, e.rang = k;
            e.étiquette = cs.stades->noms[static_cast<std::size_t>(k)];
            e.valeur = v;
            e.prévu = s.Prévu(jour, false);
            e.état = e.prévu ? Événement::État::Prévu : Événement::État::Observé;
            r.push_back(std::move(e));
        }
        // A day below the lowest class has k = -1 and is kept as 0, or the next day in class 0
        // would look like a rise. Taking over a lower class also lets a later rise be reported
        // again.
        avant = std::max(k, 0);
    }
}

// The periods of a scab computation: one row each (Mills), or the hours of each period with its
// running totals (the combined engine), whose last hour holds the period's values.
void infections(const Saison& s, const ClasseSaison& cs, const Calcul& c, std::optional<Date> finAscospores,
                Date dernièreObservée, std::vector<Événement>& r) {
    const Tableau<Date>* début = sortie<Date>(c, "outputDateHeureDébutInfection");
    if (!début) début = sortie<Date>(c, "outputDateHeureMinuteDébutInfection");
    const Valeur* valeur = valeurDe(c, "outputValeurInfection");
    if (!début || !valeur || !cs.stades) return;
    const Valeur* heures = valeurDe(c, "outputNbHeureMouillure");
    const Valeur* température = valeurDe(c, "outputTempMoy");
    const Valeur* pluie = valeurDe(c, "outputPrécipTot");
    // Row i must be the one that holds the period's final values; fin is worked out by the caller,
    // because the two table layouts give it differently.
    const auto ajouter = [&](std::size_t i, Date fin) {
        const double v = élément(valeur, i);
        const int k = ClasseDe(*cs.stades, v);
        if (k < 0) return;  // wet, but below the lowest class: no infection
        Événement e;
        e.genre = Événement::Genre::Infection;
        e.date = début->Valeurs()[i];
        e.jour = JourDe(e.date, s.options.base);
        e.horaire = true;
        e.classe = &cs, e.calcul = &c, e.rang = k;
        e.étiquette = cs.stades->noms[static_cast<std::size_t>(k)];
        e.valeur = v;
        e.fin = fin;
        e.heures = élément(heures, i), e.température = élément(température, i), e.pluie = élément(pluie, i);
        // Judged on the last hour, while the state below also looks at the start. A period from
        // 09:00 to 15:00 with observations up to 12:00 is therefore ongoing, though its source is
        // the forecast.
        e.prévu = s.Prévu(fin, true);
        // begun in the observations, a period whose last hour is the last observed one or comes
        // after it may still go on
        // a start after the last observed hour is in a forecast hour (a start to the minute lies
        // within the hour its row closes)
        if (s.débutPrévision && e.date > dernièreObservée)
            e.état = Événement::État::Prévu;
        else if (fin >= dernièreObservée)
            e.état = Événement::État::EnCours;
        e.ascospores = ascosporesÀ(cs, fin);
        e.aprèsAscospores = finAscospores && e.date > *finAscospores;
        r.push_back(std::move(e));
    };
    const auto& d = début->Valeurs();
    if (EstDétails(c)) {
        // With one row a period, the end is the start plus the wet hours, and linear dates count
        // in days: 6 hours add 0.25, so a start at 08:00 ends at 14:00.
        for (std::size_t i = 0; i < d.size(); ++i)
            ajouter(i, DepuisLinéaire(VersLinéaire(d[i]) + élément(heures, i) / 24));
        return;
    }
    // by hour: a period is the run of hours that share its start
    for (std::size_t i = 0; i < d.size() && i < c.dates.size(); ++i) {
        // An empty date marks an hour outside a period.
        if (d[i] == Date{}) continue;
        // Skips to the last hour of the run, where the running totals are complete. If rows 3, 4
        // and 5 share a start, only row 5 is added, with its own date as the end. Adding the
        // others would list the same infection three times.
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
        // Without the unsigned type, the bytes of accented UTF-8 letters could be negative, pass
        // for control characters and be escaped. They must be copied as they are.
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

// These are the two start outputs that infections looks for; a further name has to be added in
// both places, or its periods would be treated as a series or dropped.
bool DonnePériodes(const Calcul& c) {
    return EstDétails(c) || sortie<Date>(c, "outputDateHeureDébutInfection") ||
           sortie<Date>(c, "outputDateHeureMinuteDébutInfection");
}

// Takes the earliest day over the computations of all classes, and gives no value when none
// reaches the threshold.
std::optional<Date> FinAscospores(const Saison& s) {
    std::optional<Date> r;
    for (const auto& cs : s.classes)
        for (const auto& c : cs.calculs) {
            const auto* a = ascospores(c);
            if (!a) continue;
            // The threshold is the least share that shows as 100.0 to one decimal: 99.96 ends the
            // season's ejection, 99.94 does not. The first such record settles the computation.
            for (std::size_t i = 0; i < a->Taille(); ++i)
                if (a->Valeurs()[i] >= 99.95f) {
                    const Date j = JourDe(c.dates[i], s.options.base);
                    if (!r || j < *r) r = j;
                    break;
                }
        }
    return r;
}

std::vector<Événement> Événements(const Saison& s) {
    std::vector<Événement> r;
    const auto finAscospores = FinAscospores(s);
    const Station& st = *s.station;
    // premièrePrévue is the index of the first forecast row, so it is also the number of observed
    // rows: at 24, the last observed hour is row 23. Without a forecast all rows are observed;
    // with no observed row the date stays empty.
    const std::size_t observées = st.premièrePrévue.value_or(st.dateHeure.size());
    const Date dernièreObservée = observées ? st.dateHeure[observées - 1] : Date{};
    for (const auto& cs : s.classes)
        for (const auto& c : cs.calculs) {
            if (!c.Lancé() || !c.statut.ok() || !cs.stades) continue;
            if (DonnePériodes(c)) {
                infections(s, cs, c, finAscospores, dernièreObservée, r);
                continue;
            }
            // the class's stages belong to its computation's first series, as in the summary
            if (const auto x = SérieDesStades(c)) {
                // A cumulative series crosses each stage once, so the crossings are its events;
                // another series rises and falls, and its daily maxima are compared instead.
                if (Cumulée(c, x->v))
                    stades(s, cs, c, *x, r);
                else
                    risques(s, cs, c, *x, r);
            }
        }
    // The stable sort leaves events of the same date in the order of the classes. The grouping of
    // infections below needs ascending starts.
    std::stable_sort(r.begin(), r.end(),
                     [](const Événement& a, const Événement& b) { return a.date < b.date; });
    for (auto& e : r) {
        e.station = st.nom;
        // An id holds what identifies the event, not what may move. A stage goes by its rank, so a
        // new date leaves the id alone and shows as a change. An infection goes by its start, so a
        // moved start makes another event: the old one is withdrawn and a new one appears.
        e.id = st.nom + "|" + e.classe->classe->nom + "|" + e.calcul->méthode->nom + "|";
        switch (e.genre) {
            case Événement::Genre::Stade:
                e.id += "stage|" + std::to_string(e.rang);
                break;
            case Événement::Genre::Infection:
                e.id += "infection|" + TexteDate(e.date).substr(0, 16);
                break;
            case Événement::Genre::Risque:
                e.id += "risk|" + TexteDate(e.jour).substr(0, 10);
                break;
        }
    }
    // One infection as the computations report it: the periods that overlap (in start order, each
    // joining the group whose hours it meets), named by the group's first hour; then the days of a
    // scab class's hourly levels that fall within a group's hours.
    struct Groupe {
        Date début, fin;
        std::string clé;
    };
    std::vector<Groupe> groupes;
    for (auto& e : r) {
        if (e.genre != Événement::Genre::Infection) continue;
        // Periods from 08:00 to 14:00, 12:00 to 18:00 and 18:00 to 20:00 form one group, since a
        // shared hour is enough; one from 21:00 opens the next. Classes and methods are not
        // compared.
        if (groupes.empty() || e.date > groupes.back().fin)
            groupes.push_back({e.date, e.fin, st.nom + "|" + TexteDate(e.date).substr(0, 16)});
        else
            groupes.back().fin = std::max(groupes.back().fin, e.fin);
        e.période = groupes.back().clé;
    }
    // Only classes that list infections themselves can have their risk days tied to a group; those
    // of other classes keep an empty period.
    std::vector<const ClasseSaison*> avecPériodes;
    for (const auto& e : r)
        if (e.genre == Événement::Genre::Infection) avecPériodes.push_back(e.classe);
    for (auto& e : r) {
        if (e.genre != Événement::Genre::Risque ||
            std::find(avecPériodes.begin(), avecPériodes.end(), e.classe) == avecPériodes.end())
            continue;
        // Whole days are compared, so a group running past midnight takes in both days. A day that
        // touches two groups goes to the earlier one.
        for (const auto& g : groupes)
            if (JourDe(g.début, s.options.base) <= e.jour && JourDe(g.fin, s.options.base) >= e.jour) {
                e.période = g.clé;
                break;
            }
    }
    return r;
}

std::string ChaîneJSON(std::string_view texte) {
    return json(texte);
}

const char* NomÉtat(const Événement& e) {
    switch (e.état) {
        case Événement::État::Observé:
            return "observed";
        case Événement::État::EnCours:
            return "ongoing";
        case Événement::État::Prévu:
            return "forecast";
    }
    return "";
}

namespace {

std::string jourOuHeure(const Événement& e, Date d) {
    return e.horaire ? TexteDate(d) : TexteDate(d).substr(0, 10);
}

// The columns after the first seven, as text, in their order.
std::vector<std::pair<const char*, std::string>> suite(const Événement& e) {
    const bool inf = e.genre == Événement::Genre::Infection;
    return {{"station", e.station},
            {"id", e.id},
            {"start", jourOuHeure(e, e.date)},
            {"end", e.état == Événement::État::EnCours ? std::string() : jourOuHeure(e, e.fin)},
            {"state", NomÉtat(e)},
            {"period", e.période},
            {"wet_hours", inf ? Nombre(e.heures, 0) : std::string()},
            {"mean_temperature", inf ? Nombre(e.température, 1) : std::string()},
            {"rain", inf ? Nombre(e.pluie, 1) : std::string()}};
}

// An event's value as the reports show it: a stage's threshold as its table has it, another
// value to one decimal.
std::string valeurMontrée(const Événement& e) {
    return e.genre == Événement::Genre::Stade ? Nombre(e.valeur) : Nombre(ValeurMontrée(e.valeur), 1);
}

}  // namespace

std::string ÉvénementsCSV(const std::vector<Événement>& es) {
    std::string t =
        "date,class,method,kind,label,value,source,station,id,start,end,state,period,wet_hours,"
        "mean_temperature,rain\n";
    t.reserve(t.size() + es.size() * 200);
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
        t += valeurMontrée(e);
        t += ',';
        t += source(e);
        for (const auto& [_, x] : suite(e)) {
            t += ',';
            cellule(t, x);
        }
        t += '\n';
    }
    return t;
}

// Each event takes exactly one line ending in a closing brace and a newline, with line breaks
// inside texts escaped by json. ÉvénementsDepuis depends on this to add its own key.
std::string ÉvénementsJSONL(const std::vector<Événement>& es) {
    std::string t;
    for (const auto& e : es) {
        t += "{\"date\":" + json(date(e)) + ",\"class\":" + json(e.classe->classe->nom) +
             ",\"method\":" + json(e.calcul->méthode->nom) + ",\"kind\":" + json(genre(e)) +
             ",\"label\":" + json(e.étiquette) + ",\"value\":" + valeurMontrée(e) +
             ",\"source\":" + json(source(e));
        for (const auto& [nom, x] : suite(e)) {
            t += ",\"";
            t += nom;
            t += "\":";
            // the infection's figures are numbers, absent for another event
            const bool nombre = std::string_view(nom) == "wet_hours" ||
                                std::string_view(nom) == "mean_temperature" ||
                                std::string_view(nom) == "rain";
            t += nombre ? (x.empty() ? "null" : x) : json(x);
        }
        t += "}\n";
    }
    return t;
}

// ---- An earlier run's events -------------------------------------------------------------------

namespace {

// A reader of one flat JSON object: string, number, true, false and null values.
class LecteurJSON {
  public:
    // The text and the file name are not copied, so both must outlive the reader.
    LecteurJSON(std::string_view t, const std::string& fichier, std::size_t ligne)
        : t_(t), fichier_(fichier), ligne_(ligne) {}

    // Keys are kept in their order, duplicates included. After a comma a key must follow, so a
    // trailing comma is refused, and a nested object or array fails in scalaire.
    ÉvénementLu Objet() {
        ÉvénementLu r;
        blancs();
        attendre('{');
        blancs();
        if (pris('}')) return fin(r);
        for (;;) {
            blancs();
            std::string clé = chaîne();
            blancs();
            attendre(':');
            blancs();
            std::string valeur = i_ < t_.size() && t_[i_] == '"' ? chaîne() : scalaire();
            r.emplace_back(std::move(clé), std::move(valeur));
            blancs();
            if (pris(',')) continue;
            attendre('}');
            return fin(r);
        }
    }

  private:
    [[noreturn]] void faute(const std::string& m) const {
        throw ErreurEntrée(fichier_, ligne_, 0, "not an event of vimbo season --events: " + m);
    }
    ÉvénementLu fin(ÉvénementLu& r) {
        blancs();
        if (i_ != t_.size()) faute("text after the object");
        return std::move(r);
    }
    void blancs() {
        while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\r')) ++i_;
    }
    bool pris(char c) {
        if (i_ < t_.size() && t_[i_] == c) return ++i_, true;
        return false;
    }
    void attendre(char c) {
        if (!pris(c)) faute(std::string("expected '") + c + "'");
    }
    // Four hexadecimal digits reach at most FFFF, so three bytes are enough. For é, 00E9 gives C3
    // (C0 with the top bits, 3) and A9 (80 with the low six bits, 29).
    static void utf8(std::string& r, unsigned u) {
        if (u < 0x80) {
            r += static_cast<char>(u);
        } else if (u < 0x800) {
            r += static_cast<char>(0xC0 | (u >> 6)), r += static_cast<char>(0x80 | (u & 63));
        } else {
            r += static_cast<char>(0xE0 | (u >> 12)), r += static_cast<char>(0x80 | ((u >> 6) & 63));
            r += static_cast<char>(0x80 | (u & 63));
        }
    }
    std::string chaîne() {
        attendre('"');
        std::string r;
        while (i_ < t_.size() && t_[i_] != '"') {
            char c = t_[i_++];
            if (c != '\\') {
                r += c;
                continue;
            }
            // A line that ends just after a backslash leaves the loop, and the missing closing
            // quote is then reported.
            if (i_ >= t_.size()) break;
            c = t_[i_++];
            switch (c) {
                case 'n':
                    r += '\n';
                    break;
                case 't':
                    r += '\t';
                    break;
                case 'r':
                    r += '\r';
                    break;
                case 'b':
                    r += '\b';
                    break;
                case 'f':
                    r += '\f';
                    break;
                case 'u': {
                    unsigned u = 0;
                    // The length is checked first, so that the conversion cannot read beyond the
                    // line; it must then use all four characters, which refuses 00g9.
                    if (i_ + 4 > t_.size() ||
                        std::from_chars(t_.data() + i_, t_.data() + i_ + 4, u, 16).ptr != t_.data() + i_ + 4)
                        faute("a \\u escape without four hexadecimal digits");
                    i_ += 4;
                    utf8(r, u);
                    break;
                }
                default:
                    r += c;  // \" \\ \/
            }
        }
        attendre('"');
        return r;
    }
    std::string scalaire() {
        const std::size_t d = i_;
        while (i_ < t_.size() && t_[i_] != ',' && t_[i_] != '}' && t_[i_] != ' ') ++i_;
        const std::string_view x = t_.substr(d, i_ - d);
        // A null becomes an empty text, the same as an empty string; ÉvénementsDepuis turns it
        // back into null for the three infection figures.
        if (x == "null") return "";
        if (x == "true" || x == "false") return std::string(x);
        double v;
        // The conversion only checks that the whole word is a number. The text itself is kept, so
        // 12.50 is later written back with the same digits.
        if (x.empty() || std::from_chars(x.data(), x.data() + x.size(), v).ptr != x.data() + x.size())
            faute("a value that is not a string, a number, true, false or null");
        return std::string(x);
    }

    std::string_view t_;
    const std::string& fichier_;
    std::size_t ligne_, i_ = 0;
};

const std::string* champ(const ÉvénementLu& e, std::string_view nom) {
    for (const auto& [n, v] : e)
        if (n == nom) return &v;
    return nullptr;
}

}  // namespace

std::vector<ÉvénementLu> LireÉvénementsJSONL(std::string_view texte, const std::string& fichier) {
    std::vector<ÉvénementLu> r;
    std::size_t ligne = 0;
    for (std::size_t d = 0; d < texte.size();) {
        // A last line without a newline ends at the end of the text; d then passes the size and
        // the loop stops.
        const std::size_t f = std::min(texte.find('\n', d), texte.size());
        // Blank lines are counted too, so that the number in a message matches the file.
        ++ligne;
        const std::string_view l = texte.substr(d, f - d);
        d = f + 1;
        if (l.find_first_not_of(" \t\r") == std::string_view::npos) continue;
        ÉvénementLu e = LecteurJSON(l, fichier, ligne).Objet();
        // ÉvénementsDepuis uses the id without checking that it is there, so an event lacking one
        // has to be refused here.
        const std::string* id = champ(e, "id");
        if (!id || id->empty())
            throw ErreurEntrée(fichier, ligne, 0,
                               "an event without an id (written by an earlier version of vimbo season "
                               "--events?)");
        r.push_back(std::move(e));
    }
    return r;
}

std::string ÉvénementsDepuis(const std::vector<Événement>& es, const std::vector<ÉvénementLu>& avant) {
    // The keys are views of the ids inside avant. If an id occurs twice there, the first event is
    // the one compared.
    std::map<std::string_view, const ÉvénementLu*> parId;
    for (const auto& e : avant) parId.emplace(*champ(e, "id"), &e);
    const std::string lignes = ÉvénementsJSONL(es);
    std::string t;
    std::set<std::string_view> vus;
    std::size_t d = 0;
    for (const auto& e : es) {
        // The lines come in the order of es, so line and event advance together; both steps must
        // be done before an unchanged event is skipped.
        const std::size_t f = lignes.find('\n', d);
        const std::string_view ligne(lignes.data() + d, f - d - 1);  // without its closing brace
        d = f + 1;
        vus.insert(e.id);
        const auto a = parId.find(e.id);
        const char* change = nullptr;
        if (a == parId.end()) {
            change = "new";
        } else {
            const ÉvénementLu& x = *a->second;
            // A key that the earlier run did not write counts as a difference.
            const auto diffère = [&](const char* clé, const std::string& valeur) {
                const std::string* v = champ(x, clé);
                return !v || *v != valeur;
            };
            const std::string* état = champ(x, "state");
            const bool étaitPrévu = état && *état == "forecast";
            const auto champs = suite(e);
            const auto de = [&](std::string_view n) -> const std::string& {
                for (const auto& [k, v] : champs)
                    if (k == n) return v;
                return champs.front().second;
            };
            // Tested before the differences, so a forecast that came true is new even if its dates
            // moved as well. A different value alone is not reported: only label, start, end and
            // state are compared.
            if (étaitPrévu && e.état != Événement::État::Prévu)
                change = "new";  // it happened
            else if (diffère("label", e.étiquette) || diffère("start", de("start")) ||
                     diffère("end", de("end")) || diffère("state", de("state")))
                change = "changed";
        }
        if (!change) continue;
        t.append(ligne);
        t += ",\"change\":\"";
        t += change;
        t += "\"}\n";
    }
    // what the earlier run had and this one has not, in its order
    for (const auto& x : avant) {
        if (vus.count(*champ(x, "id"))) continue;
        // Recording the id means that one repeated in the earlier run is withdrawn only once.
        vus.insert(*champ(x, "id"));
        t += "{";
        bool premier = true;
        for (const auto& [k, v] : x) {
            // The earlier text may itself hold a change key, which would otherwise appear twice in
            // the object.
            if (k == "change") continue;
            t += premier ? "" : ",";
            premier = false;
            t += json(k) + ":";
            // numbers as they were written, strings quoted again
            double n;
            // Only the keys that hold figures are written bare, so a label or a station named 12
            // stays a string.
            const bool nombre =
                !v.empty() && (k == "value" || k == "wet_hours" || k == "mean_temperature" || k == "rain") &&
                std::from_chars(v.data(), v.data() + v.size(), n).ptr == v.data() + v.size();
            t += nombre ? v
                 : (v.empty() && (k == "wet_hours" || k == "mean_temperature" || k == "rain"))
                     ? std::string("null")
                     : json(v);
        }
        t += std::string(premier ? "" : ",") + "\"change\":\"withdrawn\"}\n";
    }
    return t;
}

}  // namespace qel_saison
