// libFuzzer target: a folder of station files scanned by vimbo season (fuzz/verification_entrees.hpp).
#include "fuzz/cible.hpp"
#include "fuzz/verification_entrees.hpp"

QEL_CIBLE_FUZZ("dossier", qel_fuzz::VérifierDossier)
