/*
 * Turns a network's CSV table into one record per row, stopping at the first fault with a message
 * that says where it lies. LireStationsLot folds and checks the headers, then takes the rows in
 * order: it copies the command's options, lays the row's filled cells over the copy and keeps the
 * result of a last Valider. The helpers before it work on a single cell and throw a bare
 * ErreurOption, to which the row loop adds the row and the column held in nomCourant. Rows share
 * only the set of ids already used, since an id names a folder.
 */
#include "saison/stations_lot.hpp"

#include <glob.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <set>

#include "saison/csv.hpp"
#include "saison/entree.hpp"

namespace fs = std::filesystem;

namespace qel_saison {

// Spelled with underscores because headers are compared after colonne has folded their hyphens. A
// name asked of cellule below must stand here, or its header is refused as unknown.
const std::vector<std::string> colonnesStations = {
    "id",    "name",     "files",    "latitude",    "longitude", "utc_offset",    "tz",
    "units", "forecast", "year",     "scenario",    "biofix",    "pink_bud",      "today",
    "arg",   "format",   "encoding", "date_format", "fill_gaps", "hour_beginning"};

namespace {

// A column's name as the table may write it: the option's name, with - or _.
std::string colonne(std::string nom) {
    std::replace(nom.begin(), nom.end(), '-', '_');
    return nom;
}

// NAME=VALUE pairs of one cell, separated by ';' (several biofix dates, several arguments).
std::vector<std::pair<std::string, std::string>> paires(const std::string& cellule,
                                                        const std::string& forme) {
    std::vector<std::pair<std::string, std::string>> r;
    std::size_t début = 0;
    // début may equal the size, so that the text after the last ';' is taken too: for "A=1;B=2"
    // fin is 3, then 7, and début ends at 8. An empty cell or a trailing ';' gives an empty piece,
    // which is skipped.
    while (début <= cellule.size()) {
        const std::size_t fin = std::min(cellule.find(';', début), cellule.size());
        std::string p = cellule.substr(début, fin - début);
        // On an all-blank piece find_first_not_of gives npos and the erase empties it; the next
        // line then computes npos + 1 = 0, which is valid on an empty string.
        p.erase(0, p.find_first_not_of(' '));
        p.erase(p.find_last_not_of(' ') + 1);
        if (!p.empty()) {
            const std::size_t égal = p.find('=');
            if (égal == std::string::npos || égal == 0)
                throw ErreurOption("expected " + forme + " (several separated by ;), got \"" + p + "\"");
            // The first '=' splits, so a value may hold others or be empty. Blanks around that '='
            // stay in the name and the value.
            r.emplace_back(p.substr(0, égal), p.substr(égal + 1));
        }
        début = fin + 1;
    }
    return r;
}

int64_t entier(const std::string& t) {
    int64_t v = 0;
    const auto [fin, e] = std::from_chars(t.data(), t.data() + t.size(), v);
    // from_chars stops at the first character it cannot use, so the end is compared too: "12a" is
    // refused, as are blanks, a leading + and a number beyond 64 bits.
    if (e != std::errc() || fin != t.data() + t.size())
        throw ErreurOption("\"" + t + "\" is not a whole number");
    return v;
}

bool oui(const std::string& t) {
    if (t == "yes" || t == "true" || t == "1" || t == "oui") return true;
    if (t == "no" || t == "false" || t == "0" || t == "non") return false;
    throw ErreurOption("\"" + t + "\" is not yes or no");
}

std::vector<std::string> découper(const std::string& site) {
    // One piece more than there are commas, empty ones kept, so that positions stay fixed:
    // "45,,-5" gives "45", "" and "-5".
    std::vector<std::string> p{""};
    for (char c : site) {
        if (c == ',')
            p.emplace_back();
        else
            p.back() += c;
    }
    return p;
}

// The files a cell names, relative to the table's folder: a folder's station files, a glob's
// matches in name order, or the path itself.
std::vector<std::string> fichiersDe(const std::string& cellule, const fs::path& dossier) {
    const fs::path p = fs::path(cellule).is_absolute() ? fs::path(cellule) : dossier / cellule;
    if (cellule.find_first_of("*?[") == std::string::npos) {
        std::error_code e;
        if (fs::is_directory(p, e)) return Stations({p.string()});
        if (!fs::exists(p, e)) throw ErreurOption("no file " + p.string());
        return {p.string()};
    }
    glob_t g{};
    const int r = ::glob(p.c_str(), 0, nullptr, &g);
    std::vector<std::string> trouvés;
    // The paths are copied into strings before globfree releases them; after a failed glob nothing
    // is read from g.
    for (std::size_t k = 0; r == 0 && k < g.gl_pathc; ++k) trouvés.emplace_back(g.gl_pathv[k]);
    ::globfree(&g);
    if (r == GLOB_NOSPACE) throw std::bad_alloc();
    if (trouvés.empty()) throw ErreurOption("the pattern " + p.string() + " matches no file");
    // glob orders names by the locale's collation; sorting by bytes gives the same order whatever
    // the locale.
    std::sort(trouvés.begin(), trouvés.end());
    return trouvés;
}

}  // namespace

std::vector<StationDuLot> LireStationsLot(const std::string& chemin, const DemandeSaison& base) {
    TableCSV t;
    try {
        t = LireFichierCSV(chemin);
    } catch (const ErreurEntrée& e) {
        throw ErreurOption(std::string("--stations: ") + e.what());
    }
    std::vector<std::string> noms;
    for (const auto& e : t.entêtes) {
        noms.push_back(colonne(e));
        if (std::find(colonnesStations.begin(), colonnesStations.end(), noms.back()) ==
            colonnesStations.end()) {
            std::string liste;
            for (const auto& c : colonnesStations) liste += (liste.empty() ? "" : ", ") + c;
            const std::string proche = NomProche(noms.back(), colonnesStations);
            throw ErreurOption(
                chemin + ": unknown column \"" + e + "\"" +
                (proche.empty() ? " (the columns are " + liste + ")" : "; did you mean " + proche + "?"));
        }
    }
    if (t.lignes.empty()) throw ErreurOption(chemin + ": no station in the table");
    const fs::path dossier = fs::path(chemin).parent_path();
    std::vector<StationDuLot> r;
    std::set<std::string> ids;
    for (std::size_t k = 0; k < t.lignes.size(); ++k) {
        const std::vector<std::string>& ligne = t.lignes[k];
        const std::string où =
            chemin + ", row " + std::to_string(k + 1) + " (line " + std::to_string(t.numéros[k]) + ")";
        // An absent column and an empty cell look the same to the callers, and for an option both
        // leave the command's setting in place.
        const auto cellule = [&](const std::string& nom) -> std::string {
            const auto it = std::find(noms.begin(), noms.end(), nom);
            return it == noms.end() ? std::string() : ligne[static_cast<std::size_t>(it - noms.begin())];
        };
        StationDuLot st;
        DemandeSaison d = base;
        std::string nomCourant;  // the column being applied, for the message of its refusal
        try {
            nomCourant = "files";
            if (cellule("files").empty()) throw ErreurOption("the station has no files");
            st.fichiers = fichiersDe(cellule("files"), dossier);
            // each value is checked as it is set, so that a refusal names its column
            const auto appliquer = [&](const std::string& nom, auto&& poser) {
                // Valider sees the whole of d, not just the new value. As base is valid already, a
                // refusal comes from the column just set, alone or against those set before it.
                const std::string v = cellule(nom);
                if (v.empty()) return;
                nomCourant = nom;
                poser(v);
                Valider(d);
            };
            appliquer("year", [&](const std::string& v) { d.année = entier(v); });
            appliquer("scenario", [&](const std::string& v) { d.scénario = entier(v); });
            appliquer("pink_bud", [&](const std::string& v) { d.boutonRose = v; });
            appliquer("today", [&](const std::string& v) { d.aujourdhui = v; });
            appliquer("hour_beginning", [&](const std::string& v) { d.heureDébut = oui(v); });
            appliquer("biofix", [&](const std::string& v) {
                // Added after the command's own dates, not in their place, as are the pairs of arg
                // below.
                for (auto& p : paires(v, "CLASS=YYYY-MM-DD")) d.biofix.push_back(std::move(p));
            });
            appliquer("arg", [&](const std::string& v) {
                for (auto& p : paires(v, "NAME=VALUE")) d.arguments.push_back(std::move(p));
            });
            appliquer("format", [&](const std::string& v) { d.entrée.format = v; });
            appliquer("tz", [&](const std::string& v) { d.entrée.fuseau = v; });
            appliquer("units", [&](const std::string& v) { d.entrée.unités = v; });
            appliquer("encoding", [&](const std::string& v) { d.entrée.encodage = v; });
            appliquer("date_format", [&](const std::string& v) { d.entrée.formatDate = v; });
            appliquer("fill_gaps", [&](const std::string& v) { d.entrée.combler = entier(v); });
            // the site's three numbers, each from the row or else from the command's --site
            const char* const site[] = {"latitude", "longitude", "utc_offset"};
            if (!cellule("latitude").empty() || !cellule("longitude").empty() ||
                !cellule("utc_offset").empty()) {
                // With --site 45,-73,-5 and only a latitude of 46 in the row, p becomes 46, -73,
                // -5. Without --site the three pieces start empty, so the row must fill them all.
                std::vector<std::string> p = d.site ? découper(*d.site) : std::vector<std::string>(3);
                p.resize(3);
                for (int i = 0; i < 3; ++i) {
                    nomCourant = site[i];
                    if (!cellule(site[i]).empty()) p[i] = cellule(site[i]);
                    if (p[i].empty())
                        throw ErreurOption("the site needs latitude, longitude and utc_offset together");
                }
                for (int i = 0; i < 3; ++i) {
                    if (cellule(site[i]).empty()) continue;
                    nomCourant = site[i];
                    DemandeSaison essai = d;
                    essai.site = p[0] + "," + p[1] + "," + p[2];
                    Valider(essai);
                }
                d.site = p[0] + "," + p[1] + "," + p[2];
            }
            nomCourant = "forecast";
            if (const std::string f = cellule("forecast"); !f.empty())
                st.prévision = fs::path(f).is_absolute() ? f : (dossier / f).string();
            nomCourant = "id";
            st.dossier = cellule("id").empty() ? NomDeStation(st.fichiers.front()) : cellule("id");
            // The id becomes the name of a single folder: a separator would reach into another
            // one, and refusing a leading dot also rules out "." and "..".
            if (st.dossier.find_first_of("/\\") != std::string::npos || st.dossier.front() == '.')
                throw ErreurOption("\"" + st.dossier + "\" cannot name a folder (no / or \\, no leading .)");
            // Names derived from a file count as well, so two rows without an id whose first files
            // yield the same name clash too.
            if (!ids.insert(st.dossier).second)
                throw ErreurOption("the id " + st.dossier + " is already an earlier row's");
            st.titre = cellule("name").empty() ? st.dossier : cellule("name");
            st.nom = st.titre;
            // Cleared before the last check, whose refusal concerns the row's options as a whole:
            // the message then names the row without a column.
            nomCourant.clear();
            st.opt = Valider(d);
        } catch (const ErreurOption& e) {
            throw ErreurOption(où + (nomCourant.empty() ? "" : ", column " + nomCourant) + ": " + e.what());
        }
        r.push_back(std::move(st));
    }
    return r;
}

}  // namespace qel_saison
