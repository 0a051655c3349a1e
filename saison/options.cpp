/*
 * Turns a raw season request into checked options, or throws ErreurOption at the first value that
 * can't be used. Valider copies each field into an OptionsSaison only after its own check, and
 * keeps site pieces and arguments as text until a last pass reads them with the types of the
 * parameters that take them. The registry's descriptions decide which argument names exist, and an
 * unknown name is answered with the nearest known one by edit distance. VérifierArgumentsHôte
 * stands apart: it checks values already typed for one member and reports through a Statut instead
 * of throwing.
 */
#include "saison/options.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>

#include "frame/conventions.hpp"
#include "frame/registre.hpp"
#include "saison/calcul.hpp"
#include "saison/texte.hpp"

namespace qel_saison {

using namespace QEL_Vimbo10;

namespace {

// The by-value parameters of every registered class's computations and stage operations, by
// name: the ones a user may set.
std::map<std::string, std::vector<const DescriptionParamètre*>> paramètresParValeur() {
    // One name can gather several descriptions, with different types, because classes share
    // parameter names. The pointers refer to the registry's own descriptions, so the map must not
    // outlive them. A name enters with its first pointer, so no list is empty.
    std::map<std::string, std::vector<const DescriptionParamètre*>> r;
    for (const auto& c : Registre::Instance().Classes())
        for (const auto& m : c->membres)
            if (EstCalcul(m) || EstOpérationStades(m))
                for (const auto& p : m.paramètres)
                    if (!p.parRéférence) r[p.nom].push_back(&p);
    return r;
}

// A name folded for comparison: lower case, the accented Latin letters as their base letter.
std::string plié(std::string_view t) {
    static const std::pair<std::string_view, char> accents[] = {
        {"à", 'a'}, {"â", 'a'}, {"ä", 'a'}, {"ç", 'c'}, {"é", 'e'}, {"è", 'e'}, {"ê", 'e'},
        {"ë", 'e'}, {"î", 'i'}, {"ï", 'i'}, {"ô", 'o'}, {"ö", 'o'}, {"ù", 'u'}, {"û", 'u'},
        {"ü", 'u'}, {"É", 'e'}, {"È", 'e'}, {"À", 'a'}, {"Ç", 'c'}, {"Ô", 'o'}};
    std::string r;
    for (std::size_t i = 0; i < t.size();) {
        bool trouvé = false;
        for (const auto& [a, b] : accents)
            if (t.substr(i, a.size()) == a) {
                // Skips the whole accented letter, two bytes in UTF-8, and adds one: "Été" becomes
                // "ete".
                r += b, i += a.size(), trouvé = true;
                break;
            }
        // tolower is undefined for negative values, hence the unsigned char. A multi-byte letter
        // outside the table passes through here one byte at a time.
        if (!trouvé) r += static_cast<char>(std::tolower(static_cast<unsigned char>(t[i++])));
    }
    return r;
}

// Levenshtein distance, counting insertions, deletions and replacements, with a single row kept
// instead of the full table. "latitud" to "latitude" gives 1.
std::size_t distance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> ligne(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) ligne[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonale = ligne[0];
        ligne[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // Before it is overwritten, ligne[j] still holds the previous row's value, which the
            // next column needs as its diagonal.
            const std::size_t haut = ligne[j];
            ligne[j] = std::min({ligne[j] + 1, ligne[j - 1] + 1, diagonale + (a[i - 1] != b[j - 1])});
            diagonale = haut;
        }
    }
    return ligne[b.size()];
}

// The station's place and clock: a number that is no place (NaN, an infinity) would reach the
// models, which would only fail with it.
bool estSite(std::string_view nom) {
    return nom == "latitude" || nom == "longitude" || nom == "fuseauHoraire";
}
// Only float and double can be non-finite; a value of another type passes.
bool fini(const Valeur& v) {
    if (const float* f = std::get_if<float>(&v)) return std::isfinite(*f);
    if (const double* d = std::get_if<double>(&v)) return std::isfinite(*d);
    return true;
}

}  // namespace

// Gives the candidate as spelled in `noms`, not its folded form, or "" when none is near enough.
// On a tie the earlier candidate stays.
std::string NomProche(std::string_view nom, const std::vector<std::string>& noms) {
    // Two names are at least their difference in length apart: a name much longer than every
    // candidate (a cell of a megabyte) is close to none, and no distance is computed against a
    // candidate whose length alone puts it out of reach. (Folding keeps at least half the bytes.)
    std::vector<std::string> candidats;
    std::size_t plusLong = 0;
    for (const auto& n : noms) plusLong = std::max(plusLong, candidats.emplace_back(plié(n)).size());
    // With a longest candidate of 10 bytes the limit is 21, so a name of 44 bytes stops here,
    // before it is folded.
    if (nom.size() / 2 > plusLong + plusLong / 2 + 6) return "";
    const std::string p = plié(nom);
    std::string meilleur;
    // One more than the largest distance accepted, since the test below is strict. A folded name
    // of 7 letters accepts 2 changes, one of 12 accepts 4.
    std::size_t d = std::max<std::size_t>(2, p.size() / 3) + 1;
    for (std::size_t k = 0; k < noms.size(); ++k) {
        const std::string& c = candidats[k];
        // The sizes are unsigned, so the smaller is taken from the larger to avoid wrapping round.
        // As d shrinks with each better match, this skips more candidates.
        if ((c.size() > p.size() ? c.size() - p.size() : p.size() - c.size()) >= d) continue;
        if (const std::size_t x = distance(p, c); x < d) d = x, meilleur = noms[k];
    }
    return meilleur;
}

// Looks at by-value parameters named noScénario, up to the end of the shorter list. A value held
// as another type than int16_t is let through.
Statut VérifierArgumentsHôte(const DescriptionMembre& m, const std::vector<Valeur>& arguments) {
    for (std::size_t k = 0; k < m.paramètres.size() && k < arguments.size(); ++k) {
        if (m.paramètres[k].parRéférence || m.paramètres[k].nom != "noScénario") continue;
        const auto* n = std::get_if<int16_t>(&arguments[k]);
        if (n && (*n < 1 || *n > 3))
            return Statut(err::argumentInvalide, "Invalid procedure call or argument: noScénario " +
                                                     std::to_string(*n) +
                                                     " is not a fire blight scenario (1, 2 or 3)");
    }
    return Statut::Succès();
}

OptionsSaison Valider(const DemandeSaison& d) {
    OptionsSaison o;
    o.base = d.heureDébut ? BaseHoraire::DébutDHeure : BaseHoraire::FinDHeure;
    if (d.année) {
        // the dates of a season must lie within the calendar of automation dates
        if (*d.année < 100 || *d.année > 9999)
            throw ErreurOption("the season year " + std::to_string(*d.année) + " is outside 100 to 9999");
        // The cast to int comes after the range check, so it can't lose anything. Without a year
        // the default of OptionsSaison stays.
        o.année = static_cast<int>(*d.année);
    }
    if (d.langue != "fr" && d.langue != "en")
        throw ErreurOption("the language is fr or en, not \"" + d.langue + "\"");
    o.anglais = d.langue == "en";
    if (d.scénario < 1 || d.scénario > 3)
        throw ErreurOption("the fire blight scenario is 1, 2 or 3, not " + std::to_string(d.scénario));
    o.scénario = static_cast<int16_t>(d.scénario);
    for (const auto& [classe, date] : d.biofix) {
        const DescriptionClasse* c = Registre::Instance().Trouver(classe);
        if (!c)
            throw ErreurOption("biofix: unknown class \"" + classe + "\" (" +
                               ListeDesClasses(d.entrée.interface) + ")");
        // a class with a calendar start counts its season from that start, whatever the biofix
        std::unique_ptr<ObjetAuto> objet;
        // The calendar start is asked of a live object. If that object can't be created, the check
        // is passed over and the date is still read below.
        if (CréerObjet(c->progid, objet).ok())
            if (const auto début = DébutDe(*objet)) {
                static const char* const mois[] = {"January",   "February", "March",    "April",
                                                   "May",       "June",     "July",     "August",
                                                   "September", "October",  "November", "December"};
                throw ErreurOption("biofix: " + c->nom + " begins on " + std::to_string(début->jour) + " " +
                                   mois[début->mois - 1] +
                                   " by its own calendar; a biofix sets the start of a class "
                                   "without one");
            }
        const auto j = LireDate(date);
        if (!j) throw ErreurOption("biofix of " + c->nom + ": \"" + date + "\" is not a date (YYYY-MM-DD)");
        // Keyed by the registry's name for the class, not the text the user gave; a later entry
        // for the same class replaces the earlier one.
        o.biofix[c->nom] = *j;
    }
    if (d.boutonRose) {
        o.boutonRose = LireDate(*d.boutonRose);
        if (!o.boutonRose)
            throw ErreurOption("pink bud: \"" + *d.boutonRose + "\" is not a date (YYYY-MM-DD)");
    }
    if (d.aujourdhui) {
        const auto j = LireDate(*d.aujourdhui);
        // The text after the ten characters of YYYY-MM-DD must be midnight, so a date carrying an
        // hour such as 14:00 is refused.
        if (!j || TexteDate(*j).substr(10) != "T00:00:00")
            throw ErreurOption(NomOption(d.entrée.interface, Option::Aujourdhui) + ": \"" + *d.aujourdhui +
                               "\" is not a day (YYYY-MM-DD)");
        o.aujourdhui = *j;
    }
    if (d.site) {
        // Starts with one empty piece and opens another at each comma, so empty pieces are kept
        // and counted: "42.44,,-5" has three, the second empty, and a trailing comma makes a
        // fourth. Both are refused below.
        std::vector<std::string> p{""};
        for (char c : *d.site) {
            if (c == ',')
                p.emplace_back();
            else
                p.back() += c;
        }
        if (p.size() != 3 || p[0].empty() || p[1].empty() || p[2].empty())
            throw ErreurOption("site: expected LATITUDE,LONGITUDE,TIMEZONE (e.g. 42.44,-76.25,-5), got \"" +
                               *d.site + "\"");
        o.arguments["latitude"] = p[0];
        o.arguments["longitude"] = p[1];
        o.arguments["fuseauHoraire"] = p[2];
    }
    const auto paramètres = paramètresParValeur();
    o.entrée = ValiderEntrée(d.entrée, d.heureDébut);
    for (const auto& [nom, valeur] : d.arguments) {
        if (nom.empty()) throw ErreurOption("argument with an empty parameter name");
        // Tested before the lookup, so that a parameter the host sets is answered with the option
        // to use. The same names are left out of the suggestions below.
        if (const char* option = OptionHôte(nom))
            throw ErreurOption("argument " + nom + ": set by " + option + ", not as an argument");
        const auto p = paramètres.find(nom);
        if (p == paramètres.end()) {
            std::vector<std::string> noms;
            for (const auto& [n, _] : paramètres)
                if (!OptionHôte(n)) noms.push_back(n);
            const std::string proche = NomProche(nom, noms);
            std::string liste;
            for (const auto& n : noms) liste += (liste.empty() ? "" : ", ") + n;
            throw ErreurOption(
                "argument " + nom + ": no model takes it" +
                (proche.empty() ? " (the arguments are " + liste + ")" : "; did you mean " + proche + "?"));
        }
        // Written after the site's pieces, so an argument of the same name that passed the checks
        // above replaces the site's value.
        o.arguments[nom] = valeur;
    }
    // every value read as the parameters that take it read it
    for (const auto& [nom, valeur] : o.arguments) {
        const auto p = paramètres.find(nom);
        // The user's own arguments were all found in this map above, so only a name that came from
        // the site can be missing here.
        if (p == paramètres.end()) continue;
        // The same text has to be readable for each parameter of that name: if one takes an
        // integer and another a double, "2.5" must satisfy both types. The first failure ends the
        // validation.
        for (const DescriptionParamètre* x : p->second) {
            std::string raison;
            const auto v = LireValeur(valeur, x->type, raison);
            if (v && (!estSite(nom) || fini(*v))) continue;
            // The text did read as a number here, so the reason is set by hand: a latitude of
            // "nan" or "inf" parses but is no place.
            if (v) raison = "not a finite number";
            if (nom == "fuseauHoraire")
                throw ErreurOption(
                    "site: the time zone \"" + valeur +
                    "\" is not a number of hours from UTC (e.g. -5 for the eastern standard time)");
            throw ErreurOption(
                (d.site && (nom == "latitude" || nom == "longitude") ? "site: " : "argument ") + nom +
                ": \"" + valeur + "\" is " + raison);
        }
    }
    return o;
}

}  // namespace qel_saison
