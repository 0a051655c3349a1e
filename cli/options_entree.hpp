// The input options of vimbo season and vimbo convert, and vimbo convert itself: station data
// as it comes, written in the normalised hourly layout.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "saison/entree.hpp"

namespace CLI {
class App;
}

namespace vimbo {

// --format, --tz, --units, --column, --date-format, --encoding, --fill-gaps and --hour-beginning on
// a command.
void AjouterOptionsEntrée(CLI::App& commande, qel_saison::DemandeEntrée& d, bool& heureDébut);

struct OptionsConvertir {
    std::vector<std::string> fichiers;
    std::string sortie;
    qel_saison::DemandeEntrée entrée;
    bool heureDébut = false;
    bool forcer = false;  // replace an existing output file
};

// The convert command on the application, with its options.
CLI::App* AjouterConvertir(CLI::App& app, OptionsConvertir& o);
int CommandeConvertir(const OptionsConvertir& o, std::ostream& out, std::ostream& err);

}  // namespace vimbo
