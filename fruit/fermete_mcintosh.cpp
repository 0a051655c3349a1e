/*
 * Estimates fruit firmness day by day from temperature and rain. VimboFermetéMcIntosh first has
 * the bud-stage model compute cumulative degree-days for the whole series, then walks the days
 * once, gathering averages in successive 30-day windows and passing them to Fermeté. The season
 * dates are separate: Class_Initialize fetches the start from the same model class, and the
 * computation reads none of them.
 */
#include "fruit/fermete_mcintosh.hpp"

#include "frame/numerique.hpp"
#include "frame/registre.hpp"
#include "insects/degre_jour.hpp"

namespace QEL_Vimbo10 {

namespace {

constexpr float pleineFloraison = 255.0f;  // degree-days of full bloom, the start of the count
constexpr float plafondPluie = 150.0f;     // the rain total of days 61 to 90 never exceeds it

}  // namespace

// The season ends on 15 October; its start comes from the bud-stage model in Class_Initialize.
clsFermetéMcIntosh::clsFermetéMcIntosh() : jourFin_(15), moisFin_(10) {}

// Until this has run, the start day and month read as 0; the end date is already set by the
// constructor.
Statut clsFermetéMcIntosh::Class_Initialize() {
    return Exécuter([&] {
        const auto phéno = std::make_unique<clsPhénoMcIntoshDJ>();
        jourDébut_ = phéno->JourDébutModèle();
        moisDébut_ = phéno->MoisDébutModèle();
    });
}

// Worked in double and rounded once at the end. A mean of 20, rain of 100 and a minimum of 10 give
// 48 + 68.32 − 5 − 28.8 = 82.52. Because rain is squared, its effect grows faster than the total;
// at the cap of 150 it takes off 11.25.
float clsFermetéMcIntosh::Fermeté(float moyenneTempMoy, float pluieTotale, float moyenneTempMin) {
    return VersSingle((double{moyenneTempMoy} * 2.4 + 68.32) - double{pluieTotale} * pluieTotale * 0.0005 -
                          double{moyenneTempMin} * 2.88,
                      "firmness");
}

Statut clsFermetéMcIntosh::VimboFermetéMcIntosh(Tableau<float>& températureMaxAir,
                                                Tableau<float>& températureMinAir,
                                                Tableau<float>& précipitations,
                                                Tableau<float>& outputNewton) {
    return Exécuter([&] {
        // The season's cumulative degree-days, at the indices of températureMaxAir.
        Tableau<float> degJourCumul;
        {
            const auto phéno = std::make_unique<clsPhénoMcIntoshDJ>();
            // Must come before the loop, which looks up the trigger day in this result.
            Vérifier(phéno->VimboPhénoMcIntoshDJ(températureMaxAir, températureMinAir, degJourCumul));
        }

        const int16_t f = VersEntier(températureMaxAir.BorneInf());
        int16_t i = f, j = f, n = 0;
        bool compte = false;
        float sommeMoy = 0, moyenneMoy = 0, sommeMin = 0, moyenneMin = 0, pluie = 0, valeur = 0;
        while (i <= températureMaxAir.BorneSup()) {
            // Latches: once the threshold is met, the count goes on whatever the later values are.
            // If it is never met, the whole output is 0.
            if (!compte && degJourCumul(i) >= pleineFloraison) compte = true;
            if (compte) {
                const float tMax = températureMaxAir(i), tMin = températureMinAir(i), pr = précipitations(i);
                n = Suivant(n);  // the trigger day is day 1
                if (n <= 30) {
                    valeur = 0;
                } else if (n <= 60) {
                    valeur = 0;
                    AjouterSingle(sommeMoy, VersSingle((double{tMax} + tMin) / 2.0, "mean temperature"));
                    // Running average: the divisor is 1 on day 31 and 30 on day 60, after which
                    // the value stays frozen for Fermeté.
                    moyenneMoy = VersSingle(Diviser(sommeMoy, static_cast<float>(n - 30)), "average mean");
                } else if (n <= 90) {
                    AjouterSingle(sommeMin, tMin);
                    moyenneMin = VersSingle(Diviser(sommeMin, static_cast<float>(n - 60)), "average minimum");
                    AjouterSingle(pluie, pr);
                    // Capped on each day of the window, so the stored total itself stops at 150:
                    // 140 plus 25 becomes 150, not 165.
                    if (pluie > plafondPluie) pluie = plafondPluie;
                    valeur = 0;
                } else {
                    // The three inputs no longer change from here on, so every remaining day
                    // repeats the same estimate. A series that ends before day 91 of the count
                    // yields only zeros.
                    valeur = Fermeté(moyenneMoy, pluie, moyenneMin);
                }
            }
            // The output grows by one element per day, so it has to be extended before the write.
            outputNewton.RedimPreserve(f, j);
            outputNewton(j) = valeur;
            i = Suivant(i);
            j = Suivant(j);
        }
    });
}

namespace {
// The argument names are listed in the order of the method's parameters. Class_Initialize is not
// among the published members.
const EnregistrementClasse<clsFermetéMcIntosh> enregistrement{
    "clsFermetéMcIntosh", "McIntosh fruit firmness", [](Interface<clsFermetéMcIntosh>& i) {
        i.Présentation(Thème::Fruit, "fermeté des fruits McIntosh")
            .Propriété("JourDébutModèle", &clsFermetéMcIntosh::JourDébutModèle)
            .Propriété("JourFinModèle", &clsFermetéMcIntosh::JourFinModèle)
            .Propriété("MoisDébutModèle", &clsFermetéMcIntosh::MoisDébutModèle)
            .Propriété("MoisFinModèle", &clsFermetéMcIntosh::MoisFinModèle)
            .Méthode("VimboFermetéMcIntosh", &clsFermetéMcIntosh::VimboFermetéMcIntosh,
                     {"températureMaxAir", "températureMinAir", "précipitations", "outputNewton"});
    }};
}  // namespace

}  // namespace QEL_Vimbo10
