/*
 * Accumulates daily degree-days and evaluates three logistic curves at each day's running total.
 * Every day goes through the calculator, then the sum, then ValeurCourbe once per generation, and
 * only then into the outputs. The generations share one total and differ only in their constants.
 * That total is local to the call, so a series has to be passed whole rather than in pieces.
 */
#include "insects/tord_orient_qel.hpp"

#include <array>

#include "frame/calculateurs.hpp"
#include "frame/numerique.hpp"
#include "frame/registre.hpp"

namespace QEL_Vimbo10 {

namespace {
// The day's degree-days: single sine between these thresholds (°C).
constexpr float seuilInf = 7.2f, seuilSup = 32.2f;

// A generation's logistic curve of the cumulative degree-days S:
// A / (1 + (1/p − 1) · exp(−r · (S − x0))) for S above the onset x0, else 0.
struct Génération {
    // May be negative: generation 1 has already begun at S = 0, where its curve is worth about
    // 0.97.
    double x0;  // onset, degree-days
    double r;   // rate
    // Just past the onset the exponential is close to 1 and the curve is worth A · p, about 0.023
    // for generation 2.
    double p;   // initial fraction
    double A;   // asymptote
};
// The order is that of the outputs, which are matched by index. The curves reach half their
// asymptote near 181, 783 and 1430 degree-days.
constexpr std::array<Génération, 3> générations{{
    {-77.9091, 0.025561, 0.00134223, 99.9777},
    {234.268, 0.0152465, 0.000230924, 99.9996},
    {832.631, 0.013567, 0.000301548, 99.997},
}};

float ValeurCourbe(const Génération& g, float S) {
    // Written as a negation so that a NaN total also gives 0.
    if (!(S > static_cast<float>(g.x0))) return 0.0f;  // strictly past the onset, in single precision
    const double e =
        Exp((double{S} - g.x0) * (-g.r));  // underflows to 0 for large totals: the value is then A
    // With p below 1 the denominator is at least 1, so the division is defined and the result
    // cannot exceed A. Generation 2 at S = 300: the exponential is about 0.367, the denominator
    // about 1590, the value about 0.063.
    return VersSingle(g.A / (((1.0 / g.p - 1.0) * e) + 1.0), "generation curve");
}
}  // namespace

// Both windows carry the same names; only their values, 10 to 20 and 50 to 60, tell them apart.
clsTordOrientPêcherQel::clsTordOrientPêcherQel()
    : AvecStadesMinMax({{"Seuil d'intervention", "Control threshold", 10, 20},
                        {"Seuil d'intervention", "Control threshold", 50, 60}}) {}

Statut clsTordOrientPêcherQel::VimboTordOrientPêcherQel(Tableau<float>& températureMaxAir,
                                                        Tableau<float>& températureMinAir,
                                                        Tableau<float>& outputValeurY_Gén1,
                                                        Tableau<float>& outputValeurY_Gén2,
                                                        Tableau<float>& outputValeurY_Gén3) {
    return Exécuter([&] {
        const auto calculateur = CréerComposant<_clsDegJourJournalier>(CLSID_clsDegJourJournalier);
        float S = 0.0f;  // degree-days accumulated since the first day of the series
        float d = 0.0f;  // the day's degree-days
        // Same order as générations: swapping two entries would send a curve to another
        // generation's output.
        const std::array<Tableau<float>*, 3> sorties{&outputValeurY_Gén1, &outputValeurY_Gén2,
                                                     &outputValeurY_Gén3};

        const int16_t f = VersEntier(températureMaxAir.BorneInf());
        // The maximum series alone sets the range, so the minimum series must be readable at the
        // same indices.
        for (int16_t i = f; i <= températureMaxAir.BorneSup(); i = Suivant(i)) {
            Vérifier(calculateur->CalculDegJour(températureMaxAir(i), températureMinAir(i), seuilInf,
                                                seuilSup, d));
            // The day's own degree-days are added before the curves are read, so element i
            // includes day i.
            AjouterSingle(S, d);
            std::array<float, 3> valeurs;
            // All three values are ready before an output grows, so an error in a curve leaves the
            // outputs at equal lengths.
            for (std::size_t g = 0; g < générations.size(); ++g) valeurs[g] = ValeurCourbe(générations[g], S);
            for (Tableau<float>* sortie : sorties) sortie->RedimPreserve(f, i);
            for (std::size_t g = 0; g < générations.size(); ++g) (*sorties[g])(i) = valeurs[g];
        }
    });
}

namespace {
const EnregistrementClasse<clsTordOrientPêcherQel> enregistrement{
    "clsTordOrientPêcherQel", "oriental fruit moth generation curves",
    [](Interface<clsTordOrientPêcherQel>& i) {
        // The parameter names follow the order of the C++ signature; keep the two in step.
        i.Présentation(Thème::Insectes, "tordeuse orientale du pêcher : courbes des générations")
            .Propriété("JourDébutModèle", &clsTordOrientPêcherQel::JourDébutModèle)
            .Propriété("MoisDébutModèle", &clsTordOrientPêcherQel::MoisDébutModèle)
            .Méthode("VimboTordOrientPêcherQel", &clsTordOrientPêcherQel::VimboTordOrientPêcherQel,
                     {"températureMaxAir", "températureMinAir", "outputValeurY_Gén1", "outputValeurY_Gén2",
                      "outputValeurY_Gén3"})
            .Méthode("StadesNoms", &clsTordOrientPêcherQel::StadesNoms, {"langue", "strNoms"})
            .Méthode("StadesValeurs", &clsTordOrientPêcherQel::StadesValeurs,
                     {"sngValeursMin", "sngValeursMax"});
    }};
}  // namespace

}  // namespace QEL_Vimbo10
