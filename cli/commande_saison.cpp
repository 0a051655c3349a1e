#include "cli/commande_saison.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <ostream>
#include <sstream>
#include <thread>

#include "cli/csv.hpp"
#include "cli/rapport.hpp"
#include "cli/texte.hpp"

namespace fs = std::filesystem;

namespace vimbo {

using namespace QEL_Vimbo10;

namespace {

struct ErreurUsage : std::runtime_error {
    using std::runtime_error::runtime_error;
};

OptionsSaison options(const OptionsCommandeSaison& o) {
    OptionsSaison r;
    r.base = o.heureDébut ? BaseHoraire::DébutDHeure : BaseHoraire::FinDHeure;
    r.année = o.année;
    if (o.langue != "fr" && o.langue != "en") throw ErreurUsage("--lang takes fr or en");
    r.anglais = o.langue == "en";
    if (o.scénario < 1 || o.scénario > 3) throw ErreurUsage("--scenario takes 1, 2 or 3");
    r.scénario = static_cast<int16_t>(o.scénario);
    for (const auto& b : o.biofix) {
        const auto égal = b.find('=');
        const auto d = égal == std::string::npos ? std::nullopt : LireDate(b.substr(égal + 1));
        if (!d) throw ErreurUsage("--biofix expects CLASS=YYYY-MM-DD, got \"" + b + "\"");
        const std::string classe = b.substr(0, égal);
        const auto* c = Registre::Instance().Trouver(classe);
        if (!c) throw ErreurUsage("--biofix: unknown class \"" + classe + "\"");
        r.biofix[c->nom] = *d;
    }
    if (!o.boutonRose.empty()) {
        r.boutonRose = LireDate(o.boutonRose);
        if (!r.boutonRose)
            throw ErreurUsage("--pink-bud expects a date YYYY-MM-DD, got \"" + o.boutonRose + "\"");
    }
    if (!o.site.empty()) {
        std::vector<std::string> p;
        std::stringstream s(o.site);
        for (std::string x; std::getline(s, x, ',');) p.push_back(x);
        if (p.size() != 3)
            throw ErreurUsage("--site expects LATITUDE,LONGITUDE,TIMEZONE (e.g. 42.44,-76.25,-5)");
        r.arguments["latitude"] = p[0];
        r.arguments["longitude"] = p[1];
        r.arguments["fuseauHoraire"] = p[2];
    }
    for (const auto& a : o.arguments) {
        const auto égal = a.find('=');
        if (égal == std::string::npos || égal == 0)
            throw ErreurUsage("--arg expects NAME=VALUE, got \"" + a + "\"");
        r.arguments[a.substr(0, égal)] = a.substr(égal + 1);
    }
    return r;
}

std::vector<std::string> stations(const std::vector<std::string>& chemins) {
    std::vector<std::string> r;
    for (const auto& c : chemins) {
        std::error_code e;
        if (fs::is_directory(c, e)) {
            std::vector<std::string> dans;
            for (const auto& f : fs::directory_iterator(c, e))
                if (f.path().extension() == ".csv") dans.push_back(f.path().string());
            std::sort(dans.begin(), dans.end());
            if (dans.empty()) throw ErreurUsage("no .csv station file in the folder " + c);
            r.insert(r.end(), dans.begin(), dans.end());
        } else {
            r.push_back(c);
        }
    }
    if (r.empty()) throw ErreurUsage("season needs at least one station file");
    return r;
}

struct Bilan {
    std::string dossier;
    std::vector<std::pair<std::string, std::string>> manchettes;
    std::string erreur;  // an input error: the file is skipped
    std::string résumé;
    std::vector<std::string> avertissements;
};

Bilan traiter(const std::string& fichier, const OptionsSaison& opt, const OptionsCommandeSaison& o,
              bool plusieurs, bool résumé) {
    Bilan b;
    try {
        const Station s = LireStation(fichier);
        const Saison saison = CalculerSaison(s, opt);
        const std::string nom = "vimbo-season-" + s.nom + "-" + std::to_string(saison.année);
        fs::path dossier = o.sortie.empty() ? fs::path(nom)
                           : plusieurs      ? fs::path(o.sortie) / nom
                                            : fs::path(o.sortie);
        std::error_code e;
        fs::create_directories(dossier, e);
        if (e) throw ErreurEntrée(dossier.string(), 0, 0, "cannot create the folder: " + e.message());
        b.dossier = plusieurs ? nom : dossier.string();
        ÉcrireCSV(saison, dossier.string());
        if (o.html) ÉcrireHTML(saison, (dossier / "rapport.html").string());
        if (plusieurs && o.html) b.manchettes = Manchettes(saison);
        b.avertissements = s.avertissements;
        if (résumé) {
            std::ostringstream r;
            ÉcrireRésumé(saison, r);
            r << "\n"
              << (opt.anglais ? "Report: " : "Rapport : ") << dossier.string()
              << (o.html ? "/rapport.html" : "") << "\n";
            b.résumé = r.str();
        }
    } catch (const ErreurEntrée& e) {
        b.erreur = e.what();
    }
    return b;
}

}  // namespace

int CommandeSaison(const OptionsCommandeSaison& o, std::ostream& out, std::ostream& err) {
    OptionsSaison opt;
    std::vector<std::string> fichiers;
    try {
        opt = options(o);
        fichiers = stations(o.fichiers);
    } catch (const ErreurUsage& e) {
        err << "vimbo: " << UneLigne(e.what()) << "\n";
        return 2;
    }
    const bool plusieurs = fichiers.size() > 1;
    std::vector<Bilan> bilans(fichiers.size());
    const unsigned cœurs = std::max(1u, std::thread::hardware_concurrency());
    const unsigned n = std::min<unsigned>(o.jobs ? o.jobs : cœurs, static_cast<unsigned>(fichiers.size()));
    std::atomic<std::size_t> suivant{0}, faits{0};
    std::mutex verrou;
    const bool terminal = ::isatty(2);
    const auto travail = [&] {
        for (std::size_t k; (k = suivant++) < fichiers.size();) {
            bilans[k] = traiter(fichiers[k], opt, o, plusieurs, !plusieurs && !o.silencieux);
            const std::size_t f = ++faits;
            std::lock_guard l(verrou);
            if (terminal)
                err << "\r[" << f << "/" << fichiers.size() << "] " << fichiers[k] << "\x1b[K" << std::flush;
            else if (plusieurs &&
                     (f == fichiers.size() || f % std::max<std::size_t>(1, fichiers.size() / 20) == 0))
                err << "[" << f << "/" << fichiers.size() << "] " << fichiers[k] << "\n";
        }
    };
    std::vector<std::thread> fils;
    for (unsigned t = 1; t < n; ++t) fils.emplace_back(travail);
    travail();
    for (auto& t : fils) t.join();
    if (terminal) err << "\r\x1b[K" << std::flush;

    int code = 0;
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> index;
    for (std::size_t k = 0; k < fichiers.size(); ++k) {
        const Bilan& b = bilans[k];
        if (!b.erreur.empty()) {
            err << "vimbo: " << UneLigne(b.erreur) << "\n";
            code = 2;
            continue;
        }
        for (const auto& a : b.avertissements)
            err << "vimbo: " << UneLigne(fichiers[k]) << ": "
                << (opt.anglais ? "warning: " : "avertissement : ") << a << "\n";
        if (!b.résumé.empty())
            out << b.résumé;
        else if (plusieurs)
            out << fichiers[k] << " → " << b.dossier << "\n";
        index.emplace_back(b.dossier, b.manchettes);
    }
    if (plusieurs && o.html) {
        const fs::path racine = o.sortie.empty() ? fs::path(".") : fs::path(o.sortie);
        ÉcrireIndex(index, (racine / "index.html").string(), opt.anglais);
    }
    return code;
}

}  // namespace vimbo
