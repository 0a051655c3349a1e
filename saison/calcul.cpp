#include "saison/calcul.hpp"

#include <algorithm>
#include <cmath>

#include "frame/calendrier.hpp"
#include "frame/conventions.hpp"
#include "saison/analyse.hpp"
#include "saison/arret.hpp"
#include "saison/csv.hpp"
#include "saison/releves.hpp"
#include "saison/texte.hpp"

namespace qel_saison {

using namespace QEL_Vimbo10;

namespace {

// The year with the most rows (the earliest of equals).
int annéeMajoritaire(const Station& s) {
    // Kept sorted by year. k is the entry of the current run of rows, so the search happens only
    // when the year changes; an insertion moves the later entries, hence k is taken anew after it.
    std::vector<std::pair<int, std::size_t>> n;  // rows per year, in the order of the years
    JoursDeLAnnée jours;
    int dernière = 0;
    std::size_t k = 0;
    for (Date d : s.dateHeure) {
        jours(calendrier::Arrondir(d).jours);
        if (n.empty() || jours.Année() != dernière) {
            dernière = jours.Année();
            auto p = std::lower_bound(n.begin(), n.end(), dernière,
                                      [](const auto& e, int v) { return e.first < v; });
            if (p == n.end() || p->first != dernière) p = n.insert(p, {dernière, 0});
            k = static_cast<std::size_t>(p - n.begin());
        }
        ++n[k].second;
    }
    if (n.empty()) return 0;
    // max_element returns the first of equal maxima, and the years are sorted: 100 rows in both
    // 2022 and 2023 give 2022.
    return std::max_element(n.begin(), n.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
}

// A copy of dates: Date has a default value, so a vector of them is not copied in one piece
// unless it is made first and filled.
std::vector<Date> copieDates(std::vector<Date>::const_iterator début, std::vector<Date>::const_iterator fin) {
    std::vector<Date> v(static_cast<std::size_t>(fin - début));
    std::copy(début, fin, v.begin());
    return v;
}

std::optional<int16_t> propriété(ObjetAuto& o, const char* nom) {
    // A property the class lacks, a failed call and a result of another type than Integer all look
    // the same to the caller: no value.
    if (!o.Classe().Membre(nom)) return std::nullopt;
    std::vector<Valeur> aucun;
    Valeur r;
    if (!o.Invoquer(nom, aucun, &r).ok()) return std::nullopt;
    if (auto p = std::get_if<int16_t>(&r)) return *p;
    return std::nullopt;
}

}  // namespace

std::optional<DébutCalendrier> DébutDe(ObjetAuto& o) {
    // An absent month or day becomes 0 and fails the range test below, which marks the class as
    // having no calendar start.
    const int16_t mois = propriété(o, membre::moisDébut).value_or(0),
                  jour = propriété(o, membre::jourDébut).value_or(0);
    const int16_t heure = std::max<int16_t>(0, propriété(o, membre::heureDébut).value_or(0));
    if (mois >= 1 && mois <= 12 && jour >= 1) return DébutCalendrier{mois, jour, heure};
    return std::nullopt;
}

namespace {

// The season window of a class, from its own start and end properties.
void fenêtre(ObjetAuto& o, const Station& s, const OptionsSaison& opt, int année, Date& début, Date& fin) {
    if (const auto d = DébutDe(o)) {
        début = DateHeure(année, d->mois, d->jour, d->heure);
    } else if (auto b = opt.biofix.find(o.Classe().nom); b != opt.biofix.end()) {
        début = b->second;
    } else {
        début = DateHeure(année, 3, 1);
    }
    const auto moisFin = propriété(o, membre::moisFin), jourFin = propriété(o, membre::jourFin);
    if (moisFin && jourFin && *moisFin >= 1 && *moisFin <= 12 && *jourFin >= 1) {
        const int16_t heureFin = propriété(o, membre::heureFin).value_or(23);
        fin = DateHeure(année, *moisFin, *jourFin, heureFin < 0 ? 23 : heureFin);
    } else {
        // No end of its own: to the end of the file, but not past the last hour of its season's
        // year (the rows dated 31 December, as a file of that one year holds them). The next
        // year's rows are the next season's: one window over years would count them twice, and
        // outgrow the models' 16-bit series indices.
        fin = s.dateHeure.back();
        if (année < 9999)  // rows are on the hour: half an hour before the new year
            fin = std::min(fin, DepuisLinéaire(VersLinéaire(DateHeure(année + 1, 1, 1)) - 0.5 / 24));
    }
}

template <class T>
Valeur tableau(std::vector<T> v) {
    return Tableau<T>(0, std::move(v));
}

// The hourly rows inside [début, fin].
std::pair<std::size_t, std::size_t> rangées(const Station& s, Date début, Date fin) {
    // Both ends are inclusive and come out as half-open positions [a, b). An end before the start
    // would put b before a; the max makes that an empty range instead of a negative length.
    const auto a = std::lower_bound(s.dateHeure.begin(), s.dateHeure.end(), début);
    const auto b = std::upper_bound(s.dateHeure.begin(), s.dateHeure.end(), fin);
    return {static_cast<std::size_t>(a - s.dateHeure.begin()),
            static_cast<std::size_t>(std::max(a, b) - s.dateHeure.begin())};
}

// What a host assumes when the user says nothing: phenology from the season start, when the
// buds are dormant and the orchard is not transplanted; no shift of the ascospore curve.
const std::map<std::string, std::string, std::less<>> défautsHôte{
    {"stadeBBCH", "0"}, {"délaiTransplant", "0"}, {"facteurZ", "0"}};

// The by-value parameters the host passes from its own options, never from an argument.
struct ParamètreHôte {
    std::string_view nom;
    const char* option;
    Valeur (*valeur)(const OptionsSaison&);
};
const ParamètreHôte paramètresHôte[] = {
    {"langue", "the language of the report (--lang, langue=)",
     [](const OptionsSaison& o) { return Valeur(int32_t{o.anglais ? 1 : 0}); }},
    {"noScénario", "the fire blight scenario (--scenario, scénario=)",
     [](const OptionsSaison& o) { return Valeur(o.scénario); }},
};

const ParamètreHôte* paramètreHôte(std::string_view nom) {
    for (const auto& p : paramètresHôte)
        if (p.nom == nom) return &p;
    return nullptr;
}

}  // namespace

const char* OptionHôte(std::string_view paramètre) {
    const ParamètreHôte* p = paramètreHôte(paramètre);
    return p ? p->option : nullptr;
}

namespace {

// A by-value argument the host can supply, or nothing with the reason.
std::optional<Valeur> argumentHôte(const DescriptionParamètre& p, const OptionsSaison& o,
                                   std::string& raison) {
    // The order sets the precedence: the host's own parameters, boutonRose, the arguments map,
    // then the host's defaults. An entry in the map for a name of paramètresHôte is therefore not
    // read.
    if (const ParamètreHôte* h = paramètreHôte(p.nom)) return h->valeur(o);
    if (p.nom == "dateBoutonRose" && o.boutonRose) return Valeur(*o.boutonRose);
    const std::string* texte = nullptr;
    if (auto a = o.arguments.find(p.nom); a != o.arguments.end())
        texte = &a->second;
    else if (auto d = défautsHôte.find(p.nom); d != défautsHôte.end())
        texte = &d->second;
    if (texte) {
        // raison is written only on failure, because lancer passes c.nonLancé here and any text in
        // it means the computation was not run. An argument that cannot be read is refused, with
        // no fall back to a default.
        std::string pourquoi;
        if (auto v = LireValeur(*texte, p.type, pourquoi)) return v;
        raison = (o.anglais ? "the argument " + p.nom + " \"" + *texte + "\" is " + pourquoi
                            : "l'argument " + p.nom + " « " + *texte + " » est illisible (" + pourquoi + ")");
        return std::nullopt;
    }
    if (p.optionnel) return Valeur{};
    raison = o.anglais ? "needs a value for " + p.nom + " (" + p.type.Nom() + ")"
                       : "il lui faut une valeur de " + p.nom + " (" + p.type.Nom() + ")";
    return std::nullopt;
}

// A method that condenses hourly records into days gives the days as one of its outputs:
// its records are those days. (The details methods list periods, not a series: they keep
// the input's dates and are shown as tables.)
void datesDesSorties(Calcul& c) {
    if (EstCalculDétails(*c.méthode) || c.sorties.empty()) return;
    std::size_t n = 0;
    bool égales = true;
    const Tableau<Date>* dates = nullptr;
    for (const auto& [nom, v] : c.sorties) {
        const std::size_t t = TailleTableau(v);
        if (n == 0) n = t;
        égales &= t == n;
        if (auto d = std::get_if<Tableau<Date>>(&v); d && !dates && d->Taille() > 0 && d->BorneInf() == 0)
            dates = d;
    }
    // The dates are replaced only when the outputs agree on a size that differs from the input's
    // and one of them is a date array: 240 hourly records with outputs of 10 elements become 10
    // daily records. horaire is cleared with them, as MaximaJournaliers reads the dates by it.
    if (!égales || n == c.dates.size() || !dates) return;
    c.dates = dates->Valeurs();
    c.horaire = false;
}

Calcul lancer(ObjetAuto& o, const DescriptionMembre& m, const Station& s, const Journalier& tousLesJours,
              const OptionsSaison& opt, Date début, Date fin) {
    Calcul c;
    c.méthode = &m;
    c.horaire = std::any_of(m.paramètres.begin(), m.paramètres.end(),
                            [](const auto& p) { return p.nom == "dateHeure"; });
    std::vector<Valeur> args(m.paramètres.size());
    auto [r0, r1] = rangées(s, début, fin);
    // the days of the window, from the day of the season start to the day of its end
    const auto j0 = std::lower_bound(tousLesJours.jour.begin(), tousLesJours.jour.end(),
                                     JourDe(début, BaseHoraire::DébutDHeure));
    const auto j1 = std::upper_bound(tousLesJours.jour.begin(), tousLesJours.jour.end(),
                                     JourDe(fin, BaseHoraire::DébutDHeure));
    const auto d0 = j0 - tousLesJours.jour.begin();
    auto d1 = std::max(j0, j1) - tousLesJours.jour.begin();
    // an input the forecast lacks ends with the observations: the computation stops there too
    for (const auto& p : m.paramètres)
        if (p.parRéférence && !EstSortie(p) && s.A(p.nom)) {
            r1 = std::max(r0, std::min(r1, s.mesures.at(p.nom).size()));
            d1 = std::max(d0, std::min<std::ptrdiff_t>(
                                  d1, static_cast<std::ptrdiff_t>(tousLesJours.mesures.at(p.nom).size())));
        }
    const auto jours = [&](const auto& v) { return std::vector(v.begin() + d0, v.begin() + d1); };
    if (!c.horaire) {
        c.dates = jours(tousLesJours.jour);
    } else {
        c.dates = copieDates(s.dateHeure.begin() + static_cast<std::ptrdiff_t>(r0),
                             s.dateHeure.begin() + static_cast<std::ptrdiff_t>(r1));
    }
    if (c.horaire && s.Journalière()) {
        c.nonLancé = opt.anglais ? "needs hourly data" : "il lui faut des données horaires";
        return c;
    }
    if (c.dates.empty()) {
        // nothing to compute from: the station has no rows in the class's season
        c.nonLancé =
            (opt.anglais ? "no records in its season, " : "aucun enregistrement dans sa saison, du ") +
            TexteDate(début).substr(0, 10) + (opt.anglais ? " to " : " au ") + TexteDate(fin).substr(0, 10);
        return c;
    }
    for (std::size_t k = 0; k < m.paramètres.size(); ++k) {
        const auto& p = m.paramètres[k];
        if (!p.parRéférence) {
            auto v = argumentHôte(p, opt, c.nonLancé);
            if (!v) return c;
            args[k] = std::move(*v);
            continue;
        }
        if (EstSortie(p)) continue;
        c.entrées.push_back(p.nom);
        if (p.nom == "dateHeure" && p.type.base == TypeBase::Date) {
            args[k] = tableau(copieDates(c.dates.begin(), c.dates.end()));
        } else if (p.nom == "codeDonnée" && p.type.base == TypeBase::String) {
            if (c.horaire)
                args[k] =
                    tableau(std::vector<std::string>(s.codeDonnée.begin() + static_cast<std::ptrdiff_t>(r0),
                                                     s.codeDonnée.begin() + static_cast<std::ptrdiff_t>(r1)));
            else
                args[k] = tableau(jours(tousLesJours.codeDonnée));
        } else if (p.type.base == TypeBase::Single && s.A(p.nom)) {
            if (c.horaire) {
                const auto& v = s.mesures.at(p.nom);
                args[k] = tableau(std::vector<float>(v.begin() + static_cast<std::ptrdiff_t>(r0),
                                                     v.begin() + static_cast<std::ptrdiff_t>(r1)));
            } else {
                args[k] = tableau(jours(tousLesJours.mesures.at(p.nom)));
            }
        } else if (p.type.base == TypeBase::Integer && c.horaire && s.A(p.nom)) {
            // An hourly whole-number column (débutPluieHeureMinute, hhmm) for an Integer series.
            const auto& v = s.mesures.at(p.nom);
            std::vector<int16_t> entiers;
            entiers.reserve(r1 - r0);
            for (std::size_t r = r0; r < r1; ++r) {
                // a whole number of the Integer range (NaN is neither); within the range, the
                // conversion gives it back exactly only when it is whole
                const bool entier = v[r] >= INT16_MIN && v[r] <= INT16_MAX &&
                                    static_cast<float>(static_cast<int16_t>(v[r])) == v[r];
                if (!entier) [[unlikely]] {
                    c.nonLancé =
                        (opt.anglais ? "needs whole numbers in the column " + p.nom + ", which holds "
                                     : "il lui faut des nombres entiers dans la colonne " + p.nom +
                                           ", qui contient ") +
                        TexteSingle(v[r]);
                    return c;
                }
                entiers.push_back(static_cast<int16_t>(v[r]));
            }
            args[k] = tableau(std::move(entiers));
        } else {
            c.nonLancé = opt.anglais
                             ? "needs the column " + p.nom + ", which the station file lacks"
                             : "il lui faut la colonne " + p.nom + ", absente du fichier de la station";
            return c;
        }
    }
    c.statut = o.Invoquer(m.nom, args);
    for (std::size_t k = 0; k < m.paramètres.size(); ++k)
        if (EstSortie(m.paramètres[k])) c.sorties.emplace_back(m.paramètres[k].nom, std::move(args[k]));
    datesDesSorties(c);
    return c;
}

std::optional<Stades> stades(ObjetAuto& o, const OptionsSaison& opt) {
    const DescriptionMembre* noms = o.Classe().Membre(membre::stadesNoms);
    const DescriptionMembre* valeurs = o.Classe().Membre(membre::stadesValeurs);
    if (!noms || !valeurs) return std::nullopt;
    const auto appeler = [&](const DescriptionMembre& m, std::vector<Valeur>& args) {
        args.resize(m.paramètres.size());
        // Only by-value parameters are filled; the by-reference ones stay empty and serve as the
        // outputs read below. The reason for a missing value is dropped, as the class then simply
        // has no stage table.
        for (std::size_t k = 0; k < m.paramètres.size(); ++k)
            if (!m.paramètres[k].parRéférence) {
                std::string raison;
                auto v = argumentHôte(m.paramètres[k], opt, raison);
                if (!v) return false;
                args[k] = *v;
            }
        return o.Invoquer(m.nom, args).ok();
    };
    std::vector<Valeur> an, av;
    if (!appeler(*noms, an) || !appeler(*valeurs, av)) return std::nullopt;
    Stades st;
    for (auto& v : an)
        if (auto t = std::get_if<Tableau<std::string>>(&v)) st.noms = t->Valeurs();
    // Position gives the meaning: the first Single array holds the values, or the lower bounds
    // when a second one holds the upper bounds.
    std::vector<std::vector<float>> séries;
    for (auto& v : av)
        if (auto t = std::get_if<Tableau<float>>(&v)) séries.push_back(t->Valeurs());
    if (séries.empty()) return std::nullopt;
    st.valeurs = séries[0];
    if (séries.size() > 1) st.max = séries[1];
    // One index k serves noms, valeurs and max (ClasseDe returns it), so they get the same length.
    // max stays empty when there is no second array, because Fenêtres reads that as a one-series
    // table.
    st.noms.resize(st.valeurs.size());
    if (st.Fenêtres()) st.max.resize(st.valeurs.size());
    return st;
}

}  // namespace

std::string ÉtatClasse(const ClasseSaison& cs, bool anglais) {
    if (cs.erreur.empty()) return "";
    return (anglais ? "not created: " : "non créé : ") + cs.erreur;
}

std::string ÉtatCalcul(const Calcul& c, bool anglais) {
    // Tested first: a computation that was not run still has its default statut, which says
    // nothing about it.
    if (!c.Lancé()) return (anglais ? "not run: " : "non lancé : ") + c.nonLancé;
    if (!c.statut.ok())
        return (anglais ? "failed: statut " : "échec : statut ") + std::to_string(c.statut.numéro()) + ": " +
               c.statut.description();
    return "";
}

void VérifierAvecStation(const Station& s, const OptionsSaison& opt) {
    const auto jour = [](Date d) { return TexteDate(d).substr(0, 10); };
    const std::string étendue =
        "the station's rows run from " + jour(s.dateHeure.front()) + " to " + jour(s.dateHeure.back());
    if (opt.année) {
        const int a0 = Décomposer(s.dateHeure.front()).année, a1 = Décomposer(s.dateHeure.back()).année;
        if (*opt.année < a0 || *opt.année > a1)
            throw FauteStation(s,
                               "the season year " + std::to_string(*opt.année) + " has no data: " + étendue);
    }
    for (const auto& [classe, d] : opt.biofix)
        if (d < s.dateHeure.front() || d > s.dateHeure.back())
            throw FauteStation(
                s, "the biofix of " + classe + ", " + TexteDate(d) + ", is outside the data: " + étendue);
}

std::vector<int> AnnéesSaison(const Station& s, const OptionsSaison& o) {
    if (o.année) return {*o.année};
    std::vector<int> années;
    for (std::size_t k = 0; k < s.dateHeure.size();) {
        const int a = Décomposer(s.dateHeure[k]).année;
        // the first row at or after the year's 1 March: within its season if before 1 November
        const Date mars = DateHeure(a, 3, 1), novembre = DateHeure(a, 11, 1),
                   suivante = DateHeure(a + 1, 1, 1);
        const auto p =
            std::lower_bound(s.dateHeure.begin() + static_cast<std::ptrdiff_t>(k), s.dateHeure.end(), mars);
        if (p != s.dateHeure.end() && *p < novembre) années.push_back(a);
        if (a >= 9999) break;
        // on to the first row of a later year
        k = static_cast<std::size_t>(std::lower_bound(p, s.dateHeure.end(), suivante) - s.dateHeure.begin());
    }
    if (années.size() > 1) return années;
    return {annéeMajoritaire(s)};
}

void LimiterÀLAnnée(Station& s, OptionsSaison& o, int année) {
    o.année = année;
    NoterLesTrous(s, o.base, année);
    // the year's observed rows end before the last observation: its last day is the as-of one
    const auto [première, fin] = LignesDitesDesNotes(s, o.base);
    if (fin == s.premièrePrévue.value_or(s.dateHeure.size())) return;
    const Date dernier = JourDe(s.dateHeure[fin - 1], o.base);
    if (!o.aujourdhui || dernier < *o.aujourdhui) o.aujourdhui = dernier;
}

bool Saison::Prévu(Date d, bool horaire) const {
    if (!débutPrévision) return false;
    // A day counts as forecast as soon as one of its hours is: with the first forecast hour at
    // 14:00 on 10 May, the daily record of 10 May is forecast while the hourly one of 13:00 is
    // not.
    return horaire ? d >= *débutPrévision : d >= JourDe(*débutPrévision, options.base);
}

Saison CalculerSaison(const Station& s, const OptionsSaison& opt, const Journalier* jours) {
    VérifierAvecStation(s, opt);
    Saison r;
    r.station = &s;
    r.options = opt;
    // the place the file gives, unless the user gave one
    for (const auto& [nom, valeur] : s.site) r.options.arguments.try_emplace(nom, valeur);
    r.année = opt.année ? *opt.année : annéeMajoritaire(s);  // (a pass over every row: only when asked)
    const std::size_t observées = s.premièrePrévue.value_or(s.dateHeure.size());
    if (observées < s.dateHeure.size()) r.débutPrévision = s.dateHeure[observées];
    r.aujourdhui = opt.aujourdhui.value_or(JourDe(s.dateHeure[observées ? observées - 1 : 0], opt.base));
    std::optional<Journalier> agrégés;
    if (!jours) jours = &agrégés.emplace(Agréger(s, opt.base));
    const Journalier& tousLesJours = *jours;
    for (const auto& d : Registre::Instance().Classes()) {
        VérifierArrêt();  // a class takes a moment on a long station: Ctrl-C need not wait for all
        ClasseSaison cs;
        cs.classe = d.get();
        std::unique_ptr<ObjetAuto> o;
        if (Statut st = CréerObjet(d->progid, o); !st.ok()) {
            cs.erreur = "statut " + std::to_string(st.numéro()) + ": " + st.description();
            r.classes.push_back(std::move(cs));
            continue;
        }
        try {
            fenêtre(*o, s, r.options, r.année, cs.début, cs.fin);
        } catch (const Erreur& e) {
            cs.erreur = e.description();
            r.classes.push_back(std::move(cs));
            continue;
        }
        cs.stades = stades(*o, r.options);
        for (const auto& m : d->membres)
            if (EstCalcul(m))
                cs.calculs.push_back(lancer(*o, m, s, tousLesJours, r.options, cs.début, cs.fin));
        r.classes.push_back(std::move(cs));
    }
    return r;
}

void RefuserSiRienNeTourne(const Saison& saison) {
    std::size_t n = 0;
    const Calcul* premier = nullptr;
    const ClasseSaison* classe = nullptr;
    for (const auto& cs : saison.classes)
        for (const auto& c : cs.calculs) {
            if (c.Lancé()) return;
            ++n;
            if (!premier) premier = &c, classe = &cs;
        }
    if (!premier) return;
    const Station& s = *saison.station;
    std::string lues;
    for (const auto& [nom, v] : s.mesures) lues += (lues.empty() ? "" : ", ") + nom;
    throw FauteStation(s, "none of the " + std::to_string(n) + " computations can run on this station (" +
                              classe->classe->nom + "." + premier->méthode->nom + ": " + premier->nonLancé +
                              "); the station gives " + lues);
}

}  // namespace qel_saison
