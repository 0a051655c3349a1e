/*
 * Computes a daily browning index from temperature and radiation series. VimboBrunisVasculaire
 * makes one pass in two phases: it sums the degree-days handed back by a calculator component,
 * then lets a fraction grow at a rate scaled by the three stateless Facteur functions. Its running
 * values are locals, so each call starts afresh, and the start day and month held by the object
 * play no part in the computation.
 */
#include "fruit/brunissement.hpp"

#include "frame/calculateurs.hpp"
#include "frame/numerique.hpp"
#include "frame/registre.hpp"

namespace QEL_Vimbo10 {

namespace {

constexpr float seuilInf = 5.0f, seuilSup = 40.0f;  // degree-day thresholds, °C
constexpr float déclenchement = 371.0f;             // degree-days that start the browning phase
constexpr float fractionInitiale = 0.0005f;         // browning fraction on the trigger day
constexpr double tauxCroissance = 0.3;              // logistic rate per day
constexpr float indiceInitial = 100.0f;

}  // namespace

clsBrunisVasculaire::clsBrunisVasculaire() : jourDébut_(1), moisDébut_(3) {}

// Steps, not a curve: day 29 still gives 0.1 and day 30 gives 1.0; day 60 drops to 0.4 and day 90
// to 0.2.
float clsBrunisVasculaire::FacteurJour(int16_t n) noexcept {
    if (n <= 29) return 0.1f;
    if (n <= 59) return 1.0f;
    if (n <= 89) return 0.4f;
    return 0.2f;
}

// The ramp meets both plateaus without a jump: 15 gives 1 − 10 / 20 = 0.5. A result of 0 halts
// that day's growth.
float clsBrunisVasculaire::FacteurTempérature(float t) {
    if (t <= 5.0f) return 0.0f;
    if (t < 25.0f) return VersSingle(1.0 - (25.0 - t) / 20.0, "temperature factor");
    return 1.0f;
}

// Low radiation slows growth but cannot stop it, since the floor is 0.75; 13.75 gives 1 − 6.25 ×
// 0.25 / 12.5 = 0.875.
float clsBrunisVasculaire::FacteurRadiation(float r) {
    if (r <= 7.5f) return 0.75f;
    if (r < 20.0f) return VersSingle(1.0 - (20.0 - r) * 0.25 / 12.5, "radiation factor");
    return 1.0f;
}

Statut clsBrunisVasculaire::VimboBrunisVasculaire(Tableau<float>& températureMaxAir,
                                                  Tableau<float>& températureMinAir,
                                                  Tableau<float>& radiationSolaire,
                                                  Tableau<float>& outputIndiceBrunis) {
    return Exécuter([&] {
        const auto calculateur = CréerComposant<_clsDegJourJournalier>(CLSID_clsDegJourJournalier);
        float totalDegJour = 0, degJourJour = 0, P = 0, indice = indiceInitial;
        bool phase = false;
        int16_t n = 0;

        const int16_t f = VersEntier(températureMaxAir.BorneInf());
        int16_t i = f, j = f;
        while (i <= températureMaxAir.BorneSup()) {
            // The other two series are read at the indices of températureMaxAir, so they must
            // cover its bounds.
            const float tMax = températureMaxAir(i), tMin = températureMinAir(i), R = radiationSolaire(i);
            const float t = VersSingle((double{tMax} + tMin) / 2.0, "mean temperature");
            if (!phase) {
                // Up to and including the trigger day the index stays where it is (100).
                Vérifier(calculateur->CalculDegJour(tMax, tMin, seuilInf, seuilSup, degJourJour));
                AjouterSingle(totalDegJour, degJourJour);
                // The trigger day only seeds P; n stays 0, so the following day is day 1.
                if (totalDegJour >= déclenchement) {
                    phase = true;
                    P = fractionInitiale;
                }
            } else {
                n = Suivant(n);
                const float fJour = FacteurJour(n), fTemp = FacteurTempérature(t), fRad = FacteurRadiation(R);
                // Rounded to Single before the factors apply, so merging this with the next step
                // could change the last digits. P = 0.0005 gives about 0.00015, which the day
                // factor 0.1 cuts to 0.000015.
                const float croissance = VersSingle((1.0 - P) * (double{P} * tauxCroissance), "growth");
                const float incrément = VersSingle(double{croissance} * fJour * fTemp * fRad, "increment");
                P = VersSingle(double{incrément} + P, "browning fraction");
                indice = P <= 1.0f ? VersSingle((1.0 - P) * 100.0, "browning index") : 0.0f;
            }
            // The element must exist before it is written; i and j advance together.
            outputIndiceBrunis.RedimPreserve(f, j);
            outputIndiceBrunis(j) = indice;
            i = Suivant(i);
            j = Suivant(j);
        }
    });
}

namespace {
const EnregistrementClasse<clsBrunisVasculaire> enregistrement{
    "clsBrunisVasculaire", "vascular browning index", [](Interface<clsBrunisVasculaire>& i) {
        i.Présentation(Thème::Fruit, "indice de brunissement vasculaire")
            .Propriété("JourDébutModèle", &clsBrunisVasculaire::JourDébutModèle)
            .Propriété("MoisDébutModèle", &clsBrunisVasculaire::MoisDébutModèle)
            .Méthode("VimboBrunisVasculaire", &clsBrunisVasculaire::VimboBrunisVasculaire,
                     {"températureMaxAir", "températureMinAir", "radiationSolaire", "outputIndiceBrunis"});
    }};
}  // namespace

}  // namespace QEL_Vimbo10
