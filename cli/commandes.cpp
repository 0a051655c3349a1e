/*
 * Turns a command line into one command's run and its exit status. The arguments are parsed into
 * option structures first; a single dispatch chain then starts the chosen command, and exceptions
 * it throws are mapped to one line on the error stream and a status. The list, describe and run
 * commands are answered here from the registry, while season, convert, store and grid work is
 * handed to functions declared elsewhere. A run resolves the class and member, fills one argument
 * slot per parameter from options and CSV columns, invokes the member on a new object, and prints
 * the slots that are outputs as CSV or JSON.
 */
#include "cli/commandes.hpp"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <sstream>
#include <system_error>

#include "cli/commande_grille.hpp"
#include "cli/commande_saison.hpp"
#include "cli/commande_station.hpp"
#include "cli/json_run.hpp"
#include "cli/nom_valeur.hpp"
#include "cli/options_entree.hpp"
#include "frame/conventions.hpp"
#include "frame/fichiers_surs.hpp"
#include "saison/arret.hpp"
#include "saison/csv.hpp"
#include "saison/ecriture.hpp"
#include "saison/texte.hpp"

namespace vimbo {

using namespace qel_saison;

using namespace QEL_Vimbo10;
using json = nlohmann::ordered_json;

namespace {

// A usage fault: one line on stderr, exit 2.
struct ErreurUsage : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The folder --data-dir names, in place of the installation's, for the time of one command
// (the tests run many commands in one process).
class DossierDeLaCommande {
  public:
    // An empty name means the option was not given, and then neither the constructor nor the
    // destructor touches the folder setting.
    explicit DossierDeLaCommande(const std::string& dossier) : donné_(!dossier.empty()) {
        std::error_code e;
        // The setter's return value is kept because the destructor hands it back. The path is made
        // absolute so that its meaning does not depend on the working directory later.
        if (donné_) ancien_ = DonnerDossierDonnées(std::filesystem::absolute(dossier, e));
    }
    // Runs on a normal return and on an exception alike, so the next command in the same process
    // starts from the setting that was there before.
    ~DossierDeLaCommande() {
        if (donné_) DonnerDossierDonnées(ancien_);
    }
    // A copy would hand the old folder back a second time, perhaps in the middle of another
    // command.
    DossierDeLaCommande(const DossierDeLaCommande&) = delete;
    DossierDeLaCommande& operator=(const DossierDeLaCommande&) = delete;

  private:
    bool donné_;
    // Has a meaning only when donné_ is true.
    std::optional<std::filesystem::path> ancien_;
};

// The one line a fault gets on stderr, and the exit status.
int faute(std::ostream& err, const std::exception& e, int code) {
    err << "vimbo: " << UneLigne(e.what()) << "\n";
    return code;
}

// Returns a reference into the registry, so no caller owns or frees it. Later code uses the
// description's own nom, not the text typed, because the user may have given the programmatic
// identifier instead.
const DescriptionClasse& trouverClasse(const std::string& nom) {
    const DescriptionClasse* c = Registre::Instance().Trouver(nom);
    if (!c) throw ErreurUsage("unknown class \"" + nom + "\" (vimbo list shows the classes)");
    return *c;
}

// The command suggested in the message is built from the class's registered name, so it can be
// typed as shown whichever form of the name the user gave.
const DescriptionMembre& trouverMembre(const DescriptionClasse& c, const std::string& nom) {
    const DescriptionMembre* m = c.Membre(nom);
    if (!m)
        throw ErreurUsage(c.nom + " has no member \"" + nom + "\" (vimbo describe " + c.nom + " lists them)");
    return *m;
}

// ---- JSON of values ---------------------------------------------------------------------

json jsonScalaire(const Valeur& v) {
    // The lambda's return type is spelled out as json because its branches return unlike types
    // (nullptr, numbers, text), which could not be deduced together. An array reaches the last
    // branch and gives null.
    return std::visit(
        [](const auto& x) -> json {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, std::monostate>)
                return nullptr;
            else if constexpr (std::is_same_v<X, bool>)
                return x;
            else if constexpr (std::is_same_v<X, int16_t> || std::is_same_v<X, int32_t>)
                return x;
            else if constexpr (std::is_same_v<X, float>) {
                // JSON has no infinity or NaN, so these become null before the number is turned
                // into text and read back.
                if (!std::isfinite(x)) return nullptr;
                // Widened directly, the Single 0.1 would print as 0.10000000149011612; read back
                // from its text "0.1", it prints as 0.1.
                return std::stod(
                    TexteSingle(x));  // the double nearest the shortest decimal prints as that decimal
            } else if constexpr (std::is_same_v<X, double>) {
                if (!std::isfinite(x)) return nullptr;
                return x;
            } else if constexpr (std::is_same_v<X, Date>)
                return TexteDate(x);
            else if constexpr (std::is_same_v<X, std::string>)
                return x;
            else
                return nullptr;
        },
        v);
}

// The status goes to the error stream, success included, so that the output stream holds nothing
// but results and can be piped or parsed.
void écrireStatut(std::ostream& err, const Statut& s) {
    if (s.ok())
        err << "statut 0\n";
    else
        err << "statut " << s.numéro() << ": " << UneLigne(s.description()) << "\n";
}

// ---- list and describe ------------------------------------------------------------------

int lister(bool enJson, std::ostream& out) {
    // names and subjects only: the classes' members are not described for a listing
    const auto& classes = Registre::Instance().ClassesNommées();
    if (enJson) {
        json j = json::array();
        for (const auto& c : classes)
            j.push_back({{"classe", c->nom}, {"progid", c->progid}, {"sujet", c->sujet}});
        out << j.dump(2) << "\n";
        return 0;
    }
    // Measured in bytes, which is at least the number of code points, so the column is wide enough
    // for every name; accents can only make it a little wider than needed.
    std::size_t largeur = 0;
    for (const auto& c : classes) largeur = std::max(largeur, c->progid.size());
    for (const auto& c : classes) {
        // pad by code points so that accented names line up
        const std::size_t points = static_cast<std::size_t>(
            std::count_if(c->progid.begin(), c->progid.end(), [](char ch) { return (ch & 0xC0) != 0x80; }));
        // Each subject starts at column largeur + 2. With largeur 10, a name of 10 bytes and 9
        // code points gets 10 + 2 - 9 = 3 spaces and ends at column 12, as a plain name of 10
        // letters does with 2. The min keeps the unsigned subtraction from wrapping.
        out << c->progid << std::string(largeur + 2 - std::min(largeur, points), ' ') << c->sujet << "\n";
    }
    return 0;
}

// An object is created only to read the current values of the properties. If that fails, the
// members are still listed, with empty values, and the failure is reported at the end.
int décrire(const std::string& nomClasse, bool enJson, std::ostream& out, std::ostream& err) {
    const DescriptionClasse& c = trouverClasse(nomClasse);
    std::unique_ptr<ObjetAuto> objet;
    const Statut création = CréerObjet(c.nom, objet);
    // Reads a property by invoking it with no arguments. Without an object, or when the read
    // fails, the result is an empty value; a failed read does not change the exit status.
    const auto valeurPropriété = [&](const DescriptionMembre& m) -> Valeur {
        Valeur r;
        std::vector<Valeur> aucun;
        if (objet && objet->Invoquer(m.nom, aucun, &r).ok()) return r;
        return {};
    };
    if (enJson) {
        json membres = json::array();
        for (const auto& m : c.membres) {
            json jm{{"nom", m.nom}, {"genre", m.genre == Genre::Propriété ? "propriété" : "méthode"}};
            if (m.genre == Genre::Propriété) {
                jm["type"] = m.type.Nom();
                jm["valeur"] = jsonScalaire(valeurPropriété(m));
            } else {
                json ps = json::array();
                for (const auto& p : m.paramètres) {
                    json jp{{"nom", p.nom},
                            {"type", p.type.Nom()},
                            {"passage", p.parRéférence ? "ByRef" : "ByVal"}};
                    // The key is written only when true, so a reader must take its absence to mean
                    // that the parameter is required.
                    if (p.optionnel) jp["optionnel"] = true;
                    ps.push_back(std::move(jp));
                }
                jm["paramètres"] = std::move(ps);
            }
            membres.push_back(std::move(jm));
        }
        out << json{{"classe", c.nom}, {"progid", c.progid}, {"interface", c.interface}, {"membres", membres}}
                   .dump(2)
            << "\n";
    } else {
        out << c.nom << " — " << c.sujet << "\n"
            << "progid " << c.progid << ", interface " << c.interface << "\n";
        // Slots are numbered from 1 in the order of membres, properties and methods counted
        // together.
        int slot = 0;
        for (const auto& m : c.membres) {
            out << "  " << ++slot << ". ";
            if (m.genre == Genre::Propriété)
                out << m.nom << " As " << m.type.Nom() << " = " << TexteScalaire(valeurPropriété(m)) << "\n";
            else
                out << m.Signature() << "\n";
        }
    }
    // Reported after the listing, so that a class whose object cannot be created still gets its
    // full description, with status 1.
    if (!création.ok()) {
        écrireStatut(err, création);
        return 1;
    }
    return 0;
}

// ---- run ----------------------------------------------------------------------------------

// A by-reference input from its CSV column, with lower bound base.
Valeur colonneEnTableau(const VuesCSV& t, long col, const DescriptionParamètre& p, int32_t base) {
    // Starts as the file's row count and shrinks to the length of this column, since columns of
    // different lengths share one file.
    std::size_t n = t.Lignes();
    const auto c = static_cast<std::size_t>(col);
    // Blank means empty or made of spaces and tabs only; find_first_not_of gives npos for an empty
    // cell too.
    const auto vide = [](std::string_view s) { return s.find_first_not_of(" \t") == std::string_view::npos; };
    // Trailing blank cells end a column of numbers or dates: 3 values in a file of 5 rows give n =
    // 3. For strings an empty cell is a value in its own right, so the column keeps the full row
    // count.
    if (p.type.base != TypeBase::String) {
        while (n > 0 && vide(t.Cellule(n - 1, c))) --n;
    }
    if (n > 0 && static_cast<int64_t>(base) + static_cast<int64_t>(n) - 1 > INT32_MAX)
        // named at the first row whose index would pass the Long range
        throw ErreurEntrée(t.Fichier(), static_cast<std::size_t>(int64_t{INT32_MAX} - base) + 3, c + 1,
                           "too many rows for lower bound " + std::to_string(base));
    // The cells are read one at a time, so the parameter's type is copied with its array mark
    // removed.
    TypeAuto élément = p.type;
    élément.tableau = false;
    // The empty value selects the variant's alternative for this parameter type; the visit below
    // then learns the element type T from it, and no switch over the base types is needed.
    Valeur résultat = ValeurVide(p.type);
    std::visit(
        [&](auto& tableau) {
            using X = std::decay_t<decltype(tableau)>;
            if constexpr (estTableau<X>) {
                using T = typename X::value_type;
                // May have no elements: a numeric column that is blank throughout gives an empty
                // array rather than an error.
                std::vector<T> valeurs(n);
                std::string raison;
                for (std::size_t r = 0; r < n; ++r) {
                    const std::string_view cellule = t.Cellule(r, c);
                    // Trailing blanks are already cut off, so a blank met here has a filled cell
                    // somewhere below it. In a column holding 5, blank, 7 the second row is
                    // refused, because skipping it would shift the 7 to the wrong index.
                    if (élément.base != TypeBase::String && vide(cellule))
                        throw ErreurEntrée(t.Fichier(), t.LigneFichier(r), c + 1,
                                           "empty cell above a filled one in column " + p.nom);
                    // The cell is parsed straight into its place, and raison completes the message
                    // when that fails. The line comes from LigneFichier and the column is counted
                    // from 1, so the user can find the cell.
                    if (!LireScalaire(cellule, élément, valeurs[r], raison))
                        throw ErreurEntrée(t.Fichier(), t.LigneFichier(r), c + 1,
                                           p.nom + ": \"" + std::string(cellule) + "\" is " + raison);
                }
                tableau = X(base, std::move(valeurs));
            }
        },
        résultat);
    return résultat;
}

// The outputs of a computation as CSV, one row per index from the least first index to the
// greatest last one; an output without that index has an empty cell.
void écrireSortiesCSV(std::string& t, const DescriptionMembre& m, const std::vector<Valeur>& arguments,
                      const std::vector<std::size_t>& sorties) {
    // The range starts inverted. If no output holds an element it stays so, the row loop does not
    // run, and only the heading line is written.
    int64_t inf = INT64_MAX, sup = INT64_MIN;
    for (std::size_t k : sorties)
        if (const auto b = Bornes(arguments[k]); b && b->taille > 0) {
            // Outputs over 0..2 and 1..4 give rows 0 to 4; the second has an empty cell at 0 and
            // the first at 3 and 4. Empty arrays are left out, since their bounds would stretch
            // the range for nothing.
            inf = std::min(inf, b->inf);
            sup = std::max(sup, b->inf + static_cast<int64_t>(b->taille) - 1);
        }
    t += "indice";
    // The names go through the same cell writer as text values, so one that needs quoting cannot
    // break the heading.
    for (std::size_t k : sorties) (t += ',') += CelluleCSV(m.paramètres[k].nom);
    t += '\n';
    char b[64];
    // The counter has 64 bits so that it can step past an upper bound of INT32_MAX and end the
    // loop.
    for (int64_t i = inf; i <= sup; ++i) {
        t.append(b, std::to_chars(b, b + sizeof b, i).ptr);
        for (std::size_t k : sorties) {
            t += ',';
            std::visit(
                [&](const auto& x) {
                    using X = std::decay_t<decltype(x)>;
                    if constexpr (estTableau<X>) {
                        // Leaves the lambda only. The comma is already written, so the cell stays
                        // empty and the columns after it keep their places.
                        if (!x.Contient(i)) return;
                        using T = typename X::value_type;
                        const T& e = x(i);
                        // Numbers are formatted into the stack buffer without a temporary string,
                        // as a series may have thousands of rows; to_chars gives the shortest text
                        // that reads back as the same Single.
                        if constexpr (std::is_same_v<T, float>) {
                            if (std::isfinite(e))
                                t.append(b, std::to_chars(b, b + sizeof b, e).ptr);
                            else
                                t += TexteSingle(e);
                        } else if constexpr (std::is_integral_v<T>) {
                            t.append(b, std::to_chars(b, b + sizeof b, e).ptr);
                        } else {
                            // Other element types may contain a comma or a quote once they are
                            // text, so they pass through the cell writer.
                            t += CelluleCSV(TexteÉlément(arguments[k], i));
                        }
                    }
                },
                arguments[k]);
        }
        t += '\n';
    }
}

// Filled by the parser. An empty entrée means no input file, and args stays as raw NAME=VALUE text
// because the types are known only once the member is found.
struct OptionsRun {
    std::string classe, membre, entrée;
    int32_t base = 0;
    std::vector<std::string> args;
    bool enJson = false;
};

// Names, options and input cells are checked before the object is created, so a usage or input
// fault throws with nothing printed. Once the member has been called, its outputs are printed even
// when its status is a failure, and the exit status tells the two apart.
int exécuter(const OptionsRun& o, std::ostream& out, std::ostream& err) {
    const DescriptionClasse& c = trouverClasse(o.classe);
    const DescriptionMembre& m = trouverMembre(c, o.membre);

    // --arg NAME=VALUE, by-value parameters only
    std::map<std::string, std::string> args;
    // Each option must name a by-value parameter of this member. By-reference names are refused
    // because their values come from the columns of the input file.
    for (const auto& a : o.args) {
        const auto paire = NomValeur(a);
        if (!paire) throw ErreurUsage("--arg expects NAME=VALUE, got \"" + a + "\"");
        // named, not a structured binding: clang 14 does not capture those in a lambda
        const std::string& nom = paire->first;
        const std::string& valeur = paire->second;
        const auto p = std::find_if(m.paramètres.begin(), m.paramètres.end(),
                                    [&](const auto& q) { return q.nom == nom; });
        if (p == m.paramètres.end() || p->parRéférence)
            throw ErreurUsage(m.nom + " has no by-value parameter \"" + nom + "\"");
        // emplace does not replace an existing entry; its false result is what reveals a repeated
        // name.
        if (!args.emplace(nom, valeur).second) throw ErreurUsage("--arg " + nom + " given twice");
    }
    std::optional<VuesCSV> table;
    if (!o.entrée.empty()) table = LireFichierVuesCSV(o.entrée);

    // Slot k belongs to parameter k throughout: the member is invoked on these slots, and the
    // outputs are later picked out of them by the same positions.
    std::vector<Valeur> arguments(m.paramètres.size());
    for (std::size_t k = 0; k < m.paramètres.size(); ++k) {
        const auto& p = m.paramètres[k];
        if (p.parRéférence) {
            // Without a table or a matching column the slot stays empty and no error is raised
            // here, since a by-reference parameter may be purely an output. The argument check
            // before the call decides what may be absent.
            const long col = table ? table->Colonne(p.nom) : -1;
            if (col >= 0) arguments[k] = colonneEnTableau(*table, col, p, o.base);
        } else if (auto a = args.find(p.nom); a != args.end()) {
            std::string raison;
            auto v = LireValeur(a->second, p.type, raison);
            if (!v) throw ErreurUsage("--arg " + p.nom + ": \"" + a->second + "\" is " + raison);
            arguments[k] = std::move(*v);
        } else if (!p.optionnel) {
            // An optional parameter that was not given falls through instead and leaves its slot
            // empty for the member.
            throw ErreurUsage(m.nom + " needs --arg " + p.nom + "=VALUE (" + p.type.Nom() + ")");
        }
    }
    table.reset();  // the inputs are in the arguments now

    JsonRun j;
    std::unique_ptr<ObjetAuto> objet;
    if (Statut s = CréerObjet(c.nom, objet); !s.ok()) {
        if (o.enJson) {
            // A program reading the JSON gets the same two keys as after a normal run, with
            // sorties empty. In the closing text the first pair of braces is that empty object and
            // the last brace ends the whole.
            j << "{";
            j.Clé("statut", true).Statut(s);
            j.Clé("sorties") << "{}}\n";
            out << j.Texte();
        }
        écrireStatut(err, s);
        return 1;
    }
    Valeur résultat;
    Statut s = VérifierArgumentsHôte(m, arguments);
    // Invoked only if the check passed; s then holds whichever of the two statuses came last.
    // Outputs are written back into arguments, which is why the printing below reads from there.
    if (s.ok()) s = objet->Invoquer(m.nom, arguments, &résultat);

    // Kept in declaration order, which becomes the order of the CSV columns and of the JSON keys.
    std::vector<std::size_t> sorties;
    for (std::size_t k = 0; k < m.paramètres.size(); ++k)
        if (m.paramètres[k].parRéférence && EstSortie(m.paramètres[k])) sorties.push_back(k);

    if (o.enJson) {
        j << "{";
        j.Clé("statut", true).Statut(s);
        // Only a property has a result of its own; a method's results are its output parameters.
        if (m.genre == Genre::Propriété) j.Clé("résultat").Scalaire(résultat);
        j.Clé("sorties") << "{";
        bool première = true;
        for (std::size_t k : sorties) {
            // The flag is true for the first output only, since Clé writes a comma before any
            // other key.
            j.Clé(m.paramètres[k].nom, première).Tableau(arguments[k]);
            première = false;
        }
        j << "}}\n";
        out << j.Texte();
    } else if (m.genre == Genre::Propriété) {
        out << TexteScalaire(résultat) << "\n";
    } else {
        std::string t;
        écrireSortiesCSV(t, m, arguments, sorties);
        out << t;
    }
    écrireStatut(err, s);
    return s.ok() ? 0 : 1;
}

}  // namespace

// The option variables are locals declared before parsing, because the parser keeps references to
// them and fills them during parse. The status is 0 for success or help, 1 for a failing status or
// a system failure, 2 for a usage or input error, and 130 after an interruption.
int Vimbo(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CLI::App app{"vimbo — orchard pest, disease and fruit models on weather-station data", "vimbo"};
    // Exactly one command is required, so the tests in the dispatch chain exclude one another.
    app.require_subcommand(1);
    app.set_help_all_flag("--help-all", "Show the help of every command");

    // for the commands that read the phenology database (and convert, which once loaded a module
    // from there and still takes the option)
    std::string dossierDonnées;
    // The commands given this option share one variable, which is enough as only one of them runs.
    // A folder that does not exist is already refused during parsing.
    const auto optionDonnées = [&](CLI::App* commande) {
        commande
            ->add_option("--data-dir", dossierDonnées,
                         "Folder of the phenology database, in place of the installation's (also "
                         "QEL_VIMBO10_DATA)")
            ->check(CLI::ExistingDirectory);
    };

    bool listeJson = false;
    auto* liste = app.add_subcommand("list", "List the model classes with their identifier and subject");
    liste->add_flag("--json", listeJson, "Print JSON");

    std::string classeDécrite;
    bool décrireJson = false;
    auto* description = app.add_subcommand("describe", "Show a class's members in slot order");
    description->add_option("CLASS", classeDécrite, "Class name or programmatic identifier")->required();
    description->add_flag("--json", décrireJson, "Print JSON");

    OptionsRun run;
    auto* lancer = app.add_subcommand("run", "Run one member of a class on CSV input");
    lancer->add_option("CLASS", run.classe, "Class name or programmatic identifier")->required();
    lancer->add_option("MEMBER", run.membre, "Computation method, property, StadesNoms or StadesValeurs")
        ->required();
    lancer->add_option("--input", run.entrée,
                       "CSV file whose columns are the array inputs, by parameter name");
    lancer->add_option("--base", run.base, "Lower bound of the input arrays (default 0)");
    lancer->add_option("--arg", run.args, "By-value parameter NAME=VALUE (repeatable)")
        ->take_last()
        ->allow_extra_args(false);
    lancer->add_flag("--json", run.enJson, "Print the status and outputs as JSON");
    // Comes after take_last() and replaces its policy; with that one only the last --arg would be
    // kept. Extra values stay off, so each --arg takes one value and does not swallow the words
    // that follow.
    lancer->get_option("--arg")->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    optionDonnées(lancer);

    OptionsCommandeSaison saison;
    // These four are parsed into plain locals and copied into the request only if their option was
    // given, so that an absent option is not mistaken for a year of 0 or an empty text.
    int64_t année = 0;
    std::string boutonRose, site, aujourdhui;
    auto* commandeSaison =
        app.add_subcommand("season", "Run every model on a station's season and write its report");
    CLI::Option *optionAnnée = nullptr, *optionBoutonRose = nullptr, *optionSite = nullptr,
                *optionAujourdhui = nullptr;
    commandeSaison->add_option("STATION", saison.fichiers,
                               "Station files (CSV, USCRN), or folders of CSV files");
    commandeSaison->add_option(
        "--stations", saison.stations,
        "A CSV table of stations, one row each with its own files, site, clock, units, "
        "forecast and season options (instead of STATION)");
    AjouterOptionsEntrée(*commandeSaison, saison.demande.entrée, saison.demande.heureDébut);
    optionAnnée = commandeSaison->add_option("--year", année, "Season year (default: the year of most rows)");
    commandeSaison->add_option("--lang", saison.demande.langue,
                               "Labels in French (fr, default) or English (en)");
    commandeSaison->add_option("--out", saison.sorties.sortie,
                               "Report folder (default vimbo-season-STATION-YEAR)");
    commandeSaison->add_option("--scenario", saison.demande.scénario,
                               "Fire blight risk-class scenario 1, 2 or 3 (default 1)");
    commandeSaison
        ->add_option("--biofix", saison.biofix, "Season start CLASS=DATE of a class with no calendar start")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    optionBoutonRose =
        commandeSaison->add_option("--pink-bud", boutonRose, "Pink-bud date for the fire blight model");
    optionSite = commandeSaison->add_option("--site", site,
                                            "Station LATITUDE,LONGITUDE,TIMEZONE (e.g. 42.44,-76.25,-5)");
    commandeSaison->add_option("--arg", saison.arguments, "Other by-value parameter NAME=VALUE (repeatable)")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    commandeSaison->add_option("--jobs", saison.jobs, "Stations run in parallel (default: all cores)");
    // The option is worded as a negation of the field it sets, so a callback stores false instead
    // of binding the field directly.
    commandeSaison->add_flag(
        "--no-html", [&](std::int64_t) { saison.sorties.html = false; }, "Write no HTML report");
    commandeSaison->add_flag("--join", saison.sorties.joindre,
                             "The files given (or the folder's files) are one station's consecutive periods, "
                             "joined in time order as convert joins them");
    commandeSaison->add_option(
        "--forecast", saison.sorties.prévision,
        "Forecast hours to join after the station's last observation (a station file)");
    optionAujourdhui = commandeSaison->add_option(
        "--today", aujourdhui, "The report as of that day (default: the day of the last observation)");
    commandeSaison->add_flag("--events", saison.sorties.événements,
                             "Print the season's events as JSON Lines instead of the summary");
    commandeSaison->add_option("--since", saison.depuis,
                               "With --events: only what is new, changed or withdrawn since the JSON Lines "
                               "of an earlier run");
    commandeSaison->add_flag("--json", saison.sorties.json,
                             "Print the summary as JSON (one line per station) instead of text");
    commandeSaison->add_flag("--force", saison.sorties.forcer,
                             "Write into report folders, and over an index page, that vimbo did not write");
    optionDonnées(commandeSaison);

    OptionsConvertir convertir;
    auto* commandeConvertir = AjouterConvertir(app, convertir);

    OptionsMagasin magasin;
    const CommandesMagasin commandesMagasin = AjouterCommandesMagasin(app, magasin);
    OptionsGrille grille;
    auto* commandeGrille = AjouterGrille(app, grille);

    // The two help exceptions derive from ParseError, so their handlers have to come first.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return 0;
    } catch (const CLI::CallForAllHelp&) {
        out << app.help("", CLI::AppFormatMode::All);
        return 0;
    } catch (const CLI::ParseError& e) {
        // help of a subcommand comes through here too
        if (e.get_exit_code() == 0) {
            app.exit(e, out, err);
            return 0;
        }
        // Parse errors end with this program's status 2 in place of the parser library's own exit
        // codes.
        err << "vimbo: " << UneLigne(e.what()) << "\n";
        return 2;
    }

    try {
        // Built inside the try block, so that the former folder is back before a handler runs.
        const DossierDeLaCommande dossier(dossierDonnées);
        if (*liste) return lister(listeJson, out);
        if (*description) return décrire(classeDécrite, décrireJson, out, err);
        if (*lancer) return exécuter(run, out, err);
        if (*commandeConvertir) return CommandeConvertir(convertir, out, err);
        // A negative code means that none of the store's commands was chosen, and the chain goes
        // on; zero or more is the exit status of the one that ran.
        if (const int code = ExécuterCommandeMagasin(commandesMagasin, magasin, out, err); code >= 0)
            return code;
        if (*commandeGrille) return CommandeGrille(grille, err);
        if (*commandeSaison) {
            // count() tells whether the option appeared on the command line, whatever value it was
            // given.
            if (optionAnnée->count()) saison.demande.année = année;
            if (optionBoutonRose->count()) saison.demande.boutonRose = boutonRose;
            if (optionSite->count()) saison.demande.site = site;
            if (optionAujourdhui->count()) saison.demande.aujourdhui = aujourdhui;
            return CommandeSaison(saison, out, err);
        }
    } catch (const ErreurUsage& e) {
        return faute(err, e, 2);
    } catch (const ErreurOption& e) {
        return faute(err, e, 2);
    } catch (const ErreurEntrée& e) {
        return faute(err, e, 2);
    } catch (const ErreurÉcriture& e) {
        return faute(err, e, 1);  // a file the command writes (vimbo convert's)
    } catch (const ErreurMagasin& e) {
        // a station that exists or does not is the user's; the store's own failure is not
        return faute(err, e, e.genre == ErreurMagasin::Genre::Système ? 1 : 2);
    } catch (const Interruption&) {
        err << "vimbo: interrupted\n";
        // The shell's convention for a program stopped by Ctrl-C: 128 plus signal number 2.
        return 130;
    } catch (const std::system_error& e) {
        return faute(err, e, 1);  // the system's resources (descriptors, threads), not the input
    } catch (const std::bad_alloc&) {
        // A constant text, written without composing a message while memory is short.
        err << "vimbo: out of memory\n";
        return 1;
    }
    // Reached only if none of the tests above matched a command.
    return 2;
}

// Puts a program name in front, because the parser skips the first entry. The pointers borrow the
// strings of arguments, which outlive the call.
int Vimbo(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    std::vector<const char*> argv{"vimbo"};
    for (const auto& a : arguments) argv.push_back(a.c_str());
    return Vimbo(static_cast<int>(argv.size()), argv.data(), out, err);
}

}  // namespace vimbo
