// The outside components this library relies on, registered with the factory when the
// library is loaded: the two degree-day calculators of the sibling library.
#include "siblings/calculateurs.hpp"
#include "siblings/moteur_pheno.hpp"

namespace QEL_Vimbo10 {
namespace {
const bool calculateursEnregistrés = (QEL_Calculs::EnregistrerCalculateurs(), true);
const bool moteurPhénoEnregistré = (QEL_Calculs::EnregistrerMoteurPhéno(), true);
}  // namespace
}  // namespace QEL_Vimbo10
