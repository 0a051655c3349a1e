// The combined scab engine: per input hour, the ascospore step, the wetness step of the
// variant's rule, the grading step, and the hour's record stored in the result lists. The two
// variants are this one engine with another wetness rule (scab/mouillure.hpp).
#pragma once

#include <cstdint>

#include "frame/calculateurs.hpp"
#include "frame/composants.hpp"
#include "frame/date.hpp"
#include "frame/numerique.hpp"
#include "frame/tableau.hpp"
#include "scab/ascospores.hpp"
#include "scab/commun.hpp"
#include "scab/mouillure.hpp"

namespace QEL_Vimbo10 {

// The seven inputs, each indexed by the hour index of dateHeure.
struct EntréesTavelure {
    Tableau<Date>& dateHeure;
    Tableau<float>& températureMaxAir;
    Tableau<float>& températureMinAir;
    Tableau<float>& températureMoyAir;
    Tableau<float>& humiditéRelative;
    Tableau<float>& précipitations;
    Tableau<int16_t>& débutPluieHeureMinute;
};

// The result lists the object holds between its engine and the public method that copies them
// out; one entry per input hour, from the first index of dateHeure.
struct ListesTavelure {
    // both forms
    ListeRésultats<float> sngValeursInfection;
    // per-hour form
    ListeRésultats<float> sngAscosporesMaturesEtÉjectés;
    ListeRésultats<float> sngAscosporesÉjectés;
    // details form
    ListeRésultats<Date> datDébutsInfection;
    ListeRésultats<float> sngNbHeuresMouillure;
    ListeRésultats<float> sngTempMoy;
    ListeRésultats<float> sngPrécipTot;

    void Vider() noexcept {
        sngValeursInfection.Vider();
        sngAscosporesMaturesEtÉjectés.Vider();
        sngAscosporesÉjectés.Vider();
        datDébutsInfection.Vider();
        sngNbHeuresMouillure.Vider();
        sngTempMoy.Vider();
        sngPrécipTot.Vider();
    }
};

namespace moteur {

// Puts the n records before index j back to the values of no period (V only in the per-hour
// form), going back from j − 1 and stopping at the first index of the stored series.
inline void RemettreÀZéro(ListesTavelure& l, bool détails, int64_t j, int16_t n) {
    for (int64_t r = j - 1; r >= j - n && l.sngValeursInfection.Contient(r); --r) {
        l.sngValeursInfection[r] = 0;
        if (détails) {
            l.datDébutsInfection[r] = Date{};
            l.sngNbHeuresMouillure[r] = 0;
            l.sngTempMoy[r] = 0;
            l.sngPrécipTot[r] = 0;
        }
    }
}

}  // namespace moteur

// Runs the engine over the hours of dateHeure. Probit is the probit-to-percentage evaluation
// (ProbitRapide in the model, ProbitDirect to check it). The inputs are only read, and nothing
// the caller sees is written before the engine has finished.
template <class Règle, class Probit>
void CalculerTavelure(const EntréesTavelure& e, bool détails, ListesTavelure& l,
                      Probit& probitEnPourcentage) {
    l.Vider();
    const auto calculateur = CréerComposant<_clsDegJourJournalier>(CLSID_clsDegJourJournalier);
    Ascospores ascospores;
    PériodeMouillure période;
    Cotation coter;

    const int16_t f = PremierIndice(e.dateHeure, "dateHeure");
    const std::size_t n = e.dateHeure.Taille();  // room for every hour, so that no hour allocates
    l.sngValeursInfection.Commencer(f, n);
    if (détails) {
        l.datDébutsInfection.Commencer(f, n);
        l.sngNbHeuresMouillure.Commencer(f, n);
        l.sngTempMoy.Commencer(f, n);
        l.sngPrécipTot.Commencer(f, n);
    } else {
        l.sngAscosporesMaturesEtÉjectés.Commencer(f, n);
        l.sngAscosporesÉjectés.Commencer(f, n);
    }

    const Lecture<Date> dateHeure(e.dateHeure, "dateHeure");
    const Lecture<float> tMax(e.températureMaxAir, "températureMaxAir"),
        tMin(e.températureMinAir, "températureMinAir"), tMoy(e.températureMoyAir, "températureMoyAir"),
        HR(e.humiditéRelative, "humiditéRelative"), P(e.précipitations, "précipitations");
    const Lecture<int16_t> débutPluie(e.débutPluieHeureMinute, "débutPluieHeureMinute");
    const int64_t dernier = e.dateHeure.BorneSup();

    int16_t i = f, j = f;
    while (i <= dernier) {
        const HeureMouillure h{i, dateHeure(i), tMoy(i), HR(i), P(i), débutPluie(i)};
        ascospores.Heure(h.dateHeure, tMax(i), tMin(i), h.températureMoyAir, h.précipitations, *calculateur,
                         probitEnPourcentage);
        if (ÉtapeMouillure<Règle>(période, h))
            moteur::RemettreÀZéro(l, détails, j, Règle::enregistrementsRemisÀZéro);
        coter(période);

        if (!détails) {
            l.sngValeursInfection.Ajouter(période.V);
            l.sngAscosporesMaturesEtÉjectés.Ajouter(ascospores.MaturesEtÉjectés());
            l.sngAscosporesÉjectés.Ajouter(ascospores.Éjectés());
        } else {
            l.datDébutsInfection.Ajouter(période.début);
            l.sngNbHeuresMouillure.Ajouter(période.D);
            l.sngTempMoy.Ajouter(période.M);
            l.sngPrécipTot.Ajouter(période.R);
            l.sngValeursInfection.Ajouter(période.V);
        }
        i = Suivant(i);
        j = Suivant(j);
    }
}

}  // namespace QEL_Vimbo10
