// NOAA U.S. Climate Reference Network hourly files (the "hourly02" product,
// CRNH0203-YYYY-STATION.txt): one line per station-hour, 38 fields separated by spaces, each
// hour labelled by its end in local standard time (LST_DATE, LST_TIME) and in UTC. A missing
// value is the lowest its format allows (−9999.0, −99999, −99.000); a value whose quality flag is
// not 0 is missing too. Neither is ever a number here: their hours are gaps.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "saison/csv.hpp"
#include "saison/quantites.hpp"
#include "saison/releves.hpp"
#include "saison/texte.hpp"

namespace qel_saison {

using namespace QEL_Vimbo10;

namespace {

// Arrays of fields are declared one larger than this count; callers compare what champs returns
// with it before relying on any field.
constexpr std::size_t nChamps = 38;

// The fields of a line, split at runs of spaces.
std::size_t champs(std::string_view l, std::string_view (&c)[nChamps + 1]) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < l.size();) {
        while (i < l.size() && (l[i] == ' ' || l[i] == '\t')) ++i;
        // Blanks at the end of a line would otherwise count as one more, empty field: "a b " has 2
        // fields, not 3.
        if (i == l.size()) break;
        std::size_t j = i;
        while (j < l.size() && l[j] != ' ' && l[j] != '\t') ++j;
        // Fields beyond the array are counted but not stored, so the returned count stays true for
        // a line of any length and can be quoted in an error.
        if (n <= nChamps) c[n] = l.substr(i, j - i);
        ++n;
        i = j;
    }
    return n;
}

// True when s is exactly n ASCII digits, so signs, points and blanks are refused; an empty s
// passes for n = 0.
bool chiffres(std::string_view s, std::size_t n) {
    if (s.size() != n) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// YYYYMMDD and HHmm as seconds, or nothing.
std::optional<int64_t> instant(std::string_view date, std::string_view heure) {
    // The lengths must be checked before the substr calls below, which cut at fixed positions.
    if (!chiffres(date, 8) || !chiffres(heure, 4)) return std::nullopt;
    // Rebuilt in the form LireHorodatage reads: 20240315 and 1400 become 2024-03-15T14:00.
    const auto h = LireHorodatage(std::string(date.substr(0, 4)) + "-" + std::string(date.substr(4, 2)) +
                                  "-" + std::string(date.substr(6, 2)) + "T" +
                                  std::string(heure.substr(0, 2)) + ":" + std::string(heure.substr(2, 2)));
    if (!h) return std::nullopt;
    return Secondes(h->année, h->mois, h->jour, h->heure, h->minute, 0);
}

// The quantities the product gives, in the order of their fields.
std::vector<const QuantitéStation*> champsLus() {
    std::vector<const QuantitéStation*> q;
    // A field number of 0 marks a quantity this product lacks. The pointers refer to the elements
    // of QuantitésStation(), which must outlive them.
    for (const QuantitéStation& x : QuantitésStation())
        if (x.uscrn.numéro) q.push_back(&x);
    // In field order, the first bad value reported for a line is its leftmost one.
    std::sort(q.begin(), q.end(),
              [](const auto* a, const auto* b) { return a->uscrn.numéro < b->uscrn.numéro; });
    return q;
}

std::string texteHeures(int64_t secondes) {
    // Whole hours print without decimals, the sign kept: −18000 gives "-5", while 12600 goes
    // through TexteDouble as 3.5.
    if (secondes % 3600 == 0) return std::to_string(secondes / 3600);
    return TexteDouble(static_cast<double>(secondes) / 3600);
}

}  // namespace

bool EstUSCRN(std::string_view texte) {
    const std::string_view l = texte.substr(0, texte.find('\n'));
    std::string_view c[nChamps + 1];
    // Only the form of the first line is tested: the station number may have any length, and dates
    // are checked for digits alone, their parsing being left to RelevésUSCRN.
    return champs(l, c) == nChamps && chiffres(c[0], c[0].size()) && !c[0].empty() && chiffres(c[1], 8) &&
           chiffres(c[2], 4) && chiffres(c[3], 8) && chiffres(c[4], 4);
}

// Reads the text in one pass, each data line adding one entry to every per-hour list and every
// series of r, so that one index means the same hour in all of them. The first line that breaks a
// rule throws, and the partly filled r is lost with it.
Relevés RelevésUSCRN(const std::string& texte, const std::string& fichier, const OptionsEntrée& o) {
    Relevés r;
    r.fichiers = {fichier};
    r.heureNormale = true;
    r.colonneDate = 4;
    r.nom = NomDeStation(fichier);
    if (o.impériales)
        throw ErreurEntrée(fichier, 0, 0,
                           "a USCRN file is metric: " + NomOption(o.interface, Option::Unités, "imperial") +
                               " does not apply");
    const std::vector<const QuantitéStation*> lus = champsLus();
    std::vector<std::vector<float>*> sorties;
    // sorties runs parallel to lus. The addresses are kept while further series are inserted, so
    // the container must leave its elements in place on insertion.
    for (const auto* q : lus) sorties.push_back(&r.mesures[std::string(q->nom)]);
    auto& débutPluie = r.mesures["débutPluieHeureMinute"];
    std::string station;
    constexpr float manque = std::numeric_limits<float>::quiet_NaN();
    std::size_t ligne = 0;
    for (std::size_t i = 0; i < texte.size();) {
        ++ligne;
        std::size_t fin = texte.find('\n', i);
        // A last line without a newline ends at the end of the text; i then passes the size and
        // the loop stops.
        if (fin == std::string::npos) fin = texte.size();
        std::string_view l(texte.data() + i, fin - i);
        i = fin + 1;
        std::string_view c[nChamps + 1];
        const std::size_t n = champs(l, c);
        // Blank lines are skipped but still counted in ligne, so errors give the line's true place
        // in the file.
        if (n == 0) continue;
        if (n != nChamps)
            throw ErreurEntrée(fichier, ligne, 0,
                               "a USCRN hourly line has " + std::to_string(nChamps) + " fields, this one " +
                                   std::to_string(n));
        if (station.empty()) station = c[0];
        if (c[0] != station)
            throw ErreurEntrée(fichier, ligne, 1,
                               "station " + Extrait(c[0]) + ", the lines before station " + station);
        const auto lst = instant(c[3], c[4]), utc = instant(c[1], c[2]);
        if (!lst)
            throw ErreurEntrée(fichier, ligne, 4,
                               "LST_DATE LST_TIME \"" + Extrait(c[3]) + " " + Extrait(c[4]) +
                                   "\" is not a date and time (YYYYMMDD HHmm)");
        if (!utc)
            throw ErreurEntrée(fichier, ligne, 2,
                               "UTC_DATE UTC_TIME \"" + Extrait(c[1]) + " " + Extrait(c[2]) +
                                   "\" is not a date and time (YYYYMMDD HHmm)");
        if (r.secondes.empty()) {
            // the station's place and the offset of its standard time, for the season's site
            r.site["longitude"] = std::string(c[6]);
            r.site["latitude"] = std::string(c[7]);
            // LST 1900 on the eve of UTC 0000 gives −18000 seconds, written "-5".
            r.site["fuseauHoraire"] = texteHeures(*lst - *utc);
            // A time zone given as an option must agree with the file to the second; an empty one
            // skips the check.
            if (!o.fuseau.empty() && DécalageNormal(o.fuseau, *utc) != *lst - *utc)
                throw ErreurEntrée(fichier, ligne, 0,
                                   NomOption(o.interface, Option::Fuseau, o.fuseau) +
                                       " has its standard time at UTC" +
                                       (DécalageNormal(o.fuseau, *utc) < 0 ? "" : "+") +
                                       texteHeures(DécalageNormal(o.fuseau, *utc)) + ", the file's LST UTC" +
                                       (*lst - *utc < 0 ? "" : "+") + texteHeures(*lst - *utc));
        }
        r.secondes.push_back(*lst);
        r.dateHeure.push_back(DateDeSecondes(*lst));
        r.ligne.push_back(ligne);
        r.fichier.push_back(0);
        r.codeDonnée.emplace_back();
        for (std::size_t k = 0; k < lus.size(); ++k) {
            const QuantitéStation& q = *lus[k];
            const ChampUSCRN& ch = q.uscrn;
            // Field numbers count from 1, the array from 0.
            const std::string_view texteValeur = c[ch.numéro - 1];
            std::string raison;
            const auto v = LireValeur(texteValeur, TypeAuto{TypeBase::Single}, raison);
            // A written NaN or infinity is refused here, so past this point NaN can only mean a
            // gap.
            if (!v || !std::isfinite(std::get<float>(*v)))
                throw ErreurEntrée(fichier, ligne, ch.numéro,
                                   std::string(ch.nom) + " \"" + Extrait(texteValeur) + "\" is not a number");
            float x = std::get<float>(*v);
            // One threshold catches all the missing codes, −99 being the highest. The flag is
            // compared as text, and a flag number of 0 means the quantity has none. This comes
            // before the range check, so a flagged value out of range is a gap and not an error.
            if (x <= -99 || (ch.drapeau && c[ch.drapeau - 1] != "0")) x = manque;
            if (!std::isnan(x) && !q.DansLaPlage(x))
                throw ErreurEntrée(fichier, ligne, ch.numéro,
                                   std::string(ch.nom) + " " + std::string(texteValeur) + " is outside " +
                                       TexteDouble(q.min) + " to " + TexteDouble(q.max));
            sorties[k]->push_back(x);
        }
        // the product gives no minute of rain start: the hour itself
        débutPluie.push_back(static_cast<float>(std::stoi(std::string(c[4].substr(0, 2))) * 100));
    }
    // Reached with an empty text or one of blank lines only.
    if (r.secondes.empty()) throw ErreurEntrée(fichier, 1, 0, "no data lines");
    Horloge(r, o);
    return r;
}

}  // namespace qel_saison
