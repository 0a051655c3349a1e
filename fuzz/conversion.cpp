// libFuzzer target: vimbo convert of one to three files, to a result file in any state
// (fuzz/verification_entrees.hpp).
#include "fuzz/cible.hpp"
#include "fuzz/verification_entrees.hpp"

QEL_CIBLE_FUZZ("conversion", qel_fuzz::VérifierConversion)
