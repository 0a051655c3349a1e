/*
 * Holds two fixed tables, the quantities a station measures and the outputs the models give, and
 * answers lookups by exact parameter name. QuantitésStation and QuantitéStationDe expose the
 * station rows with their ranges, headers and conversions. QuantitéDe searches a combined list,
 * built on first use from both tables, that keeps just what is needed to display a value. What the
 * lookups return points into static storage, so callers own nothing and may keep it while the
 * program runs.
 */
#include "saison/quantites.hpp"

#include <algorithm>
#include <iterator>
#include <vector>

namespace qel_saison {

namespace {

using enum Impériale;
using enum Réunion;
using enum Comblement;

// One row per quantity a station measures. Temperatures are read in °F and rain in inches when
// the user says the file is imperial; radiation is the hour's mean power (a daily station's, the
// day's), so a day's is its energy.
// clang-format off
constexpr QuantitéStation quantitésStation[] = {
    {"températureMoyAir", -60, 60, "temperature outside −60 to 60 °C", Fahrenheit, Moyenne, Moyenne, Interpolation,
     {"temperature", "temp", "air_temperature", "air_temp", "tavg", "tmean", "mean_temperature", "temp_out", "AirTC_Avg", "AirTC"},
     {"température", "température de l'air", "température moyenne", "temp. moy", "temp. air"},
     "°C", "°C", "température moyenne de l'air", "mean air temperature", {10, "T_HR_AVG", 0}},
    {"températureMaxAir", -60, 60, "temperature outside −60 to 60 °C", Fahrenheit, Maximum, Maximum, Interpolation,
     {"tmax", "max_temp", "max_temperature", "temperature_max", "AirTC_Max"},
     {"température max", "température maximale", "temp. max"},
     "°C", "°C", "température maximale de l'air", "maximum air temperature", {11, "T_MAX", 0}},
    {"températureMinAir", -60, 60, "temperature outside −60 to 60 °C", Fahrenheit, Minimum, Minimum, Interpolation,
     {"tmin", "min_temp", "min_temperature", "temperature_min", "AirTC_Min"},
     {"température min", "température minimale", "temp. min"},
     "°C", "°C", "température minimale de l'air", "minimum air temperature", {12, "T_MIN", 0}},
    {"humiditéRelative", 0, 100, "humidity outside 0 to 100 %", Aucune, Moyenne, Moyenne, Interpolation,
     {"rh", "humidity", "rel_hum", "relative_humidity", "hum", "out_hum", "RH_Avg"},
     {"humidité", "humidité relative", "hum. rel"},
     "%", "%", "humidité relative", "relative humidity", {27, "RH_HR_AVG", 28}},
    {"précipitations", 0, 1000, "rain negative or above 1000 mm in an hour", Pouces, Total, Total, Zéro,
     {"rain", "rainfall", "precip", "precipitation", "precip._amount", "prcp", "Rain_mm_Tot", "Rain_in_Tot"},
     {"pluie", "précipitations", "précipitation", "pluviométrie", "hauteur de pluie"},
     "mm", "mm", "précipitations", "rainfall", {13, "P_CALC", 0}},
    {"débutPluieHeureMinute", 0, 2359, "rain start outside 0000 to 2359", Aucune, DébutPluie, Moyenne, HeureDuPas,
     {"rain_start"},
     {"début de la pluie", "début pluie"},
     "hhmm", "hhmm", "début de la pluie", "rain start", {}},
    {"radiationSolaire", 0, 2000, "solar radiation outside 0 to 2000 W/m²", Aucune, Moyenne, Énergie, Interpolation,
     {"solar", "solar_radiation", "solar_rad", "srad", "SlrW_Avg"},
     {"rayonnement", "rayonnement solaire", "radiation solaire"},
     "W/m²", "W/m²", "rayonnement solaire", "solar radiation", {14, "SOLARAD", 15}},
    {"températureSol5cm", -60, 60, "temperature outside −60 to 60 °C", Fahrenheit, Moyenne, Moyenne, Interpolation,
     {"soil_temp_5cm", "soil_temperature_5cm", "soil_temp"},
     {"température du sol", "température du sol à 5 cm", "temp. sol 5 cm", "temp. sol"},
     "°C", "°C", "température du sol à 5 cm", "soil temperature at 5 cm", {34, "SOIL_TEMP_5", 0}},
};

// The models' outputs (the inputs are the station's quantities above).
const Quantité sorties[] = {
    {"outputDegJourCumul",               "°C·jour", "°C·day", "degrés-jours cumulés",             "cumulative degree-days"},
    {"outputPourcPopul1",                "%",       "%",      "population, 1re génération",       "population, 1st generation"},
    {"outputPourcPopul2",                "%",       "%",      "population, 2e génération",        "population, 2nd generation"},
    {"outputTauxActivité",               "%",       "%",      "taux d'activité",                  "activity rate"},
    {"outputIndicePonte",                "",        "",       "indice de ponte",                  "egg-laying index"},
    {"outputValeurY_Gén1",               "",        "",       "courbe, 1re génération",           "curve, 1st generation"},
    {"outputValeurY_Gén2",               "",        "",       "courbe, 2e génération",            "curve, 2nd generation"},
    {"outputValeurY_Gén3",               "",        "",       "courbe, 3e génération",            "curve, 3rd generation"},
    {"outputAscosporesMaturesEtÉjectés", "%",       "%",      "ascospores mûres et éjectées",     "mature and ejected ascospores"},
    {"outputAscosporesÉjectés",          "%",       "%",      "ascospores éjectées",              "ejected ascospores"},
    {"outputPcAsquesVides",              "%",       "%",      "asques vides",                     "empty asci"},
    {"outputValeurInfection",            "",        "",       "valeur d'infection",               "infection value"},
    {"outputNbHeureMouillure",           "h",       "h",      "durée de mouillure",               "wet hours"},
    {"outputTempMoy",                    "°C",      "°C",     "température moyenne",              "mean temperature"},
    {"outputPrécipTot",                  "mm",      "mm",     "pluie totale",                     "total rain"},
    {"outputValeurRisque",               "°C·h",    "°C·h",   "risque (degrés-heures)",           "risk (degree-hours)", std::nullopt, true},
    {"outputNbHresTempInf10Cumulé",      "h",       "h",      "heures sous 10 °C cumulées",       "cumulative hours below 10 °C"},
    {"outputIndiceBrunis",               "",        "",       "indice de brunissement",           "browning index"},
    {"outputNewton",                     "N",       "N",      "fermeté",                          "firmness", std::nullopt, true},
    {"outputVeg",                        "",        "",       "stade végétatif (BBCH)",           "vegetative stage (BBCH)", -1.0},
    {"outputReprod",                     "",        "",       "stade reproductif (BBCH)",         "reproductive stage (BBCH)", -1.0},
    {"outputComm",                       "",        "",       "stade commercial (BBCH)",          "commercial stage (BBCH)", -1.0},
};
// clang-format on

const std::vector<Quantité>& quantités() {
    // Built by the lambda on the first call and never changed afterwards, so no later growth can
    // move its elements. C++ guarantees a single initialisation even if several threads arrive
    // together.
    static const std::vector<Quantité> toutes = [] {
        std::vector<Quantité> q;
        // Just the name, units and readable names are carried over; marqueur and zéroAvantDébut
        // keep their defaults. A station quantity therefore has no placeholder: −1 in
        // températureMinAir is a real reading, while −1 in outputVeg means a stage not reached.
        for (const QuantitéStation& s : quantitésStation)
            q.push_back({s.nom, s.unitéFr, s.unitéEn, s.nomFr, s.nomEn});
        // The outputs follow the station rows, so outputDegJourCumul comes right after
        // températureSol5cm. A search takes the first match, so a name put in both tables would
        // give the station's row, without the output's marker.
        q.insert(q.end(), std::begin(sorties), std::end(sorties));
        return q;
    }();
    // Returned by reference because QuantitéDe hands out addresses of elements; a copy would leave
    // them dangling.
    return toutes;
}

}  // namespace

// The span takes its length from the array, so a row added to the table is seen by the callers
// without a count to update. Moving a row changes the order they walk the columns in.
std::span<const QuantitéStation> QuantitésStation() {
    return quantitésStation;
}

const QuantitéStation* QuantitéStationDe(std::string_view nom) {
    // The comparison is byte for byte on nom alone, accents and case included. The aliases are not
    // searched: "temp" finds nothing here, although it is a header of températureMoyAir, so a
    // file's header must be turned into the column name first.
    const auto q = std::find_if(std::begin(quantitésStation), std::end(quantitésStation),
                                [&](const QuantitéStation& x) { return x.nom == nom; });
    // The iterators of a plain array are pointers, so the match is returned as it is. The end
    // pointer must not leave this function, as it refers to no row; it becomes nullptr, which
    // callers have to test.
    return q == std::end(quantitésStation) ? nullptr : q;
}

// Takes station columns and model outputs alike: "précipitations" and "outputPrécipTot" both have
// an entry. Each call scans the list from its start, which is why the report's Tracé keeps the
// marker it finds instead of asking again for each point.
const Quantité* QuantitéDe(std::string_view paramètre) {
    const auto& q = quantités();
    const auto i =
        std::find_if(q.begin(), q.end(), [&](const Quantité& x) { return x.paramètre == paramètre; });
    // A vector's iterator is not a pointer, hence the dereference and address. The element lives
    // in the static list, so the address stays valid after the return. An unknown name gives
    // nullptr, and a caller must check it before reading a unit or a marker.
    return i == q.end() ? nullptr : &*i;
}

}  // namespace qel_saison
