// The service under load, on the loopback: 100 stations in a temporary store, each with the bundled
// season up to the end of June; vimbo serve started over it; 64 connections asking for station
// pages, API answers, events and CSV files for a while, as days of hours are ingested into the
// stations beside them. Prints requests per second and the p50 and p99 latencies of the pages and
// the API; then one station's ingest of a day of hours, answered once its events are recomputed,
// p50 and p99. Not a test: figures to read (bench/service/README.md says how to run it).
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "saison/magasin.hpp"

namespace fs = std::filesystem;
using Horloge = std::chrono::steady_clock;

namespace {

// The file cut into its header and its lines, each with its newline kept, so that texte() can make
// a valid CSV of any stretch by joining them.
struct Saison {
    std::string entête;
    std::vector<std::string> lignes;
    // Lines début to fin, fin excluded, under the header. An end past the last line is cut back,
    // and a start past it gives the header alone.
    std::string texte(std::size_t début, std::size_t fin) const {
        std::string t = entête;
        for (std::size_t k = début; k < std::min(fin, lignes.size()); ++k) t += lignes[k];
        return t;
    }
};

// Takes its own copy to sort, so the caller's order is kept. The rank is q times the size, rounded
// down and held to the last index: of 50 values, p50 is the one at index 25 and p99 the one at
// index 49, the largest. No values give 0.
double quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
    const std::string vimbo = argc > 1 ? argv[1] : QEL_VIMBO;
    const std::string fichier =
        argc > 2 ? argv[2] : std::string(QEL_DONNEES) + "/NY_Ithaca_13_E-2022-hourly.csv";
    const int secondes = argc > 3 ? std::atoi(argv[3]) : 10;
    constexpr int stations = 100, connexions = 64;
    const std::string jeton = "jeton-de-la-mesure-0123456789";

    Saison s;
    {
        std::ifstream f(fichier);
        std::string l;
        std::getline(f, l);
        s.entête = l + "\n";
        while (std::getline(f, l)) s.lignes.push_back(l + "\n");
    }
    // An array and not a pointer to a literal, because mkdtemp writes the name it chose over the
    // X's.
    char modèle[] = "/tmp/vimbo-charge-XXXXXX";
    if (!::mkdtemp(modèle)) return 1;
    const fs::path dossier = modèle, données = dossier / "store";
    // 181 days run from 1 January to 30 June, so this is 4,345 lines. It is both the end of the
    // first load and the start of the later ingests, so no line is skipped or sent twice between
    // them.
    const std::size_t finJuin = 181 * 24 + 1;
    {
        // The block ends the life of m before the fork: this process is done with the store when
        // the server opens it.
        auto m = qel_saison::OuvrirMagasin(données);
        const std::string début = s.texte(0, finJuin);
        for (int k = 0; k < stations; ++k) {
            qel_saison::FicheStation f;
            f.id = "s" + std::to_string(k);
            m->AjouterStation(f);
            qel_saison::IngérerTexte(*m, f, début, "debut.csv", false, qel_saison::Maintenant());
        }
    }
    // The stream is a temporary, closed at the end of the statement, so the token is on file
    // before the server starts.
    std::ofstream(dossier / "jetons") << jeton << "\n";
    const fs::path fichierPort = dossier / "port";
    // Forked while this process has started no threads of its own; the child goes straight to
    // execv, and leaves by _exit if that fails, without running the parent's cleanup.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Port 0 lets the system pick a free port, which comes back through the port file. The 80
        // threads exceed the 64 reading connections and the one that ingests.
        std::vector<std::string> a{vimbo,          "serve",
                                   "--data",       données.string(),
                                   "--listen",     "127.0.0.1:0",
                                   "--port-file",  fichierPort.string(),
                                   "--token-file", (dossier / "jetons").string(),
                                   "--threads",    "80",
                                   "--quiet"};
        // execv wants a null-terminated array of writable pointers. They point into the strings of
        // a, which must not change from here on.
        std::vector<char*> v;
        for (auto& x : a) v.push_back(x.data());
        v.push_back(nullptr);
        ::execv(v[0], v.data());
        ::_exit(127);
    }
    int port = 0;
    // Up to 6,000 tries 10 ms apart, about a minute. A port file that is absent or still empty
    // leaves port at 0, and the loop goes on.
    for (int k = 0; k < 6000 && !port; ++k) {
        std::ifstream p(fichierPort);
        if (!(p >> port)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!port) {
        std::cerr << "vimbo serve did not start\n";
        ::kill(pid, SIGKILL);
        return 1;
    }

    std::atomic<bool> fini{false};
    // Guards the shared latencies and counts. Each connection gathers its own and merges them once
    // at its end, so the lock does not weigh on the requests; the main thread reads them after the
    // joins.
    std::mutex verrou;
    std::vector<double> pages, api;
    std::size_t erreurs = 0, total = 0;
    std::map<int, std::size_t> parStatut;  // the errors by status (0: no answer)
    std::vector<std::thread> fils;
    for (int c = 0; c < connexions; ++c)
        fils.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            // Seeded by the connection's number, so each connection draws the same sequence of
            // stations and kinds of request at every run.
            std::mt19937 aléa(static_cast<unsigned>(c));
            std::vector<double> p, a;
            std::size_t e = 0;
            std::map<int, std::size_t> statuts;
            while (!fini.load()) {
                const std::string id = "s" + std::to_string(aléa() % stations);
                const int genre = static_cast<int>(aléa() % 4);
                const std::string chemin = genre == 0   ? "/stations/" + id + "/"
                                           : genre == 1 ? "/stations/" + id + "/events.csv"
                                           : genre == 2 ? "/api/v1/stations/" + id
                                                        : "/api/v1/stations/" + id + "/headlines";
                const auto t = Horloge::now();
                const auto r = client.Get(chemin);
                const double ms = std::chrono::duration<double, std::milli>(Horloge::now() - t).count();
                // A failed request is counted by status, 0 when no answer came, and its latency is
                // kept with the others.
                if (!r || r->status != 200) ++e, ++statuts[r ? r->status : 0];
                (genre < 2 ? p : a).push_back(ms);
            }
            std::lock_guard l(verrou);
            pages.insert(pages.end(), p.begin(), p.end());
            api.insert(api.end(), a.begin(), a.end());
            erreurs += e;
            for (const auto& [k, n] : statuts) parStatut[k] += n;
            total += p.size() + a.size();
        });
    // ingests beside them: the next day of a station after another
    std::size_t ingestions = 0;
    std::thread ingéreur([&] {
        httplib::Client client("127.0.0.1", port);
        client.set_tcp_nodelay(true);
        for (std::size_t jour = 0; !fini.load(); ++jour) {
            // Each round gives one day to each station before going on to the next day: jour = 250
            // is station s50 and its third day, 48 lines after finJuin. A post waits for the
            // answer to the one before.
            const std::size_t d = finJuin + (jour / stations) * 24;
            client.Post("/api/v1/stations/s" + std::to_string(jour % stations) + "/observations",
                        {{"Authorization", "Bearer " + jeton}}, s.texte(d, d + 24), "text/csv");
            ++ingestions;
        }
    });
    const auto début = Horloge::now();
    std::this_thread::sleep_for(std::chrono::seconds(secondes));
    fini = true;
    // The connections finish the request under way before they stop. The duration is taken after
    // the joins, so it covers those last requests, which are in the total too.
    for (auto& f : fils) f.join();
    ingéreur.join();
    const double durée = std::chrono::duration<double>(Horloge::now() - début).count();
    std::printf("%d stations, %d connections, %.1f s, %zu ingests of a day beside\n", stations, connexions,
                durée, ingestions);
    std::printf("requests/s %.0f (errors %zu", static_cast<double>(total) / durée, erreurs);
    // Status 0 takes the format without a status; printf ignores the extra argument.
    for (const auto& [k, n] : parStatut) std::printf(k ? ", %zu × %d" : ", %zu without answer", n, k);
    std::printf(")\n");
    std::printf("pages (report, events.csv): p50 %.2f ms, p99 %.2f ms\n", quantile(pages, 0.5),
                quantile(pages, 0.99));
    std::printf("API (station, headlines):   p50 %.2f ms, p99 %.2f ms\n", quantile(api, 0.5),
                quantile(api, 0.99));

    // one station's ingest of a day of hours, to its recomputed events, alone
    std::vector<double> ingest;
    {
        httplib::Client client("127.0.0.1", port);
        client.set_keep_alive(true);
        client.set_tcp_nodelay(true);  // (a body sent after its head, not held back for an ack)
        // Sixty days further on, clear of the days sent under load as long as those made no more
        // than 60 rounds, or 6,000 ingests. The 50 posts then take one new day each.
        const std::size_t base = finJuin + 60 * 24;
        for (int k = 0; k < 50; ++k) {
            const auto t = Horloge::now();
            const auto r = client.Post(
                "/api/v1/stations/s0/observations", {{"Authorization", "Bearer " + jeton}},
                s.texte(base + static_cast<std::size_t>(k) * 24, base + static_cast<std::size_t>(k + 1) * 24),
                "text/csv");
            ingest.push_back(std::chrono::duration<double, std::milli>(Horloge::now() - t).count());
            if (!r || r->status != 200) std::fprintf(stderr, "ingest failed\n");
        }
    }
    std::printf("ingest of a day to recomputed events: p50 %.2f ms, p99 %.2f ms\n", quantile(ingest, 0.5),
                quantile(ingest, 0.99));
    ::kill(pid, SIGTERM);
    // The server is waited for after SIGTERM, so that it has ended before its store is removed.
    int statut = 0;
    ::waitpid(pid, &statut, 0);
    // With an error code, remove_all reports a failure there instead of throwing; the figures are
    // already printed, so it does not change the exit status.
    std::error_code e;
    fs::remove_all(dossier, e);
    return 0;
}
