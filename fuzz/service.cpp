// libFuzzer target: the service's request router. The fuzzer's bytes are one connection's bytes
// (a request, or several one after the other), read by the HTTP library's own parser within the
// service's head bounds and answered by the service's routes, over a store of two stations (one
// with two days of hours, one without) and a token file, without a socket. Every answer must be
// well-formed HTTP: a status 100 to 599, its headers, a body of the length it gives; an error a
// JSON error object, never an internal failure; the answer of a JSON page valid JSON.
#include "cli/service.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <string_view>

#include "saison/magasin.hpp"

namespace fs = std::filesystem;

namespace {

// The process's folder: the store as made at start (copied afresh now and then) and the token file.
const fs::path& dossier() {
    static const fs::path d = fs::temp_directory_path() / ("qel-fuzz-service-" + std::to_string(::getpid()));
    return d;
}

std::unique_ptr<vimbo::ServiceSansRéseau> service;
std::size_t servies = 0;

void effacer() {
    service.reset();
    std::error_code e;
    fs::remove_all(dossier(), e);
}

// The bundled season's first two days of April, as a logger would post them.
std::string deuxJours() {
    std::ifstream f(std::string(QEL_DONNEES) + "/NY_Ithaca_13_E-2022-hourly.csv");
    std::string entête, l, t;
    std::getline(f, entête);
    t = entête + "\n";
    for (int n = 0; std::getline(f, l);)
        if (l.starts_with("2022-04-01") || l.starts_with("2022-04-02")) t += l + "\n", ++n;
    return t;
}

void préparer() {
    effacer();
    const fs::path modèle = dossier() / "modele";
    fs::create_directories(modèle);
    std::ofstream(dossier() / "jetons") << "jeton-du-fuzz-0123456789\njeton-de-b-0123456789 b\n";
    // closed before it is copied: the copy is the whole store, its log folded in
    auto m = qel_saison::OuvrirMagasin(modèle);
    qel_saison::FicheStation a;
    a.id = "a";
    a.nom = "Verger A";
    a.langue = "en";
    m->AjouterStation(a);
    qel_saison::FicheStation b;
    b.id = "b";
    m->AjouterStation(b);
    qel_saison::IngérerTexte(*m, a, deuxJours(), "deux-jours.csv", false, qel_saison::Maintenant());
}

class Nul : public std::streambuf {
    int overflow(int c) override { return c; }
};

// The service over a fresh copy of the store, remade every so many inputs or once the store has
// grown: the writes the fuzzer makes then never add up without end.
vimbo::ServiceSansRéseau& actuel() {
    const fs::path courant = dossier() / "courant";
    std::error_code e;
    const auto taille = [&] {
        std::uintmax_t t = 0;
        for (const char* f : {"vimbo.sqlite", "vimbo.sqlite-wal"}) {
            const auto n = fs::file_size(courant / f, e);
            if (!e) t += n;
        }
        return t;
    };
    if (!service || ++servies % 500 == 0 || taille() > (8u << 20)) {
        static Nul nul;
        static std::ostream rien(&nul);
        service.reset();
        fs::remove_all(courant, e);
        fs::copy(dossier() / "modele", courant, fs::copy_options::recursive);
        vimbo::OptionsService o;
        o.données = courant.string();
        o.fichierJetons = (dossier() / "jetons").string();
        o.corpsMax = 4096;
        o.journal = false;
        service = std::make_unique<vimbo::ServiceSansRéseau>(o, rien);
    }
    return *service;
}

// ---- the check of one answer ------------------------------------------------------------------

bool jeton(std::string_view t) {
    if (t.empty()) return false;
    for (const unsigned char c : t)
        if (c <= 0x20 || c >= 0x7f ||
            std::string_view("()<>@,;:\\\"/[]?={}").find(static_cast<char>(c)) != std::string_view::npos)
            return false;
    return true;
}

std::string minuscules(std::string t) {
    for (char& c : t)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return t;
}

// What is wrong with the answer of one request ("" when nothing is).
std::string vérifier(const vimbo::ServiceSansRéseau::Échange& é) {
    std::string_view r = é.réponse;
    for (;;) {
        const auto finLigne = r.find("\r\n");
        if (finLigne == std::string_view::npos || !r.starts_with("HTTP/1.1 ") || finLigne < 12)
            return "no status line";
        const std::string_view ligne = r.substr(0, finLigne);
        const std::string_view chiffres = ligne.substr(9, 3);
        if (chiffres.find_first_not_of("0123456789") != std::string_view::npos ||
            (ligne.size() > 12 && ligne[12] != ' '))
            return "a malformed status line: " + std::string(ligne);
        const int statut = std::stoi(std::string(chiffres));
        if (statut < 100 || statut > 599) return "status " + std::to_string(statut);
        const auto finTête = r.find("\r\n\r\n");
        if (finTête == std::string_view::npos) return "a head without its end";
        // the headers
        std::string longueur, type, codage, transfert;
        for (std::size_t p = finLigne + 2; p < finTête + 2;) {
            const std::size_t q = r.find("\r\n", p);
            const std::string_view h = r.substr(p, q - p);
            const auto deux = h.find(':');
            if (deux == std::string_view::npos || !jeton(h.substr(0, deux)))
                return "a malformed header: " + std::string(h);
            if (h.find('\r') != std::string_view::npos || h.find('\n') != std::string_view::npos)
                return "a header holding a line end";
            const std::string nom = minuscules(std::string(h.substr(0, deux)));
            std::string valeur(h.substr(deux + 1));
            valeur.erase(0, valeur.find_first_not_of(' '));
            if (nom == "content-length") {
                if (!longueur.empty()) return "two Content-Length";
                longueur = valeur;
            } else if (nom == "content-type") {
                type = valeur;
            } else if (nom == "content-encoding") {
                codage = valeur;
            } else if (nom == "transfer-encoding") {
                transfert = valeur;
            }
            p = q + 2;
        }
        r.remove_prefix(finTête + 4);
        if (statut == 100) continue;  // then the final answer
        if (statut < 200) return "an interim answer " + std::to_string(statut) + " as the final one";
        if (!transfert.empty()) return "a chunked answer";
        std::size_t n = 0;
        if (!longueur.empty()) {
            if (longueur.find_first_not_of("0123456789") != std::string::npos || longueur.size() > 9)
                return "Content-Length " + longueur;
            n = std::stoul(longueur);
        } else if (statut != 204 && statut != 304) {
            return "an answer " + std::to_string(statut) + " without Content-Length";
        }
        if (é.méthode == "HEAD" || statut == 204 || statut == 304) n = 0;
        // a head that could not be parsed may have been taken for a HEAD or not (the
        // connection ends after it)
        if (!é.lue && é.méthode == "HEAD" && r.size() == std::stoul(longueur.empty() ? "0" : longueur))
            n = r.size();
        if (r.size() != n)
            return "a body of " + std::to_string(r.size()) + " bytes where Content-Length says " +
                   std::to_string(n);
        if (statut >= 500) return "an internal failure: " + std::string(r);
        if (n == 0 || !codage.empty() || (statut != 200 && statut < 400)) return "";
        if (statut >= 400) {
            if (!type.starts_with("application/json")) return "an error of type " + type;
            const auto j = nlohmann::json::parse(r, nullptr, false);
            if (!j.is_object() || !j.contains("error") || !j["error"].is_object() ||
                !j["error"].contains("code") || !j["error"]["code"].is_string() ||
                !j["error"].contains("message") || !j["error"]["message"].is_string() ||
                j["error"]["message"].get<std::string>().empty())
                return "an error that is not a JSON error object: " + std::string(r.substr(0, 200));
        } else if (type.starts_with("application/json") && !nlohmann::json::accept(r)) {
            return "a JSON page that is not JSON";
        }
        return "";
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    try {
        préparer();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fuzz_service: the store: %s\n", e.what());
        __builtin_trap();
    }
    std::atexit(effacer);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* données, size_t taille) {
    const auto échanges = actuel().Traiter(std::string_view(reinterpret_cast<const char*>(données), taille));
    // QEL_FUZZ_MONTRER=1: every answer on stderr, to read what a kept input does
    static const bool montrer = std::getenv("QEL_FUZZ_MONTRER") != nullptr;
    if (montrer)
        for (const auto& é : échanges)
            std::fprintf(stderr, "== %s %s\n%s\n", é.méthode.c_str(), é.chemin.c_str(), é.réponse.c_str());
    for (std::size_t k = 0; k < échanges.size(); ++k) {
        const auto& é = échanges[k];
        // only the last may have no answer: the connection ended before a request began
        if (é.réponse.empty() && k + 1 == échanges.size() && !é.lue) break;
        // nothing is read after a head that could not be parsed
        if (!é.lue && k + 1 < échanges.size()) {
            std::fprintf(stderr, "fuzz_service: request %zu served after a malformed head\n", k + 2);
            __builtin_trap();
        }
        const std::string faute = vérifier(é);
        if (!faute.empty()) {
            std::fprintf(stderr, "fuzz_service: request %zu (%s %s): %s\n", k + 1, é.méthode.c_str(),
                         é.chemin.c_str(), faute.c_str());
            __builtin_trap();
        }
    }
    return 0;
}
