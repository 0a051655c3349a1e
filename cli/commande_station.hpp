// The commands over a station store: vimbo station add|set|list|remove, vimbo ingest and
// vimbo forecast, and vimbo serve, which hands its arguments to the service's own program.
#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "saison/magasin.hpp"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace vimbo {

struct OptionsMagasin {
    std::string données = "vimbo-data";  // --data
    qel_saison::FicheStation fiche;
    std::vector<std::string> colonnes, biofix, arguments;  // as typed, NAME=VALUE
    int64_t année = 0;
    std::string boutonRose;
    bool enJson = false;
    std::vector<std::string> fichiers;
    std::string formatPrévision;  // vimbo forecast --format: the station's own when empty
    std::map<std::string, CLI::Option*>
        donnéesStation;  // the station options, by name, to see which were given
};

struct CommandesMagasin {
    CLI::App *station = nullptr, *ajouter = nullptr, *modifier = nullptr, *lister = nullptr,
             *retirer = nullptr, *ingérer = nullptr, *prévoir = nullptr, *servir = nullptr;
};

// The commands on the application, with their options where the parse may reach them.
CommandesMagasin AjouterCommandesMagasin(CLI::App& app, OptionsMagasin& o);

// Runs the command the parse chose; -1 when it chose none of them.
int ExécuterCommandeMagasin(const CommandesMagasin& c, OptionsMagasin& o, std::ostream& out,
                            std::ostream& err);

}  // namespace vimbo
