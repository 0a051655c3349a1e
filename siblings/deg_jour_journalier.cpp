/*
 * Offers five ways to compute the degree-days of one day; each method hands its formula to unJour,
 * which validates the arguments, evaluates the formula and stores the result.
 */
#include "siblings/deg_jour_journalier.hpp"

#include "frame/numerique.hpp"
#include "siblings/formules.hpp"

namespace QEL_Calculs {

using namespace QEL_Vimbo10;

namespace {

// The value is computed and rounded before it is assigned, so after a failure résultat still holds
// what the caller had in it.
Statut unJour(Formule f, float tMax, float tMin, float L, float U, float& résultat) {
    return Exécuter([&] {
        VérifierArguments(tMax, tMin, L, U);
        résultat = VersSingle(f(tMax, tMin, L, U), "degree-days");
    });
}

const EnregistrementComposant<clsDegJourJournalier> enregistrement{CLSID_clsDegJourJournalier};

}  // namespace

Statut clsDegJourJournalier::CalculDegJourTriangle(float tMax, float tMin, float L, float U, float& r) {
    return unJour(TriangleSimple, tMax, tMin, L, U, r);
}
Statut clsDegJourJournalier::CalculDegJourMoyenneModifiée(float tMax, float tMin, float L, float U,
                                                          float& r) {
    return unJour(MoyenneModifiée, tMax, tMin, L, U, r);
}
// The method without a qualifier in its name is the single sine.
Statut clsDegJourJournalier::CalculDegJour(float tMax, float tMin, float L, float U, float& r) {
    return unJour(SinusSimple, tMax, tMin, L, U, r);
}
Statut clsDegJourJournalier::CalculDegJourTriangleVertical(float tMax, float tMin, float L, float U,
                                                           float& r) {
    return unJour(TriangleVertical, tMax, tMin, L, U, r);
}
// Capped mean; unlike MoyenneModifiée, it does not raise a low minimum to L.
Statut clsDegJourJournalier::CalculDegJourBis(float tMax, float tMin, float L, float U, float& r) {
    return unJour(Moyenne, tMax, tMin, L, U, r);
}

}  // namespace QEL_Calculs
