#include <csignal>
#include <iostream>

#include "cli/commandes.hpp"
#include "saison/ecriture.hpp"

namespace {

// Ctrl-C or a termination request: the writers stop at the next file and remove the folders
// they had not finished; a second request ends the process at once.
extern "C" void arrêter(int signal) {
    if (vimbo::ArrêtDemandé().exchange(true)) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
}

}  // namespace

int main(int argc, char** argv) {
    static_assert(std::atomic<bool>::is_always_lock_free);
    std::signal(SIGINT, arrêter);
    std::signal(SIGTERM, arrêter);
    // A file-size limit makes a write fail with its reason instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    return vimbo::Vimbo(argc, argv, std::cout, std::cerr);
}
