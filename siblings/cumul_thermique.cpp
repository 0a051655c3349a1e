/*
 * Computes running degree-day totals from daily maxima and minima, and the emergence percentages
 * derived from them. The public methods only choose a formula or an output form: cumuler does the
 * summing, and pourcentages puts its single-sine total through the curve. Input is validated
 * before results are written, and the work runs inside Exécuter, which supplies the returned
 * Statut.
 */
#include "siblings/cumul_thermique.hpp"

#include <cmath>
#include <vector>

#include "frame/numerique.hpp"
#include "siblings/formules.hpp"

namespace QEL_Calculs {

using namespace QEL_Vimbo10;

namespace {

// Checks the whole input before the output is touched: the maximum series dimensioned, the
// minimum series holding every index of it, finite temperatures within the admitted range
// (TempératureAdmise), thresholds in order.
void vérifierSéries(const Tableau<float>& tMax, const Tableau<float>& tMin, float L, float U) {
    if (!tMax.EstDimensionné())
        throw Erreur(err::indiceHorsLimites, "Subscript out of range: températureMaxAir never dimensioned");
    // An empty series has no temperatures to test, but its thresholds still are; the zeros are
    // admitted values that let VérifierArguments get as far as them.
    if (tMax.Taille() == 0) return VérifierArguments(0, 0, L, U);
    // Indices run without gaps, so holding both ends means holding every index between them.
    if (!tMin.Contient(tMax.BorneInf()) || !tMin.Contient(tMax.BorneSup()))
        throw Erreur(err::indiceHorsLimites, "Subscript out of range: températureMinAir lacks indices " +
                                                 std::to_string(tMax.BorneInf()) + " to " +
                                                 std::to_string(tMax.BorneSup()) + " of températureMaxAir");
    VérifierArguments(0, 0, L, U);
    for (int64_t i = tMax.BorneInf(); i <= tMax.BorneSup(); ++i) {
        // Days are tested here and not through VérifierArguments so that the message can name the
        // index.
        if (!std::isfinite(tMax(i)) || !std::isfinite(tMin(i)))
            throw Erreur(err::argumentInvalide, "Invalid procedure call or argument: temperature at index " +
                                                    std::to_string(i) + " is not a finite number");
        if (!TempératureAdmise(tMax(i)) || !TempératureAdmise(tMin(i)))
            throw Erreur(err::argumentInvalide, "Invalid procedure call or argument: temperature at index " +
                                                    std::to_string(i) + " is outside −273.15 to 1000 °C");
    }
}

// Cumulative degree-days: each day's value rounded to Single, added to a Single total.
void cumuler(Formule f, Tableau<float>& tMax, Tableau<float>& tMin, float L, float U,
             Tableau<float>& sortie) {
    vérifierSéries(tMax, tMin, L, U);
    // The upper bound is derived from the size, so an empty series gives sup = inf − 1 and the
    // loop does not run.
    const int64_t inf = tMax.BorneInf(), sup = inf + static_cast<int64_t>(tMax.Taille()) - 1;
    sortie.Redim(inf, sup);
    float total = 0;
    for (int64_t i = inf; i <= sup; ++i) {
        // Daily values of 5.5, 0 and 7.25 are stored as 5.5, 5.5 and 12.75.
        AjouterSingle(total, VersSingle(f(tMax(i), tMin(i), L, U), "degree-days"));
        sortie(i) = total;
    }
}

// Weibull emergence curve of the single-sine total S: p2·(1 − exp(−(p3·(S − p1))^p4)) for S > p1.
void pourcentages(bool relatif, Tableau<float>& tMax, Tableau<float>& tMin, float L, float U, float p1,
                  float p2, float p3, float p4, Tableau<float>& sortie) {
    for (float p : {p1, p2, p3, p4})
        if (!std::isfinite(p))
            throw Erreur(err::argumentInvalide,
                         "Invalid procedure call or argument: curve parameter is not finite");
    // Totals go to a local array and percentages to valeurs, so a failure anywhere before the
    // final Redim leaves sortie untouched.
    Tableau<float> cumul;
    cumuler(SinusSimple, tMax, tMin, L, U, cumul);
    const int64_t inf = cumul.Taille() ? cumul.BorneInf() : tMax.BorneInf();
    const int64_t sup = inf + static_cast<int64_t>(cumul.Taille()) - 1;
    std::vector<float> valeurs(cumul.Taille());
    float précédent = 0;
    for (int64_t i = inf; i <= sup; ++i) {
        const double S = cumul(i);
        // Up to and including p1 the result is 0, which also keeps negative differences out of the
        // power. With p1 = 100, p2 = 100, p3 = 0.01, p4 = 2 and S = 200 it is 100 · (1 − exp(−1)),
        // about 63.2.
        const float pc =
            S > p1 ? VersSingle(double{p2} * (1.0 - Exp(-Puissance(double{p3} * (S - p1), p4))), "percentage")
                   : 0.0f;
        valeurs[static_cast<std::size_t>(i - inf)] =
            relatif ? VersSingle(static_cast<double>(pc) - précédent, "percentage") : pc;
        // Holds the cumulative value even in the relative form: percentages of 0, 20 and 55 come
        // out as 0, 20 and 35.
        précédent = pc;
    }
    sortie.Redim(inf, sup);
    for (int64_t i = inf; i <= sup; ++i) sortie(i) = valeurs[static_cast<std::size_t>(i - inf)];
}

// Constructing this object is what registers the class, so it has to stay even though no other
// code here names it.
const EnregistrementComposant<clsCumulThermique> enregistrement{CLSID_clsCumulThermique};

}  // namespace

Statut clsCumulThermique::DegJourCumulSinus(Tableau<float>& tMax, Tableau<float>& tMin, float L, float U,
                                            Tableau<float>& output) {
    return Exécuter([&] { cumuler(SinusSimple, tMax, tMin, L, U, output); });
}
Statut clsCumulThermique::DegJourCumulStandard(Tableau<float>& tMax, Tableau<float>& tMin, float L, float U,
                                               Tableau<float>& output) {
    return Exécuter([&] { cumuler(Moyenne, tMax, tMin, L, U, output); });
}
Statut clsCumulThermique::DegJourCumulTriangle(Tableau<float>& tMax, Tableau<float>& tMin, float L, float U,
                                               Tableau<float>& output) {
    return Exécuter([&] { cumuler(TriangleSimple, tMax, tMin, L, U, output); });
}
Statut clsCumulThermique::PourcPopulCumulé(Tableau<float>& tMax, Tableau<float>& tMin, float L, float U,
                                           float p1, float p2, float p3, float p4, Tableau<float>& output) {
    return Exécuter([&] { pourcentages(false, tMax, tMin, L, U, p1, p2, p3, p4, output); });
}
Statut clsCumulThermique::PourcPopulRelatif(Tableau<float>& tMax, Tableau<float>& tMin, float L, float U,
                                            float p1, float p2, float p3, float p4, Tableau<float>& output) {
    return Exécuter([&] { pourcentages(true, tMax, tMin, L, U, p1, p2, p3, p4, output); });
}

}  // namespace QEL_Calculs
