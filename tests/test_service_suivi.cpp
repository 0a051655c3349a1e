// A running vimbo serve and the commands run beside it on the same store: what vimbo ingest,
// forecast and station add, set and remove change is served within a few seconds without a
// restart, each station's files equal to its season computed from the store; the events the
// commands recorded are neither recorded again nor lost to the webhooks; and a command's ingest
// and the service's at the same moment both stored, or the service's clearly refused.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "saison/magasin.hpp"
#include "tests/dossier_temporaire.hpp"
#include "tests/service_lance.hpp"

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace qel_saison;
using vimbo_test::ServiceLancé;

namespace {

const std::string jeton = "jeton-d-essai-0123456789";

std::vector<std::string> lignesSaison() {
    std::ifstream f(std::string(QEL_DONNEES) + "/NY_Ithaca_13_E-2022-hourly.csv");
    std::vector<std::string> v;
    for (std::string l; std::getline(f, l);) v.push_back(l + "\n");
    return v;
}

// The rows [début, fin) of the bundled season (the header before them), as a file of the folder.
std::string fichier(const DossierTemporaire& d, const std::string& nom, std::size_t début, std::size_t fin) {
    static const std::vector<std::string> l = lignesSaison();
    std::string t = l[0];
    for (std::size_t k = début + 1; k <= fin && k < l.size(); ++k) t += l[k];
    return d.Fichier(nom, t);
}

using Sortie = vimbo_test::SortieProgramme;
Sortie vimbo(const std::vector<std::string>& arguments) {
    return vimbo_test::LancerProgramme(arguments, true);
}

// Whether the condition came true within 20 s, asked every 100 ms.
bool dansLes20s(const std::function<bool()>& condition) {
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < fin) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return condition();
}

std::string corps(httplib::Client& c, const std::string& chemin, int* statut = nullptr) {
    const auto r = c.Get(chemin);
    if (statut) *statut = r ? r->status : -1;
    return r && r->status == 200 ? r->body : std::string();
}

// The station's season as the store gives it now, its CSV files by name: what the service should
// serve.
using Fichiers = std::map<std::string, std::string>;
Fichiers saisonDuMagasin(const fs::path& données, const std::string& id) {
    const auto m = OuvrirMagasin(données);
    const auto f = m->Station(id);
    Fichiers r = f ? Calculer(*m, *f).fichiers : Fichiers{};
    r.erase("rapport.html");
    return r;
}

// key → (last change, state) of the station's stored events
std::map<std::string, std::pair<int64_t, std::string>> événements(const fs::path& données,
                                                                  const std::string& id) {
    std::map<std::string, std::pair<int64_t, std::string>> r;
    for (const auto& e : OuvrirMagasin(données)->Événements(id, 0)) r[e.clé] = {e.dernierChangement, e.état};
    return r;
}

}  // namespace

TEST(ServiceSuivi, CeQueLesCommandesChangentÀCôtéEstServiSansRedémarrer) {
    // the webhooks' receiver on the loopback
    httplib::Server récepteur;
    std::mutex verrou;
    std::multiset<std::string> livrés;  // station, key and last change of each event delivered
    récepteur.Post("/crochet", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard l(verrou);
        for (const auto& e : json::parse(req.body))
            livrés.insert(e["station"].get<std::string>() + " " + e["key"].get<std::string>() + " " +
                          e["last_changed"].get<std::string>());
        res.status = 200;
    });
    const int port = récepteur.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread écoute([&] { récepteur.listen_after_bind(); });

    DossierTemporaire d;
    const fs::path données = d.Chemin() / "store";
    const std::string data = données.string();
    ASSERT_EQ(vimbo({"station", "add", "a", "--data", data}).code, 0);
    ASSERT_EQ(vimbo({"ingest", "a", fichier(d, "a0.csv", 0, 3000), "--data", data}).code, 0);
    const std::string jetons = d.Fichier("jetons", jeton + "\n");
    ServiceLancé service(données, d.Chemin(),
                         {"--token-file", jetons, "--quiet", "--webhook",
                          "http://127.0.0.1:" + std::to_string(port) + "/crochet"});
    httplib::Client c = service.Client();
    const auto servieÀJour = [&](const std::string& id) {
        return dansLes20s([&] {
            const Fichiers attendus = saisonDuMagasin(données, id);
            for (const auto& [nom, texte] : attendus)
                if (corps(c, "/stations/" + id + "/" + nom) != texte) return false;
            int statut = 0;
            corps(c, "/stations/" + id + "/events.csv", &statut);
            return !attendus.empty() || statut == 404;
        });
    };
    ASSERT_TRUE(servieÀJour("a"));
    const auto auDémarrage = événements(données, "a");

    // hours ingested by the command: served, their events recorded once (by the command) and
    // each given to the webhook once
    Sortie s = vimbo({"ingest", "a", fichier(d, "a1.csv", 3000, 3400), "--data", data});
    ASSERT_EQ(s.code, 0) << s.texte;
    const auto aprèsCommande = événements(données, "a");
    ASSERT_NE(aprèsCommande, auDémarrage);
    EXPECT_TRUE(servieÀJour("a"));
    std::multiset<std::string> attendus;
    for (const auto& [clé, e] : aprèsCommande)
        if (!auDémarrage.count(clé) || auDémarrage.at(clé) != e)
            attendus.insert("a " + clé + " " + TexteInstant(e.first));
    EXPECT_TRUE(dansLes20s([&] {
        std::lock_guard l(verrou);
        return livrés == attendus;
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(événements(données, "a"), aprèsCommande) << "the service recorded the events again";
    {
        std::lock_guard l(verrou);
        EXPECT_EQ(livrés, attendus);
    }
    const json depuisService = json::parse(corps(c, "/api/v1/stations/a/events?since=0"));
    EXPECT_EQ(depuisService["events"].size(), aprèsCommande.size());
    EXPECT_THAT(corps(c, "/stations/a/events.atom"), ::testing::HasSubstr("urn:vimbo:event:a%7C"));

    // a station added and fed by the commands: served, on the index
    ASSERT_EQ(vimbo({"station", "add", "b", "--data", data}).code, 0);
    ASSERT_EQ(vimbo({"ingest", "b", fichier(d, "b0.csv", 0, 3200), "--data", data}).code, 0);
    EXPECT_TRUE(servieÀJour("b"));
    EXPECT_THAT(corps(c, "/"), ::testing::HasSubstr("stations/b/rapport.html"));

    // another display name: on the index and the station's entry, no event changed
    ASSERT_EQ(vimbo({"station", "set", "a", "--name", "Verger nord", "--data", data}).code, 0);
    EXPECT_TRUE(dansLes20s([&] { return corps(c, "/").find("Verger nord") != std::string::npos; }));
    EXPECT_EQ(json::parse(corps(c, "/api/v1/stations/a"))["name"], "Verger nord");
    EXPECT_EQ(événements(données, "a"), aprèsCommande);

    // a forecast stored by the command: the season served with it
    const Fichiers sansPrévision = saisonDuMagasin(données, "a");
    ASSERT_EQ(vimbo({"forecast", "a", fichier(d, "prevision.csv", 3400, 3472), "--data", data}).code, 0);
    EXPECT_NE(saisonDuMagasin(données, "a"), sansPrévision);
    EXPECT_TRUE(servieÀJour("a"));

    // a station removed: 404 everywhere, gone from the index and the feed of all
    ASSERT_EQ(vimbo({"station", "remove", "b", "--data", data}).code, 0);
    int statut = 0;
    EXPECT_TRUE(dansLes20s([&] {
        corps(c, "/api/v1/stations/b", &statut);
        return statut == 404;
    }));
    corps(c, "/stations/b/", &statut);
    EXPECT_EQ(statut, 404);
    corps(c, "/stations/b/events.atom", &statut);
    EXPECT_EQ(statut, 404);
    EXPECT_THAT(corps(c, "/"), ::testing::Not(::testing::HasSubstr("stations/b/")));
    EXPECT_THAT(corps(c, "/events.atom"), ::testing::Not(::testing::HasSubstr("/stations/b/")));
    EXPECT_THAT(corps(c, "/events.atom"), ::testing::HasSubstr("/stations/a/"));

    // The command and the service ingesting at the same moment, into one station and into two:
    // every file answered as stored is stored whole; the service's may be refused as busy (409,
    // 503), never with the store's "locked".
    ASSERT_EQ(vimbo({"station", "add", "c", "--data", data}).code, 0);
    std::size_t fin = 3400;
    std::map<std::string, std::size_t> attenduesParStation{{"a", 0}, {"c", 0}};
    for (int k = 0; k < 6; ++k) {
        const std::string cible = k % 2 ? "a" : "c";
        const std::size_t début = fin;
        fin += 48;
        const std::string parCommande = fichier(d, "cmd-" + std::to_string(k) + ".csv", début, début + 24);
        std::ifstream f(fichier(d, "http-" + std::to_string(k) + ".csv", début + 24, fin));
        const std::string parService((std::istreambuf_iterator<char>(f)), {});
        Sortie commande;
        std::thread t([&] { commande = vimbo({"ingest", "a", parCommande, "--data", data}); });
        const auto r =
            c.Post("/api/v1/stations/" + cible + "/observations?name=http-" + std::to_string(k) + ".csv",
                   {{"Authorization", "Bearer " + jeton}}, parService, "text/csv");
        t.join();
        EXPECT_EQ(commande.code, 0) << commande.texte;
        EXPECT_THAT(commande.texte, ::testing::Not(::testing::HasSubstr("locked")));
        attenduesParStation["a"] += 24;
        ASSERT_TRUE(r);
        EXPECT_TRUE(r->status == 200 || r->status == 409 || r->status == 503) << r->status << " " << r->body;
        EXPECT_THAT(r->body, ::testing::Not(::testing::HasSubstr("locked")));
        if (r->status == 200) attenduesParStation[cible] += 24;
    }
    {
        const auto m = OuvrirMagasin(données);
        EXPECT_EQ(m->Observations("a").size(), 3400u + attenduesParStation["a"]);
        EXPECT_EQ(m->Observations("c").size(), attenduesParStation["c"]);
    }
    EXPECT_TRUE(servieÀJour("a"));
    EXPECT_TRUE(servieÀJour("c"));
    EXPECT_EQ(service.Arrêter(), 0);
    EXPECT_THAT(service.Journal(), ::testing::Not(::testing::HasSubstr("locked")));
    récepteur.stop();
    écoute.join();
}
