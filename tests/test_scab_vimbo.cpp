// End to end: every public computation of the three scab classes run by `vimbo run … --json` on
// the bundled season (1 March to 31 October), against the same call made in process.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "saison/calcul.hpp"
#include "saison/station.hpp"
#include "saison/texte.hpp"
#include "frame/registre.hpp"
#include "tests/test_scab_outils.hpp"

using namespace QEL_Vimbo10;

namespace {

struct Résultat {
    int code = -1;
    std::string sortie;
};

Résultat exécuter(const std::string& commande) {
    Résultat r;
    FILE* f = popen((commande + " 2>/dev/null").c_str(), "r");
    if (!f) return r;
    std::array<char, 65536> tampon;
    std::size_t n;
    while ((n = std::fread(tampon.data(), 1, tampon.size(), f)) > 0) r.sortie.append(tampon.data(), n);
    const int état = pclose(f);
    r.code = WIFEXITED(état) ? WEXITSTATUS(état) : -1;
    return r;
}

class ScabVimbo : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dossier_ = std::filesystem::temp_directory_path() / ("qel_scab_" + std::to_string(getpid()));
        std::filesystem::create_directories(dossier_);
        scab_test::ÉcrireSaisonCSV(dossier_ / "saison.csv");
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(dossier_); }
    static std::filesystem::path dossier_;
};
std::filesystem::path ScabVimbo::dossier_;

// The member's arguments from the season by parameter name; outputs empty.
std::vector<Valeur> arguments(const DescriptionMembre& m) {
    const auto& s = scab_test::SaisonIthaca();
    std::vector<Valeur> a;
    for (const auto& p : m.paramètres) {
        if (p.nom == "codeDonnée")
            a.emplace_back(s.codeDonnée);
        else if (p.nom == "dateHeure")
            a.emplace_back(s.dateHeure);
        else if (p.nom == "températureMaxAir")
            a.emplace_back(s.températureMaxAir);
        else if (p.nom == "températureMinAir")
            a.emplace_back(s.températureMinAir);
        else if (p.nom == "températureMoyAir")
            a.emplace_back(s.températureMoyAir);
        else if (p.nom == "humiditéRelative")
            a.emplace_back(s.humiditéRelative);
        else if (p.nom == "précipitations")
            a.emplace_back(s.précipitations);
        else if (p.nom == "débutPluieHeureMinute")
            a.emplace_back(s.débutPluieHeureMinute);
        else if (p.nom == "facteurZ")
            a.emplace_back(0.0f);
        else
            a.emplace_back();
    }
    return a;
}

// An output printed by vimbo against the in-process one, element by element.
void comparer(const nlohmann::json& j, const Valeur& v, const std::string& nom) {
    std::visit(
        [&](const auto& t) {
            using X = std::decay_t<decltype(t)>;
            if constexpr (requires { typename X::value_type; } && !std::is_same_v<X, std::string>) {
                using T = typename X::value_type;
                ASSERT_TRUE(t.EstDimensionné()) << nom;
                ASSERT_EQ(j.at("borneInf").get<int64_t>(), t.BorneInf()) << nom;
                const auto& valeurs = j.at("valeurs");
                ASSERT_EQ(valeurs.size(), t.Taille()) << nom;
                for (std::size_t k = 0; k < t.Taille(); ++k) {
                    const T& e = t.Valeurs()[k];
                    if constexpr (std::is_same_v<T, float>)
                        ASSERT_TRUE(scab_test::MêmesBits(static_cast<float>(valeurs[k].get<double>()), e))
                            << nom << "(" << k << ")";
                    else if constexpr (std::is_same_v<T, Date>)
                        ASSERT_EQ(valeurs[k].get<std::string>(), vimbo::TexteDate(e))
                            << nom << "(" << k << ")";
                    else
                        ASSERT_EQ(valeurs[k].get<T>(), e) << nom << "(" << k << ")";
                }
            } else {
                FAIL() << nom << " is not an array";
            }
        },
        v);
}

struct Cas {
    const char* classe;
    const char* membre;
    const char* args;
    std::size_t entrées;  // expected entries of each output (0: as many as the in-process call)
};

TEST_F(ScabVimbo, ChaqueCalculSurLaSaison) {
    const Cas cas[] = {
        {"clsTavelureQelVorp", "VimboTavelureQelVorp", "", 5880},
        {"clsTavelureQelVorp", "VimboTavelureQelVorp2", "", 5880},
        {"clsTavelureQelVorp", "VimboTavelureQelVorpDétailsPériodesInfection", "", 5880},
        {"clsTavelureQelVorp", "VimboTavelureQelVorpDétailsPériodesInfection2", "", 5880},
        {"clsTavelureMills", "VimboTavelureMills", "", 5880},
        {"clsTavelureMills", "VimboTavelureMillsDétailsPériodesInfection", "", 0},
        {"clsTavelureStArnaud", "VimboTavelureStArnaud", " --arg facteurZ=0", 245},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.membre);
        const std::string commande = std::string("'") + QEL_VIMBO + "' run " + c.classe + " '" + c.membre +
                                     "' --input '" + (dossier_ / "saison.csv").string() + "' --json" + c.args;
        const Résultat r = exécuter(commande);
        ASSERT_EQ(r.code, 0) << commande << "\n" << r.sortie;
        const auto j = nlohmann::json::parse(r.sortie);
        EXPECT_EQ(j.at("statut").at("numéro"), 0);

        const DescriptionClasse* classe = Registre::Instance().Trouver(c.classe);
        ASSERT_NE(classe, nullptr);
        const DescriptionMembre* membre = classe->Membre(c.membre);
        ASSERT_NE(membre, nullptr);
        std::unique_ptr<ObjetAuto> objet;
        ASSERT_TRUE(CréerObjet(c.classe, objet).ok());
        std::vector<Valeur> a = arguments(*membre);
        ASSERT_TRUE(objet->Invoquer(c.membre, a).ok());

        std::size_t sorties = 0;
        for (std::size_t k = 0; k < membre->paramètres.size(); ++k) {
            const std::string& nom = membre->paramètres[k].nom;
            if (nom.rfind("output", 0) != 0) continue;
            ++sorties;
            ASSERT_TRUE(j.at("sorties").contains(nom)) << nom;
            const auto& sj = j.at("sorties").at(nom);
            EXPECT_EQ(sj.at("borneInf"), 0) << nom;  // the first index of the inputs
            if (c.entrées > 0) {
                EXPECT_EQ(sj.at("valeurs").size(), c.entrées) << nom;
            }
            comparer(sj, a[k], nom);
        }
        EXPECT_EQ(j.at("sorties").size(), sorties);
    }
}

// The season pipeline hands the hourly rain start to the combined engine as its Integer series,
// and refuses a value that is not a whole number.
TEST(ScabSaison, DébutDePluieEnEntiers) {
    const auto station = [](const std::string& débutPluie) {
        std::string t =
            "dateHeure,températureMoyAir,températureMaxAir,températureMinAir,humiditéRelative,"
            "précipitations,débutPluieHeureMinute\n";
        for (int h = 0; h < 48; ++h) {
            const int heure = h % 24;
            const std::string hh = (heure < 10 ? "0" : "") + std::to_string(heure);
            t += "2022-03-0" + std::to_string(1 + h / 24) + "T" + hh + ":00:00,12,15,9,95," +
                 (h == 10 ? "1.5" : "0") + "," + (h == 10 ? débutPluie : std::to_string(heure * 100)) + "\n";
        }
        return vimbo::StationDepuisTexte(t, "pluie.csv");
    };
    const auto calculs = [](const vimbo::Saison& saison) {
        for (const auto& c : saison.classes)
            if (c.classe->nom == "clsTavelureQelVorp") return c.calculs;
        return std::vector<vimbo::Calcul>{};
    };

    const vimbo::Station entière = station("920");
    const vimbo::Saison avec = vimbo::CalculerSaison(entière, {});
    ASSERT_EQ(calculs(avec).size(), 4u);
    for (const auto& c : calculs(avec)) {
        EXPECT_TRUE(c.Lancé()) << c.méthode->nom << ": " << c.nonLancé;
        EXPECT_TRUE(c.statut.ok()) << c.méthode->nom << ": " << c.statut.description();
    }
    // The details form shows the start read from the rain start: 09:20 at the hour stamped 10:00.
    const std::vector<vimbo::Calcul> liste = calculs(avec);
    const vimbo::Calcul& détails = liste.at(2);
    ASSERT_EQ(détails.méthode->nom, "VimboTavelureQelVorpDétailsPériodesInfection");
    EXPECT_EQ(std::get<Tableau<Date>>(détails.sorties.at(0).second)(10), DateHeure(2022, 3, 1, 9, 20));

    const vimbo::Station fractionnaire = station("920.5");
    for (const auto& c : calculs(vimbo::CalculerSaison(fractionnaire, {}))) {
        EXPECT_FALSE(c.Lancé()) << c.méthode->nom;
        EXPECT_NE(c.nonLancé.find("whole numbers in the column débutPluieHeureMinute"), std::string::npos)
            << c.nonLancé;
    }
}

}  // namespace
