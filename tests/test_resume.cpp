// The season's summary in its two forms: the terminal's in readable names and rounded numbers,
// the JSON one with the technical names, both saying the same; and the options that choose it.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "dossier_temporaire.hpp"
#include "saison_test.hpp"
#include "vimbo_test.hpp"

namespace {

class Résumé : public AvecDossierTemporaire {};

}  // namespace

TEST_F(Résumé, TheTerminalReadsInWordsAndTheJsonCarriesTheNames) {
    for (const std::string langue : {"fr", "en"}) {
        SCOPED_TRACE(langue);
        const std::vector<std::string> base{
            "season", saison_test::FichierStation(), "--no-html", "--force", "--lang", langue,
            "--out",  (dossier / langue).string()};
        auto texte = vimbo_test::Lancer(base);
        auto avecJson = base;
        avecJson.push_back("--json");
        const auto machine = vimbo_test::Lancer(avecJson);
        ASSERT_EQ(texte.code, 0) << texte.erreurs;
        ASSERT_EQ(machine.code, 0) << machine.erreurs;
        // no class, method or output name, and no float noise, in the terminal's form
        for (const char* technique : {"cls", "Vimbo", "output"})
            EXPECT_EQ(texte.sortie.find(technique), std::string::npos) << technique;
        const auto chiffre = [&](std::size_t i) {
            return i < texte.sortie.size() && std::isdigit(static_cast<unsigned char>(texte.sortie[i]));
        };
        for (std::size_t i = 1; i < texte.sortie.size(); ++i)
            if (texte.sortie[i] == '.' && chiffre(i - 1) && chiffre(i + 1) && chiffre(i + 2))
                ADD_FAILURE() << "float noise: " << texte.sortie.substr(i - 1, 12);
        // the machine form: one document (a line), names and values as the text gives them
        ASSERT_EQ(machine.sortie.find('\n'), machine.sortie.size() - 1);
        const auto j = nlohmann::json::parse(machine.sortie);
        EXPECT_EQ(j["language"], langue);
        std::size_t stades = 0, jours = 0, lancés = 0;
        for (const auto& classe : j["classes"]) {
            EXPECT_TRUE(classe["class"].get<std::string>().starts_with("cls"));
            EXPECT_NE(texte.sortie.find(classe["subject"].get<std::string>().substr(1)), std::string::npos)
                << classe["subject"];
            for (const auto& calcul : classe["computations"]) {
                EXPECT_TRUE(calcul["method"].get<std::string>().starts_with("Vimbo"));
                if (!calcul["ran"]) {
                    EXPECT_NE(texte.sortie.find(calcul["state"].get<std::string>()), std::string::npos);
                    continue;
                }
                ++lancés;
                for (const auto& série : calcul.value("series", nlohmann::json::array())) {
                    EXPECT_TRUE(série["output"].get<std::string>().starts_with("output"));
                    for (const auto& st : série.value("stages", nlohmann::json::array())) {
                        ++stades;
                        // the stage's line in the text ends with the day the JSON gives
                        const std::string jour = st["reached"].is_null()
                                                     ? (langue == "fr" ? "non atteint" : "not reached")
                                                     : st["reached"].get<std::string>();
                        EXPECT_NE(texte.sortie.find(st["name"].get<std::string>()), std::string::npos);
                        EXPECT_NE(texte.sortie.find(jour), std::string::npos) << st;
                    }
                    for (const auto& d : série.value("days", nlohmann::json::array())) {
                        ++jours;
                        EXPECT_TRUE(d["days"].is_number_unsigned()) << d;
                    }
                }
                for (const auto& p : calcul.value("periods", nlohmann::json::array())) {
                    // rounded as the text rounds them: whole hours, tenths of °C and mm
                    EXPECT_TRUE(p["wet_hours"].is_number_integer()) << p;
                    const std::string ligne = p["start"].get<std::string>().replace(10, 1, " ");
                    EXPECT_NE(texte.sortie.find(ligne), std::string::npos) << ligne;
                }
            }
        }
        EXPECT_GT(stades, 40u);
        EXPECT_GT(jours, 10u);
        EXPECT_GT(lancés, 20u);
    }
}

TEST_F(Résumé, JsonOfSeveralStationsIsOneLineEachAndRefusedWithEvents) {
    const auto r = vimbo_test::Lancer(
        {"season", saison_test::FichierStation(), "--json", "--events", "--out", dossier.string()});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.sortie, "");
    EXPECT_NE(r.erreurs.find("--json"), std::string::npos);

    // two stations: a JSON document per line, and no "file → folder" lines among them
    const auto d = dossier / "stations";
    std::filesystem::create_directories(d);
    std::filesystem::copy_file(saison_test::FichierStation(), d / "a.csv");
    std::filesystem::copy_file(saison_test::FichierStation(), d / "b.csv");
    const auto deux = vimbo_test::Lancer({"season", d.string(), "--json", "--no-html", "--out",
                                          (dossier / "sorties").string(), "--jobs", "2"});
    ASSERT_EQ(deux.code, 0) << deux.erreurs;
    std::istringstream lignes(deux.sortie);
    std::vector<std::string> stations;
    for (std::string l; std::getline(lignes, l);) stations.push_back(nlohmann::json::parse(l)["station"]);
    EXPECT_EQ(stations, (std::vector<std::string>{"a", "b"}));
}
