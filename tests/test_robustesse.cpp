// The fuzz targets' inputs replayed through the same checks in the test suite: the committed
// corpora, and the regression cases, each an input that once broke a check (fuzz/regressions/).
// Then the faults they found, each pinned by a direct case.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "frame/conventions.hpp"
#include "cli/commandes.hpp"
#include "dossier_temporaire.hpp"
#include "fuzz/verification_csv.hpp"
#include "fuzz/verification_membres.hpp"

namespace fs = std::filesystem;
using namespace QEL_Vimbo10;

namespace {

const fs::path dossierFuzz = fs::path(QEL_DONNEES) / ".." / "fuzz";

std::vector<fs::path> cas(const std::string& cible) {
    std::vector<fs::path> r;
    for (const char* sorte : {"corpus", "regressions"}) {
        const fs::path d = dossierFuzz / sorte / cible;
        if (!fs::is_directory(d)) continue;
        for (const auto& f : fs::directory_iterator(d))
            if (f.is_regular_file()) r.push_back(f.path());
    }
    std::sort(r.begin(), r.end());
    return r;
}

std::string contenu(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

template <class F>
void rejouer(const std::string& cible, F&& vérifier) {
    const auto fichiers = cas(cible);
    ASSERT_FALSE(fichiers.empty()) << "no case under " << dossierFuzz / "corpus" / cible;
    for (const auto& f : fichiers) {
        const std::string octets = contenu(f);
        EXPECT_EQ(vérifier(reinterpret_cast<const uint8_t*>(octets.data()), octets.size()), "")
            << fs::relative(f, dossierFuzz);
    }
}

TEST(Robustesse, MemberCallsOfTheCorpusAndRegressionsKeepEveryCheck) {
    ASSERT_FALSE(Registre::Instance().Classes().empty());
    rejouer("membres", qel_fuzz::VérifierMembre);
}

TEST(Robustesse, ReaderAndCommandLineCasesKeepEveryCheck) {
    rejouer("csv", qel_fuzz::VérifierCSV);
    fs::remove_all(qel_fuzz::DossierTemporaire());
}

// Found by fuzz_membres: a late-bound call refused for one argument had already taken the
// arrays before it out of the caller's hands (they came back empty). Every argument is now
// matched before any array is handed over.
TEST(Robustesse, ARefusedCallLeavesEveryArrayAsGiven) {
    int membres = 0;
    for (const auto& c : Registre::Instance().Classes())
        for (const auto& m : c->membres) {
            std::vector<std::size_t> tableaux;
            for (std::size_t k = 0; k < m.paramètres.size(); ++k)
                if (m.paramètres[k].parRéférence) tableaux.push_back(k);
            if (tableaux.size() < 2) continue;
            std::vector<Valeur> args(m.paramètres.size());
            for (std::size_t k = 0; k < m.paramètres.size(); ++k) args[k] = ValeurVide(m.paramètres[k].type);
            args[tableaux[0]] = Tableau<float>(-3, {1.5f, 2.5f});
            if (!EstDuType(args[tableaux[0]], m.paramètres[tableaux[0]].type)) continue;
            args[tableaux[1]] = Tableau<std::string>(0, {"pas un nombre"});  // of no Single parameter's type
            if (EstDuType(args[tableaux[1]], m.paramètres[tableaux[1]].type)) continue;
            const std::vector<Valeur> avant = args;
            std::unique_ptr<ObjetAuto> o;
            ASSERT_TRUE(CréerObjet(c->nom, o).ok());
            EXPECT_EQ(o->Invoquer(m.nom, args).numéro(), err::typeIncompatible) << c->nom << "." << m.nom;
            EXPECT_EQ(args, avant) << c->nom << "." << m.nom;
            ++membres;
        }
    EXPECT_GT(membres, 0);
}

// Found by fuzz_csv: an argument or a quoted cell holding a line end made the one-line error
// message two lines (and any control character reached the terminal as it was).
TEST(Robustesse, ErrorsEchoingTheInputStayOneLine) {
    std::ostringstream out, err;
    EXPECT_EQ(vimbo::Vimbo({"run", "cls\nInconnue\x1b[2J", "X"}, out, err), 2);
    EXPECT_EQ(err.str(), "vimbo: unknown class \"cls\\nInconnue\\x1b[2J\" (vimbo list shows the classes)\n");
    const DossierTemporaire d;
    const std::string f = d.Fichier("multiligne.csv", "températureMaxAir\n\"1\n2\"\n");
    std::ostringstream out2, err2;
    EXPECT_EQ(vimbo::Vimbo({"run", "clsMouche", "VimboMouche", "--input", f}, out2, err2), 2);
    const std::string ligne = err2.str();
    EXPECT_EQ(std::count(ligne.begin(), ligne.end(), '\n'), 1) << ligne;
    EXPECT_NE(ligne.find("\"1\\n2\""), std::string::npos) << ligne;
}

}  // namespace

// Found by fuzz_membres on the whole library: a by-value Integer given a Double far outside
// the 16-bit range was cast before its range was checked (undefined behaviour); it is error 6.
TEST(Robustesse, AnIntegerArgumentOutOfRangeIsAnOverflow) {
    for (double x : {1e30, -1e30, 32767.6, -32768.6, 4e9}) try {
            (void)Convertir(Valeur(x), TypeAuto{TypeBase::Integer});
            ADD_FAILURE() << x;
        } catch (const Erreur& e) {
            EXPECT_EQ(e.numéro(), err::dépassement) << x;
        }
    EXPECT_EQ(std::get<int16_t>(Convertir(Valeur(-32768.4), TypeAuto{TypeBase::Integer})), -32768);
    EXPECT_EQ(std::get<int16_t>(Convertir(Valeur(2.5), TypeAuto{TypeBase::Integer})),
              2);  // to even, as the runtime rounds
}

// Found by fuzz_membres on the whole library: an infinite rainfall at the hour that opens a
// wetness period went straight into the period's total and out as an output, with success, and
// a NaN timestamp there became the period's start date. Every hourly method now either fails
// or gives finite outputs for such readings.
TEST(Robustesse, AnInfiniteReadingNeverReachesAnOutput) {
    int appels = 0;
    for (const auto& c : Registre::Instance().Classes())
        for (const auto& m : c->membres) {
            if (m.nom.rfind("Vimbo", 0) != 0) continue;
            for (const char* faussée : {"précipitations", "températureMoyAir", "dateHeure"}) {
                const auto a_la = [&](const char* n) {
                    return std::any_of(m.paramètres.begin(), m.paramètres.end(),
                                       [&](const auto& p) { return p.nom == n; });
                };
                if (!a_la(faussée) || !a_la("dateHeure")) continue;
                std::vector<Valeur> args(m.paramètres.size());
                for (std::size_t k = 0; k < m.paramètres.size(); ++k) {
                    const auto& p = m.paramètres[k];
                    // one rainy hour opening a period, then dry hours (or, for the timestamp, a wet
                    // day long enough to infect) that close it
                    const bool horodatage = std::string(faussée) == "dateHeure";
                    std::vector<float> v(48, p.nom == "précipitations"     ? 0.f
                                             : p.nom == "humiditéRelative" ? 50.f
                                             : horodatage                  ? 16.f
                                                                           : 12.f);
                    if (p.nom == "précipitations") v[0] = 2.f;
                    if (p.nom == "humiditéRelative" && horodatage) std::fill(v.begin(), v.begin() + 24, 95.f);
                    if (p.nom == faussée) v[0] = INFINITY;
                    if (!p.parRéférence)
                        args[k] = ValeurVide(p.type);
                    else if (QEL_Vimbo10::EstSortie(p))
                        continue;
                    else if (p.nom == "dateHeure") {
                        std::vector<Date> d;
                        for (int h = 0; h < 48; ++h) d.push_back(DateHeure(2022, 5, 1 + h / 24, h % 24));
                        if (std::string(faussée) == "dateHeure") d[0] = Date{NAN};
                        args[k] = Tableau<Date>(0, d);
                    } else if (p.type.base == TypeBase::String)
                        args[k] = Tableau<std::string>(0, std::vector<std::string>(48));
                    else if (p.type.base == TypeBase::Integer)
                        args[k] = Tableau<int16_t>(0, std::vector<int16_t>(48, 0));
                    else
                        args[k] = Tableau<float>(0, v);
                }
                std::unique_ptr<ObjetAuto> o;
                ASSERT_TRUE(CréerObjet(c->nom, o).ok());
                const Statut s = o->Invoquer(m.nom, args);
                ++appels;
                if (!s.ok()) continue;
                for (std::size_t k = 0; k < m.paramètres.size(); ++k) {
                    if (!QEL_Vimbo10::EstSortie(m.paramètres[k])) continue;
                    const std::string où = c->nom + "." + m.nom + " " + faussée + " → " + m.paramètres[k].nom;
                    if (const auto* t = std::get_if<Tableau<float>>(&args[k])) {
                        for (float x : t->Valeurs()) EXPECT_TRUE(std::isfinite(x)) << où;
                    }
                    if (const auto* t = std::get_if<Tableau<Date>>(&args[k])) {
                        for (Date x : t->Valeurs()) EXPECT_TRUE(std::isfinite(x.valeur)) << où;
                    }
                }
            }
        }
    EXPECT_GT(appels, 5);
}
