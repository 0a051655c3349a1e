#include "saison/lot.hpp"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <thread>

#include "saison/csv.hpp"
#include "saison/rapport.hpp"

namespace fs = std::filesystem;

namespace vimbo {

std::vector<std::string> Stations(const std::vector<std::string>& chemins) {
    std::vector<std::string> r;
    for (const auto& c : chemins) {
        std::error_code e;
        if (fs::is_directory(c, e)) {
            std::vector<std::string> dans;
            for (const auto& f : fs::directory_iterator(c, e))
                if (f.path().extension() == ".csv") dans.push_back(f.path().string());
            std::sort(dans.begin(), dans.end());
            if (dans.empty()) throw ErreurOption("no .csv station file in the folder " + c);
            r.insert(r.end(), dans.begin(), dans.end());
        } else {
            r.push_back(c);
        }
    }
    if (r.empty()) throw ErreurOption("season needs at least one station file");
    return r;
}

namespace {

BilanStation traiter(const std::string& fichier, const OptionsSaison& opt, const OptionsSorties& o,
                     bool plusieurs) {
    BilanStation b;
    b.fichier = fichier;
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
        if (o.résumé && !plusieurs) {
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

std::vector<BilanStation> ExécuterLot(const std::vector<std::string>& fichiers, const OptionsSaison& opt,
                                      const OptionsSorties& sorties, unsigned jobs,
                                      const Progression& progrès) {
    const bool plusieurs = fichiers.size() > 1;
    std::vector<BilanStation> bilans(fichiers.size());
    const unsigned cœurs = std::max(1u, std::thread::hardware_concurrency());
    const unsigned n = std::min<unsigned>(jobs ? jobs : cœurs, static_cast<unsigned>(fichiers.size()));
    std::atomic<std::size_t> suivant{0}, faits{0};
    std::mutex verrou;
    const auto travail = [&] {
        for (std::size_t k; (k = suivant++) < fichiers.size();) {
            bilans[k] = traiter(fichiers[k], opt, sorties, plusieurs);
            const std::size_t f = ++faits;
            std::lock_guard l(verrou);
            if (progrès) progrès(f, fichiers.size(), fichiers[k]);
        }
    };
    std::vector<std::thread> fils;
    for (unsigned t = 1; t < n; ++t) fils.emplace_back(travail);
    travail();
    for (auto& t : fils) t.join();

    if (plusieurs && sorties.html) {
        std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> index;
        for (const auto& b : bilans)
            if (b.erreur.empty()) index.emplace_back(b.dossier, b.manchettes);
        const fs::path racine = sorties.sortie.empty() ? fs::path(".") : fs::path(sorties.sortie);
        ÉcrireIndex(index, (racine / "index.html").string(), opt.anglais);
    }
    return bilans;
}

}  // namespace vimbo
