/*
 * Holds a constant table that ties a model's parameter name to its unit and wording in French and
 * English, and searches it by name. Rows are filled by position, so one that sets only the last
 * flag still has to write std::nullopt for the marker before it, while rows that stop after the
 * names get no marker and a false flag. The report builds its labels, units and chart points on
 * this lookup, and falls back to the bare parameter name and an empty unit when the search finds
 * nothing.
 */
#include "saison/quantites.hpp"

#include <algorithm>
#include <iterator>

namespace vimbo {

namespace {

// clang-format off
const Quantité quantités[] = {
    // inputs (hourly radiation in W/m²; the daily series the host builds are in MJ/m²)
    {"températureMaxAir",     "°C",   "°C",   "température maximale de l'air", "maximum air temperature"},
    {"températureMinAir",     "°C",   "°C",   "température minimale de l'air", "minimum air temperature"},
    {"températureMoyAir",     "°C",   "°C",   "température moyenne de l'air",  "mean air temperature"},
    {"températureSol5cm",     "°C",   "°C",   "température du sol à 5 cm",     "soil temperature at 5 cm"},
    {"humiditéRelative",      "%",    "%",    "humidité relative",             "relative humidity"},
    {"précipitations",        "mm",   "mm",   "précipitations",                "rainfall"},
    {"radiationSolaire",      "W/m²", "W/m²", "rayonnement solaire",           "solar radiation"},
    {"débutPluieHeureMinute", "hhmm", "hhmm", "début de la pluie",             "rain start"},
    // outputs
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

}  // namespace

// The pointer leads into the constant table, so callers may keep it and must not free it. For
// "outputVeg" it gives a row whose marker is -1, and the charts then skip points equal to -1; for
// "outputTempMoy" the marker is empty and only non-finite values are skipped.
const Quantité* QuantitéDe(std::string_view paramètre) {
    // Compares whole names byte for byte, so case and accents count: "outputveg" would not match
    // "outputVeg". The scan runs from the top and stops at the first match, so if a name were
    // entered twice the later row would never be returned.
    const auto q = std::find_if(std::begin(quantités), std::end(quantités),
                                [&](const Quantité& x) { return x.paramètre == paramètre; });
    // The end of the array is one past the last row and must not be read, so a failed search
    // becomes nullptr, which callers test before using the result.
    return q == std::end(quantités) ? nullptr : q;
}

}  // namespace vimbo
