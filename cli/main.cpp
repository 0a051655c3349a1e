#include <malloc.h>

#include <csignal>
#include <iostream>

#include "cli/commandes.hpp"
#include "saison/ecriture.hpp"

namespace {

// Ctrl-C or a termination request: the writers stop at the next file and remove the folders
// they had not finished; a second request ends the process at once.
extern "C" void arrêter(int signal) {
    if (qel_saison::ArrêtDemandé().exchange(true)) {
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
    // A season's arrays are a few hundred kilobytes each, above the allocator's default threshold
    // for giving memory its own mapping: each would be mapped, faulted in page by page and
    // unmapped again, station after station. Kept in the heap and not handed back at every free,
    // the same pages serve the next computation (a batch of stations takes 50 times fewer page
    // faults). 32 MiB is the largest threshold the allocator takes.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
    return vimbo::Vimbo(argc, argv, std::cout, std::cerr);
}
