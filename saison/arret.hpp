// A long read or conversion given up at the user's request (Ctrl-C, a termination signal): the
// loops over a file's rows look at ArrêtDemandé() every few thousand rows, so that an interrupt
// ends even a file of the largest size read within a fraction of a second, and nothing they had
// begun is written.
#pragma once

#include <cstddef>
#include <stdexcept>

#include "saison/ecriture.hpp"

namespace qel_saison {

struct Interruption : std::runtime_error {
    Interruption() : std::runtime_error("interrupted") {}
};

// Throws Interruption once a stop was asked for.
inline void VérifierArrêt() {
    if (ArrêtDemandé().load(std::memory_order_relaxed)) throw Interruption();
}

// The same every 65536 rows of a loop: a row costs a few nanoseconds, a check a load.
inline void VérifierArrêt(std::size_t rangée) {
    if ((rangée & 0xFFFF) == 0) VérifierArrêt();
}

}  // namespace qel_saison
