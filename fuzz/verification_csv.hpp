// The command line's readers on any bytes, and the checks of what they must give: the CSV
// reader either refuses the text with an input error or gives a table that writes back and
// reads again to itself; the station reader either refuses it or gives increasing valid
// timestamps and finite values, and daily series of matching lengths; the season of every
// registered class on such a station fails only with documented numbers and, after a
// success, holds no NaN or infinity; `vimbo run` and `vimbo season` end with 0, 1 or 2, say
// why on stderr (every line beginning "vimbo: ") and, with --json, print a well-formed status.
//
// Files are written only into a private temporary folder: the station or input CSV, and the
// season reports, which go to an --out folder inside it that is emptied after each run.
// Shared by the libFuzzer target (fuzz/csv.cpp) and the regression cases of the test suite.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commandes.hpp"
#include "fuzz/verification_membres.hpp"
#include "saison/calcul.hpp"
#include "saison/csv.hpp"
#include "saison/entree.hpp"
#include "saison/evenements.hpp"
#include "saison/rapport.hpp"
#include "saison/station.hpp"

namespace qel_fuzz {

// This process's own folder under the system's temporary folder (made again if removed).
inline const std::filesystem::path& DossierTemporaire() {
    static const std::filesystem::path d =
        std::filesystem::temp_directory_path() / ("qel-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
}

namespace détail_csv {

inline void écrire(const std::filesystem::path& chemin, const std::string& texte) {
    std::ofstream(chemin, std::ios::binary | std::ios::trunc) << texte;
}

// A token from the fuzzer's bytes made harmless as a command-line word: it cannot name a
// file or folder outside the temporary folder (no '/', not "." or "..").
inline std::string Mot(std::string s) {
    for (auto& c : s)
        if (c == '/') c = '_';
    if (s == "." || s == "..") s = "x";
    return s;
}

// Texts of values as a user might type them, good and bad.
inline std::string TexteValeur(Octets& o) {
    static const char* const textes[] = {"0",           "1",
                                         "-1",          "2",
                                         "3",           "2022",
                                         "2022-03-01",  "2022-04-15T12:00:00",
                                         "2022-02-29",  "0099-01-01",
                                         "9999-12-31",  "10000-01-01",
                                         "nan",         "NaN",
                                         "inf",         "-inf",
                                         "1e40",        "-1e40",
                                         "3.4e38",      "1e-45",
                                         "32767",       "32768",
                                         "-32769",      "2147483648",
                                         "-2147483649", "ANGLAIS",
                                         "FRANÇAIS",    "",
                                         " ",           "x",
                                         "0x10",        "+5",
                                         "1,5",         "42.44,-76.25,-5",
                                         "91,0,0",      "nan,nan,nan",
                                         "fr",          "en",
                                         "de",          "true",
                                         "\xff\xfe",    "é",
                                         "\t7\t"};
    const std::size_t k = o.Choix(std::size(textes) + 1);
    if (k < std::size(textes)) return textes[k];
    return Mot(o.Texte(12));
}

// A by-value parameter name of any member of any registered class, or another word.
inline std::string NomParamètre(Octets& o) {
    std::vector<std::string> noms;
    for (const auto& c : QEL_Vimbo10::Registre::Instance().Classes())
        for (const auto& m : c->membres)
            for (const auto& p : m.paramètres)
                if (!p.parRéférence) noms.push_back(p.nom);
    noms.push_back("inconnu");
    return noms[o.Choix(noms.size())];
}

inline std::string NomClasse(Octets& o) {
    const auto& classes = QEL_Vimbo10::Registre::Instance().Classes();
    const std::size_t k = o.Choix(classes.size() + 2);
    if (k < classes.size()) return o.Octet() % 2 ? classes[k]->progid : classes[k]->nom;
    return k == classes.size() ? "clsInconnue" : Mot(o.Texte(10));
}

struct Sortie {
    int code = -1;
    std::string out, err;
    std::string faute;  // an exception that escaped
};

inline Sortie lancer(const std::vector<std::string>& args) {
    Sortie s;
    std::ostringstream out, err;
    try {
        s.code = vimbo::Vimbo(args, out, err);
    } catch (const std::exception& e) {
        s.faute = std::string("an exception escaped vimbo: ") + e.what();
    } catch (...) {
        s.faute = "an exception escaped vimbo";
    }
    s.out = out.str();
    s.err = err.str();
    return s;
}

inline std::string ligneDeCommande(const std::vector<std::string>& args) {
    std::string s = "vimbo";
    for (const auto& a : args) s += " '" + a + "'";
    return s;
}

// "[k/n] FILE": the progress of a season over several stations.
inline bool progression(const std::string& l) {
    const auto barre = l.find('/'), fin = l.find("] ");
    return l.size() > 1 && l[0] == '[' && barre != std::string::npos && fin != std::string::npos &&
           barre < fin;
}

// Every line of stderr begins with "vimbo: " (an error or a warning) or "statut " (the status
// of a member that ran), or is progress; a usage or input error (exit 2) says something and prints nothing on
// stdout.
inline std::string vérifierSortie(const Sortie& s, const std::vector<std::string>& args) {
    const auto faute = [&](const std::string& quoi) {
        return quoi + "\n  command: " + ligneDeCommande(args) + "\n  exit " + std::to_string(s.code) +
               "\n  stderr: " + s.err.substr(0, 2000);
    };
    if (!s.faute.empty()) return faute(s.faute);
    if (s.code < 0 || s.code > 2) return faute("exit status outside 0, 1, 2");
    if (!s.err.empty() && s.err.back() != '\n') return faute("stderr does not end with a line end");
    std::istringstream lignes(s.err);
    for (std::string l; std::getline(lignes, l);)
        if (l.rfind("vimbo: ", 0) != 0 && l.rfind("statut ", 0) != 0 && !progression(l))
            return faute("a line of stderr is neither an error, a warning, a status nor progress: " + l);
    if (s.code == 2) {
        if (s.err.empty()) return faute("a usage or input error without a message");
        if (!s.out.empty()) return faute("a usage or input error also printed on stdout");
    }
    return "";
}

// ---- the CSV reader ----------------------------------------------------------------------

inline std::string vérifierCSV(const std::string& texte) {
    qel_saison::TableCSV t;
    try {
        t = qel_saison::LireCSV(texte, "fuzz.csv");
    } catch (const qel_saison::ErreurEntrée& e) {
        if (std::string(e.what()).rfind("fuzz.csv:", 0) != 0)
            return "an input error that does not name its file: " + std::string(e.what());
        return "";
    }
    if (t.entêtes.empty()) return "a table without a header";
    for (const auto& l : t.lignes)
        if (l.size() != t.entêtes.size()) return "a row not as long as the header";
    // written back cell by cell and read again, the table is the same
    std::string écrit = "\xEF\xBB\xBF";
    const auto rangée = [&](const std::vector<std::string>& cellules) {
        for (std::size_t c = 0; c < cellules.size(); ++c)
            écrit += (c ? "," : "") + qel_saison::CelluleCSV(cellules[c]);
        écrit += "\n";
    };
    rangée(t.entêtes);
    for (const auto& l : t.lignes) rangée(l);
    try {
        const qel_saison::TableCSV u = qel_saison::LireCSV(écrit, "fuzz.csv");
        if (u.entêtes != t.entêtes || u.lignes != t.lignes)
            return "the table written back reads as another table";
    } catch (const qel_saison::ErreurEntrée& e) {
        return "the table written back is refused: " + std::string(e.what());
    }
    return "";
}

// ---- the station reader, the daily series and the season ---------------------------------

inline std::string vérifierStation(const qel_saison::Station& s) {
    const std::size_t n = s.dateHeure.size();
    if (n == 0) return "a station without rows";
    for (std::size_t r = 0; r < n; ++r) {
        if (!QEL_Vimbo10::DateValide(s.dateHeure[r])) return "a timestamp outside the calendar";
        if (r && !(s.dateHeure[r - 1] < s.dateHeure[r])) return "timestamps not increasing";
    }
    // a quantity the joined forecast lacks ends with the observed hours
    const auto longueurJuste = [&](std::size_t taille) {
        return taille == n || (s.premièrePrévue && taille == *s.premièrePrévue);
    };
    for (const auto& [nom, v] : s.mesures) {
        if (!longueurJuste(v.size()))
            return "column " + nom + " neither as long as dateHeure nor as its observed hours";
        for (float x : v)
            if (!std::isfinite(x)) return "column " + nom + " holds a value that is not finite";
    }
    if (s.codeDonnée.size() != n) return "codeDonnée not as long as dateHeure";
    for (const auto base : {qel_saison::BaseHoraire::FinDHeure, qel_saison::BaseHoraire::DébutDHeure}) {
        const qel_saison::Journalier j = qel_saison::Agréger(s, base);
        if (j.jour.empty()) return "no day from the rows";
        for (std::size_t d = 1; d < j.jour.size(); ++d)
            if (!(j.jour[d - 1] < j.jour[d])) return "days not increasing";
        if (j.codeDonnée.size() != j.jour.size()) return "daily codeDonnée not one per day";
        for (const auto& [nom, v] : j.mesures) {
            // one per day, or per day up to the last observed one for a column the forecast lacks
            if (v.size() != j.jour.size() && !(s.mesures.at(nom).size() < n && v.size() < j.jour.size()))
                return "daily " + nom + " not one per day";
            for (float x : v)
                if (!std::isfinite(x)) return "daily " + nom + " holds a value that is not finite";
        }
    }
    return "";
}

// Season options from the bytes, as a host's settings.
inline qel_saison::OptionsSaison optionsSaison(Octets& o) {
    qel_saison::OptionsSaison opt;
    opt.base = o.Octet() % 2 ? qel_saison::BaseHoraire::DébutDHeure : qel_saison::BaseHoraire::FinDHeure;
    static const int années[] = {0, 2022, 2021, 100, 9999, 99, 10000, -1};
    if (const int a = années[o.Choix(std::size(années))]) opt.année = a;
    opt.anglais = o.Octet() % 2;
    opt.scénario = static_cast<int16_t>(1 + o.Octet() % 3);
    if (o.Octet() % 2) opt.boutonRose = QEL_Vimbo10::Date{44621.0 + o.Octet()};
    for (int k = o.Octet() % 3; k > 0; --k) opt.arguments[NomParamètre(o)] = TexteValeur(o);
    return opt;
}

inline std::string vérifierSaison(const qel_saison::Saison& saison) {
    for (const auto& cs : saison.classes)
        for (const auto& c : cs.calculs) {
            if (!c.Lancé()) continue;
            const std::string où = cs.classe->nom + "." + c.méthode->nom + " in the season: ";
            if (!c.statut.ok() && !NuméroAdmis(c.statut.numéro()))
                return où + "status " + std::to_string(c.statut.numéro()) +
                       " outside the documented set: " + c.statut.description();
            for (const auto& [nom, v] : c.sorties) {
                if (!détail_fuzz::BornesCohérentes(v)) return où + nom + " has inconsistent bounds";
                if (c.statut.ok())
                    if (const std::string nf = détail_fuzz::NonFini(v); !nf.empty())
                        return où + "after success, " + nom + ": " + nf;
            }
        }
    return "";
}

// Input options from the bytes: the format, the clock, the units, the encoding, gaps to fill.
inline qel_saison::OptionsEntrée optionsEntrée(Octets& o) {
    qel_saison::DemandeEntrée d;
    static const char* const formats[] = {"auto", "csv", "uscrn"};
    d.format = formats[o.Choix(std::size(formats))];
    static const char* const fuseaux[] = {"", "America/New_York", "Etc/GMT+5", "Australia/Sydney"};
    if (const char* z = fuseaux[o.Choix(std::size(fuseaux))]; *z) d.fuseau = z;
    if (o.Octet() % 4 == 1) d.unités = "imperial";
    if (o.Octet() % 4 == 1) d.encodage = "latin1";
    d.combler = o.Octet() % 4;
    if (o.Octet() % 4 == 1) d.colonnes = {{"températureMoyAir", Mot(o.Texte(6))}};
    try {
        return qel_saison::ValiderEntrée(d, o.Octet() % 2);
    } catch (const std::exception&) {
        return qel_saison::ValiderEntrée(qel_saison::DemandeEntrée{}, false);  // a --column the checks refuse
    }
}

inline std::string vérifierLectureStation(Octets& o, const std::string& texte) {
    qel_saison::Station s;
    try {
        s = qel_saison::EntréeDepuisTexte(texte, "station.csv", optionsEntrée(o));
    } catch (const qel_saison::ErreurEntrée& e) {
        if (std::string(e.what()).rfind("station.csv:", 0) != 0)
            return "an input error that does not name its file: " + std::string(e.what());
        return "";
    }
    if (std::string f = vérifierStation(s); !f.empty()) return f;
    qel_saison::Saison saison;
    try {
        saison = qel_saison::CalculerSaison(s, optionsSaison(o));
    } catch (const qel_saison::ErreurEntrée& e) {
        // options that do not fit the station's data (a year or a biofix outside it)
        if (std::string(e.what()).rfind("station.csv", 0) != 0)
            return "a season refused without naming its file: " + std::string(e.what());
        return "";
    }
    if (std::string f = vérifierSaison(saison); !f.empty()) return f;
    std::ostringstream résumé;
    qel_saison::ÉcrireRésumé(saison, résumé);
    const auto événements = qel_saison::Événements(saison);
    (void)qel_saison::Manchettes(saison, événements);
    (void)qel_saison::ÉvénementsCSV(événements);
    (void)qel_saison::ÉvénementsJSONL(événements);
    const std::string page = qel_saison::HTML(saison, événements);
    // the charts' coordinates are numbers (texts from the file are outside them)
    for (std::size_t a = page.find("<svg"); a != std::string::npos; a = page.find("<svg", a + 1)) {
        const std::size_t b = page.find("</svg>", a);
        const std::string_view graphique(page.data() + a, (b == std::string::npos ? page.size() : b) - a);
        if (graphique.find("nan") != std::string_view::npos ||
            graphique.find("inf") != std::string_view::npos)
            return "a chart of the report page has a coordinate that is not finite";
    }
    return "";
}

// ---- vimbo season and vimbo run ----------------------------------------------------------

inline std::string vérifierCommandeSaison(Octets& o, const std::string& texte) {
    namespace fs = std::filesystem;
    const fs::path dossier = DossierTemporaire(), sortie = dossier / "rapports";
    écrire(dossier / "station.csv", texte);
    // the report folder comes first, so that a later --out is refused as given twice
    std::vector<std::string> args{"season", "--out", sortie.string(), (dossier / "station.csv").string()};
    if (o.Octet() % 4 == 1) {
        écrire(dossier / "voisine.csv", texte);
        args.push_back((dossier / "voisine.csv").string());
    }
    if (o.Octet() % 2 == 0) args.push_back("--no-html");
    static const char* const options[] = {"--hour-beginning", "--year",     "--lang",   "--scenario",
                                          "--biofix",         "--pink-bud", "--site",   "--arg",
                                          "--jobs",           "--help",     "--tz",     "--units",
                                          "--fill-gaps",      "--format",   "--column", "--encoding"};
    for (int k = o.Octet() % 5; k > 0; --k) {
        const std::string option = options[o.Choix(std::size(options))];
        args.push_back(option);
        if (option == "--biofix")
            args.push_back(NomClasse(o) + "=" + TexteValeur(o));
        else if (option == "--arg")
            args.push_back(NomParamètre(o) + "=" + TexteValeur(o));
        else if (option == "--jobs")
            args.push_back(std::to_string(o.Octet() % 3));
        else if (option != "--hour-beginning" && option != "--help")
            args.push_back(TexteValeur(o));
    }
    const Sortie s = lancer(args);
    std::error_code e;
    fs::remove_all(sortie, e);
    if (std::string f = vérifierSortie(s, args); !f.empty()) return f;
    if (s.code == 1) return "vimbo season exited 1\n  command: " + ligneDeCommande(args);
    return "";
}

inline std::string vérifierCommandeRun(Octets& o, const std::string& texte) {
    const std::filesystem::path fichier = DossierTemporaire() / "entree.csv";
    écrire(fichier, texte);
    const auto& classes = QEL_Vimbo10::Registre::Instance().Classes();
    const std::size_t k = o.Choix(classes.size() + 1);
    std::vector<std::string> args{"run"};
    if (k < classes.size()) {
        const auto& c = *classes[k];
        args.push_back(o.Octet() % 4 == 1 ? c.progid : c.nom);
        const uint8_t m = o.Octet();
        args.push_back(m == 255 || c.membres.empty() ? "VimboInexistant"
                                                     : c.membres[m % c.membres.size()].nom);
    } else {
        args.push_back(NomClasse(o));
        args.push_back(Mot(o.Texte(12)));
    }
    if (o.Octet() % 8 != 1) {
        args.push_back("--input");
        args.push_back(fichier.string());
    }
    const bool enJson = o.Octet() % 2;
    if (enJson) args.push_back("--json");
    const QEL_Vimbo10::DescriptionClasse* c = QEL_Vimbo10::Registre::Instance().Trouver(args[1]);
    const QEL_Vimbo10::DescriptionMembre* m = c ? c->Membre(args[2]) : nullptr;
    for (int n = o.Octet() % 5; n > 0; --n) {
        switch (o.Octet() % 4) {
            case 0: {
                std::string nom = NomParamètre(o);
                if (m && !m->paramètres.empty() && o.Octet() % 2)
                    nom = m->paramètres[o.Choix(m->paramètres.size())].nom;
                args.push_back("--arg");
                args.push_back(nom + "=" + TexteValeur(o));
                break;
            }
            case 1:
                args.push_back("--base");
                args.push_back(TexteValeur(o));
                break;
            case 2: {
                static const int32_t bases[] = {-32768,     32766,           32767, -32769,
                                                2147483647, -2147483647 - 1, 1,     -1};
                args.push_back("--base");
                args.push_back(std::to_string(bases[o.Choix(std::size(bases))]));
                break;
            }
            default:
                args.push_back(Mot(o.Texte(10)));
        }
    }
    const Sortie s = lancer(args);
    if (std::string f = vérifierSortie(s, args); !f.empty()) return f;
    const bool aide = s.code == 0 && s.out.rfind('{', 0) != 0 && s.out.find("Usage:") != std::string::npos;
    if (enJson && s.code != 2 && !aide) {
        const auto faute = [&](const std::string& quoi) {
            return quoi + "\n  command: " + ligneDeCommande(args) + "\n  stdout: " + s.out.substr(0, 2000);
        };
        nlohmann::json j;
        try {
            j = nlohmann::json::parse(s.out);
        } catch (const nlohmann::json::exception& e) {
            return faute(std::string("--json printed something that is not JSON: ") + e.what());
        }
        if (!j.contains("statut") || !j["statut"].contains("numéro") ||
            !j["statut"]["numéro"].is_number_integer())
            return faute("--json printed no status number");
        const int64_t numéro = j["statut"]["numéro"].get<int64_t>();
        if ((numéro == 0) != (s.code == 0))
            return faute("the exit status does not match the member's status");
        if (numéro != 0 && !NuméroAdmis(static_cast<int32_t>(numéro)))
            return faute("a status number outside the documented set");
        if (!j.contains("sorties") || !j["sorties"].is_object())
            return faute("--json printed no outputs object");
    }
    return "";
}

// Any words, as a user might type them after vimbo (never "season", which writes files).
inline std::string vérifierMots(Octets& o) {
    static const char* const mots[] = {"list",    "describe", "run",   "--json",     "--help", "--help-all",
                                       "--input", "--base",   "--arg", "StadesNoms", "TBase",  "--"};
    std::vector<std::string> args;
    for (int n = o.Octet() % 7; n > 0; --n) {
        const std::size_t k = o.Choix(std::size(mots) + 3);
        if (k < std::size(mots))
            args.push_back(mots[k]);
        else if (k == std::size(mots))
            args.push_back(NomClasse(o));
        else if (k == std::size(mots) + 1)
            args.push_back(TexteValeur(o));
        else
            args.push_back(Mot(o.Texte(10)));
        if (args.back() == "season") args.back() = "saison";
    }
    return vérifierSortie(lancer(args), args);
}

}  // namespace détail_csv

// The whole check of one input: its first byte chooses the reader, the next one how many bytes
// after it choose the options; the rest is the file's text.
inline std::string VérifierCSV(const uint8_t* données, std::size_t taille) {
    const uint8_t mode = taille > 0 ? données[0] % 5 : 0;
    const std::size_t nOptions = taille > 1 ? std::min<std::size_t>(données[1] % 64, taille - 2) : 0;
    Octets o(taille > 2 ? données + 2 : données, nOptions);
    const std::size_t début = std::min(taille, 2 + nOptions);
    const std::string texte(reinterpret_cast<const char*>(données) + début, taille - début);
    switch (mode) {
        case 1:
            return détail_csv::vérifierLectureStation(o, texte);
        case 2:
            return détail_csv::vérifierCommandeSaison(o, texte);
        case 3:
            return détail_csv::vérifierCommandeRun(o, texte);
        case 4:
            return détail_csv::vérifierMots(o);
        default:
            return détail_csv::vérifierCSV(texte);
    }
}

}  // namespace qel_fuzz
