#include "cli/service.hpp"

#include <httplib.h>
#include <netdb.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <ostream>
#include <set>
#include <shared_mutex>
#include <thread>

#include "saison/csv.hpp"
#include "saison/ecriture.hpp"
#include "saison/lot.hpp"
#include "saison/magasin.hpp"
#include "saison/releves.hpp"
#include "saison/texte.hpp"

namespace vimbo {

using namespace qel_saison;

namespace {

using json = nlohmann::ordered_json;

std::array<unsigned char, 32> sha256(std::string_view t) {
    std::array<unsigned char, 32> r{};
    unsigned int n = 0;
    if (!EVP_Digest(t.data(), t.size(), r.data(), &n, EVP_sha256(), nullptr) || n != r.size())
        throw std::runtime_error("cannot compute a SHA-256 digest");
    return r;
}

// ---- what is served, computed when a station's data changes -------------------------------------

// A file as it is served: its text, type and validator.
struct Servi {
    std::string contenu, type, etag;
    int64_t modifié = 0;  // milliseconds
};

std::string etagDe(std::string_view contenu) {
    const auto e = sha256(contenu);
    static const char chiffres[] = "0123456789abcdef";
    std::string t = "\"";
    for (std::size_t k = 0; k < 12; ++k) t += chiffres[e[k] >> 4], t += chiffres[e[k] & 15];
    return t + "\"";
}

Servi servi(std::string contenu, std::string type, int64_t modifié) {
    Servi s{std::move(contenu), std::move(type), {}, modifié};
    s.etag = etagDe(s.contenu);
    return s;
}

const char* typeDe(const std::string& nom) {
    if (nom.ends_with(".html")) return "text/html; charset=utf-8";
    if (nom.ends_with(".csv")) return "text/csv; charset=utf-8";
    return "application/json";
}

json jsonManchettes(const std::vector<Manchette>& ms) {
    json j = json::array();
    for (const auto& m : ms)
        j.push_back({{"topic", m.thème}, {"text", m.texte}, {"rank", m.rang}, {"classes", m.classes}});
    return j;
}

// One station as served: its options, its last computation and the files made of it.
struct Vue {
    FicheStation fiche;
    RésultatStation résultat;
    std::map<std::string, Servi> fichiers;  // by name: the report's files
    Servi station;                          // /api/v1/stations/ID
    Servi manchettes;                       // /api/v1/stations/ID/headlines
    json résumé;                            // its entry in /api/v1/stations
    int64_t modifié = 0;
    std::string échecPrévision;  // why the last fetch of its forecast failed
};

// A station's view; `échec` says why its forecast could not be fetched, in `bannière` as the
// top of its page (HTML).
std::shared_ptr<const Vue> faireVue(FicheStation f, RésultatStation r, int64_t modifié,
                                    const std::string& échec = "", const std::string& bannière = "") {
    auto v = std::make_shared<Vue>();
    v->fiche = std::move(f);
    v->résultat = std::move(r);
    v->modifié = modifié;
    v->échecPrévision = échec;
    json fichiers = json::array();
    for (const auto& [nom, texte] : v->résultat.fichiers) {
        std::string contenu = texte;
        if (nom == "rapport.html" && !bannière.empty())
            if (const auto corps = contenu.find("<body"); corps != std::string::npos)
                if (const auto fin = contenu.find('>', corps); fin != std::string::npos)
                    contenu.insert(fin + 1, bannière);
        v->fichiers.emplace(nom, servi(std::move(contenu), typeDe(nom), modifié));
        fichiers.push_back(nom);
    }
    v->résumé = {{"id", v->fiche.id},
                 {"name", v->fiche.nom.empty() ? v->fiche.id : v->fiche.nom},
                 {"site", v->fiche.site},
                 {"year", v->résultat.année},
                 {"as_of", v->résultat.aujourdhui},
                 {"computed", TexteInstant(modifié)},
                 {"error", v->résultat.erreur.empty() ? json(nullptr) : json(v->résultat.erreur)},
                 {"forecast_error", échec.empty() ? json(nullptr) : json(échec)},
                 {"headlines", jsonManchettes(v->résultat.manchettes)}};
    json détail = v->résumé;
    détail["files"] = fichiers;
    v->station = servi(détail.dump(), "application/json", modifié);
    v->manchettes = servi(jsonManchettes(v->résultat.manchettes).dump(), "application/json", modifié);
    return v;
}

std::string dateHTTP(int64_t ms) {
    const std::time_t s = static_cast<std::time_t>(ms / 1000);
    std::tm t{};
    gmtime_r(&s, &t);
    char b[64];
    std::strftime(b, sizeof b, "%a, %d %b %Y %H:%M:%S GMT", &t);
    return b;
}

std::optional<int64_t> lireDateHTTP(const std::string& texte) {
    std::tm t{};
    const char* fin = strptime(texte.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &t);
    if (!fin || *fin) return std::nullopt;
    return static_cast<int64_t>(timegm(&t)) * 1000;
}

// ---- errors ---------------------------------------------------------------------------------

void erreur(httplib::Response& res, int statut, const std::string& code, const std::string& message) {
    res.status = statut;
    res.set_content(json{{"error", {{"code", code}, {"message", UneLigne(message)}}}}.dump() + "\n",
                    "application/json");
}

const char* codeStatut(int statut) {
    switch (statut) {
        case 400:
            return "bad_request";
        case 401:
            return "unauthorized";
        case 403:
            return "forbidden";
        case 404:
            return "not_found";
        case 405:
            return "method_not_allowed";
        case 408:
            return "timeout";
        case 409:
            return "conflict";
        case 411:
            return "length_required";
        case 413:
            return "body_too_large";
        case 414:
            return "uri_too_long";
        case 415:
            return "unsupported_media_type";
        case 416:
            return "range_not_satisfiable";
        case 422:
            return "refused_file";
        case 431:
            return "headers_too_large";
        default:
            return statut >= 500 ? "internal_error" : "error";
    }
}

// ---- the OpenAPI document ---------------------------------------------------------------------

const char* openapi = R"json({
 "openapi": "3.0.3",
 "info": {"title": "vimbo serve", "version": "1",
          "description": "A station network's seasons, events and observations. Errors are {\"error\": {\"code\", \"message\"}}. Writes need 'Authorization: Bearer TOKEN'."},
 "servers": [{"url": "/api/v1"}],
 "components": {
  "securitySchemes": {"jeton": {"type": "http", "scheme": "bearer"}},
  "schemas": {
   "Error": {"type": "object", "properties": {"error": {"type": "object", "properties": {"code": {"type": "string"}, "message": {"type": "string"}}}}},
   "Headline": {"type": "object", "properties": {"topic": {"type": "string"}, "text": {"type": "string"}, "rank": {"type": "integer"}, "classes": {"type": "integer"}}},
   "Station": {"type": "object", "properties": {"id": {"type": "string"}, "name": {"type": "string"}, "site": {"type": "string"}, "year": {"type": "integer"}, "as_of": {"type": "string", "format": "date"}, "computed": {"type": "string", "format": "date-time"}, "error": {"type": "string", "nullable": true}, "headlines": {"type": "array", "items": {"$ref": "#/components/schemas/Headline"}}, "files": {"type": "array", "items": {"type": "string"}}}},
   "Event": {"type": "object", "properties": {"station": {"type": "string"}, "key": {"type": "string"}, "state": {"type": "string", "enum": ["new", "changed", "withdrawn"]}, "first_seen": {"type": "string", "format": "date-time"}, "last_changed": {"type": "string", "format": "date-time"}, "event": {"type": "object", "properties": {"date": {"type": "string"}, "class": {"type": "string"}, "method": {"type": "string"}, "kind": {"type": "string"}, "label": {"type": "string"}, "value": {"type": "number"}, "source": {"type": "string"}}}}},
   "Events": {"type": "object", "properties": {"until": {"type": "string", "format": "date-time"}, "events": {"type": "array", "items": {"$ref": "#/components/schemas/Event"}}}},
   "Ingest": {"type": "object", "properties": {"file": {"type": "string"}, "added": {"type": "integer"}, "revised": {"type": "integer"}, "unchanged": {"type": "integer"}, "refused": {"type": "array", "items": {"type": "object", "properties": {"reason": {"type": "string"}}}}, "as_of": {"type": "string"}, "events": {"type": "object", "properties": {"new": {"type": "integer"}, "changed": {"type": "integer"}, "withdrawn": {"type": "integer"}, "at": {"type": "string", "format": "date-time"}}}}}
  },
  "responses": {"Error": {"description": "An error (any status not listed: 414 or 431 for a request head over its bounds, 503 when the service is overloaded or the store busy, with Retry-After)", "content": {"application/json": {"schema": {"$ref": "#/components/schemas/Error"}}}}},
  "parameters": {
   "id": {"name": "id", "in": "path", "required": true, "schema": {"type": "string", "pattern": "^[A-Za-z0-9_-][A-Za-z0-9._-]{0,63}$"}},
   "since": {"name": "since", "in": "query", "required": false, "description": "Those first seen or changed after this instant (ISO 8601 UTC, or milliseconds since 1970)", "schema": {"type": "string"}},
   "name": {"name": "name", "in": "query", "required": false, "description": "The file name kept in the ingest log", "schema": {"type": "string"}}
  }
 },
 "paths": {
  "/stations": {"get": {"summary": "The stations and their headlines", "responses": {"default": {"$ref": "#/components/responses/Error"}, "200": {"description": "The stations", "content": {"application/json": {"schema": {"type": "array", "items": {"$ref": "#/components/schemas/Station"}}}}}}}},
  "/stations/{id}": {"get": {"summary": "One station", "parameters": [{"$ref": "#/components/parameters/id"}], "responses": {"default": {"$ref": "#/components/responses/Error"}, "200": {"description": "The station", "content": {"application/json": {"schema": {"$ref": "#/components/schemas/Station"}}}}, "404": {"$ref": "#/components/responses/Error"}}}},
  "/stations/{id}/headlines": {"get": {"summary": "The station's headline table", "parameters": [{"$ref": "#/components/parameters/id"}], "responses": {"default": {"$ref": "#/components/responses/Error"}, "200": {"description": "Headlines", "content": {"application/json": {"schema": {"type": "array", "items": {"$ref": "#/components/schemas/Headline"}}}}}, "404": {"$ref": "#/components/responses/Error"}}}},
  "/stations/{id}/events": {"get": {"summary": "The station's events first seen or changed after a time", "parameters": [{"$ref": "#/components/parameters/id"}, {"$ref": "#/components/parameters/since"}], "responses": {"default": {"$ref": "#/components/responses/Error"}, "200": {"description": "Events", "content": {"application/json": {"schema": {"$ref": "#/components/schemas/Events"}}}}, "400": {"$ref": "#/components/responses/Error"}, "404": {"$ref": "#/components/responses/Error"}}}},
  "/events": {"get": {"summary": "Every station's events first seen or changed after a time", "parameters": [{"$ref": "#/components/parameters/since"}], "responses": {"default": {"$ref": "#/components/responses/Error"}, "200": {"description": "Events", "content": {"application/json": {"schema": {"$ref": "#/components/schemas/Events"}}}}}}},
  "/stations/{id}/tables/{table}": {"get": {"summary": "One computation's table (CLASS-METHOD)", "parameters": [{"$ref": "#/components/parameters/id"}, {"name": "table", "in": "path", "required": true, "schema": {"type": "string"}}], "responses": {"default": {"$ref": "#/components/responses/Error"}, "200": {"description": "The table", "content": {"application/json": {"schema": {"type": "object", "properties": {"columns": {"type": "array", "items": {"type": "string"}}, "rows": {"type": "array", "items": {"type": "array", "items": {"type": "string"}}}}}}}}, "404": {"$ref": "#/components/responses/Error"}}}},
  "/stations/{id}/observations": {"post": {"summary": "Store a station file's hours (all or none) and recompute the season", "security": [{"jeton": []}], "parameters": [{"$ref": "#/components/parameters/id"}, {"$ref": "#/components/parameters/name"}], "requestBody": {"required": true, "content": {"text/csv": {"schema": {"type": "string"}}, "text/plain": {"schema": {"type": "string"}}}}, "responses": {"default": {"$ref": "#/components/responses/Error"}, "200": {"description": "Stored", "content": {"application/json": {"schema": {"$ref": "#/components/schemas/Ingest"}}}}, "401": {"$ref": "#/components/responses/Error"}, "403": {"$ref": "#/components/responses/Error"}, "404": {"$ref": "#/components/responses/Error"}, "409": {"$ref": "#/components/responses/Error"}, "413": {"$ref": "#/components/responses/Error"}, "422": {"$ref": "#/components/responses/Error"}}}},
  "/stations/{id}/forecast": {"put": {"summary": "Replace the station's forecast (a station file) and recompute the season", "security": [{"jeton": []}], "parameters": [{"$ref": "#/components/parameters/id"}, {"$ref": "#/components/parameters/name"}], "requestBody": {"required": true, "content": {"text/csv": {"schema": {"type": "string"}}}}, "responses": {"default": {"$ref": "#/components/responses/Error"}, "200": {"description": "Stored", "content": {"application/json": {"schema": {"$ref": "#/components/schemas/Ingest"}}}}, "401": {"$ref": "#/components/responses/Error"}, "403": {"$ref": "#/components/responses/Error"}, "404": {"$ref": "#/components/responses/Error"}, "409": {"$ref": "#/components/responses/Error"}, "413": {"$ref": "#/components/responses/Error"}, "422": {"$ref": "#/components/responses/Error"}}}}
 }
}
)json";

// ---- feeds ------------------------------------------------------------------------------------

// An event as the API, the feeds and the webhooks give it.
json jsonÉvénement(const ÉvénementSuivi& e) {
    return {{"station", e.station},
            {"key", e.clé},
            {"state", e.état},
            {"first_seen", TexteInstant(e.premièreVue)},
            {"last_changed", TexteInstant(e.dernierChangement)},
            {"event", json::parse(e.contenu, nullptr, false)}};
}

std::string xml(std::string_view t) {
    std::string r;
    for (const char c : t) switch (c) {
            case '&':
                r += "&amp;";
                break;
            case '<':
                r += "&lt;";
                break;
            case '>':
                r += "&gt;";
                break;
            case '"':
                r += "&quot;";
                break;
            default:
                // (control characters have no place in XML 1.0)
                if (static_cast<unsigned char>(c) >= 0x20 || c == '\n' || c == '\t') r += c;
        }
    return r;
}

constexpr std::size_t entréesFlux = 200;

// An Atom 1.0 feed of the latest changes of events, the newest first: one entry per event whose id
// is its key (a feed reader shows a change as the same entry updated), titled by its station's
// display name (`noms`, by id; the id for one without).
std::string atom(std::vector<ÉvénementSuivi> es, const std::string& titre, const std::string& idFlux,
                 const std::string& lien, const std::map<std::string, std::string>& noms) {
    if (es.size() > entréesFlux) es.erase(es.begin(), es.end() - static_cast<std::ptrdiff_t>(entréesFlux));
    std::reverse(es.begin(), es.end());
    const int64_t modifié = es.empty() ? 0 : es.front().dernierChangement;
    std::string t =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\">\n";
    t += "<title>" + xml(titre) + "</title>\n<id>" + xml(idFlux) + "</id>\n<updated>" +
         TexteInstant(modifié) + "</updated>\n<link href=\"" + xml(lien) +
         "\"/>\n<author><name>vimbo serve</name></author>\n<generator>vimbo serve</generator>\n";
    for (const auto& e : es) {
        const json c = json::parse(e.contenu, nullptr, false);
        const auto champ = [&](const char* k) {
            return c.is_object() && c.contains(k) && c[k].is_string() ? c[k].get<std::string>()
                                                                      : std::string();
        };
        std::string valeur = c.is_object() && c.contains("value") ? c["value"].dump() : "";
        t += "<entry>\n<id>urn:vimbo:event:" + xml(EncoderURL(e.clé)) + "</id>\n<title>" +
             xml((noms.count(e.station) ? noms.at(e.station) : e.station) + ": " + champ("label") + " (" +
                 champ("class") + ") — " + e.état) +
             "</title>\n<updated>" + TexteInstant(e.dernierChangement) + "</updated>\n<published>" +
             TexteInstant(e.premièreVue) + "</published>\n<link href=\"/stations/" +
             xml(EncoderURL(e.station)) + "/\"/>\n<summary>" +
             xml(champ("date") + " " + champ("kind") + " " + champ("label") + " " + valeur + " (" +
                 champ("source") + ", " + champ("method") + ")") +
             "</summary>\n<content type=\"text\">" +
             xml(json{
                 {"station", e.station},
                 {"key", e.clé},
                 {"state", e.état},
                 {"first_seen", TexteInstant(e.premièreVue)},
                 {"last_changed", TexteInstant(e.dernierChangement)},
                 {"event",
                  c}}.dump()) +
             "</content>\n</entry>\n";
    }
    return t + "</feed>\n";
}

// ---- webhooks -----------------------------------------------------------------------------------

struct Adresse {
    std::string base, chemin;  // scheme://host[:port], /path?query
};

std::optional<Adresse> lireAdresse(const std::string& url) {
    const auto schéma = url.find("://");
    if (schéma == std::string::npos) return std::nullopt;
    const std::string s = url.substr(0, schéma);
    if (s != "http" && s != "https") return std::nullopt;
    const auto chemin = url.find('/', schéma + 3);
    Adresse a{url.substr(0, chemin), chemin == std::string::npos ? "/" : url.substr(chemin)};
    if (a.base.size() <= schéma + 3) return std::nullopt;
    for (const char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return std::nullopt;
    return a;
}

// The webhooks: each recording's changed events POSTed as JSON (an array of the events as the API
// gives them) to the URLs of their station and to those of all, by a thread of their own so that
// no ingest waits for them. A delivery that fails is tried again after 1, 2, 4, 8 and 16 s, then
// given up, saying so; at most 1000 wait, the oldest given up first.
class Crochets {
  public:
    Crochets(std::vector<std::pair<std::string, Adresse>> adresses, std::ostream& err, std::mutex& journal)
        : adresses_(std::move(adresses)), err_(err), journal_(journal) {
        if (!adresses_.empty()) fil_ = std::thread([this] { boucle(); });
    }
    ~Crochets() {
        {
            std::lock_guard l(verrou_);
            fin_ = true;
        }
        signal_.notify_all();
        if (fil_.joinable()) fil_.join();
        if (!file_.empty())
            dire(std::to_string(file_.size()) + " webhook delivery(ies) not made before the stop");
    }
    Crochets(const Crochets&) = delete;
    Crochets& operator=(const Crochets&) = delete;

    bool Actifs() const { return !adresses_.empty(); }

    void Annoncer(const std::string& station, const std::string& corps) {
        std::lock_guard l(verrou_);
        for (const auto& [s, a] : adresses_)
            if (s.empty() || s == station) {
                if (file_.size() >= 1000) {
                    file_.pop_front();
                    ++perdus_;
                }
                file_.push_back({a, corps, 0, std::chrono::steady_clock::now()});
            }
        signal_.notify_all();
    }

  private:
    struct Envoi {
        Adresse a;
        std::string corps;
        int essais;
        std::chrono::steady_clock::time_point quand;
    };

    void dire(const std::string& t) {
        std::lock_guard l(journal_);
        err_ << "vimbo serve: " << UneLigne(t) << "\n";
    }

    void boucle() {
        std::unique_lock l(verrou_);
        while (!fin_) {
            if (perdus_) {
                const std::size_t n = std::exchange(perdus_, 0);
                l.unlock();
                dire(std::to_string(n) + " webhook delivery(ies) given up: too many waiting");
                l.lock();
                continue;
            }
            if (file_.empty()) {
                signal_.wait(l);
                continue;
            }
            const auto prochain = std::min_element(
                file_.begin(), file_.end(), [](const Envoi& a, const Envoi& b) { return a.quand < b.quand; });
            if (prochain->quand > std::chrono::steady_clock::now()) {
                signal_.wait_until(l, prochain->quand);
                continue;
            }
            Envoi e = std::move(*prochain);
            file_.erase(prochain);
            l.unlock();
            bool fait = false;
            std::string pourquoi;
            try {
                httplib::Client c(e.a.base);
                c.set_connection_timeout(5);
                c.set_read_timeout(10);
                c.set_write_timeout(10);
                const auto r = c.Post(e.a.chemin, e.corps, "application/json");
                fait = r && r->status / 100 == 2;
                pourquoi = r ? "status " + std::to_string(r->status) : httplib::to_string(r.error());
            } catch (const std::exception& x) {
                pourquoi = x.what();
            }
            l.lock();
            if (fait) continue;
            if (++e.essais >= 6) {
                l.unlock();
                dire("webhook " + e.a.base + e.a.chemin + " given up after 6 tries: " + pourquoi);
                l.lock();
                continue;
            }
            e.quand = std::chrono::steady_clock::now() + std::chrono::seconds(1 << (e.essais - 1));
            file_.push_back(std::move(e));
        }
    }

    std::vector<std::pair<std::string, Adresse>> adresses_;
    std::ostream& err_;
    std::mutex& journal_;
    std::mutex verrou_;
    std::condition_variable signal_;
    std::deque<Envoi> file_;
    std::size_t perdus_ = 0;
    bool fin_ = false;
    std::thread fil_;
};

std::vector<std::pair<std::string, Adresse>> lireCrochets(const std::vector<std::string>& textes) {
    std::vector<std::pair<std::string, Adresse>> r;
    for (const auto& t : textes) {
        std::string station, url = t;
        if (const auto égal = t.find('='); égal != std::string::npos && t.find("://") > égal) {
            station = t.substr(0, égal);
            url = t.substr(égal + 1);
            if (!IdentifiantValide(station))
                throw ErreurOption("--webhook \"" + UneLigne(t) + "\": \"" + UneLigne(station) +
                                   "\" is not a station id");
        }
        const auto a = lireAdresse(url);
        if (!a)
            throw ErreurOption("--webhook expects [STATION=]http(s)://HOST[:PORT]/PATH, got \"" +
                               UneLigne(t) + "\"");
        r.emplace_back(station, *a);
    }
    return r;
}

// ---- connections ------------------------------------------------------------------------------

// A request's head is bounded as its bytes arrive, not once it has been read whole: the library
// caps each line only after reading all of it, and not the number of lines, so a client could
// otherwise make a worker hold any amount of memory. A line at most 8 KiB (the request line
// too, as the library's own figure), at most 100 header lines, 32 KiB in all: real clients
// send a few hundred bytes, a few KiB with cookies.
constexpr std::size_t ligneTêteMax = 8192, entêtesMax = 100, têteMax = 32 * 1024;

// Which bound a request's head went over: its request line (414) or its headers (431).
enum class Dépassement { Aucun, LigneRequête, Entêtes };

// A connection's bytes as the library's parser reads them. The parser reads a head one byte at
// a time (the stream keeps what was received in its buffer), so the bytes given out from the
// start of a request until its headers are parsed are exactly its head, and the bounds apply to
// them: past a bound the stream gives no more, the parser fails, the error handler answers with
// the bound's status, and the connection ends.
class Flux : public httplib::Stream {
  public:
    void DébutRequête() {
        enTête_ = true;
        octetsTête_ = lignes_ = ligne_ = 0;
        octetsCorps_ = corps_ = 0;
        corpsIncertain_ = false;
        requêteCommence();
    }
    // A request's headers parsed. Its body's end is known from its one Content-Length; a chunked
    // body (its end known to the library's reader alone), a length given twice, beside chunks or
    // not a number leaves it unsure, and the connection then ends with the answer, which says so.
    void EntêtesLues(httplib::Request& r) {
        enTête_ = false;
        const bool morceaux = r.get_header_value("Transfer-Encoding").find("chunked") != std::string::npos;
        const std::size_t longueurs = r.get_header_value_count("Content-Length");
        const std::string longueur = r.get_header_value("Content-Length");
        corps_ = r.get_header_value<uint64_t>("Content-Length");
        corpsIncertain_ = morceaux || longueurs > 1 ||
                          (longueurs == 1 && (longueur.empty() || longueur.size() > 19 ||
                                              longueur.find_first_not_of("0123456789") != std::string::npos));
        if (corpsIncertain_) {
            r.headers.erase("Connection");
            r.set_header("Connection", "close");
        }
        entêtesLues(r);
    }
    Dépassement Dépassé() const { return dépassé_; }
    // Whether the next request would begin where the last one ended: none had begun (the client
    // closed), or its head was parsed whole, within its bounds, and its body read to its known
    // end (a route that refuses a write does not read its body, nor does the library read the
    // body of a GET).
    bool Alignée() const {
        if (dépassé_ != Dépassement::Aucun) return false;
        if (enTête_) return octetsTête_ == 0;
        return !corpsIncertain_ && octetsCorps_ == corps_;
    }

    ssize_t read(char* p, std::size_t n) override {
        if (dépassé_ != Dépassement::Aucun) return 0;
        if (début_ == fin_) {
            const ssize_t r = recevoir(tampon_.data(), tampon_.size());
            if (r <= 0) return r;
            début_ = 0;
            fin_ = static_cast<std::size_t>(r);
        }
        std::size_t k = std::min(n, fin_ - début_);
        if (enTête_) {
            for (std::size_t i = 0; i < k; ++i)
                if (!prendre(tampon_[début_ + i])) {
                    k = i;
                    break;
                }
        } else {
            octetsCorps_ += k;
        }
        std::memcpy(p, tampon_.data() + début_, k);
        début_ += k;
        return static_cast<ssize_t>(k);
    }

  protected:
    // The transport: at most n bytes received; 0 at the end, -1 on a failure or a timeout.
    virtual ssize_t recevoir(char* p, std::size_t n) = 0;
    virtual void requêteCommence() {}
    virtual void entêtesLues(const httplib::Request&) {}
    bool enTampon() const { return début_ < fin_; }

  private:
    // Whether the head's next byte may be given out; counts it.
    bool prendre(char c) {
        if (ligne_ >= ligneTêteMax)
            dépassé_ = lignes_ == 0 ? Dépassement::LigneRequête : Dépassement::Entêtes;
        else if (octetsTête_ >= têteMax)
            dépassé_ = Dépassement::Entêtes;
        // past the last header line allowed, only the blank line that ends the head
        else if (lignes_ > entêtesMax && !(c == '\n' || (c == '\r' && ligne_ == 0)))
            dépassé_ = Dépassement::Entêtes;
        if (dépassé_ != Dépassement::Aucun) return false;
        ++octetsTête_;
        if (c == '\n')
            ++lignes_, ligne_ = 0;
        else
            ++ligne_;
        return true;
    }

    std::array<char, 4096> tampon_{};
    std::size_t début_ = 0, fin_ = 0;
    bool enTête_ = false;
    std::size_t octetsTête_ = 0, lignes_ = 0, ligne_ = 0;  // bytes, lines, bytes of the line
    uint64_t octetsCorps_ = 0, corps_ = 0;                 // read after the head; its length
    bool corpsIncertain_ = false;
    Dépassement dépassé_ = Dépassement::Aucun;
};

// Waits for a socket to become readable or writable, at most `ms` milliseconds.
bool prêt(int fd, short événement, int ms) {
    pollfd p{fd, événement, 0};
    for (;;) {
        const int r = ::poll(&p, 1, ms);
        if (r >= 0 || errno != EINTR) return r > 0;
    }
}

int millisecondes(time_t s, time_t us) {
    return static_cast<int>(std::min<int64_t>(int64_t{s} * 1000 + us / 1000, 3'600'000));
}

class FluxSocket : public Flux {
  public:
    FluxSocket(int fd, int lectureMs, int écritureMs) : fd_(fd), lecture_(lectureMs), écriture_(écritureMs) {}

    bool is_readable() const override { return enTampon() || prêt(fd_, POLLIN, lecture_); }
    bool is_writable() const override { return prêt(fd_, POLLOUT, écriture_); }
    ssize_t write(const char* p, std::size_t n) override {
        if (n == 0) return 0;
        for (;;) {
            if (!prêt(fd_, POLLOUT, écriture_)) return -1;
            const ssize_t r = ::send(fd_, p, n, MSG_NOSIGNAL);
            if (r > 0) return r;
            if (r < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
            return -1;
        }
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override { adresse(true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { adresse(false, ip, port); }
    socket_t socket() const override { return fd_; }

    // Whether a request comes within `ms` (its first byte, or bytes received beyond the last
    // request), while `continuer` says so.
    bool Attendre(int ms, const std::function<bool()>& continuer) const {
        if (enTampon()) return true;
        const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            if (prêt(fd_, POLLIN, 0)) return true;
            if (!continuer() || std::chrono::steady_clock::now() >= fin) return false;
            if (prêt(fd_, POLLIN, 50)) return true;
        }
    }

  protected:
    ssize_t recevoir(char* p, std::size_t n) override {
        if (!prêt(fd_, POLLIN, lecture_)) return -1;
        for (;;) {
            const ssize_t r = ::recv(fd_, p, n, 0);
            if (r >= 0 || errno != EINTR) return r;
        }
    }

  private:
    void adresse(bool distante, std::string& ip, int& port) const {
        sockaddr_storage a{};
        socklen_t l = sizeof a;
        auto* sa = reinterpret_cast<sockaddr*>(&a);
        if ((distante ? ::getpeername(fd_, sa, &l) : ::getsockname(fd_, sa, &l)) != 0) return;
        char hôte[NI_MAXHOST], service[NI_MAXSERV];
        if (::getnameinfo(sa, l, hôte, sizeof hôte, service, sizeof service,
                          NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
            ip = hôte;
            port = std::atoi(service);
        }
    }

    int fd_, lecture_, écriture_;
};

// The bytes of one connection held in memory, and what is answered to each of its requests.
class FluxMémoire : public Flux {
  public:
    explicit FluxMémoire(std::string_view entrée) : entrée_(entrée) {}

    std::vector<ServiceSansRéseau::Échange> échanges;

    bool Reste() const { return enTampon() || !entrée_.empty(); }

    bool is_readable() const override { return true; }
    bool is_writable() const override { return true; }
    // The method of a request whose head cannot be parsed is the request line's first word, as
    // the library takes it (a HEAD is answered without a body, a malformed one too).
    ssize_t read(char* p, std::size_t n) override {
        const ssize_t r = Flux::read(p, n);
        for (ssize_t k = 0; k < r && !échanges.empty() && !méthodeLue_; ++k)
            if (p[k] == ' ' || p[k] == '\n')
                méthodeLue_ = true;
            else
                échanges.back().méthode += p[k];
        return r;
    }
    ssize_t write(const char* p, std::size_t n) override {
        if (échanges.empty()) échanges.emplace_back();
        échanges.back().réponse.append(p, n);
        return static_cast<ssize_t>(n);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override { ip = "127.0.0.1", port = 50000; }
    void get_local_ip_and_port(std::string& ip, int& port) const override { ip = "127.0.0.1", port = 8080; }
    socket_t socket() const override { return INVALID_SOCKET; }

  protected:
    ssize_t recevoir(char* p, std::size_t n) override {
        const std::size_t k = std::min(n, entrée_.size());
        std::memcpy(p, entrée_.data(), k);
        entrée_.remove_prefix(k);
        return static_cast<ssize_t>(k);
    }
    void requêteCommence() override {
        échanges.emplace_back();
        méthodeLue_ = false;
    }
    void entêtesLues(const httplib::Request& r) override {
        échanges.back().méthode = r.method;
        échanges.back().chemin = r.path;
        échanges.back().lue = true;
    }

  private:
    std::string_view entrée_;
    bool méthodeLue_ = false;
};

// The connection whose request the calling thread serves, for the error handler to see the
// bound its head went over.
thread_local const Flux* fluxCourant = nullptr;

Dépassement DépassementCourant() {
    return fluxCourant ? fluxCourant->Dépassé() : Dépassement::Aucun;
}

// Connections ended before their client has sent all it meant to, closed gracefully by a thread
// of their own: a text sent (a refusal), the sending side shut, then whatever the client still
// sends read and dropped until it closes, for at most 2 s and 1 MiB. A socket closed with bytes
// unread is reset, and the reset may destroy the answer before the client has read it.
class Fermetures {
  public:
    Fermetures() = default;
    ~Fermetures() {
        {
            std::lock_guard l(verrou_);
            fin_ = true;
        }
        if (fil_.joinable()) fil_.join();
    }
    Fermetures(const Fermetures&) = delete;
    Fermetures& operator=(const Fermetures&) = delete;

    // Sends `texte` without waiting (a fresh socket's buffer takes a short answer whole), then
    // closes gracefully.
    void Fermer(int fd, std::string_view texte = {}) {
        if (!texte.empty()) (void)::send(fd, texte.data(), texte.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR);
        std::lock_guard l(verrou_);
        if (fin_ || nouvelles_.size() + tenues_ >= fermeturesMax) {
            ::close(fd);
            return;
        }
        nouvelles_.push_back({fd, std::chrono::steady_clock::now() + std::chrono::seconds(2), 0});
        // (its thread started by the first: a server that never refuses has none)
        if (!fil_.joinable()) fil_ = std::thread([this] { boucle(); });
    }

  private:
    static constexpr std::size_t fermeturesMax = 1024;
    struct Fermeture {
        int fd;
        std::chrono::steady_clock::time_point fin;
        std::size_t lus;
    };

    void boucle() {
        std::vector<Fermeture> tenues;
        std::vector<pollfd> p;
        std::array<char, 4096> poubelle{};
        for (;;) {
            {
                std::lock_guard l(verrou_);
                tenues.insert(tenues.end(), nouvelles_.begin(), nouvelles_.end());
                nouvelles_.clear();
                tenues_ = tenues.size();
                if (fin_) break;
            }
            p.clear();
            for (const auto& f : tenues) p.push_back({f.fd, POLLIN, 0});
            (void)::poll(p.data(), p.size(), 50);
            const auto maintenant = std::chrono::steady_clock::now();
            std::size_t gardées = 0;
            for (std::size_t k = 0; k < tenues.size(); ++k) {
                Fermeture f = tenues[k];
                bool finie = maintenant >= f.fin;
                if (!finie && p[k].revents)
                    for (;;) {
                        const ssize_t r = ::recv(f.fd, poubelle.data(), poubelle.size(), MSG_DONTWAIT);
                        if (r > 0 && (f.lus += static_cast<std::size_t>(r)) <= (1u << 20)) continue;
                        finie = r >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
                        break;
                    }
                if (finie)
                    ::close(f.fd);
                else
                    tenues[gardées++] = f;
            }
            tenues.resize(gardées);
        }
        for (const auto& f : tenues) ::close(f.fd);
    }

    std::mutex verrou_;
    std::vector<Fermeture> nouvelles_;
    std::size_t tenues_ = 0;
    bool fin_ = false;
    std::thread fil_;
};

// Set while the accepting thread hands on a connection that no worker may take.
thread_local bool refusEnCours = false;

// The workers of the connections: each connection is served by one of `fils` threads; at most
// `attenteMax` wait for one, and a connection beyond that is refused at once by the thread that
// accepted it (it only hands the socket to the closings, with a 503), so that a flood of slow
// clients leaves the others a prompt answer rather than a queue without end.
class FileTâches : public httplib::TaskQueue {
  public:
    FileTâches(std::size_t fils, std::size_t attenteMax, std::atomic<const FileTâches*>& publiée)
        : attenteMax_(attenteMax), publiée_(publiée) {
        for (std::size_t k = 0; k < fils; ++k) fils_.emplace_back([this] { travailler(); });
        publiée_ = this;
    }
    ~FileTâches() override {
        publiée_ = nullptr;
        FileTâches::shutdown();
    }

    void enqueue(std::function<void()> f) override {
        {
            std::lock_guard l(verrou_);
            if (!fin_ && attente_.size() < attenteMax_) {
                attente_.push_back(std::move(f));
                signal_.notify_one();
                return;
            }
        }
        refusEnCours = true;
        f();
        refusEnCours = false;
    }
    // The connections waiting are still served (a stopping server has them closed at once).
    void shutdown() override {
        {
            std::lock_guard l(verrou_);
            fin_ = true;
        }
        signal_.notify_all();
        for (auto& f : fils_)
            if (f.joinable()) f.join();
    }
    bool Attente() const {
        std::lock_guard l(verrou_);
        return !attente_.empty();
    }

  private:
    void travailler() {
        for (;;) {
            std::function<void()> f;
            {
                std::unique_lock l(verrou_);
                signal_.wait(l, [this] { return fin_ || !attente_.empty(); });
                if (attente_.empty()) return;
                f = std::move(attente_.front());
                attente_.pop_front();
            }
            f();
        }
    }

    const std::size_t attenteMax_;
    std::atomic<const FileTâches*>& publiée_;
    mutable std::mutex verrou_;
    std::condition_variable signal_;
    std::deque<std::function<void()>> attente_;
    bool fin_ = false;
    std::vector<std::thread> fils_;
};

// The answer of a connection over the cap: the client may try again shortly.
const std::string refusSurcharge = [] {
    const std::string corps =
        R"({"error":{"code":"overloaded","message":"the service is serving as many connections as it takes; try again shortly"}})"
        "\n";
    return "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\nRetry-After: 2\r\n"
           "Connection: close\r\nContent-Length: " +
           std::to_string(corps.size()) + "\r\n\r\n" + corps;
}();

// The library's server with each connection served by the loop below: the head bounds, a
// connection over the waiting cap refused, and an idle kept-alive connection given up when
// others wait for a worker.
class ServeurHTTP : public httplib::Server {
  public:
    // The service's settings of the library, shared by the listening service and the one in memory.
    void Régler(const OptionsService& o) {
        const unsigned fils = o.fils;
        const std::size_t attente = o.attenteMax;
        new_task_queue = [this, fils, attente] { return new FileTâches(fils, attente, file_); };
        set_payload_max_length(o.corpsMax);
        set_read_timeout(static_cast<time_t>(o.délai), 0);
        set_write_timeout(static_cast<time_t>(o.délai), 0);
        set_keep_alive_max_count(100);
        set_keep_alive_timeout(5);
        set_tcp_nodelay(true);
    }

    // The listening queue widened once bound: the library's holds 5 connections, and a burst of
    // clients beyond that sees its connections dropped and sent again a second or more later.
    // The accepting thread never waits (a connection is handed to a worker or refused), so a
    // deep queue costs only the kernel's memory; the kernel caps it at its somaxconn.
    void ÉlargirFile() {
        const socket_t s = svr_sock_;
        if (s != INVALID_SOCKET) ::listen(s, 1024);
    }

    // One connection's requests one after the other while `suivante` says another comes (at
    // most the keep-alive count); a request after which the next one's start is unsure (a head
    // that cannot be parsed or over its bounds, a body not read to its end) ends the connection
    // after its answer, rather than have the rest of its bytes read as a request.
    void Connexion(Flux& f, const std::function<bool(bool première)>& suivante) {
        const Flux* avant = std::exchange(fluxCourant, &f);
        for (std::size_t n = keep_alive_max_count_; n > 0 && suivante(n == keep_alive_max_count_); --n) {
            f.DébutRequête();
            bool fermée = false;
            // The service answers whole, as HTTP allows for a Range asked: its files are computed
            // beforehand and small, and the library would cut an error's body as well as a file's,
            // under the status 200 the routes set.
            const bool ok = process_request(f, n == 1, fermée, [&f](httplib::Request& r) {
                r.ranges.clear();
                f.EntêtesLues(r);
            });
            if (!ok || fermée || !f.Alignée()) break;
        }
        fluxCourant = avant;
    }

  private:
    bool process_and_close_socket(socket_t fd) override {
        if (refusEnCours) {
            fermetures_.Fermer(fd, refusSurcharge);
            return true;
        }
        FluxSocket f(fd, millisecondes(read_timeout_sec_, read_timeout_usec_),
                     millisecondes(write_timeout_sec_, write_timeout_usec_));
        // the first request within the read timeout, the next ones within the keep-alive one;
        // a server stopping serves no further request
        const int attenteSuivante = millisecondes(keep_alive_timeout_sec_, 0);
        Connexion(f, [&](bool première) {
            const auto début = std::chrono::steady_clock::now();
            return f.Attendre(
                première ? millisecondes(read_timeout_sec_, read_timeout_usec_) : attenteSuivante, [&] {
                    if (svr_sock_ == INVALID_SOCKET) return false;
                    if (première) return true;
                    // A client between two requests of its own sends the next one at once: only a
                    // connection idle for a while gives its thread up to those waiting, else its
                    // next request would meet a closed connection.
                    if (std::chrono::steady_clock::now() - début < inactivitéCédée) return true;
                    const FileTâches* t = file_;
                    return !(t && t->Attente());
                });
        });
        if (!f.Alignée()) {
            fermetures_.Fermer(fd);
        } else {
            ::shutdown(fd, SHUT_RDWR);
            ::close(fd);
        }
        return true;
    }

    static constexpr std::chrono::milliseconds inactivitéCédée{500};
    std::atomic<const FileTâches*> file_{nullptr};
    Fermetures fermetures_;
};

// ---- the service ------------------------------------------------------------------------------

class Service {
  public:
    Service(const OptionsService& o, std::ostream& err)
        : o_(o),
          err_(err),
          magasin_(OuvrirMagasin(o.données)),
          jetons_(o.fichierJetons.empty() ? std::vector<Jeton>{} : LireJetons(o.fichierJetons)),
          crochets_(lireCrochets(o.crochets), err, journal_) {}

    // Every station computed and its events brought to its data (a service stopped between an
    // ingest and its events' recording finds them again here).
    void Démarrer() {
        // where the store stands before anything is computed: what others change after it is seen
        repères_ = magasin_->Repérer({});
        annoncésDébut_ = repères_.magasin.événements;
        const auto stations = magasin_->Stations();
        for (const auto& f : stations) connues_[f.id] = repères_.magasin;
        std::vector<std::shared_ptr<const Vue>> vues(stations.size());
        PourChaque(
            stations.size(), 0,
            [&](std::size_t k) {
                try {
                    RésultatStation r;
                    const int64_t t = Maintenant();
                    annoncer(stations[k].id, Actualiser(*magasin_, stations[k], r, t));
                    vues[k] = vue(stations[k], std::move(r), t);
                } catch (const std::exception& e) {
                    std::lock_guard l(journal_);
                    err_ << "vimbo serve: " << UneLigne(stations[k].id) << ": " << UneLigne(e.what()) << "\n";
                }
            },
            [](std::size_t) {});
        std::map<std::string, std::shared_ptr<const Servi>> f;
        for (auto& v : vues)
            if (v) f[v->fiche.id] = flux(v->fiche.id);
        const auto tous = flux("");
        std::unique_lock l(vues_);
        for (auto& v : vues)
            if (v) vuesParId_[v->fiche.id] = v;
        fluxParId_ = std::move(f);
        fluxTous_ = tous;
        refaireIndex();
    }

    void Routes(httplib::Server& s);

  private:
    // What a member holds now (the index, the list, a feed), or a station's entry of one of its
    // maps, taken under the views' lock: the answer is sent from it while a recomputation swaps
    // the member for another.
    template <class T>
    T sous(const T& membre) {
        std::shared_lock l(vues_);
        return membre;
    }
    template <class M>
    typename M::mapped_type sous(const M& parId, const std::string& id) {
        std::shared_lock l(vues_);
        const auto i = parId.find(id);
        return i == parId.end() ? nullptr : i->second;
    }
    std::shared_ptr<const Vue> vue(const std::string& id) { return sous(vuesParId_, id); }

    // (vues_ held for writing)
    void refaireIndex() {
        std::vector<EntréeIndex> entrées;
        bool anglais = false;
        int64_t modifié = 0;
        for (const auto& [id, v] : vuesParId_) {
            entrées.push_back(
                {"stations/" + id, v->fiche.nom.empty() ? id : v->fiche.nom, v->résultat.manchettes, {}, {}});
            anglais |= v->fiche.langue == "en";
            modifié = std::max(modifié, v->modifié);
        }
        index_ = std::make_shared<const Servi>(
            servi(HTMLIndex(entrées, anglais), "text/html; charset=utf-8", modifié));
        json liste = json::array();
        for (const auto& [id, v] : vuesParId_) liste.push_back(v->résumé);
        liste_ = std::make_shared<const Servi>(servi(liste.dump(), "application/json", modifié));
    }

    // A station's view, with what its last forecast fetch said.
    std::shared_ptr<const Vue> vue(const FicheStation& f, RésultatStation r, int64_t modifié) {
        std::string échec, quand;
        {
            std::lock_guard l(échecs_);
            const auto i = échecsPrévision_.find(f.id);
            if (i != échecsPrévision_.end()) échec = i->second.first, quand = TexteInstant(i->second.second);
        }
        std::string bannière;
        if (!échec.empty()) {
            const Langue L{f.langue == "en"};
            bannière = std::string(
                           "<p role=\"alert\" style=\"margin:0;padding:.6em 1em;background:#fde8c8;"
                           "color:#5a3800;font:15px/1.4 system-ui,sans-serif\">") +
                       L("Prévision non mise à jour (", "Forecast not updated (") + xml(quand) +
                       ") : " + xml(échec) +
                       L(". La dernière prévision reçue est celle montrée.",
                         ". The last forecast received is shown.") +
                       "</p>";
        }
        return faireVue(f, std::move(r), modifié, échec, bannière);
    }

    // The forecasts of the stations that name an address, fetched every `période` (at start, then
    // after each period): a forecast fetched replaces the last one as a PUT would; a fetch that
    // fails keeps it, and the station's page and entry say so until a fetch succeeds.
  public:
    void Prévoir(const std::atomic<bool>& fini, std::chrono::seconds période) {
        std::map<std::string, std::chrono::steady_clock::time_point> prochain;
        while (!fini.load()) {
            std::vector<FicheStation> stations;
            try {
                stations = magasin_->Stations();
            } catch (const std::exception&) {
            }
            for (const auto& f : stations) {
                if (fini.load()) break;
                if (f.urlPrévision.empty()) continue;
                const auto maintenant = std::chrono::steady_clock::now();
                auto& p = prochain[f.id];
                if (p > maintenant) continue;
                p = maintenant + période;
                chercherPrévision(f);
            }
            for (int k = 0; k < 5 && !fini.load(); ++k)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

  private:
    void chercherPrévision(const FicheStation& f) {
        std::string échec;
        try {
            const auto a = lireAdresse(f.urlPrévision);
            if (!a) throw std::runtime_error("not an http(s) address");
            httplib::Client c(a->base);
            c.set_connection_timeout(10);
            c.set_read_timeout(30);
            const auto r = c.Get(a->chemin);
            if (!r)
                throw std::runtime_error("cannot fetch " + f.urlPrévision + ": " +
                                         httplib::to_string(r.error()));
            if (r->status != 200)
                throw std::runtime_error(f.urlPrévision + " answered status " + std::to_string(r->status));
            if (r->body.size() > o_.corpsMax)
                throw std::runtime_error(f.urlPrévision + " answered too large a body");
            std::lock_guard l(verrouStation(f.id));
            const auto fiche = magasin_->Station(f.id);
            if (!fiche) return;
            const BilanIngestion b = IngérerTexte(*magasin_, *fiche, r->body, "forecast-url.json", true,
                                                  Maintenant(), "open-meteo");
            {
                std::lock_guard e(échecs_);
                échecsPrévision_.erase(f.id);
            }
            RésultatStation rs;
            const ChangementsÉvénements ch = Actualiser(*magasin_, *fiche, rs, Maintenant());
            publier(vue(*fiche, std::move(rs), ch.instant ? ch.instant : Maintenant()));
            annoncer(fiche->id, ch, b.journal);
            return;
        } catch (const std::exception& e) {
            échec = e.what();
        }
        {
            std::lock_guard e(échecs_);
            échecsPrévision_[f.id] = {UneLigne(échec), Maintenant()};
        }
        {
            std::lock_guard j(journal_);
            err_ << "vimbo serve: " << UneLigne(f.id) << ": forecast not updated: " << UneLigne(échec)
                 << "\n";
        }
        // the station's view says so, from its last computation
        if (const auto v = this->vue(f.id)) publier(vue(v->fiche, v->résultat, v->modifié));
    }

    // After a recording of the station's events, with the ingest it followed (its log entry, 0 for
    // none): what its view now holds, and to the webhooks every change of its events not given yet,
    // one delivery per recording: this one's, and those another process recorded since the last
    // (vimbo ingest beside the service records the events of its ingest itself).
    void annoncer(const std::string& id, const ChangementsÉvénements& c, int64_t journal = 0) {
        int64_t depuis = 0;
        {
            std::lock_guard l(suivis_);
            auto& m = connues_[id];
            m.journal = std::max(m.journal, journal);
            m.événements = std::max(m.événements, c.instant);
            const auto a = annoncés_.find(id);
            depuis = a == annoncés_.end() ? annoncésDébut_ : a->second;
        }
        if (!crochets_.Actifs()) return;
        std::map<int64_t, json> parEnregistrement;
        for (const auto& e : magasin_->Événements(id, depuis)) {
            auto& liste = parEnregistrement[e.dernierChangement];
            if (liste.is_null()) liste = json::array();
            liste.push_back(jsonÉvénement(e));
        }
        if (parEnregistrement.empty()) return;
        {
            std::lock_guard l(suivis_);
            annoncés_[id] = std::max(annoncés_[id], parEnregistrement.rbegin()->first);
        }
        for (const auto& [instant, liste] : parEnregistrement) crochets_.Annoncer(id, liste.dump());
    }

    // The feeds, from the events as stored: remade when a station's events are recorded.
    std::shared_ptr<const Servi> flux(const std::string& id) {
        const int64_t t = Maintenant();
        std::map<std::string, std::string> noms;
        for (const auto& f : magasin_->Stations()) noms[f.id] = f.nom.empty() ? f.id : f.nom;
        const std::string nom = noms.count(id) ? noms[id] : id;
        return std::make_shared<const Servi>(servi(
            atom(magasin_->Événements(id, 0, entréesFlux),
                 id.empty() ? "vimbo serve: events" : nom + ": events", "urn:vimbo:events:" + EncoderURL(id),
                 id.empty() ? "/" : "/stations/" + EncoderURL(id) + "/", noms),
            "application/atom+xml; charset=utf-8", t));
    }

    void publier(std::shared_ptr<const Vue> v) {
        const auto fluxStation = flux(v->fiche.id), fluxTous = flux("");
        std::unique_lock l(vues_);
        fluxParId_[v->fiche.id] = fluxStation;
        fluxTous_ = fluxTous;
        vuesParId_[v->fiche.id] = std::move(v);
        refaireIndex();
    }

    // Answers a file computed beforehand, or "not modified" for a client that has it.
    static void envoyer(const httplib::Request& req, httplib::Response& res, const Servi& s) {
        res.set_header("ETag", s.etag);
        res.set_header("Last-Modified", dateHTTP(s.modifié));
        res.set_header("Cache-Control", "no-cache");
        if (req.has_header("If-None-Match")) {
            if (req.get_header_value("If-None-Match") == s.etag) {
                res.status = 304;
                return;
            }
        } else if (req.has_header("If-Modified-Since")) {
            const auto d = lireDateHTTP(req.get_header_value("If-Modified-Since"));
            if (d && s.modifié / 1000 * 1000 <= *d) {
                res.status = 304;
                return;
            }
        }
        res.status = 200;
        res.set_content(s.contenu, s.type);
    }

    // The station a request names, checked; nullptr with the error answered.
    std::shared_ptr<const Vue> station(const std::string& id, httplib::Response& res) {
        if (!IdentifiantValide(id)) {
            erreur(res, 400, "invalid_id",
                   "a station id is letters, digits, '-', '_' and '.' (not first, not two in a row), at most "
                   "64");
            return nullptr;
        }
        auto v = vue(id);
        if (!v) {
            // a station added to the store since the service started (vimbo station add): computed
            // once, as at start
            if (const auto f = magasin_->Station(id)) {
                std::lock_guard l(verrouStation(id));
                if (!(v = vue(id))) {
                    RésultatStation r;
                    const int64_t t = Maintenant();
                    const ChangementsÉvénements c = Actualiser(*magasin_, *f, r, t);
                    publier(vue(*f, std::move(r), c.instant ? c.instant : t));
                    annoncer(f->id, c);
                    v = vue(id);
                }
            }
        }
        if (!v) erreur(res, 404, "unknown_station", "no station \"" + id + "\"");
        return v;
    }

    // Whether the request may go on: reads need a token only with --read-token; writes always,
    // one that may write the station.
    bool autorisé(const httplib::Request& req, httplib::Response& res, bool écriture, const std::string& id) {
        if (!écriture && !o_.jetonLecture) return true;
        const std::string a = req.get_header_value("Authorization");
        if (a.empty() || !a.starts_with("Bearer ")) {
            res.set_header("WWW-Authenticate", "Bearer");
            erreur(res, 401, "unauthorized",
                   écriture ? "a write needs a token: Authorization: Bearer TOKEN"
                            : "reads need a token: Authorization: Bearer TOKEN");
            return false;
        }
        const Jeton* j = TrouverJeton(jetons_, std::string_view(a).substr(7));
        if (!j) {
            res.set_header("WWW-Authenticate", "Bearer error=\"invalid_token\"");
            erreur(res, 401, "unauthorized", "the token is not one of the service's");
            return false;
        }
        if (écriture && !j->stations.empty() &&
            std::find(j->stations.begin(), j->stations.end(), id) == j->stations.end()) {
            erreur(res, 403, "forbidden", "the token may not write station \"" + id + "\"");
            return false;
        }
        return true;
    }

    // The day a replay asks for, checked; the last computation's when none.
    bool jour(const httplib::Request& req, httplib::Response& res, std::optional<std::string>& j) {
        if (!req.has_param("today")) return true;
        j = req.get_param_value("today");
        const auto h = LireHorodatage(*j);
        if (j->size() != 10 || !h) {
            erreur(res, 400, "invalid_date", "today expects a date YYYY-MM-DD");
            return false;
        }
        return true;
    }

    // The station's season as of an earlier day: computed for the request (a replay is asked for
    // its day, not kept current), kept for the next requests of that day until the data changes.
    std::shared_ptr<const Vue> rejouer(const std::shared_ptr<const Vue>& v, const std::string& jour) {
        const std::string clé = v->fiche.id + "@" + jour;
        {
            std::lock_guard l(rejeux_);
            const auto i = rejeuxParClé_.find(clé);
            if (i != rejeuxParClé_.end() && i->second->modifié == v->modifié) return i->second;
        }
        auto r = faireVue(v->fiche, Calculer(*magasin_, v->fiche, jour), v->modifié);
        std::lock_guard l(rejeux_);
        if (rejeuxParClé_.size() >= 64) rejeuxParClé_.clear();
        rejeuxParClé_[clé] = r;
        return r;
    }

    void fichier(const httplib::Request& req, httplib::Response& res, const std::string& id,
                 const std::string& nom) {
        auto v = station(id, res);
        if (!v) return;
        std::optional<std::string> j;
        if (!jour(req, res, j)) return;
        if (j) v = rejouer(v, *j);
        const auto f = v->fichiers.find(nom);
        if (f == v->fichiers.end()) {
            if (nom == "rapport.html" && !v->résultat.erreur.empty())
                erreur(res, 404, "no_season", v->résultat.erreur);
            else
                erreur(res, 404, "not_found", "station \"" + id + "\" has no file " + nom);
            return;
        }
        envoyer(req, res, f->second);
    }

    void événements(const httplib::Request& req, httplib::Response& res, const std::string& id) {
        int64_t depuis = 0;
        if (req.has_param("since")) {
            const auto d = LireInstant(req.get_param_value("since"));
            if (!d) {
                erreur(res, 400, "invalid_since", "since expects an instant such as 2022-05-01T06:00:00Z");
                return;
            }
            depuis = *d;
        }
        const int64_t jusquÀ = Maintenant();
        json liste = json::array();
        for (const auto& e : magasin_->Événements(id, depuis)) liste.push_back(jsonÉvénement(e));
        res.set_content(json{{"until", TexteInstant(jusquÀ)}, {"events", liste}}.dump() + "\n",
                        "application/json");
    }

    std::mutex& verrouStation(const std::string& id) {
        std::lock_guard l(verrousStations_);
        auto& p = verrouParStation_[id];
        if (!p) p = std::make_unique<std::mutex>();
        return *p;
    }

    // The body is read once the station is held: a second ingest into the station while the first
    // is still being sent is refused at once, rather than waiting behind it.
    void ingérer(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& lire,
                 const std::string& id, bool prévision) {
        auto v = station(id, res);
        if (!v || !autorisé(req, res, true, id)) return;
        if (req.get_header_value_count("Content-Length") == 0 &&
            req.get_header_value("Transfer-Encoding").find("chunked") == std::string::npos) {
            erreur(res, 411, "length_required", "an ingest needs a body with its Content-Length");
            return;
        }
        std::unique_lock l(verrouStation(id), std::try_to_lock);
        if (!l.owns_lock()) {
            erreur(res, 409, "busy",
                   "another ingest into station \"" + id + "\" is under way; send again after it");
            return;
        }
        std::string corps;
        const bool lu = lire([&](const char* d, std::size_t n) {
            if (corps.size() + n > o_.corpsMax) return false;
            corps.append(d, n);
            return true;
        });
        if (!lu || corps.size() > o_.corpsMax) {
            if (res.status == 413 || corps.size() + 1 > o_.corpsMax)
                erreur(res, 413, "body_too_large", "the body is larger than the service takes");
            else
                erreur(res, 400, "bad_request", "the body could not be read whole");
            return;
        }
        // the station as stored now (changed by vimbo station set since the service started, say)
        const auto f = magasin_->Station(id);
        if (!f) {
            erreur(res, 404, "unknown_station", "no station \"" + id + "\"");
            return;
        }
        std::string nom = req.has_param("name") ? req.get_param_value("name") : std::string();
        nom = std::filesystem::path(nom).filename().string();
        if (nom.empty() || nom == "." || nom == ".." || nom.size() > 200 || UneLigne(nom) != nom)
            nom = (prévision ? "forecast-" : "upload-") + std::to_string(Maintenant()) + ".csv";
        const int64_t reçu = Maintenant();
        BilanIngestion b;
        try {
            // a forecast in Open-Meteo's JSON, named by ?format= or by its type
            std::string format = req.has_param("format") ? req.get_param_value("format") : std::string();
            if (format.empty() && prévision &&
                req.get_header_value("Content-Type").starts_with("application/json"))
                format = "open-meteo";
            b = IngérerTexte(*magasin_, *f, corps, nom, prévision, reçu, format);
        } catch (const ErreurEntrée& e) {
            erreur(res, 422, "refused_file", e.what());
            json j = json::parse(res.body);
            j["file"] = nom;
            j["added"] = 0;
            j["revised"] = 0;
            j["unchanged"] = 0;
            j["refused"] = json::array({{{"reason", UneLigne(e.what())}}});
            res.set_content(j.dump() + "\n", "application/json");
            return;
        } catch (const ErreurOption& e) {
            erreur(res, 422, "station_options", e.what());
            return;
        }
        RésultatStation r;
        const ChangementsÉvénements c = Actualiser(*magasin_, *f, r, Maintenant());
        const std::string aujourdhui = r.aujourdhui, faute = r.erreur;
        publier(vue(*f, std::move(r), c.instant ? c.instant : Maintenant()));
        annoncer(f->id, c, b.journal);
        json j{{"file", nom},
               {"added", b.ajoutées},
               {"revised", b.révisées},
               {"unchanged", b.identiques},
               {"refused", json::array()},
               {"as_of", aujourdhui},
               {"season_error", faute.empty() ? json(nullptr) : json(faute)},
               {"events",
                {{"new", c.nouveaux},
                 {"changed", c.changés},
                 {"withdrawn", c.retirés},
                 {"at", c.instant ? json(TexteInstant(c.instant)) : json(nullptr)}}}};
        res.set_content(j.dump() + "\n", "application/json");
    }

    const OptionsService& o_;
    std::ostream& err_;
    std::mutex journal_;
    std::unique_ptr<Magasin> magasin_;
    std::vector<Jeton> jetons_;
    Crochets crochets_;

    std::shared_mutex vues_;
    std::map<std::string, std::shared_ptr<const Vue>> vuesParId_;
    std::shared_ptr<const Servi> index_, liste_, fluxTous_;
    std::map<std::string, std::shared_ptr<const Servi>> fluxParId_;

    std::mutex échecs_;
    std::map<std::string, std::pair<std::string, int64_t>> échecsPrévision_;  // why, when

    std::mutex rejeux_;
    std::map<std::string, std::shared_ptr<const Vue>> rejeuxParClé_;

    std::mutex verrousStations_;
    std::map<std::string, std::unique_ptr<std::mutex>> verrouParStation_;

    // What the service knows of each station, against what other processes write to the store:
    // the marks its view was computed from, and the last change of its events the webhooks were
    // given (those before annoncésDébut_, the service's start, are not given).
    std::mutex suivis_;
    std::map<std::string, Marques> connues_;
    std::map<std::string, int64_t> annoncés_;
    int64_t annoncésDébut_ = 0;
    // (the reloading thread's own) the store's marks at its last look, and the stations it has
    // still to bring to them
    Repères repères_;
    std::map<std::string, Marques> àRevoir_;
    std::set<std::string> partis_;  // served, and no longer among the store's stations

  public:
    // Every second, what other processes changed in the store (vimbo ingest, forecast, station
    // add, set and remove run beside the service): a station added or set is computed and served,
    // one removed leaves the pages and feeds, one whose data another process ingested is
    // recomputed (its events, recorded by that process, are found unchanged and given to the
    // webhooks). Each view is swapped whole, as after an ingest: no request waits for it.
    void Suivre(const std::atomic<bool>& fini) {
        while (!fini.load()) {
            for (int k = 0; k < 10 && !fini.load(); ++k)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (fini.load()) break;
            try {
                suivre();
            } catch (const std::exception& e) {
                std::lock_guard j(journal_);
                err_ << "vimbo serve: the store's changes: " << UneLigne(e.what()) << "\n";
            }
        }
    }

  private:
    void suivre() {
        const Repères r = magasin_->Repérer(repères_);
        if (r.version != repères_.version) {
            for (const auto& [id, m] : r.stations) {
                auto& a = àRevoir_[id];
                a.journal = std::max(a.journal, m.journal);
                a.événements = std::max(a.événements, m.événements);
                a.génération = std::max(a.génération, m.génération);
            }
            // a station removed is one served that the store no longer holds
            if (r.magasin.génération != repères_.magasin.génération) {
                std::set<std::string> ids;
                for (const auto& f : magasin_->Stations()) ids.insert(f.id);
                std::shared_lock l(vues_);
                for (const auto& [id, v] : vuesParId_)
                    if (!ids.count(id)) partis_.insert(id);
            }
            repères_ = r;
            repères_.stations.clear();
        }
        for (auto i = partis_.begin(); i != partis_.end();) {
            std::unique_lock l(verrouStation(*i), std::try_to_lock);
            if (!l.owns_lock()) {
                ++i;
                continue;
            }
            if (!magasin_->Station(*i)) retirer(*i);
            i = partis_.erase(i);
        }
        for (auto i = àRevoir_.begin(); i != àRevoir_.end();)
            i = revoir(i->first, i->second) ? àRevoir_.erase(i) : std::next(i);
    }

    // The station brought to the store's marks `m`; false when one of the service's own ingests
    // holds it (it is looked at again next time).
    bool revoir(const std::string& id, const Marques& m) {
        {
            // the service's own ingest or recording already past what was seen: its ingests are
            // not held up for nothing
            std::lock_guard s(suivis_);
            const auto c = connues_.find(id);
            if (c != connues_.end() && m.journal <= c->second.journal &&
                m.événements <= c->second.événements && m.génération <= c->second.génération && vue(id))
                return true;
        }
        std::unique_lock l(verrouStation(id), std::try_to_lock);
        if (!l.owns_lock()) return false;
        try {
            const auto f = magasin_->Station(id);
            if (!f) {
                retirer(id);
                return true;
            }
            RésultatStation r;
            const ChangementsÉvénements c = Actualiser(*magasin_, *f, r, Maintenant());
            publier(vue(*f, std::move(r), c.instant ? c.instant : Maintenant()));
            {
                std::lock_guard s(suivis_);
                auto& k = connues_[id];
                k.journal = std::max(k.journal, m.journal);
                k.génération = std::max(k.génération, m.génération);
            }
            annoncer(id, c);
        } catch (const std::exception& e) {
            std::lock_guard j(journal_);
            err_ << "vimbo serve: " << UneLigne(id) << ": " << UneLigne(e.what()) << "\n";
        }
        return true;
    }

    // A station removed from the store: its page, files and feed answer 404, and it leaves the
    // index and the feed of all.
    void retirer(const std::string& id) {
        const auto tous = flux("");
        {
            std::unique_lock l(vues_);
            vuesParId_.erase(id);
            fluxParId_.erase(id);
            fluxTous_ = tous;
            refaireIndex();
        }
        {
            std::lock_guard l(rejeux_);
            std::erase_if(rejeuxParClé_, [&](const auto& r) { return r.first.starts_with(id + "@"); });
        }
        {
            std::lock_guard l(échecs_);
            échecsPrévision_.erase(id);
        }
        std::lock_guard l(suivis_);
        connues_.erase(id);
        annoncés_.erase(id);
    }

  public:
    std::mutex& Journal() { return journal_; }

    // The watched folder: a file that has stopped growing for a second is ingested into the
    // station its name gives (the id, or the id followed by '_', '-' or '.' and anything), then
    // moved to done/, or to refused/ beside a NAME.why that says why. Hidden files and folders are
    // left alone; a station busy with another ingest is tried again at the next look.
    void Surveiller(const std::filesystem::path& dossier, const std::atomic<bool>& fini) {
        namespace fs = std::filesystem;
        std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> vus;
        std::error_code e;
        fs::create_directories(dossier / "done", e);
        fs::create_directories(dossier / "refused", e);
        while (!fini.load()) {
            std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> maintenant;
            for (fs::directory_iterator i(dossier, e), fin; !e && i != fin; i.increment(e)) {
                const std::string nom = i->path().filename().string();
                std::error_code e2;
                if (nom.empty() || nom[0] == '.' || !i->is_regular_file(e2) || i->is_symlink(e2)) continue;
                const auto taille = i->file_size(e2);
                const auto quand = i->last_write_time(e2);
                if (e2) continue;
                maintenant[nom] = {taille, quand};
                const auto avant = vus.find(nom);
                if (avant == vus.end() || avant->second != maintenant[nom]) continue;
                if (fs::file_time_type::clock::now() - quand < std::chrono::seconds(1)) continue;
                if (prendre(dossier, nom)) maintenant.erase(nom);
            }
            e.clear();
            vus = std::move(maintenant);
            for (int k = 0; k < 5 && !fini.load(); ++k)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

  private:
    // Whether the file was dealt with (moved).
    bool prendre(const std::filesystem::path& dossier, const std::string& nom) {
        namespace fs = std::filesystem;
        const std::string tige = fs::path(nom).stem().string();
        std::optional<FicheStation> station;
        for (const auto& f : magasin_->Stations())
            if (tige == f.id || (tige.size() > f.id.size() && tige.starts_with(f.id) &&
                                 std::string_view("_-.").find(tige[f.id.size()]) != std::string_view::npos))
                if (!station || f.id.size() > station->id.size()) station = f;
        std::string pourquoi;
        if (!station) {
            pourquoi = "no station for this file: its name begins with no station id";
        } else {
            std::unique_lock l(verrouStation(station->id), std::try_to_lock);
            if (!l.owns_lock()) return false;
            try {
                const BilanIngestion b =
                    IngérerFichier(*magasin_, *station, (dossier / nom).string(), false, Maintenant());
                RésultatStation r;
                const ChangementsÉvénements c = Actualiser(*magasin_, *station, r, Maintenant());
                publier(vue(*station, std::move(r), c.instant ? c.instant : Maintenant()));
                annoncer(station->id, c, b.journal);
                std::lock_guard j(journal_);
                err_ << "vimbo serve: " << UneLigne(nom) << " → " << UneLigne(station->id) << ": "
                     << b.ajoutées << " added, " << b.révisées << " revised, " << b.identiques
                     << " unchanged\n";
            } catch (const ErreurEntrée& e) {
                pourquoi = e.what();
            } catch (const ErreurOption& e) {
                pourquoi = e.what();
            }
        }
        const fs::path cible = dossier / (pourquoi.empty() ? "done" : "refused");
        fs::path vers = cible / nom;
        std::error_code e;
        if (fs::exists(vers, e)) vers = cible / (nom + "." + std::to_string(Maintenant()));
        if (!pourquoi.empty()) {
            std::ofstream w(vers.string() + ".why", std::ios::trunc);
            w << UneLigne(pourquoi) << "\n";
        }
        fs::rename(dossier / nom, vers, e);
        if (e) {
            std::lock_guard j(journal_);
            err_ << "vimbo serve: cannot move " << UneLigne(nom) << " to " << UneLigne(vers.string()) << ": "
                 << e.message() << "\n";
        }
        return true;
    }
};

void Service::Routes(httplib::Server& s) {
    const auto lecture = [this](auto f) {
        return [this, f](const httplib::Request& req, httplib::Response& res) {
            if (autorisé(req, res, false, "")) f(req, res);
        };
    };
    s.Get("/", lecture([this](const httplib::Request& req, httplib::Response& res) {
              envoyer(req, res, *sous(index_));
          }));
    s.Get(R"(/stations/([^/]+))", lecture([this](const httplib::Request& req, httplib::Response& res) {
              const std::string id = req.matches[1];
              if (!station(id, res)) return;
              std::optional<std::string> j;
              if (!jour(req, res, j)) return;
              // the report's links to its files are relative to its folder
              res.set_redirect("/stations/" + EncoderURL(id) + "/" + (j ? "?today=" + *j : ""), 301);
          }));
    s.Get(R"(/stations/([^/]+)/(rapport\.html)?)",
          lecture([this](const httplib::Request& req, httplib::Response& res) {
              fichier(req, res, req.matches[1], "rapport.html");
          }));
    s.Get(R"(/stations/([^/]+)/events\.atom)",
          lecture([this](const httplib::Request& req, httplib::Response& res) {
              if (!station(req.matches[1], res)) return;
              if (const std::shared_ptr<const Servi> f = sous(fluxParId_, req.matches[1]))
                  envoyer(req, res, *f);
              else
                  erreur(res, 404, "not_found", "no feed yet");
          }));
    s.Get("/events.atom", lecture([this](const httplib::Request& req, httplib::Response& res) {
              envoyer(req, res, *sous(fluxTous_));
          }));
    s.Get(R"(/stations/([^/]+)/([^/]+\.csv))",
          lecture([this](const httplib::Request& req, httplib::Response& res) {
              fichier(req, res, req.matches[1], req.matches[2]);
          }));
    s.Get("/api/v1/openapi.json", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(openapi, "application/json");
    });
    s.Get("/api/v1/stations", lecture([this](const httplib::Request& req, httplib::Response& res) {
              envoyer(req, res, *sous(liste_));
          }));
    s.Get(R"(/api/v1/stations/([^/]+))", lecture([this](const httplib::Request& req, httplib::Response& res) {
              if (const auto v = station(req.matches[1], res)) envoyer(req, res, v->station);
          }));
    s.Get(R"(/api/v1/stations/([^/]+)/headlines)",
          lecture([this](const httplib::Request& req, httplib::Response& res) {
              if (const auto v = station(req.matches[1], res)) envoyer(req, res, v->manchettes);
          }));
    s.Get(R"(/api/v1/stations/([^/]+)/events)",
          lecture([this](const httplib::Request& req, httplib::Response& res) {
              if (station(req.matches[1], res)) événements(req, res, req.matches[1]);
          }));
    s.Get("/api/v1/events",
          lecture([this](const httplib::Request& req, httplib::Response& res) { événements(req, res, ""); }));
    s.Get(
        R"(/api/v1/stations/([^/]+)/tables/([^/]+))",
        lecture([this](const httplib::Request& req, httplib::Response& res) {
            const auto v = station(req.matches[1], res);
            if (!v) return;
            const std::string nom = req.matches[2];
            const auto f = v->fichiers.find(nom + ".csv");
            if (f == v->fichiers.end() || nom == "events") {
                erreur(res, 404, "not_found", "station \"" + v->fiche.id + "\" has no table " + nom);
                return;
            }
            const TableCSV t = LireCSV(f->second.contenu, nom + ".csv");
            json lignes = json::array();
            for (const auto& l : t.lignes) lignes.push_back(l);
            res.set_header("ETag", f->second.etag);
            res.set_content(json{{"columns", t.entêtes}, {"rows", lignes}}.dump() + "\n", "application/json");
        }));
    s.Post(R"(/api/v1/stations/([^/]+)/observations)",
           [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& lire) {
               ingérer(req, res, lire, req.matches[1], false);
           });
    s.Put(R"(/api/v1/stations/([^/]+)/forecast)",
          [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& lire) {
              ingérer(req, res, lire, req.matches[1], true);
          });

    // every error as JSON, the library's own (a malformed request, a body too large) included
    s.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request& req,
                                                                httplib::Response& res) {
        // a head cut at one of its bounds fails to parse: answered as the bound it went over
        const Dépassement d = DépassementCourant();
        if (d != Dépassement::Aucun) {
            res.status = d == Dépassement::LigneRequête ? 414 : 431;
            res.body.clear();
        }
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        const int statut = res.status;
        erreur(res, statut, codeStatut(statut),
               statut == 404   ? "no such page or API path"
               : statut == 413 ? "the body is larger than the service takes"
               : statut == 400 ? "malformed request"
               : statut == 414 ? "the request line is longer than the service takes (8 KiB)"
               : statut == 431 ? "the request's headers are more or larger than the service takes (at most "
                                 "100 lines of 8 KiB, 32 KiB in all)"
                               : "the request could not be served");
        // Ranges read and then refused (416) would be applied to the error by the library as it
        // applies them to a page: the error is then left unhandled for it, its length given here.
        if (!req.ranges.empty()) {
            res.set_header("Content-Length", std::to_string(res.body.size()));
            return httplib::Server::HandlerResponse::Unhandled;
        }
        return httplib::Server::HandlerResponse::Handled;
    }));
    s.set_exception_handler([this](const httplib::Request& req, httplib::Response& res,
                                   std::exception_ptr ep) {
        std::string quoi = "unknown failure";
        try {
            std::rethrow_exception(ep);
        } catch (const ErreurMagasin& e) {
            if (e.genre == ErreurMagasin::Genre::Occupée) {
                // another process held the store past the wait: nothing was stored
                res.set_header("Retry-After", "5");
                erreur(
                    res, 503, "store_busy",
                    std::string(e.what()) + "; send again (the hours of a file sent twice are stored once)");
                return;
            }
            quoi = e.what();
        } catch (const std::exception& e) {
            quoi = e.what();
        } catch (...) {
        }
        {
            std::lock_guard l(journal_);
            err_ << "vimbo serve: " << req.method << " " << UneLigne(req.path) << ": " << UneLigne(quoi)
                 << "\n";
        }
        erreur(res, 500, "internal_error", quoi);
    });
    if (o_.journal)
        s.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
            // the path only: never a header (a token), nor a query
            std::lock_guard l(journal_);
            err_ << req.method << " " << UneLigne(req.path) << " " << res.status << "\n" << std::flush;
        });
}

bool boucleLocale(const std::string& hôte) {
    return hôte == "localhost" || hôte == "::1" || hôte.starts_with("127.");
}

}  // namespace

// The service in memory: a store's service with its routes, on a server that never listens.
struct ServiceSansRéseau::Intérieur {
    Intérieur(const OptionsService& options, std::ostream& err) : o(options), service(o, err) {
        service.Démarrer();
        service.Routes(serveur);
        serveur.Régler(o);
    }
    const OptionsService o;
    Service service;
    ServeurHTTP serveur;
};

ServiceSansRéseau::ServiceSansRéseau(const OptionsService& o, std::ostream& err)
    : i_(std::make_unique<Intérieur>(o, err)) {}
ServiceSansRéseau::~ServiceSansRéseau() = default;

std::vector<ServiceSansRéseau::Échange> ServiceSansRéseau::Traiter(std::string_view connexion) {
    FluxMémoire f(connexion);
    i_->serveur.Connexion(f, [&f](bool) { return f.Reste(); });
    return std::move(f.échanges);
}

std::atomic<bool>& ArrêtService() {
    static std::atomic<bool> a{false};
    return a;
}

std::vector<Jeton> LireJetons(const std::string& fichier) {
    std::ifstream f(fichier);
    if (!f) throw ErreurOption("--token-file " + fichier + ": cannot be read");
    std::vector<Jeton> r;
    std::string ligne;
    for (std::size_t n = 1; std::getline(f, ligne); ++n) {
        if (!ligne.empty() && ligne.back() == '\r') ligne.pop_back();
        const auto début = ligne.find_first_not_of(" \t");
        if (début == std::string::npos || ligne[début] == '#') continue;
        const auto fin = ligne.find_first_of(" \t", début);
        const std::string jeton =
            ligne.substr(début, fin == std::string::npos ? std::string::npos : fin - début);
        // (the message names the line, never the token)
        if (jeton.size() < 16)
            throw ErreurOption("--token-file " + fichier + ":" + std::to_string(n) +
                               ": a token is at least 16 characters");
        Jeton j;
        j.empreinte = sha256(jeton);
        if (fin != std::string::npos) {
            std::string reste = ligne.substr(fin);
            for (char& c : reste)
                if (c == ',' || c == '\t') c = ' ';
            std::istringstream s(reste);
            for (std::string id; s >> id;) {
                if (!IdentifiantValide(id))
                    throw ErreurOption("--token-file " + fichier + ":" + std::to_string(n) + ": \"" +
                                       UneLigne(id) + "\" is not a station id");
                j.stations.push_back(id);
            }
        }
        r.push_back(std::move(j));
    }
    return r;
}

const Jeton* TrouverJeton(const std::vector<Jeton>& jetons, std::string_view présenté) {
    const auto e = sha256(présenté);
    const Jeton* trouvé = nullptr;
    // every entry compared whole, whichever matches: the time says nothing of the tokens
    for (const auto& j : jetons) {
        unsigned char d = 0;
        for (std::size_t k = 0; k < e.size(); ++k) d |= static_cast<unsigned char>(e[k] ^ j.empreinte[k]);
        const bool égal = d == 0;
        if (égal && !trouvé) trouvé = &j;
    }
    return trouvé;
}

int Servir(const OptionsService& o, std::ostream& out, std::ostream& err) {
    const auto deuxPoints = o.écoute.rfind(':');
    if (deuxPoints == std::string::npos)
        throw ErreurOption("--listen expects HOST:PORT, got \"" + o.écoute + "\"");
    std::string hôte = o.écoute.substr(0, deuxPoints);
    if (hôte.size() > 2 && hôte.front() == '[' && hôte.back() == ']') hôte = hôte.substr(1, hôte.size() - 2);
    int port = -1;
    try {
        std::size_t fin = 0;
        port = std::stoi(o.écoute.substr(deuxPoints + 1), &fin);
        if (fin != o.écoute.size() - deuxPoints - 1) port = -1;
    } catch (...) {
    }
    if (port < 0 || port > 65535) throw ErreurOption("--listen: \"" + o.écoute + "\" has no port 0 to 65535");
    if (!boucleLocale(hôte) && !o.distant)
        throw ErreurOption(
            "--listen " + o.écoute +
            " is not a loopback address: give --allow-remote to listen there (and put a reverse "
            "proxy with TLS in front)");
    if (o.fils == 0 || o.fils > 256) throw ErreurOption("--threads expects 1 to 256");
    if (o.attenteMax > 65536) throw ErreurOption("--max-queued expects 0 to 65536");

    Service service(o, err);
    service.Démarrer();

    ServeurHTTP s;
    service.Routes(s);
    s.Régler(o);

    const int lié = port == 0 ? s.bind_to_any_port(hôte) : (s.bind_to_port(hôte, port) ? port : -1);
    if (lié <= 0) {
        err << "vimbo serve: cannot listen on " << UneLigne(o.écoute) << ": " << std::strerror(errno) << "\n";
        return 1;
    }
    s.ÉlargirFile();
    {
        std::lock_guard l(service.Journal());
        out << "vimbo serve: listening on http://"
            << (hôte.find(':') != std::string::npos ? "[" + hôte + "]" : hôte) << ":" << lié
            << "/ (plain HTTP: TLS belongs to a reverse proxy in front)\n"
            << std::flush;
    }
    if (!o.fichierPort.empty()) {
        // written whole, then renamed: a reader sees the port or nothing
        const std::string provisoire = o.fichierPort + ".tmp";
        {
            std::ofstream p(provisoire, std::ios::trunc);
            p << lié << "\n";
            if (!p.flush()) {
                err << "vimbo serve: cannot write " << UneLigne(o.fichierPort) << "\n";
                return 1;
            }
        }
        std::error_code e;
        std::filesystem::rename(provisoire, o.fichierPort, e);
        if (e) {
            err << "vimbo serve: cannot write " << UneLigne(o.fichierPort) << ": " << e.message() << "\n";
            return 1;
        }
    }
    // a termination request stops the listening; the requests in flight are finished
    std::atomic<bool> fini{false};
    std::thread veilleur([&] {
        while (!fini.load() && !ArrêtService().load())
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        s.stop();
    });
    std::thread prévisions([&] {
        try {
            service.Prévoir(fini, std::chrono::seconds(o.périodePrévision));
        } catch (const std::exception& e) {
            std::lock_guard l(service.Journal());
            err << "vimbo serve: the forecasts' fetching stopped: " << UneLigne(e.what()) << "\n";
        }
    });
    std::thread suivi([&] { service.Suivre(fini); });
    std::thread surveillant;
    if (!o.dossierSurveillé.empty())
        surveillant = std::thread([&] {
            try {
                service.Surveiller(o.dossierSurveillé, fini);
            } catch (const std::exception& e) {
                std::lock_guard l(service.Journal());
                err << "vimbo serve: the watched folder: " << UneLigne(e.what()) << "\n";
            }
        });
    const bool ok = s.listen_after_bind();
    fini = true;
    veilleur.join();
    if (surveillant.joinable()) surveillant.join();
    suivi.join();
    prévisions.join();
    if (ArrêtService().load()) {
        std::lock_guard l(service.Journal());
        err << "vimbo serve: stopped\n";
        return 0;
    }
    return ok ? 0 : 1;
}

}  // namespace vimbo
