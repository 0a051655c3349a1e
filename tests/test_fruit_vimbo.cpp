// The four fruit and phenology classes in the type library, and `vimbo run` on the bundled
// Ithaca 2022 season: each computation's outputs, and BBCH full bloom (65) against the day the
// McIntosh bud-stage degree-days reach 255.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "saison/csv.hpp"
#include "frame/registre.hpp"

using namespace QEL_Vimbo10;
namespace fs = std::filesystem;

namespace {

TEST(FruitRegistre, MembresEnOrdre) {
    struct Cas {
        const char* classe;
        std::vector<std::string> membres;
        const char* calcul;
        std::vector<std::string> paramètres;
    };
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
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->interface, std::string("_") + c.classe);
        std::vector<std::string> noms;
        for (const auto& m : d->membres) noms.push_back(m.nom);
        EXPECT_EQ(noms, c.membres);
        std::vector<std::string> paramètres;
        for (const auto& p : d->Membre(c.calcul)->paramètres) paramètres.push_back(p.nom);
        EXPECT_EQ(paramètres, c.paramètres);
    }
    const DescriptionMembre* bbch =
        Registre::Instance().Trouver("clsPhénoMcIntoshBBCH")->Membre("VimboPhénoMcIntoshBBCH");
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
    static void SetUpTestSuite() {
        std::string modèle = (fs::temp_directory_path() / "qel_fruit_XXXXXX").string();
        ASSERT_NE(mkdtemp(modèle.data()), nullptr);
        dossier_ = modèle;
        const vimbo::TableCSV t =
            vimbo::LireFichierCSV(std::string(QEL_DONNEES) + "/NY_Ithaca_13_E-2022-hourly.csv");
        const auto col = [&](const char* n) { return static_cast<std::size_t>(t.Colonne(n)); };
        // The hourly rows from 1 August (scald) and from 1 March (BBCH), as they are.
        std::ofstream août(dossier_ / "horaire_aout.csv"), mars(dossier_ / "horaire_mars.csv");
        const std::string entête = "codeDonnée,dateHeure,températureMoyAir,températureSol5cm\n";
        août << entête;
        mars << entête;
        // Calendar days from 1 March: max, min, rain total, radiation in MJ/m² (hourly means × 3600 s).
        std::map<std::string, std::array<double, 4>> jours;
        for (const auto& l : t.lignes) {
            const std::string date = l[col("dateHeure")].substr(0, 10);
            const std::string ligne = vimbo::CelluleCSV(l[col("codeDonnée")]) + "," + l[col("dateHeure")] +
                                      "," + l[col("températureMoyAir")] + "," + l[col("températureSol5cm")] +
                                      "\n";
            if (date >= "2022-08-01")
                août << ligne, ++heuresAoût_, froidesAoût_ += std::stod(l[col("températureMoyAir")]) < 10;
            if (date < "2022-03-01") continue;
            mars << ligne;
            auto [it, nouveau] = jours.try_emplace(date, std::array<double, 4>{-99, 99, 0, 0});
            auto& j = it->second;
            j[0] = std::max(j[0], std::stod(l[col("températureMaxAir")]));
            j[1] = std::min(j[1], std::stod(l[col("températureMinAir")]));
            j[2] += std::stod(l[col("précipitations")]);
            j[3] += std::stod(l[col("radiationSolaire")]) * 3600 / 1e6;
        }
        std::ofstream journalier(dossier_ / "journalier.csv");
        journalier << "jour,températureMaxAir,températureMinAir,précipitations,radiationSolaire\n";
        for (const auto& [date, j] : jours) {
            journalier << date << "," << j[0] << "," << j[1] << "," << j[2] << "," << j[3] << "\n";
            dates_.push_back(date);
        }
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(dossier_, ec);
    }

    // Runs vimbo, returns its exit status and its standard output read as CSV.
    static int Lancer(const std::string& arguments, vimbo::TableCSV& sortie) {
        const std::string commande = std::string("\"") + QEL_VIMBO + "\" " + arguments + " 2>/dev/null";
        FILE* p = popen(commande.c_str(), "r");
        if (!p) return -1;
        std::string texte;
        std::array<char, 4096> tampon;
        while (std::size_t n = fread(tampon.data(), 1, tampon.size(), p)) texte.append(tampon.data(), n);
        const int statut = pclose(p);
        sortie = vimbo::LireCSV(texte, "vimbo");
        return WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
    }
    static std::string Fichier(const char* nom) { return "--input \"" + (dossier_ / nom).string() + "\""; }
    static std::vector<double> Colonne(const vimbo::TableCSV& t, const char* nom) {
        std::vector<double> v;
        const long c = t.Colonne(nom);
        if (c < 0) return v;
        for (const auto& l : t.lignes) v.push_back(std::stod(l[static_cast<std::size_t>(c)]));
        return v;
    }

    static inline fs::path dossier_;
    static inline std::vector<std::string> dates_;
    static inline int heuresAoût_ = 0, froidesAoût_ = 0;
};

TEST_F(SaisonFruit, Echaudure) {
    vimbo::TableCSV t;
    ASSERT_EQ(Lancer("run clsÉchaudureSuperficiel VimboÉchaudure " + Fichier("horaire_aout.csv"), t), 0);
    const auto totaux = Colonne(t, "outputNbHresTempInf10Cumulé");
    ASSERT_EQ(totaux.size(), 153u) << "1 August to 31 December";
    for (std::size_t k = 1; k < totaux.size(); ++k) EXPECT_GE(totaux[k], totaux[k - 1]);
    EXPECT_EQ(totaux.back(), froidesAoût_);
    EXPECT_EQ(t.lignes.front()[static_cast<std::size_t>(t.Colonne("outputLaDate"))], "2022-08-01T00:00:00");
}

TEST_F(SaisonFruit, Brunissement) {
    vimbo::TableCSV t;
    ASSERT_EQ(Lancer("run clsBrunisVasculaire VimboBrunisVasculaire " + Fichier("journalier.csv"), t), 0);
    const auto indice = Colonne(t, "outputIndiceBrunis");
    ASSERT_EQ(indice.size(), dates_.size());
    EXPECT_EQ(indice.front(), 100.0);
    EXPECT_LT(indice.back(), 100.0) << "the browning phase starts within the season";
    for (std::size_t k = 1; k < indice.size(); ++k) EXPECT_LE(indice[k], indice[k - 1]);
}

TEST_F(SaisonFruit, Fermete) {
    vimbo::TableCSV t;
    ASSERT_EQ(Lancer("run clsFermetéMcIntosh VimboFermetéMcIntosh " + Fichier("journalier.csv"), t), 0);
    const auto newton = Colonne(t, "outputNewton");
    ASSERT_EQ(newton.size(), dates_.size());
    // Zero until day 91 after full bloom (about mid-August), then one constant estimate.
    const auto premier = std::find_if(newton.begin(), newton.end(), [](double v) { return v != 0; });
    ASSERT_NE(premier, newton.end());
    const std::string jour = dates_[static_cast<std::size_t>(premier - newton.begin())];
    EXPECT_TRUE(jour >= "2022-08-01" && jour <= "2022-08-31") << jour;
    for (auto it = premier; it != newton.end(); ++it) EXPECT_EQ(*it, *premier);
    EXPECT_GT(*premier, 40.0);
    EXPECT_LT(*premier, 100.0);
}

TEST_F(SaisonFruit, PleineFloraisonBBCHetDegJour) {
    vimbo::TableCSV dj, bbch;
    ASSERT_EQ(Lancer("run clsPhénoMcIntoshDJ VimboPhénoMcIntoshDJ " + Fichier("journalier.csv"), dj), 0);
    ASSERT_EQ(Lancer("run clsPhénoMcIntoshBBCH VimboPhénoMcIntoshBBCH " + Fichier("horaire_mars.csv") +
                         " --arg stadeBBCH=intBBCH_00 --arg délaiTransplant=0 --arg latitude=42.44"
                         " --arg longitude=-76.25 --arg fuseauHoraire=-5",
                     bbch),
              0);
    const auto cumul = Colonne(dj, "outputDegJourCumul");
    const auto reprod = Colonne(bbch, "outputReprod");
    ASSERT_EQ(cumul.size(), dates_.size());
    ASSERT_EQ(reprod.size(), dates_.size()) << "one BBCH element per calendar day";
    for (std::size_t k = 1; k < reprod.size(); ++k) EXPECT_GE(reprod[k], reprod[k - 1]);
    const auto jourDJ =
        std::find_if(cumul.begin(), cumul.end(), [](double v) { return v >= 255; }) - cumul.begin();
    const auto jourBBCH =
        std::find_if(reprod.begin(), reprod.end(), [](double v) { return v >= 65; }) - reprod.begin();
    ASSERT_LT(static_cast<std::size_t>(jourDJ), dates_.size());
    ASSERT_LT(static_cast<std::size_t>(jourBBCH), dates_.size());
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
