// The terminal summary of a season: per class, each computation with its stage dates, its days
// per class or its extremes.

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

namespace vimbo {

using namespace QEL_Vimbo10;
using namespace rapport;

namespace {

// The day of record i, by the file's labelling of its hours.
std::string jourDe(const Saison& s, const Calcul& c, std::size_t i) {
    return jour(c.horaire ? JourDe(c.dates[i], s.options.base) : c.dates[i]);
}

// The summary lines of one series against the class's stages.
std::vector<std::string> analyse(const Saison& sa, const Calcul& c, const Série& s, const Stades* st,
                                 const Langue& L) {
    std::vector<std::string> l;
    const char* jamais = L("non atteint", "not reached");
    if (st && Croissante(s.v)) {
        for (std::size_t k = 0; k < st->valeurs.size(); ++k) {
            const auto premier = [&](double seuil) -> std::string {
                const auto i = PremierAtteint(s.v, seuil);
                return i ? jourDe(sa, c, *i) : jamais;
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
        std::vector<std::size_t> n = JoursParClasse(c, s.v, *st, sa.options.base);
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
                    L("le", "on") + " " + jourDe(sa, c, static_cast<std::size_t>(m - s.v.begin())) + ", " +
                    L("dernière valeur ", "last value ") + valeurLisible(s.nom, s.v.back(), L));
    }
    return l;
}

// A class's heading: its name (by which a program finds its block), its subject and season.
std::string titre(const ClasseSaison& cs, const Langue& L) {
    return cs.classe->nom + " — " + sujet(cs, L) + "  [" + jour(cs.début) + " → " + jour(cs.fin) + "]" +
           (cs.calculs.empty()      ? ""
            : cs.calculs[0].horaire ? L(", horaire", ", hourly")
                                    : L(", journalier", ", daily"));
}

// The summary of one class: each computation with its stage dates, class counts or extremes,
// or its infection periods.
void résuméClasse(const Saison& s, const ClasseSaison& cs, const std::vector<Événement>& es, const Langue& L,
                  std::ostream& out) {
    if (!cs.erreur.empty()) {
        out << "  " << ÉtatClasse(cs, L.anglais) << "\n";
        return;
    }
    for (const auto& c : cs.calculs) {
        // the computation by its name, which a program reads, then its variant in words
        const std::string état = ÉtatCalcul(c, L.anglais), variante = NomVariante(cs, c, L);
        const std::string retrait = "    ";
        out << "  " << c.méthode->nom << (état.empty() ? "" : "  — " + état)
            << (variante.empty() ? "" : "  (" + variante + ")") << "\n";
        if (!c.Lancé()) continue;
        if (DonnePériodes(c)) {
            std::vector<const Événement*> ps;
            for (const auto& e : es)
                if (e.calcul == &c && e.genre == Événement::Genre::Infection) ps.push_back(&e);
            out << retrait << Périodes(ps.size(), L) << "\n";
            for (std::size_t r = 0; r < ps.size() && r < 40; ++r) {
                const Événement& e = *ps[r];
                out << retrait << "  " << TexteDate(e.date).substr(0, 16).replace(10, 1, " ") << "  "
                    << droite(Nombre(e.heures, 0) + " h") << droite(Nombre(e.température, 1) + " °C")
                    << droite(Nombre(e.pluie, 1) + " mm") << "  " << e.étiquette
                    << (e.état == Événement::État::EnCours ? std::string(" ") + L("(en cours)", "(ongoing)")
                        : e.prévu                          ? std::string(" ") + L("(prévu)", "(forecast)")
                                                           : "")
                    << "\n";
            }
            if (ps.size() > 40) out << retrait << "  …\n";
            continue;
        }
        bool premier = true;
        for (const auto& x : Séries(c)) {
            if (!x.parEnregistrement) continue;
            out << retrait << nomQuantité(x.nom, L) << "\n";
            for (const auto& l : analyse(s, c, x, premier && cs.stades ? &*cs.stades : nullptr, L))
                out << retrait << "  " << l << "\n";
            premier = false;
        }
    }
}

}  // namespace

void ÉcrireRésumé(const Saison& s, std::ostream& out) {
    ÉcrireRésumé(s, Événements(s), out);
}

void ÉcrireRésumé(const Saison& s, const std::vector<Événement>& es, std::ostream& out) {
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
        // a day without any hour inside a degree-day class's season shortens its total
        const bool degrésJours = std::any_of(cs.calculs.begin(), cs.calculs.end(), [](const Calcul& c) {
            return std::any_of(c.sorties.begin(), c.sorties.end(),
                               [](const auto& x) { return x.first == "outputDegJourCumul"; });
        });
        for (const QEL_Vimbo10::Date j : s.station->joursManquants)
            if (degrésJours && j >= JourDe(cs.début, BaseHoraire::DébutDHeure) && j <= cs.fin)
                out << "  " << TexteDate(j).substr(0, 10)
                    << L(" manquant : les stades qui suivent peuvent venir un jour trop tard",
                         " missing: stages after it may be late by a day")
                    << "\n";
        résuméClasse(s, cs, es, L, out);
    }
}

}  // namespace vimbo
