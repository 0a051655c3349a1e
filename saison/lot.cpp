#include "saison/lot.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>

#include "saison/arret.hpp"
#include "saison/csv.hpp"
#include "saison/ecriture.hpp"
#include "saison/evenements.hpp"
#include "saison/execution.hpp"
#include "saison/prevision.hpp"
#include "saison/rapport.hpp"
#include "saison/releves.hpp"
#include "saison/texte.hpp"

namespace fs = std::filesystem;

namespace qel_saison {

std::vector<std::string> Stations(const std::vector<std::string>& chemins) {
    std::vector<std::string> r;
    for (const auto& c : chemins) {
        std::error_code e;
        if (fs::is_directory(c, e)) {
            std::vector<std::string> dans;
            for (fs::directory_iterator f(c, e), fin; !e && f != fin; f.increment(e))
                // station files, and the yearly files of the national reference network
                if (f->path().extension() == ".csv" || !StationUSCRN(f->path()).empty())
                    dans.push_back(f->path().string());
            if (e == std::errc::too_many_files_open || e == std::errc::too_many_files_open_in_system ||
                e == std::errc::not_enough_memory)
                throw std::system_error(e, c + ": cannot read the folder");
            if (e) throw ErreurOption("cannot read the folder " + c + ": " + e.message());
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

std::string TitreDeStation(const std::string& nom) {
    const auto séparateur = [](char c) { return c == '-' || c == '_' || c == '.' || c == ' '; };
    const auto àÔter = [](std::string_view t) {
        if (t.size() == 4 && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return t.substr(0, 2) >= "18" && t.substr(0, 2) <= "21";  // a year, 1800 to 2199
        std::string m(t);
        for (char& c : m) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return m == "hourly" || m == "horaire";
    };
    // each token with the separators before it; a token left out takes them with it, and the
    // first token kept goes without them
    std::string r;
    std::size_t i = 0;
    while (i < nom.size()) {
        std::size_t d = i;
        while (d < nom.size() && séparateur(nom[d])) ++d;
        std::size_t f = d;
        while (f < nom.size() && !séparateur(nom[f])) ++f;
        if (f == d) break;  // separators ending the name
        if (!àÔter(std::string_view(nom).substr(d, f - d)))
            r += r.empty() ? nom.substr(d, f - d) : nom.substr(i, f - i);
        i = f;
    }
    return r.empty() ? nom : r;
}

// Makes names distinct in two passes. Two stations named nord in folders a and b become a_nord and
// b_nord; if both folders are called a, the second pass gives a_nord and a_nord-2.
std::vector<std::string> NomsStations(const std::vector<std::string>& fichiers) {
    std::vector<std::string> noms;
    for (const auto& f : fichiers) noms.push_back(NomDeStation(f));
    std::map<std::string, std::size_t> fois;
    for (const auto& n : noms) ++fois[n];
    for (std::size_t k = 0; k < noms.size(); ++k)
        if (fois[noms[k]] > 1) {
            // Made absolute first, because a bare file name has no parent folder of its own.
            const std::string parent = fs::absolute(fichiers[k]).parent_path().filename().string();
            if (!parent.empty()) noms[k] = parent + "_" + noms[k];
        }
    std::map<std::string, std::size_t> vus;
    for (auto& n : noms)
        if (const std::size_t v = ++vus[n]; v > 1) n += "-" + std::to_string(v);
    return noms;
}

namespace {

// One station: read, run and written, a folder per season year (under the parent folder when
// there are several stations or several years).
BilanStation traiter(const StationDuLot& st, const OptionsSorties& o, bool plusieurs, bool& mémoire) {
    const std::vector<std::string>& fichiers = st.fichiers;
    const std::string& nomDossier = st.dossier;
    const OptionsSaison& opt = st.opt;
    const std::string& fichier = fichiers.front();
    BilanStation b;
    b.fichier = fichier;
    bool échec = false;
    b.issue = Protéger(
        fichier,
        [&] {
            const SourceStation source{fichiers, {}, {}}, prévision{{st.prévision}, {}, {}};
            Station s = StationPréparée(source, st.prévision.empty() ? nullptr : &prévision, opt);
            if (!st.nom.empty()) s.nom = st.nom;
            s.titre = st.titre;
            VérifierAvecStation(s, opt);
            // A file of several seasons runs each year's season on its own, never one window
            // over years; each year's folder is written (all or nothing) before the next is run.
            const std::vector<int> années = AnnéesSaison(s, opt);
            const bool parents = plusieurs || années.size() > 1;
            const Journalier jours = Agréger(s, opt.base);  // the days of every season
            // a season among several, or one asked for by its year
            const bool unAn = années.size() > 1 || opt.année.has_value();
            const std::vector<Avertissement> notes = s.avertissements;
            const std::size_t premièreNoteTrous = s.premièreNoteTrous;
            const std::vector<QEL_Vimbo10::Date> joursManquants = s.joursManquants;
            for (const int année : années) {
                OptionsSaison oa = opt;
                oa.année = année;
                if (années.size() > 1)  // a biofix is the start of its own year's season
                    std::erase_if(oa.biofix,
                                  [&](const auto& e) { return Décomposer(e.second).année != année; });
                // the year's report tells the year's gaps, as of its own last day
                if (unAn) LimiterÀLAnnée(s, oa, année);
                const Saison saison = CalculerSaison(s, oa, &jours);
                VérifierArrêt();
                RefuserSiRienNeTourne(saison);
                // a model that ran out of memory: its failure is reported, and the station is one
                // to run again alone if others ran beside it
                for (const auto& cs : saison.classes)
                    for (const auto& c : cs.calculs)
                        if (c.Lancé() && c.statut.numéro() == QEL_Vimbo10::err::mémoire) mémoire = true;
                const std::vector<Événement> événements = Événements(saison);
                const std::string nom = "vimbo-season-" + nomDossier + "-" + std::to_string(saison.année);
                const fs::path dossier = o.sortie.empty() ? fs::path(nom)
                                         : parents        ? fs::path(o.sortie) / nom
                                                          : fs::path(o.sortie);
                DossierStation d(dossier, o.forcer);
                ÉcrireCSV(saison, [&](const std::string& f, std::string_view texte) { d.Écrire(f, texte); });
                for (const auto& cs : saison.classes)
                    for (const auto& c : cs.calculs) échec |= c.Lancé() && !c.statut.ok();
                d.Écrire("events.csv", ÉvénementsCSV(événements));
                if (o.html) d.Écrire("rapport.html", HTML(saison, événements));
                d.Valider();
                BilanStation::Dossier fait{année, parents ? nom : dossier.string(), {}};
                if (parents && o.html) fait.manchettes = Manchettes(saison, événements);
                b.dossiers.push_back(std::move(fait));
                if (o.événements) {
                    b.résumé +=
                        o.depuis ? ÉvénementsDepuis(événements, *o.depuis) : ÉvénementsJSONL(événements);
                } else if (o.json) {
                    b.résumé += RésuméJSON(saison, événements) + "\n";
                } else if (o.résumé && !plusieurs) {
                    std::ostringstream r;
                    if (!b.résumé.empty()) r << "\n";
                    ÉcrireRésumé(saison, événements, r);
                    r << "\n"
                      << Langue{opt.anglais}(mots::rapport) << dossier.string()
                      << (o.html ? "/rapport.html" : "") << "\n";
                    b.résumé += Affichable(r.str());
                }
            }
            if (unAn) {  // the station's own notes, for the terminal
                s.avertissements = notes;
                s.premièreNoteTrous = premièreNoteTrous;
                s.joursManquants = joursManquants;
            }
            b.avertissements = s.avertissements;
        },
        b.erreur, &mémoire);
    if (b.issue == BilanStation::Issue::Succès && échec) b.issue = BilanStation::Issue::ÉchecCalcul;
    return b;
}

}  // namespace

Avertissement AvertissementFils(unsigned voulus, unsigned lancés, const std::string& raison) {
    if (lancés <= 1)
        return {"aucun fil d'exécution n'a pu être lancé à côté du principal (" + raison +
                    ") : les stations se font une à la fois",
                "no thread could be started beside the main one (" + raison +
                    "): the stations run one at a time"};
    const std::string v = std::to_string(voulus), l = std::to_string(lancés);
    return {"le système n'a donné que " + l + " des " + v + " fils d'exécution demandés (" + raison +
                ") : les stations se font " + l + " à la fois",
            "the system gave only " + l + " of the " + v + " threads asked for (" + raison +
                "): the stations run " + l + " at a time"};
}

void PourChaque(std::size_t n, unsigned jobs, const std::function<void(std::size_t)>& travail,
                const std::function<void(std::size_t)>& interrompu,
                const std::function<void(const Avertissement&)>& réduit) {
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
    // The system may give fewer threads than asked (a limit on the user's processes, on the
    // address space that their stacks take): the batch runs on those it got, the calling thread
    // at least, rather than stopping with threads that would still be running.
    std::vector<std::thread> fils;
    int raison = 0;
    try {
        fils.reserve(t - 1);
        while (fils.size() + 1 < t) fils.emplace_back(boucle);
    } catch (const std::system_error& e) {
        raison = e.code().value();
    } catch (const std::bad_alloc&) {
        raison = ENOMEM;
    }
    if (raison && réduit) {
        try {
            réduit(AvertissementFils(t, static_cast<unsigned>(fils.size() + 1), std::strerror(raison)));
        } catch (...) {
            // a warning that cannot be built (memory) is not worth stopping the batch for
        }
    }
    boucle();
    for (auto& f : fils) f.join();
}

namespace {

// erreur := what, named after the file unless what already names one; in a failure that may be
// the memory's, a message that cannot be built is the reason alone (short enough not to need any).
void dire(std::string& erreur, const std::string& fichier, const char* quoi, bool nommer) noexcept {
    try {
        erreur = nommer && !fichier.empty() ? fichier + ": " + quoi : std::string(quoi);
    } catch (...) {
        erreur = "out of memory";
    }
}

// A station that failed outside the run's own guard (memory for its result) or was not begun.
void échec(BilanStation& b, const std::string& fichier, const char* quoi) noexcept {
    b.issue = BilanStation::Issue::Échec;
    try {
        b.fichier = fichier;
    } catch (...) {
    }
    dire(b.erreur, fichier, quoi, true);
}

}  // namespace

BilanStation::Issue Protéger(const std::string& fichier, const std::function<void()>& travail,
                             std::string& erreur, bool* mémoire) {
    try {
        travail();
        return BilanStation::Issue::Succès;
    } catch (const ErreurEntrée& e) {
        dire(erreur, fichier, e.what(), false);
        return BilanStation::Issue::Entrée;
    } catch (const ErreurÉcriture& e) {
        dire(erreur, fichier, e.what(), false);
    } catch (const std::system_error& e) {
        dire(erreur, fichier, e.what(), false);  // a file the system could not open names itself
    } catch (const std::bad_alloc&) {
        if (mémoire) *mémoire = true;
        dire(erreur, fichier, "out of memory", true);
    } catch (const std::exception& e) {
        dire(erreur, fichier, e.what(), true);
    } catch (...) {
        dire(erreur, fichier, "unknown failure", true);
    }
    return BilanStation::Issue::Échec;
}

std::vector<BilanStation> ExécuterLot(const std::vector<std::string>& donnés, const OptionsSaison& opt,
                                      const OptionsSorties& sorties, unsigned jobs,
                                      const Progression& progrès,
                                      const std::function<void(const Avertissement&)>& avertir) {
    // the yearly files of one station make one station, named by its first file; every file
    // given, when they are said to be one station's
    const std::vector<std::vector<std::string>> groupes =
        sorties.joindre ? std::vector<std::vector<std::string>>{donnés} : GrouperStations(donnés);
    std::vector<std::string> fichiers;
    for (const auto& g : groupes) fichiers.push_back(g.front());
    const std::vector<std::string> noms = NomsStations(fichiers);
    std::vector<StationDuLot> stations;
    for (std::size_t k = 0; k < groupes.size(); ++k)
        stations.push_back({groupes[k], noms[k], TitreDeStation(noms[k]), opt, sorties.prévision, {}});
    return ExécuterStations(stations, sorties, jobs, opt.anglais, progrès, avertir);
}

std::vector<BilanStation> ExécuterStations(const std::vector<StationDuLot>& stations,
                                           const OptionsSorties& sorties, unsigned jobs, bool anglais,
                                           const Progression& progrès,
                                           const std::function<void(const Avertissement&)>& avertir) {
    std::vector<std::string> fichiers;
    for (const auto& st : stations) fichiers.push_back(st.fichiers.front());
    const bool plusieurs = fichiers.size() > 1;
    std::vector<BilanStation> bilans(fichiers.size());
    // the stations that ran out of memory, perhaps only for the others' running beside them
    std::vector<char> mémoire(fichiers.size(), 0);
    std::atomic<std::size_t> faits{0}, enCours{0};
    std::atomic<bool> côteÀCôte{false};
    std::mutex verrou;
    // Neither callback may throw (a worker thread has no one to throw to): what memory or the
    // progress line cannot give is that station's failure, or a progress line less.
    PourChaque(
        fichiers.size(), jobs,
        [&](std::size_t k) {
            if (++enCours > 1) côteÀCôte = true;
            bool m = false;
            try {
                bilans[k] = traiter(stations[k], sorties, plusieurs, m);
            } catch (...) {
                échec(bilans[k], fichiers[k], "out of memory");
                m = true;
            }
            mémoire[k] = m;
            --enCours;
            const std::size_t f = ++faits;
            std::lock_guard l(verrou);
            try {
                if (progrès) progrès(f, fichiers.size(), fichiers[k]);
            } catch (...) {
            }
        },
        [&](std::size_t k) { échec(bilans[k], fichiers[k], "interrupted"); }, avertir);
    // Memory shared by stations run side by side may be enough for each alone: those that ran
    // out of it are run again, one at a time, once the others are done.
    if (côteÀCôte) {
        std::vector<std::size_t> àRefaire;
        for (std::size_t k = 0; k < fichiers.size(); ++k)
            if (mémoire[k]) àRefaire.push_back(k);
        if (!àRefaire.empty() && !ArrêtDemandé().load()) {
            try {
                const std::string n = std::to_string(àRefaire.size());
                if (avertir)
                    avertir(
                        {n + " station(s) à court de mémoire à côté des autres : refaite(s) une à la fois",
                         n + " station(s) out of memory beside the others: run again one at a time"});
            } catch (...) {
                // (memory: the warning goes, the stations are run again all the same)
            }
            for (const std::size_t k : àRefaire) {
                if (ArrêtDemandé().load()) break;
                bool m = false;
                try {
                    bilans[k] = traiter(stations[k], sorties, plusieurs, m);
                } catch (...) {
                    échec(bilans[k], fichiers[k], "out of memory");
                }
            }
        }
    }

    std::size_t dossiers = 0;
    for (const auto& b : bilans) dossiers += b.dossiers.size();
    if ((plusieurs || dossiers > 1) && sorties.html && !ArrêtDemandé().load()) {
        std::vector<EntréeIndex> index;
        for (const auto& b : bilans) {
            const StationDuLot& st = stations[static_cast<std::size_t>(&b - bilans.data())];
            const std::string& titre = st.titre;
            // a file that gave no report is named by its path unless its station was named
            if (b.dossiers.empty())
                index.push_back({"", b.fichier, {}, b.erreur, st.nom.empty() ? "" : titre});
            // a station of several seasons: a card per year, each titled with its year
            for (const auto& d : b.dossiers)
                index.push_back({d.dossier, b.fichier, d.manchettes, b.erreur,
                                 b.dossiers.size() > 1 ? titre + " " + std::to_string(d.année) : titre});
        }
        const fs::path racine = sorties.sortie.empty() ? fs::path(".") : fs::path(sorties.sortie);
        std::error_code e;
        fs::create_directories(racine, e);
        if (e) throw ErreurÉcriture(racine.string() + ": cannot create the folder: " + e.message());
        RemplacerFichier(racine / "index.html", HTMLIndex(index, anglais), marqueIndex, sorties.forcer);
    }
    return bilans;
}

}  // namespace qel_saison
