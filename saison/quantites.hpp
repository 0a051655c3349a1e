// The quantities the models read and give, by parameter name: their unit and a readable name
// in each language. A new input or output of a known quantity needs only a row here; a new
// quantity a station measures, only a row of the station table below.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace qel_saison {

// ---- what a station measures --------------------------------------------------------------

// The metric value of a reading given in imperial units.
enum class Impériale { Aucune, Fahrenheit, Pouces };
// How the readings of one quantity become one value: the sub-hourly rows of an hour, or the
// hours of a day.
enum class Réunion {
    Moyenne,
    Maximum,
    Minimum,
    Total,
    Énergie,     // a mean power (W/m²) made the energy of the period, in MJ/m²
    DébutPluie,  // an hour's rain start: the start of its first sub-interval with rain
};
// What fills a missing reading between two known ones.
enum class Comblement {
    Interpolation,  // linear between the readings on either side
    Zéro,           // nothing happened (no rain)
    HeureDuPas,     // the time of the step itself, as hhmm
};
// The field of a USCRN hourly file that gives the quantity (NOAA's 1-based numbering), and that
// of its quality flag (0: none); numéro 0 when the product has none.
struct ChampUSCRN {
    std::size_t numéro = 0;
    std::string_view nom;
    std::size_t drapeau = 0;
};

struct QuantitéStation {
    std::string_view nom;        // the column of the normalised layout, the models' parameter
    double min, max;             // the physical range, in metric units
    std::string_view horsPlage;  // what a reading outside it is, for the message
    Impériale impériale;
    Réunion heure, jour;  // sub-hourly rows into an hour, hours into a day
    Comblement comblement;
    // the usual English headers for it (a data logger's among them), then the French ones,
    // compared as headers are (see entree.cpp); empty past the last
    std::array<std::string_view, 10> alias;
    std::array<std::string_view, 6> aliasFr;
    std::string_view unitéFr, unitéEn, nomFr, nomEn;
    ChampUSCRN uscrn;

    // A reading as the station holds it: in metric units, from °F or inches for an imperial file.
    float Métrique(float v, bool impériales) const {
        if (impériales && impériale == Impériale::Fahrenheit)
            return static_cast<float>((static_cast<double>(v) - 32) * 5 / 9);
        if (impériales && impériale == Impériale::Pouces)
            return static_cast<float>(static_cast<double>(v) * 25.4);
        return v;
    }
    bool DansLaPlage(double v) const { return !(v < min || v > max); }
};

// Every quantity a station file may carry, in the order of the normalised layout's columns.
std::span<const QuantitéStation> QuantitésStation();
// The row of a measurement column, or nullptr for a name that is none.
const QuantitéStation* QuantitéStationDe(std::string_view nom);

// ---- what the models read and give ----------------------------------------------------------

struct Quantité {
    std::string_view paramètre;
    std::string_view unitéFr, unitéEn;  // empty for an index, a level or a code
    std::string_view nomFr, nomEn;
    // A value the model writes where it has none yet (−1 for a BBCH stage not reached).
    std::optional<double> marqueur = std::nullopt;
    // Zero until the model starts (firmness before its trigger day, fire blight risk before pink
    // bud): leading zeros are not values.
    bool zéroAvantDébut = false;
};

// The quantity of a parameter, or nullptr for one the table does not know.
const Quantité* QuantitéDe(std::string_view paramètre);

}  // namespace qel_saison
