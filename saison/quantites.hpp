// The quantities the models read and give, by parameter name: their unit and a readable name
// in each language. A new input or output of a known quantity needs only a row here.
#pragma once

#include <optional>
#include <string_view>

namespace vimbo {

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

}  // namespace vimbo
