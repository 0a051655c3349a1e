// Seasons of many stations: the station files of the paths given, each station run and its
// report folder written, in parallel, and the index page of a network of stations.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "saison/options.hpp"
#include "saison/rapport.hpp"

namespace qel_saison {

struct OptionsSorties {
    // The report folder of a single station, or the parent folder of the stations' folders;
    // empty: the current folder.
    std::string sortie;
    bool html = true;
    bool résumé = true;       // a single station's terminal summary
    bool forcer = false;      // write into folders (and over an index page) the tool did not write
    bool événements = false;  // give each station's events as JSON Lines instead of its summary
    bool json = false;        // give each station's summary as one line of JSON instead
    // with événements: only what changed since these events of an earlier run (--since)
    std::optional<std::vector<ÉvénementLu>> depuis;
    // A forecast to join after a single station's last observation (a station file).
    std::string prévision;
    // The files given are one station's consecutive periods, joined in time order (else each
    // spreadsheet is a station, and a USCRN station's yearly files are one).
    bool joindre = false;
};

// The station files the paths name: files as given, and the .csv files of folders in name
// order. Throws ErreurOption for a folder without one, or no path at all.
std::vector<std::string> Stations(const std::vector<std::string>& chemins);

// What became of one station.
struct BilanStation {
    enum class Issue {
        Succès,
        ÉchecCalcul,  // the report was written; a computation returned a failing status
        Entrée,       // the station's data or an option did not pass the checks: nothing written
        Échec,        // the run or the writing failed (the disk, memory): nothing written
    };
    Issue issue = Issue::Succès;
    std::string fichier;
    // One report folder per season year run (several for a file of several seasons), relative to
    // the parent folder when the folders are several; with the headlines for the index page.
    struct Dossier {
        int année = 0;
        std::string dossier;
        std::vector<Manchette> manchettes;
    };
    std::vector<Dossier> dossiers;
    std::string erreur;  // why nothing (or no more) was written
    std::string résumé;  // the terminal summary, when asked for (or the events as JSON Lines)
    std::vector<Avertissement> avertissements;
};

// The worker loop of every batch of stations: travail(k) once for each k in [0, n), on `jobs`
// threads (0: one per core; never more than n), the calling thread among them, the indices
// handed out in order. Once ArrêtDemandé() is set, the indices not yet begun go to interrompu
// instead. Neither may throw. When the system gives fewer threads than asked (a limit on
// processes or on memory), the batch runs on those it got, down to the calling thread alone,
// and réduit is told so (before any work) with the warning to give the user.
void PourChaque(std::size_t n, unsigned jobs, const std::function<void(std::size_t)>& travail,
                const std::function<void(std::size_t)>& interrompu,
                const std::function<void(const Avertissement&)>& réduit = {});
// That warning: `voulus` threads asked for, `lancés` running (the calling thread included), and
// the system's reason.
Avertissement AvertissementFils(unsigned voulus, unsigned lancés, const std::string& raison);

// Runs one station's work and says what became of it: Succès, or the issue of what it threw
// (Entrée for a fault of its data or options, Échec for anything else) with the message in
// erreur, named after the station's file where the fault does not say it. *mémoire is set when
// the work ran out of memory.
BilanStation::Issue Protéger(const std::string& fichier, const std::function<void()>& travail,
                             std::string& erreur, bool* mémoire = nullptr);

// Called after each station, one call at a time: the number done, the total, the station's file.
using Progression = std::function<void(std::size_t fait, std::size_t total, const std::string& fichier)>;

// The report folder of each station file, by the stations' names: files of the same name in
// different folders get distinct folders (the name of their folder added, then a number).
std::vector<std::string> NomsStations(const std::vector<std::string>& fichiers);

// Runs the stations on `jobs` threads (0: one per core), writes their folders, each all or
// nothing (a station whose rows reach several seasons gets one folder per season year, named by
// it, under the parent folder), and, for several folders with HTML, the index page; the results come in the
// order of the files. A station's failure, whatever it is (memory included), is that station's; an index page
// that cannot be written is an ErreurÉcriture. Stations that ran out of memory while others ran beside them
// are run again, alone, at the end. avertir is given the batch's own warnings (fewer threads than asked,
// stations run again), in both languages.
std::vector<BilanStation> ExécuterLot(const std::vector<std::string>& fichiers, const OptionsSaison& opt,
                                      const OptionsSorties& sorties, unsigned jobs,
                                      const Progression& progrès,
                                      const std::function<void(const Avertissement&)>& avertir = {});

// One station of a batch with its own settings: its files (joined in time order), the name of
// its folder (vimbo-season-DOSSIER-YEAR), the title of its report and index card (empty: the
// file's station name), its options, its forecast (empty: none; sorties.prévision is not used)
// and the name its events and summaries carry (empty: the file's station name).
struct StationDuLot {
    std::vector<std::string> fichiers;
    std::string dossier;
    std::string titre;
    OptionsSaison opt;
    std::string prévision;
    std::string nom;
};

// The title of a station named after its file: the name without the tokens that say the
// file's year or that its rows are hourly ("NY_Ithaca_13_E-2022-hourly" is "NY_Ithaca_13_E");
// the name itself when nothing else is left.
std::string TitreDeStation(const std::string& nom);

// ExécuterLot over stations that each carry their own settings; the index page is in English
// when `anglais`.
std::vector<BilanStation> ExécuterStations(const std::vector<StationDuLot>& stations,
                                           const OptionsSorties& sorties, unsigned jobs, bool anglais,
                                           const Progression& progrès,
                                           const std::function<void(const Avertissement&)>& avertir = {});

}  // namespace qel_saison
