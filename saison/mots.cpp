/*
 * Turns themes, stage codes, error numbers, dates, counts and figures into short texts, in French
 * or English as the Langue passed in selects. Fixed wordings sit in constant tables or in pairs
 * handed to L, and the functions look one up and join the values to it. Figures go through Nombre,
 * which settles the number of decimals, has ÉcrireDécimales write the digits into a local buffer
 * and then tidies the result. Nothing here changes shared state, so the functions can be called in
 * any order.
 */
#include "saison/mots.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "frame/statut.hpp"
#include "saison/texte.hpp"

namespace qel_saison {

using namespace QEL_Vimbo10;

// The switch has no default, so a compiler that warns about unhandled enumerators can point here
// when a theme is added. AncreThème needs the same new case.
std::string NomThème(Thème t, const Langue& L) {
    switch (t) {
        case Thème::Tavelure:
            return L("Tavelure", "Apple scab");
        case Thème::FeuBactérien:
            return L("Feu bactérien", "Fire blight");
        case Thème::Insectes:
            return L("Insectes et acariens", "Insects and mites");
        case Thème::Fruit:
            return L("Qualité des fruits", "Fruit quality");
        case Thème::Phénologie:
            return L("Phénologie de l'arbre", "Tree phenology");
    }
    // Reached only by a value that matches no case above, such as an integer cast to Thème; the
    // caller then gets an empty name.
    return "";
}

// Takes no language: a theme keeps one key, in unaccented lower-case letters, whichever language
// its name from NomThème is shown in. The result points to a string literal, so it stays valid for
// the whole run and nobody frees it.
const char* AncreThème(Thème t) {
    switch (t) {
        case Thème::Tavelure:
            return "tavelure";
        case Thème::FeuBactérien:
            return "feu";
        case Thème::Insectes:
            return "insectes";
        case Thème::Fruit:
            return "fruit";
        case Thème::Phénologie:
            return "phenologie";
    }
    return "";
}

namespace {

// The principal and secondary growth stages of pome fruit on the BBCH scale (Meier 2001,
// "Growth stages of mono- and dicotyledonous plants", BBCH monograph, pome fruit).
struct StadeÉchelle {
    // The rows must stay in ascending order of this code, because StadeBBCH keeps the last row
    // that does not exceed the code it looks for.
    int code;
    const char *fr, *en;
};
// clang-format off
const StadeÉchelle échelleBBCH[] = {
    {0,  "dormance",                                   "dormancy"},
    {1,  "début du gonflement des bourgeons",          "beginning of bud swelling"},
    {3,  "fin du gonflement des bourgeons",            "end of bud swelling"},
    {7,  "début de l'éclatement des bourgeons",        "beginning of bud break"},
    {9,  "pointes vertes des feuilles visibles",       "green leaf tips visible"},
    {10, "oreille de souris",                          "mouse-ear stage"},
    {11, "premières feuilles étalées",                 "first leaves unfolded"},
    {15, "feuilles étalées",                           "more leaves unfolded"},
    {19, "premières feuilles à taille finale",         "first leaves fully expanded"},
    {31, "début de la croissance des pousses",         "beginning of shoot growth"},
    {51, "gonflement des bourgeons floraux",           "inflorescence buds swelling"},
    {53, "débourrement : fleurs visibles",             "bud burst: flowers visible"},
    {54, "oreille de souris (inflorescence)",          "mouse-ear stage (inflorescence)"},
    {55, "boutons floraux visibles, fermés",           "flower buds visible, still closed"},
    {56, "bouton vert : fleurs séparées",              "green bud: single flowers separating"},
    {57, "bouton rose : pétales qui s'allongent",      "pink bud: petals elongating"},
    {59, "ballon : pétales en boule creuse",           "balloon stage: petals forming a hollow ball"},
    {60, "premières fleurs ouvertes",                  "first flowers open"},
    {61, "début de la floraison (10 % des fleurs)",    "beginning of flowering (10 % of flowers)"},
    {65, "pleine floraison (50 % des fleurs)",         "full flowering (50 % of flowers)"},
    {67, "fleurs fanées : la plupart des pétales tombés", "flowers fading: most petals fallen"},
    {69, "fin de la floraison : tous les pétales tombés", "end of flowering: all petals fallen"},
    {71, "fruits jusqu'à 10 mm",                       "fruit up to 10 mm"},
    {72, "fruits jusqu'à 20 mm",                       "fruit up to 20 mm"},
    {74, "fruits jusqu'à 40 mm",                       "fruit up to 40 mm"},
    {75, "fruits à la moitié de leur taille finale",   "fruit about half final size"},
    {81, "début de la maturation",                     "beginning of ripening"},
    {85, "maturation avancée",                         "advanced ripening"},
    {87, "maturité de récolte",                        "fruit ripe for picking"},
    {89, "maturité de consommation",                   "fruit ripe for consumption"},
    {91, "fin de la croissance des pousses",           "shoot growth completed"},
    {93, "début de la chute des feuilles",             "beginning of leaf fall"},
    {97, "toutes les feuilles tombées",                "all leaves fallen"},
};
// clang-format on

const char* const moisFr[] = {"janv.", "févr.", "mars",  "avr.", "mai",  "juin",
                              "juil.", "août",  "sept.", "oct.", "nov.", "déc."};
// Indexed like moisFr, with 0 for January; the arrays of a pair must keep the same order, since
// one index serves both languages.
const char* const moisEn[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// The full names, which JourLisible reads at the month number minus 1.
const char* const moisLongFr[] = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                                  "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};
const char* const moisLongEn[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};

// Shared by Jours and Périodes. Only exactly 1 takes the singular, so zero takes the plural in
// both languages: "0 jours", "1 jour", "2 jours".
std::string compte(std::size_t n, const char* fr1, const char* frN, const char* en1, const char* enN,
                   const Langue& L) {
    return std::to_string(n) + " " + (n == 1 ? L(fr1, en1) : L(frN, enN));
}

}  // namespace

// Names a stage by the nearest listed code at or below the one given, while the number shown stays
// that of the code itself. Code 73 has no row, so it is written "73 — " followed by the words of
// row 72.
std::string StadeBBCH(double code, const Langue& L) {
    const StadeÉchelle* r = nullptr;
    // No early exit: each later row that still fits replaces the one before, which leaves the
    // highest. The 1e-6 lets a computed 64.9999999 count as 65 instead of dropping back to row 61.
    for (const auto& s : échelleBBCH)
        if (code + 1e-6 >= s.code) r = &s;
    // A code below 0 by more than the tolerance, or one that is not a number, fits no row and is
    // written as a bare number.
    if (!r) return Nombre(code);
    return Nombre(code, 0) + " — " + L(r->fr, r->en);
}

// Finds the number by a linear search through a short table, where the first match wins.
std::string NomErreur(int32_t numéro, const Langue& L) {
    struct Nom {
        int32_t numéro;
        const char *fr, *en;
    };
    static const Nom noms[] = {
        {err::argumentInvalide, "argument ou appel incorrect", "invalid procedure call or argument"},
        {err::dépassement, "dépassement de capacité", "overflow"},
        {err::mémoire, "mémoire insuffisante", "out of memory"},
        {err::indiceHorsLimites, "indice hors limites", "subscript out of range"},
        {err::tableauFixe, "tableau fixe ou verrouillé", "array fixed or locked"},
        {err::divisionParZéro, "division par zéro", "division by zero"},
        {err::typeIncompatible, "types incompatibles", "type mismatch"},
        {err::classeInconnue, "composant impossible à créer", "component cannot create object"},
        // the phenology engine's database
        {53, "fichier introuvable", "file not found"},
        {75, "erreur d'accès au fichier", "path or file access error"},
    };
    for (const Nom& n : noms)
        if (n.numéro == numéro) return L(n.fr, n.en);
    // A number absent from the table still reaches the reader: 70 gives "erreur 70" or "error 70".
    return L("erreur ", "error ") + std::to_string(numéro);
}

// Writes the month in full without any locale: 1 March 2024 gives "1er mars 2024" or "1 March
// 2024".
std::string JourLisible(Date d, const Langue& L) {
    // Must come before Décomposer and the month lookup: the month taken from the date becomes an
    // array index, and an invalid date is left to TexteDate instead.
    if (!DateValide(d)) return TexteDate(d);
    const ChampsDate c = Décomposer(d);
    // French uses the ordinal for the first of the month alone: "1er mars", but "2 mars".
    return L.anglais ? std::to_string(c.jour) + " " + moisLongEn[c.mois - 1] + " " + std::to_string(c.année)
                     : std::to_string(c.jour) + (c.jour == 1 ? "er " : " ") + moisLongFr[c.mois - 1] + " " +
                           std::to_string(c.année);
}

std::string HeureLisible(Date d, const Langue& L) {
    if (!DateValide(d)) return TexteDate(d);
    // The hour and minutes are cut out of TexteDate's text by position, five characters from
    // offset 11, so this line depends on that layout. A text shorter than 11 characters would make
    // substr throw std::out_of_range.
    return JourLisible(d, L) + " " + TexteDate(d).substr(11, 5);
}

// Accepts months that have run past either end of the year, so a caller can add or subtract
// without wrapping first.
std::string MoisCourt(int mois, const Langue& L) {
    // Maps 1 to index 0 and 12 to 11; 13 wraps to January and 0 to December. The month must be at
    // least -11, since below that the remainder turns negative and the cast makes it a huge index.
    const std::size_t m = static_cast<std::size_t>((mois + 11) % 12);
    return L.anglais ? moisEn[m] : moisFr[m];
}

std::string Jours(std::size_t n, const Langue& L) {
    return compte(n, "jour", "jours", "day", "days", L);
}

std::string Périodes(std::size_t n, const Langue& L) {
    return compte(n, "période", "périodes", "period", "periods", L);
}

// Writes v at b and returns the position just after the last character. The caller must supply at
// least 330 characters and use the returned pointer for the length, because only the snprintf path
// adds a terminating zero. For 2.37 with one decimal, y is about 23.7, e is 23 and f about 0.7, so
// n becomes 24 and the text "2.4".
char* ÉcrireDécimales(char* b, double v, int décimales) {
    // v · 10^d rounded to the nearest whole number is v's rounding whatever the error of the
    // product (below 2^-34 under 2^20) when it lies away from a half: those digits come without
    // the C library; a tie, a large or not finite number, another count of decimals through it.
    const double a = std::fabs(v), y = décimales ? a * 10 : a;
    // The limit keeps y well within 32 bits for the cast below. A NaN fails the comparison and an
    // infinity exceeds the limit, so both go to snprintf.
    if ((décimales == 0 || décimales == 1) && y < 1048576.0) {
        const auto e = static_cast<std::uint32_t>(y);
        const double f = y - e;
        // Near a half the product can mislead: 0.35 is stored slightly below its decimal value,
        // yet times 10 it gives 3.5. Such values are rounded from v itself further down, which
        // gives "0.3".
        if (std::fabs(f - 0.5) > 1e-6) {
            const std::uint32_t n = e + (f > 0.5);
            // signbit instead of v < 0, so that negative zero and small negatives that round to
            // zero keep their sign as printf writes it; Nombre removes it afterwards.
            if (std::signbit(v)) *b++ = '-';
            // n holds the digits without the point, so 24 splits into 2 here and 4 on the next
            // line. Twelve characters are ample for a 32-bit number, which has at most ten digits.
            b = std::to_chars(b, b + 12, décimales ? n / 10 : n).ptr;
            if (décimales) *b++ = '.', *b++ = static_cast<char>('0' + n % 10);
            return b;
        }
        return std::to_chars(b, b + 330, v, std::chars_format::fixed, décimales).ptr;
    }
    // snprintf returns the length it wanted, which can exceed what it wrote, or a negative number
    // on failure. The clamp keeps the returned end inside the 329 characters that fit before the
    // terminating zero.
    const int n = std::snprintf(b, 330, "%.*f", décimales, v);
    return b + std::clamp(n, 0, 329);
}

namespace {

// What each model with variants changes, from the models' own descriptions: a computation
// beside another of its class, or a class beside others that follow the same pest or stage by
// another reading ("" for the method: every computation of the class).
struct LigneVariante {
    // Views of string literals, so the rows own nothing and the table can be searched without
    // copying.
    std::string_view classe, méthode;
    Mots texte;
};
// clang-format off
const LigneVariante variantes[] = {
    // the combined scab engine's two wetness rules; its ascospores and grading are the same
    {"clsTavelureQelVorp", "VimboTavelureQelVorp",
     {"variante 1 : une heure est mouillée dès 85 % d'humidité ; la période se ferme à sa 5e heure sèche, les 4 premières comptées si la mouillure reprend",
      "variant 1: an hour is wet from 85 % humidity; a period closes at its 5th dry hour, the first 4 counted if wetness resumes"}},
    {"clsTavelureQelVorp", "VimboTavelureQelVorpDétailsPériodesInfection",
     {"variante 1 : une heure est mouillée dès 85 % d'humidité ; la période se ferme à sa 5e heure sèche, les 4 premières comptées si la mouillure reprend",
      "variant 1: an hour is wet from 85 % humidity; a period closes at its 5th dry hour, the first 4 counted if wetness resumes"}},
    {"clsTavelureQelVorp", "VimboTavelureQelVorp2",
     {"variante 2 : une heure est mouillée dès 90 % d'humidité (85 % tant qu'aucune heure sèche n'est venue) ; la période ne se ferme qu'à sa 20e heure sèche, jamais comptée",
      "variant 2: an hour is wet from 90 % humidity (85 % until a first dry hour); a period closes only at its 20th dry hour, dry hours never counted"}},
    {"clsTavelureQelVorp", "VimboTavelureQelVorpDétailsPériodesInfection2",
     {"variante 2 : une heure est mouillée dès 90 % d'humidité (85 % tant qu'aucune heure sèche n'est venue) ; la période ne se ferme qu'à sa 20e heure sèche, jamais comptée",
      "variant 2: an hour is wet from 90 % humidity (85 % until a first dry hour); a period closes only at its 20th dry hour, dry hours never counted"}},
    // codling moth: degree-days against the adults' stages, or each generation's share
    {"clsCarpocapseDJ", "",
     {"en degrés-jours : le total au-dessus de 10 °C depuis le 1er mars, lu contre les stades des adultes de chaque génération",
      "by degree-days: the total above 10 °C from 1 March, read against each generation's adult stages"}},
    {"clsCarpocapsePct", "VimboCarpocapsePctCumulé",
     {"en pourcentages, cumulés : la part de chaque génération déjà émergée",
      "as percentages, cumulative: the share of each generation emerged so far"}},
    {"clsCarpocapsePct", "VimboCarpocapsePctRelatif",
     {"en pourcentages, relatifs : la part de chaque génération qui émerge ce jour-là",
      "as percentages, relative: the share of each generation emerging that day"}},
    // oriental fruit moth: three readings of the same degree-days (7.2–32.2 °C)
    {"clsTordOrientPêcherMich", "",
     {"degrés-jours depuis le 1er mars, lus contre les vols et les pontes de chaque génération",
      "degree-days from 1 March, read against each generation's flights and egg-laying"}},
    {"clsTordOrientPêcherPenn", "",
     {"degrés-jours depuis un biofix (la première capture soutenue), lus contre l'éclosion des œufs de chaque génération",
      "degree-days from a biofix (the first sustained catch), read against each generation's egg hatch"}},
    {"clsTordOrientPêcherQel", "",
     {"une courbe logistique par génération, des degrés-jours depuis le premier jour, avec deux seuils d'intervention",
      "one logistic curve per generation, of the degree-days from the first day, with two action thresholds"}},
    // McIntosh phenology: the phenology engine, or degree-days
    {"clsPhénoMcIntoshBBCH", "",
     {"le modèle de phénologie, du site et du stade déjà atteint, jour par jour sur l'échelle BBCH",
      "the phenology engine, from the site and the stage already reached, day by day on the BBCH scale"}},
    {"clsPhénoMcIntoshDJ", "",
     {"les stades des bourgeons par degrés-jours au-dessus de 5 °C depuis le 1er mars",
      "the bud stages by degree-days above 5 °C from 1 March"}},
};
// clang-format on

}  // namespace

// Prefers the row of the exact computation and falls back on the row for its whole class. Any
// method of clsCarpocapseDJ gets that class's text, while an unlisted method of clsCarpocapsePct
// gets an empty string, because that class has no general row.
std::string DescriptionVariante(std::string_view classe, std::string_view méthode, const Langue& L) {
    const LigneVariante* deLaClasse = nullptr;
    for (const auto& v : variantes) {
        if (v.classe != classe) continue;
        if (v.méthode == méthode) return L(v.texte);
        // Only remembered, not returned: a row for the exact method may still come later in the
        // table.
        if (v.méthode.empty()) deLaClasse = &v;
    }
    return deLaClasse ? L(deLaClasse->texte) : "";
}

// Builds one line from the scenario's rank, the number of scenarios and the class thresholds. With
// classes A from 0, B from 100 and C from 200.5, scenario 2 of 3 reads "scenario 2 of 3
// (--scenario): B from 100, C from 200.5 degree-hours".
std::string ScénarioBrûlure(int n, int scénarios, const std::vector<std::pair<std::string, double>>& classes,
                            const Langue& L) {
    std::string t = L("scénario ", "scenario ") + std::to_string(n) + L(" sur ", " of ") +
                    std::to_string(scénarios) + L(" (--scenario) : ", " (--scenario): ");
    // Starts at 1, so the first class and its threshold are left out of the text; an empty list
    // simply skips the loop.
    for (std::size_t k = 1; k < classes.size(); ++k)
        t += (k > 1 ? ", " : "") + classes[k].first + L(" dès ", " from ") + Nombre(classes[k].second);
    // The unit is written once, after the last threshold, and applies to all those listed.
    return t + L(" degrés-heures", " degree-hours");
}

// Does no comparison itself: the caller has already compared the two variants and passes the
// outcome as accord.
std::string TexteVariantes(bool accord, const Langue& L) {
    return accord ? L("variante 1 ; la variante 2 trouve les mêmes périodes",
                      "variant 1; variant 2 finds the same periods")
                  : L("variante 1 ; la variante 2 diffère, voir la section du modèle",
                      "variant 1; variant 2 differs, see the model's section");
}

// An invalid date is not refused here; JourLisible's fallback text follows the words.
std::string CommenceLe(Date d, const Langue& L) {
    return L("commence le ", "starts on ") + JourLisible(d, L);
}

// A negative décimales asks for the shortest suitable form; zero or more is used as given.
std::string Nombre(double v, int décimales) {
    // A value within 1e-9 of a whole number gets no decimals, others get one: 12 gives "12" and
    // 12.5 gives "12.5". From 1e9 upward one decimal is kept even for whole numbers, and NaN or
    // infinity also takes this branch, harmlessly, since they have no digits to round.
    if (décimales < 0) décimales = std::fabs(v - std::round(v)) < 1e-9 && std::fabs(v) < 1e9 ? 0 : 1;
    // as "%.*f" writes it into 40 characters
    char b[330];
    // The buffer has the full size ÉcrireDécimales requires, but the text is cut to its first 39
    // characters, so a huge value loses its last digits.
    const auto n = std::min<std::ptrdiff_t>(ÉcrireDécimales(b, v, décimales) - b, 39);
    const std::string r(b, static_cast<std::size_t>(n));
    // Drops the sign of a value that rounds to zero: -0.04 with one decimal comes back as "-0.0"
    // and is shown as "0.0".
    if (r == "-0" || r == "-0.0") return décimales ? "0.0" : "0";
    return r;
}

}  // namespace qel_saison
