// The input layer: the options checked once, the headers a spreadsheet may carry, the readers
// chosen by format, several files of one station joined, and the normalised layout written.
#include "saison/entree.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "frame/fichiers_surs.hpp"
#include "saison/arret.hpp"
#include "saison/csv.hpp"
#include "saison/ecriture.hpp"
#include "saison/options.hpp"
#include "saison/quantites.hpp"
#include "saison/releves.hpp"
#include "saison/texte.hpp"

namespace fs = std::filesystem;

namespace qel_saison {

using namespace QEL_Vimbo10;

// Folds a header to the key on which headers are matched: ASCII letters in lower case, digits and
// non-ASCII bytes kept, while spaces, punctuation and whatever stands in brackets are dropped.
// "Temp. Max (°C)" gives "tempmax". The key may come out empty, for a header that is all brackets
// or punctuation, so callers test for that.
std::string EntêteComparée(std::string_view h) {
    std::string r;
    int profondeur = 0;
    for (std::size_t i = 0; i < h.size(); ++i) {
        const char c = h[i];
        // an accented capital of Latin-1 (À to Þ, × aside) in lower case: "TEMPÉRATURE" is "température"
        if (profondeur == 0 && c == '\xC3' && i + 1 < h.size()) {
            // In UTF-8 these capitals are the byte C3 followed by 80 to 9E, and the small letter
            // lies 0x20 further on: É (C3 89) becomes é (C3 A9). Both bytes are consumed here,
            // hence the extra step of i.
            const auto b = static_cast<unsigned char>(h[i + 1]);
            if (b >= 0x80 && b <= 0x9E && b != 0x97) {
                r += c;
                r += static_cast<char>(b + 0x20);
                ++i;
                continue;
            }
        }
        if (c == '(' || c == '[') {
            ++profondeur;
        } else if (c == ')' || c == ']') {
            // A closing bracket with no opening one must not take the depth below zero, or the
            // rest of the header would be dropped, since characters are kept at depth zero alone.
            // An opening bracket left unclosed does drop all that follows it.
            profondeur = std::max(0, profondeur - 1);
        } else if (profondeur == 0) {
            // Unsigned, because a plain char may be negative and the test for 0x80 and above would
            // then fail. Those bytes are kept so that multi-byte letters stay whole.
            const auto o = static_cast<unsigned char>(c);
            if (o >= 'A' && o <= 'Z')
                r += static_cast<char>(o - 'A' + 'a');
            else if ((o >= 'a' && o <= 'z') || (o >= '0' && o <= '9') || o >= 0x80)
                r += c;
        }
    }
    // a degree sign outside brackets is a unit too
    for (std::size_t p; (p = r.find("\xC2\xB0")) != std::string::npos;) r.erase(p, 2);
    return r;
}

namespace {

// Common English and French headers, compared as EntêteComparée gives them: those
// of the timestamp, each measurement's from its row of the station table, then the data code's.
const std::vector<std::pair<std::string_view, std::string_view>> entêtesConnus = [] {
    // The order counts: quantitéDe returns the first entry that matches, so an alias shared by two
    // quantities goes to the row that comes first in the station table. The views point into that
    // table's own text, which must live as long as this list.
    std::vector<std::pair<std::string_view, std::string_view>> e{
        {"date", "dateHeure"},      {"datetime", "dateHeure"},   {"date/time", "dateHeure"},
        {"timestamp", "dateHeure"}, {"date/heure", "dateHeure"}, {"date et heure", "dateHeure"},
        {"horodatage", "dateHeure"}};
    for (const QuantitéStation& q : QuantitésStation()) {
        for (std::string_view a : q.alias)
            if (!a.empty()) e.emplace_back(a, q.nom);
        for (std::string_view a : q.aliasFr)
            if (!a.empty()) e.emplace_back(a, q.nom);
    }
    e.insert(e.end(), {{"flag", "codeDonnée"}, {"code", "codeDonnée"}});
    return e;
}();

// A unit as it is compared: ASCII letters in lower case, the degree sign, spaces, dots,
// underscores and "degrees" left out ("°F", "deg F", "degF" are "f"; "Inch" is "inch").
std::string uniteNormalisée(std::string_view u) {
    // Works on a copy, from which the two-byte degree sign is erased first. Other non-ASCII bytes
    // pass through unchanged, so "W/m²" becomes "w/m²", as the table of units spells it.
    std::string r, t(u);
    for (std::size_t p; (p = t.find("\xC2\xB0")) != std::string::npos;) t.erase(p, 2);
    for (char c : t) {
        const auto o = static_cast<unsigned char>(c);
        if (o >= 'A' && o <= 'Z')
            r += static_cast<char>(o - 'A' + 'a');
        else if (c != ' ' && c != '.' && c != '_' && c != '\t')
            r += c;
    }
    // Longest word first: were "deg" tried before "degrees", "degreesf" would leave "reesf"
    // instead of "f". One prefix at most is removed, and a bare "deg" gives "", which nomEtUnité
    // uses to recognise a word that belongs to the unit after it.
    for (std::string_view d : {"degrees", "degree", "deg"})
        if (r.rfind(d, 0) == 0) return r.substr(d.size());
    return r;
}

// The units a header may declare, and what each means for a reading: in °F or inches
// (imperial), in °C or mm (metric), or another unit that converts nothing here.
struct UnitéConnue {
    // Must be spelled as uniteNormalisée returns it, since unitéConnue compares it as it stands.
    std::string_view nom;
    // Three cases: no value for a unit that converts nothing, Aucune for a metric unit, anything
    // else for an imperial one.
    std::optional<Impériale> impériale;  // Aucune: a metric unit of that family
    // The kind of quantity the unit can apply to, matched against the quantity's own in
    // UnitésDéclarées. "mm" is metric in the Pouces family, so it counts for a column that may be
    // in inches and is ignored on a temperature.
    Impériale famille;
};
// The units that convert nothing are listed all the same, so that nomEtUnité can split them off a
// name: "wind_mph" gives "wind" and "mph".
constexpr UnitéConnue unitésConnues[] = {
    {"f", Impériale::Fahrenheit, Impériale::Fahrenheit},
    {"fahrenheit", Impériale::Fahrenheit, Impériale::Fahrenheit},
    {"c", Impériale::Aucune, Impériale::Fahrenheit},
    {"celsius", Impériale::Aucune, Impériale::Fahrenheit},
    {"in", Impériale::Pouces, Impériale::Pouces},
    {"inch", Impériale::Pouces, Impériale::Pouces},
    {"inches", Impériale::Pouces, Impériale::Pouces},
    {"mm", Impériale::Aucune, Impériale::Pouces},
    {"%", std::nullopt, Impériale::Aucune},
    {"w/m2", std::nullopt, Impériale::Aucune},
    {"w/m²", std::nullopt, Impériale::Aucune},
    {"wm2", std::nullopt, Impériale::Aucune},
    {"mph", std::nullopt, Impériale::Aucune},
    {"km/h", std::nullopt, Impériale::Aucune},
    {"m/s", std::nullopt, Impériale::Aucune},
    {"hpa", std::nullopt, Impériale::Aucune},
};

// The pointer is into the constant table and stays valid; it is null for an unknown unit, and for
// text that normalises to nothing.
const UnitéConnue* unitéConnue(std::string_view u) {
    const std::string n = uniteNormalisée(u);
    for (const auto& c : unitésConnues)
        if (c.nom == n) return &c;
    return nullptr;
}

// A header's name and the unit it declares: in its last brackets ("Temp (°F)", "Rain [in]"), or
// as a known unit after its last underscore or space, or glued after a degree sign ("temp_F",
// "Rain in", "Temp°F"); "" when it declares none.
std::pair<std::string_view, std::string_view> nomEtUnité(std::string_view h) {
    // The last opening bracket wins, and a missing closing one lets the unit run to the end of the
    // header. The name is returned with its brackets, as EntêteComparée drops them anyway.
    const std::size_t ouvre = h.find_last_of("([");
    if (ouvre != std::string_view::npos) {
        const std::size_t ferme = h.find_first_of(")]", ouvre);
        return {h, h.substr(ouvre + 1, (ferme == std::string_view::npos ? h.size() : ferme) - ouvre - 1)};
    }
    // The degree sign stays with the unit, where uniteNormalisée removes it. A header that begins
    // with the sign is not split here, as its name would be empty.
    if (const std::size_t d = h.rfind("\xC2\xB0"); d != std::string_view::npos && d > 0)
        return {h.substr(0, d), h.substr(d)};
    // The split is made only when the tail is a known unit; otherwise "temp_max" would lose its
    // "max".
    std::size_t sép = h.find_last_of("_ ");
    if (sép != std::string_view::npos && sép > 0 && unitéConnue(h.substr(sép + 1))) {
        // "tmax_deg_F": the degrees belong to the unit
        const std::size_t avant = h.find_last_of("_ ", sép - 1);
        // In "tmax_deg_F" the last separator is at 8 and the one before at 4; "deg" between them
        // normalises to nothing, so the cut moves to 4 and gives "tmax" and "deg_F". Two
        // separators in a row are absorbed the same way.
        if (avant != std::string_view::npos && avant > 0 &&
            uniteNormalisée(h.substr(avant + 1, sép - avant - 1)).empty())
            sép = avant;
        return {h.substr(0, sép), h.substr(sép + 1)};
    }
    return {h, ""};
}

// The quantity a header names by itself: a name of the normalised layout, or a known header,
// with or without the unit it declares.
std::string quantitéDe(std::string_view entête) {
    if (ColonneLue(entête)) return std::string(entête);
    // The whole header is tried before the one stripped of its unit, so a known name that happens
    // to end like a unit is still found as it is.
    for (const std::string& n : {EntêteComparée(entête), EntêteComparée(nomEtUnité(entête).first)}) {
        // An empty key carries no name, so it is not looked up.
        if (n.empty()) continue;
        for (const auto& [connu, q] : entêtesConnus)
            if (EntêteComparée(connu) == n) return std::string(q);
    }
    return "";
}

// The known name closest to a header, compared as headers are; "" when none is close. A header
// of one or two letters is close to none: every short name is a letter or two from it.
std::string plusProche(std::string_view entête) {
    if (EntêteComparée(entête).size() < 3) return "";
    // The two lists run in parallel: the search is made on the folded names, and the position
    // found gives back the readable spelling.
    std::vector<std::string> noms{"dateHeure"}, normalisés;
    noms.insert(noms.end(), colonnesMesures.begin(), colonnesMesures.end());
    noms.push_back("codeDonnée");
    for (const auto& [connu, q] : entêtesConnus) noms.emplace_back(connu);
    for (const auto& n : noms) normalisés.push_back(EntêteComparée(n));
    const std::string proche = NomProche(EntêteComparée(entête), normalisés);
    if (proche.empty()) return "";
    // Relies on NomProche returning one of the names it was given, or "". When several names fold
    // to the same key the first is shown, so the layout's own names, added before the aliases, are
    // preferred.
    return noms[static_cast<std::size_t>(std::find(normalisés.begin(), normalisés.end(), proche) -
                                         normalisés.begin())];
}

Relevés relevés(std::string texte, const std::string& fichier, const OptionsEntrée& o) {
    // The content is examined only when the format is left to Auto; a format the user names is
    // taken at their word. Text not recognised as USCRN is read as CSV.
    const bool uscrn = o.format == FormatEntrée::USCRN || (o.format == FormatEntrée::Auto && EstUSCRN(texte));
    return uscrn ? RelevésUSCRN(texte, fichier, o) : RelevésCSV(std::move(texte), fichier, o);
}

// ASCII only and independent of the locale, which is enough for the option words compared with it.
std::string minuscules(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

std::string StationUSCRN(const fs::path& p) {
    const std::string n = p.filename().string();
    // The length test comes first: it makes n[13] exist and leaves at least one character for the
    // station. Fourteen characters come before the name (prefix, four-digit year, dash) and four
    // after it, hence 18.
    if (n.size() <= 18 || n.rfind("CRNH0203-", 0) != 0 || n[13] != '-' || p.extension() != ".txt") return "";
    for (std::size_t k = 9; k < 13; ++k)
        if (n[k] < '0' || n[k] > '9') return "";
    // "CRNH0203-2023-X_Y.txt" has 21 characters, so 3 are taken from position 14: "X_Y". The year
    // is left out, so that all the years of a station give one name.
    return n.substr(14, n.size() - 18);
}

const std::vector<std::pair<std::string_view, std::string_view>>& EntêtesConnus() {
    return entêtesConnus;
}

std::vector<std::string> Quantités(const std::vector<std::string>& entêtes, const OptionsEntrée& o,
                                   std::vector<Avertissement>& avertissements, std::size_t& colonne,
                                   std::string& message) {
    // One entry for each header, "" for a column that is not read. Errors are not thrown: message
    // is filled, colonne says where, and the list is returned as far as it got, so the caller must
    // look at message before using it.
    std::vector<std::string> q(entêtes.size());
    // the user's --column first, by the header as written, else as compared
    for (const auto& [quantité, entête] : o.colonnes) {
        // The exact spelling is tried first because folding drops brackets: "Temp (1)" and "Temp
        // (2)" have the same key, and only the written form tells them apart. In either pass the
        // first match is taken.
        std::size_t k = 0;
        while (k < entêtes.size() && Rogner(entêtes[k]) != Rogner(entête)) ++k;
        if (k == entêtes.size()) {
            k = 0;
            while (k < entêtes.size() && EntêteComparée(entêtes[k]) != EntêteComparée(entête)) ++k;
        }
        if (k == entêtes.size()) {
            colonne = SIZE_MAX;  // the header as a whole
            message =
                NomColonne(o.interface, quantité, entête) + ": no column \"" + entête + "\" in the header";
            return q;
        }
        q[k] = quantité;
    }
    for (std::size_t k = 0; k < entêtes.size(); ++k) {
        // Already given by the user's option, which takes precedence over what the header's name
        // suggests.
        if (!q[k].empty()) continue;
        const std::string_view h = Rogner(entêtes[k]);
        const std::string quantité = quantitéDe(h);
        if (quantité.empty()) {
            // A blank header is passed over without a warning, there being no name to report.
            if (!h.empty()) {
                const std::string proche = plusProche(h);
                avertissements.push_back(
                    {"colonne « " + Extrait(h) + " » non lue (" +
                         (proche.empty() ? "aucun nom connu n'en est proche"
                                         : "le nom connu le plus proche est " + proche) +
                         " ; " + NomColonne(o.interface, "QUANTITÉ", "ENTÊTE") + " dit ce qu'elle contient)",
                     "column \"" + Extrait(h) + "\" is not read (" +
                         (proche.empty() ? "no known name is close" : "the closest known name is " + proche) +
                         "; " + NomColonne(o.interface, "QUANTITY", "HEADER") + " names what it holds)"});
            }
            continue;
        }
        // The option has already assigned this quantity to a column. Reading this one too would
        // give the quantity twice, so it is skipped with a warning rather than treated as an
        // error.
        if (o.colonnes.count(quantité)) {
            const std::string option = NomColonne(o.interface, quantité, o.colonnes.at(quantité));
            avertissements.push_back(
                {"colonne « " + Extrait(h) + " » non lue : " + option + " donne " + quantité,
                 "column \"" + Extrait(h) + "\" is not read: " + option + " gives " + quantité});
            continue;
        }
        // Looking at the earlier columns is enough: a quantity assigned by option, perhaps further
        // right, was dealt with just above. The column reported is the second of the pair.
        for (std::size_t j = 0; j < k; ++j)
            if (q[j] == quantité) {
                colonne = k;
                message = "columns \"" + Extrait(Rogner(entêtes[j])) + "\" and \"" + Extrait(h) +
                          "\" both hold " + quantité + ": " + NomColonne(o.interface, quantité, "HEADER") +
                          " says which to read";
                return q;
            }
        q[k] = quantité;
    }
    return q;
}

std::string AucuneMesure(const std::vector<std::string>& entêtes, const OptionsEntrée& o) {
    std::string vus, proches;
    std::size_t k = 0;
    for (const auto& e : entêtes) {
        const std::string_view h = Rogner(e);
        // k counts the headers that are not blank, since the first test short-circuits. Twelve are
        // listed, and the count goes on beyond them: with 13 headers k ends at 13 and the ellipsis
        // is added, with 12 it is not.
        if (h.empty() || k++ >= 12) continue;
        vus += (vus.empty() ? "\"" : ", \"") + Extrait(h) + "\"";
        if (!quantitéDe(h).empty()) continue;  // a column read (the date)
        if (const std::string p = plusProche(h); !p.empty())
            proches += (proches.empty() ? "" : ", ") + ("\"" + Extrait(h) + "\" → " + p);
    }
    if (k > 12) vus += ", …";
    return "no column holds a measurement (the headers are " + (vus.empty() ? std::string("empty") : vus) +
           "; " +
           (proches.empty() ? "no known name is close to them" : "the closest known names: " + proches) +
           "): " + NomColonne(o.interface, "QUANTITY", "HEADER") + " names what a column holds";
}

std::vector<UnitéColonne> UnitésDéclarées(const std::vector<std::string>& entêtes,
                                          const std::vector<std::string>& quantités,
                                          const std::vector<std::string>& unités, const OptionsEntrée& o,
                                          std::size_t& colonne, std::string& message) {
    std::vector<UnitéColonne> r(entêtes.size());
    for (std::size_t k = 0; k < entêtes.size(); ++k) {
        // quantités must be as long as entêtes, in the same order, as Quantités returns it.
        const QuantitéStation* q = QuantitéStationDe(quantités[k]);
        // Every column starts from the option's units, and keeps them unless it declares a usable
        // unit of its own.
        r[k].impériale = o.impériales;
        if (!q || q->impériale == Impériale::Aucune) continue;
        // A units row may be shorter than the header row. Its cell comes before the unit written
        // in the header, which is used when the cell is missing or empty.
        std::string_view unité = k < unités.size() ? std::string_view(unités[k]) : std::string_view();
        if (unité.empty()) unité = nomEtUnité(Rogner(entêtes[k])).second;
        const UnitéConnue* u = unité.empty() ? nullptr : unitéConnue(unité);
        // A unit that is unknown, of another family or without conversion declares nothing: "in"
        // on a temperature column leaves the option's units in force.
        if (!u || u->famille != q->impériale || !u->impériale) continue;
        r[k].déclarée = true;
        r[k].impériale = *u->impériale != Impériale::Aucune;
        // Only units the user gave can be contradicted. Left at the default, metric gives way to
        // the header, and "Rain (in)" is simply read in inches.
        if (o.unitésDonnées && r[k].impériale != o.impériales) {
            colonne = k;
            message = "column \"" + Extrait(Rogner(entêtes[k])) + "\" declares " + std::string(unité) +
                      ", but " +
                      NomOption(o.interface, Option::Unités, o.impériales ? "imperial" : "metric") +
                      " says the file is " + (o.impériales ? "imperial" : "metric") +
                      ": leave the option out to read each column in the unit it declares";
            return r;
        }
    }
    return r;
}

// Turns the raw request into options the readers can use without checking them again; the first
// bad value throws ErreurOption, worded for the interface in use.
OptionsEntrée ValiderEntrée(const DemandeEntrée& d, bool heureDébut) {
    OptionsEntrée o;
    o.base = heureDébut ? BaseHoraire::DébutDHeure : BaseHoraire::FinDHeure;
    o.interface = d.interface;
    const std::string format = minuscules(d.format);
    if (format == "auto")
        o.format = FormatEntrée::Auto;
    else if (format == "csv")
        o.format = FormatEntrée::CSV;
    else if (format == "uscrn")
        o.format = FormatEntrée::USCRN;
    else
        throw ErreurOption("the input format is auto, csv or uscrn, not \"" + d.format + "\"");
    // No zone at all is accepted and leaves o.fuseau empty, which LireEntrée later tests; a zone
    // given as an empty string is refused.
    if (d.fuseau) {
        if (d.fuseau->empty() || !FuseauConnu(*d.fuseau))
            throw ErreurOption(
                NomOption(d.interface, Option::Fuseau) + ": no time zone \"" + *d.fuseau +
                "\" in the system's time zone database (an IANA name such as America/New_York)");
        o.fuseau = *d.fuseau;
    }
    const std::string unités = d.unités ? minuscules(*d.unités) : "metric";
    if (unités != "metric" && unités != "imperial")
        throw ErreurOption("the units are metric or imperial, not \"" + d.unités.value_or("") + "\"");
    o.impériales = unités == "imperial";
    // Kept apart from the value, so that a metric the user asked for can be told from the default
    // one; UnitésDéclarées depends on it.
    o.unitésDonnées = d.unités.has_value();
    const std::string encodage = minuscules(d.encodage);
    if (encodage == "latin1" || encodage == "latin-1" || encodage == "iso-8859-1")
        o.latin1 = true;
    else if (encodage != "utf-8" && encodage != "utf8")
        throw ErreurOption("the encoding is utf-8 or latin1, not \"" + d.encodage + "\"");
    for (const auto& [quantité, entête] : d.colonnes) {
        // The quantity is recognised as a header would be, so an alias works as well: "timestamp"
        // stands for dateHeure.
        const std::string q = quantitéDe(quantité);
        if (q.empty())
            throw ErreurOption(
                NomColonne(d.interface, quantité, entête) +
                ": unknown quantity (dateHeure, one of the measurements such as températureMoyAir, "
                "or codeDonnée" +
                (plusProche(quantité).empty() ? "" : "; the closest is " + plusProche(quantité)) + ")");
        if (Rogner(entête).empty())
            throw ErreurOption(NomColonne(d.interface, quantité, "") + " names no header");
        // The key is the quantity recognised, not the word typed, so "date" and "timestamp" given
        // together are caught as a repeat of dateHeure.
        if (!o.colonnes.emplace(q, entête).second)
            throw ErreurOption((d.interface == Interface::Python ? "colonnes: " : "--column ") + q +
                               " given twice");
    }
    // Checked before the conversion to int below, which therefore cannot lose anything.
    if (d.combler < 0 || d.combler > 10000)
        throw ErreurOption(NomOption(d.interface, Option::Combler, std::to_string(d.combler)) +
                           ": the longest run filled is 0 to 10000");
    o.combler = static_cast<int>(d.combler);
    if (d.formatDate) {
        const std::string f = minuscules(*d.formatDate);
        if (f == "dmy")
            o.ordreDate = OrdreDate::JMA;
        else if (f == "mdy")
            o.ordreDate = OrdreDate::MJA;
        else if (f == "ymd")
            o.ordreDate = OrdreDate::AMJ;
        else
            throw ErreurOption(NomOption(d.interface, Option::FormatDate, *d.formatDate) +
                               ": the order of the dates is DMY, MDY or YMD");
        o.ordreDonné = true;
    }
    return o;
}

bool ColonneLue(std::string_view nom, const OptionsEntrée& o) {
    // A column named by an option counts as read even when its header means nothing to quantitéDe;
    // the comparison is that of Quantités, as written or folded.
    for (const auto& [q, entête] : o.colonnes)
        if (Rogner(nom) == Rogner(entête) || EntêteComparée(nom) == EntêteComparée(entête)) return true;
    return !quantitéDe(Rogner(nom)).empty();
}

Station EntréeDepuisTexte(const std::string& texte, const std::string& fichier, const OptionsEntrée& o) {
    return Terminer(relevés(texte, fichier, o), o);
}

Station LireEntrée(const std::vector<std::string>& fichiers, const OptionsEntrée& o) {
    if (fichiers.empty()) throw ErreurEntrée("", "no station file");
    if (fichiers.size() == 1) return Terminer(relevés(LireTexte(fichiers.front()), fichiers.front(), o), o);
    std::vector<Relevés> parties;
    // Each file goes through format detection by itself, so with Auto one station's files may
    // differ in format.
    for (const auto& f : fichiers) parties.push_back(relevés(LireTexte(f), f, o));
    return Terminer(Joindre(std::move(parties), !o.fuseau.empty()), o);
}

Station StationDepuisColonnes(const std::vector<ColonneMémoire>& colonnes, const OptionsEntrée& o) {
    return Terminer(RelevésColonnes(colonnes, o), o);
}

std::string NomDeStation(const std::string& fichier) {
    const std::string uscrn = StationUSCRN(fs::path(fichier));
    return uscrn.empty() ? fs::path(fichier).stem().string() : uscrn;
}

std::vector<std::vector<std::string>> GrouperStations(const std::vector<std::string>& fichiers) {
    std::vector<std::vector<std::string>> groupes;
    std::vector<std::string> clés;
    // groupes and clés grow together, one key per group. The groups come in the order of their
    // first file, and the files within a group keep the order given.
    for (const auto& f : fichiers) {
        const fs::path p(f);
        const std::string station = StationUSCRN(p);
        // The folder is part of the key: two years of station X in folder a form one group, and
        // the same station in folder b another. A file not named like a USCRN one has an empty
        // key, which is never searched for, so it stands alone.
        const std::string clé = station.empty() ? "" : (p.parent_path() / station).string();
        const auto g = clé.empty() ? clés.end() : std::find(clés.begin(), clés.end(), clé);
        if (g == clés.end()) {
            groupes.push_back({f});
            clés.push_back(clé);
        } else {
            groupes[static_cast<std::size_t>(g - clés.begin())].push_back(f);
        }
    }
    return groupes;
}

namespace {

// The normalised file's text, in one string: a row's timestamp from its day's text, worked out
// once a day (the text TexteDate gives), and each measure by the Single writer.
std::string texteStation(const Station& s) {
    std::string t = "dateHeure";
    for (const auto& m : colonnesMesures) (t += ",") += m;
    t += ",codeDonnée\n";
    std::vector<const std::vector<float>*> colonnes;
    // A null pointer marks a measure the station lacks; its cells are left empty but the comma is
    // still written, so the columns stay aligned.
    for (const auto& m : colonnesMesures) colonnes.push_back(s.A(m) ? &s.mesures.at(m) : nullptr);
    // a row: its timestamp, a cell of at most 64 characters for each measure, the ends
    const std::size_t ligneMax = 19 + colonnes.size() * 65 + 2;
    t.reserve(t.size() + s.dateHeure.size() * 64);
    // A day no real row has, so that the first valid date fills the cached text.
    int64_t jourConnu = INT64_MIN;
    char jour[11] = {};  // "YYYY-MM-DDT"
    // Writes exactly n digits from right to left, padded with zeros: 7 over two places gives "07".
    const auto chiffres = [](char* p, int n, int64_t v) {
        for (int k = n - 1; k >= 0; --k, v /= 10) p[k] = static_cast<char>('0' + v % 10);
    };
    for (std::size_t r = 0; r < s.dateHeure.size(); ++r) {
        VérifierArrêt(r);
        const std::size_t début = t.size();
        t.resize(début + ligneMax);
        // Taken afresh for each row, as the resize may have moved the string's storage.
        char* p = t.data() + début;
        const Date d = s.dateHeure[r];
        if (DateValide(d)) {
            const calendrier::JourEtSeconde js = calendrier::Arrondir(d);
            if (js.jours != jourConnu) {
                const calendrier::JourCivil c = calendrier::DepuisJours(js.jours);
                chiffres(jour, 4, c.année);
                jour[4] = '-', jour[7] = '-', jour[10] = 'T';
                chiffres(jour + 5, 2, c.mois);
                chiffres(jour + 8, 2, c.jour);
                jourConnu = js.jours;
            }
            std::memcpy(p, jour, sizeof jour);
            // Seconds since midnight are split here: 3661 gives 01, 01 and 01.
            chiffres(p + 11, 2, js.secondes / 3600);
            p[13] = ':';
            chiffres(p + 14, 2, js.secondes / 60 % 60);
            p[16] = ':';
            chiffres(p + 17, 2, js.secondes % 60);
            p += 19;
        } else {
            const std::string x = TexteDate(d);
            // The text of an invalid date may be longer than 19 characters, so the row is enlarged
            // by its length, and the pointer taken again in case the storage moved.
            t.resize(début + x.size() + ligneMax);
            p = t.data() + début;
            p = std::copy(x.begin(), x.end(), p);
        }
        for (const auto* c : colonnes) {
            *p++ = ',';
            // Without a precision, to_chars writes the shortest text that reads back as the same
            // float, whatever the locale.
            if (c) p = std::to_chars(p, p + 64, (*c)[r]).ptr;
        }
        *p++ = ',';
        // Cuts the unused room off. The data code, whose length has no bound, is appended after
        // this, outside the fixed space.
        t.resize(static_cast<std::size_t>(p - t.data()));
        if (!s.codeDonnée[r].empty()) t += CelluleTableur(s.codeDonnée[r]);
        t += '\n';
    }
    return t;
}

}  // namespace

void ÉcrireStationCSV(const Station& s, std::ostream& out) {
    out << texteStation(s);
}

namespace {

// The mark a file must hold to be replaced without --force: NUL bytes, which no text file holds,
// so that without --force no existing file is ever taken for one the command may replace.
constexpr char texteAucuneMarque[] = "\0vimbo convert replaces a file only with --force\0";
// The length is given explicitly because the mark begins with a NUL: built from the pointer alone,
// the view would stop there and be empty. The 1 taken off is the literal's own terminator.
constexpr std::string_view aucuneMarque{texteAucuneMarque, sizeof texteAucuneMarque - 1};

}  // namespace

Station Convertir(const std::vector<std::string>& fichiers, const std::string& sortie, const OptionsEntrée& o,
                  bool forcer) {
    if (sortie.empty()) throw ErreurOption("convert needs --out FILE, the normalised file to write");
    std::error_code e;
    // equivalent compares the files themselves, not their names, so "./a.csv" and "a.csv", or a
    // link to the input, are recognised as one file. This holds even with --force.
    for (const auto& f : fichiers)
        if (fs::exists(sortie, e) && fs::equivalent(f, sortie, e))
            throw ErreurOption("--out " + sortie + " is the input file " + f +
                               ": convert never writes over its input");
    // Follows links, so a link to a folder is refused here, whereas the lstat below looks at the
    // link itself.
    if (fs::is_directory(sortie, e)) throw ErreurOption("--out " + sortie + " is a folder, not a file");
    // refused before the reading, which may take a while: whatever is there (a link too) is the
    // user's until they say otherwise
    struct stat st {};
    // lstat does not follow a link, so one that points to nothing still counts as existing and
    // needs --force.
    if (::lstat(sortie.c_str(), &st) == 0) {
        // a device, a FIFO or a socket is never replaced, --force or not
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
            throw ErreurOption("--out " + sortie + " exists and is " + QEL_Vimbo10::GenreFichier(st.st_mode) +
                               "; convert writes only regular files");
        if (!forcer)
            throw ErreurOption("--out " + sortie +
                               " exists; convert leaves it as it is (--force replaces it)");
    }
    Station s = LireEntrée(fichiers, o);
    // written whole or not at all, over the file the user named
    const std::string texte = texteStation(s);
    // Last chance to stop before anything is written; up to here the output path has not been
    // touched.
    VérifierArrêt();
    // forcer and the mark are passed on because the path is judged again at the time of writing: a
    // file that appeared during the reading is not replaced without --force.
    RemplacerFichier(sortie, texte, aucuneMarque, forcer);
    return s;
}

}  // namespace qel_saison
