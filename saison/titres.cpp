/*
 * Turns a computed season into named headlines with their values, for one station or for a batch
 * of them. ColonnesTitres chooses columns from what the computations gave, TitresPossibles from
 * their descriptions and the stages, and ValeursTitres fills whichever list it is handed. A column
 * finds its value by text: class and method names select the computation, and the label must equal
 * a stage name as étiquettes numbers it, so the code that makes columns and the code that reads
 * them must share that function. TitresLot chains reading, season, columns and values for each
 * station and turns a failure into the issue and message of that station's row.
 */
#include "saison/titres.hpp"

#include <algorithm>
#include <iostream>
#include <map>
#include <new>
#include <type_traits>

#include "frame/conventions.hpp"
#include "saison/table.hpp"

namespace qel_saison {

using namespace QEL_Vimbo10;

std::vector<std::size_t> JoursParClasse(const Calcul& c, const std::vector<double>& v, const Stades& st,
                                        BaseHoraire base) {
    // One slot more than there are stages: with 3 stages, a day in class 1 adds to n[1] and a day
    // outside the bands to n[3]. ValeursTitres relies on that last slot when it takes back().
    std::vector<std::size_t> n(st.valeurs.size() + 1);
    // the days of the series, each with its highest value (hourly records fold into their day)
    for (const auto& [jour, maximum] : MaximaJournaliers(c, v, base)) {
        const int k = ClasseDe(st, maximum);
        ++n[k < 0 ? st.valeurs.size() : static_cast<std::size_t>(k)];
    }
    return n;
}

// ---- Naming the headlines ----------------------------------------------------------------------

namespace {

// Indexed by GenreTitre in Nom and searched to get the GenreTitre back in ColonneDepuisNom, so the
// order must stay that of the enumeration.
const char* const nomsGenres[] = {"date", "fin", "jours", "périodes"};

std::string étiquetteHors(bool anglais) {
    return Langue{anglais}(mots::horsClasses);
}

// The stages' names, each made unique within the table by its occurrence number.
std::vector<std::string> étiquettes(const Stades& st) {
    // Names A, B, A become "A", "B", "A (2)". The result keeps the order of st.noms, so an index
    // here is also the index into st.valeurs and st.max.
    std::vector<std::string> r;
    std::map<std::string, int> vus;
    for (const auto& n : st.noms) {
        const int fois = ++vus[n];
        r.push_back(fois == 1 ? n : n + " (" + std::to_string(fois) + ")");
    }
    return r;
}

// A stage is a window when its upper end differs from its lower bound. Fenêtres() is tested first
// so that max is not indexed for stages that have no upper ends.
bool fenêtre(const Stades& st, std::size_t k) {
    return st.Fenêtres() && st.max[k] != st.valeurs[k];
}

// A period's severity in a details computation: its output of the name that the class's
// per-record computations read against the stages (the infection value), from the type library.
const Valeur* sévérité(const ClasseSaison& cs, const Calcul& détails) {
    // Takes each per-record computation in turn and moves on to the next when the details lack its
    // output name. The pointer returned leads into détails.sorties and must not outlive that
    // computation; it is null when no name matches.
    for (const auto& m : cs.classe->membres) {
        if (!EstCalcul(m) || EstCalculDétails(m)) continue;
        for (const auto& p : m.paramètres) {
            if (!EstSortie(p) || !p.type.tableau || p.type.base == TypeBase::Date ||
                p.type.base == TypeBase::String || p.type.base == TypeBase::Boolean)
                continue;
            for (const auto& [nom, v] : détails.sorties)
                if (nom == p.nom) return &v;
            break;  // only the computation's first numeric output is read against the stages
        }
    }
    return nullptr;
}

void ajouter(std::vector<ColonneTitre>& r, const ClasseSaison& cs, const Calcul& c,
             const std::string& étiquette, GenreTitre g) {
    r.push_back({cs.classe->nom, c.méthode->nom, étiquette, g});
}

// The number of periods a details computation lists: its rows, none when its outputs are given
// per record instead (the combined scab engine's hourly form), 0 when they are empty.
std::optional<std::size_t> périodes(const Calcul& c) {
    if (EstDétails(c)) return Table(c).lignes;
    // One non-empty output is enough to mean values per record, which are no list of periods: the
    // caller then leaves the column without a value instead of writing 0.
    for (const auto& [nom, v] : c.sorties)
        if (TailleTableau(v) > 0) return std::nullopt;
    return 0;
}

}  // namespace

std::string ColonneTitre::Nom() const {
    // An empty label drops its colon too, giving "A.B:périodes" and not "A.B::périodes", a
    // spelling that ColonneDepuisNom refuses.
    return classe + "." + méthode + ":" + (étiquette.empty() ? "" : étiquette + ":") +
           nomsGenres[static_cast<int>(genre)];
}

std::optional<ColonneTitre> ColonneDepuisNom(std::string_view nom) {
    // The first colon ends CLASS.METHOD and the last one starts the genre, so a label may hold
    // colons itself: "A.B:x: y:date" has them at 3 and 8, and its label is "x: y". The point is
    // sought before the first colon, which keeps points in a label out of the search.
    const auto deuxPoints = nom.find(':'), point = nom.substr(0, deuxPoints).find('.');
    const auto dernier = nom.rfind(':');
    if (deuxPoints == std::string_view::npos || point == std::string_view::npos || point == 0 ||
        point + 1 == deuxPoints)
        return std::nullopt;
    ColonneTitre c;
    c.classe = nom.substr(0, point);
    c.méthode = nom.substr(point + 1, deuxPoints - point - 1);
    const std::string_view genre = nom.substr(dernier + 1);
    const auto g = std::find(std::begin(nomsGenres), std::end(nomsGenres), genre);
    if (g == std::end(nomsGenres)) return std::nullopt;
    c.genre = static_cast<GenreTitre>(g - std::begin(nomsGenres));
    // With a single colon the label stays empty, and the test below accepts that for périodes
    // alone: "A.B:date" is refused for want of a label, "A.B::périodes" for having a second colon
    // with nothing before it.
    if (dernier > deuxPoints) c.étiquette = nom.substr(deuxPoints + 1, dernier - deuxPoints - 1);
    // only the periods in all go without a label
    if (c.étiquette.empty() != (dernier == deuxPoints && c.genre == GenreTitre::Périodes))
        return std::nullopt;
    return c;
}

std::vector<ColonneTitre> ColonnesTitres(const Saison& s) {
    std::vector<ColonneTitre> r;
    for (const auto& cs : s.classes) {
        // A class that failed or has no stages gives no columns; ValeursTitres skips the same
        // classes.
        if (!cs.erreur.empty() || !cs.stades) continue;
        const Stades& st = *cs.stades;
        const auto noms = étiquettes(st);
        for (const auto& c : cs.calculs) {
            if (!c.Lancé() || !c.statut.ok()) continue;
            // Tests the form of the results, not the method's description: a details computation
            // that gave values per record goes on to be read as a series below.
            if (EstDétails(c)) {
                if (sévérité(cs, c))
                    for (const auto& n : noms) ajouter(r, cs, c, n, GenreTitre::Périodes);
                ajouter(r, cs, c, "", GenreTitre::Périodes);
                continue;
            }
            const auto séries = Séries(c);
            const SérieSortie* x = SérieDesStades(séries);
            if (!x) continue;
            // The choice depends on this station's data, so two stations may list different
            // columns for the same computation.
            if (Cumulée(c, x->v)) {
                for (std::size_t k = 0; k < noms.size(); ++k) {
                    ajouter(r, cs, c, noms[k], GenreTitre::Date);
                    if (fenêtre(st, k)) ajouter(r, cs, c, noms[k], GenreTitre::Fin);
                }
            } else {
                for (const auto& n : noms) ajouter(r, cs, c, n, GenreTitre::Jours);
                ajouter(r, cs, c, étiquetteHors(s.options.anglais), GenreTitre::Jours);
            }
        }
    }
    return r;
}

std::vector<ValeurTitre> ValeursTitres(const Saison& s, const std::vector<ColonneTitre>& colonnes) {
    // Each value starts with neither date nor count, and the skips below leave it so. A count of 0
    // is therefore a real result, distinct from a column that could not be read.
    std::vector<ValeurTitre> r(colonnes.size());
    // the columns asked of each computation
    std::map<std::pair<std::string_view, std::string_view>, std::vector<std::size_t>> parCalcul;
    // Indices are kept rather than columns, so a headline asked for twice is filled twice, each at
    // its own place. The keys are views into colonnes, which outlives the map.
    for (std::size_t i = 0; i < colonnes.size(); ++i)
        parCalcul[{colonnes[i].classe, colonnes[i].méthode}].push_back(i);
    for (const auto& cs : s.classes) {
        if (!cs.erreur.empty() || !cs.stades) continue;
        const Stades& st = *cs.stades;
        // The labels are built when a first computation of the class is asked for, and then shared
        // by its other computations.
        std::optional<std::vector<std::string>> noms;
        for (const auto& c : cs.calculs) {
            const auto demandées = parCalcul.find({cs.classe->nom, c.méthode->nom});
            if (demandées == parCalcul.end() || !c.Lancé() || !c.statut.ok()) continue;
            if (!noms) noms = étiquettes(st);
            // Gives the stage index of a label, or nothing for an empty label, the label of days
            // outside the bands, or a name this season does not have.
            const auto stade = [&](const std::string& étiquette) -> std::optional<std::size_t> {
                const auto n = std::find(noms->begin(), noms->end(), étiquette);
                if (n == noms->end()) return std::nullopt;
                return static_cast<std::size_t>(n - noms->begin());
            };
            // Both are worked out at the first column that needs them and reused by the
            // computation's other columns, since a table may ask for a column per stage.
            std::optional<std::vector<SérieSortie>> séries;
            std::optional<std::vector<std::size_t>> jours;
            for (const std::size_t i : demandées->second) {
                const ColonneTitre& col = colonnes[i];
                const auto k = stade(col.étiquette);
                if (col.genre == GenreTitre::Périodes) {
                    const auto p = périodes(c);
                    if (!p) continue;
                    if (col.étiquette.empty()) {
                        r[i].nombre = static_cast<int64_t>(*p);
                        continue;
                    }
                    const Valeur* v = sévérité(cs, c);
                    if (!k || !v) continue;
                    int64_t n = 0;
                    // The outer test keeps scalars out, as they have no value_type, and the inner
                    // one keeps out elements that cannot become a double. Periods whose values
                    // fall in classes 0, 2 and 2 give n = 2 for the column of stage 2.
                    std::visit(
                        [&](const auto& x) {
                            if constexpr (estTableau<std::decay_t<decltype(x)>>) {
                                using T = typename std::decay_t<decltype(x)>::value_type;
                                if constexpr (std::is_arithmetic_v<T>)
                                    for (const auto e : x.Valeurs())
                                        n += ClasseDe(st, static_cast<double>(e)) == static_cast<int>(*k);
                            }
                        },
                        *v);
                    r[i].nombre = n;
                    continue;
                }
                if (!séries) séries = Séries(c);
                const SérieSortie* x = SérieDesStades(*séries);
                if (!x) continue;
                // Whether the series is cumulative is not checked here: the genre of the column
                // decides how it is read, so a column from TitresPossibles gets its count in
                // either case.
                if (col.genre == GenreTitre::Jours) {
                    if (!jours) jours = JoursParClasse(c, x->v, st, s.options.base);
                    // A label that names no stage counts if it is the one for days outside the
                    // bands, in the season's own language; a column labelled in the other language
                    // gets no value.
                    if (k)
                        r[i].nombre = static_cast<int64_t>((*jours)[*k]);
                    else if (col.étiquette == étiquetteHors(s.options.anglais))
                        r[i].nombre = static_cast<int64_t>(jours->back());
                    continue;
                }
                if (!k || (col.genre == GenreTitre::Fin && !fenêtre(st, *k))) continue;
                // For a window from 100 to 250, the date column looks for 100 and the fin column
                // for 250. The index found selects a record's date, with no interpolation between
                // records; a threshold not reached leaves the date empty.
                const double seuil = col.genre == GenreTitre::Fin ? st.max[*k] : st.valeurs[*k];
                if (const auto j = StadeAtteint(x->v, seuil)) r[i].date = c.dates[*j];
            }
        }
    }
    return r;
}

// ---- Headlines of many stations -------------------------------------------------------------

std::vector<LigneTitres> TitresLot(std::size_t n, const LectureStation& lire, const OptionsSaison& opt,
                                   const std::vector<ColonneTitre>* colonnes, unsigned jobs) {
    // Sized before the run and never resized: the callbacks write to lignes[k] alone, which keeps
    // the rows in station order without a lock.
    std::vector<LigneTitres> lignes(n);
    PourChaque(
        n, jobs,
        [&](std::size_t k) {
            LigneTitres& l = lignes[k];
            // Declared outside the protected call so that it survives an exception; it stays empty
            // when reading the station is what failed.
            std::string fichier;
            std::string échecs;
            l.issue = Protéger(
                "",
                [&] {
                    const Station s = lire(k);
                    fichier = s.fichier;
                    l.station = s.nom;
                    for (const auto& a : s.avertissements) l.avertissements.push_back(a.Texte(opt.anglais));
                    const Saison saison = CalculerSaison(s, opt);
                    for (const auto& cs : saison.classes) {
                        if (const std::string e = ÉtatClasse(cs, opt.anglais); !e.empty())
                            échecs += (échecs.empty() ? "" : "; ") + cs.classe->nom + ": " + e;
                        for (const auto& c : cs.calculs) {
                            const std::string e = ÉtatCalcul(c, opt.anglais);
                            if (e.empty()) continue;
                            const std::string t = cs.classe->nom + "." + c.méthode->nom + ": " + e;
                            // A computation that was launched and went wrong counts as a failure
                            // of the row; one that was not launched is a warning and leaves the
                            // issue as it is.
                            if (c.Lancé())
                                échecs += (échecs.empty() ? "" : "; ") + t;
                            else
                                l.avertissements.push_back(t);
                        }
                    }
                    if (!colonnes) l.colonnes = ColonnesTitres(saison);
                    l.valeurs = ValeursTitres(saison, colonnes ? *colonnes : l.colonnes);
                },
                l.erreur);
            // The row keeps the columns and values already found, so a station with one failed
            // computation still shows its other headlines.
            if (l.issue == BilanStation::Issue::Succès && !échecs.empty()) {
                l.issue = BilanStation::Issue::ÉchecCalcul;
                l.erreur = std::move(échecs);
            }
            if (l.issue != BilanStation::Issue::Succès && l.issue != BilanStation::Issue::ÉchecCalcul) {
                // An exception may come after the columns were stored, so they are dropped, and
                // the values become blanks of the width asked for: the row still lines up with the
                // table.
                l.colonnes.clear();
                // (a worker thread may not throw: out of memory here, the row keeps its message)
                try {
                    l.valeurs.assign(colonnes ? colonnes->size() : 0, ValeurTitre{});
                    // a fault of the run itself names the station's file, as the batch of reports does
                    if (l.issue == BilanStation::Issue::Échec && !fichier.empty())
                        l.erreur = fichier + ": " + l.erreur;
                } catch (const std::bad_alloc&) {
                    // Clearing needs no memory. After it the row has fewer values than the columns
                    // asked for, so a reader must not index valeurs by column without checking its
                    // size.
                    l.valeurs.clear();
                }
            }
        },
        [&](std::size_t k) {
            lignes[k].issue = BilanStation::Issue::Échec;
            lignes[k].erreur = "interrupted";
            try {
                lignes[k].valeurs.assign(colonnes ? colonnes->size() : 0, ValeurTitre{});
            } catch (const std::bad_alloc&) {
                lignes[k].valeurs.clear();
            }
        },
        [&](const Avertissement& a) {
            std::cerr << "qel_vimbo10: " << Langue{opt.anglais}(mots::avertissement) << a.Texte(opt.anglais)
                      << "\n";
        });
    return lignes;
}

}  // namespace qel_saison

// ---- Every headline a season may give ---------------------------------------------------------

namespace qel_saison {

namespace {

// The same condition as the filter in sévérité, turned round. The two must change together, or the
// possible columns no longer match what the values are read from.
bool sortieNumérique(const DescriptionParamètre& p) {
    return EstSortie(p) && p.type.tableau && p.type.base != TypeBase::Date &&
           p.type.base != TypeBase::String && p.type.base != TypeBase::Boolean;
}

// Whether a details computation's periods have a severity: one of its outputs is named as the
// first numeric output of one of the class's per-record computations (as sévérité() reads it).
bool sévéritéPossible(const DescriptionClasse& classe, const DescriptionMembre& détails) {
    for (const auto& m : classe.membres) {
        if (!EstCalcul(m) || EstCalculDétails(m)) continue;
        const auto p = std::find_if(m.paramètres.begin(), m.paramètres.end(), sortieNumérique);
        if (p == m.paramètres.end()) continue;
        // Compares with the outputs the method declares, where sévérité looks in those it
        // produced: no result is needed here.
        for (const auto& q : détails.paramètres)
            if (EstSortie(q) && q.nom == p->nom) return true;
    }
    return false;
}

}  // namespace

std::vector<ColonneTitre> TitresPossibles(const OptionsSaison& opt) {
    // The classes' stages come as the season reads them, with its options: a station of a few
    // rows (the season year's first hours and any date an option gives) lets every class be
    // created and its window found, at little cost, whatever the models would compute.
    Station s;
    s.nom = "titres";
    const int année = opt.année.value_or(2001);
    std::vector<Date> heures = {DateHeure(année, 1, 1, 1), DateHeure(année, 1, 1, 2)};
    for (const auto& [classe, d] : opt.biofix) heures.push_back(d);
    if (opt.boutonRose) heures.push_back(*opt.boutonRose);
    // std::unique removes equal neighbours only, so the dates must be sorted first. Equal ones
    // occur when two classes share a biofix date or one falls on the boutonRose date.
    std::sort(heures.begin(), heures.end(), [](Date a, Date b) { return a < b; });
    heures.erase(std::unique(heures.begin(), heures.end(), [](Date a, Date b) { return a == b; }),
                 heures.end());
    s.dateHeure = heures;
    // Each measure gets one value per row so that the columns have the length of dateHeure. The
    // list built below reads names, stages and descriptions, not computed values.
    for (const auto& m : colonnesMesures)
        s.mesures[m].assign(heures.size(), m == "humiditéRelative" ? 50.f : 0.f);
    s.codeDonnée.assign(heures.size(), "");
    // The caller's options stay untouched; the copy fixes the year the rows were dated with and
    // drops today's date, so that the list does not vary with it.
    OptionsSaison o = opt;
    o.année = année;
    o.aujourdhui.reset();
    const Saison saison = CalculerSaison(s, o);

    std::vector<ColonneTitre> r;
    for (const auto& cs : saison.classes) {
        if (!cs.erreur.empty() || !cs.stades) continue;
        const Stades& st = *cs.stades;
        const auto noms = étiquettes(st);
        // Neither Lancé() nor the status is tested, unlike in ColonnesTitres: a computation this
        // tiny station cannot run may well run for a real one.
        for (const auto& c : cs.calculs) {
            const DescriptionMembre& m = *c.méthode;
            // a details computation lists periods, or gives its outputs per record when its
            // input is hourly (then it reads as a series too)
            if (EstCalculDétails(m)) {
                if (sévéritéPossible(*cs.classe, m))
                    for (const auto& n : noms) ajouter(r, cs, c, n, GenreTitre::Périodes);
                ajouter(r, cs, c, "", GenreTitre::Périodes);
            }
            // A method without a numeric array output has nothing to set against the stages; a
            // details computation keeps the period columns added just above.
            if (std::none_of(m.paramètres.begin(), m.paramètres.end(), sortieNumérique)) continue;
            // Two stages A and B, B being a window, give six columns in this order: date of A,
            // date and fin of B, jours of A, jours of B, then the days outside the bands.
            for (std::size_t k = 0; k < noms.size(); ++k) {
                ajouter(r, cs, c, noms[k], GenreTitre::Date);
                if (fenêtre(st, k)) ajouter(r, cs, c, noms[k], GenreTitre::Fin);
            }
            for (const auto& n : noms) ajouter(r, cs, c, n, GenreTitre::Jours);
            ajouter(r, cs, c, étiquetteHors(opt.anglais), GenreTitre::Jours);
        }
    }
    return r;
}

}  // namespace qel_saison
