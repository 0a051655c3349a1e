// vimbo serve: a station store's pages, files, events and JSON API over HTTP. Every station's
// season is computed when its data changes and kept, so that a request is answered from the last
// computation; writes need a token of the token file, reads too when asked.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vimbo {

struct OptionsService {
    std::string données = "vimbo-data";
    std::string écoute = "127.0.0.1:8080";  // HOST:PORT; port 0: any free port
    std::string fichierJetons;              // one token a line, optionally followed by station ids
    bool jetonLecture = false;              // reads need a token too
    bool distant = false;                   // a listening address other than the loopback
    std::string fichierPort;                // written with the port once listening
    std::string dossierSurveillé;           // files dropped there are ingested, then moved
    std::vector<std::string> crochets;      // [STATION=]URL: POSTed each recording's changed events
    unsigned périodePrévision = 3 * 3600;   // seconds between fetches of a station's forecast URL
    std::size_t corpsMax = 8 * 1024 * 1024;
    unsigned fils = 8;
    unsigned attenteMax = 32;  // connections waiting for a worker; beyond, refused with 503
    unsigned délai = 10;       // seconds to read or write a request
    bool journal = true;       // one line per request on stderr (method, path, status; never a token)
};

// A token of the token file, kept as its SHA-256 only, with the stations it may write (all when
// empty).
struct Jeton {
    std::array<unsigned char, 32> empreinte{};
    std::vector<std::string> stations;
};
// The token file's tokens. Throws ErreurOption naming the line at fault.
std::vector<Jeton> LireJetons(const std::string& fichier);
// The entry of a presented token, compared with every entry in constant time; nullptr if none.
const Jeton* TrouverJeton(const std::vector<Jeton>& jetons, std::string_view présenté);

// Set (from a signal handler) to stop the service: it stops listening and finishes the requests
// under way, whose work goes to its end (the batch writers' stop is not asked for).
std::atomic<bool>& ArrêtService();

// The service over a store with its routes, without a socket: the bytes of one connection (a
// request, or several one after the other) are read by the same parser within the same bounds,
// and answered by the same routes, as on the network. It starts no thread of its own (no
// forecast is fetched, no folder watched).
class ServiceSansRéseau {
  public:
    // One request's answer: its method and path as parsed, whether its head could be, and the
    // bytes written for it.
    struct Échange {
        std::string méthode, chemin, réponse;
        bool lue = false;
    };
    // Throws as the service does at its start (the store, the token file).
    ServiceSansRéseau(const OptionsService& o, std::ostream& err);
    ~ServiceSansRéseau();
    ServiceSansRéseau(const ServiceSansRéseau&) = delete;
    ServiceSansRéseau& operator=(const ServiceSansRéseau&) = delete;

    std::vector<Échange> Traiter(std::string_view connexion);

  private:
    struct Intérieur;
    std::unique_ptr<Intérieur> i_;
};

// Runs the service until a termination request; the exit status.
int Servir(const OptionsService& o, std::ostream& out, std::ostream& err);

}  // namespace vimbo
