#include "saison/lot.hpp"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "saison/csv.hpp"
#include "saison/ecriture.hpp"
#include "saison/evenements.hpp"
#include "saison/prevision.hpp"
#include "saison/rapport.hpp"
#include "saison/texte.hpp"

namespace fs = std::filesystem;

namespace vimbo {

std::vector<std::string> Stations(const std::vector<std::string>& chemins) {
    std::vector<std::string> r;
    for (const auto& c : chemins) {
        std::error_code e;
        if (fs::is_directory(c, e)) {
            std::vector<std::string> dans;
            for (const auto& f : fs::directory_iterator(c, e))
                // station files, and the yearly files of the national reference network
                if (f.path().extension() == ".csv" || !StationUSCRN(f.path()).empty())
                    dans.push_back(f.path().string());
            std::sort(dans.begin(), dans.end());
            if (dans.empty())
                throw ErreurOption("no station file (.csv, or CRNH0203-….txt) in the folder " + c);
            r.insert(r.end(), dans.begin(), dans.end());
        } else {
            r.push_back(c);
        }
    }
    if (r.empty()) throw ErreurOption("season needs at least one station file");
    return r;
}

std::vector<std::string> NomsStations(const std::vector<std::string>& fichiers) {
    std::vector<std::string> noms;
    for (const auto& f : fichiers) noms.push_back(NomDeStation(f));
    std::map<std::string, std::size_t> fois;
    for (const auto& n : noms) ++fois[n];
    for (std::size_t k = 0; k < noms.size(); ++k)
        if (fois[noms[k]] > 1) {
            const std::string parent = fs::absolute(fichiers[k]).parent_path().filename().string();
            if (!parent.empty()) noms[k] = parent + "_" + noms[k];
        }
    std::map<std::string, std::size_t> vus;
    for (auto& n : noms)
        if (const std::size_t v = ++vus[n]; v > 1) n += "-" + std::to_string(v);
    return noms;
}

namespace {

BilanStation traiter(const std::vector<std::string>& fichiers, const std::string& nomDossier,
                     const OptionsSaison& opt, const OptionsSorties& o, bool plusieurs) {
    const std::string& fichier = fichiers.front();
    BilanStation b;
    b.fichier = fichier;
    bool échec = false;
    b.issue = Protéger(
        fichier,
        [&] {
            Station s = LireEntrée(fichiers, opt.entrée);
            const std::optional<Station> prévision =
                o.prévision.empty() ? std::nullopt : std::optional(LireEntrée({o.prévision}, opt.entrée));
            Préparer(s, prévision ? &*prévision : nullptr, opt);
            const Saison saison = CalculerSaison(s, opt);
            const std::vector<Événement> événements = Événements(saison);
            const std::string nom = "vimbo-season-" + nomDossier + "-" + std::to_string(saison.année);
            const fs::path dossier = o.sortie.empty() ? fs::path(nom)
                                     : plusieurs      ? fs::path(o.sortie) / nom
                                                      : fs::path(o.sortie);
            DossierStation d(dossier, o.forcer);
            ÉcrireCSV(saison, [&](const std::string& f, std::string_view texte) { d.Écrire(f, texte); });
            for (const auto& cs : saison.classes)
                for (const auto& c : cs.calculs) échec |= c.Lancé() && !c.statut.ok();
            d.Écrire("events.csv", ÉvénementsCSV(événements));
            if (o.html) d.Écrire("rapport.html", HTML(saison, événements));
            d.Valider();
            b.dossier = plusieurs ? nom : dossier.string();
            if (plusieurs && o.html) b.manchettes = Manchettes(saison, événements);
            b.avertissements = s.avertissements;
            if (o.événements) {
                b.résumé = o.depuis ? ÉvénementsDepuis(événements, *o.depuis) : ÉvénementsJSONL(événements);
            } else if (o.résumé && !plusieurs) {
                std::ostringstream r;
                ÉcrireRésumé(saison, événements, r);
                r << "\n"
                  << (opt.anglais ? "Report: " : "Rapport : ") << dossier.string()
                  << (o.html ? "/rapport.html" : "") << "\n";
                b.résumé = Affichable(r.str());
            }
        },
        b.erreur);
    if (b.issue == BilanStation::Issue::Succès && échec) b.issue = BilanStation::Issue::ÉchecCalcul;
    return b;
}

}  // namespace

void PourChaque(std::size_t n, unsigned jobs, const std::function<void(std::size_t)>& travail,
                const std::function<void(std::size_t)>& interrompu) {
    if (n == 0) return;
    // The count of cores is read from the system (a file opened and read): only when it decides.
    const unsigned t = n == 1 ? 1u
                              : static_cast<unsigned>(std::min<std::size_t>(
                                    jobs ? jobs : std::max(1u, std::thread::hardware_concurrency()), n));
    std::atomic<std::size_t> suivant{0};
    const auto boucle = [&] {
        for (std::size_t k; (k = suivant++) < n;) {
            if (ArrêtDemandé().load())
                interrompu(k);
            else
                travail(k);
        }
    };
    std::vector<std::thread> fils;
    for (unsigned i = 1; i < t; ++i) fils.emplace_back(boucle);
    boucle();
    for (auto& f : fils) f.join();
}

BilanStation::Issue Protéger(const std::string& fichier, const std::function<void()>& travail,
                             std::string& erreur) {
    const std::string préfixe = fichier.empty() ? "" : fichier + ": ";
    try {
        travail();
        return BilanStation::Issue::Succès;
    } catch (const ErreurEntrée& e) {
        erreur = e.what();
        return BilanStation::Issue::Entrée;
    } catch (const ErreurÉcriture& e) {
        erreur = e.what();
    } catch (const std::bad_alloc&) {
        erreur = préfixe + "out of memory";
    } catch (const std::exception& e) {
        erreur = préfixe + e.what();
    } catch (...) {
        erreur = préfixe + "unknown failure";
    }
    return BilanStation::Issue::Échec;
}

std::vector<BilanStation> ExécuterLot(const std::vector<std::string>& donnés, const OptionsSaison& opt,
                                      const OptionsSorties& sorties, unsigned jobs,
                                      const Progression& progrès) {
    // the yearly files of one station make one station, named by its first file
    const std::vector<std::vector<std::string>> groupes = GrouperStations(donnés);
    std::vector<std::string> fichiers;
    for (const auto& g : groupes) fichiers.push_back(g.front());
    const bool plusieurs = fichiers.size() > 1;
    const std::vector<std::string> noms = NomsStations(fichiers);
    std::vector<BilanStation> bilans(fichiers.size());
    std::atomic<std::size_t> faits{0};
    std::mutex verrou;
    PourChaque(
        fichiers.size(), jobs,
        [&](std::size_t k) {
            bilans[k] = traiter(groupes[k], noms[k], opt, sorties, plusieurs);
            const std::size_t f = ++faits;
            std::lock_guard l(verrou);
            if (progrès) progrès(f, fichiers.size(), fichiers[k]);
        },
        [&](std::size_t k) {
            bilans[k] = {
                BilanStation::Issue::Échec, fichiers[k], "", fichiers[k] + ": interrupted", "", {}, {}};
        });

    if (plusieurs && sorties.html && !ArrêtDemandé().load()) {
        std::vector<EntréeIndex> index;
        for (const auto& b : bilans) index.push_back({b.dossier, b.fichier, b.manchettes, b.erreur});
        const fs::path racine = sorties.sortie.empty() ? fs::path(".") : fs::path(sorties.sortie);
        std::error_code e;
        fs::create_directories(racine, e);
        if (e) throw ErreurÉcriture(racine.string() + ": cannot create the folder: " + e.message());
        RemplacerFichier(racine / "index.html", HTMLIndex(index, opt.anglais), marqueIndex, sorties.forcer);
    }
    return bilans;
}

}  // namespace vimbo
