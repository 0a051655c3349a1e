#include <iostream>

#include "cli/commandes.hpp"

int main(int argc, char** argv) {
    return vimbo::Vimbo(argc, argv, std::cout, std::cerr);
}
