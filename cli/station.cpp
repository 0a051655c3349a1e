/*
 * Turns the CSV text of hourly station records into a Station, then folds those hours into one
 * entry per day. Reading stops at the first bad cell with an ErreurEntrée naming its row and
 * column, while gaps in time only add a warning. A Station that comes out of the reader has
 * strictly increasing timestamps and measure vectors as long as dateHeure. Agréger depends on
 * both, since it groups neighbouring rows by day and reads each vector by row index.
 */
#include "cli/station.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/csv.hpp"
#include "cli/texte.hpp"

namespace vimbo {

using namespace QEL_Vimbo10;

// Only these measures are looked up in the input; a column that is neither here, dateHeure nor
// codeDonnée is ignored.
const std::vector<std::string> colonnesMesures{"températureMoyAir", "températureMaxAir", "températureMinAir",
                                                "humiditéRelative",  "précipitations",    "débutPluieHeureMinute",
                                                "radiationSolaire",  "températureSol5cm"};

namespace {

struct Plage {
    const char* colonne;
    double min, max;
    const char* quoi;
};
// Both limits are accepted values. A measure listed in colonnesMesures but not here would pass
// with any finite value.
const Plage plages[] = {{"températureMoyAir", -60, 60, "temperature outside −60 to 60 °C"},
                        {"températureMaxAir", -60, 60, "temperature outside −60 to 60 °C"},
                        {"températureMinAir", -60, 60, "temperature outside −60 to 60 °C"},
                        {"températureSol5cm", -60, 60, "temperature outside −60 to 60 °C"},
                        {"humiditéRelative", 0, 100, "humidity outside 0 to 100 %"},
                        {"précipitations", 0, 1000, "rain negative or above 1000 mm in an hour"},
                        {"radiationSolaire", 0, 2000, "solar radiation outside 0 to 2000 W/m²"},
                        {"débutPluieHeureMinute", 0, 2359, "rain start outside 0000 to 2359"}};

// Only the last extension is dropped: data/nord.2.csv gives nord.2.
std::string nomStation(const std::string& chemin) { return std::filesystem::path(chemin).stem().string(); }

std::string heure(Date d) { return TexteDate(d).substr(0, 16); }

}  // namespace

Station StationDepuisTexte(const std::string& texte, const std::string& fichier) {
    const TableCSV t = LireCSV(texte, fichier);
    Station s;
    s.fichier = fichier;
    s.nom = nomStation(fichier);
    const long cd = t.Colonne("dateHeure");
    if (cd < 0) throw ErreurEntrée(fichier, 1, 0, "no dateHeure column");
    if (t.lignes.empty()) throw ErreurEntrée(fichier, 2, 0, "no data rows");
    const std::size_t n = t.lignes.size();
    s.dateHeure.reserve(n);
    for (std::size_t r = 0; r < n; ++r) {
        const auto d = LireDate(t.lignes[r][static_cast<std::size_t>(cd)]);
        // The header is row 1 and r counts from 0, so the first data row is reported as 2; columns
        // are likewise reported from 1.
        if (!d)
            throw ErreurEntrée(fichier, r + 2, static_cast<std::size_t>(cd) + 1,
                               "dateHeure \"" + t.lignes[r][static_cast<std::size_t>(cd)] + "\" is not a date");
        // Strict order lets the gap count below assume positive steps and lets Agréger meet each
        // day as one unbroken run of rows.
        if (!s.dateHeure.empty() && *d <= s.dateHeure.back())
            throw ErreurEntrée(fichier, r + 2, static_cast<std::size_t>(cd) + 1,
                               *d == s.dateHeure.back() ? "timestamp " + TexteDate(*d) + " repeated"
                                                        : "timestamp " + TexteDate(*d) + " earlier than the row before");
        s.dateHeure.push_back(*d);
    }
    for (const std::string& nom : colonnesMesures) {
        const long c = t.Colonne(nom);
        if (c < 0) continue;
        const auto cellule = [&](std::size_t r) -> const std::string& { return t.lignes[r][static_cast<std::size_t>(c)]; };
        if (std::all_of(t.lignes.begin(), t.lignes.end(), [&](const auto& l) { return l[static_cast<std::size_t>(c)].empty(); }))
            continue;  // an empty column counts as absent
        const Plage* plage = nullptr;
        for (const auto& p : plages)
            if (nom == p.colonne) plage = &p;
        std::vector<float> v(n);
        for (std::size_t r = 0; r < n; ++r) {
            std::string raison;
            const auto x = LireValeur(cellule(r), TypeAuto{TypeBase::Single}, raison);
            // Past the test above, the column holds at least one value, so a single empty cell is
            // an error and gets its own message ahead of the number check.
            if (cellule(r).empty()) throw ErreurEntrée(fichier, r + 2, static_cast<std::size_t>(c) + 1, nom + " is missing");
            // NaN must be stopped here, because both range comparisons below are false for it and
            // would let it through.
            if (!x || !std::isfinite(std::get<float>(*x)))
                throw ErreurEntrée(fichier, r + 2, static_cast<std::size_t>(c) + 1,
                                   nom + " \"" + cellule(r) + "\" is not a number");
            v[r] = std::get<float>(*x);
            if (plage && (v[r] < plage->min || v[r] > plage->max))
                throw ErreurEntrée(fichier, r + 2, static_cast<std::size_t>(c) + 1,
                                   nom + " " + cellule(r) + ": " + plage->quoi);
        }
        s.mesures.emplace(nom, std::move(v));
    }
    const long cc = t.Colonne("codeDonnée");
    s.aCodeDonnée = cc >= 0;
    // Sized even when the column is absent, because Agréger reads a code for every row;
    // aCodeDonnée tells absent from blank.
    s.codeDonnée.resize(n);
    if (cc >= 0)
        for (std::size_t r = 0; r < n; ++r) s.codeDonnée[r] = t.lignes[r][static_cast<std::size_t>(cc)];

    // Missing hours: a warning listing the gaps (the models treat a missing hour in their own way).
    std::vector<std::string> trous;
    std::size_t heuresManquantes = 0;
    for (std::size_t r = 1; r < n; ++r) {
        const int64_t pas = DifférenceMinutes(s.dateHeure[r - 1], s.dateHeure[r]);
        if (pas > 60) {
            // From 10:00 to 13:00 is 180 minutes, and 179 / 60 gives the 2 hours missing between
            // them. The total covers every gap, although only the first ten are listed.
            heuresManquantes += static_cast<std::size_t>((pas - 1) / 60);
            if (trous.size() < 10) trous.push_back(heure(s.dateHeure[r - 1]) + " → " + heure(s.dateHeure[r]));
        }
    }
    if (heuresManquantes) {
        std::string m = std::to_string(heuresManquantes) + " missing hour(s): ";
        for (std::size_t k = 0; k < trous.size(); ++k) m += (k ? ", " : "") + trous[k];
        if (trous.size() == 10) m += ", …";
        s.avertissements.push_back(m);
    }
    return s;
}

Station LireStation(const std::string& chemin) {
    return StationDepuisTexte(LireTexte(chemin), chemin);
}

// With FinDHeure one second is taken off first, so 00:00 becomes 23:59:59 of the day before, while
// 01:00 keeps its day. With the other base 00:00 stays on its own day.
Date JourDe(Date d, BaseHoraire base) {
    // A row labelled 00:00 by the end of its hour belongs to the day before.
    const double l = VersLinéaire(d) - (base == BaseHoraire::FinDHeure ? 1.0 / 86400 : 0.0);
    return DepuisLinéaire(std::floor(l));
}

Journalier Agréger(const Station& s, BaseHoraire base) {
    Journalier j;
    enum class Mode { Max, Min, Total, Énergie, Moyenne };
    struct Colonne {
        const std::vector<float>* valeurs;
        std::vector<float>* sortie;
        Mode mode;
    };
    std::vector<Colonne> colonnes;
    for (const auto& [nom, v] : s.mesures) {
        const Mode mode = nom == "températureMaxAir" ? Mode::Max
                          : nom == "températureMinAir" ? Mode::Min
                          : nom == "précipitations"    ? Mode::Total
                          : nom == "radiationSolaire"  ? Mode::Énergie
                                                       : Mode::Moyenne;
        // The address of the new output vector is kept while further names are inserted, so
        // j.mesures must be a container that never moves its elements.
        colonnes.push_back({&v, &j.mesures[nom], mode});
    }
    std::vector<double> cumul(colonnes.size());
    std::size_t n = 0;
    // Writes out the day held in cumul and n, so it has to run before either is reset for the next
    // day.
    const auto fermer = [&] {
        for (std::size_t c = 0; c < colonnes.size(); ++c) {
            double v = cumul[c];
            // Each row counts as one hour of mean W/m², giving MJ/m²: a row of 500 adds 500 × 3600
            // / 1e6 = 1.8.
            if (colonnes[c].mode == Mode::Énergie) v = v * 3600 / 1e6;
            // Divides by the rows present, not by 24, so a day with gaps is averaged over what it
            // has; n is at least 1 whenever a day closes.
            if (colonnes[c].mode == Mode::Moyenne) v /= static_cast<double>(n);
            colonnes[c].sortie->push_back(static_cast<float>(v));
        }
    };
    for (std::size_t r = 0; r < s.dateHeure.size(); ++r) {
        const Date d = JourDe(s.dateHeure[r], base);
        if (j.jour.empty() || d != j.jour.back()) {
            if (!j.jour.empty()) fermer();
            j.jour.push_back(d);
            j.codeDonnée.emplace_back();
            n = 0;
            for (std::size_t c = 0; c < colonnes.size(); ++c) {
                const Mode m = colonnes[c].mode;
                // The extremes start beyond any accepted reading, so the first row of the day
                // replaces them.
                cumul[c] = m == Mode::Max ? -1e30 : m == Mode::Min ? 1e30 : 0.0;
            }
        }
        ++n;
        for (std::size_t c = 0; c < colonnes.size(); ++c) {
            const double v = (*colonnes[c].valeurs)[r];
            switch (colonnes[c].mode) {
                case Mode::Max: cumul[c] = std::max(cumul[c], v); break;
                case Mode::Min: cumul[c] = std::min(cumul[c], v); break;
                default: cumul[c] += v;
            }
        }
        // Overwritten at each row, so the day keeps the code of its last row, even a blank one.
        j.codeDonnée.back() = s.codeDonnée[r];
    }
    // A day is otherwise closed by the first row of the next, which the last day lacks.
    if (!j.jour.empty()) fermer();
    return j;
}

}  // namespace vimbo
