// The four fruit and phenology classes in the type library, and `vimbo run` on the bundled
// Ithaca 2022 season: each computation's outputs, and BBCH full bloom (65) against the day the
// McIntosh bud-stage degree-days reach 255.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "dossier_temporaire.hpp"
#include "frame/registre.hpp"
#include "saison/csv.hpp"
#include "saison/texte.hpp"
#include "saison_test.hpp"
#include "vimbo_test.hpp"

using namespace QEL_Vimbo10;

namespace {

// Each row of the table is looked up in the registry, and its names are compared as whole vectors,
// so a missing, extra or reordered member or parameter fails the row.
TEST(FruitRegistre, EachFruitClassListsItsMembersAndParametersInOrder) {
    struct Cas {
        const char* classe;
        std::vector<std::string> membres;
        const char* calcul;
        std::vector<std::string> paramètres;
    };
    // In each row calcul repeats one of the names in membres; it picks the member whose parameters
    // are compared with the last list.
    const std::vector<Cas> cas{
        {"clsÉchaudureSuperficiel",
         {"HeureDébutModèle", "JourDébutModèle", "MoisDébutModèle", "VimboÉchaudure", "StadesNoms",
          "StadesValeurs"},
         "VimboÉchaudure",
         {"codeDonnée", "dateHeure", "températureMoyAir", "outputCodeDonnée", "outputLaDate",
          "outputNbHresTempInf10Cumulé"}},
        {"clsBrunisVasculaire",
         {"JourDébutModèle", "MoisDébutModèle", "VimboBrunisVasculaire"},
         "VimboBrunisVasculaire",
         {"températureMaxAir", "températureMinAir", "radiationSolaire", "outputIndiceBrunis"}},
        {"clsFermetéMcIntosh",
         {"JourDébutModèle", "JourFinModèle", "MoisDébutModèle", "MoisFinModèle", "VimboFermetéMcIntosh"},
         "VimboFermetéMcIntosh",
         {"températureMaxAir", "températureMinAir", "précipitations", "outputNewton"}},
        {"clsPhénoMcIntoshBBCH",
         {"HeureDébutModèle", "JourDébutModèle", "MoisDébutModèle", "VimboPhénoMcIntoshBBCH"},
         "VimboPhénoMcIntoshBBCH",
         {"stadeBBCH", "délaiTransplant", "latitude", "longitude", "fuseauHoraire", "codeDonnée", "dateHeure",
          "températureMoyAir", "températureSol5cm", "outputCodeDonnée", "outputDate", "outputDateVeg",
          "outputVeg", "outputDateComm", "outputComm", "outputDateReprod", "outputReprod"}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.classe);
        const DescriptionClasse* d = Registre::Instance().Trouver(std::string("QEL_Vimbo10.") + c.classe);
        // This has to be an ASSERT because d is dereferenced just below; a class that isn't found
        // ends the whole test, leaving later rows unchecked.
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->interface, std::string("_") + c.classe);
        std::vector<std::string> noms;
        for (const auto& m : d->membres) noms.push_back(m.nom);
        EXPECT_EQ(noms, c.membres);
        std::vector<std::string> paramètres;
        for (const auto& p : d->Membre(c.calcul)->paramètres) paramètres.push_back(p.nom);
        EXPECT_EQ(paramètres, c.paramètres);
    }
    // Here the class is looked up by its bare name, while the loop above used the name prefixed
    // with the library; the registry has to answer to both.
    const DescriptionMembre* bbch =
        Registre::Instance().Trouver("clsPhénoMcIntoshBBCH")->Membre("VimboPhénoMcIntoshBBCH");
    // The indexes rest on the order checked in the table: 0 is stadeBBCH, 1 is délaiTransplant and
    // 4 is fuseauHoraire.
    EXPECT_EQ(bbch->paramètres[0].type.Nom(), "enumStadeBBCH");
    EXPECT_FALSE(bbch->paramètres[0].parRéférence);
    EXPECT_EQ(bbch->paramètres[1].type.Nom(), "Integer");
    EXPECT_EQ(bbch->paramètres[4].type.Nom(), "Single");
    bool énum = false;
    for (const DescriptionEnum* e : Registre::Instance().Énumérations()) énum |= e->nom == "enumStadeBBCH";
    EXPECT_TRUE(énum) << "enumStadeBBCH is in the type library";
}

// ---- vimbo run on the bundled season --------------------------------------------------------

class SaisonFruit : public ::testing::Test {
  protected:
    // googletest runs this once, before the first test of the fixture. The tests share the files
    // and the expected values built here and only read them.
    static void SetUpTestSuite() {
        dossier_ = std::make_unique<DossierTemporaire>();
        const Date fin = DateHeure(2022, 12, 31, 23);
        // The hourly rows from 1 August (scald) and from 1 March (BBCH).
        const qel_saison::Station août = saison_test::Heures(DateHeure(2022, 8, 1), fin);
        // The series from March serves twice: written out by the hour for BBCH, and reduced to
        // days for the daily file.
        const qel_saison::Station mars = saison_test::Heures(DateHeure(2022, 3, 1), fin);
        const std::vector<std::string> horaire{"codeDonnée", "dateHeure", "températureMoyAir",
                                               "températureSol5cm"};
        dossier_->Fichier("horaire_aout.csv", saison_test::CSV(août, horaire));
        dossier_->Fichier("horaire_mars.csv", saison_test::CSV(mars, horaire));
        // The scald total is counted here without vimbo, to be compared with its last output row.
        // The test is strict: a reading of exactly 10 adds nothing, 9.9 adds one.
        for (float t : août.mesures.at("températureMoyAir")) froidesAoût_ += t < 10;
        // Calendar days from 1 March: max, min, rain total, radiation in MJ/m².
        const qel_saison::Station jours = saison_test::Jours(mars);
        // One daily file feeds browning, firmness and the degree-days, so it carries the union of
        // the columns they read.
        dossier_->Fichier("journalier.csv", saison_test::CSV(jours, {"températureMaxAir", "températureMinAir",
                                                                     "précipitations", "radiationSolaire"}));
        // The first ten characters are the date without its time, such as 2022-03-01. Entry k
        // belongs to row k of the daily file, which lets the tests turn an output row's index into
        // a day.
        for (Date d : jours.dateHeure) dates_.push_back(qel_saison::TexteDate(d).substr(0, 10));
    }
    static void TearDownTestSuite() { dossier_.reset(); }

    // Runs vimbo, returns its exit status and its standard output read as CSV.
    static int Lancer(const std::vector<std::string>& arguments, qel_saison::TableCSV& sortie) {
        const vimbo_test::Résultat r = vimbo_test::Lancer(arguments);
        // The output is parsed whatever the exit status, so callers assert that the status is 0
        // before they use the table.
        sortie = qel_saison::LireCSV(r.sortie, "vimbo");
        return r.code;
    }
    // `vimbo run classe membre` on one of the season files, with more arguments.
    static std::vector<std::string> Run(const char* classe, const char* membre, const char* fichier,
                                        const std::vector<std::string>& plus = {}) {
        // The path comes from the shared folder, so this works only between the suite's set-up and
        // its tear-down.
        std::vector<std::string> a{"run", classe, membre, "--input", (dossier_->Chemin() / fichier).string()};
        a.insert(a.end(), plus.begin(), plus.end());
        return a;
    }
    // Values keep the order of the rows, so an index here is also an index into t.lignes. A column
    // that isn't there gives an empty vector, which the callers' size checks turn into a failure;
    // a cell that doesn't start with a number makes std::stod throw.
    static std::vector<double> Colonne(const qel_saison::TableCSV& t, const char* nom) {
        std::vector<double> v;
        const long c = t.Colonne(nom);
        if (c < 0) return v;
        for (const auto& l : t.lignes) v.push_back(std::stod(l[static_cast<std::size_t>(c)]));
        return v;
    }

    static inline std::unique_ptr<DossierTemporaire> dossier_;
    static inline std::vector<std::string> dates_;
    static inline int froidesAoût_ = 0;
};

TEST_F(SaisonFruit, ScaldHoursAddUpFromTheFirstOfAugustToTheEndOfTheYear) {
    qel_saison::TableCSV t;
    ASSERT_EQ(Lancer(Run("clsÉchaudureSuperficiel", "VimboÉchaudure", "horaire_aout.csv"), t), 0);
    const auto totaux = Colonne(t, "outputNbHresTempInf10Cumulé");
    // Hourly rows go in and daily rows come out: 31 + 30 + 31 + 30 + 31 = 153. The check also
    // guards the call to back() below.
    ASSERT_EQ(totaux.size(), 153u) << "1 August to 31 December";
    for (std::size_t k = 1; k < totaux.size(); ++k) EXPECT_GE(totaux[k], totaux[k - 1]);
    EXPECT_EQ(totaux.back(), froidesAoût_);
    EXPECT_EQ(t.lignes.front()[static_cast<std::size_t>(t.Colonne("outputLaDate"))], "2022-08-01T00:00:00");
}

TEST_F(SaisonFruit, TheBrowningIndexStartsFallingWithinTheSeasonAndNeverRises) {
    qel_saison::TableCSV t;
    ASSERT_EQ(Lancer(Run("clsBrunisVasculaire", "VimboBrunisVasculaire", "journalier.csv"), t), 0);
    const auto indice = Colonne(t, "outputIndiceBrunis");
    ASSERT_EQ(indice.size(), dates_.size());
    EXPECT_EQ(indice.front(), 100.0);
    EXPECT_LT(indice.back(), 100.0) << "the browning phase starts within the season";
    // Equal neighbours are allowed, since the index stays at 100 until the phase starts. With the
    // two checks above, this means it starts at 100, ends lower and never climbs back.
    for (std::size_t k = 1; k < indice.size(); ++k) EXPECT_LE(indice[k], indice[k - 1]);
}

TEST_F(SaisonFruit, FirmnessIsOneEstimateFromMidAugust) {
    qel_saison::TableCSV t;
    ASSERT_EQ(Lancer(Run("clsFermetéMcIntosh", "VimboFermetéMcIntosh", "journalier.csv"), t), 0);
    const auto newton = Colonne(t, "outputNewton");
    ASSERT_EQ(newton.size(), dates_.size());
    // Zero until day 91 after full bloom (about mid-August), then one constant estimate.
    const auto premier = std::find_if(newton.begin(), newton.end(), [](double v) { return v != 0; });
    // Without a non-zero value, premier would be the end iterator, and the lines below index and
    // dereference it.
    ASSERT_NE(premier, newton.end());
    const std::string jour = dates_[static_cast<std::size_t>(premier - newton.begin())];
    // Dates written year, month, day with leading zeros sort as text in calendar order, so plain
    // string comparison is enough.
    EXPECT_TRUE(jour >= "2022-08-01" && jour <= "2022-08-31") << jour;
    // Exact equality is meant: the estimate is repeated day after day, not recomputed with small
    // differences.
    for (auto it = premier; it != newton.end(); ++it) EXPECT_EQ(*it, *premier);
    EXPECT_GT(*premier, 40.0);
    EXPECT_LT(*premier, 100.0);
}

TEST_F(SaisonFruit, FullBloomByBBCHFallsWithinTwoDaysOfFullBloomByDegreeDays) {
    qel_saison::TableCSV dj, bbch;
    ASSERT_EQ(Lancer(Run("clsPhénoMcIntoshDJ", "VimboPhénoMcIntoshDJ", "journalier.csv"), dj), 0);
    // The stage, delay, position and time zone are single values rather than columns of the file,
    // so they are passed with --arg.
    ASSERT_EQ(Lancer(Run("clsPhénoMcIntoshBBCH", "VimboPhénoMcIntoshBBCH", "horaire_mars.csv",
                         {"--arg", "stadeBBCH=intBBCH_00", "--arg", "délaiTransplant=0", "--arg",
                          "latitude=42.44", "--arg", "longitude=-76.25", "--arg", "fuseauHoraire=-5"}),
                     bbch),
              0);
    const auto cumul = Colonne(dj, "outputDegJourCumul");
    const auto reprod = Colonne(bbch, "outputReprod");
    // Both series must have one element per calendar day from 1 March; only then does the same
    // index mean the same day, and only then can the two positions be subtracted.
    ASSERT_EQ(cumul.size(), dates_.size());
    ASSERT_EQ(reprod.size(), dates_.size()) << "one BBCH element per calendar day";
    for (std::size_t k = 1; k < reprod.size(); ++k) EXPECT_GE(reprod[k], reprod[k - 1]);
    // If the threshold is never reached, the result is the series' length, one past the last day;
    // the ASSERT_LT checks below catch that before it is used as an index.
    const auto jourDJ =
        std::find_if(cumul.begin(), cumul.end(), [](double v) { return v >= 255; }) - cumul.begin();
    // The comparison is >= rather than ==, because the daily stage may step over 65 without
    // landing on it.
    const auto jourBBCH =
        std::find_if(reprod.begin(), reprod.end(), [](double v) { return v >= 65; }) - reprod.begin();
    ASSERT_LT(static_cast<std::size_t>(jourDJ), dates_.size());
    ASSERT_LT(static_cast<std::size_t>(jourBBCH), dates_.size());
    // The difference is signed, so either method may come first: positions 70 and 72 pass, 70 and
    // 73 fail.
    EXPECT_LE(std::abs(jourDJ - jourBBCH), 2) << "DJ " << dates_[static_cast<std::size_t>(jourDJ)]
                                              << ", BBCH " << dates_[static_cast<std::size_t>(jourBBCH)];
    const auto dateReprod = bbch.Colonne("outputDateReprod");
    EXPECT_EQ(bbch.lignes[static_cast<std::size_t>(jourBBCH)][static_cast<std::size_t>(dateReprod)],
              dates_[static_cast<std::size_t>(jourBBCH)] + "T00:00:00")
        << "65 is dated on the day it is reached";
    EXPECT_EQ(reprod.back(), 71.0) << "fruit set by the end of the season";
    EXPECT_EQ(Colonne(bbch, "outputVeg").front(), -1.0) << "no McIntosh stage on the vegetative track";
}

}  // namespace
