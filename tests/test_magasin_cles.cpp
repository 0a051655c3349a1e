// The keys of the stored events: an event's id, named after the station's id, from one computation
// to the next; a station's display name in none of them; and a store of the earlier keying (keys
// of the store's own, rows naming the station by its display name) brought to them in place,
// its next computation of the same data finding nothing new, changed or withdrawn.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "saison/magasin.hpp"
#include "tests/dossier_temporaire.hpp"
#include "tests/vimbo_test.hpp"

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace qel_saison;

namespace {

// The bundled season's rows [début, fin) as a file; `chaud` a forecast warmer and wetter than
// what came, so that the risk of its days is not the observed one.
std::string rangées(std::size_t début, std::size_t fin, bool chaud = false) {
    std::ifstream f(std::string(QEL_DONNEES) + "/NY_Ithaca_13_E-2022-hourly.csv");
    std::string l, t;
    std::getline(f, l);
    t = l + "\n";
    for (std::size_t k = 0; std::getline(f, l) && k < fin; ++k) {
        if (k < début) continue;
        if (chaud) {
            std::vector<std::string> c;
            std::size_t p = 0;
            for (std::size_t q; (q = l.find(',', p)) != std::string::npos; p = q + 1)
                c.push_back(l.substr(p, q - p));
            c.push_back(l.substr(p));
            for (std::size_t i = 1; i <= 3; ++i)
                if (!c[i].empty()) c[i] = std::to_string(std::stod(c[i]) + 6);
            if (!c[4].empty()) c[4] = "98";
            if (!c[5].empty()) c[5] = std::to_string(std::stod(c[5]) + 0.8);
            l.clear();
            for (std::size_t i = 0; i < c.size(); ++i) l += (i ? "," : "") + c[i];
        }
        t += l + "\n";
    }
    return t;
}

void sql(const fs::path& base, const std::string& texte) {
    sqlite3* b = nullptr;
    ASSERT_EQ(sqlite3_open(base.c_str(), &b), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(b, texte.c_str(), nullptr, nullptr, &message), SQLITE_OK)
        << (message ? message : "") << "\n"
        << texte;
    sqlite3_free(message);
    sqlite3_close(b);
}

// An event as the earlier keying stored it: its key the store's own (class, method, kind, and the
// stage's label, the infection's start, or the risk day with its class's label), its row naming
// the station by its display name.
std::pair<std::string, std::string> àLAncienne(const std::string& id, const std::string& nom,
                                               const std::string& contenu) {
    const json e = json::parse(contenu);
    const std::string genre = e["kind"], étiquette = e["label"], début = e["start"];
    std::string clé = id + "/" + e["class"].get<std::string>() + "/" + e["method"].get<std::string>() + "/";
    if (genre == "stage")
        clé += "stage/" + étiquette;
    else if (genre == "infection")
        clé += "infection/" + début.substr(0, 16);
    else
        clé += "risk/" + début.substr(0, 10) + "/" + étiquette;
    std::string c = contenu;
    std::string préfixe = ChaîneJSON(nom + "|");
    préfixe.pop_back();  // (its closing quote)
    const auto remplacer = [&](const std::string& a, const std::string& b) {
        if (const auto p = c.find(a); p != std::string::npos) c.replace(p, a.size(), b);
    };
    remplacer(",\"station\":" + ChaîneJSON(id) + ",", ",\"station\":" + ChaîneJSON(nom) + ",");
    remplacer(",\"id\":\"" + id + "|", ",\"id\":" + préfixe);
    remplacer(",\"period\":\"" + id + "|", ",\"period\":" + préfixe);
    return {clé, c};
}

std::vector<std::pair<std::string, std::string>> àLAncienne(const std::string& id, const std::string& nom,
                                                            const RésultatStation& r) {
    // a key that came again in one season numbered, in date order
    std::vector<std::pair<std::string, std::string>> v;
    std::map<std::string, int> fois;
    for (const auto& [clé, contenu] : r.événements) {
        v.push_back(àLAncienne(id, nom, contenu));
        if (const int n = ++fois[v.back().first]; n > 1) v.back().first += "#" + std::to_string(n);
    }
    return v;
}

std::map<std::string, ÉvénementSuivi> parClé(Magasin& m, const std::string& id) {
    std::map<std::string, ÉvénementSuivi> r;
    for (auto& e : m.Événements(id, 0)) r[e.clé] = e;
    return r;
}

}  // namespace

TEST(MagasinClés, LIdDeLÉvénementSaClasseDeRisqueChangéeUnChangementEtUnMagasinÀLAncienneMigré) {
    DossierTemporaire d;
    const fs::path données = d.Chemin() / "store", base = données / "vimbo.sqlite";
    // a display name that a JSON string escapes and that holds the ids' separator
    const std::string nom = "Verger \"du haut\" | nord";
    FicheStation f;
    f.id = "verger";
    f.nom = nom;
    // mid-May, a warm and wet forecast, then the hours that came instead
    const std::size_t jusquÀ = 3332;
    auto m = OuvrirMagasin(données);
    m->AjouterStation(f);
    IngérerTexte(*m, f, rangées(0, jusquÀ), "obs.csv", false, 1000);
    IngérerTexte(*m, f, rangées(jusquÀ, jusquÀ + 72, true), "prev.csv", true, 1000);
    RésultatStation r1, r2;
    Actualiser(*m, f, r1, 1000);
    IngérerTexte(*m, f, rangées(jusquÀ, jusquÀ + 72), "obs2.csv", false, 2000);
    Actualiser(*m, f, r2, 2000);
    ASSERT_TRUE(r2.erreur.empty()) << r2.erreur;

    // every key is the event's id, named after the station's id
    std::map<std::string, std::string> avant(r1.événements.begin(), r1.événements.end());
    for (const auto& [clé, contenu] : r2.événements) {
        const json e = json::parse(contenu);
        EXPECT_EQ(clé, e["id"]);
        EXPECT_EQ(e["station"], "verger");
        EXPECT_THAT(clé, ::testing::StartsWith("verger|"));
    }
    // a risk day the forecast put in one class and the hours in another: one event, changed
    std::set<std::string> reclassés;
    for (const auto& [clé, contenu] : r2.événements)
        if (const auto a = avant.find(clé); a != avant.end() && json::parse(contenu)["kind"] == "risk" &&
                                            json::parse(contenu)["label"] != json::parse(a->second)["label"])
            reclassés.insert(clé);
    ASSERT_FALSE(reclassés.empty()) << "the fixture should move a risk day to another class";
    const auto stockés = parClé(*m, "verger");
    for (const auto& clé : reclassés) {
        EXPECT_EQ(stockés.at(clé).état, "changed") << clé;
        EXPECT_LT(stockés.at(clé).premièreVue, stockés.at(clé).dernierChangement) << clé;
    }
    const auto rowsNouvelles = stockés;

    // The same two recordings as the earlier keying made them, in a store of its version.
    sql(base, "DELETE FROM evenements");
    m->EnregistrerÉvénements("verger", àLAncienne("verger", nom, r1), 1000);
    m->EnregistrerÉvénements("verger", àLAncienne("verger", nom, r2), 2000);
    const auto anciens = parClé(*m, "verger");
    std::size_t retirésAvant = 0;
    for (const auto& [clé, e] : anciens) retirésAvant += e.état == "withdrawn";
    ASSERT_GE(retirésAvant, reclassés.size());  // each class left is a key withdrawn
    // two stages of one class share a label: the earlier keys numbered the second
    ASSERT_TRUE(std::any_of(anciens.begin(), anciens.end(),
                            [](const auto& e) { return e.first.find('#') != std::string::npos; }));
    m.reset();
    sql(base,
        "INSERT INTO stations(id, nom, site, horloge, unites, format, encodage, heure_debut, combler, "
        "colonnes, langue, scenario, biofix, arguments) VALUES ('autre', '', '', '', 'metric', 'auto', "
        "'utf-8', 0, 0, '[]', 'fr', 1, '[]', '[]');"
        "INSERT INTO evenements VALUES ('autre', 'autre/x/y/stage/z', 'not an event', 'new', 5, 5);"
        "ALTER TABLE stations DROP COLUMN generation; DROP TABLE generation_stations; PRAGMA user_version=2");

    m = OuvrirMagasin(données);
    {
        const auto migrés = parClé(*m, "verger");
        // the stored events are those the new keying recorded, row for row, in the same states
        EXPECT_EQ(migrés.size(), rowsNouvelles.size());
        EXPECT_EQ(migrés.size(), anciens.size() - reclassés.size());
        for (const auto& [clé, e] : rowsNouvelles) {
            const auto i = migrés.find(clé);
            ASSERT_NE(i, migrés.end()) << clé;
            EXPECT_EQ(i->second.contenu, e.contenu) << clé;
            EXPECT_EQ(i->second.état, e.état) << clé;
        }
        // a reclassed day first seen when its first class was, changed when its second came
        for (const auto& clé : reclassés) {
            const auto ancien = àLAncienne("verger", nom, avant.at(clé)).first;
            EXPECT_EQ(migrés.at(clé).premièreVue, anciens.at(ancien).premièreVue) << clé;
        }
        // a row that is no event of ours keeps its key and its row
        const auto autre = m->Événements("autre", 0);
        ASSERT_EQ(autre.size(), 1u);
        EXPECT_EQ(autre[0].clé, "autre/x/y/stage/z");
        EXPECT_EQ(autre[0].contenu, "not an event");
    }
    RésultatStation r3;
    const ChangementsÉvénements c3 = Actualiser(*m, *m->Station("verger"), r3, 3000);
    EXPECT_EQ(c3.nouveaux, 0u);
    EXPECT_EQ(c3.changés, 0u);
    EXPECT_EQ(c3.retirés, 0u);

    // another display name: the page shows it, the events stay as they were
    m.reset();
    const auto set =
        vimbo_test::Lancer({"station", "set", "verger", "--name", "Le verger", "--data", données.string()});
    ASSERT_EQ(set.code, 0) << set.erreurs;
    m = OuvrirMagasin(données);
    const auto g = *m->Station("verger");
    RésultatStation r4;
    const ChangementsÉvénements c4 = Actualiser(*m, g, r4, 4000);
    EXPECT_EQ(c4.nouveaux + c4.changés + c4.retirés, 0u);
    EXPECT_EQ(r4.événements, r3.événements);
    EXPECT_THAT(r4.fichiers["rapport.html"], ::testing::HasSubstr("Le verger"));
    EXPECT_THAT(r4.fichiers["events.csv"], ::testing::Not(::testing::HasSubstr("Le verger")));
}
