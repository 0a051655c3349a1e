// The command line called in process, as a test reads what it gives: its exit status and the
// text of its standard output and standard error.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commandes.hpp"

namespace vimbo_test {

struct Résultat {
    int code = -1;
    std::string sortie, erreurs;
    bool contient(const std::string& texte) const { return erreurs.find(texte) != std::string::npos; }
};

inline Résultat Lancer(const std::vector<std::string>& arguments) {
    std::ostringstream sortie, erreurs;
    const int code = vimbo::Vimbo(arguments, sortie, erreurs);
    return {code, sortie.str(), erreurs.str()};
}

// The whole of a file a command wrote ("" when there is none).
inline std::string Lire(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream t;
    t << f.rdbuf();
    return t.str();
}

}  // namespace vimbo_test
