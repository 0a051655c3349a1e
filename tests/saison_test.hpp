// The bundled station season (Ithaca, NY, 2022) as the tests that run the models on a real
// season take it: read once by the host's own station reader, cut to a model's window or
// grouped into calendar days, handed out as arrays from a chosen lower bound, and written back
// as CSV for the command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame/date.hpp"
#include "frame/tableau.hpp"
#include "saison/station.hpp"

namespace saison_test {

// The bundled hourly file.
const std::string& FichierStation();
// Its rows, read once.
const qel_saison::Station& Station();
// The header and the first `lignes` rows of the bundled file from 1 March, when every class's
// season has begun, as text: a season quick to run.
std::string Courte(std::size_t lignes);
// The rows from `début` through `fin`.
qel_saison::Station Heures(QEL_Vimbo10::Date début, QEL_Vimbo10::Date fin);
// The calendar days (00:00 to 23:00) of hourly rows as rows of their own: dateHeure the day's
// midnight, the measures aggregated as the host does for its daily models.
qel_saison::Station Jours(const qel_saison::Station& heures);

// A measure, the timestamps or the data codes as an array from borneInf.
QEL_Vimbo10::Tableau<float> Colonne(const qel_saison::Station& s, const std::string& nom, int32_t borneInf);
QEL_Vimbo10::Tableau<QEL_Vimbo10::Date> Dates(const qel_saison::Station& s, int32_t borneInf);
QEL_Vimbo10::Tableau<std::string> Codes(const qel_saison::Station& s, int32_t borneInf);

// The named columns (dateHeure, codeDonnée or measures) as CSV text, each Single in the
// shortest form that reads back to it.
std::string CSV(const qel_saison::Station& s, const std::vector<std::string>& colonnes);

}  // namespace saison_test
