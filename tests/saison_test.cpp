/*
 * Keeps one parsed station for the life of the process and derives the other results from it by
 * copying. Station() parses the file on its first call; Heures copies out a range of its rows, and
 * Jours turns hourly rows into daily rows of the same type, so Colonne, Dates, Codes and CSV serve
 * hours and days alike. Rows are held as parallel vectors: dateHeure, codeDonnée and each vector
 * in mesures are read with the same index, so a row must be added to or left out of all of them
 * together.
 */
#include "tests/saison_test.hpp"

#include "saison/csv.hpp"
#include "saison/texte.hpp"

namespace saison_test {

using namespace QEL_Vimbo10;

const std::string& FichierStation() {
    static const std::string f = std::string(QEL_DONNEES) + "/NY_Ithaca_13_E-2022-hourly.csv";
    return f;
}

const vimbo::Station& Station() {
    static const vimbo::Station s = vimbo::LireStation(FichierStation());
    return s;
}

vimbo::Station Heures(Date début, Date fin) {
    const vimbo::Station& tout = Station();
    vimbo::Station s;
    s.fichier = tout.fichier;
    s.nom = tout.nom;
    s.aCodeDonnée = tout.aCodeDonnée;
    // Creates each measure's key before any row is copied, so a window that matches no row still
    // has empty columns and the at() in Colonne does not throw.
    for (const auto& [nom, v] : tout.mesures) s.mesures[nom];
    for (std::size_t r = 0; r < tout.dateHeure.size(); ++r) {
        // Both ends are kept: with fin at 23:00, the 23:00 row is included.
        if (tout.dateHeure[r] < début || fin < tout.dateHeure[r]) continue;
        s.dateHeure.push_back(tout.dateHeure[r]);
        s.codeDonnée.push_back(tout.codeDonnée[r]);
        for (const auto& [nom, v] : tout.mesures) s.mesures[nom].push_back(v[r]);
    }
    return s;
}

vimbo::Station Jours(const vimbo::Station& heures) {
    vimbo::Journalier j = vimbo::Agréger(heures, vimbo::BaseHoraire::DébutDHeure);
    vimbo::Station s;
    s.fichier = heures.fichier;
    s.nom = heures.nom;
    s.aCodeDonnée = heures.aCodeDonnée;
    s.dateHeure = std::move(j.jour);
    s.mesures = std::move(j.mesures);
    s.codeDonnée = std::move(j.codeDonnée);
    return s;
}

Tableau<float> Colonne(const vimbo::Station& s, const std::string& nom, int32_t borneInf) {
    return Tableau<float>(borneInf, s.mesures.at(nom));
}

Tableau<Date> Dates(const vimbo::Station& s, int32_t borneInf) {
    return Tableau<Date>(borneInf, s.dateHeure);
}

Tableau<std::string> Codes(const vimbo::Station& s, int32_t borneInf) {
    return Tableau<std::string>(borneInf, s.codeDonnée);
}

std::string CSV(const vimbo::Station& s, const std::vector<std::string>& colonnes) {
    std::string t;
    for (std::size_t c = 0; c < colonnes.size(); ++c) t += (c ? "," : "") + colonnes[c];
    t += "\n";
    for (std::size_t r = 0; r < s.dateHeure.size(); ++r) {
        for (std::size_t c = 0; c < colonnes.size(); ++c) {
            if (c) t += ",";
            // Other names are looked up as measures, and at() throws on an unknown one, but only
            // once there is a row to write.
            if (colonnes[c] == "dateHeure")
                t += vimbo::TexteDate(s.dateHeure[r]);
            else if (colonnes[c] == "codeDonnée")
                t += vimbo::CelluleCSV(s.codeDonnée[r]);
            else
                t += vimbo::TexteSingle(s.mesures.at(colonnes[c])[r]);
        }
        t += "\n";
    }
    return t;
}

}  // namespace saison_test
