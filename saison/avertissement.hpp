// A note on a station's data for the user (missing hours, columns not read, hours gathered or
// filled): in both languages of the reports, so that each front end shows it in the user's.
#pragma once

#include <string>

namespace qel_saison {

struct Avertissement {
    std::string fr, en;
    const std::string& Texte(bool anglais) const { return anglais ? en : fr; }
};

}  // namespace qel_saison
