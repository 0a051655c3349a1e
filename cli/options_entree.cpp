/*
 * Declares the options that describe a station file's layout, and runs the convert command on
 * them. Registering only binds options to the caller's structures; their fields are filled later,
 * when CLI11 parses the command line. CommandeConvertir then turns the filled request into checked
 * options, has Convertir read the inputs and write the output, and reports on two streams:
 * warnings and notes on err, one summary line on out. Bad options and failed conversions leave it
 * as exceptions; only an interruption becomes an exit code here.
 */
#include "cli/options_entree.hpp"

#include <CLI/CLI.hpp>
#include <optional>
#include <ostream>

#include "cli/nom_valeur.hpp"
#include "saison/csv.hpp"
#include "saison/ecriture.hpp"
#include "saison/options.hpp"
#include "saison/texte.hpp"

namespace vimbo {

using namespace qel_saison;

// The options and their lambdas keep references to d and heureDébut, so both must outlive the
// parsing of the command.
void AjouterOptionsEntrée(CLI::App& commande, DemandeEntrée& d, bool& heureDébut) {
    commande.add_flag("--hour-beginning", heureDébut,
                      "Rows are labelled by the beginning of their hour (default: by its end); sub-hourly "
                      "rows are gathered into hours labelled the same way");
    commande.add_option("--format", d.format,
                        "Input format: auto (default), csv or uscrn (NOAA USCRN hourly)");
    commande.add_option_function<std::string>(
        "--tz", [&d](const std::string& zone) { d.fuseau = zone; },
        "The file's clock is the local clock of ZONE (e.g. America/New_York), daylight-saving time included; "
        "needed for timestamps with a UTC offset");
    commande.add_option("--units", d.unités, "Units of the file: metric (default) or imperial (°F, inches)");
    // Each --column takes one value, so a FILE written after it stays a positional argument;
    // TakeAll gathers the repeated ones into textes.
    commande
        .add_option_function<std::vector<std::string>>(
            "--column",
            [&d](const std::vector<std::string>& textes) {
                for (const auto& t : textes) {
                    // The split is at the first '=': "a=b=c" gives the name "a" and the value
                    // "b=c".
                    auto p = NomValeur(t);
                    if (!p)
                        throw CLI::ValidationError("--column", "expects QUANTITY=HEADER, got \"" + t + "\"");
                    d.colonnes.push_back(std::move(*p));
                }
            },
            "Read the column HEADER as QUANTITY, e.g. températureMoyAir=\"Air T\" (repeatable)")
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    commande.add_option_function<std::string>(
        "--date-format", [&d](const std::string& f) { d.formatDate = f; },
        "Order of the numbers of dates such as 03/01/2015: DMY, MDY or YMD (default: as the file's dates "
        "show it; ISO dates YYYY-MM-DD are read whatever it says)");
    commande.add_option("--encoding", d.encodage, "Text encoding of the file: utf-8 (default) or latin1");
    commande.add_option("--fill-gaps", d.combler,
                        "Fill runs of at most N missing hours (linear; rain 0), marked E in codeDonnée");
}

CLI::App* AjouterConvertir(CLI::App& app, OptionsConvertir& o) {
    auto* c = app.add_subcommand(
        "convert", "Read station data as it comes and write it in the normalised hourly layout of data/");
    c->add_option("FILE", o.fichiers, "Station files of one station (CSV, USCRN), joined in time order")
        ->required();
    c->add_option("--out", o.sortie, "The normalised CSV file to write")->required();
    c->add_flag("--force", o.forcer, "Replace the output file if it exists (never one of the inputs)");
    AjouterOptionsEntrée(*c, o.entrée, o.heureDébut);
    // The application owns the subcommand; the caller must not delete the pointer.
    return c;
}

int CommandeConvertir(const OptionsConvertir& o, std::ostream& out, std::ostream& err) {
    // Outside the try, so a refused option is reported as such even if a stop was requested
    // meanwhile.
    const OptionsEntrée options = ValiderEntrée(o.entrée, o.heureDébut);
    std::optional<Station> lue;
    try {
        // A stop requested after this returns changes nothing: the summary is printed and the
        // result is 0.
        lue = Convertir(o.fichiers, o.sortie, options, o.forcer);
    } catch (...) {
        // Ctrl-C or a termination request: whatever stopped the conversion, nothing was written
        if (!ArrêtDemandé().load()) throw;
        err << "vimbo: interrupted; " << UneLigne(o.sortie) << " was not written\n";
        // 128 + 2, the shell's code for SIGINT; a termination request gives it too.
        return 130;
    }
    // Set here, since the catch block either rethrows or returns.
    Station& s = *lue;
    const std::string fichier = UneLigne(s.fichier);
    for (const auto& a : s.avertissements)
        err << "vimbo: " << fichier << ": warning: " << UneLigne(a.en) << "\n";
    if (!s.site.empty())
        err << "vimbo: " << fichier
            << ": note: the file gives the site; a season of the converted file needs --site "
            << s.site["latitude"] << "," << s.site["longitude"] << "," << s.site["fuseauHoraire"] << "\n";
    out << UneLigne(o.sortie) << ": " << s.dateHeure.size() << (s.Journalière() ? " daily" : " hourly")
        << " rows";
    // front() and back() need at least one row; without any, the line ends after the count.
    if (!s.dateHeure.empty())
        out << ", " << TexteDate(s.dateHeure.front()) << " to " << TexteDate(s.dateHeure.back());
    out << "\n";
    return 0;
}

}  // namespace vimbo
