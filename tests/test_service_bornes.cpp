// vimbo serve's bounds as a client meets them over the loopback: a request head with too many or
// too large headers refused with 431, a request line too long with 414, before any route runs;
// a connection beyond those waiting for a thread refused at once with 503; a Range asked answered
// whole; the connection ended after a request whose end is unsure, so that no byte of it is read
// as a request. After each refusal the service still answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "saison/magasin.hpp"
#include "tests/dossier_temporaire.hpp"
#include "tests/service_lance.hpp"
#include "tests/vimbo_test.hpp"

namespace fs = std::filesystem;
using json = nlohmann::json;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using vimbo_test::Connexion;
using vimbo_test::Lancer;
using vimbo_test::ServiceLancé;

namespace {

// The body of a raw answer.
std::string corps(const std::string& réponse) {
    const auto fin = réponse.find("\r\n\r\n");
    return fin == std::string::npos ? "" : réponse.substr(fin + 4);
}

std::string codeErreur(const std::string& réponse) {
    const json j = json::parse(corps(réponse), nullptr, false);
    return j.is_object() && j.contains("error") ? j["error"].value("code", "") : "";
}

// Every answer the service sends until it closes the connection (within 10 s of silence each).
std::vector<std::string> jusquÀLaFermeture(Connexion& c) {
    std::string tout;
    for (std::string r; !(r = c.Lire()).empty();) tout += r;
    std::vector<std::string> réponses;
    while (!tout.empty()) {
        const auto fin = tout.find("\r\n\r\n");
        if (fin == std::string::npos) break;
        const auto l = tout.find("Content-Length: ");
        const std::size_t n = l != std::string::npos && l < fin ? std::stoul(tout.substr(l + 16)) : 0;
        réponses.push_back(tout.substr(0, fin + 4 + n));
        tout.erase(0, fin + 4 + n);
    }
    return réponses;
}

// `n` header lines, each `taille` bytes long with its CRLF.
std::string entêtes(std::size_t n, std::size_t taille = 16) {
    std::string t;
    for (std::size_t k = 0; k < n; ++k) {
        const std::string nom = "X-" + std::to_string(k) + ": ";
        t += nom + std::string(taille > nom.size() + 3 ? taille - nom.size() - 2 : 1, 'v') + "\r\n";
    }
    return t;
}

// A GET of the station list with Host and `n` more headers.
std::string liste(std::size_t n, std::size_t taille = 16) {
    return "GET /api/v1/stations HTTP/1.1\r\nHost: 127.0.0.1\r\n" + entêtes(n, taille) + "\r\n";
}

class ServiceBornes : public ::testing::Test {
  protected:
    void SetUp() override {
        données_ = d_.Chemin() / "store";
        ASSERT_EQ(Lancer({"station", "add", "a", "--data", données_.string()}).code, 0);
    }
    void répondToujours(const ServiceLancé& s) {
        httplib::Client c = s.Client();
        const auto r = c.Get("/api/v1/stations");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
    }
    DossierTemporaire d_;
    fs::path données_;
};

}  // namespace

TEST_F(ServiceBornes, UneTêteTropGrandeRefuséeAvantToutAutreTraitement) {
    const std::string jeton = "jeton-d-essai-0123456789";
    ServiceLancé service(données_, d_.Chemin(), {"--token-file", d_.Fichier("jetons", jeton + "\n")});
    struct Cas {
        const char* nom;
        std::string requête;
        int statut;
        const char* code;
    };
    const std::string ligneLongue =
        "GET /api/v1/stations?x=" + std::string(9000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n";
    const std::vector<Cas> cas{
        {"100 headers", liste(99), 200, nullptr},
        {"101 headers", liste(100), 431, "headers_too_large"},
        {"thousands of tiny headers", liste(5000, 6), 431, "headers_too_large"},
        {"a header line of 8 KiB", liste(1, 8192), 200, nullptr},
        {"a header line over 8 KiB", liste(1, 8193), 431, "headers_too_large"},
        {"28 KiB of headers", liste(4, 7168), 200, nullptr},
        {"35 KiB of headers", liste(5, 7168), 431, "headers_too_large"},
        // a client that sends on and on: answered, not left to fill the service's memory
        {"512 KiB of headers", liste(64, 8192), 431, "headers_too_large"},
        {"a request line over 8 KiB", ligneLongue, 414, "uri_too_long"},
        // a write's refusal comes before its route: no token is looked at, nothing stored
        {"an ingest with 101 headers",
         "POST /api/v1/stations/a/observations HTTP/1.1\r\nContent-Length: 5\r\n" + entêtes(100) +
             "\r\nhello",
         431, "headers_too_large"},
        // the body after a head within its bounds is no part of the head
        {"an ingest of 40 KiB after 100 headers",
         "POST /api/v1/stations/a/observations HTTP/1.1\r\nAuthorization: Bearer " + jeton +
             "\r\nContent-Length: 40960\r\n" + entêtes(98) + "\r\n" + std::string(40960, 'x'),
         422, "refused_file"},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.nom);
        Connexion c(service.Port());
        c.Envoyer(k.requête);
        const std::string r = c.Lire();
        ASSERT_THAT(r, StartsWith("HTTP/1.1 " + std::to_string(k.statut))) << r.substr(0, 300);
        EXPECT_THAT(r, HasSubstr("Content-Type: application/json"));
        if (k.code) {
            EXPECT_EQ(codeErreur(r), k.code) << r;
        }
        if (k.statut == 431 || k.statut == 414) {
            EXPECT_TRUE(c.Fermée()) << "the connection ends after a head over its bounds";
        } else if (k.statut == 200) {
            EXPECT_TRUE(json::parse(corps(r), nullptr, false).is_array()) << r;
        }
        répondToujours(service);
    }
    const auto m = qel_saison::OuvrirMagasin(données_);
    EXPECT_TRUE(m->Journal("a").empty());

    // requests one after the other on one connection: the one over the bounds is refused, and
    // those after it on that connection are not read
    {
        Connexion c(service.Port());
        c.Envoyer(liste(3) + liste(100) + liste(3));
        // (the two answers may come in one read or in several)
        const std::vector<std::string> r = jusquÀLaFermeture(c);
        ASSERT_EQ(r.size(), 2u);
        EXPECT_THAT(r[0], StartsWith("HTTP/1.1 200"));
        EXPECT_THAT(r[1], StartsWith("HTTP/1.1 431"));
    }
    répondToujours(service);
    EXPECT_EQ(service.Arrêter(), 0);
}

TEST_F(ServiceBornes, UnRangeRéponduEntierUneRequêteÀLaFinIncertaineFinitLaConnexion) {
    ServiceLancé service(données_, d_.Chemin());
    httplib::Client c = service.Client();
    const auto entier = c.Get("/api/v1/stations");
    ASSERT_TRUE(entier);
    ASSERT_EQ(entier->status, 200);
    // a part asked of a page, of an error, in one range or several: the whole, as without
    for (const std::string plage : {"bytes=0-5", "bytes=0-1,3-4", "bytes=-3"}) {
        SCOPED_TRACE(plage);
        const auto r = c.Get("/api/v1/stations", {{"Range", plage}});
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(r->body, entier->body);
        EXPECT_EQ(r->get_header_value("ETag"), entier->get_header_value("ETag"));
        const auto e = c.Get("/api/v1/nothing", {{"Range", plage}});
        ASSERT_TRUE(e);
        EXPECT_EQ(e->status, 404);
        EXPECT_EQ(codeErreur("\r\n\r\n" + e->body), "not_found") << e->body;
    }
    // ranges read, then refused as a whole: the refusal whole too
    {
        const auto r = c.Get("/api/v1/stations", {{"Range", "bytes=0-1,3-1"}});
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 416);
        EXPECT_EQ(codeErreur("\r\n\r\n" + r->body), "range_not_satisfiable") << r->body;
    }
    // After a request whose end is unsure, the connection ends with its answer: a head that
    // cannot be parsed, a body that no route read (a write refused before its body, a GET with
    // one), a chunked body or two lengths. What follows is never read as a request.
    static const char nul[] = "HEAD /ap\0\0/stations HTTP/1.1\r\nHost: x\r\n\r\n";
    const std::string suivante = "GET /api/v1/stations HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    struct Cas {
        const char* nom;
        std::string requête;
        int statut;
    };
    const std::vector<Cas> cas{
        {"a NUL in the path", std::string(nul, sizeof nul - 1), 400},
        {"a version that is none", "GET / HTtP/1.1\r\n\r\n", 400},
        {"a write without a token, its body unread",
         "POST /api/v1/stations/a/observations HTTP/1.1\r\nContent-Length: " +
             std::to_string(suivante.size()) + "\r\n\r\n" + suivante,
         401},
        {"a GET with a body",
         "GET /api/v1/nothing HTTP/1.1\r\nContent-Length: " + std::to_string(suivante.size()) + "\r\n\r\n" +
             suivante,
         404},
        {"a chunked body",
         "POST /api/v1/nothing HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 404},
        {"two lengths",
         "POST /api/v1/nothing HTTP/1.1\r\nContent-Length: 0\r\nContent-Length: 5\r\n\r\nhello", 404},
        {"a length that is no number", "GET /api/v1/nothing HTTP/1.1\r\nContent-Length: 5x\r\n\r\n", 404},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.nom);
        Connexion c(service.Port());
        c.Envoyer(k.requête);
        const std::string r = c.Lire();
        EXPECT_THAT(r, StartsWith("HTTP/1.1 " + std::to_string(k.statut))) << r;
        EXPECT_FALSE(codeErreur(r).empty()) << r;
        // the rest of a body sent after the answer, a request of its own
        c.Envoyer(suivante);
        EXPECT_THAT(jusquÀLaFermeture(c), ::testing::IsEmpty())
            << "nothing is served after a request whose end is unsure";
    }
    // ... while a request whose end is known leaves the connection to the next one, even sent
    // at once behind it
    {
        Connexion c(service.Port());
        c.Envoyer("POST /api/v1/nothing HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello" + suivante);
        const auto r = jusquÀLaFermeture(c);
        ASSERT_EQ(r.size(), 2u);
        EXPECT_THAT(r[0], StartsWith("HTTP/1.1 404"));
        EXPECT_THAT(r[1], StartsWith("HTTP/1.1 200"));
    }
    répondToujours(service);
}

TEST_F(ServiceBornes, UneConnexionAuDelàDeLAttenteRefuséeEn503LesAutresServies) {
    // one thread and one connection waiting for it: the next ones are refused
    ServiceLancé service(données_, d_.Chemin(), {"--threads", "1", "--max-queued", "1", "--timeout", "60"});
    const std::string get = "GET /api/v1/stations HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    // the thread held by a slow client, half of its head sent
    Connexion lent(service.Port());
    lent.Envoyer(get.substr(0, 20));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // one waits for it
    Connexion attend(service.Port());
    attend.Envoyer(get);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(attend.Prête());
    // a flood beyond: each answered 503 with Retry-After, none left hanging
    std::vector<std::unique_ptr<Connexion>> flot;
    for (int k = 0; k < 40; ++k) {
        flot.push_back(std::make_unique<Connexion>(service.Port()));
        flot.back()->Envoyer(get);
    }
    for (auto& c : flot) {
        const std::string r = c->Lire();
        ASSERT_THAT(r, StartsWith("HTTP/1.1 503"));
        EXPECT_THAT(r, HasSubstr("Retry-After: "));
        EXPECT_THAT(r, HasSubstr("Content-Type: application/json"));
        EXPECT_EQ(codeErreur(r), "overloaded") << r;
        EXPECT_TRUE(c->Fermée());
    }
    // the slow client, then the one waiting, are served
    lent.Envoyer(get.substr(20));
    EXPECT_THAT(lent.Lire(), StartsWith("HTTP/1.1 200"));
    EXPECT_THAT(attend.Lire(), StartsWith("HTTP/1.1 200"));
    répondToujours(service);
    EXPECT_EQ(service.Arrêter(), 0);
}

TEST_F(ServiceBornes, UnClientEntreDeuxRequêtesGardeSaConnexionUneConnexionInactiveCèdeSonFil) {
    // four threads: one held by a slow client, three by clients of many requests each on one
    // connection, while new connections keep coming to wait for a thread
    ServiceLancé service(données_, d_.Chemin(), {"--threads", "4", "--max-queued", "64", "--timeout", "60"});
    const std::string get = "GET /api/v1/stations HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    Connexion lent(service.Port());
    lent.Envoyer(get.substr(0, 20));
    std::atomic<int> perdues{0}, faites{0};
    std::atomic<bool> fini{false};
    std::vector<std::thread> clients;
    for (int k = 0; k < 3; ++k)
        clients.emplace_back([&] {
            httplib::Client c = service.Client();
            c.set_keep_alive(true);
            for (int n = 0; n < 400; ++n) {
                const auto r = c.Get("/api/v1/stations");
                perdues += !r || r->status != 200;
                ++faites;
            }
        });
    // connections arriving all the while, each waiting its turn
    std::vector<std::unique_ptr<Connexion>> arrivées;
    std::thread arrivant([&] {
        while (!fini.load() && arrivées.size() < 60) {
            arrivées.push_back(std::make_unique<Connexion>(service.Port()));
            arrivées.back()->Envoyer(get);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    for (auto& t : clients) t.join();
    fini = true;
    arrivant.join();
    // one request after the other: none met a connection closed under it
    EXPECT_EQ(perdues.load(), 0) << "of " << faites.load();
    // and every connection that waited was served, the clients' threads given up once idle
    for (auto& c : arrivées) EXPECT_THAT(c->Lire(), StartsWith("HTTP/1.1 200"));
    lent.Envoyer(get.substr(20));
    EXPECT_THAT(lent.Lire(), StartsWith("HTTP/1.1 200"));
    EXPECT_EQ(service.Arrêter(), 0);
}
