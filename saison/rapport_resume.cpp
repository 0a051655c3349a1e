// The summary of a season, in two forms made from one reading: the terminal's, in readable names
// and rounded to what its numbers mean, and a JSON document of the same content for a program,
// which alone carries the technical names (class, method, output).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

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

// ---- What the summary says, read once for both forms ----------------------------------------

// A stage of a running total: the record where it is reached, and for a window where its upper
// end is.
struct StadeLu {
    std::string nom;
    // max equals seuil for a stage that is not a window, so only fenêtre tells whether there is an
    // upper end to show.
    double seuil = 0, max = 0;
    bool fenêtre = false;
    // Indices into the computation's records, turned into days only when written. Empty means not
    // reached; finAtteinte is also left empty for a stage without a window.
    std::optional<std::size_t> atteint, finAtteinte;
};

// One per-record series of a computation: read against the class's stages (the dates they are
// reached, or the days per class), or by its extremes.
struct SérieLue {
    // The kind decides which of the fields below are filled, and both writers switch on it: a new
    // kind needs a branch in lignesSérie and in sérieJSON.
    enum class Genre { Stades, Jours, Extrêmes, Vide };
    Genre genre = Genre::Vide;
    std::string sortie;
    std::vector<StadeLu> stades;
    std::vector<std::pair<std::string, std::size_t>> jours;  // per class
    std::size_t hors = 0;                                    // days outside the classes
    std::size_t iMax = 0;
    double max = 0, dernière = 0;
};

// One computation as read for both forms. It owns its texts and series but only points to the
// Calcul and to the events, so the season and the vector of events must outlive it and not be
// reallocated meanwhile.
struct CalculLu {
    const Calcul* calcul = nullptr;
    std::string état;  // why it did not run, or its failure; "" when it ran well
    int variante = 0;
    std::string variantTexte;                  // what the variant changes, in one line
    bool périodes = false;                     // it lists infection periods
    std::vector<const Événement*> infections;  // its periods, in date order
    std::vector<SérieLue> séries;
};

// Chooses how a series is read. With stages, a running total gives the record where each threshold
// is reached and another series gives days per class; without stages (st null) only the extremes
// are kept.
SérieLue lire(const Saison& sa, const Calcul& c, const SérieSortie& s, const Stades* st) {
    SérieLue r;
    r.sortie = s.nom;
    if (st && Cumulée(c, s.v)) {
        r.genre = SérieLue::Genre::Stades;
        for (std::size_t k = 0; k < st->valeurs.size(); ++k) {
            StadeLu l;
            l.nom = st->noms[k];
            l.seuil = st->valeurs[k];
            l.max = st->Fenêtres() ? st->max[k] : st->valeurs[k];
            // A window whose two ends are equal is treated as a plain threshold: 100 to 100 is
            // shown once as 100, while 100 to 150 also gets the record where 150 is reached.
            l.fenêtre = st->Fenêtres() && st->max[k] != st->valeurs[k];
            l.atteint = StadeAtteint(s.v, l.seuil);
            if (l.fenêtre) l.finAtteinte = StadeAtteint(s.v, l.max);
            r.stades.push_back(std::move(l));
        }
    } else if (st) {
        r.genre = SérieLue::Genre::Jours;
        std::vector<std::size_t> n = JoursParClasse(c, s.v, *st, sa.options.base);
        // The last count is the days that fall in no class, after one count per class. With four
        // classes n holds five numbers, and the loop below stops at k = 3 so that noms is not read
        // past its end.
        r.hors = n.back();
        for (std::size_t k = 0; k + 1 < n.size(); ++k) r.jours.emplace_back(st->noms[k], n[k]);
    } else {
        const std::size_t début = PremierÉlément(s.nom, s.v);
        // No usable value: the kind stays Vide, and the writers say so instead of showing a
        // maximum of 0.
        if (début >= s.v.size()) return r;
        r.genre = SérieLue::Genre::Extrêmes;
        const auto m = std::max_element(s.v.begin() + static_cast<std::ptrdiff_t>(début), s.v.end());
        // The index is counted from the start of the series, not from début, because it serves to
        // look up c.dates: a peak 10 places after a début of 24 is record 34. Among equal maxima
        // the first is kept.
        r.iMax = static_cast<std::size_t>(m - s.v.begin());
        r.max = *m;
        r.dernière = s.v.back();
    }
    return r;
}

std::vector<CalculLu> lireClasse(const Saison& s, const ClasseSaison& cs, const std::vector<Événement>& es,
                                 const Langue& L) {
    std::vector<CalculLu> r;
    // A class in error yields no computations; its message is written by the callers through
    // ÉtatClasse.
    if (!cs.erreur.empty()) return r;
    for (const auto& c : cs.calculs) {
        CalculLu l;
        // The loop variable must stay a reference: the address kept here, and compared with
        // e.calcul below, has to be that of the element in the season.
        l.calcul = &c;
        l.état = ÉtatCalcul(c, L.anglais);
        l.variante = NuméroVariante(cs, c);
        l.variantTexte = DescriptionVariante(s, cs, c, L);
        // A computation that did not run keeps its state and variant but no periods or series, so
        // that the reason can still be shown.
        if (c.Lancé()) {
            if (DonnePériodes(c)) {
                l.périodes = true;
                // Events are matched by the address of their computation, not by name. The events
                // must therefore come from this very Saison object: those made from a copy of it
                // would match nothing, and the list of periods would be empty.
                for (const auto& e : es)
                    if (e.calcul == &c && e.genre == Événement::Genre::Infection) l.infections.push_back(&e);
            } else {
                const std::vector<SérieSortie> séries = Séries(c);
                // The staged series is a pointer into the local vector, which lets the loop
                // recognise it by address. Only that series is read against the stages; the others
                // get their extremes even when the class has stages.
                const SérieSortie* étagée = SérieDesStades(séries);
                for (const auto& x : séries)
                    if (x.parEnregistrement)
                        l.séries.push_back(lire(s, c, x, &x == étagée && cs.stades ? &*cs.stades : nullptr));
            }
        }
        r.push_back(std::move(l));
    }
    return r;
}

// The day of record i, by the file's labelling of its hours.
std::string jourDe(const Saison& s, const Calcul& c, std::size_t i) {
    return jour(c.horaire ? JourDe(c.dates[i], s.options.base) : c.dates[i]);
}

std::string débutPériode(const Événement& e) {
    // The first 16 characters hold the day and the time to the minute; the separator at position
    // 10 becomes a space for reading. The JSON form keeps the separator as it is.
    return TexteDate(e.date).substr(0, 16).replace(10, 1, " ");
}

// ---- The terminal's form ----------------------------------------------------------------------

std::string majuscule(std::string t) {
    // Only plain a to z is raised. An accented first letter takes several bytes in UTF-8, none of
    // them in that range, so "élevé" comes back unchanged rather than damaged.
    if (!t.empty() && t[0] >= 'a' && t[0] <= 'z') t[0] = static_cast<char>(t[0] - 'a' + 'A');
    return t;
}

// A class's heading: its subject and season.
std::string titre(const ClasseSaison& cs, const Langue& L) {
    // The hourly or daily mention is taken from the first computation and stands for the whole
    // class; a class without computations has none.
    return majuscule(sujet(cs, L)) + "  [" + jour(cs.début) + " → " + jour(cs.fin) + "]" +
           (cs.calculs.empty()      ? ""
            : cs.calculs[0].horaire ? L(mots::horaire)
                                    : L(mots::journalier));
}

std::vector<std::string> lignesSérie(const Saison& sa, const Calcul& c, const SérieLue& s, const Langue& L) {
    std::vector<std::string> l;
    switch (s.genre) {
        case SérieLue::Genre::Stades:
            for (const auto& k : s.stades) {
                const auto date = [&](const std::optional<std::size_t>& i) -> std::string {
                    return i ? jourDe(sa, c, *i) : L(mots::nonAtteint);
                };
                // Padding counts code points, not bytes, so accented names keep the columns
                // straight: names fill 34 places and numbers are set right in 9.
                std::string ligne = points(k.nom);
                if (k.fenêtre)
                    ligne += droite(Nombre(k.seuil) + "–" + Nombre(k.max)) + "  " + date(k.atteint) + " → " +
                             date(k.finAtteinte);
                else
                    ligne += droite(Nombre(k.seuil)) + "  " + date(k.atteint);
                l.push_back(ligne);
            }
            break;
        case SérieLue::Genre::Jours:
            for (const auto& [nom, n] : s.jours) l.push_back(points(nom) + Jours(n, L));
            // Days outside the classes get a line only when there are some, whereas the JSON form
            // gives the count even at zero.
            if (s.hors) l.push_back(points(L(mots::horsClasses)) + Jours(s.hors, L));
            break;
        case SérieLue::Genre::Extrêmes:
            l.push_back(std::string(L(mots::maximum)) + valeurLisible(s.sortie, s.max, L) + L(mots::le) +
                        jourDe(sa, c, s.iMax) + L(mots::dernièreValeur) +
                        valeurLisible(s.sortie, s.dernière, L));
            break;
        case SérieLue::Genre::Vide:
            l.push_back(L(mots::aucuneValeur));
            break;
    }
    return l;
}

// The summary of one class: each computation with its stage dates, class counts or extremes,
// or its infection periods. A computation has a heading of its own only where the class has
// several: what its variant changes, or that it lists the periods.
void résuméClasse(const Saison& s, const ClasseSaison& cs, const std::vector<CalculLu>& calculs,
                  const Langue& L, std::ostream& out) {
    if (!cs.erreur.empty()) {
        out << "  " << ÉtatClasse(cs, L.anglais) << "\n";
        return;
    }
    const bool plusieurs = calculs.size() > 1;
    // With several computations their lines go two spaces deeper, under the heading each one
    // receives below.
    const std::string retrait = plusieurs ? "    " : "  ";
    for (const auto& l : calculs) {
        const Calcul& c = *l.calcul;
        if (plusieurs) {
            const std::string variante = NomVariante(cs, c, L);
            std::string entête;
            if (l.périodes)  // what the variant changes is said once, at its values
                entête = L(mots::périodesInfection) + (variante.empty() ? "" : " (" + variante + ")");
            else if (!l.variantTexte.empty())
                entête = l.variantTexte;
            else
                entête = c.horaire ? L(mots::heureParHeure) : L(mots::jourParJour);
            out << "  " << majuscule(entête) << "\n";
        } else if (!l.variantTexte.empty()) {
            out << "  " << majuscule(l.variantTexte) << "\n";
        }
        // The state comes before the test on Lancé, so a computation that did not run still says
        // why, and one that ran but failed shows both its message and its results.
        if (!l.état.empty()) out << retrait << l.état << "\n";
        if (!c.Lancé()) continue;
        if (l.périodes) {
            const auto& ps = l.infections;
            out << retrait << Périodes(ps.size(), L) << "\n";
            // At most 40 periods are listed, while the line above gives the full count: 57 periods
            // are announced as 57, then 40 rows and an ellipsis follow.
            for (std::size_t r = 0; r < ps.size() && r < 40; ++r) {
                const Événement& e = *ps[r];
                out << retrait << "  " << débutPériode(e) << "  " << droite(Nombre(e.heures, 0) + " h")
                    << droite(Nombre(e.température, 1) + " °C") << droite(Nombre(e.pluie, 1) + " mm") << "  "
                    << e.étiquette
                    << (e.état == Événement::État::EnCours ? std::string(" ") + L(mots::enCours)
                        : e.prévu                          ? std::string(" ") + L(mots::prévu)
                                                           : "")
                    << "\n";
            }
            if (ps.size() > 40) out << retrait << "  …\n";
            continue;
        }
        for (const auto& x : l.séries) {
            out << retrait << nomQuantité(x.sortie, L) << "\n";
            for (const auto& ligne : lignesSérie(s, c, x, L)) out << retrait << "  " << ligne << "\n";
        }
    }
}

// ---- The JSON form ----------------------------------------------------------------------------

// A number as the summary rounds it (null for one that is not finite).
std::string nombreJSON(double v, int décimales = -1) {
    // JSON has no notation for NaN or infinity, hence null. The default of -1 is handed on to
    // Nombre, as the calls that set no number of decimals do.
    return std::isfinite(v) ? Nombre(v, décimales) : "null";
}
std::string chaîne(const std::string& t) {
    return ChaîneJSON(Affichable(t));
}
std::string dateJSON(const Saison& s, const Calcul& c, const std::optional<std::size_t>& i) {
    // An unreached stage is a bare null, not a quoted string, so a program can tell it from a
    // date.
    return i ? chaîne(jourDe(s, c, *i)) : "null";
}

std::string sérieJSON(const Saison& s, const Calcul& c, const SérieLue& x, const Langue& L) {
    std::string t = "{\"output\":" + chaîne(x.sortie) + ",\"name\":" + chaîne(nomQuantité(x.sortie, L)) +
                    ",\"unit\":" + chaîne(unité(x.sortie, L));
    switch (x.genre) {
        case SérieLue::Genre::Stades:
            t += ",\"stages\":[";
            for (std::size_t k = 0; k < x.stades.size(); ++k) {
                const StadeLu& st = x.stades[k];
                // The separator is made a std::string first because two character literals cannot
                // be joined with +. The comma precedes each item but the first, which leaves none
                // trailing.
                t += std::string(k ? "," : "") + "{\"name\":" + chaîne(st.nom) +
                     ",\"threshold\":" + nombreJSON(st.seuil) + ",\"reached\":" + dateJSON(s, c, st.atteint);
                // The two upper keys exist only for a window; a reader must not expect them in
                // each stage.
                if (st.fenêtre)
                    t += ",\"upper\":" + nombreJSON(st.max) +
                         ",\"upper_reached\":" + dateJSON(s, c, st.finAtteinte);
                t += "}";
            }
            t += "]";
            break;
        case SérieLue::Genre::Jours:
            t += ",\"days\":[";
            for (std::size_t k = 0; k < x.jours.size(); ++k)
                t += std::string(k ? "," : "") + "{\"class\":" + chaîne(x.jours[k].first) +
                     ",\"days\":" + std::to_string(x.jours[k].second) + "}";
            t += "],\"outside\":" + std::to_string(x.hors);
            break;
        case SérieLue::Genre::Extrêmes:
            // iMax is a plain index that converts to a filled optional, so the day of the maximum
            // is never null here.
            t += ",\"maximum\":" + nombreJSON(x.max) + ",\"maximum_day\":" + dateJSON(s, c, x.iMax) +
                 ",\"last\":" + nombreJSON(x.dernière);
            break;
        case SérieLue::Genre::Vide:
            t += ",\"values\":false";
            break;
    }
    return t + "}";
}

std::string calculJSON(const Saison& s, const CalculLu& l, const Langue& L) {
    const Calcul& c = *l.calcul;
    std::string t = "{\"method\":" + chaîne(c.méthode->nom) + ",\"ran\":" + (c.Lancé() ? "true" : "false") +
                    ",\"state\":" + chaîne(l.état);
    if (l.variante) t += ",\"variant\":" + std::to_string(l.variante);
    if (!l.variantTexte.empty()) t += ",\"variant_text\":" + chaîne(l.variantTexte);
    if (l.périodes) {
        t += ",\"periods\":[";
        // The whole list is written, without the terminal's limit of 40.
        for (std::size_t r = 0; r < l.infections.size(); ++r) {
            const Événement& e = *l.infections[r];
            t += std::string(r ? "," : "") + "{\"start\":" + chaîne(TexteDate(e.date).substr(0, 16)) +
                 ",\"wet_hours\":" + nombreJSON(e.heures, 0) +
                 ",\"mean_temperature\":" + nombreJSON(e.température, 1) +
                 ",\"rain\":" + nombreJSON(e.pluie, 1) + ",\"severity\":" + chaîne(e.étiquette) +
                 ",\"state\":" + chaîne(NomÉtat(e)) + "}";
        }
        t += "]";
    }
    // A computation that ran has either "periods" or "series", never both, since lireClasse sets
    // périodes only after a run; one that did not run has neither key.
    if (c.Lancé() && !l.périodes) {
        t += ",\"series\":[";
        for (std::size_t k = 0; k < l.séries.size(); ++k)
            t += (k ? "," : "") + sérieJSON(s, c, l.séries[k], L);
        t += "]";
    }
    return t + "}";
}

}  // namespace

void ÉcrireRésumé(const Saison& s, std::ostream& out) {
    // The temporary events live until the end of this full expression, hence through the whole
    // call, which is as long as the pointers to them are used.
    ÉcrireRésumé(s, Événements(s), out);
}

void ÉcrireRésumé(const Saison& s, const std::vector<Événement>& es, std::ostream& out) {
    const Langue L{s.options.anglais};
    // the observed rows told of, and the forecast's when they reach the last observation
    const auto [première, fin] = LignesDitesDesNotes(*s.station, s.options.base);
    // Forecast rows are counted only if the rows told of run up to the last observation. With 1000
    // records, the forecast starting at 900 and rows 100 to 900 told of, the count is 800 + 100 =
    // 900; if they stop at 850 it is 750. Without a forecast the added part is 0.
    const std::size_t toutes = s.station->dateHeure.size(),
                      observées = s.station->premièrePrévue.value_or(toutes),
                      lignes = fin - première + (fin == observées ? toutes - observées : 0);
    out << L(mots::saison) << s.année << " — " << s.station->nom << " (" << lignes << " "
        << (s.station->Journalière() ? L(mots::enregistrementsJournaliers) : L(mots::enregistrementsHoraires))
        << "; "
        << (s.options.base == BaseHoraire::FinDHeure ? L(mots::heuresParLaFin) : L(mots::heuresParLeDébut))
        << ")\n";
    for (const auto& a : s.station->avertissements)
        out << L(mots::avertissement) << a.Texte(L.anglais) << "\n";
    for (const auto& cs : s.classes) {
        out << "\n" << titre(cs, L) << "\n";
        for (const QEL_Vimbo10::Date j : JoursManquantsDegrésJours(s, cs))
            out << "  " << TexteDate(j).substr(0, 10) << L(mots::jourManquantStades) << "\n";
        // The reading is made per class and dropped once written, so only one class is held in
        // memory at a time.
        résuméClasse(s, cs, lireClasse(s, cs, es, L), L, out);
    }
}

// Builds the document by appending, so each bracket opened in one string is closed in a later one.
// "records" counts all the station's records, forecast included, and can differ from the number in
// the terminal's heading.
std::string RésuméJSON(const Saison& s, const std::vector<Événement>& es) {
    const Langue L{s.options.anglais};
    std::string t =
        "{\"season\":" + std::to_string(s.année) + ",\"station\":" + chaîne(s.station->nom) +
        ",\"records\":" + std::to_string(s.station->dateHeure.size()) +
        ",\"daily\":" + (s.station->Journalière() ? "true" : "false") +
        ",\"hours_labelled_by\":" + (s.options.base == BaseHoraire::FinDHeure ? "\"end\"" : "\"beginning\"") +
        ",\"language\":" + chaîne(L(mots::codeLangue)) + ",\"as_of\":" + chaîne(jour(s.aujourdhui)) +
        ",\"warnings\":[";
    for (std::size_t k = 0; k < s.station->avertissements.size(); ++k)
        t += (k ? "," : "") + chaîne(s.station->avertissements[k].Texte(L.anglais));
    t += "],\"classes\":[";
    for (std::size_t k = 0; k < s.classes.size(); ++k) {
        const ClasseSaison& cs = s.classes[k];
        t += std::string(k ? "," : "") + "{\"class\":" + chaîne(cs.classe->nom) +
             ",\"subject\":" + chaîne(sujet(cs, L)) + ",\"topic\":" + chaîne(AncreThème(cs.classe->thème)) +
             ",\"start\":" + chaîne(jour(cs.début)) + ",\"end\":" + chaîne(jour(cs.fin)) +
             ",\"hourly\":" + (!cs.calculs.empty() && cs.calculs[0].horaire ? "true" : "false") +
             ",\"state\":" + chaîne(ÉtatClasse(cs, L.anglais)) + ",\"computations\":[";
        // For a class in error this is empty: "computations" is then an empty array and "state"
        // carries the reason.
        const auto calculs = lireClasse(s, cs, es, L);
        for (std::size_t m = 0; m < calculs.size(); ++m) t += (m ? "," : "") + calculJSON(s, calculs[m], L);
        t += "]}";
    }
    return t + "]}";
}

}  // namespace qel_saison
