// What bad input gets: one row per kind of bad input, named as in the table of
// docs/mauvaises-entrees.md, each checking what the library and vimbo give for it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>

#include "dossier_temporaire.hpp"
#include "frame/calculateurs.hpp"
#include "frame/calendrier.hpp"
#include "frame/enumerations.hpp"
#include "frame/registre.hpp"
#include "saison/station.hpp"
#include "vimbo_test.hpp"

namespace fs = std::filesystem;
using namespace QEL_Vimbo10;

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// `inf` here is the array's lower bound and hides the infinity constant above: T(5, {7}) holds one
// element, at index 5.
Tableau<float> T(int32_t inf, std::vector<float> v) {
    return Tableau<float>(inf, std::move(v));
}

// A late-bound call on a new object.
Statut appeler(const char* classe, const char* membre, std::vector<Valeur>& args) {
    // A class that cannot be created ends the call with that status, before any member is looked
    // up. `args` is taken by reference, so a caller finds the outputs in its own vector
    // afterwards.
    std::unique_ptr<ObjetAuto> o;
    if (Statut s = CréerObjet(classe, o); !s.ok()) return s;
    return o->Invoquer(membre, args);
}
// The apple sawfly's degree-days (4.5–40 °C) of a max and a min series into an output.
Statut degJour(Tableau<float> max, Tableau<float> min, Valeur& sortie) {
    // The output goes in as a copy of the caller's value, with its bounds and contents, so a case
    // can seed it beforehand and see what the call did to it.
    std::vector<Valeur> args{std::move(max), std::move(min), sortie};
    const Statut s = appeler("clsHoplocampe", "VimboHoplocampe", args);
    // Copied back whatever the status. Were it done on success alone, the cases that expect a
    // failed call to leave its output alone would pass without proving anything.
    sortie = std::move(args[2]);
    return s;
}
// The reference points into `v`, which must outlive it. std::get throws when the value holds
// another type, so this also requires that the call left a Single array there.
const Tableau<float>& enTableau(const Valeur& v) {
    return std::get<Tableau<float>>(v);
}

// The second argument starts empty and receives the names. EXPECT rather than ASSERT, since ASSERT
// needs a function returning void.
std::vector<std::string> noms(int32_t langue) {
    std::vector<Valeur> args{Valeur(langue), Valeur{}};
    EXPECT_TRUE(appeler("clsHoplocampe", "StadesNoms", args).ok());
    return std::get<Tableau<std::string>>(args[1]).Valeurs();
}

// The number of the library error that f raises, or 0 when it raises none. An exception of another
// type is not caught here.
template <class F>
int32_t numéroLevé(F&& f) {
    try {
        f();
    } catch (const Erreur& e) {
        return e.numéro();
    }
    return 0;
}

using vimbo_test::Lancer;
using vimbo_test::Résultat;

class MauvaisesEntrées : public AvecDossierTemporaire {
  protected:
    Résultat run(const std::string& contenu, std::vector<std::string> plus = {}) {
        std::vector<std::string> args{"run", "clsHoplocampe", "VimboHoplocampe", "--input",
                                      fichier("entree.csv", contenu)};
        args.insert(args.end(), plus.begin(), plus.end());
        return Lancer(args);
    }
    // Reports go to "rapport" in the temporary folder, where the case on missing hours looks for a
    // CSV after the run.
    Résultat saison(const std::string& contenu) {
        return Lancer({"season", fichier("station.csv", contenu), "--out", (dossier / "rapport").string(),
                       "--no-html"});
    }
};

const std::string entête = "températureMaxAir,températureMinAir\n";
// The date is column 1, so the values start at column 2: a humidity of 101 on the first data row
// is reported at ":2:4:".
const std::string entêteStation =
    "dateHeure,températureMaxAir,températureMinAir,humiditéRelative,précipitations\n";

TEST_F(MauvaisesEntrées, WhatBadInputGets) {
    const struct Ligne {
        const char* entrée;  // the row of the table
        // Returning void lets the lambdas use ASSERT, which then leaves only its own lambda: the
        // rows after a failed one still run.
        std::function<void()> vérifier;
    } lignes[] = {
        {"never-dimensioned input array",
         [&] {
             Valeur sortie;
             EXPECT_EQ(degJour(Tableau<float>{}, T(0, {10}), sortie).numéro(), err::indiceHorsLimites);
             // Even on failure the empty value has become a Single array, one still without
             // dimensions; otherwise enTableau would throw.
             EXPECT_FALSE(enTableau(sortie).EstDimensionné());
             const auto r = Lancer({"run", "clsHoplocampe", "VimboHoplocampe"});
             // In this table, exit code 1 goes with a status returned by the called method,
             // printed as "statut N"; input refused before that gives 2.
             EXPECT_EQ(r.code, 1);
             EXPECT_TRUE(r.contient("statut 9"));
             EXPECT_EQ(r.sortie, "indice,outputDegJourCumul\n");
         }},
        {"minimum series shorter than the maximum series",
         [&] {
             // The single 7 at index 5 is a marker: a result written before the error was found
             // would replace it.
             Valeur sortie = T(5, {7});
             EXPECT_EQ(degJour(T(0, {20, 25, 30}), T(0, {10, 12}), sortie).numéro(), err::indiceHorsLimites);
             EXPECT_EQ(enTableau(sortie), T(5, {7}));
             // The empty last cell shortens its column instead of counting as a bad value: the
             // maximum has two elements, the minimum one.
             const auto r = run(entête + "20,10\n25,\n");
             EXPECT_EQ(r.code, 1);
             EXPECT_TRUE(r.contient("statut 9"));
         }},
        {"minimum series longer than the maximum series",
         [&] {
             Valeur longue, juste;
             ASSERT_TRUE(degJour(T(0, {20, 25}), T(0, {10, 12, 14}), longue).ok());
             ASSERT_TRUE(degJour(T(0, {20, 25}), T(0, {10, 12}), juste).ok());
             EXPECT_EQ(enTableau(longue), enTableau(juste));
             const auto r = run(entête + "20,10\n25,12\n,14\n");
             EXPECT_EQ(r.code, 0) << r.erreurs;
             // Both days lie wholly between 4.5 and 40 °C, so each adds its mean less 4.5: 15 −
             // 4.5 = 10.5, then 18.5 − 4.5 = 14, which brings the sum to 24.5. The same two days
             // serve in several rows below; these values are exact in a float, so they can be
             // compared with ==.
             EXPECT_EQ(r.sortie, "indice,outputDegJourCumul\n0,10.5\n1,24.5\n");
         }},
        {"empty series (dimensioned, no element)",
         [&] {
             // No elements, yet a lower bound of 7 that the result must carry over. This succeeds,
             // whereas an array without dimensions is an error.
             Valeur sortie;
             ASSERT_TRUE(degJour(T(7, {}), T(7, {}), sortie).ok());
             EXPECT_TRUE(enTableau(sortie).EstDimensionné());
             EXPECT_EQ(enTableau(sortie).Taille(), 0u);
             EXPECT_EQ(enTableau(sortie).BorneInf(), 7);
             // Prints the same lone header as the run without --input above; only the exit code, 0
             // instead of 1, tells the two apart.
             const auto r = run(entête);
             EXPECT_EQ(r.code, 0) << r.erreurs;
             EXPECT_EQ(r.sortie, "indice,outputDegJourCumul\n");
         }},
        {"lower bound −32768",
         [&] {
             Valeur sortie;
             ASSERT_TRUE(degJour(T(-32768, {20, 25}), T(-32768, {10, 12}), sortie).ok());
             EXPECT_EQ(enTableau(sortie), T(-32768, {10.5f, 24.5f}));
             const auto r = run(entête + "20,10\n25,12\n", {"--base", "-32768"});
             EXPECT_EQ(r.sortie, "indice,outputDegJourCumul\n-32768,10.5\n-32767,24.5\n");
         }},
        {"series reaching past index 32766",
         [&] {
             // The first series crosses 32766 (32765 to 32767), the second starts beyond it. The
             // loop variable hides the infinity constant.
             for (const int32_t inf : {32765, 32767}) {
                 Valeur sortie;
                 ASSERT_TRUE(degJour(T(inf, {20, 25, 30}), T(inf, {10, 12, 14}), sortie).ok()) << inf;
                 EXPECT_EQ(enTableau(sortie).BorneInf(), inf);
                 EXPECT_EQ(enTableau(sortie).BorneSup(), inf + 2);
             }
             const auto r = run(entête + "20,10\n25,12\n", {"--base", "32767"});
             EXPECT_EQ(r.sortie, "indice,outputDegJourCumul\n32767,10.5\n32768,24.5\n");
         }},
        {"bounds beyond the Long range",
         [&] {
             // Two elements from 2147483647 would need an upper bound of 2147483648. The array
             // itself cannot be built, so the error is raised rather than returned as a status.
             EXPECT_EQ(numéroLevé([] { (void)T(INT32_MAX, {1, 2}); }), err::indiceHorsLimites);
             EXPECT_EQ(run(entête + "20,10\n25,12\n", {"--base", "2147483647"}).code, 2);
             // Here the base alone is out of range, so a single row is enough to be refused.
             EXPECT_EQ(run(entête + "20,10\n", {"--base", "2147483648"}).code, 2);
         }},
        {"fixed or locked output array",
         [&] {
             // The result would need bounds 0 to 0 in an array fixed at 3 to 4. The call must
             // refuse without losing the elements or the fixed state.
             Valeur fixe = Tableau<float>::Fixe(3, {1, 2});
             EXPECT_EQ(degJour(T(0, {20}), T(0, {10}), fixe).numéro(), err::tableauFixe);
             EXPECT_TRUE(enTableau(fixe).EstFixe());
             EXPECT_EQ(enTableau(fixe), T(3, {1, 2}));
             Tableau<float> verrouillé(0, {1});
             verrouillé.Verrouiller();
             // The lock has to survive two copies, into `v` and then into the arguments of
             // degJour, for the call to meet it.
             Valeur v = verrouillé;
             EXPECT_EQ(degJour(T(0, {20}), T(0, {10}), v).numéro(), err::tableauFixe);
             EXPECT_EQ(enTableau(v), T(0, {1}));
         }},
        {"output array already holding elements, with any bounds",
         [&] {
             // Four old elements from index −5 give way to two from index 2: the result takes its
             // bounds from the input series and keeps nothing of the old array.
             Valeur sortie = T(-5, {9, 9, 9, 9});
             ASSERT_TRUE(degJour(T(2, {20, 25}), T(2, {10, 12}), sortie).ok());
             EXPECT_EQ(enTableau(sortie), T(2, {10.5f, 24.5f}));
         }},
        {"NaN or ±infinity temperature",
         [&] {
             for (const float x : {NaN, inf, -inf}) {
                 Valeur sortie = T(5, {7});
                 const Statut s = degJour(T(0, {20, 25}), T(0, {10, x}), sortie);
                 EXPECT_EQ(s.numéro(), err::argumentInvalide);
                 // The index named is that of the offending day in the series: lower bound 0,
                 // second element.
                 EXPECT_NE(s.description().find("index 1"), std::string::npos) << s.description();
                 EXPECT_EQ(enTableau(sortie), T(5, {7}));
             }
             // The CSV reader of `run` accepts these words as numbers, so it is the method that
             // refuses them, with status 5 and exit code 1. The season reader below rejects "nan"
             // itself, giving line and column, with exit code 2.
             for (const char* cellule : {"nan", "inf", "-inf"}) {
                 const auto r = run(entête + "20," + cellule + "\n");
                 EXPECT_EQ(r.code, 1) << cellule;
                 EXPECT_TRUE(r.contient("statut 5")) << r.erreurs;
             }
             const auto r = saison(entêteStation + "2022-05-01T01:00:00,nan,10,50,0\n");
             EXPECT_EQ(r.code, 2);
             EXPECT_TRUE(r.contient(":2:2:")) << r.erreurs;
             EXPECT_TRUE(r.contient("is not a number")) << r.erreurs;
         }},
        {"temperature beyond −273.15 or 1000 °C (±3.4e38, −9999)",
         [&] {
             // the single sine lost all precision on such a day: −1.7e38 to 20 °C came to 3.3e21
             for (const float x : {3.4e38f, -3.4e38f, -9999.0f, -273.2f, 1000.1f}) {
                 Valeur sortie = T(5, {7});
                 EXPECT_EQ(degJour(T(0, {20, 20}), T(0, {10, x}), sortie).numéro(), err::argumentInvalide)
                     << x;
                 EXPECT_EQ(enTableau(sortie), T(5, {7}));
             }
             // The daily calculation is also called directly, without the series method around it,
             // so it must do its own check and leave `r` at 7.
             const auto jour = CréerComposant<_clsDegJourJournalier>(CLSID_clsDegJourJournalier);
             float r = 7;
             EXPECT_EQ(jour->CalculDegJour(20, -3.4e38f, 4.5f, 40, r).numéro(), err::argumentInvalide);
             EXPECT_EQ(r, 7);
             Valeur bords;
             // The limits themselves are accepted, unlike −273.2 and 1000.1 above. However extreme
             // the day, it adds at most 40 − 4.5 = 35.5, so neither running total may exceed 71.
             ASSERT_TRUE(degJour(T(0, {1000, 20}), T(0, {-273.15f, -273.15f}), bords).ok());
             for (const float total : enTableau(bords).Valeurs()) EXPECT_LE(total, 2 * (40 - 4.5f));
             const auto rr = run(entête + "20,-3.4e38\n");
             EXPECT_EQ(rr.code, 1);
             EXPECT_TRUE(rr.contient("statut 5")) << rr.erreurs;
             // Station files have a much narrower range, −60 to 60 °C, and the reader applies it
             // before any model runs.
             const auto rs = saison(entêteStation + "2022-05-01T01:00:00,20,-9999,50,0\n");
             EXPECT_EQ(rs.code, 2);
             EXPECT_TRUE(rs.contient("outside −60 to 60 °C")) << rs.erreurs;
         }},
        {"maximum below minimum on a day",
         [&] {
             // Each pair is used as if it were in order. The third day, 3 and 8 °C, straddles the
             // 4.5 threshold, so the swap is also tried where part of the day does not count.
             Valeur inversé, dansLOrdre;
             ASSERT_TRUE(degJour(T(0, {10, 12, 3}), T(0, {20, 25, 8}), inversé).ok());
             ASSERT_TRUE(degJour(T(0, {20, 25, 8}), T(0, {10, 12, 3}), dansLOrdre).ok());
             EXPECT_EQ(enTableau(inversé), enTableau(dansLOrdre));
         }},
        {"reversed thresholds (lower above upper)",
         [&] {
             const auto cumul = CréerComposant<_clsCumulThermique>(CLSID_clsCumulThermique);
             // The lower threshold is passed before the upper one, so 40, 10 is the reversed pair.
             Tableau<float> max(0, {20}), min(0, {10}), sortie(4, {7});
             EXPECT_EQ(cumul->DegJourCumulSinus(max, min, 40, 10, sortie).numéro(), err::argumentInvalide);
             EXPECT_EQ(cumul->DegJourCumulStandard(max, min, 40, 10, sortie).numéro(), err::argumentInvalide);
             EXPECT_EQ(sortie, T(4, {7}));
             const auto jour = CréerComposant<_clsDegJourJournalier>(CLSID_clsDegJourJournalier);
             float r = 7;
             EXPECT_EQ(jour->CalculDegJour(20, 10, 40, 10, r).numéro(), err::argumentInvalide);
             EXPECT_EQ(jour->CalculDegJourBis(20, 10, 40, 10, r).numéro(), err::argumentInvalide);
         }},
        {"unknown language code",
         [&] {
             for (const int32_t langue : {2, -1, 99}) EXPECT_EQ(noms(langue), noms(FRANÇAIS)) << langue;
             // Without this, the loop above would also pass if the names ignored the language
             // altogether.
             EXPECT_NE(noms(ANGLAIS), noms(FRANÇAIS));
             const auto r = Lancer({"run", "clsHoplocampe", "StadesNoms", "--arg", "langue=7"});
             EXPECT_EQ(r.code, 0);
             EXPECT_EQ(r.sortie, "indice,strNoms\n0,5% adultes\n1,50% adultes\n2,98% adultes\n");
             // An unknown number falls back to French, but an unknown name is refused on the
             // command line.
             EXPECT_EQ(Lancer({"run", "clsHoplocampe", "StadesNoms", "--arg", "langue=ESPAGNOL"}).code, 2);
         }},
        {"date outside the years 100 to 9999",
         [&] {
             const TypeAuto date{TypeBase::Date};
             // Counted in days, 1e7 is some 27,000 years, past either end of the range. A
             // conversion reports overflow; the date functions below report an invalid argument.
             for (const double x : {1e7, -1e7, double{NaN}})
                 EXPECT_EQ(numéroLevé([&] { (void)Convertir(Valeur(x), date); }), err::dépassement) << x;
             EXPECT_EQ(numéroLevé([] { (void)JourJulien(Date{dateMax + 1}); }), err::argumentInvalide);
             EXPECT_EQ(numéroLevé([] { (void)AjoutDate("d", 1, Date{dateMax}); }), err::argumentInvalide);
             // The day before the first valid one and the day after the last.
             for (const char* d : {"0099-12-31T00:00:00", "10000-01-01T00:00:00"}) {
                 const auto r = saison(entêteStation + d + ",20,10,50,0\n");
                 EXPECT_EQ(r.code, 2) << d;
                 EXPECT_TRUE(r.contient("is not a date")) << r.erreurs;
             }
         }},
        {"argument of another type (late-bound)",
         [&] {
             // The minimum is a Double array where a Single one is expected: it is refused, not
             // converted element by element.
             std::vector<Valeur> args{T(0, {20}), Tableau<double>(0, {10.0}), T(3, {1})};
             // Copied first because the call works on `args` itself; all three must come back
             // unchanged, the output included.
             const std::vector<Valeur> avant = args;
             EXPECT_EQ(appeler("clsHoplocampe", "VimboHoplocampe", args).numéro(), err::typeIncompatible);
             EXPECT_EQ(args, avant);
             std::vector<Valeur> chaîne{Valeur(std::string("ANGLAIS")), Valeur{}};
             EXPECT_EQ(appeler("clsHoplocampe", "StadesNoms", chaîne).numéro(), err::typeIncompatible);
         }},
        {"number outside its parameter's range (late-bound)",
         [&] {
             // A number is the right kind of value here but 1e12 does not fit a 32-bit integer,
             // hence overflow and not a type mismatch.
             std::vector<Valeur> args{Valeur(1e12), Valeur{}};
             EXPECT_EQ(appeler("clsHoplocampe", "StadesNoms", args).numéro(), err::dépassement);
             EXPECT_EQ(Lancer({"run", "clsHoplocampe", "StadesNoms", "--arg", "langue=99999999999"}).code, 2);
         }},
        {"missing required by-value argument",
         [&] {
             std::vector<Valeur> args;
             EXPECT_EQ(appeler("clsHoplocampe", "StadesNoms", args).numéro(), err::argumentObligatoire);
             const auto r = Lancer({"run", "clsHoplocampe", "StadesNoms"});
             EXPECT_EQ(r.code, 2);
             EXPECT_TRUE(r.contient("needs --arg langue=VALUE (enumLangue)")) << r.erreurs;
         }},
        {"too many arguments, or one the member lacks",
         [&] {
             std::vector<Valeur> args{Valeur(1.0f)};
             EXPECT_EQ(appeler("clsHoplocampe", "TBase", args).numéro(), err::nombreArguments);
             EXPECT_EQ(Lancer({"run", "clsHoplocampe", "TBase", "--arg", "x=1"}).code, 2);
         }},
        {"unknown class",
         [&] {
             std::unique_ptr<ObjetAuto> o;
             EXPECT_EQ(CréerObjet("QEL_Vimbo10.clsRien", o).numéro(), err::classeInconnue);
             const auto r = Lancer({"run", "clsRien", "X"});
             EXPECT_EQ(r.code, 2);
             EXPECT_TRUE(r.contient("unknown class")) << r.erreurs;
         }},
        {"unknown member",
         [&] {
             std::vector<Valeur> args;
             EXPECT_EQ(appeler("clsHoplocampe", "VimboRien", args).numéro(), err::membreInconnu);
             const auto r = Lancer({"run", "clsHoplocampe", "VimboRien"});
             EXPECT_EQ(r.code, 2);
             EXPECT_TRUE(r.contient("has no member")) << r.erreurs;
         }},
        {"bad CSV cell (not a number)",
         [&] {
             const auto r = run(entête + "20,10\nchaud,11\n");
             EXPECT_EQ(r.code, 2);
             EXPECT_TRUE(r.contient("entree.csv:3:1: températureMaxAir: \"chaud\" is not a decimal number"))
                 << r.erreurs;
         }},
        {"empty cell above a filled one",
         [&] {
             // The gap lies between 20 and 25, so it cannot be read as the end of a shorter
             // column, as trailing empty cells are.
             const auto r = run(entête + "20,10\n,11\n25,12\n");
             EXPECT_EQ(r.code, 2);
             EXPECT_TRUE(
                 r.contient("entree.csv:3:1: empty cell above a filled one in column températureMaxAir"))
                 << r.erreurs;
         }},
        {"non-UTF-8 file",
         [&] {
             // \xe9 is é in Latin-1 and invalid alone in UTF-8. The header takes 38 bytes (each é
             // is two) and "20,10" with its newline 6, so the bad byte is the 45th, counting from
             // 1.
             const auto r = run(entête + "20,10\n\xe9t\xe9,11\n");
             EXPECT_EQ(r.code, 2);
             EXPECT_TRUE(r.contient("entree.csv:3: not valid UTF-8 (byte 45)")) << r.erreurs;
         }},
        {"malformed CSV (unclosed quote, text after a closing quote, row longer than the header, repeated "
         "column)",
         [&] {
             const struct {
                 // `où` is the line and column of the offending cell: the one whose quote opens,
                 // the one with text after its quote, the third under a two-column header, and the
                 // second use of a name in the header itself.
                 std::string contenu, où;
             } cas[] = {{entête + "20,\"10\n", ":2:2:"},
                        {entête + "\"20\"x,10\n", ":2:1:"},
                        {entête + "20,10,5\n", ":2:3:"},
                        {"températureMaxAir,températureMaxAir\n20,10\n", ":1:2:"}};
             for (const auto& c : cas) {
                 const auto r = run(c.contenu);
                 EXPECT_EQ(r.code, 2) << c.contenu;
                 EXPECT_TRUE(r.contient(c.où)) << r.erreurs;
             }
         }},
        {"empty file",
         [&] {
             // Not even a header here; a file with a header and no rows is a valid empty series.
             const auto r = run("");
             EXPECT_EQ(r.code, 2);
             EXPECT_TRUE(r.contient("empty file: no header row")) << r.erreurs;
         }},
        {"station timestamps repeated or going back",
         [&] {
             auto r =
                 saison(entêteStation + "2022-05-01T01:00:00,20,10,50,0\n2022-05-01T01:00:00,21,11,50,0\n");
             EXPECT_EQ(r.code, 2);
             EXPECT_TRUE(r.contient("station.csv:3:1: timestamp 2022-05-01T01:00:00 repeated")) << r.erreurs;
             r = saison(entêteStation + "2022-05-01T02:00:00,20,10,50,0\n2022-05-01T01:00:00,21,11,50,0\n");
             EXPECT_EQ(r.code, 2);
             EXPECT_TRUE(r.contient(":3:1:")) << r.erreurs;
             EXPECT_TRUE(r.contient("earlier than the row before")) << r.erreurs;
         }},
        {"station value outside its physical range",
         [&] {
             const struct {
                 const char* rangée;
                 const char* où;
             } cas[] = {{"75,10,50,0", ":2:2:"}, {"20,10,101,0", ":2:4:"}, {"20,10,50,-1", ":2:5:"}};
             for (const auto& c : cas) {
                 const auto r = saison(entêteStation + "2022-05-01T01:00:00," + c.rangée + "\n");
                 EXPECT_EQ(r.code, 2) << c.rangée;
                 EXPECT_TRUE(r.contient(c.où)) << r.erreurs;
             }
         }},
        {"station: empty cell in a column that has values",
         [&] {
             const auto r =
                 saison(entêteStation + "2022-05-01T01:00:00,20,10,50,0\n2022-05-01T02:00:00,20,10,,0\n");
             EXPECT_EQ(r.code, 2);
             EXPECT_TRUE(r.contient("station.csv:3:4: humiditéRelative is missing")) << r.erreurs;
         }},
        {"station: missing hours",
         [&] {
             // From 01:00 to 04:00, hours 02:00 and 03:00 are absent. The gap is reported but does
             // not stop the season: exit code 0, and the results are still written.
             const auto r =
                 saison(entêteStation + "2022-05-01T01:00:00,20,10,50,0\n2022-05-01T04:00:00,20,10,50,0\n");
             EXPECT_EQ(r.code, 0) << r.erreurs;
             EXPECT_TRUE(r.contient("2 heure(s) manquante(s) : 2022-05-01T02:00 → 2022-05-01T03:00 (2 h)"))
                 << r.erreurs;
             EXPECT_TRUE(fs::exists(dossier / "rapport" / "clsHoplocampe-VimboHoplocampe.csv"));
         }},
        {"control characters in an argument or a cell",
         [&] {
             auto r = Lancer({"run", "cls\rRien\x1b", "X"});
             // The whole error text is compared, so a raw carriage return or escape character
             // anywhere in it would fail the case.
             EXPECT_EQ(r.erreurs,
                       "vimbo: unknown class \"cls\\rRien\\x1b\" (vimbo list shows the classes)\n");
             // The quoted cell holds a real newline. Counting exactly one newline in the errors
             // shows that the message stays on one line, with the cell's own newline written as
             // \n.
             r = saison("dateHeure\n\"2022\n05\"\n");
             EXPECT_EQ(r.code, 2);
             EXPECT_EQ(std::count(r.erreurs.begin(), r.erreurs.end(), '\n'), 1) << r.erreurs;
             EXPECT_TRUE(r.contient("\"2022\\n05\" is not a date")) << r.erreurs;
         }},
    };
    for (const auto& l : lignes) {
        // Adds the row's name to any failure inside its lambda, which would otherwise give only a
        // source position.
        SCOPED_TRACE(l.entrée);
        l.vérifier();
    }
}

}  // namespace
