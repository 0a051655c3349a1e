// libFuzzer target: a station and a forecast joined after it, an as-of day, the events as JSON Lines
// (fuzz/verification_entrees.hpp).
#include "fuzz/cible.hpp"
#include "fuzz/verification_entrees.hpp"

QEL_CIBLE_FUZZ("prevision", qel_fuzz::VérifierPrévision)
