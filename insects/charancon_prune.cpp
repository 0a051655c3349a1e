/*
 * Walks the hourly records once, in order, and gives each one an activity rate and an egg-laying
 * index. The running maximum and minimum gather a day's extremes from hour 0 on; the hour-23
 * record turns them into degree-days, adds these to the season's total and computes a new index
 * from it. The activity rate comes from the record's own mean temperature, with the total and the
 * date deciding whether it applies. The running state is local to one call, so the total restarts
 * at 0 with the first record passed.
 */
#include "insects/charancon_prune.hpp"

#include "frame/calculateurs.hpp"
#include "frame/calendrier.hpp"
#include "frame/numerique.hpp"
#include "frame/registre.hpp"

namespace QEL_Vimbo10 {

namespace {
// The day's degree-days: average method between these thresholds (°C).
constexpr float seuilInf = 5.0f, seuilSup = 40.0f;
// Activity needs this many cumulative degree-days, and stops on this day of the year.
constexpr float degJourActivité = 162.0f;
// The test below is >=, so day 181 is the last one that can show activity.
constexpr int16_t jourFinActivité = 182;
// Egg-laying happens between these cumulative degree-days.
constexpr float degJourPonteMin = 265.0f, degJourPonteMax = 944.0f;
}  // namespace

// Each entry holds a French name, an English name and a value. AvecStades receives them and
// supplies the StadesNoms and StadesValeurs registered below.
clsCharançonPrune::clsCharançonPrune()
    : AvecStades(
          {{"Seuil 1", "Treshold 1", 25}, {"Seuil 2", "Treshold 2", 50}, {"Seuil 3", "Treshold 3", 75}}) {}

float clsCharançonPrune::IndicePonte(float D) {
    // Both limits belong to the window: exactly 265 gives about 4.3 and exactly 944 about 1.0, so
    // the index jumps at the edges instead of starting from 0.
    if (D < degJourPonteMin || D > degJourPonteMax) return 0.0f;
    // A ratio of two quadratics of D; the denominator has no real root.
    const double D2 = double{D} * D;
    // At D = 500 the numerator is about 5.49 and the denominator about 0.186, an index near 29.6.
    // The f coefficient is rounded to single before it is widened; without the suffix the last
    // digits would change.
    const double numérateur = double{-4.1241e-5f} * D2 + 0.053143 * D - 10.7677;
    const double dénominateur = double{7.5714e-6f} * D2 - 0.0054146 * D + 1.0;
    return VersSingle(Diviser(numérateur, dénominateur), "egg-laying index");
}

float clsCharançonPrune::TauxActivité(float T, int32_t heure) {
    const double T2 = double{T} * T;
    float A;
    if (heure <= 8 || heure > 18) {
        // hours 0 to 8 and 19 to 23
        const float P =
            VersSingle(double{-0.2598f} * T2 + double{11.3069f} * T - double{47.4678f}, "activity");
        // 20 °C at hour 8 gives P of about 74.75, hence a rate near 93.4.
        A = VersSingle(double{P} / 80.0f * 100.0f, "activity rate");
    } else {
        // hours 9 to 18
        const float P =
            VersSingle(double{-0.5177f} * T2 + double{20.2322f} * T - double{141.5442f}, "activity");
        // The same 20 °C at hour 12 gives P of about 56.02 and a rate near 46.7, since this scale
        // maps 60 to 50.
        A = VersSingle(double{P} / 60.0f * 50.0f, "activity rate");
    }
    // The quadratics turn negative in the cold: 0 °C at hour 3 gives about -59, reported as 0.
    if (A < 0.0f) A = 0.0f;
    if (A > 100.0f) A = 100.0f;
    return A;
}

Statut clsCharançonPrune::VimboCharançonPrune(Tableau<Date>& dateHeure, Tableau<float>& températureMaxAir,
                                              Tableau<float>& températureMinAir,
                                              Tableau<float>& températureMoyAir,
                                              Tableau<float>& outputTauxActivité,
                                              Tableau<float>& outputIndicePonte) {
    return Exécuter([&] {
        const auto calculateur = CréerComposant<_clsDegJourJournalier>(CLSID_clsDegJourJournalier);
        // Start values that ordinary readings replace at once. They equal the hour-0 reset, so a
        // series that begins in mid-day still gets extremes from its first records.
        float maximum = -99.0f, minimum = 99.0f;
        float D = 0.0f;               // cumulative degree-days of the days closed so far
        float indiceCalculé = 0.0f;   // at the last hour-23 record
        float indiceRapporté = 0.0f;  // for the hours of the current day

        JoursDeLAnnée jourJulien;
        const int16_t inf = VersEntier(dateHeure.BorneInf());
        outputTauxActivité.Réserver(dateHeure.Taille());
        outputIndicePonte.Réserver(dateHeure.Taille());
        for (int16_t i = inf; i <= dateHeure.BorneSup(); i = Suivant(i)) {
            const Date quand = dateHeure(i);
            // the hour and the day of the year from one reading of the date
            const calendrier::JourEtSeconde js = calendrier::Arrondir(quand);
            const auto heure = static_cast<int32_t>(js.secondes / 3600);
            if (heure == 0) {
                maximum = -99.0f;
                minimum = 99.0f;
                // The index moves to the reported value only here, so each day needs an hour-0
                // record; the extremes are restarted at the same point.
                indiceRapporté = indiceCalculé;
            }
            if (températureMaxAir(i) > maximum) maximum = températureMaxAir(i);
            if (températureMinAir(i) < minimum) minimum = températureMinAir(i);
            // Comes after the extremes are updated, so hour 23 counts in its own day. A day's
            // degree-days enter D only through this record.
            if (heure == 23) {
                float d = 0.0f;
                Vérifier(calculateur->CalculDegJourBis(maximum, minimum, seuilInf, seuilSup, d));
                D = VersSingle(double{d} + D, "cumulative degree-days");
                indiceCalculé = IndicePonte(D);
            }
            const float T = températureMoyAir(i);
            const bool horsSaison = jourJulien(js.jours) >= jourFinActivité;
            // D may have grown in this same pass: if hour 23 takes it from 155 to 165, that record
            // can already show activity, while the new index waits for hour 0.
            const float A = horsSaison || D < degJourActivité ? 0.0f : TauxActivité(T, heure);

            outputTauxActivité.RedimPreserve(inf, i);
            outputIndicePonte.RedimPreserve(inf, i);
            outputTauxActivité(i) = A;
            outputIndicePonte(i) = indiceRapporté;
        }
    });
}

namespace {
// Nothing refers to this object by name: constructing it at static initialisation passes the
// class's names and member list to the registry.
const EnregistrementClasse<clsCharançonPrune> enregistrement{
    "clsCharançonPrune", "plum curculio activity and egg-laying", [](Interface<clsCharançonPrune>& i) {
        i.Présentation(Thème::Insectes, "charançon de la prune : activité et ponte")
            .Propriété("HeureDébutModèle", &clsCharançonPrune::HeureDébutModèle)
            .Propriété("JourDébutModèle", &clsCharançonPrune::JourDébutModèle)
            .Propriété("MoisDébutModèle", &clsCharançonPrune::MoisDébutModèle)
            .Méthode("VimboCharançonPrune", &clsCharançonPrune::VimboCharançonPrune,
                     {"dateHeure", "températureMaxAir", "températureMinAir", "températureMoyAir",
                      "outputTauxActivité", "outputIndicePonte"})
            .Méthode("StadesNoms", &clsCharançonPrune::StadesNoms, {"langue", "strNoms"})
            .Méthode("StadesValeurs", &clsCharançonPrune::StadesValeurs, {"sngValeurs"});
    }};
}  // namespace

}  // namespace QEL_Vimbo10
