/*
 * Turns an hourly weather series into one row per day: a code, a date and a percentage of
 * ascospore depletion that never falls. Each day's hours are reduced to a maximum, a minimum and a
 * count of daytime rain hours, which feed two running totals, degree-days and rain hours, that set
 * the percentage. The totals start from zero in each call, so the hours must come in time order.
 */
#include "scab/tavelure_st_arnaud.hpp"

#include "frame/calculateurs.hpp"
#include "frame/numerique.hpp"
#include "frame/registre.hpp"
#include "scab/commun.hpp"

namespace QEL_Vimbo10 {

clsTavelureStArnaud::clsTavelureStArnaud() : heureDébut_(0), jourDébut_(1), moisDébut_(4) {}

Statut clsTavelureStArnaud::VimboTavelureStArnaud(
    Tableau<std::string>& codeDonnée, Tableau<Date>& dateHeure, Tableau<float>& températureMaxAir,
    Tableau<float>& températureMinAir, Tableau<float>& précipitations, Tableau<std::string>& outputCodeDonnée,
    Tableau<Date>& outputLaDate, Tableau<float>& outputPcAsquesVides, float facteurZ) {
    return Exécuter([&] {
        const auto calculateur = CréerComposant<_clsDegJourJournalier>(CLSID_clsDegJourJournalier);
        const int16_t f = PremierIndice(codeDonnée, "codeDonnée");
        int16_t i = f, k = f;
        // A series may begin and end in mid-day: 48 hours from noon touch three dates, and 48 / 24
        // + 2 = 4 rows hold them.
        if (const std::size_t heures = codeDonnée.Taille(); heures > 0) {  // room for the days ahead
            outputCodeDonnée.Réserver(heures / 24 + 2);
            outputLaDate.Réserver(heures / 24 + 2);
            outputPcAsquesVides.Réserver(heures / 24 + 2);
        }

        float DD = 0;         // degree-days, 0 to 40 °C
        int16_t H = 0;        // daytime rain hours
        int16_t bascule = 0;  // alternation of the days with rain
        float plusHaut = 0;   // highest percentage so far
        constexpr float yMax = 3.141593f;

        while (i <= codeDonnée.BorneSup()) {
            float jourMax = -99, jourMin = 99;
            int16_t pluiesJour = 0;
            Date dh;
            for (;;) {
                const float tMax = ÉlémentEntrée(températureMaxAir, i, "températureMaxAir");
                const float tMin = ÉlémentEntrée(températureMinAir, i, "températureMinAir");
                dh = ÉlémentEntrée(dateHeure, i, "dateHeure");
                const float P = ÉlémentEntrée(précipitations, i, "précipitations");
                if (tMax > jourMax) jourMax = tMax;
                if (tMin < jourMin) jourMin = tMin;
                const int32_t heure = Heure(dh);
                if (heure >= 6 && heure <= 20 && P > 0) pluiesJour = Suivant(pluiesJour);
                // Leaving before the advance keeps i on the day's last hour, whose code and date
                // label the row.
                if (heure == 23 || i == codeDonnée.BorneSup()) break;  // the day ends at hour i
                i = Suivant(i);
            }

            float d = 0;
            Vérifier(calculateur->CalculDegJourBis(jourMax, jourMin, 0, 40, d));
            AjouterSingle(DD, d);
            // Every other day with rain loses one hour, starting with the first: three such days
            // of 3 hours add 2, 3 and 2. Dry days leave the alternation as it stands.
            if (pluiesJour > 0) {
                bascule = bascule == 0 ? int16_t{1} : int16_t{0};
                pluiesJour = VersEntier(pluiesJour - bascule);
            }
            H = VersEntier(int64_t{H} + pluiesJour);

            const double h = H, dd = DD;
            // With 20 rain hours, 500 degree-days and facteurZ 0, y = −0.2321 + 1.2 − 0.17 =
            // 0.7979, and 100 · sin²(y / 2) gives about 15.1 %.
            float y = VersSingle(((0.0249 * h - 0.7301) + 0.0024 * dd) - (h * 0.000017) * dd + facteurZ,
                                 "transformed value");
            // sin²(y / 2) climbs from 0 to 1 only between 0 and π; outside that range it would
            // turn back.
            if (y < 0)
                y = 0;
            else if (y > yMax)
                y = yMax;
            const double s = Sin(static_cast<double>(y) / 2);
            float p = VersSingle(100 * (s * s), "percentage");
            // The negative product term can make y drop as the totals grow (past about 141 rain
            // hours, more degree-days lower it), so the highest percentage is held.
            if (p < plusHaut)
                p = plusHaut;
            else
                plusHaut = p;

            outputCodeDonnée.RedimPreserve(f, k);
            outputLaDate.RedimPreserve(f, k);
            outputPcAsquesVides.RedimPreserve(f, k);
            const ChampsDate c = Décomposer(dh);
            outputCodeDonnée(k) = ÉlémentEntrée(codeDonnée, i, "codeDonnée");
            outputLaDate(k) = DateSérie(c.année, c.mois, c.jour);
            outputPcAsquesVides(k) = p;

            i = Suivant(i);
            k = Suivant(k);
        }
    });
}

namespace {

// The argument names follow the order of the method's parameters; change both together.
const EnregistrementClasse<clsTavelureStArnaud> enregistrement{
    "clsTavelureStArnaud", "apple scab ascospore depletion", [](Interface<clsTavelureStArnaud>& i) {
        i.Présentation(Thème::Tavelure, "tavelure : épuisement des ascospores")
            .Propriété("HeureDébutModèle", &clsTavelureStArnaud::HeureDébutModèle)
            .Propriété("JourDébutModèle", &clsTavelureStArnaud::JourDébutModèle)
            .Propriété("MoisDébutModèle", &clsTavelureStArnaud::MoisDébutModèle)
            .Méthode("VimboTavelureStArnaud", &clsTavelureStArnaud::VimboTavelureStArnaud,
                     {"codeDonnée", "dateHeure", "températureMaxAir", "températureMinAir", "précipitations",
                      "outputCodeDonnée", "outputLaDate", "outputPcAsquesVides", "facteurZ"});
    }};

}  // namespace

}  // namespace QEL_Vimbo10
