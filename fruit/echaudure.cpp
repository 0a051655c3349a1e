#include "fruit/echaudure.hpp"

#include "frame/numerique.hpp"
#include "frame/registre.hpp"

namespace QEL_Vimbo10 {

namespace {

// A mean air temperature strictly below this counts as one cold hour; 10.0 itself does not.
constexpr float seuilFroid = 10.0f;

// Risk classes by cumulative cold hours; the ranges leave gaps (65 to 120, 130 to 250).
const std::vector<Stade> risques{{"Risque = 100%", "Risk = 100%", 0, 65},
                                 {"Risque = 40%", "Risk = 40%", 120, 130},
                                 {"Risque = 0%", "Risk = 0%", 250, 250}};

}  // namespace

// The season starts on 1 August at hour 0.
clsÉchaudureSuperficiel::clsÉchaudureSuperficiel()
    : AvecStadesMinMax(risques), heureDébut_(0), jourDébut_(1), moisDébut_(8) {}

Statut clsÉchaudureSuperficiel::VimboÉchaudure(Tableau<std::string>& codeDonnée, Tableau<Date>& dateHeure,
                                               Tableau<float>& températureMoyAir,
                                               Tableau<std::string>& outputCodeDonnée,
                                               Tableau<Date>& outputLaDate,
                                               Tableau<float>& outputNbHresTempInf10Cumulé) {
    return Exécuter([&] {
        const int16_t f = VersEntier(codeDonnée.BorneInf());
        int16_t i = f, j = f;
        float total = 0;
        while (i <= codeDonnée.BorneSup()) {
            // A day is the run of records up to the first one at hour 23, or up to the last
            // record; records are counted, not clock hours.
            int16_t froides = 0;
            for (;;) {
                if (températureMoyAir(i) < seuilFroid) froides = Suivant(froides);
                if (Heure(dateHeure(i)) == 23 || i == codeDonnée.BorneSup()) break;
                i = Suivant(i);
            }
            AjouterSingle(total, froides);

            outputCodeDonnée.RedimPreserve(f, j);
            outputLaDate.RedimPreserve(f, j);
            outputNbHresTempInf10Cumulé.RedimPreserve(f, j);
            const ChampsDate c = Décomposer(dateHeure(i));
            outputCodeDonnée(j) = codeDonnée(i);
            outputLaDate(j) = DateSérie(c.année, c.mois, c.jour);
            outputNbHresTempInf10Cumulé(j) = total;

            i = Suivant(i);
            j = Suivant(j);
        }
    });
}

namespace {
const EnregistrementClasse<clsÉchaudureSuperficiel> enregistrement{
    "clsÉchaudureSuperficiel", "superficial scald", [](Interface<clsÉchaudureSuperficiel>& i) {
        i.Présentation(Thème::Fruit, "échaudure superficielle")
            .Propriété("HeureDébutModèle", &clsÉchaudureSuperficiel::HeureDébutModèle)
            .Propriété("JourDébutModèle", &clsÉchaudureSuperficiel::JourDébutModèle)
            .Propriété("MoisDébutModèle", &clsÉchaudureSuperficiel::MoisDébutModèle)
            .Méthode("VimboÉchaudure", &clsÉchaudureSuperficiel::VimboÉchaudure,
                     {"codeDonnée", "dateHeure", "températureMoyAir", "outputCodeDonnée", "outputLaDate",
                      "outputNbHresTempInf10Cumulé"})
            .Méthode("StadesNoms", &clsÉchaudureSuperficiel::StadesNoms, {"langue", "strNoms"})
            .Méthode("StadesValeurs", &clsÉchaudureSuperficiel::StadesValeurs,
                     {"sngValeursMin", "sngValeursMax"});
    }};
}  // namespace

}  // namespace QEL_Vimbo10
