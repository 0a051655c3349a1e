// vimbo-serve, the program `vimbo serve` runs: the service over a station store.
#include <CLI/CLI.hpp>
#include <csignal>
#include <iostream>

#include "cli/service.hpp"
#include "saison/magasin.hpp"
#include "saison/options.hpp"
#include "saison/texte.hpp"

namespace {

// A termination request: the service stops listening and finishes the requests in flight; a
// second one ends the process at once (the store stays whole: every write is a transaction).
extern "C" void arrêter(int signal) {
    // The exchange stores true and returns the old value in one atomic step: the first signal
    // finds false and only leaves the flag set, a later one finds true and enters the branch.
    if (vimbo::ArrêtService().exchange(true)) {
        // The default action has to be back before the raise, or the raised signal would come to
        // this handler again instead of ending the process.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Installed before the options are parsed, so that a signal during start-up sets the flag
    // instead of killing the process.
    std::signal(SIGINT, arrêter);
    std::signal(SIGTERM, arrêter);
    std::signal(SIGPIPE, SIG_IGN);  // a client gone is that request's failure, not the service's
    vimbo::OptionsService o;
    CLI::App app{"vimbo serve — a station store's pages, events and API over HTTP", "vimbo serve"};
    app.add_option("--data", o.données, "Folder of the station store (default ./vimbo-data)");
    app.add_option("--listen", o.écoute,
                   "HOST:PORT to listen on (default 127.0.0.1:8080; port 0: any free one)");
    app.add_flag("--allow-remote", o.distant,
                 "Listen on an address other than the loopback (put a reverse proxy with TLS in front)");
    app.add_option(
        "--token-file", o.fichierJetons,
        "Tokens that may write, one a line, each optionally followed by the station ids it may write");
    app.add_flag("--read-token", o.jetonLecture, "Reads need a token of the token file too");
    app.add_option(
        "--watch", o.dossierSurveillé,
        "Ingest the station files dropped in this folder (named after their station), then move them "
        "to done/ or refused/");
    app.add_option("--webhook", o.crochets,
                   "POST each recording's changed events as JSON to URL, for one station with STATION=URL "
                   "(repeatable)")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    // Runs inside app.parse and writes to o only once the whole text is accepted; otherwise the
    // period keeps its default.
    app.add_option_function<std::string>(
        "--forecast-every",
        [&o](const std::string& t) {
            // N, Ns, Nm or Nh
            std::size_t fin = 0;
            // Count of characters read as the number; 0 marks a text without a usable one.
            unsigned long n = 0;
            try {
                // A minus sign is accepted here: -1 wraps to the largest unsigned long, which the
                // upper bound below refuses.
                n = std::stoul(t, &fin);
            } catch (...) {
                fin = 0;
            }
            // "90s" leaves "s"; "1.5h" leaves ".5h", which matches no unit and gets factor 0.
            const std::string unité = fin ? t.substr(fin) : "";
            const unsigned long facteur = unité.empty() || unité == "s" ? 1
                                          : unité == "m"                ? 60
                                          : unité == "h"                ? 3600
                                                                        : 0;
            // The limit is seven days, 604800 seconds: 168h passes, 169h does not. Testing facteur
            // first avoids a division by zero, and dividing the limit instead of multiplying n
            // avoids an overflow.
            if (!fin || !facteur || n == 0 || n > 7 * 86400 / facteur)
                throw CLI::ValidationError("--forecast-every",
                                           "expects a period such as 3h, 30m or 90s, got \"" + t + "\"");
            o.périodePrévision = static_cast<unsigned>(n * facteur);
        },
        "Fetch the forecast of each station that names a --forecast-url this often (default 3h)");
    app.add_option("--port-file", o.fichierPort, "Write the port listened on to this file once listening");
    app.add_option("--max-body", o.corpsMax, "Largest request body in bytes (default 8 MiB)");
    app.add_option("--threads", o.fils, "Requests served at once (default 8)");
    app.add_option("--max-queued", o.attenteMax,
                   "Connections waiting for a thread; more are refused with 503 (default 4 per thread)");
    app.add_option("--timeout", o.délai, "Seconds to read or write a request (default 10)");
    app.add_flag(
        "--quiet", [&](std::int64_t) { o.journal = false; }, "Log no line per request");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // A request for help also arrives as a ParseError, with exit code 0, and is printed by
        // CLI11; real errors become one line and status 2.
        if (e.get_exit_code() == 0) return app.exit(e, std::cout, std::cerr);
        std::cerr << "vimbo serve: " << qel_saison::UneLigne(e.what()) << "\n";
        return 2;
    }
    // Computed after parsing because it depends on --threads: 16 threads give 64. A value given
    // explicitly is kept, even 0.
    if (app.count("--max-queued") == 0) o.attenteMax = 4 * o.fils;
    try {
        return vimbo::Servir(o, std::cout, std::cerr);
    } catch (const qel_saison::ErreurOption& e) {
        // Same status as a bad command line; the failures caught below give 1.
        std::cerr << "vimbo serve: " << qel_saison::UneLigne(e.what()) << "\n";
        return 2;
    } catch (const qel_saison::ErreurMagasin& e) {
        std::cerr << "vimbo serve: " << qel_saison::UneLigne(e.what()) << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "vimbo serve: " << qel_saison::UneLigne(e.what()) << "\n";
        return 1;
    }
}
