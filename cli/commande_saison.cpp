/*
 * Checks the typed options of a season run, hands the stations to the batch runner and turns its
 * reports into messages and an exit status. Option errors and an unreadable earlier run end the
 * command with 2 before any station is computed. Stations come either from file arguments, which
 * share one set of options, or from a table whose rows carry their own; both paths yield a list of
 * BilanStation. Results go to out, progress and messages to err.
 */
#include "cli/commande_saison.hpp"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <ostream>
#include <sstream>

#include "cli/nom_valeur.hpp"
#include "saison/csv.hpp"
#include "saison/ecriture.hpp"
#include "saison/stations_lot.hpp"
#include "saison/texte.hpp"

namespace vimbo {

using namespace qel_saison;

int CommandeSaison(const OptionsCommandeSaison& o, std::ostream& out, std::ostream& err) {
    OptionsSaison opt;
    std::vector<std::string> fichiers;
    std::vector<StationDuLot> stations;
    try {
        // A copy, since o is const: the pairs are split into it, and both Valider and
        // LireStationsLot are given that form.
        DemandeSaison d = o.demande;
        d.biofix = Paires(o.biofix, "--biofix", "CLASS=YYYY-MM-DD");
        d.arguments = Paires(o.arguments, "--arg", "NAME=VALUE");
        opt = Valider(d);
        if (!o.stations.empty()) {
            if (!o.fichiers.empty())
                throw ErreurOption("--stations gives the stations: no STATION argument beside it");
            if (!o.sorties.prévision.empty())
                throw ErreurOption(
                    "--stations: each station's forecast is its row's forecast column, not --forecast");
            if (o.sorties.joindre)
                throw ErreurOption("--stations: each row's files are joined already, without --join");
            stations = LireStationsLot(o.stations, d);
            for (const auto& st : stations) fichiers.push_back(st.fichiers.front());
        } else {
            fichiers = Stations(o.fichiers);
        }
        if (!o.depuis.empty() && !o.sorties.événements) throw ErreurOption("--since goes with --events");
        if (o.sorties.json && o.sorties.événements) throw ErreurOption("--json and --events: choose one");
        if (!o.sorties.prévision.empty() && fichiers.size() > 1 && !o.sorties.joindre)
            throw ErreurOption("--forecast goes with one station, not " + std::to_string(fichiers.size()));
    } catch (const ErreurOption& e) {
        err << "vimbo: " << UneLigne(e.what()) << "\n";
        return 2;
    }
    OptionsSorties sorties = o.sorties;
    if (!o.depuis.empty()) {
        // the earlier run's events, read before any station runs
        std::ifstream f(o.depuis, std::ios::binary);
        // An empty file is not a read error: inserting its buffer sets the fail bit of texte, not
        // of f, so an empty string goes on to the reader.
        std::stringstream texte;
        if (f) texte << f.rdbuf();
        if (!f || f.bad()) {
            err << "vimbo: " << UneLigne(o.depuis) << ": cannot read the earlier events\n";
            return 2;
        }
        try {
            sorties.depuis = LireÉvénementsJSONL(texte.str(), o.depuis);
        } catch (const ErreurEntrée& e) {
            err << "vimbo: " << UneLigne(e.what()) << "\n";
            return 2;
        }
    }
    // Joined files count as one station, and the others are counted by the groups GrouperStations
    // makes of them, not by file.
    const bool plusieurs = o.stations.empty() ? !o.sorties.joindre && GrouperStations(fichiers).size() > 1
                                              : stations.size() > 1,
               terminal = ::isatty(2);
    // A terminal gets one line rewritten in place, the escape erasing what a longer name left
    // behind. Elsewhere a batch writes about twenty lines: with 100 stations one for every 5; with
    // 7, one for each, as max keeps the divisor from being 0.
    const auto progrès = [&](std::size_t fait, std::size_t total, const std::string& fichier) {
        if (terminal)
            err << "\r[" << fait << "/" << total << "] " << UneLigne(fichier) << "\x1b[K" << std::flush;
        else if (plusieurs && (fait == total || fait % std::max<std::size_t>(1, total / 20) == 0))
            err << "[" << fait << "/" << total << "] " << UneLigne(fichier) << "\n";
    };
    std::vector<BilanStation> bilans;
    std::string fauteIndex;
    try {
        const auto avertir = [&](const Avertissement& a) {
            err << "vimbo: " << (opt.anglais ? "warning: " : "avertissement : ") << a.Texte(opt.anglais)
                << "\n";
        };
        bilans = o.stations.empty()
                     ? ExécuterLot(fichiers, opt, sorties, o.jobs, progrès, avertir)
                     : ExécuterStations(stations, sorties, o.jobs, opt.anglais, progrès, avertir);
    } catch (const ErreurÉcriture& e) {
        // Reported after the loop. The throw left bilans unassigned, so the loop has nothing to
        // print and the code becomes 1.
        fauteIndex = e.what();
    }
    if (terminal) err << "\r\x1b[K" << std::flush;

    // 2 for a station whose data did not pass the checks, else 1 for any other failure
    int code = 0;
    for (const auto& b : bilans) {
        using I = BilanStation::Issue;
        // The worst outcome wins whatever the order: a success, a failed computation and a
        // rejected input give 0, 1 and 2, hence 2.
        code = std::max(code, b.issue == I::Entrée ? 2 : b.issue == I::Succès ? 0 : 1);
        if (!b.erreur.empty()) {
            err << "vimbo: " << UneLigne(b.erreur) << "\n";
            continue;
        }
        for (const auto& a : b.avertissements)
            err << "vimbo: " << UneLigne(b.fichier) << ": "
                << (opt.anglais ? "warning: " : "avertissement : ") << UneLigne(a.Texte(opt.anglais)) << "\n";
        if (b.issue == I::ÉchecCalcul)
            err << "vimbo: " << UneLigne(b.fichier) << ": "
                << (opt.anglais ? "a computation failed (see the report)"
                                : "un calcul a échoué (voir le rapport)")
                << "\n";
        // A summary replaces the folder lines, which are also left out with --events or --json.
        if (!b.résumé.empty())
            out << b.résumé;
        else if (plusieurs && !o.sorties.événements && !o.sorties.json)
            for (const auto& d : b.dossiers)
                out << UneLigne(b.fichier) << " → " << UneLigne(d.dossier) << "\n";
    }
    if (!fauteIndex.empty()) {
        err << "vimbo: " << UneLigne(fauteIndex) << "\n";
        code = std::max(code, 1);
    }
    // An interruption overrides the code gathered so far; 130 is the shell convention for SIGINT,
    // 128 + 2.
    if (ArrêtDemandé().load()) {
        err << "vimbo: interrupted; the stations not finished were not written\n";
        return 130;
    }
    return code;
}

}  // namespace vimbo
