// The vimbo command line: list, describe and run any member of any registered class, through
// the registry only. Returns the exit status: 0 success, 1 the member returned a failing
// status, 2 a usage or input error.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "frame/registre.hpp"

namespace vimbo {

int Vimbo(int argc, const char* const* argv, std::ostream& sortie, std::ostream& erreurs);
int Vimbo(const std::vector<std::string>& arguments, std::ostream& sortie, std::ostream& erreurs);

}  // namespace vimbo
