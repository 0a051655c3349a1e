/*
 * Feeds tests from one hourly station file, loaded on first use and then shared read-only. Heures
 * copies a date window out of that station and Jours condenses such rows into days; both return a
 * new Station. Colonne, Dates and Codes turn either kind into arrays, and CSV into text. Courte
 * bypasses the loaded station and cuts raw lines from the file.
 */
#include "tests/saison_test.hpp"

#include <fstream>

#include "saison/csv.hpp"
#include "saison/texte.hpp"

namespace saison_test {

using namespace QEL_Vimbo10;

const std::string& FichierStation() {
    static const std::string f = std::string(QEL_DONNEES) + "/NY_Ithaca_13_E-2022-hourly.csv";
    return f;
}

const qel_saison::Station& Station() {
    static const qel_saison::Station s = qel_saison::LireStation(FichierStation());
    return s;
}

std::string Courte(std::size_t lignes) {
    std::ifstream f(FichierStation(), std::ios::binary);
    std::string r, l;
    std::getline(f, l);
    r = l + "\n";
    // Skips by count, not by date: 59 × 24 + 1 = 1417 rows after the header, so an hour added to
    // or missing from January or February shifts the start.
    for (std::size_t k = 0; k < 59 * 24 + 1; ++k) std::getline(f, l);
    // A file that ends early gives fewer rows, without an error.
    for (std::size_t k = 0; k < lignes && std::getline(f, l); ++k) r += l + "\n";
    return r;
}

qel_saison::Station Heures(Date début, Date fin) {
    const qel_saison::Station& tout = Station();
    qel_saison::Station s;
    s.fichier = tout.fichier;
    s.nom = tout.nom;
    s.aCodeDonnée = tout.aCodeDonnée;
    // Creates every measure even when no row falls in the window, so that Colonne's at() finds an
    // empty column instead of throwing.
    for (const auto& [nom, v] : tout.mesures) s.mesures[nom];
    for (std::size_t r = 0; r < tout.dateHeure.size(); ++r) {
        // Both bounds are inclusive.
        if (tout.dateHeure[r] < début || fin < tout.dateHeure[r]) continue;
        s.dateHeure.push_back(tout.dateHeure[r]);
        s.codeDonnée.push_back(tout.codeDonnée[r]);
        for (const auto& [nom, v] : tout.mesures) s.mesures[nom].push_back(v[r]);
    }
    return s;
}

qel_saison::Station Jours(const qel_saison::Station& heures) {
    qel_saison::Journalier j = qel_saison::Agréger(heures, qel_saison::BaseHoraire::DébutDHeure);
    qel_saison::Station s;
    s.fichier = heures.fichier;
    s.nom = heures.nom;
    s.aCodeDonnée = heures.aCodeDonnée;
    s.dateHeure = std::move(j.jour);
    s.mesures = std::move(j.mesures);
    s.codeDonnée = std::move(j.codeDonnée);
    return s;
}

Tableau<float> Colonne(const qel_saison::Station& s, const std::string& nom, int32_t borneInf) {
    return Tableau<float>(borneInf, s.mesures.at(nom));
}

Tableau<Date> Dates(const qel_saison::Station& s, int32_t borneInf) {
    return Tableau<Date>(borneInf, s.dateHeure);
}

Tableau<std::string> Codes(const qel_saison::Station& s, int32_t borneInf) {
    return Tableau<std::string>(borneInf, s.codeDonnée);
}

// Names outside the two special ones are looked up only while writing rows: an unknown one throws,
// unless the station is empty.
std::string CSV(const qel_saison::Station& s, const std::vector<std::string>& colonnes) {
    std::string t;
    for (std::size_t c = 0; c < colonnes.size(); ++c) t += (c ? "," : "") + colonnes[c];
    t += "\n";
    for (std::size_t r = 0; r < s.dateHeure.size(); ++r) {
        for (std::size_t c = 0; c < colonnes.size(); ++c) {
            if (c) t += ",";
            if (colonnes[c] == "dateHeure")
                t += qel_saison::TexteDate(s.dateHeure[r]);
            else if (colonnes[c] == "codeDonnée")
                t += qel_saison::CelluleCSV(s.codeDonnée[r]);
            else
                t += qel_saison::TexteSingle(s.mesures.at(colonnes[c])[r]);
        }
        t += "\n";
    }
    return t;
}

}  // namespace saison_test
