/*
 * Runs the combined scab model under either of two wetness-rule variants and returns the results
 * in one of two forms. Each public Vimbo call packs its seven input series, lets the engine of its
 * variant fill listes_, then copies out the lists of its output form. The four calls share that
 * one member, so a copy has to follow its own calculation on the same object, with the détails
 * flag matching the copy function. The static object at the end publishes the methods by name.
 */
#include "scab/tavelure_qel_vorp.hpp"

#include "frame/registre.hpp"
#include "scab/probit.hpp"

namespace QEL_Vimbo10 {

namespace {
// The stage values are the infection values at which each grade begins.
const std::vector<Stade> stadesQelVorp{
    {"Minimum", "Minimum", 1}, {"Léger", "Low", 2}, {"Moyen", "Intermediate", 3}, {"Élevé", "High", 4}};
}  // namespace

// The properties report hour 0 of 1 March as the start. These values are not passed to the engine,
// so changing them here alters what is reported and not what is calculated.
clsTavelureQelVorp::clsTavelureQelVorp()
    : AvecStades(stadesQelVorp), heureDébut_(0), jourDébut_(1), moisDébut_(3) {}

// The wetness rules are a template argument, so both variants run through CalculerTavelure and
// differ in the rule type alone. The probit helper starts fresh on each call, whereas listes_
// outlives the call and carries the results to the copy step.
void clsTavelureQelVorp::CalculTavelure(const EntréesTavelure& entrées, bool détails) {
    ProbitRapide probit;
    CalculerTavelure<RègleMouillure1>(entrées, détails, listes_, probit);
}

void clsTavelureQelVorp::CalculTavelure2(const EntréesTavelure& entrées, bool détails) {
    ProbitRapide probit;
    CalculerTavelure<RègleMouillure2>(entrées, détails, listes_, probit);
}

// Belongs after a calculation run with détails false, since it reads the lists of the per-hour
// form.
void clsTavelureQelVorp::copierParHeure(Tableau<float>& outputValeurInfection,
                                        Tableau<float>& outputAscosporesMaturesEtÉjectés,
                                        Tableau<float>& outputAscosporesÉjectés) const {
    if (listes_.sngValeursInfection.Nombre() == 0) return;  // nothing stored: outputs as passed
    // Each Copie ties one list to the output that receives it. The three outputs have the same
    // type, so a swapped pair would compile and mislabel the results.
    CopierListes(Copie{listes_.sngValeursInfection, outputValeurInfection},
                 Copie{listes_.sngAscosporesMaturesEtÉjectés, outputAscosporesMaturesEtÉjectés},
                 Copie{listes_.sngAscosporesÉjectés, outputAscosporesÉjectés});
}

// Belongs after a run with détails true. The infection value is the one list both forms deliver,
// so its count serves as the emptiness test here too; at zero the five outputs stay as passed.
void clsTavelureQelVorp::copierDétails(Tableau<Date>& outputDateHeureMinuteDébutInfection,
                                       Tableau<float>& outputNbHeureMouillure, Tableau<float>& outputTempMoy,
                                       Tableau<float>& outputPrécipTot,
                                       Tableau<float>& outputValeurInfection) const {
    if (listes_.sngValeursInfection.Nombre() == 0) return;
    CopierListes(Copie{listes_.datDébutsInfection, outputDateHeureMinuteDébutInfection},
                 Copie{listes_.sngNbHeuresMouillure, outputNbHeureMouillure},
                 Copie{listes_.sngTempMoy, outputTempMoy}, Copie{listes_.sngPrécipTot, outputPrécipTot},
                 Copie{listes_.sngValeursInfection, outputValeurInfection});
}

Statut clsTavelureQelVorp::VimboTavelureQelVorp(
    Tableau<Date>& dateHeure, Tableau<float>& températureMaxAir, Tableau<float>& températureMinAir,
    Tableau<float>& températureMoyAir, Tableau<float>& humiditéRelative, Tableau<float>& précipitations,
    Tableau<int16_t>& débutPluieHeureMinute, Tableau<float>& outputValeurInfection,
    Tableau<float>& outputAscosporesMaturesEtÉjectés, Tableau<float>& outputAscosporesÉjectés) {
    // Calculation and copy share one Exécuter block, so an exception from the engine skips the
    // copy and the outputs are not written.
    return Exécuter([&] {
        // The series are matched by position, and five of them are Tableau<float>: maximum,
        // minimum, mean, humidity and rain. Exchanging two would compile silently and feed the
        // engine the wrong data.
        CalculTavelure({dateHeure, températureMaxAir, températureMinAir, températureMoyAir, humiditéRelative,
                        précipitations, débutPluieHeureMinute},
                       false);
        copierParHeure(outputValeurInfection, outputAscosporesMaturesEtÉjectés, outputAscosporesÉjectés);
    });
}

Statut clsTavelureQelVorp::VimboTavelureQelVorp2(
    Tableau<Date>& dateHeure, Tableau<float>& températureMaxAir, Tableau<float>& températureMinAir,
    Tableau<float>& températureMoyAir, Tableau<float>& humiditéRelative, Tableau<float>& précipitations,
    Tableau<int16_t>& débutPluieHeureMinute, Tableau<float>& outputValeurInfection,
    Tableau<float>& outputAscosporesMaturesEtÉjectés, Tableau<float>& outputAscosporesÉjectés) {
    return Exécuter([&] {
        CalculTavelure2({dateHeure, températureMaxAir, températureMinAir, températureMoyAir, humiditéRelative,
                         précipitations, débutPluieHeureMinute},
                        false);
        copierParHeure(outputValeurInfection, outputAscosporesMaturesEtÉjectés, outputAscosporesÉjectés);
    });
}

Statut clsTavelureQelVorp::VimboTavelureQelVorpDétailsPériodesInfection(
    Tableau<Date>& dateHeure, Tableau<float>& températureMaxAir, Tableau<float>& températureMinAir,
    Tableau<float>& températureMoyAir, Tableau<float>& humiditéRelative, Tableau<float>& précipitations,
    Tableau<int16_t>& débutPluieHeureMinute, Tableau<Date>& outputDateHeureMinuteDébutInfection,
    Tableau<float>& outputNbHeureMouillure, Tableau<float>& outputTempMoy, Tableau<float>& outputPrécipTot,
    Tableau<float>& outputValeurInfection) {
    return Exécuter([&] {
        // True selects the details form that copierDétails reads next; flag and copy function have
        // to change together.
        CalculTavelure({dateHeure, températureMaxAir, températureMinAir, températureMoyAir, humiditéRelative,
                        précipitations, débutPluieHeureMinute},
                       true);
        copierDétails(outputDateHeureMinuteDébutInfection, outputNbHeureMouillure, outputTempMoy,
                      outputPrécipTot, outputValeurInfection);
    });
}

Statut clsTavelureQelVorp::VimboTavelureQelVorpDétailsPériodesInfection2(
    Tableau<Date>& dateHeure, Tableau<float>& températureMaxAir, Tableau<float>& températureMinAir,
    Tableau<float>& températureMoyAir, Tableau<float>& humiditéRelative, Tableau<float>& précipitations,
    Tableau<int16_t>& débutPluieHeureMinute, Tableau<Date>& outputDateHeureMinuteDébutInfection,
    Tableau<float>& outputNbHeureMouillure, Tableau<float>& outputTempMoy, Tableau<float>& outputPrécipTot,
    Tableau<float>& outputValeurInfection) {
    return Exécuter([&] {
        CalculTavelure2({dateHeure, températureMaxAir, températureMinAir, températureMoyAir, humiditéRelative,
                         précipitations, débutPluieHeureMinute},
                        true);
        copierDétails(outputDateHeureMinuteDébutInfection, outputNbHeureMouillure, outputTempMoy,
                      outputPrécipTot, outputValeurInfection);
    });
}

namespace {

// Names of the seven inputs common to the four model methods, in parameter order. The vector has
// to stay above enregistrement, because objects of one source file are initialised from top to
// bottom and the registration draws on it through avec.
const std::vector<NomParamètre> entrées{
    "dateHeure",        "températureMaxAir", "températureMinAir",    "températureMoyAir",
    "humiditéRelative", "précipitations",    "débutPluieHeureMinute"};

// Copies the inputs and appends the outputs, leaving entrées unchanged: three outputs give 10
// names and five give 12, as in the signatures.
std::vector<NomParamètre> avec(std::initializer_list<NomParamètre> sorties) {
    std::vector<NomParamètre> noms = entrées;
    noms.insert(noms.end(), sorties);
    return noms;
}

// The names are plain text that the compiler cannot check against the signatures, so adding or
// moving a parameter means editing its list too. StadesNoms and StadesValeurs are inherited from
// AvecStades and take no weather series, so they do without avec.
const EnregistrementClasse<clsTavelureQelVorp> enregistrement{
    "clsTavelureQelVorp", "apple scab infection engine", [](Interface<clsTavelureQelVorp>& i) {
        i.Présentation(Thème::Tavelure, "tavelure : modèle d'infection")
            .Propriété("HeureDébutModèle", &clsTavelureQelVorp::HeureDébutModèle)
            .Propriété("JourDébutModèle", &clsTavelureQelVorp::JourDébutModèle)
            .Propriété("MoisDébutModèle", &clsTavelureQelVorp::MoisDébutModèle)
            .Méthode("VimboTavelureQelVorp", &clsTavelureQelVorp::VimboTavelureQelVorp,
                     avec({"outputValeurInfection", "outputAscosporesMaturesEtÉjectés",
                           "outputAscosporesÉjectés"}))
            .Méthode("VimboTavelureQelVorp2", &clsTavelureQelVorp::VimboTavelureQelVorp2,
                     avec({"outputValeurInfection", "outputAscosporesMaturesEtÉjectés",
                           "outputAscosporesÉjectés"}))
            .Méthode("VimboTavelureQelVorpDétailsPériodesInfection",
                     &clsTavelureQelVorp::VimboTavelureQelVorpDétailsPériodesInfection,
                     avec({"outputDateHeureMinuteDébutInfection", "outputNbHeureMouillure", "outputTempMoy",
                           "outputPrécipTot", "outputValeurInfection"}))
            .Méthode("VimboTavelureQelVorpDétailsPériodesInfection2",
                     &clsTavelureQelVorp::VimboTavelureQelVorpDétailsPériodesInfection2,
                     avec({"outputDateHeureMinuteDébutInfection", "outputNbHeureMouillure", "outputTempMoy",
                           "outputPrécipTot", "outputValeurInfection"}))
            .Méthode("StadesNoms", &clsTavelureQelVorp::StadesNoms, {"langue", "strNoms"})
            .Méthode("StadesValeurs", &clsTavelureQelVorp::StadesValeurs, {"sngValeurs"});
    }};

}  // namespace

}  // namespace QEL_Vimbo10
