// What the model classes have in common, one table of classes a behaviour: the 16-bit indices
// of their series, an outside calculator that cannot be created, and `vimbo run` on the
// bundled season giving what the same call gives in process.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "cli/commandes.hpp"
#include "dossier_temporaire.hpp"
#include "fireblight/brulure_cougarblight.hpp"
#include "frame/calculateurs.hpp"
#include "frame/composants.hpp"
#include "frame/conventions.hpp"
#include "frame/registre.hpp"
#include "fruit/brunissement.hpp"
#include "fruit/echaudure.hpp"
#include "insects/charancon_prune.hpp"
#include "insects/tord_orient_qel.hpp"
#include "saison/csv.hpp"
#include "saison/texte.hpp"
#include "saison_test.hpp"
#include "series_horaires.hpp"
#include "substituts.hpp"
#include "test_scab_outils.hpp"
#include "vimbo_test.hpp"

using namespace QEL_Vimbo10;

namespace {

// A row shown by its name in the test's messages …
template <class Cas>
requires requires(const Cas& c) {
    c.nom;
}
void PrintTo(const Cas& c, std::ostream* o) {
    *o << c.nom;
}
// … and as a test name: its letters and digits, anything else an underscore.
template <class Cas>
std::string NomDuCas(const ::testing::TestParamInfo<Cas>& info) {
    std::string n;
    for (char c : std::string(info.param.nom)) n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return n;
}

// ---- runs of one class on a made-up series ---------------------------------------------------

constexpr int64_t jamais = -1;  // the output was never dimensioned

template <class T>
int64_t Écrits(const Tableau<T>& t) {
    return t.EstDimensionné() ? static_cast<int64_t>(t.Taille()) : jamais;
}

// What a run leaves: its status and the elements written to each output.
struct Issue {
    Statut statut;
    std::vector<int64_t> écrits;
};
// n records (hours or days, as the class takes them) indexed from borneInf.
using Lanceur = std::function<Issue(int32_t borneInf, int n)>;

// Fire blight at 20 °C from 1 May 0 h, the pink-bud date given (or derived when zero).
Lanceur Brûlure(Date boutonRose) {
    return [boutonRose](int32_t borneInf, int n) {
        series_horaires::Série s =
            series_horaires::Horaire(borneInf, 2022, 5, 1, 0, n, [](int) { return 20.0f; });
        clsBrulureCougarblight m;
        EXPECT_TRUE(m.Class_Initialize().ok());
        Tableau<float> risque;
        const Statut st = m.VimboBrulureCougarblight(s.dateHeure, s.max, s.min, s.moy, risque, boutonRose);
        return Issue{st, {Écrits(risque)}};
    };
}

// Plum curculio at 15 °C from 1 May 0 h.
Issue Charançon(int32_t borneInf, int n) {
    series_horaires::Série s =
        series_horaires::Horaire(borneInf, 2022, 5, 1, 0, n, [](int) { return 15.0f; });
    clsCharançonPrune m;
    Tableau<float> activité, ponte;
    const Statut st = m.VimboCharançonPrune(s.dateHeure, s.max, s.min, s.moy, activité, ponte);
    return {st, {Écrits(activité), Écrits(ponte)}};
}

// Oriental fruit moth on days whose temperatures follow their rank.
Issue TordOrient(int32_t borneInf, int n) {
    std::vector<float> tx, tn;
    for (int k = 0; k < n; ++k) {
        tx.push_back(25.0f + static_cast<float>(k % 7));
        tn.push_back(10.0f - static_cast<float>(k % 5));
    }
    Tableau<float> max(borneInf, tx), min(borneInf, tn), g1, g2, g3;
    clsTordOrientPêcherQel m;
    const Statut st = m.VimboTordOrientPêcherQel(max, min, g1, g2, g3);
    return {st, {Écrits(g1), Écrits(g2), Écrits(g3)}};
}

// Vascular browning on days at 15 °C with 10 MJ/m².
Issue Brunissement(int32_t borneInf, int n) {
    const auto jours = [&](float v) {
        return Tableau<float>(borneInf, std::vector<float>(static_cast<std::size_t>(n), v));
    };
    Tableau<float> tMax = jours(15.0f), tMin = jours(15.0f), radiation = jours(10.0f), indice;
    clsBrunisVasculaire m;
    const Statut st = m.VimboBrunisVasculaire(tMax, tMin, radiation, indice);
    return {st, {Écrits(indice)}};
}

// Superficial scald at 0 °C from 1 August 0 h, codes "r<index>".
Issue Échaudure(int32_t borneInf, int n) {
    std::vector<std::string> c;
    std::vector<Date> d;
    for (int k = 0; k < n; ++k) {
        c.push_back("r" + std::to_string(borneInf + k));
        d.push_back(AjouterIntervalle("h", k, DateHeure(2022, 8, 1)));
    }
    Tableau<std::string> codes(borneInf, c), oc;
    Tableau<Date> dates(borneInf, d), od;
    Tableau<float> temp(borneInf, std::vector<float>(static_cast<std::size_t>(n), 0.0f)), ot;
    clsÉchaudureSuperficiel m;
    const Statut st = m.VimboÉchaudure(codes, dates, temp, oc, od, ot);
    return {st, {Écrits(oc), Écrits(od), Écrits(ot)}};
}

// ---- 16-bit indices ---------------------------------------------------------------------------

// Indices are 16-bit: a series ending at 32767 fails with an overflow once its last element
// has been written, one ending at 32766 succeeds, and a lower bound below −32768 fails before
// any element.
struct CasBornes {
    const char* nom;
    Lanceur lancer;
    int32_t borneInf;
    int n;
    int32_t numéro;
    std::vector<int64_t> écrits;
};

class BornesSeizeBits : public ::testing::TestWithParam<CasBornes> {};

TEST_P(BornesSeizeBits, IndicesPastTheSixteenBitBoundsAreAnOverflow) {
    const CasBornes& c = GetParam();
    const Issue r = c.lancer(c.borneInf, c.n);
    EXPECT_EQ(r.statut.numéro(), c.numéro) << r.statut.description();
    EXPECT_EQ(r.écrits, c.écrits);
}

const Date roseDonnée = DateHeure(2022, 5, 1, 0);
const CasBornes casBornes[] = {
    {"BrulureRoseDonnee_32759", Brûlure(roseDonnée), 32759, 8, 0, {8}},
    {"BrulureRoseDonnee_32760", Brûlure(roseDonnée), 32760, 8, err::dépassement, {8}},
    {"BrulureRoseDonnee_moins32768", Brûlure(roseDonnée), -32768, 8, 0, {8}},
    {"BrulureRoseDonnee_moins32769", Brûlure(roseDonnée), -32769, 8, err::dépassement, {jamais}},
    // the derived pink-bud date walks the series first, so it fails before any output
    {"BrulureRoseDerivee_32759", Brûlure(Date{}), 32759, 8, 0, {8}},
    {"BrulureRoseDerivee_32760", Brûlure(Date{}), 32760, 8, err::dépassement, {jamais}},
    {"BrulureRoseDerivee_moins32768", Brûlure(Date{}), -32768, 8, 0, {8}},
    {"BrulureRoseDerivee_moins32769", Brûlure(Date{}), -32769, 8, err::dépassement, {jamais}},
    {"Charancon_32743", Charançon, 32743, 24, 0, {24, 24}},
    {"Charancon_32744", Charançon, 32744, 24, err::dépassement, {24, 24}},
    {"Charancon_moins32768", Charançon, -32768, 24, 0, {24, 24}},
    {"Charancon_moins32769", Charançon, -32769, 24, err::dépassement, {jamais, jamais}},
    {"TordOrient_32760", TordOrient, 32760, 8, err::dépassement, {8, 8, 8}},
    {"TordOrient_32767", TordOrient, 32767, 3, err::dépassement, {1, 1, 1}},
    {"TordOrient_moins32769", TordOrient, -32769, 3, err::dépassement, {jamais, jamais, jamais}},
    // two days, the second closed at the last record
    {"Echaudure_32720", Échaudure, 32720, 48, err::dépassement, {2, 2, 2}},
    {"Echaudure_moins32769", Échaudure, -32769, 5, err::dépassement, {jamais, jamais, jamais}},
};
INSTANTIATE_TEST_SUITE_P(Classes, BornesSeizeBits, ::testing::ValuesIn(casBornes), NomDuCas<CasBornes>);

// ---- an outside calculator that cannot be created ----------------------------------------------

// The creation's error is the run's status, with no output dimensioned; a run that does not
// need the calculator goes on without it.
struct CasCréation {
    const char* nom;
    const char* composant;  // the outside component's class identifier
    int32_t erreurCréation;
    Lanceur lancer;
    int32_t borneInf;
    int n;
    int32_t numéro;
    std::vector<int64_t> écrits;
};

class CalculateurImpossibleACreer : public ::testing::TestWithParam<CasCréation> {};

TEST_P(CalculateurImpossibleACreer, ItsCreationErrorIsTheStatusWithNoOutput) {
    const CasCréation& c = GetParam();
    const SubstitutionComposant sub(c.composant, substituts::CréationImpossible(c.erreurCréation));
    const Issue r = c.lancer(c.borneInf, c.n);
    EXPECT_EQ(r.statut.numéro(), c.numéro) << r.statut.description();
    EXPECT_EQ(r.écrits, c.écrits);
}

const CasCréation casCréation[] = {
    {"Charancon", CLSID_clsDegJourJournalier, 4242, Charançon, 0, 24, 4242, {jamais, jamais}},
    {"TordOrient", CLSID_clsDegJourJournalier, 4343, TordOrient, 0, 5, 4343, {jamais, jamais, jamais}},
    {"Brunissement", CLSID_clsDegJourJournalier, 429, Brunissement, 0, 10, 429, {jamais}},
    // the pink-bud date derived from the phenology model, which needs the calculator …
    {"BrulureRoseDerivee", CLSID_clsCumulThermique, 1234, Brûlure(Date{}), 0, 72, 1234, {jamais}},
    // … and given, which needs no phenology
    {"BrulureRoseDonnee", CLSID_clsCumulThermique, 1234, Brûlure(DateHeure(2022, 5, 2, 0)), 0, 72, 0, {72}},
};
INSTANTIATE_TEST_SUITE_P(Classes, CalculateurImpossibleACreer, ::testing::ValuesIn(casCréation),
                         NomDuCas<CasCréation>);

// ---- vimbo run on the bundled season ---------------------------------------------------------

// A by-value argument, as vimbo reads it and as the same call takes it in process.
struct ParValeur {
    std::string nom, texte;
    Valeur valeur;
};

struct CasSaison {
    const char* nom;
    const char* classe;
    const char* membre;
    Date fin;    // the season runs from 1 March 0 h to this hour
    bool jours;  // the calendar days of those hours, for a daily model
    int32_t base;
    bool json;  // printed as JSON rather than CSV
    std::vector<ParValeur> parValeur;
    std::size_t entrées;  // of each output (0: as many as the call in process gives)
};

// The member's arguments from the season by parameter name, the outputs empty; the names of
// the columns it reads.
std::vector<Valeur> Arguments(const DescriptionMembre& m, const qel_saison::Station& s, const CasSaison& c,
                              std::vector<std::string>& colonnes) {
    std::vector<Valeur> a;
    for (const DescriptionParamètre& p : m.paramètres) {
        if (!p.parRéférence) {
            a.emplace_back();  // an optional parameter not given takes its default
            for (const ParValeur& v : c.parValeur)
                if (v.nom == p.nom) a.back() = v.valeur;
            continue;
        }
        if (QEL_Vimbo10::EstSortie(p)) {
            a.emplace_back();
            continue;
        }
        colonnes.push_back(p.nom);
        if (p.nom == "dateHeure") {
            a.emplace_back(saison_test::Dates(s, c.base));
        } else if (p.nom == "codeDonnée") {
            a.emplace_back(saison_test::Codes(s, c.base));
        } else if (p.type.base == TypeBase::Integer) {
            std::vector<int16_t> v;
            for (float x : s.mesures.at(p.nom)) v.push_back(static_cast<int16_t>(x));
            a.emplace_back(Tableau<int16_t>(c.base, v));
        } else {
            a.emplace_back(saison_test::Colonne(s, p.nom, c.base));
        }
    }
    return a;
}

// An output printed by vimbo as JSON against the one in process, element by element.
void ComparerJson(const nlohmann::json& j, const Valeur& v, const std::string& nom) {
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
                        ASSERT_EQ(valeurs[k].get<std::string>(), qel_saison::TexteDate(e))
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

class VimboRunSurLaSaison : public AvecDossierTemporaire, public ::testing::WithParamInterface<CasSaison> {};

TEST_P(VimboRunSurLaSaison, GivesTheOutputsOfTheSameCallInProcess) {
    const CasSaison& c = GetParam();
    qel_saison::Station s = saison_test::Heures(DateHeure(2022, 3, 1), c.fin);
    if (c.jours) s = saison_test::Jours(s);

    const DescriptionClasse* classe = Registre::Instance().Trouver(c.classe);
    ASSERT_NE(classe, nullptr);
    const DescriptionMembre* membre = classe->Membre(c.membre);
    ASSERT_NE(membre, nullptr);
    std::vector<std::string> colonnes;
    std::vector<Valeur> a = Arguments(*membre, s, c, colonnes);
    std::unique_ptr<ObjetAuto> objet;
    ASSERT_TRUE(CréerObjet(c.classe, objet).ok());
    ASSERT_TRUE(objet->Invoquer(c.membre, a).ok());
    std::vector<std::size_t> sorties;
    for (std::size_t k = 0; k < membre->paramètres.size(); ++k)
        if (QEL_Vimbo10::EstSortie(membre->paramètres[k])) sorties.push_back(k);
    ASSERT_FALSE(sorties.empty());

    std::vector<std::string> args{"run",
                                  c.classe,
                                  c.membre,
                                  "--input",
                                  fichier("saison.csv", saison_test::CSV(s, colonnes)),
                                  "--base",
                                  std::to_string(c.base)};
    if (c.json) args.push_back("--json");
    for (const ParValeur& v : c.parValeur) args.insert(args.end(), {"--arg", v.nom + "=" + v.texte});
    const vimbo_test::Résultat r = vimbo_test::Lancer(args);
    ASSERT_EQ(r.code, 0) << r.erreurs;

    if (c.json) {
        const auto j = nlohmann::json::parse(r.sortie);
        EXPECT_EQ(j.at("statut").at("numéro"), 0);
        for (std::size_t k : sorties) {
            const std::string& nom = membre->paramètres[k].nom;
            ASSERT_TRUE(j.at("sorties").contains(nom)) << nom;
            const auto& sj = j.at("sorties").at(nom);
            EXPECT_EQ(sj.at("borneInf"), c.base) << nom;  // the first index of the inputs
            if (c.entrées > 0) {
                EXPECT_EQ(sj.at("valeurs").size(), c.entrées) << nom;
            }
            ComparerJson(sj, a[k], nom);
        }
        EXPECT_EQ(j.at("sorties").size(), sorties.size());
        return;
    }

    EXPECT_EQ(r.erreurs.substr(0, r.erreurs.find('\n')), "statut 0");
    const qel_saison::TableCSV t = qel_saison::LireCSV(r.sortie, "vimbo");
    std::vector<std::string> entêtes{"indice"};
    for (std::size_t k : sorties) entêtes.push_back(membre->paramètres[k].nom);
    ASSERT_EQ(t.entêtes, entêtes);
    if (c.entrées > 0) {
        ASSERT_EQ(t.lignes.size(), c.entrées);
    }
    for (std::size_t n = 0; n < sorties.size(); ++n) {
        const auto& attendu = std::get<Tableau<float>>(a[sorties[n]]);
        ASSERT_EQ(t.lignes.size(), attendu.Taille()) << entêtes[n + 1];
        for (std::size_t l = 0; l < t.lignes.size(); ++l) {
            const int64_t i = c.base + static_cast<int64_t>(l);
            ASSERT_EQ(std::stol(t.lignes[l][0]), i);
            ASSERT_TRUE(scab_test::MêmesBits(std::stof(t.lignes[l][n + 1]), attendu(i)))
                << entêtes[n + 1] << "(" << i << ")";
        }
    }
}

const Date finJuin = DateHeure(2022, 6, 30, 23), finOctobre = DateHeure(2022, 10, 31, 23);
const CasSaison casSaison[] = {
    {"Brulure", "clsBrulureCougarblight", "VimboBrulureCougarblight", finJuin, false, 1, false, {}, 122 * 24},
    {"BrulureDateBoutonRose",
     "clsBrulureCougarblight",
     "VimboBrulureCougarblight",
     finJuin,
     false,
     1,
     false,
     {{"dateBoutonRose", "2022-05-20T12:00:00", Valeur(DateHeure(2022, 5, 20, 12))}},
     122 * 24},
    {"Charancon", "clsCharançonPrune", "VimboCharançonPrune", finOctobre, false, 1, false, {}, 245 * 24},
    {"TordOrient", "clsTordOrientPêcherQel", "VimboTordOrientPêcherQel", finOctobre, true, 1, false, {}, 245},
    {"QelVorp", "clsTavelureQelVorp", "VimboTavelureQelVorp", finOctobre, false, 0, true, {}, 5880},
    {"QelVorp2", "clsTavelureQelVorp", "VimboTavelureQelVorp2", finOctobre, false, 0, true, {}, 5880},
    {"QelVorpDetails",
     "clsTavelureQelVorp",
     "VimboTavelureQelVorpDétailsPériodesInfection",
     finOctobre,
     false,
     0,
     true,
     {},
     5880},
    {"QelVorpDetails2",
     "clsTavelureQelVorp",
     "VimboTavelureQelVorpDétailsPériodesInfection2",
     finOctobre,
     false,
     0,
     true,
     {},
     5880},
    {"Mills", "clsTavelureMills", "VimboTavelureMills", finOctobre, false, 0, true, {}, 5880},
    {"MillsDetails",
     "clsTavelureMills",
     "VimboTavelureMillsDétailsPériodesInfection",
     finOctobre,
     false,
     0,
     true,
     {},
     0},
    {"StArnaud",
     "clsTavelureStArnaud",
     "VimboTavelureStArnaud",
     finOctobre,
     false,
     0,
     true,
     {{"facteurZ", "0", Valeur(0.0f)}},
     245},
};
INSTANTIATE_TEST_SUITE_P(Classes, VimboRunSurLaSaison, ::testing::ValuesIn(casSaison), NomDuCas<CasSaison>);

}  // namespace
