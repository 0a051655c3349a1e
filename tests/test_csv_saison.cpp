// The season's CSV files: the fast writer (dates column formatted once per set of dates, one
// formatter per column, the texts of repeated values reused) gives, cell for cell, the text of
// the plain one: TexteDate for every date, the date alone for a daily computation, "0" for a
// zero of either sign, the shortest decimal of each number, strings quoted when they must be.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>

#include "frame/registre.hpp"
#include "saison/calcul.hpp"
#include "saison/rapport.hpp"
#include "saison/table.hpp"
#include "saison/texte.hpp"

using namespace QEL_Vimbo10;
using namespace qel_saison;

namespace {

std::string guillemets(const std::string& t) {
    if (t.find_first_of(",\"\r\n") == std::string::npos) return t;
    std::string q = "\"";
    for (char c : t) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

// Each cell as the plain writer forms it, from the generic formatters.
std::string cellule(const Valeur& v, std::size_t i) {
    if (i >= TailleTableau(v)) return "";
    if (const auto* f = std::get_if<Tableau<float>>(&v); f && f->Valeurs()[i] == 0) return "0";
    if (const auto* d = std::get_if<Tableau<double>>(&v); d && d->Valeurs()[i] == 0) return "0";
    const std::string t = TexteÉlément(v, Bornes(v)->inf + static_cast<int64_t>(i));
    return std::holds_alternative<Tableau<std::string>>(v) ? guillemets(t) : t;
}

std::string attendu(const Calcul& c) {
    const TableCalcul t = Table(c);
    std::string r = t.première;
    for (const auto* x : t.sorties) r += "," + guillemets(x->first);
    r += "\n";
    if (!c.statut.ok()) {
        // a failed computation: its status in place of the rows its outputs may hold
        r += guillemets(ÉtatCalcul(c, false)) + std::string(t.sorties.size(), ',') + "\n";
        return r;
    }
    for (std::size_t i = 0; i < t.lignes; ++i) {
        r += t.détails   ? std::to_string(i)
             : c.horaire ? TexteDate(c.dates[i])
                         : TexteDate(c.dates[i]).substr(0, 10);
        for (const auto* x : t.sorties) r += "," + cellule(x->second, i);
        r += "\n";
    }
    return r;
}

Date jour(int a, int m, int j, int h = 0) {
    return DateHeure(a, m, j, h);
}

TEST(CsvSaison, EveryCellIsTheTextOfThePlainWriter) {
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    // Hours over a day's and a year's end, then the dates a calendar conversion must handle:
    // before the origin (the fraction runs forward), −0, a time rounding up to midnight, the
    // calendar's ends and beyond, not finite.
    std::vector<Date> heures;
    for (int h = 20; h < 24; ++h) heures.push_back(jour(2022, 12, 31, h));
    for (int h = 0; h < 3; ++h) heures.push_back(jour(2023, 1, 1, h));
    for (double v :
         {-1.25, -0.5, -0.0, 0.0, 1.0 / 24, 44621.999999999, 44621.9999999, -1.999999999, dateMin,
          dateMin - 0.25, dateMin - 1, dateMax, 2958465.999999999, 2958466.0, 1e300, nan, inf, -inf})
        heures.push_back(Date{v});
    const std::size_t n = heures.size();

    const float fnan = std::numeric_limits<float>::quiet_NaN(), finf = std::numeric_limits<float>::infinity();
    std::vector<float> singles = {0.f,   -0.f,     0.1f, 0.1f, 0.1f, 12.5f,         -12.5f, 0.011164945f,
                                  1e-5f, 123456.f, fnan, fnan, finf, -finf,         1e-45f, 9999.999f,
                                  0.01f, 0.1f,     0.f,  7.2f, 7.2f, 3.4028235e38f, -0.f,   0.5f};
    // one element per hour, the ends repeating their last value
    singles.resize(n, 2.25f);
    std::vector<double> doubles = {0.0, -0.0, 0.1, 0.1, 1e300, nan, -inf, 44621.5, 5e-324};
    std::vector<int16_t> courts = {0, -32768, 32767, 7, 7};
    std::vector<int32_t> longs = {-2147483647 - 1, 2147483647, 0, 42};
    std::vector<Date> dates = {Date{0.0},      Date{0.0},   Date{-1.25},           Date{nan},  Date{44621.25},
                               Date{44621.25}, Date{1e300}, Date{44621.999999999}, Date{-0.0}, Date{inf}};
    std::vector<std::string> textes = {"", "a,b", "dit \"non\"", "ligne\nsuite", "plain", "plain", "x\r"};
    doubles.resize(n, 0.1), courts.resize(n, 7), longs.resize(n, 42), dates.resize(n, Date{-1.25});
    textes.resize(n, "plain");

    DescriptionClasse classe;
    classe.nom = "clsEssai";
    DescriptionMembre horaire, quotidien, tardif, détails;
    horaire.nom = "VimboHoraire";
    quotidien.nom = "VimboQuotidien";
    tardif.nom = "VimboTardif";
    détails.nom = "VimboDétails";

    Saison s;
    ClasseSaison cs;
    cs.classe = &classe;
    const auto calcul = [](const DescriptionMembre& m, bool h, std::vector<Date> d,
                           std::vector<std::pair<std::string, Valeur>> sorties) {
        Calcul c;
        c.méthode = &m;
        c.horaire = h;
        c.dates = std::move(d);
        c.sorties = std::move(sorties);
        return c;
    };
    std::vector<std::pair<std::string, Valeur>> sorties = {
        {"s", Tableau<float>(0, singles)},
        {"d", Tableau<double>(0, doubles)},
        {"i", Tableau<int16_t>(0, courts)},
        {"l", Tableau<int32_t>(0, longs)},
        {"t", Tableau<Date>(0, dates)},
        {"x", Tableau<std::string>(0, textes)},
        {"scalaire", Valeur(1.5f)},
        {"vide", Tableau<float>()},
        {"avec, virgule", Tableau<float>(0, std::vector<float>(n, 1.f))}};
    // The same dates hourly then daily, other dates of the same length, the first ones again,
    // and rows of their own: a dates column formatted once must never serve other dates.
    std::vector<Date> autres = heures;
    autres[3] = Date{-2.75};
    cs.calculs.push_back(calcul(horaire, true, heures, sorties));
    cs.calculs.push_back(calcul(quotidien, false, heures, sorties));
    cs.calculs.push_back(calcul(tardif, true, autres, sorties));
    cs.calculs.push_back(
        calcul(horaire, true, heures, {{"s", Tableau<float>(0, std::vector<float>(n, 0.1f))}}));
    // rows of their own (an output not from index 0, others of their own lengths), a row past
    // an output's end having no cell for it
    cs.calculs.push_back(
        calcul(détails, true, heures,
               {{"p", Tableau<float>(1, {0.25f, 0.25f, 3.f})},
                {"t", Tableau<Date>(0, {Date{0.0}, Date{-1.25}, Date{0.0}, Date{0.0}, Date{nan}})},
                {"x", Tableau<std::string>(0, {"a", "b\"c"})},
                {"vide", Tableau<float>()}}));
    // runs of days, each day's text worked out from the day before: over the ends of months and
    // years, 29 February or not (1900, 2000, 2023, 2024), before the origin, to the calendar's end
    std::vector<Date> jours;
    for (const auto& [a, m, j, n] : {std::tuple{1899, 12, 20, 80},
                                     {1999, 12, 30, 70},
                                     {2023, 2, 26, 5},
                                     {2024, 2, 26, 5},
                                     {100, 1, 1, 3},
                                     {9999, 12, 29, 3}})
        for (int k = 0; k < n; ++k) jours.push_back(Date{VersLinéaire(jour(a, m, j)) + k});
    for (const Date d : std::vector<Date>(jours)) jours.push_back(Date{VersLinéaire(d) + 0.75});
    jours.push_back(Date{2958466.0});
    const std::vector<std::pair<std::string, Valeur>> uneSortie = {
        {"s", Tableau<float>(0, std::vector<float>(jours.size(), 0.5f))}};
    cs.calculs.push_back(calcul(quotidien, false, jours, uneSortie));
    cs.calculs.push_back(calcul(horaire, true, jours, uneSortie));
    Calcul raté = calcul(quotidien, false, heures, sorties);
    raté.statut = Statut(5, "x");
    cs.calculs.push_back(raté);
    Calcul nonLancé = calcul(tardif, true, heures, sorties);
    nonLancé.nonLancé = "no inputs";
    cs.calculs.push_back(nonLancé);
    s.classes.push_back(std::move(cs));

    std::vector<std::pair<std::string, std::string>> écrits;
    ÉcrireCSV(s, [&](const std::string& nom, std::string_view texte) { écrits.emplace_back(nom, texte); });
    const auto& calculs = s.classes[0].calculs;
    ASSERT_EQ(écrits.size(), 8u);
    EXPECT_EQ(écrits[0].first, "clsEssai-VimboHoraire.csv");
    EXPECT_EQ(écrits[7].first, "clsEssai-VimboQuotidien.failed.csv");
    for (std::size_t k = 0; k < écrits.size(); ++k) EXPECT_EQ(écrits[k].second, attendu(calculs[k])) << k;
    // the hard dates themselves, as the calendar writes them
    EXPECT_NE(écrits[0].second.find("\n1899-12-29T06:00:00,"), std::string::npos);
    EXPECT_NE(écrits[0].second.find("\n2022-03-02T00:00:00,"), std::string::npos);  // rounded up to midnight
    EXPECT_NE(écrits[1].second.find("\n1899-12-29,"), std::string::npos);
    EXPECT_NE(écrits[5].second.find("\n1900-02-28,0.5\n1900-03-01,"), std::string::npos);
    EXPECT_NE(écrits[5].second.find("\n2024-02-28,0.5\n2024-02-29,"), std::string::npos);
    EXPECT_NE(écrits[6].second.find("\n9999-12-31T18:00:00,"), std::string::npos);
    // the failed one: its header and its status, not a row per record
    EXPECT_EQ(écrits[7].second.substr(écrits[7].second.find('\n') + 1),
              "échec : statut 5: x" + std::string(calculs[7].sorties.size(), ',') + "\n");
}

}  // namespace
