// vimbo grid: the headline grid of a gridded weather product, computed on a Dask cluster by the
// Python module qel_vimbo10 installed beside vimbo (its qel_vimbo10.grille), run with the
// interpreter the module was built for. The arguments go to it as they are.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace vimbo {

struct OptionsGrille {
    std::vector<std::string> arguments;  // everything after `grid`, for the module
};

CLI::App* AjouterGrille(CLI::App& app, OptionsGrille& o);

// Runs the module and waits for it: its exit status (0 the grid written, 1 a failure while it
// ran, 2 a usage or input error; 1 too when the module or the interpreter is not found, said on
// err).
int CommandeGrille(const OptionsGrille& o, std::ostream& err);

}  // namespace vimbo
