// The season's inputs beyond a single station file, on any bytes, and the checks of what they
// must give:
// - a forecast joined after a station's last observation, an as-of day (--today) and the events
//   as JSON Lines (--events): the joined station keeps increasing timestamps, its observed rows
//   end on or before the as-of day and its forecast rows are the forecast's own; every event line
//   is a JSON object;
// - vimbo convert: on success the file it names holds the station the inputs make, and
//   converting it again gives it byte for byte; on failure nothing changed; never an input
//   touched, never a temporary file left;
// - USCRN yearly files of one station joined: in whatever order they are given, the same
//   station or a refusal;
// - a folder of station files scanned: the folder left as it was, and in the report folder only
//   complete station folders (each with its manifest) and the index page.
// Every file is written inside the process's private temporary folder (DossierTemporaire()),
// in a case folder emptied before each input. The input's first byte says how many bytes after
// it choose the options; the rest is the files' text, one file per part between 0x1E bytes.
#pragma once

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz/verification_csv.hpp"
#include "saison/ecriture.hpp"
#include "saison/entree.hpp"
#include "saison/lot.hpp"
#include "saison/prevision.hpp"
#include "saison/texte.hpp"

namespace qel_fuzz {

namespace détail_entrées {

namespace fs = std::filesystem;
using détail_csv::ligneDeCommande;
using détail_csv::Sortie;
using détail_csv::écrire;

// The parts of the text between 0x1E bytes, at most `max` (the last one keeps the rest).
inline std::vector<std::string> Parties(const std::string& texte, std::size_t max) {
    // At most max - 1 cuts are made, so a later 0x1E byte stays in the last part: with max 2, the
    // text a, 0x1E, b, 0x1E, c gives "a" and "b, 0x1E, c". An empty text still gives one empty
    // part, which is why callers read parties[0] without a test.
    std::vector<std::string> r;
    std::size_t début = 0;
    while (r.size() + 1 < max) {
        const std::size_t fin = texte.find('\x1e', début);
        if (fin == std::string::npos) break;
        r.push_back(texte.substr(début, fin - début));
        début = fin + 1;
    }
    r.push_back(texte.substr(début));
    return r;
}

// The case folder of one input, empty, made the current folder so that relative names land in it.
inline fs::path DossierCas() {
    const fs::path d = DossierTemporaire() / "cas";
    std::error_code e;
    // Steps out to the parent first, so the process does not stand in the folder it is about to
    // delete, then enters the new one. Errors of removal and of the two moves are dropped into e;
    // only a failed creation throws.
    fs::current_path(DossierTemporaire(), e);
    fs::remove_all(d, e);
    fs::create_directories(d);
    fs::current_path(d, e);
    return d;
}

inline std::string lire(const fs::path& p) {
    // Binary mode keeps line ends as they are on disk, which the byte for byte comparisons need. A
    // file that cannot be opened reads as an empty text.
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// What a folder holds, relative path → content ("<folder>" for a folder, "-> TARGET" for a link,
// which is not followed).
inline std::map<std::string, std::string> État(const fs::path& d) {
    std::map<std::string, std::string> r;
    std::error_code e;
    // A folder that does not exist gives an empty map, the same as an empty folder. symlink_status
    // looks at the path itself and not at what a link points to.
    if (!fs::exists(fs::symlink_status(d, e))) return r;
    for (auto it = fs::recursive_directory_iterator(d, e); !e && it != fs::recursive_directory_iterator();
         it.increment(e)) {
        const fs::path p = it->path();
        const std::string clé = fs::relative(p, d, e).string();
        // Links are tested before folders because is_directory follows a link and would take a
        // link to a folder for the folder itself.
        if (it->is_symlink(e))
            r[clé] = "-> " + fs::read_symlink(p, e).string();
        else if (it->is_directory(e))
            r[clé] = "<folder>";
        else
            r[clé] = lire(p);
    }
    return r;
}

// The first difference between two states, or "".
inline std::string DifférenceÉtats(const std::map<std::string, std::string>& avant,
                                   const std::map<std::string, std::string>& après) {
    // Everything that was there before is looked up first, in name order, and new names come last:
    // {a, b} before and {a, c} after reports that b was removed and does not get as far as c.
    for (const auto& [nom, contenu] : avant) {
        const auto a = après.find(nom);
        if (a == après.end()) return nom + " was removed";
        if (a->second != contenu) return nom + " was changed";
    }
    for (const auto& [nom, contenu] : après)
        if (!avant.count(nom)) return nom + " appeared";
    return "";
}

// The first difference between two stations' rows, or "".
inline std::string DifférenceStations(const qel_saison::Station& a, const qel_saison::Station& b) {
    // The row counts are compared before anything else because the loop below uses one index for
    // both stations' timestamps.
    if (a.dateHeure.size() != b.dateHeure.size())
        return std::to_string(a.dateHeure.size()) + " rows against " + std::to_string(b.dateHeure.size());
    for (std::size_t r = 0; r < a.dateHeure.size(); ++r)
        if (!(a.dateHeure[r] == b.dateHeure[r]))
            return "row " + std::to_string(r) + ": " + qel_saison::TexteDate(a.dateHeure[r]) + " against " +
                   qel_saison::TexteDate(b.dateHeure[r]);
    // Values are compared by their bytes, not with ==, so a NaN matches the same NaN, where ==
    // would call them different, and 0 differs from -0. The index stops at the end of the shorter
    // column.
    for (const auto& [nom, v] : a.mesures) {
        const auto w = b.mesures.find(nom);
        if (w == b.mesures.end()) return "column " + nom + " on one side only";
        for (std::size_t r = 0; r < v.size() && r < w->second.size(); ++r)
            if (std::memcmp(&v[r], &w->second[r], sizeof(float)) != 0)
                return nom + " row " + std::to_string(r) + ": " + qel_saison::TexteSingle(v[r]) + " against " +
                       qel_saison::TexteSingle(w->second[r]);
    }
    // The loop above walks the columns of a, so a column that only b has can be found only by this
    // second pass, which needs names alone.
    for (const auto& [nom, v] : b.mesures)
        if (!a.mesures.count(nom)) return "column " + nom + " on one side only";
    if (a.codeDonnée != b.codeDonnée) return "codeDonnée differs";
    if (a.pas != b.pas) return "time step differs";
    return "";
}

// An input error must say which file it is about.
inline std::string nommeUnFichier(const qel_saison::ErreurEntrée& e, std::initializer_list<std::string> fichiers) {
    // One name found anywhere in the message is enough, whichever file is really at fault. The
    // result is "" when the rule holds, like that of the other checks here.
    const std::string texte = e.what();
    for (const auto& f : fichiers)
        if (texte.find(f) != std::string::npos) return "";
    return "an input error that names none of its files: " + texte;
}

// The input options as the command line writes them, from the bytes, and the same as a request.
inline qel_saison::DemandeEntrée optionsEntréeCommande(Octets& o, std::vector<std::string>& args,
                                                  bool& heureDébut) {
    // Each option goes both into args and into d, so a caller can run the command and then read
    // the same inputs directly, expecting the same station. The order in which bytes are taken is
    // part of the input format: moving a read gives saved inputs another meaning.
    qel_saison::DemandeEntrée d;
    static const char* const formats[] = {"", "auto", "csv", "uscrn"};
    // The empty first entry means that the option is left out of args and that d keeps its
    // default, so the program's own default is exercised as well.
    if (const char* f = formats[o.Choix(std::size(formats))]; *f) {
        args.insert(args.end(), {"--format", f});
        d.format = f;
    }
    // The zones include two with summer time, in opposite seasons, one fixed offset and one name
    // that no time zone database holds.
    static const char* const fuseaux[] = {"", "America/New_York", "Etc/GMT+5", "Australia/Sydney",
                                          "Mars/Olympus"};
    if (const char* z = fuseaux[o.Choix(std::size(fuseaux))]; *z) {
        args.insert(args.end(), {"--tz", z});
        d.fuseau = z;
    }
    // One byte of flags; for units and encoding, one bit says whether the option is given and the
    // next which value it has. For example 19 = 16 + 2 + 1 gives --units imperial, then
    // --fill-gaps with a number from 0 to 3 taken from the following byte.
    const uint8_t b = o.Octet();
    if (b & 1) {
        d.unités = b & 2 ? "imperial" : "metric";
        args.insert(args.end(), {"--units", *d.unités});
    }
    if (b & 4) {
        d.encodage = b & 8 ? "latin1" : "utf-8";
        args.insert(args.end(), {"--encoding", d.encodage});
    }
    if (b & 16) {
        d.combler = o.Octet() % 4;
        args.insert(args.end(), {"--fill-gaps", std::to_string(d.combler)});
    }
    // Handed back beside the request rather than in it, because ValiderEntrée takes it as an
    // argument of its own.
    heureDébut = b & 32;
    if (heureDébut) args.push_back("--hour-beginning");
    if (b & 64) {
        // The argument is built from the pair just stored, so the command line and the request
        // carry the same word.
        d.colonnes.emplace_back("températureMoyAir", détail_csv::Mot(o.Texte(6)));
        args.insert(args.end(), {"--column", d.colonnes.back().first + "=" + d.colonnes.back().second});
    }
    return d;
}

// Every line of --events: a JSON object with the fields of an event.
inline std::string vérifierJSONL(const std::string& texte) {
    // An empty text has no line and passes, as a season may have no events. A blank line between
    // events does not, since parsing an empty text throws.
    std::istringstream lignes(texte);
    for (std::string l; std::getline(lignes, l);) {
        nlohmann::json j;
        try {
            j = nlohmann::json::parse(l);
        } catch (const nlohmann::json::exception& e) {
            return "an event line that is not JSON (" + std::string(e.what()) + "): " + l.substr(0, 300);
        }
        if (!j.is_object()) return "an event line that is not a JSON object: " + l.substr(0, 300);
        for (const char* clé : {"date", "class", "method", "kind", "label", "value", "source"})
            if (!j.contains(clé))
                return std::string("an event line without \"") + clé + "\": " + l.substr(0, 300);
        // The loop above must come first: on an object that is not const, [] would add a missing
        // "value" as null instead of reporting it as absent.
        if (!j["value"].is_number()) return "an event line whose value is not a number: " + l.substr(0, 300);
    }
    // getline gives the same last line with or without its line end, so the end has to be looked
    // up in the text itself.
    if (!texte.empty() && texte.back() != '\n') return "the events do not end with a line end";
    return "";
}

// The output of a season over several stations: a station refused for its data makes the exit
// status 2, while the others still succeed and each gets its line "FILE → FOLDER" on stdout.
inline std::string vérifierSortieLot(const Sortie& s, const std::vector<std::string>& args, bool plusieurs) {
    // With one station, or with --events, stdout has no "FILE → FOLDER" lines of several stations
    // to set apart, and the general check takes the output whole.
    if (!plusieurs || std::find(args.begin(), args.end(), "--events") != args.end())
        return détail_csv::vérifierSortie(s, args);
    // The general check gets a copy without stdout, so that it judges the rest of the result even
    // when some stations were refused and others printed their line. The lines themselves are then
    // checked from the original s.
    Sortie sansLignes = s;
    sansLignes.out.clear();
    if (std::string f = détail_csv::vérifierSortie(sansLignes, args); !f.empty()) return f;
    std::istringstream lignes(s.out);
    for (std::string l; std::getline(lignes, l);)
        if (l.find(" → ") == std::string::npos)
            return "a line of a season over several stations names no station and folder: " + l +
                   "\n  command: " + ligneDeCommande(args);
    return "";
}

// A report folder holds only station folders, each complete with its manifest, and the index
// page: nothing half-written, no temporary folder left.
inline std::string vérifierRapports(const fs::path& rapports, bool unSeul) {
    std::error_code e;
    // A report folder that was never made passes; a caller for which that is a fault tests its
    // existence itself.
    if (!fs::exists(rapports, e)) return "";
    const auto complet = [&](const fs::path& d) {
        return fs::is_regular_file(d / qel_saison::nomManifeste, e) ? ""
                                                               : d.filename().string() + " has no manifest";
    };
    // For a single station the report folder is itself the station's folder, so the manifest is
    // directly in it. Only the manifest's presence is checked in that case, not the other names.
    if (unSeul) return complet(rapports);
    for (const auto& f : fs::directory_iterator(rapports, e)) {
        const std::string nom = f.path().filename().string();
        if (nom == "index.html" && f.is_regular_file(e)) continue;
        // rfind with position 0 is a test of the prefix. A plain file with such a name does not
        // pass as a station folder: it falls through to the return below and is reported, as a
        // leftover temporary folder would be.
        if (nom.rfind("vimbo-season-", 0) == 0 && f.is_directory(e)) {
            if (std::string c = complet(f.path()); !c.empty()) return c;
            continue;
        }
        return "the report folder holds " + nom;
    }
    return "";
}

// ---- a forecast, an as-of day, the events -----------------------------------------------

// An as-of day for the station: one of its own days, one just outside them, or a text.
inline std::string texteAujourdhui(Octets& o, const qel_saison::Station* s, qel_saison::BaseHoraire base) {
    // Among the fixed texts are days that the calendar does not have (2022 is no leap year, and
    // there is no month 13), years at the far ends, a day with an hour, another notation and an
    // empty text.
    static const char* const textes[] = {"2022-05-15", "2022-02-29", "2022-13-01",
                                         "0099-12-31", "9999-12-31", "2022-05-15T12:00",
                                         "15/05/2022", "",           "x"};
    // Nine fixed texts and five days taken from the station make 14 choices, 0 to 13. Without a
    // station, or with an empty one, 9 to 13 wrap round to the first five texts: 13 % 9 = 4 gives
    // "9999-12-31".
    const std::size_t k = o.Choix(std::size(textes) + 5);
    if (k < std::size(textes) || !s || s->dateHeure.empty()) return textes[k % std::size(textes)];
    const std::size_t n = s->dateHeure.size();
    // Choice 9 takes the first row, 10 the last, and 11 to 13 a row drawn from the bytes. The last
    // row is at n - 1, which exists because an empty station has returned above.
    const std::size_t r = k == std::size(textes) ? 0 : k == std::size(textes) + 1 ? n - 1 : o.Choix(n);
    double jour = QEL_Vimbo10::VersLinéaire(qel_saison::JourDe(s->dateHeure[r], base));
    // Choice 12 goes one back from the drawn row's day and 13 goes one to three forward: a byte of
    // 4 adds 1 + 4 % 3 = 2. From a row in the middle, the result may still be a day of the
    // station.
    if (k == std::size(textes) + 3) jour -= 1;
    if (k == std::size(textes) + 4) jour += 1 + o.Octet() % 3;
    // Ten characters are the length of YYYY-MM-DD, so the hour is cut off.
    return qel_saison::TexteDate(QEL_Vimbo10::Date{jour}).substr(0, 10);
}

inline std::string vérifierPréparation(Octets& o, const std::vector<std::string>& parties) {
    // One set of reading options serves both files. This check calls the functions directly,
    // without the command, and so can compare the station before and after Préparer.
    const qel_saison::OptionsEntrée entrée = détail_csv::optionsEntrée(o);
    qel_saison::Station s;
    std::optional<qel_saison::Station> prévision;
    try {
        s = qel_saison::EntréeDepuisTexte(parties[0], "station.csv", entrée);
        if (parties.size() > 1) prévision = qel_saison::EntréeDepuisTexte(parties[1], "prevision.csv", entrée);
    } catch (const qel_saison::ErreurEntrée& e) {
        // Refusing the input is a valid outcome here and at the later steps, provided that the
        // message names a file. An exception of another type is not caught and leaves the
        // function.
        return nommeUnFichier(e, {"station.csv", "prevision.csv"});
    }
    qel_saison::OptionsSaison opt = détail_csv::optionsSaison(o);
    // The season must use the options the rows were read with; with another hour base, JourDe
    // could put a row on another day than the checks below do.
    opt.entrée = entrée;
    opt.base = entrée.base;
    if (o.Octet() % 2) {
        qel_saison::DemandeSaison d;
        // The day goes through Valider as text, as a request's would. When it is refused,
        // opt.aujourdhui stays as it was and the check goes on.
        d.aujourdhui = texteAujourdhui(o, &s, opt.base);
        try {
            opt.aujourdhui = qel_saison::Valider(d).aujourdhui;
        } catch (const qel_saison::ErreurOption&) {
        }
    }
    // Préparer changes s in place, so the station as read is kept here for comparing the observed
    // rows.
    const qel_saison::Station lue = s;
    try {
        qel_saison::Préparer(s, prévision ? &*prévision : nullptr, opt);
    } catch (const qel_saison::ErreurEntrée& e) {
        return nommeUnFichier(e, {"station.csv", "prevision.csv"});
    }
    if (std::string f = détail_csv::vérifierStation(s); !f.empty()) return "the prepared station: " + f;
    // The index of the first forecast row is also the number of observed rows: at 240, rows 0 to
    // 239 are observed. Without a forecast, all rows are.
    const std::size_t observées = s.premièrePrévue.value_or(s.dateHeure.size());
    if (prévision.has_value() != s.premièrePrévue.has_value())
        return prévision ? "a forecast joined without its first row marked"
                         : "a first forecast row without forecast";
    if (observées == 0 || observées > s.dateHeure.size()) return "no observed row left";
    if (prévision && observées == s.dateHeure.size()) return "a forecast joined without a row";
    for (std::size_t r = 0; r < observées; ++r) {
        // Row r must have the timestamp of row r as read, so the observed rows are an unbroken
        // start of the station: an as-of day may shorten its end, but not drop or shift a row
        // before it.
        if (r >= lue.dateHeure.size() || !(s.dateHeure[r] == lue.dateHeure[r]))
            return "an observed row that is not the station's";
        if (opt.aujourdhui && qel_saison::JourDe(s.dateHeure[r], opt.base) > *opt.aujourdhui)
            return "an observation after the as-of day kept";
    }
    // binary_search needs the forecast's timestamps in increasing order. Only timestamps are
    // compared, so this shows where a row comes from and not that its values are unchanged.
    if (prévision)
        for (std::size_t r = observées; r < s.dateHeure.size(); ++r)
            if (!std::binary_search(prévision->dateHeure.begin(), prévision->dateHeure.end(), s.dateHeure[r]))
                return "a forecast row that is not the forecast's";
    qel_saison::Saison saison;
    try {
        saison = qel_saison::CalculerSaison(s, opt);
    } catch (const qel_saison::ErreurEntrée& e) {
        return nommeUnFichier(e, {"station.csv", "prevision.csv"});
    }
    if (std::string f = détail_csv::vérifierSaison(saison); !f.empty()) return f;
    const auto événements = qel_saison::Événements(saison);
    if (std::string f = vérifierJSONL(qel_saison::ÉvénementsJSONL(événements)); !f.empty()) return f;
    (void)qel_saison::ÉvénementsCSV(événements);
    (void)qel_saison::Manchettes(saison, événements);
    // The page, like the CSV and the headlines above, is made only to see that making it does not
    // fail; its text is not read. It is made for one byte value in four.
    if (o.Octet() % 4 == 0) (void)qel_saison::HTML(saison, événements);
    return "";
}

// Runs the season command on files, where vérifierPréparation calls the functions. What it checks
// is therefore the exit status, the output and what is left on disk.
inline std::string vérifierCommandePrévision(Octets& o, const std::vector<std::string>& parties) {
    const fs::path cas = DossierCas();
    écrire(cas / "station.csv", parties[0]);
    std::vector<std::string> args{"season", "--out", "rapports", "--jobs", "1"};
    bool heureDébut = false;
    (void)optionsEntréeCommande(o, args, heureDébut);
    const uint8_t b = o.Octet();
    if (parties.size() > 1) {
        écrire(cas / "prevision.csv", parties[1]);
        args.insert(args.end(), {"--forecast", "prevision.csv"});
    } else if (b & 1) {
        // Without a second part, the forecast may still be named: a file that does not exist, or
        // the station's own file, whose rows cannot come after its last observation.
        args.insert(args.end(), {"--forecast", b & 2 ? "absente.csv" : "station.csv"});
    }
    if (b & 4) args.push_back("--events");
    // No station has been read at this point, so the day is one of the fixed texts and the hour
    // base passed here has no effect.
    if (b & 8)
        args.insert(args.end(), {"--today", texteAujourdhui(o, nullptr, qel_saison::BaseHoraire::FinDHeure)});
    if (!(b & 16)) args.push_back("--no-html");
    if (b & 32) args.insert(args.end(), {"--lang", "en"});
    if (b & 64) args.insert(args.end(), {"--year", std::to_string(2021 + o.Octet() % 3)});
    args.push_back("station.csv");
    if (b & 128) args.push_back("station.csv");  // a second station: --forecast is refused
    // Taken once the inputs are written and before the command runs, so each difference found
    // later is the command's doing.
    const auto avant = État(cas);
    const Sortie s = détail_csv::lancer(args);
    const auto faute = [&](const std::string& quoi) {
        return quoi + "\n  command: " + ligneDeCommande(args) + "\n  exit " + std::to_string(s.code) +
               "\n  stderr: " + s.err.substr(0, 2000);
    };
    if (std::string f = vérifierSortieLot(s, args, b & 128); !f.empty()) return f;
    // Status 2 is how a refusal is reported, and it is accepted here. Status 1 is a fault whatever
    // the input.
    if (s.code == 1) return faute("vimbo season exited 1");
    auto après = État(cas);
    // Drops the report folder and all that is under it, whose paths begin with the same word; what
    // remains must equal the state before.
    std::erase_if(après, [](const auto& e) { return e.first.rfind("rapports", 0) == 0; });
    if (std::string d = DifférenceÉtats(avant, après); !d.empty())
        return faute("outside the report folder, " + d);
    // DossierCas emptied the case folder, so a report folder found now was made by this run.
    const bool écrit = fs::exists(cas / "rapports");
    if (b & 128) {
        // two stations: the folder of the stations' folders, and the index page
        if (std::string f = vérifierRapports(cas / "rapports", false); !f.empty()) return faute(f);
        return "";
    }
    // This rule holds for one station only. With two, the function has already returned, since one
    // may be refused and the other written under the same status 2.
    if (s.code == 2 && écrit) return faute("a refused season wrote its report folder");
    if (s.code == 0) {
        if (!écrit) return faute("a season that succeeded wrote no report folder");
        if (std::string f = vérifierRapports(cas / "rapports", true); !f.empty()) return faute(f);
        // With --events, stdout itself is the JSON Lines text.
        if (b & 4)
            if (std::string f = vérifierJSONL(s.out); !f.empty()) return faute(f);
    }
    return "";
}

// ---- vimbo convert -------------------------------------------------------------------------

inline std::string vérifierConversion(Octets& o, const std::vector<std::string>& parties) {
    const fs::path cas = DossierCas();
    std::vector<std::string> fichiers;
    // Names follow the order of the parts, go against it, or have no year, so the files are not
    // always given in time order. Two parts can meet on one name, as 2021 + 0 and 2023 - 2 do; the
    // later one is skipped. The first part is always kept, so fichiers is never empty, which the
    // choices of the result below rely on.
    for (std::size_t k = 0; k < parties.size(); ++k) {
        const uint8_t n = o.Octet() % 4;
        const std::string nom = n == 0   ? "station" + std::to_string(k) + ".csv"
                                : n == 1 ? "CRNH0203-" + std::to_string(2021 + k) + "-S.txt"
                                : n == 2 ? "CRNH0203-" + std::to_string(2023 - k) + "-S.txt"
                                         : "releves" + std::to_string(k) + ".txt";
        if (std::find(fichiers.begin(), fichiers.end(), nom) != fichiers.end()) continue;
        écrire(cas / nom, parties[k]);
        fichiers.push_back(nom);
    }
    // where the result goes: a new file, a file of the user's, an input, a folder, a link, a
    // folder that does not exist
    std::string sortie = "sortie.csv";
    // Values 0 and 7 keep the plain new file sortie.csv. The others put something in the way of
    // the result, or name a place where it must not go.
    switch (o.Octet() % 8) {
        case 1:
            écrire(cas / sortie, "le fichier de l'utilisateur\n");
            break;
        case 2:
            sortie = fichiers[o.Choix(fichiers.size())];
            break;
        case 3:
            fs::create_directory(cas / sortie);
            break;
        case 4:
            écrire(cas / "cible.txt", "la cible du lien\n");
            fs::create_symlink("cible.txt", cas / sortie);
            break;
        case 5:
            sortie = "absent/sortie.csv";
            break;
        case 6:
            sortie = "./" + fichiers.front();  // an input under another spelling
            break;
        default:
            break;
    }
    std::vector<std::string> args{"convert"};
    args.insert(args.end(), fichiers.begin(), fichiers.end());
    args.insert(args.end(), {"--out", sortie});
    bool heureDébut = false;
    // The request is kept for reading the same inputs directly once the command has succeeded.
    const qel_saison::DemandeEntrée demande = optionsEntréeCommande(o, args, heureDébut);
    const auto avant = État(cas);
    const Sortie s = détail_csv::lancer(args);
    const auto faute = [&](const std::string& quoi) {
        return quoi + "\n  command: " + ligneDeCommande(args) + "\n  exit " + std::to_string(s.code) +
               "\n  stderr: " + s.err.substr(0, 2000) + "\n  stdout: " + s.out.substr(0, 500);
    };
    if (std::string f = détail_csv::vérifierSortie(s, args); !f.empty()) return f;
    auto après = État(cas);
    if (s.code != 0) {
        // The whole case folder is compared, so a half-written result, a lost user's file and a
        // forgotten temporary file are all found.
        if (std::string d = DifférenceÉtats(avant, après); !d.empty())
            return faute("a convert that failed: " + d);
        return "";
    }
    // the result is the one file that changed, and it is the station the inputs make
    const std::string clé = fs::path(sortie).lexically_normal().string();
    // The link test is needed beside the file test because is_regular_file follows links: a result
    // written through a link would otherwise pass.
    if (!après.count(clé) || fs::is_symlink(cas / clé) || !fs::is_regular_file(cas / clé))
        return faute("a convert that succeeded left no file at --out");
    if (std::find(fichiers.begin(), fichiers.end(), clé) != fichiers.end())
        return faute("convert wrote over its input");
    const std::string écrit = après[clé];
    après.erase(clé);
    // The result is taken out of both states, as it may be new or may replace a file of the
    // user's. All else must match, so a success at absent/sortie.csv would be reported too, for
    // the folder it had to create.
    auto autres = avant;
    autres.erase(clé);
    if (std::string d = DifférenceÉtats(autres, après); !d.empty()) return faute("beside the result, " + d);
    if (s.out.rfind(sortie + ": ", 0) != 0) return faute("the report line does not name the result");

    qel_saison::Station attendue, relue;
    try {
        // The names are relative and resolve because DossierCas made the case folder the current
        // one. Any exception here contradicts the command, which has just accepted the same files
        // with the same options.
        attendue = qel_saison::LireEntrée(fichiers, qel_saison::ValiderEntrée(demande, heureDébut));
    } catch (const std::exception& e) {
        return faute(std::string("convert succeeded where reading its inputs fails: ") + e.what());
    }
    try {
        // Read with a default request: the converted file must stand without the format, zone,
        // units, encoding or column options that produced it. Only the hour convention is passed
        // on.
        relue =
            qel_saison::EntréeDepuisTexte(écrit, clé, qel_saison::ValiderEntrée(qel_saison::DemandeEntrée{}, heureDébut));
    } catch (const std::exception& e) {
        return faute(std::string("the converted file is refused when read again: ") + e.what());
    }
    if (std::string f = détail_csv::vérifierStation(relue); !f.empty())
        return faute("the converted file: " + f);
    if (std::string f = DifférenceStations(attendue, relue); !f.empty())
        return faute("the converted file holds another station than its inputs: " + f);
    // the normalised layout converts to itself
    std::ostringstream out, err;
    // The second conversion gets no option but --out and writes to a name that no input uses, so
    // the first result stays in place for comparison.
    const std::vector<std::string> encore{"convert", clé, "--out", "encore.csv"};
    if (vimbo::Vimbo(encore, out, err) != 0)
        return faute("the converted file does not convert again: " + err.str());
    if (lire(cas / "encore.csv") != écrit) return faute("the converted file converts to another text");
    return "";
}

// ---- USCRN yearly files joined -------------------------------------------------------------

inline std::string vérifierUSCRN(Octets& o, const std::vector<std::string>& parties) {
    const fs::path cas = DossierCas();
    // A second folder lets files of one station lie in two places; these must not be joined.
    fs::create_directory(cas / "b");
    std::vector<std::string> fichiers;
    for (const auto& texte : parties) {
        // Bits 0 to 2 give the year, 3 and 4 the station, 6 the folder. For example 90 = 64 + 16 +
        // 8 + 2 gives b/CRNH0203-2022-PA_Avondale_2_N.txt. Three of the four stations are the same
        // one, so that files to join are frequent.
        const uint8_t b = o.Octet();
        static const char* const noms[] = {"NY_Ithaca_13_E", "NY_Ithaca_13_E", "NY_Ithaca_13_E",
                                           "PA_Avondale_2_N"};
        const std::string nom = std::string(b & 64 ? "b/" : "") + "CRNH0203-" +
                                std::to_string(2020 + (b & 7)) + "-" + noms[(b >> 3) % 4] + ".txt";
        if (std::find(fichiers.begin(), fichiers.end(), nom) != fichiers.end()) continue;
        écrire(cas / nom, texte);
        fichiers.push_back(nom);
    }
    const qel_saison::OptionsEntrée entrée = détail_csv::optionsEntrée(o);
    const auto groupes = qel_saison::GrouperStations(fichiers);
    std::vector<std::string> vus;
    for (const auto& g : groupes) {
        if (g.empty()) return "an empty group of files";
        for (const auto& f : g) {
            vus.push_back(f);
            // Comparing each file with the first of its group is enough, as equality with the
            // first makes them all equal.
            if (g.size() > 1 && (qel_saison::StationUSCRN(f) != qel_saison::StationUSCRN(g.front()) ||
                                 fs::path(f).parent_path() != fs::path(g.front()).parent_path()))
                return "files of two stations in one group: " + g.front() + ", " + f;
        }
    }
    // Both lists are sorted because grouping may change the order of the files. Equal lists then
    // mean that no file was lost, added or put in two groups.
    std::sort(vus.begin(), vus.end());
    auto tous = fichiers;
    std::sort(tous.begin(), tous.end());
    if (vus != tous) return "the groups are not the files, each once";
    for (const auto& g : groupes) {
        // the files are joined in time order, whichever order they are named in
        auto inverse = g;
        // For a group of one file the reverse is the same list, and the check becomes that reading
        // it twice gives the same station.
        std::reverse(inverse.begin(), inverse.end());
        std::optional<qel_saison::Station> a, b;
        std::string ea, eb;
        try {
            a = qel_saison::LireEntrée(g, entrée);
        } catch (const qel_saison::ErreurEntrée& e) {
            ea = e.what();
        }
        try {
            b = qel_saison::LireEntrée(inverse, entrée);
        } catch (const qel_saison::ErreurEntrée& e) {
            eb = e.what();
        }
        // Two refusals count as agreement even when their messages differ, since each order may
        // stumble on another file first. One refusal against one station is the fault.
        if (a.has_value() != b.has_value())
            return "files joined in one order " + std::string(a ? "read" : "refused (" + ea + ")") +
                   ", in the other " + (b ? "read" : "refused (" + eb + ")");
        // a and b are both set or both empty at this point, so this one test also covers the use
        // of *b below.
        if (!a) continue;
        if (std::string f = détail_csv::vérifierStation(*a); !f.empty()) return "joined files: " + f;
        if (std::string f = DifférenceStations(*a, *b); !f.empty())
            return "joined files read otherwise in the other order: " + f;
        if (o.Octet() % 4 == 1) {
            qel_saison::OptionsSaison opt = détail_csv::optionsSaison(o);
            opt.entrée = entrée;
            opt.base = entrée.base;
            try {
                if (std::string f = détail_csv::vérifierSaison(qel_saison::CalculerSaison(*a, opt)); !f.empty())
                    return f;
            } catch (const qel_saison::ErreurEntrée& e) {
                // A season refused after the files are joined must name the first file of the
                // group, the only name accepted here.
                if (std::string f = nommeUnFichier(e, {g.front()}); !f.empty()) return f;
            }
        }
    }
    if (o.Octet() % 4 == 1) {
        // The command gets all the files at once, without the input options drawn above, and has
        // to group them itself. The number of groups found earlier tells which output and which
        // report folder to expect.
        std::vector<std::string> args{"season", "--out", "rapports", "--jobs", "1", "--no-html"};
        args.insert(args.end(), fichiers.begin(), fichiers.end());
        const Sortie s = détail_csv::lancer(args);
        if (std::string f = vérifierSortieLot(s, args, groupes.size() > 1); !f.empty()) return f;
        if (s.code == 1)
            return "vimbo season exited 1\n  command: " + ligneDeCommande(args) + "\n  stderr: " + s.err;
        if (std::string f = vérifierRapports(cas / "rapports", groupes.size() == 1); !f.empty()) return f;
    }
    return "";
}

// ---- a folder of station files -------------------------------------------------------------

inline std::string vérifierDossier(Octets& o, const std::vector<std::string>& parties) {
    const fs::path cas = DossierCas();
    const fs::path stations = cas / "stations";
    fs::create_directories(stations);
    // Beside plain station names there are an upper-case extension, other extensions, a hidden
    // file, files in subfolders, a folder whose own name ends in .csv, and a name with spaces and
    // accents.
    static const char* const noms[] = {"a.csv",
                                       "b.csv",
                                       "C.CSV",
                                       "notes.txt",
                                       "CRNH0203-2022-S.txt",
                                       "CRNH0203-2023-S.txt",
                                       "CRNH0203-2022-T.txt",
                                       ".cache.csv",
                                       "x.csv.bak",
                                       "sous/d.csv",
                                       "sous.csv/d.csv",
                                       "é t é.csv"};
    std::vector<std::string> faits;
    for (const auto& texte : parties) {
        const std::string nom = noms[o.Choix(std::size(noms))];
        if (std::find(faits.begin(), faits.end(), nom) != faits.end()) continue;
        // Names such as sous/d.csv need their subfolder before the file can be written.
        fs::create_directories((stations / nom).parent_path());
        écrire(stations / nom, texte);
        faits.push_back(nom);
    }
    const uint8_t b = o.Octet();
    std::error_code e;
    // The link's target is relative to the stations' folder, where the link is. The second link
    // points to nothing, so the scan also meets a name that cannot be opened.
    if (b & 1 && !faits.empty()) fs::create_symlink(faits.front(), stations / "lien.csv", e);
    if (b & 2) fs::create_symlink("absente.csv", stations / "casse.csv", e);
    std::vector<std::string> args{"season", "--out", "rapports", "--jobs", "1"};
    if (!(b & 4)) args.push_back("--no-html");
    if (b & 8) args.insert(args.end(), {"--lang", "en"});
    if (b & 16) args.insert(args.end(), {"--format", b & 32 ? "uscrn" : "csv"});
    std::vector<std::string> chemins{"stations"};
    // The second path repeats the folder or names one file in it, so the same station file can be
    // reached twice in one command.
    if (b & 64)
        chemins.push_back(b & 128 ? "stations" : "stations/" + (faits.empty() ? "a.csv" : faits.front()));
    args.insert(args.end(), chemins.begin(), chemins.end());

    // the files the scan finds are in the folder, in name order, each once
    std::vector<std::string> trouvés;
    try {
        // A folder in which nothing is found throws, and that is let through here: whether the
        // command refuses it too is judged further down. The parent test means that files in
        // subfolders are not to be taken.
        trouvés = qel_saison::Stations({"stations"});
        if (!std::is_sorted(trouvés.begin(), trouvés.end())) return "the folder's files not in name order";
        if (std::adjacent_find(trouvés.begin(), trouvés.end()) != trouvés.end()) return "a file found twice";
        for (const auto& f : trouvés)
            if (fs::path(f).parent_path() != "stations") return "a file found outside the folder: " + f;
    } catch (const qel_saison::ErreurOption&) {
    }
    const auto avant = État(stations);
    const Sortie s = détail_csv::lancer(args);
    const auto faute = [&](const std::string& quoi) {
        return quoi + "\n  command: " + ligneDeCommande(args) + "\n  exit " + std::to_string(s.code) +
               "\n  stderr: " + s.err.substr(0, 2000);
    };
    std::vector<std::string> tout;
    try {
        // The same paths are resolved directly to learn what the command should have seen. If that
        // is refused, the command must have exited with 2, and there is no report to check.
        tout = qel_saison::Stations(chemins);
    } catch (const qel_saison::ErreurOption&) {
        if (std::string f = détail_csv::vérifierSortie(s, args); !f.empty()) return f;
        if (s.code != 2) return faute("a folder without a station file not refused");
        return "";
    }
    const bool unSeul = qel_saison::GrouperStations(tout).size() == 1;
    if (std::string f = vérifierSortieLot(s, args, !unSeul); !f.empty()) return f;
    // Only the stations' folder is compared; the report folder lies beside it in the case folder,
    // so it needs no filtering.
    if (std::string d = DifférenceÉtats(avant, État(stations)); !d.empty())
        return faute("in the stations' folder, " + d);
    if (std::string f = vérifierRapports(cas / "rapports", unSeul); !f.empty()) return faute(f);
    return "";
}

}  // namespace détail_entrées

// The input's parts and option bytes, as the header describes them.
template <class F>
std::string AvecParties(const uint8_t* données, std::size_t taille, std::size_t maxParties, F&& vérifier) {
    // The first byte gives 0 to 63 option bytes, and never more than there are: 70 asks for 70 %
    // 64 = 6, but an input of 5 bytes has only 4 left, so the text is empty. An empty input is not
    // read at all.
    const std::size_t nOptions = taille > 0 ? std::min<std::size_t>(données[0] % 64, taille - 1) : 0;
    Octets o(données + (taille > 0), nOptions);
    // The text begins after the count byte and the options: with 3 options, at byte 4. The min
    // keeps an empty input at 0.
    const std::size_t début = std::min(taille, 1 + nOptions);
    const std::string texte(reinterpret_cast<const char*>(données) + début, taille - début);
    return vérifier(o, détail_entrées::Parties(texte, maxParties));
}

inline std::string VérifierPrévision(const uint8_t* données, std::size_t taille) {
    return AvecParties(données, taille, 2, [](Octets& o, const std::vector<std::string>& p) {
        // The first option byte picks the check, odd for the command and even for the functions,
        // and is used up before the check takes its own. Both take a station and, if there is a
        // second part, a forecast.
        return o.Octet() % 2 ? détail_entrées::vérifierCommandePrévision(o, p)
                             : détail_entrées::vérifierPréparation(o, p);
    });
}

inline std::string VérifierConversion(const uint8_t* données, std::size_t taille) {
    // Three parts at most, which keeps the years in the file names between 2021 and 2023.
    return AvecParties(données, taille, 3, détail_entrées::vérifierConversion);
}

inline std::string VérifierUSCRN(const uint8_t* données, std::size_t taille) {
    // Up to four files, enough for several years of one station together with a file of another
    // station or folder.
    return AvecParties(données, taille, 4, détail_entrées::vérifierUSCRN);
}

inline std::string VérifierDossier(const uint8_t* données, std::size_t taille) {
    // Up to five files; parts that draw a name already taken are dropped, so the folder may hold
    // fewer.
    return AvecParties(données, taille, 5, détail_entrées::vérifierDossier);
}

}  // namespace qel_fuzz
