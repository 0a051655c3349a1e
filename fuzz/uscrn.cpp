// libFuzzer target: USCRN yearly files of one or two stations joined, and their season
// (fuzz/verification_entrees.hpp).
#include "fuzz/cible.hpp"
#include "fuzz/verification_entrees.hpp"

QEL_CIBLE_FUZZ("uscrn", qel_fuzz::VérifierUSCRN)
