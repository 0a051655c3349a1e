// vimbo serve as a user and a logger meet it: a real process on a free loopback port over a
// temporary store, real HTTP requests. The bundled season fed in steps to three stations, each
// step's served files equal to `vimbo season --today` on the same data and its events?since=
// exactly what changed; the service killed at random moments of a stream of ingests; and a table
// of bad requests, each refused with a JSON error, nothing stored, the service still answering.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "saison/magasin.hpp"
#include "saison/texte.hpp"
#include "tests/dossier_temporaire.hpp"
#include "tests/service_lance.hpp"
#include "tests/vimbo_test.hpp"

namespace fs = std::filesystem;
using json = nlohmann::json;
using vimbo_test::Connexion;
using vimbo_test::Lancer;
using vimbo_test::ServiceLancé;

namespace {

const std::string saisonFichier = std::string(QEL_DONNEES) + "/NY_Ithaca_13_E-2022-hourly.csv";
const std::string jeton = "jeton-d-essai-0123456789";

struct Saison {
    std::string entête;
    std::vector<std::string> lignes;  // each with its line end
};

Saison lireSaison() {
    std::ifstream f(saisonFichier);
    Saison s;
    std::string l;
    std::getline(f, l);
    s.entête = l + "\n";
    while (std::getline(f, l)) s.lignes.push_back(l + "\n");
    return s;
}

std::string texte(const Saison& s, std::size_t début, std::size_t fin) {
    std::string t = s.entête;
    for (std::size_t k = début; k < std::min(fin, s.lignes.size()); ++k) t += s.lignes[k];
    return t;
}

using Sortie = vimbo_test::SortieProgramme;  // a process's exit status and standard output

// vimbo season's text with the bundled file's station name (its stem) given as the service's id:
// the station's part of each event's id (and its station and period), whatever its display name
std::string auNomDeLaStation(std::string texte, const std::string& id) {
    const std::string souche = "NY_Ithaca_13_E-2022-hourly";
    for (std::size_t p = 0; (p = texte.find(souche, p)) != std::string::npos; p += id.size())
        texte.replace(p, souche.size(), id);
    return texte;
}

Sortie lancerVimbo(const std::vector<std::string>& arguments) {
    return vimbo_test::LancerProgramme(arguments, false);
}

httplib::Headers avecJeton(const std::string& j = jeton) {
    return {{"Authorization", "Bearer " + j}};
}

std::string lireFichier(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// key → (content, state) of every event of a station
using Instantané = std::map<std::string, std::pair<json, std::string>>;

Instantané instantané(httplib::Client& c, const std::string& id) {
    Instantané r;
    const auto res = c.Get("/api/v1/stations/" + id + "/events?since=0");
    if (!res || res->status != 200) {
        ADD_FAILURE() << "events of " << id;
        return r;
    }
    const json j = json::parse(res->body);
    for (const auto& e : j["events"])
        r[e["key"].get<std::string>()] = {e["event"], e["state"].get<std::string>()};
    return r;
}

}  // namespace

TEST(ServiceBoutEnBout, LaSaisonParÉtapesFichiersServisEtÉvénementsDepuis) {
    DossierTemporaire d;
    const fs::path données = d.Chemin() / "store";
    const std::map<std::string, std::vector<std::string>> stations{
        {"ithaca", {}}, {"ithaca-en", {"--lang", "en"}}, {"ithaca-s3", {"--lang", "en", "--scenario", "3"}}};
    for (const auto& [id, options] : stations) {
        std::vector<std::string> a{"station", "add", id, "--data", données.string()};
        a.insert(a.end(), options.begin(), options.end());
        // a display name, which the pages show and the events never carry
        if (id == "ithaca-en") a.insert(a.end(), {"--name", "Ithaca orchard"});
        ASSERT_EQ(Lancer(a).code, 0);
    }
    const std::string jetons = d.Fichier("jetons", jeton + "\n");
    ServiceLancé service(données, d.Chemin(), {"--token-file", jetons, "--quiet"});
    httplib::Client c = service.Client();

    const Saison s = lireSaison();
    ASSERT_EQ(s.lignes.size(), 8760u);
    // Three days at a time, as the file's days go: a row at 00:00 ends the day before, so the
    // first row (the hour that ends the 1st of January at midnight... of the 31st of December)
    // comes with the first step.
    std::vector<std::size_t> bornes{0, 73};
    while (bornes.back() < s.lignes.size()) bornes.push_back(std::min(bornes.back() + 72, s.lignes.size()));
    std::map<std::string, std::string> dernierInstant;
    std::map<std::string, Instantané> avant;
    std::size_t étapesAvecÉvénements = 0, retraits = 0, changements = 0;
    for (std::size_t k = 0; k + 1 < bornes.size(); ++k) {
        const std::string corps = texte(s, bornes[k], bornes[k + 1]);
        // a forecast each morning: the 48 hours after the step
        const bool prévision = bornes[k + 1] < s.lignes.size();
        const std::string fichierPrévision =
            d.Fichier("prevision.csv", texte(s, bornes[k + 1], bornes[k + 1] + 48));
        for (const auto& [id, options] : stations) {
            SCOPED_TRACE(id + " step " + std::to_string(k));
            auto r =
                c.Post("/api/v1/stations/" + id + "/observations?name=step-" + std::to_string(k) + ".csv",
                       avecJeton(), corps, "text/csv");
            ASSERT_TRUE(r);
            ASSERT_EQ(r->status, 200) << r->body;
            json réponse = json::parse(r->body);
            EXPECT_EQ(réponse["added"], bornes[k + 1] - bornes[k]);
            EXPECT_EQ(réponse["revised"], 0);
            // events?since= gives those of every recording after it: each write's changes
            std::set<std::string> attendusDepuis;
            const auto changés = [&](const Instantané& a, const Instantané& b) {
                for (const auto& [clé, e] : b)
                    if (const auto i = a.find(clé); i == a.end() || i->second != e)
                        attendusDepuis.insert(clé);
            };
            const Instantané aprèsObservations = instantané(c, id);
            changés(avant[id], aprèsObservations);
            if (prévision) {
                r = c.Put("/api/v1/stations/" + id + "/forecast", avecJeton(), lireFichier(fichierPrévision),
                          "text/csv");
                ASSERT_TRUE(r);
                ASSERT_EQ(r->status, 200) << r->body;
                réponse = json::parse(r->body);
            }
            const std::string aujourdhui = réponse["as_of"];
            ASSERT_FALSE(aujourdhui.empty()) << r->body;

            // the same season by vimbo season, as of the same day, with the same forecast
            const fs::path dossier = d.Chemin() / ("attendu-" + id + "-" + std::to_string(k));
            std::vector<std::string> a{"season", saisonFichier,    "--today",   aujourdhui,
                                       "--out",  dossier.string(), "--no-html", "--events"};
            a.insert(a.end(), options.begin(), options.end());
            if (prévision) a.insert(a.end(), {"--forecast", fichierPrévision});
            const Sortie attendu = lancerVimbo(a);
            // before any class's season has begun (the first days of January) vimbo season refuses
            // the run, since not one computation can run; the service keeps the station, with no event
            const bool rienNeTourne = attendu.code == 2;
            ASSERT_TRUE(attendu.code == 0 || rienNeTourne) << attendu.code;

            // every file of its folder served, byte for byte, and no other
            auto st = c.Get("/api/v1/stations/" + id);
            ASSERT_TRUE(st);
            std::vector<std::string> servis = json::parse(st->body)["files"], attendus;
            for (const auto& f : rienNeTourne ? fs::directory_iterator() : fs::directory_iterator(dossier)) {
                const std::string nom = f.path().filename().string();
                if (nom == "vimbo-manifest.txt") continue;
                attendus.push_back(nom);
                const auto fichier = c.Get("/stations/" + id + "/" + nom);
                ASSERT_TRUE(fichier);
                ASSERT_EQ(fichier->status, 200) << nom;
                // the events name their station: the service's id where vimbo season gives the file's stem
                EXPECT_TRUE(fichier->body == auNomDeLaStation(lireFichier(f.path()), id))
                    << nom << " differs from vimbo season's";
            }
            servis.erase(std::remove(servis.begin(), servis.end(), "rapport.html"), servis.end());
            std::sort(attendus.begin(), attendus.end());
            if (!rienNeTourne) {
                EXPECT_EQ(servis, attendus);
            }
            fs::remove_all(dossier);

            // the events as the store follows them: the current ones are vimbo season's, each
            // keyed by its id ...
            const Instantané après = instantané(c, id);
            std::vector<std::string> actuels, deVimbo;
            std::set<std::string> clés, ids;
            for (const auto& [clé, e] : après)
                if (e.second != "withdrawn") {
                    actuels.push_back(e.first.dump());
                    clés.insert(clé);
                }
            std::istringstream lignes(attendu.texte);
            for (std::string l; std::getline(lignes, l);)
                if (!l.empty()) {
                    const json e = json::parse(auNomDeLaStation(l, id));
                    deVimbo.push_back(e.dump());
                    ids.insert(e["id"].get<std::string>());
                }
            std::sort(actuels.begin(), actuels.end());
            std::sort(deVimbo.begin(), deVimbo.end());
            EXPECT_EQ(actuels, deVimbo);
            EXPECT_EQ(clés, ids);
            // ... and events?since= the last step gives exactly those new, changed or withdrawn by its writes
            changés(aprèsObservations, après);
            std::set<std::string> depuis;
            const std::string q = dernierInstant.count(id) ? "?since=" + dernierInstant[id] : "";
            const auto ev = c.Get("/api/v1/stations/" + id + "/events" + q);
            ASSERT_TRUE(ev);
            const json liste = json::parse(ev->body);
            for (const auto& e : liste["events"]) {
                depuis.insert(e["key"].get<std::string>());
                retraits += e["state"] == "withdrawn";
                changements += e["state"] == "changed";
            }
            EXPECT_EQ(depuis, attendusDepuis);
            // the station's feed: its entries updated since, the same events
            const auto flux = c.Get("/stations/" + id + "/events.atom");
            ASSERT_TRUE(flux);
            ASSERT_EQ(flux->status, 200);
            std::set<std::string> entrées, attenduesFlux;
            for (const auto& clé : depuis) attenduesFlux.insert(qel_saison::EncoderURL(clé));
            const std::string& f = flux->body;
            for (std::size_t p = 0; (p = f.find("<entry>", p)) != std::string::npos; ++p) {
                const auto i = f.find("<id>urn:vimbo:event:", p) + 20, u = f.find("<updated>", p) + 9;
                const std::string mis = f.substr(u, f.find("</updated>", u) - u);
                if (!dernierInstant.count(id) || mis > dernierInstant[id])
                    entrées.insert(f.substr(i, f.find("</id>", i) - i));
            }
            EXPECT_EQ(entrées, attenduesFlux);
            étapesAvecÉvénements += !depuis.empty();
            avant[id] = après;
            if (!réponse["events"]["at"].is_null()) dernierInstant[id] = réponse["events"]["at"];
        }
    }
    // the season moved its events: some steps brought new ones, and forecasts changed some (those
    // withdrawn, if any, were checked step by step above)
    EXPECT_GT(étapesAvecÉvénements, 30u);
    EXPECT_GT(changements, 0u);
    RecordProperty("withdrawn", static_cast<int>(retraits));

    // the pages: the index with its three stations, a station's report, a replay of an earlier day
    auto r = c.Get("/");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    for (const auto& [id, o] : stations)
        EXPECT_THAT(r->body, ::testing::HasSubstr("stations/" + id + "/rapport.html"));
    EXPECT_THAT(r->body, ::testing::HasSubstr("Ithaca orchard"));
    r = c.Get("/stations/ithaca-en/events.atom");
    ASSERT_TRUE(r);
    EXPECT_THAT(r->body, ::testing::HasSubstr("<title>Ithaca orchard: events</title>"));
    EXPECT_THAT(r->body, ::testing::Not(::testing::HasSubstr("<title>ithaca-en")));
    r = c.Get("/stations/ithaca-en/");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_THAT(r->body, ::testing::HasSubstr("<html"));
    const std::string etag = r->get_header_value("ETag");
    ASSERT_FALSE(etag.empty());
    r = c.Get("/stations/ithaca-en/", {{"If-None-Match", etag}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 304);
    r = c.Get("/stations/ithaca/events.csv?today=2022-05-12");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200);
    const fs::path rejeu = d.Chemin() / "rejeu";
    ASSERT_EQ(
        lancerVimbo({"season", saisonFichier, "--today", "2022-05-12", "--out", rejeu.string(), "--no-html"})
            .code,
        0);
    EXPECT_TRUE(r->body == auNomDeLaStation(lireFichier(rejeu / "events.csv"), "ithaca"));
    r = c.Get("/api/v1/openapi.json");
    ASSERT_TRUE(r);
    const json api = json::parse(r->body);
    EXPECT_EQ(api["openapi"].get<std::string>().substr(0, 2), "3.");
    EXPECT_TRUE(api["paths"].contains("/stations/{id}/observations"));
    EXPECT_EQ(service.Arrêter(), 0);
}

TEST(ServiceArrêtBrutal, ChaqueIngestionRépondue2xxEstStockéeEntièreAucuneEnPartie) {
    DossierTemporaire d;
    const fs::path données = d.Chemin() / "store";
    ASSERT_EQ(Lancer({"station", "add", "k", "--data", données.string()}).code, 0);
    const std::string jetons = d.Fichier("jetons", jeton + "\n");
    const Saison s = lireSaison();
    // a day a request, from the first of April
    const std::size_t premier = 90 * 24 + 1, taille = 24;
    std::vector<char> répondu(120, 0);
    std::atomic<std::size_t> suivant{0};
    std::mt19937 aléa(20220401);
    std::uniform_int_distribution<int> délai(0, 400);

    const auto stockées = [&](std::size_t n) {
        // the stored hours of the day n
        const auto m = qel_saison::OuvrirMagasin(données);
        const auto obs = m->Observations("k");
        const qel_saison::Station jour = qel_saison::EntréeDepuisTexte(
            texte(s, premier + n * taille, premier + (n + 1) * taille), "j.csv", {});
        const auto attendues = qel_saison::RelevésDe(jour);
        std::size_t trouvées = 0;
        for (const auto& a : attendues)
            for (const auto& o : obs)
                if (o.heure == a.heure) {
                    ++trouvées;
                    EXPECT_EQ(o.code, a.code);
                    for (std::size_t q = 0; q < qel_saison::nombreMesures; ++q)
                        if (!std::isnan(a.valeurs[q])) {
                            EXPECT_EQ(o.valeurs[q], a.valeurs[q]);
                        }
                }
        return std::pair{trouvées, attendues.size()};
    };

    for (int tour = 0; tour < 30 && suivant < répondu.size(); ++tour) {
        SCOPED_TRACE("round " + std::to_string(tour));
        auto service = std::make_unique<ServiceLancé>(
            données, d.Chemin(), std::vector<std::string>{"--token-file", jetons, "--quiet"});
        const int port = service->Port();
        std::atomic<bool> fin{false};
        std::size_t enVol = SIZE_MAX;
        std::thread client([&] {
            httplib::Client c("127.0.0.1", port);
            c.set_read_timeout(10);
            // at most 20 requests a round: the stream is bounded whatever the timing
            for (int n = 0; n < 20 && !fin.load() && suivant < répondu.size(); ++n) {
                const std::size_t k = suivant;
                enVol = k;
                const auto r = c.Post("/api/v1/stations/k/observations", avecJeton(),
                                      texte(s, premier + k * taille, premier + (k + 1) * taille), "text/csv");
                if (!r) return;  // killed
                if (r->status / 100 == 2) répondu[k] = 1;
                ++suivant;
                enVol = SIZE_MAX;
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(délai(aléa)));
        service->Tuer();
        fin = true;
        client.join();

        for (std::size_t k = 0; k < suivant; ++k)
            if (répondu[k]) {
                const auto [trouvées, toutes] = stockées(k);
                EXPECT_EQ(trouvées, toutes) << "day " << k << " was answered 2xx";
            }
        if (enVol != SIZE_MAX) {
            // the request killed with it: all of it or none
            const auto [trouvées, toutes] = stockées(enVol);
            EXPECT_TRUE(trouvées == 0 || trouvées == toutes) << trouvées << " of " << toutes;
            if (trouvées == toutes) répondu[enVol] = 1, suivant = enVol + 1;
        }
    }
    // restarted: the events are those of a clean computation of what is stored
    ServiceLancé service(données, d.Chemin(), {"--quiet"});
    httplib::Client c = service.Client();
    std::vector<std::string> servis, propres;
    for (const auto& [clé, e] : instantané(c, "k"))
        if (e.second != "withdrawn") servis.push_back(e.first.dump());
    const auto m = qel_saison::OuvrirMagasin(données);
    for (const auto& [clé, contenu] : qel_saison::Calculer(*m, *m->Station("k")).événements)
        propres.push_back(json::parse(contenu).dump());
    std::sort(servis.begin(), servis.end());
    std::sort(propres.begin(), propres.end());
    EXPECT_EQ(servis, propres);
    EXPECT_GT(suivant.load(), 5u) << "the rounds stored some days";
}

TEST(ServiceMauvaisesRequêtes, ChacuneRefuséeEnJSONRienStockéLeServiceRépondToujours) {
    DossierTemporaire d;
    const fs::path données = d.Chemin() / "store";
    ASSERT_EQ(Lancer({"station", "add", "a", "--data", données.string()}).code, 0);
    ASSERT_EQ(Lancer({"station", "add", "b", "--data", données.string()}).code, 0);
    const std::string jetonB = "jeton-de-b-seulement-0123";
    const std::string jetons = d.Fichier("jetons", jeton + "\n" + jetonB + " b\n");
    ServiceLancé service(données, d.Chemin(),
                         {"--token-file", jetons, "--max-body", "65536", "--timeout", "60"});
    httplib::Client c = service.Client();
    const Saison s = lireSaison();
    const std::string bon = texte(s, 2161, 2185);

    const auto rien = [&] {
        const auto m = qel_saison::OuvrirMagasin(données);
        return m->Observations("a").empty() && m->Observations("b").empty() && m->Journal("a").empty() &&
               m->Journal("b").empty();
    };
    struct Cas {
        const char* nom;
        const char* méthode;
        std::string chemin, corps;
        httplib::Headers entêtes;
        int statut;
        const char* code;
    };
    // the first hour again after the last: a step back in time, on line 26
    const std::string faux = bon + s.lignes[2161];
    const std::vector<Cas> cas{
        {"no token", "POST", "/api/v1/stations/a/observations", bon, {}, 401, "unauthorized"},
        {"wrong token", "POST", "/api/v1/stations/a/observations", bon, avecJeton("pas-le-bon-jeton-0123456"),
         401, "unauthorized"},
        {"not a bearer",
         "POST",
         "/api/v1/stations/a/observations",
         bon,
         {{"Authorization", "Basic " + jeton}},
         401,
         "unauthorized"},
        {"token of another station", "POST", "/api/v1/stations/a/observations", bon, avecJeton(jetonB), 403,
         "forbidden"},
        {"unknown station", "POST", "/api/v1/stations/c/observations", bon, avecJeton(), 404,
         "unknown_station"},
        {"dot-dot id", "POST", "/api/v1/stations/%2e%2e/observations", bon, avecJeton(), 400, "invalid_id"},
        {"control character", "PUT", "/api/v1/stations/a%01/forecast", bon, avecJeton(), 400, "invalid_id"},
        {"dot-dot page", "GET", "/stations/%2E%2E/", "", {}, 400, "invalid_id"},
        {"refused file", "POST", "/api/v1/stations/a/observations", faux, avecJeton(), 422, "refused_file"},
        {"not a station file", "PUT", "/api/v1/stations/a/forecast", "bonjour\n", avecJeton(), 422,
         "refused_file"},
        {"oversize body", "POST", "/api/v1/stations/a/observations", std::string(70000, 'x'), avecJeton(),
         413, "body_too_large"},
        {"bad since", "GET", "/api/v1/stations/a/events?since=hier", "", {}, 400, "invalid_since"},
        {"bad today", "GET", "/stations/a/?today=2022-99-01", "", {}, 400, "invalid_date"},
        {"unknown path", "GET", "/api/v1/nothing", "", {}, 404, "not_found"},
        {"unknown table", "GET", "/api/v1/stations/a/tables/none", "", {}, 404, "not_found"},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.nom);
        httplib::Result r = k.méthode == std::string("GET") ? c.Get(k.chemin, k.entêtes)
                            : k.méthode == std::string("PUT")
                                ? c.Put(k.chemin, k.entêtes, k.corps, "text/csv")
                                : c.Post(k.chemin, k.entêtes, k.corps, "text/csv");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, k.statut) << r->body;
        EXPECT_THAT(r->get_header_value("Content-Type"), ::testing::HasSubstr("application/json"));
        const json j = json::parse(r->body, nullptr, false);
        ASSERT_TRUE(j.is_object()) << r->body;
        EXPECT_EQ(j["error"]["code"], k.code);
        EXPECT_FALSE(j["error"]["message"].get<std::string>().empty());
        EXPECT_TRUE(rien());
        const auto ici = c.Get("/api/v1/stations");
        ASSERT_TRUE(ici);
        EXPECT_EQ(ici->status, 200);
    }
    // the refused file says why, with the input layer's message and line
    {
        const auto r = c.Post("/api/v1/stations/a/observations", avecJeton(), faux, "text/csv");
        ASSERT_TRUE(r);
        EXPECT_THAT(json::parse(r->body)["refused"][0]["reason"].get<std::string>(),
                    ::testing::HasSubstr(":26"));
    }
    // malformed HTTP, and headers larger than the service takes
    for (const std::string& brut :
         {std::string("BONJOUR\r\n\r\n"),
          std::string("GET / HTTP/1.1\r\nHost: x\r\nX: ") + std::string(20000, 'y') + "\r\n\r\n"}) {
        Connexion k(service.Port());
        k.Envoyer(brut);
        const std::string r = k.Lire();
        EXPECT_THAT(r, ::testing::StartsWith("HTTP/1.1 4"));
        EXPECT_THAT(r, ::testing::HasSubstr("{\"error\":{\"code\":"));
    }
    EXPECT_TRUE(rien());
    // a token never reaches the log
    EXPECT_EQ(service.Journal().find(jeton), std::string::npos);
    EXPECT_EQ(service.Journal().find("pas-le-bon-jeton"), std::string::npos);

    // two ingests into one station at once: the second, sent while the first's body is still
    // coming, is refused with 409; the first, finished, is stored
    {
        const std::string tête =
            "POST /api/v1/stations/a/observations?name=lent.csv HTTP/1.1\r\nHost: "
            "127.0.0.1\r\nAuthorization: Bearer " +
            jeton + "\r\nContent-Type: text/csv\r\nConnection: close\r\nContent-Length: " +
            std::to_string(bon.size()) + "\r\n\r\n" + bon.substr(0, 100);
        std::unique_ptr<Connexion> lent;
        int statut = 0;
        std::string réponse;
        // The second is sent once the service has taken the first (at most 400 tries): one sent
        // before is stored (the same hours as the first's); one that took the station before the
        // first made the first refused, which is then sent again.
        for (int essai = 0; essai < 400 && statut != 409; ++essai) {
            if (!lent || lent->Prête()) {
                lent = std::make_unique<Connexion>(service.Port());
                lent->Envoyer(tête);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const auto deuxième = c.Post("/api/v1/stations/a/observations", avecJeton(), bon, "text/csv");
            ASSERT_TRUE(deuxième);
            statut = deuxième->status;
            réponse = deuxième->body;
            ASSERT_TRUE(statut == 200 || statut == 409) << réponse;
            // (refused while the first was being taken: the first may have been refused too)
            if (statut == 409 && lent->Prête()) statut = 0;
        }
        ASSERT_EQ(statut, 409) << service.Journal();
        EXPECT_EQ(json::parse(réponse)["error"]["code"], "busy");
        // ... and a write to another station goes on meanwhile
        const auto autre = c.Post("/api/v1/stations/b/observations", avecJeton(jetonB), bon, "text/csv");
        ASSERT_TRUE(autre);
        EXPECT_EQ(autre->status, 200);
        lent->Envoyer(bon.substr(100));
        const std::string r = lent->Lire();
        EXPECT_THAT(r, ::testing::StartsWith("HTTP/1.1 200"));
        EXPECT_THAT(r, ::testing::HasSubstr("\"file\":\"lent.csv\""));
    }
    const auto m = qel_saison::OuvrirMagasin(données);
    EXPECT_EQ(m->Observations("a").size(), 24u);
    const auto j = m->Journal("a");
    ASSERT_FALSE(j.empty());
    EXPECT_EQ(j.back().fichier, "lent.csv");
    // a termination request: the service ends, saying so
    EXPECT_EQ(service.Arrêter(), 0);
    EXPECT_THAT(service.Journal(), ::testing::HasSubstr("stopped"));
}

TEST(ServiceDossierSurveillé, UnFichierDéposéEstIngéréPuisRangé) {
    DossierTemporaire d;
    const fs::path données = d.Chemin() / "store", déposés = d.Chemin() / "depot";
    ASSERT_EQ(Lancer({"station", "add", "verger", "--data", données.string()}).code, 0);
    ASSERT_EQ(Lancer({"station", "add", "verger-nord", "--data", données.string()}).code, 0);
    ServiceLancé service(données, d.Chemin(), {"--watch", déposés.string(), "--quiet"});
    const Saison s = lireSaison();
    fs::create_directories(déposés);
    const auto déposer = [&](const std::string& nom, const std::string& contenu) {
        // written beside, then renamed in: the service never sees half a file
        std::ofstream(d.Chemin() / nom, std::ios::binary) << contenu;
        fs::rename(d.Chemin() / nom, déposés / nom);
    };
    déposer("verger-nord_2022-04-01.csv", texte(s, 2161, 2185));  // the longest id that names it
    déposer("verger.csv", texte(s, 2161, 2209));
    déposer("verger_faux.csv", texte(s, 2161, 2185) + s.lignes[2161]);
    déposer("inconnu.csv", texte(s, 2161, 2185));
    déposer(".cache", "x");
    // at most 30 s for the four to be moved
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const auto rangés = [&] {
        std::size_t n = 0;
        for (const char* sous : {"done", "refused"}) {
            std::error_code e;
            for (fs::directory_iterator i(déposés / sous, e), f; !e && i != f; i.increment(e))
                n += i->path().extension() != ".why";
        }
        return n;
    };
    while (rangés() < 4 && std::chrono::steady_clock::now() < fin)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(rangés(), 4u) << service.Journal();
    EXPECT_TRUE(fs::exists(déposés / "done" / "verger.csv"));
    EXPECT_TRUE(fs::exists(déposés / "done" / "verger-nord_2022-04-01.csv"));
    EXPECT_TRUE(fs::exists(déposés / "refused" / "verger_faux.csv"));
    EXPECT_THAT(lireFichier(déposés / "refused" / "verger_faux.csv.why"),
                ::testing::HasSubstr("verger_faux.csv:26"));
    EXPECT_THAT(lireFichier(déposés / "refused" / "inconnu.csv.why"), ::testing::HasSubstr("no station"));
    EXPECT_TRUE(fs::exists(déposés / ".cache"));
    const auto m = qel_saison::OuvrirMagasin(données);
    EXPECT_EQ(m->Observations("verger").size(), 48u);
    EXPECT_EQ(m->Observations("verger-nord").size(), 24u);
    // the station's page and events follow
    httplib::Client c = service.Client();
    const auto r = c.Get("/api/v1/stations/verger");
    ASSERT_TRUE(r);
    EXPECT_EQ(json::parse(r->body)["as_of"], "2022-04-02");
    EXPECT_EQ(service.Arrêter(), 0);
}

// The two days after 2022-04-03T00:00 (standard time), as Open-Meteo's API gives them on New
// York's daylight clock.
json openMeteo() {
    json om{
        {"timezone", "America/New_York"},
        {"utc_offset_seconds", -14400},
        {"hourly_units", {{"temperature_2m", "°C"}, {"relative_humidity_2m", "%"}, {"precipitation", "mm"}}}};
    json t = json::array(), tm = t, hr = t, p = t;
    char b[32];
    for (int k = 0; k < 48; ++k) {
        std::snprintf(b, sizeof b, "2022-04-%02dT%02d:00", 3 + (k + 1) / 24, (k + 1) % 24);
        t.push_back(b);
        tm.push_back(8.5);
        hr.push_back(80);
        p.push_back(0.2);
    }
    om["hourly"] = {{"time", t}, {"temperature_2m", tm}, {"relative_humidity_2m", hr}, {"precipitation", p}};
    return om;
}

TEST(ServicePrévision, UnePrévisionOpenMeteoParHTTP) {
    DossierTemporaire d;
    const fs::path données = d.Chemin() / "store";
    ASSERT_EQ(Lancer({"station", "add", "a", "--data", données.string()}).code, 0);
    const std::string jetons = d.Fichier("jetons", jeton + "\n");
    ServiceLancé service(données, d.Chemin(), {"--token-file", jetons, "--quiet"});
    httplib::Client c = service.Client();
    const Saison s = lireSaison();
    ASSERT_EQ(
        c.Post("/api/v1/stations/a/observations", avecJeton(), texte(s, 2161, 2209), "text/csv")->status,
        200);
    const json om = openMeteo();
    auto r = c.Put("/api/v1/stations/a/forecast", avecJeton(), om.dump(), "application/json");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    EXPECT_EQ(json::parse(r->body)["added"], 48);
    // the forecast's hours are in the season: the events after the observations are forecast ones
    r = c.Get("/stations/a/events.csv");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    r = c.Put("/api/v1/stations/a/forecast?format=open-meteo", avecJeton(), "{\"hourly\": 3}", "text/plain");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 422);
    EXPECT_THAT(r->body, ::testing::HasSubstr("no hourly.time"));
    EXPECT_EQ(qel_saison::OuvrirMagasin(données)->Prévision("a").size(), 48u);

    // a station added while the service runs is served from its first request
    ASSERT_EQ(Lancer({"station", "add", "b", "--data", données.string()}).code, 0);
    r = c.Post("/api/v1/stations/b/observations", avecJeton(), texte(s, 2161, 2209), "text/csv");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << r->body;
    r = c.Get("/api/v1/stations");
    ASSERT_TRUE(r);
    EXPECT_EQ(json::parse(r->body).size(), 2u);
}

TEST(ServiceArrêt, UneDemandeDArrêtFinitLIngestionEnCoursEtLaStocke) {
    DossierTemporaire d;
    const fs::path données = d.Chemin() / "store";
    ASSERT_EQ(Lancer({"station", "add", "a", "--data", données.string()}).code, 0);
    const std::string jetons = d.Fichier("jetons", jeton + "\n");
    ServiceLancé service(données, d.Chemin(), {"--token-file", jetons, "--quiet"});
    const Saison s = lireSaison();
    const std::string corps = texte(s, 2161, 2233);
    const std::string tête =
        "POST /api/v1/stations/a/observations HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + jeton +
        "\r\nContent-Type: text/csv\r\nConnection: close\r\nContent-Length: " + std::to_string(corps.size()) +
        "\r\n\r\n" + corps.substr(0, 200);
    // the request is under way (its station held) before the termination request comes: a probe
    // is refused with 409 while the request has had no answer (a request refused because the
    // probe held the station is sent again)
    httplib::Client c = service.Client();
    std::unique_ptr<Connexion> lentPtr;
    bool tenue = false;
    for (int essai = 0; essai < 200 && !tenue; ++essai) {
        if (!lentPtr || lentPtr->Prête()) {
            lentPtr = std::make_unique<Connexion>(service.Port());
            lentPtr->Envoyer(tête);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const auto r =
            c.Post("/api/v1/stations/a/observations", avecJeton(), texte(s, 2161, 2162), "text/csv");
        ASSERT_TRUE(r);
        tenue = r->status == 409 && !lentPtr->Prête();
    }
    ASSERT_TRUE(tenue);
    Connexion& lent = *lentPtr;
    ::kill(service.Pid(), SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    lent.Envoyer(corps.substr(200));
    const std::string r = lent.Lire();
    EXPECT_THAT(r, ::testing::StartsWith("HTTP/1.1 200"));
    EXPECT_EQ(service.Attendre(), 0);
    // a new connection is no longer taken
    EXPECT_FALSE(c.Get("/"));
    const auto m = qel_saison::OuvrirMagasin(données);
    EXPECT_EQ(m->Observations("a").size(), 72u);
}

TEST(ServiceCrochets, LesÉvénementsChangésSontPostésRéessayésAprèsUnÉchec) {
    // a receiver on the loopback that fails its first delivery
    httplib::Server récepteur;
    std::mutex verrou;
    std::vector<std::string> reçus;
    int appels = 0;
    récepteur.Post("/crochet", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard l(verrou);
        res.status = ++appels == 1 ? 503 : 200;
        if (res.status == 200) reçus.push_back(req.body);
    });
    const int port = récepteur.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread écoute([&] { récepteur.listen_after_bind(); });

    DossierTemporaire d;
    const fs::path données = d.Chemin() / "store";
    ASSERT_EQ(Lancer({"station", "add", "a", "--data", données.string()}).code, 0);
    ASSERT_EQ(Lancer({"station", "add", "b", "--data", données.string()}).code, 0);
    const std::string jetons = d.Fichier("jetons", jeton + "\n");
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/crochet";
    {
        ServiceLancé service(données, d.Chemin(),
                             {"--token-file", jetons, "--quiet", "--webhook", "a=" + url});
        httplib::Client c = service.Client();
        const Saison s = lireSaison();
        const auto r =
            c.Post("/api/v1/stations/a/observations", avecJeton(), texte(s, 2161, 2401), "text/csv");
        ASSERT_TRUE(r);
        ASSERT_EQ(r->status, 200);
        const json réponse = json::parse(r->body);
        const std::size_t changés = réponse["events"]["new"].get<std::size_t>() +
                                    réponse["events"]["changed"].get<std::size_t>() +
                                    réponse["events"]["withdrawn"].get<std::size_t>();
        ASSERT_GT(changés, 0u);
        // station b is not a's: its events go to no webhook
        ASSERT_EQ(
            c.Post("/api/v1/stations/b/observations", avecJeton(), texte(s, 2161, 2401), "text/csv")->status,
            200);
        // the second try comes a second after the first (at most 20 s)
        const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            {
                std::lock_guard l(verrou);
                if (!reçus.empty() || std::chrono::steady_clock::now() > fin) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::lock_guard l(verrou);
        ASSERT_EQ(reçus.size(), 1u) << service.Journal();
        EXPECT_EQ(appels, 2);
        const json liste = json::parse(reçus[0]);
        ASSERT_EQ(liste.size(), changés);
        for (const auto& e : liste) {
            EXPECT_EQ(e["station"], "a");
            EXPECT_EQ(e["last_changed"], réponse["events"]["at"]);
            EXPECT_TRUE(e["event"].contains("label"));
        }
    }
    récepteur.stop();
    écoute.join();
}

TEST(ServicePrévision, UnePrévisionCherchéeÀSonAdresseEtSonÉchecDitSurLaPage) {
    // the weather service, on the loopback: it answers, then fails, then answers again
    httplib::Server météo;
    std::atomic<bool> panne{false};
    std::atomic<int> appels{0};
    météo.Get("/v1/forecast", [&](const httplib::Request&, httplib::Response& res) {
        ++appels;
        if (panne) {
            res.status = 503;
            return;
        }
        res.set_content(openMeteo().dump(), "application/json");
    });
    const int port = météo.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread écoute([&] { météo.listen_after_bind(); });

    DossierTemporaire d;
    const fs::path données = d.Chemin() / "store";
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/v1/forecast?hourly=temperature_2m";
    ASSERT_EQ(
        Lancer({"station", "add", "a", "--data", données.string(), "--lang", "en", "--forecast-url", url})
            .code,
        0);
    const Saison s = lireSaison();
    ASSERT_EQ(
        Lancer({"ingest", "a", d.Fichier("a.csv", texte(s, 2161, 2209)), "--data", données.string()}).code,
        0);
    {
        ServiceLancé service(données, d.Chemin(), {"--forecast-every", "1s", "--quiet"});
        httplib::Client c = service.Client();
        // until a condition on the station's entry holds (at most 20 s)
        const auto attendre = [&](const std::function<bool(const json&)>& condition) {
            const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (std::chrono::steady_clock::now() < fin) {
                const auto r = c.Get("/api/v1/stations/a");
                if (r && r->status == 200 && condition(json::parse(r->body))) return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            return false;
        };
        ASSERT_TRUE(attendre(
            [&](const json&) { return qel_saison::OuvrirMagasin(données)->Prévision("a").size() == 48; }));
        panne = true;
        ASSERT_TRUE(attendre([](const json& j) { return !j["forecast_error"].is_null(); }));
        const auto page = c.Get("/stations/a/");
        ASSERT_TRUE(page);
        EXPECT_THAT(page->body, ::testing::HasSubstr("Forecast not updated"));
        EXPECT_THAT(page->body, ::testing::HasSubstr("status 503"));
        EXPECT_EQ(qel_saison::OuvrirMagasin(données)->Prévision("a").size(), 48u)
            << "the last forecast is kept";
        panne = false;
        ASSERT_TRUE(attendre([](const json& j) { return j["forecast_error"].is_null(); }));
        EXPECT_THAT(c.Get("/stations/a/")->body,
                    ::testing::Not(::testing::HasSubstr("Forecast not updated")));
        EXPECT_GE(appels.load(), 3);
        EXPECT_EQ(service.Arrêter(), 0);
    }
    météo.stop();
    écoute.join();
}
