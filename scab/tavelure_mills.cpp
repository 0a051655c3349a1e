#include "scab/tavelure_mills.hpp"

#include <bit>
#include <limits>

#include "frame/numerique.hpp"
#include "frame/registre.hpp"
#include "scab/commun.hpp"
#include "scab/mouillure.hpp"

namespace QEL_Vimbo10 {

namespace {
// The stage values are the levels the computation produces.
const std::vector<Stade> stadesMills{{"Léger", "Low", 1}, {"Moyen", "Intermediate", 2}, {"Élevé", "High", 3}};
}  // namespace

SeuilsMills SeuilsInfectionMills(float M) {
    const float Tc = M > 25 ? 25.0f : M;
    if (Tc < 1) return {999, 999, 999};
    if (Tc < 5) return {48, 999, 999};
    const double t = Tc;
    const double e = VersSingle(Exp(t)), r = VersSingle(Puissance(t, 0.5));
    SeuilsMills s{};
    s.D1 = VersSingle(96.8493 / r + ((0.3273 * t - 20.1963) + 7.2997e-11 * e) + 1104.0556 / e,
                      "Mills threshold");
    s.D2 =
        VersSingle(168.905 / r + ((0.7751 * t - 42.1051) + 7.6068e-11 * e) + 187.3514 / e, "Mills threshold");
    s.D3 = VersSingle(180.5861 / r + (1.4002e-10 * e + (0.6442 * t - 35.8542)) + 9198.8621 / e,
                      "Mills threshold");
    if (s.D1 < 9) s.D1 = 9;
    if (s.D2 < 12) s.D2 = 12;
    if (s.D3 < 18) s.D3 = 18;
    return s;
}

int16_t NiveauMills(int16_t N, const SeuilsMills& s) noexcept {
    const float H = N;
    if (H < s.D1) return 0;
    if (H < s.D2) return 1;
    if (H < s.D3) return 2;
    return 3;
}

clsTavelureMills::clsTavelureMills()
    : AvecStades(stadesMills), heureDébut_(-1), jourDébut_(0), moisDébut_(0) {}

namespace {

// The Mills scale tracks wetness periods by the same rule as the combined engine's first variant
// (RègleMouillure1: opened by rain, wet at rain or 85 %, dry spells of up to four hours counted
// when wetness resumes, closed at the fifth dry hour and graded up to the last wet hour). What
// it keeps differs: it counts whole hours. The rain hour that opens a period counts as one hour
// whatever minute the rain began, the period starts at that hour's time stamp, the duration is an
// Integer number of hours (graded against thresholds in hours) and the temperature sum is the
// plain sum of the hourly means. Its per-hour levels are not reset when a period closes: the dry
// hours before the closing one keep the period's level.
struct HeureMills {
    int64_t indice;
    Date dateHeure;
    float températureMoyAir, humiditéRelative, précipitations;
};
struct PériodeMills : CumulsMouillure<int16_t> {
    Date début{};  // time stamp of the rain hour that opened the period
};

void OuvrirPériode(PériodeMills& w, const HeureMills& h) {
    // a non-finite reading is an overflow, not a total
    const float ΣT = VersSingle(h.températureMoyAir, "temperature sum");
    const float ΣP = VersSingle(h.précipitations, "rainfall");
    // the period's start goes out as a Date: it must be one
    if (!DateValide(h.dateHeure))
        throw Erreur(err::argumentInvalide, "Invalid procedure call or argument: dateHeure(" +
                                                std::to_string(h.indice) +
                                                ") is not a date of the years 100 to 9999");
    w.Commencer(1, ΣT, ΣP);
    w.début = h.dateHeure;
}

}  // namespace

void clsTavelureMills::CalculTavelureMills(Tableau<std::string>& codeDonnée, Tableau<Date>& dateHeure,
                                           Tableau<float>& températureMoyAir,
                                           Tableau<float>& humiditéRelative, Tableau<float>& précipitations,
                                           bool détails) {
    intValeursInfection.Vider();
    strCodesDonnée.Vider();
    datDébutsInfection.Vider();
    intNbHeuresMouillure.Vider();
    sngTempMoy.Vider();
    sngPrécipTot.Vider();

    const int16_t f = PremierIndice(codeDonnée, "codeDonnée");
    int16_t i = f, j = f;
    if (f > codeDonnée.BorneSup()) return;
    // Room for every hour (or a few periods), so that no hour allocates.
    intValeursInfection.Commencer(f, détails ? 64 : codeDonnée.Taille());
    if (détails) {
        strCodesDonnée.Commencer(f, 64);
        datDébutsInfection.Commencer(f, 64);
        intNbHeuresMouillure.Commencer(f, 64);
        sngTempMoy.Commencer(f, 64);
        sngPrécipTot.Commencer(f, 64);
    }
    // The engine writes nothing the caller sees, so the inputs cannot change under it.
    const int64_t dernier = codeDonnée.BorneSup();
    const Lecture<std::string> codes(codeDonnée, "codeDonnée");
    const Lecture<Date> dates(dateHeure, "dateHeure");
    const Lecture<float> températures(températureMoyAir, "températureMoyAir"),
        humidités(humiditéRelative, "humiditéRelative"), pluies(précipitations, "précipitations");

    PériodeMills période;  // D hours up to the last wet hour, S and R their temperature and rain sums
    float M = 0;           // mean temperature, kept from hour to hour
    int16_t niveau = 0;    // level, kept from hour to hour
    // The thresholds of the last mean met: the graded sums stand still through the dry hours of a
    // period, and outside one the mean is 0, so that the same mean comes hour after hour.
    uint32_t dernierM = std::bit_cast<uint32_t>(std::numeric_limits<float>::quiet_NaN());
    SeuilsMills seuils{};

    // The fifth dry hour closes the period, graded as it was at the previous hour.
    const auto enregistrer = [&](const PériodeMills& w) {
        if (!détails || niveau < 1) return;
        strCodesDonnée.Ajouter(codes(i));  // the code of the closing hour
        datDébutsInfection.Ajouter(w.début);
        intNbHeuresMouillure.Ajouter(w.D);
        sngTempMoy.Ajouter(M);
        sngPrécipTot.Ajouter(w.R);
        intValeursInfection.Ajouter(niveau);
        j = Suivant(j);
    };

    while (i <= dernier) {
        const HeureMills h{i, dates(i), températures(i), humidités(i), pluies(i)};
        ÉtapeMouillure<RègleMouillure1>(période, h, enregistrer);

        const int16_t N = période.D;
        M = N > 0 ? VersSingle(static_cast<double>(période.S) / N, "mean temperature") : 0.0f;
        if (std::bit_cast<uint32_t>(M) != dernierM) {
            seuils = SeuilsInfectionMills(M);
            dernierM = std::bit_cast<uint32_t>(M);
        }
        niveau = NiveauMills(N, seuils);

        if (!détails) {
            intValeursInfection.Ajouter(niveau);
            j = Suivant(j);
        }
        i = Suivant(i);
    }
}

Statut clsTavelureMills::VimboTavelureMills(Tableau<std::string>& codeDonnée, Tableau<Date>& dateHeure,
                                            Tableau<float>& températureMoyAir,
                                            Tableau<float>& humiditéRelative, Tableau<float>& précipitations,
                                            Tableau<int16_t>& outputValeurInfection) {
    return Exécuter([&] {
        CalculTavelureMills(codeDonnée, dateHeure, températureMoyAir, humiditéRelative, précipitations,
                            false);
        if (intValeursInfection.Nombre() == 0) return;  // nothing stored: output as passed
        CopierListes(Copie{intValeursInfection, outputValeurInfection});
    });
}

Statut clsTavelureMills::VimboTavelureMillsDétailsPériodesInfection(
    Tableau<std::string>& codeDonnée, Tableau<Date>& dateHeure, Tableau<float>& températureMoyAir,
    Tableau<float>& humiditéRelative, Tableau<float>& précipitations, Tableau<std::string>& outputCodeDonnée,
    Tableau<Date>& outputDateHeureDébutInfection, Tableau<int16_t>& outputNbHeureMouillure,
    Tableau<float>& outputTempMoy, Tableau<float>& outputPrécipTot, Tableau<int16_t>& outputValeurInfection) {
    return Exécuter([&] {
        CalculTavelureMills(codeDonnée, dateHeure, températureMoyAir, humiditéRelative, précipitations, true);
        if (strCodesDonnée.Nombre() == 0) return;  // no period recorded: outputs as passed
        CopierListes(Copie{strCodesDonnée, outputCodeDonnée},
                     Copie{datDébutsInfection, outputDateHeureDébutInfection},
                     Copie{intNbHeuresMouillure, outputNbHeureMouillure}, Copie{sngTempMoy, outputTempMoy},
                     Copie{sngPrécipTot, outputPrécipTot}, Copie{intValeursInfection, outputValeurInfection});
    });
}

namespace {

const EnregistrementClasse<clsTavelureMills> enregistrement{
    "clsTavelureMills", "apple scab infection periods (Mills table)", [](Interface<clsTavelureMills>& i) {
        i.Présentation(Thème::Tavelure, "tavelure : périodes d'infection (table de Mills)")
            .Propriété("HeureDébutModèle", &clsTavelureMills::HeureDébutModèle)
            .Propriété("JourDébutModèle", &clsTavelureMills::JourDébutModèle)
            .Propriété("MoisDébutModèle", &clsTavelureMills::MoisDébutModèle)
            .Méthode("VimboTavelureMills", &clsTavelureMills::VimboTavelureMills,
                     {"codeDonnée", "dateHeure", "températureMoyAir", "humiditéRelative", "précipitations",
                      "outputValeurInfection"})
            .Méthode("VimboTavelureMillsDétailsPériodesInfection",
                     &clsTavelureMills::VimboTavelureMillsDétailsPériodesInfection,
                     {"codeDonnée", "dateHeure", "températureMoyAir", "humiditéRelative", "précipitations",
                      "outputCodeDonnée", "outputDateHeureDébutInfection", "outputNbHeureMouillure",
                      "outputTempMoy", "outputPrécipTot", "outputValeurInfection"})
            .Méthode("StadesNoms", &clsTavelureMills::StadesNoms, {"langue", "strNoms"})
            .Méthode("StadesValeurs", &clsTavelureMills::StadesValeurs, {"sngValeurs"});
    }};

}  // namespace

}  // namespace QEL_Vimbo10
