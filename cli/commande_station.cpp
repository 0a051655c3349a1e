/*
 * Declares the commands that work on a station store and runs the one that was parsed. Declaring
 * binds each option to a field of OptionsMagasin, so that object must stay in place until the
 * parse and the run are over. Running goes from the parsed flags to a checked id, then to the open
 * store: the station commands edit or list fiches, while ingest and forecast store files and then
 * recompute the season once. The serve command takes none of that path, since it replaces the
 * process with another program. Bad options and unknown stations leave as exceptions for the
 * caller; a file with bad input is reported here and counts in the exit status.
 */
#include "cli/commande_station.hpp"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <ostream>

#include "cli/nom_valeur.hpp"
#include "saison/csv.hpp"
#include "saison/ecriture.hpp"
#include "saison/mots.hpp"
#include "saison/texte.hpp"

namespace vimbo {

using namespace qel_saison;

namespace {

using json = nlohmann::ordered_json;

// The station options of add and set, kept by command and name to tell which were given.
void optionsStation(CLI::App& c, OptionsMagasin& o) {
    // Called once for add and once for set, so both commands write to the same fields. That is
    // harmless because one station subcommand is parsed per run.
    auto& f = o.fiche;
    // Indexes the option map under the command's name joined to the option's, so that set does not
    // overwrite the pointers of add: --name is kept as "add--name" and as "set--name".
    struct Par {
        OptionsMagasin& o;
        std::string commande;
        CLI::Option*& operator[](const std::string& nom) { return o.donnéesStation[commande + nom]; }
    } d{o, c.get_name()};
    d["--name"] = c.add_option("--name", f.nom, "Name shown on the pages (default: the id)");
    d["--site"] =
        c.add_option("--site", f.site, "Station LATITUDE,LONGITUDE,TIMEZONE (e.g. 42.44,-76.25,-5)");
    d["--tz"] =
        c.add_option("--tz", f.fuseau, "The files' clock is the local clock of ZONE (e.g. America/New_York)");
    d["--units"] = c.add_option("--units", f.unités, "Units of the files: metric (default) or imperial");
    d["--format"] = c.add_option("--format", f.format, "Input format: auto (default), csv or uscrn");
    d["--encoding"] = c.add_option("--encoding", f.encodage, "Text encoding of the files: utf-8 or latin1");
    d["--hour-beginning"] = c.add_option("--hour-beginning", f.heureDébut,
                                         "Rows are labelled by the beginning of their hour (true/false)");
    d["--fill-gaps"] = c.add_option("--fill-gaps", f.combler, "Fill runs of at most N missing hours");
    // TakeAll keeps the values of repeated options in the vector. They stay as typed here and are
    // split into pairs by fiche().
    d["--column"] =
        c.add_option("--column", o.colonnes, "Read the column HEADER as QUANTITY (QUANTITY=HEADER)")
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    d["--lang"] = c.add_option("--lang", f.langue, "Labels in French (fr, default) or English (en)");
    d["--scenario"] = c.add_option("--scenario", f.scénario, "Fire blight risk-class scenario 1, 2 or 3");
    // The year and the pink-bud date are bound to fields of o, not of the fiche, and fiche()
    // copies them over only when they were given.
    d["--year"] = c.add_option("--year", o.année, "Season year (default: the year of most rows)");
    d["--pink-bud"] = c.add_option("--pink-bud", o.boutonRose, "Pink-bud date for the fire blight model");
    d["--biofix"] = c.add_option("--biofix", o.biofix, "Season start CLASS=DATE (repeatable)")
                        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    d["--forecast-url"] =
        c.add_option("--forecast-url", f.urlPrévision,
                     "Open-Meteo forecast URL that vimbo serve fetches on a schedule (\"\": none)");
    d["--arg"] = c.add_option("--arg", o.arguments, "Other by-value parameter NAME=VALUE (repeatable)")
                     ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

// Tells whether an option was typed, by its count and not by its value. An empty value therefore
// counts as given: set --forecast-url "" clears the stored address, while leaving the option out
// keeps it. Both commands' keys are tried, and the one that was not parsed has a count of 0.
bool donnée(const OptionsMagasin& o, const char* nom) {
    for (const char* commande : {"add", "set"}) {
        const auto i = o.donnéesStation.find(commande + std::string(nom));
        if (i != o.donnéesStation.end() && i->second && i->second->count() > 0) return true;
    }
    return false;
}

// The options given on the command line over the fiche `base` (a new station's defaults, or the
// station as stored), checked as `vimbo season` checks its own.
FicheStation fiche(const OptionsMagasin& o, FicheStation base) {
    const FicheStation& f = o.fiche;
    if (donnée(o, "--name")) base.nom = f.nom;
    if (donnée(o, "--site")) base.site = f.site;
    if (donnée(o, "--tz")) base.fuseau = f.fuseau;
    if (donnée(o, "--units")) base.unités = f.unités;
    if (donnée(o, "--format")) base.format = f.format;
    if (donnée(o, "--encoding")) base.encodage = f.encodage;
    if (donnée(o, "--hour-beginning")) base.heureDébut = f.heureDébut;
    if (donnée(o, "--fill-gaps")) base.combler = f.combler;
    // A list given on the command line replaces the stored one whole; nothing is merged. With two
    // columns stored, a set with a single --column leaves one. The same holds for --biofix and
    // --arg.
    if (donnée(o, "--column")) base.colonnes = Paires(o.colonnes, "--column", "QUANTITY=HEADER");
    if (donnée(o, "--lang")) base.langue = f.langue;
    if (donnée(o, "--scenario")) base.scénario = f.scénario;
    if (donnée(o, "--year")) base.année = o.année;
    if (donnée(o, "--pink-bud")) base.boutonRose = o.boutonRose;
    if (donnée(o, "--biofix")) base.biofix = Paires(o.biofix, "--biofix", "CLASS=YYYY-MM-DD");
    if (donnée(o, "--arg")) base.arguments = Paires(o.arguments, "--arg", "NAME=VALUE");
    if (donnée(o, "--forecast-url")) {
        base.urlPrévision = f.urlPrévision;
        // The empty address passes, as it means no forecast to fetch. The test is on the exact
        // lower-case prefix.
        if (!base.urlPrévision.empty() && !base.urlPrévision.starts_with("http://") &&
            !base.urlPrévision.starts_with("https://"))
            throw ErreurOption("--forecast-url expects an http:// or https:// address");
    }
    // The results are dropped: these calls serve as checks on the completed fiche, stored values
    // included. They run before the caller writes to the store, so a fiche they reject by throwing
    // is not saved.
    EntréeDe(base);
    SaisonDe(base);
    return base;
}

// Returns a copy of the stored fiche, or throws when the id is unknown, so callers need not test
// for absence.
FicheStation exiger(Magasin& m, const std::string& id) {
    auto f = m.Station(id);
    if (!f)
        throw ErreurMagasin(ErreurMagasin::Genre::Inconnue,
                            "no station \"" + id + "\" (vimbo station list shows them)");
    return *f;
}

// Writes one line in the station's own language. A season that could not be computed is told on
// out with its reason, and the event counts are then left out.
void écrireChangements(std::ostream& out, const FicheStation& f, const RésultatStation& r,
                       const ChangementsÉvénements& c) {
    const Langue L{f.langue == "en"};
    if (!r.erreur.empty()) {
        out << UneLigne(f.id) << ": " << L("pas de saison : ", "no season: ") << UneLigne(r.erreur) << "\n";
        return;
    }
    out << UneLigne(f.id) << ": " << L("saison ", "season ") << r.année << L(" au ", " as of ")
        << r.aujourdhui << ", " << L("événements : ", "events: ") << c.nouveaux
        << L(" nouveau(x), ", " new, ") << c.changés << L(" changé(s), ", " changed, ") << c.retirés
        << L(" retiré(s)", " withdrawn") << "\n";
}

// The service's own program, beside this one: the HTTP library and what it needs are loaded by
// it alone, not by every short command.
[[noreturn]] void servir(const std::vector<std::string>& arguments, std::ostream& err) {
    std::error_code e;
    const std::filesystem::path ici = std::filesystem::read_symlink("/proc/self/exe", e).parent_path();
    const std::filesystem::path programme = ici / "vimbo-serve";
    std::vector<std::string> args{programme.string()};
    args.insert(args.end(), arguments.begin(), arguments.end());
    // The pointers refer to the strings in args, which must not change from here until execv; the
    // list ends with a null pointer as execv requires.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // A successful execv discards this process's memory, and with it any text still buffered in
    // the stream.
    err << std::flush;
    ::execv(programme.c_str(), argv.data());
    // Saved first, because writing to the stream may change errno. This point is reached only when
    // execv failed, since on success it does not return.
    const int raison = errno;
    err << "vimbo: serve needs the program " << UneLigne(programme.string()) << ": " << std::strerror(raison)
        << "\n";
    std::exit(1);
}

}  // namespace

CommandesMagasin AjouterCommandesMagasin(CLI::App& app, OptionsMagasin& o) {
    CommandesMagasin c;
    const auto données = [&](CLI::App* a) {
        a->add_option("--data", o.données, "Folder of the station store (default ./vimbo-data)");
    };
    c.station = app.add_subcommand("station", "Add, change, list or remove the stations of a store");
    c.ingérer = app.add_subcommand("ingest", "Store a station's observation files and recompute its season");
    c.prévoir = app.add_subcommand("forecast", "Replace a station's forecast and recompute its season");
    c.servir = app.add_subcommand("serve", "Serve a store's pages, events and API over HTTP");
    // Exactly one of the subcommands below must follow, which ExécuterCommandeMagasin relies on
    // when it treats list as the case left over.
    c.station->require_subcommand(1);
    c.ajouter = c.station->add_subcommand("add", "Add a station");
    c.ajouter->add_option("ID", o.fiche.id, "Station id (letters, digits, '-', '_', '.')")->required();
    optionsStation(*c.ajouter, o);
    données(c.ajouter);
    c.modifier = c.station->add_subcommand("set", "Change a station's options (those given)");
    c.modifier->add_option("ID", o.fiche.id, "Station id")->required();
    optionsStation(*c.modifier, o);
    données(c.modifier);
    c.lister = c.station->add_subcommand("list", "List the stations");
    c.lister->add_flag("--json", o.enJson, "Print JSON");
    données(c.lister);
    c.retirer = c.station->add_subcommand("remove", "Remove a station and everything stored for it");
    c.retirer->add_option("ID", o.fiche.id, "Station id")->required();
    données(c.retirer);
    c.ingérer->add_option("STATION", o.fiche.id, "Station id")->required();
    c.ingérer->add_option("FILE", o.fichiers, "Station files (any format the input layer reads)")->required();
    données(c.ingérer);
    c.prévoir->add_option("STATION", o.fiche.id, "Station id")->required();
    // The field is the vector that ingest fills with one or more files; expected(1) limits a
    // forecast to a single one.
    c.prévoir->add_option("FILE", o.fichiers, "The forecast hours (a station file)")->required()->expected(1);
    c.prévoir->add_option("--format", o.formatPrévision,
                          "Format of the forecast: the station's (default), auto, csv, uscrn, or open-meteo "
                          "(the hourly JSON of Open-Meteo's forecast API)");
    données(c.prévoir);
    // every argument after serve is the service's own
    c.servir->prefix_command();
    return c;
}

// A command pointer converts to true once dereferenced if the parse met that command. The null
// tests come first so that a default CommandesMagasin gives -1 instead of a crash.
int ExécuterCommandeMagasin(const CommandesMagasin& c, OptionsMagasin& o, std::ostream& out,
                            std::ostream& err) {
    if (c.servir && *c.servir) servir(c.servir->remaining(), err);
    const bool station = c.station && *c.station;
    if (!station && !(c.ingérer && *c.ingérer) && !(c.prévoir && *c.prévoir)) return -1;
    // Checked before the store is opened. The list command is exempt because it takes no ID and
    // leaves the field empty.
    if (!IdentifiantValide(o.fiche.id) && !(c.lister && *c.lister))
        throw ErreurOption(
            "\"" + UneLigne(o.fiche.id) +
            "\" is not a station id: letters, digits, '-', '_' and '.' (not first, not two in a "
            "row), at most 64");
    const std::unique_ptr<Magasin> m = OuvrirMagasin(o.données);
    if (station) {
        if (*c.ajouter) {
            // A new station starts from the defaults of FicheStation, and only the options given
            // are laid over them; set starts from the stored fiche instead.
            FicheStation base;
            base.id = o.fiche.id;
            m->AjouterStation(fiche(o, base));
            out << UneLigne(o.fiche.id) << ": added\n";
            return 0;
        }
        if (*c.modifier) {
            m->ModifierStation(fiche(o, exiger(*m, o.fiche.id)));
            out << UneLigne(o.fiche.id) << ": changed\n";
            return 0;
        }
        if (*c.retirer) {
            if (!m->RetirerStation(o.fiche.id))
                throw ErreurMagasin(ErreurMagasin::Genre::Inconnue, "no station \"" + o.fiche.id + "\"");
            out << UneLigne(o.fiche.id) << ": removed\n";
            return 0;
        }
        // Add, set and remove have returned by now, so this is list.
        const auto stations = m->Stations();
        if (o.enJson) {
            // Made an array explicitly so that an empty store prints [] and not null.
            json j = json::array();
            for (const auto& f : stations)
                j.push_back({{"id", f.id},
                             {"name", f.nom},
                             {"site", f.site},
                             {"tz", f.fuseau},
                             {"units", f.unités},
                             {"format", f.format},
                             {"lang", f.langue},
                             {"forecast_url", f.urlPrévision}});
            out << j.dump(2) << "\n";
        } else {
            for (const auto& f : stations)
                out << f.id << "  " << UneLigne(f.nom.empty() ? f.id : f.nom)
                    << (f.site.empty() ? "" : "  " + UneLigne(f.site)) << "\n";
        }
        return 0;
    }
    // Read once, before the loop: an unknown station throws before any file is touched, and all
    // the files are taken with the same settings.
    const FicheStation f = exiger(*m, o.fiche.id);
    const bool prévision = c.prévoir && *c.prévoir;
    const Langue L{f.langue == "en"};
    int code = 0;
    bool stocké = false;
    for (const auto& fichier : o.fichiers) {
        if (ArrêtDemandé().load()) {
            err << "vimbo: interrupted; the files after " << UneLigne(fichier) << " were not stored\n";
            return 130;
        }
        try {
            // The format typed for a forecast is passed on for that command alone; ingest passes
            // an empty one.
            const BilanIngestion b =
                IngérerFichier(*m, f, fichier, prévision, Maintenant(), prévision ? o.formatPrévision : "");
            stocké = true;
            out << UneLigne(fichier) << ": " << b.ajoutées << L(" ligne(s) ajoutée(s), ", " row(s) added, ")
                << b.révisées << L(" révisée(s), ", " revised, ") << b.identiques
                << L(" inchangée(s)", " unchanged") << "\n";
        } catch (const ErreurEntrée& e) {
            // nothing of that file was stored; the others are still taken
            err << "vimbo: " << UneLigne(e.what())
                << L(" (rien n'est stocké de ce fichier)", " (nothing of this file stored)") << "\n";
            // The loop goes on, but the status stays 2 even if later files are stored. With a
            // rejected file followed by a good one, the season is recomputed and the command still
            // returns 2.
            code = 2;
        }
    }
    // One recomputation serves the whole run: three files stored mean one call to Actualiser,
    // after the last. When every file was rejected the store has gained nothing, and the season is
    // left as it was.
    if (stocké) {
        RésultatStation r;
        const ChangementsÉvénements ch = Actualiser(*m, f, r, Maintenant());
        écrireChangements(out, f, r, ch);
    }
    return code;
}

}  // namespace vimbo
