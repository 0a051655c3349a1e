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
    Tableau<float> sngValeursInfection;
    // per-hour form
    Tableau<float> sngAscosporesMaturesEtÉjectés;
    Tableau<float> sngAscosporesÉjectés;
    // details form
    Tableau<Date> datDébutsInfection;
    Tableau<float> sngNbHeuresMouillure;
    Tableau<float> sngTempMoy;
    Tableau<float> sngPrécipTot;

    void Vider() {
        sngValeursInfection.Effacer();
        sngAscosporesMaturesEtÉjectés.Effacer();
        sngAscosporesÉjectés.Effacer();
        datDébutsInfection.Effacer();
        sngNbHeuresMouillure.Effacer();
        sngTempMoy.Effacer();
        sngPrécipTot.Effacer();
    }
};

namespace moteur {

// Puts the n records before index j back to the values of no period (V only in the per-hour
// form), going back from j − 1 and stopping at the first index of the stored series.
inline void RemettreÀZéro(ListesTavelure& l, bool détails, int64_t j, int16_t n) {
    if (l.sngValeursInfection.Taille() == 0) return;
    const int64_t premier = l.sngValeursInfection.BorneInf();
    for (int64_t r = j - 1; r >= j - n && r >= premier; --r) {
        l.sngValeursInfection(r) = 0;
        if (détails) {
            l.datDébutsInfection(r) = Date{};
            l.sngNbHeuresMouillure(r) = 0;
            l.sngTempMoy(r) = 0;
            l.sngPrécipTot(r) = 0;
        }
    }
}

template <class T>
void Stocker(Tableau<T>& liste, int16_t f, int16_t j, const T& valeur) {
    liste.RedimPreserve(f, j);
    liste(j) = valeur;
}

}  // namespace moteur

// Runs the engine over the hours of dateHeure. Probit is the probit-to-percentage evaluation
// (ProbitRapide in the model, ProbitDirect to check it).
template <class Règle, class Probit>
void CalculerTavelure(const EntréesTavelure& e, bool détails, ListesTavelure& l,
                      Probit& probitEnPourcentage) {
    l.Vider();
    const auto calculateur = CréerComposant<_clsDegJourJournalier>(CLSID_clsDegJourJournalier);
    Ascospores ascospores;
    PériodeMouillure période;

    const int16_t f = PremierIndice(e.dateHeure, "dateHeure");
    if (e.dateHeure.Taille() > 0) {  // room for every hour, so that no hour allocates
        const std::size_t n = e.dateHeure.Taille();
        l.sngValeursInfection.Réserver(n);
        if (détails) {
            l.datDébutsInfection.Réserver(n);
            l.sngNbHeuresMouillure.Réserver(n);
            l.sngTempMoy.Réserver(n);
            l.sngPrécipTot.Réserver(n);
        } else {
            l.sngAscosporesMaturesEtÉjectés.Réserver(n);
            l.sngAscosporesÉjectés.Réserver(n);
        }
    }

    int16_t i = f, j = f;
    while (i <= e.dateHeure.BorneSup()) {
        const HeureMouillure h{i,
                               LireEntrée(e.dateHeure, i, "dateHeure"),
                               LireEntrée(e.températureMoyAir, i, "températureMoyAir"),
                               LireEntrée(e.humiditéRelative, i, "humiditéRelative"),
                               LireEntrée(e.précipitations, i, "précipitations"),
                               LireEntrée(e.débutPluieHeureMinute, i, "débutPluieHeureMinute")};
        const float tMax = LireEntrée(e.températureMaxAir, i, "températureMaxAir");
        const float tMin = LireEntrée(e.températureMinAir, i, "températureMinAir");

        ascospores.Heure(h.dateHeure, tMax, tMin, h.températureMoyAir, h.précipitations, *calculateur,
                         probitEnPourcentage);
        if (ÉtapeMouillure<Règle>(période, h))
            moteur::RemettreÀZéro(l, détails, j, Règle::enregistrementsRemisÀZéro);
        CoterPériode(période);

        if (!détails) {
            moteur::Stocker(l.sngValeursInfection, f, j, période.V);
            moteur::Stocker(l.sngAscosporesMaturesEtÉjectés, f, j, ascospores.MaturesEtÉjectés());
            moteur::Stocker(l.sngAscosporesÉjectés, f, j, ascospores.Éjectés());
        } else {
            moteur::Stocker(l.datDébutsInfection, f, j, période.début);
            moteur::Stocker(l.sngNbHeuresMouillure, f, j, période.D);
            moteur::Stocker(l.sngTempMoy, f, j, période.M);
            moteur::Stocker(l.sngPrécipTot, f, j, période.R);
            moteur::Stocker(l.sngValeursInfection, f, j, période.V);
        }
        i = Suivant(i);
        j = Suivant(j);
    }
}

}  // namespace QEL_Vimbo10
