#include "fireblight/brulure_cougarblight.hpp"

#include <algorithm>
#include <cmath>

#include "frame/calendrier.hpp"
#include "frame/numerique.hpp"
#include "frame/registre.hpp"
#include "insects/degre_jour.hpp"

namespace QEL_Vimbo10 {

// Temperatures of the degree-hour table: 10 to 40 °C in steps of 0.5, then 45 °C.
const clsBrulureCougarblight::TableDegHeures clsBrulureCougarblight::sngTempDegHeures = [] {
    TableDegHeures t{};
    for (int16_t i = 0; i <= 60; ++i) t[static_cast<std::size_t>(i)] = 10.0f + 0.5f * static_cast<float>(i);
    t[61] = 45.0f;
    return t;
}();

// Heat units of one hour at those temperatures: from 0 at 10 °C up to a plateau of 52 at
// 31.5–32 °C, back to 0 at 35.5 °C, and negative from 38 °C on (very hot hours subtract).
const clsBrulureCougarblight::TableDegHeures clsBrulureCougarblight::sngDegHeures{
    0.0f,   0.05f, 0.1f,  0.15f, 0.2f,  0.22f, 0.25f, 0.3f,   0.35f,  0.4f,    // 10.0 – 14.5 °C
    0.45f,  0.5f,  0.6f,  0.7f,  0.9f,  1.0f,  1.12f, 1.25f,  1.6f,   2.1f,    // 15.0 – 19.5 °C
    2.7f,   3.2f,  3.9f,  4.75f, 5.6f,  7.0f,  8.9f,  11.5f,  14.3f,  17.1f,   // 20.0 – 24.5 °C
    20.3f,  23.0f, 26.0f, 29.0f, 32.0f, 34.5f, 37.5f, 40.5f,  44.0f,  46.5f,   // 25.0 – 29.5 °C
    48.2f,  50.0f, 51.0f, 52.0f, 52.0f, 51.0f, 50.0f, 45.0f,  35.0f,  20.0f,   // 30.0 – 34.5 °C
    10.0f,  0.0f,  0.0f,  0.0f,  0.0f,  0.0f,  -5.0f, -10.0f, -20.0f, -30.0f,  // 35.0 – 39.5 °C
    -50.0f, -80.0f};                                                           // 40.0, 45.0 °C

clsBrulureCougarblight::clsBrulureCougarblight() : scénarios_(Scénarios()) {}

Statut clsBrulureCougarblight::Class_Initialize() {
    return Exécuter([&] {
        // The season starts with the McIntosh bud-stage model's own start.
        const clsPhénoMcIntoshDJ phéno;
        JourDébutModèle_ = phéno.JourDébutModèle();
        MoisDébutModèle_ = phéno.MoisDébutModèle();
    });
}

namespace {
// The calendar day of d at midnight, d's time of day taken to the nearest second as in its fields.
Date JourCivil(Date d) {
    const ChampsDate c = Décomposer(d);
    return DateSérie(c.année, c.mois, c.jour);
}
}  // namespace

int16_t clsBrulureCougarblight::DonnéesJournalières(const Tableau<Date>& dateHeure,
                                                    const Tableau<float>& températureMaxAir,
                                                    const Tableau<float>& températureMinAir,
                                                    Tableau<Date>& datesJour, Tableau<float>& maxJour,
                                                    Tableau<float>& minJour) {
    const int16_t inf = VersEntier(dateHeure.BorneInf());
    const double premier = VersLinéaire(JourCivil(dateHeure(inf)));
    const double dernier = VersLinéaire(JourCivil(dateHeure(dateHeure.BorneSup())));
    // A day counter: the span must fit in a 16-bit index (error 6 otherwise).
    const int16_t n = VersEntier(static_cast<int64_t>(dernier - premier) + 1);
    if (n < 1)
        throw Erreur(err::indiceHorsLimites,
                     "Subscript out of range: the last record of dateHeure is on a day before the first");
    datesJour.Redim(0, n - 1);
    maxJour.Redim(0, n - 1);
    minJour.Redim(0, n - 1);

    int16_t j = 0;
    float maximum = -99.0f, minimum = 99.0f;
    for (int16_t i = inf; i <= dateHeure.BorneSup(); i = Suivant(i)) {
        if (températureMaxAir(i) > maximum) maximum = températureMaxAir(i);
        if (températureMinAir(i) < minimum) minimum = températureMinAir(i);
        if (Heure(dateHeure(i)) == 23 || i == dateHeure.BorneSup()) {
            datesJour(j) = JourCivil(dateHeure(i));
            maxJour(j) = maximum;
            minJour(j) = minimum;
            j = Suivant(j);
            maximum = -99.0f;
            minimum = 99.0f;
        }
    }
    return j;
}

void clsBrulureCougarblight::InterpolationLinéaire(float x1, float y1, float x2, float y2, float x,
                                                   float& y) {
    const float pente = VersSingle(Diviser(double{y2} - y1, double{x2} - x1), "slope");
    const float ordonnée = VersSingle(double{y1} - double{pente} * x1, "intercept");
    y = VersSingle(double{pente} * x + ordonnée, "interpolated degree-hours");
}

float clsBrulureCougarblight::DegHeures(float t) {
    if (t < sngTempDegHeures.front() || t > sngTempDegHeures.back()) return 0.0f;  // both ends looked up
    if (std::isnan(t))
        throw Erreur(err::argumentInvalide,
                     "Invalid procedure call or argument: mean temperature is not a number");
    // j: the first row, upward from 0, whose temperature is not below t (the table increases
    // strictly, so a binary search finds the same row); the row at or below t, downward from j,
    // is then j itself when t is a table temperature, and otherwise j − 1.
    const auto rangée = std::lower_bound(sngTempDegHeures.begin(), sngTempDegHeures.end(), t);
    const auto j = static_cast<std::size_t>(rangée - sngTempDegHeures.begin());
    if (sngTempDegHeures[j] == t) return sngDegHeures[j];
    const std::size_t k = j - 1;
    float y = 0;
    InterpolationLinéaire(sngTempDegHeures[k], sngDegHeures[k], sngTempDegHeures[j], sngDegHeures[j], t, y);
    return y;
}

Date clsBrulureCougarblight::DateBoutonRoseDérivée(const Tableau<Date>& dateHeure,
                                                   const Tableau<float>& températureMaxAir,
                                                   const Tableau<float>& températureMinAir) {
    Tableau<Date> datesJour;
    Tableau<float> maxJour, minJour, degJourCumul;
    const int16_t nbJoursÉcrits =
        DonnéesJournalières(dateHeure, températureMaxAir, températureMinAir, datesJour, maxJour, minJour);
    {
        clsPhénoMcIntoshDJ phéno;
        Vérifier(phéno.VimboPhénoMcIntoshDJ(maxJour, minJour, degJourCumul));
    }
    for (int16_t i = VersEntier(degJourCumul.BorneInf()); i <= degJourCumul.BorneSup(); i = Suivant(i))
        if (degJourCumul(i) >= degJourBoutonRose) return datesJour(i);
    // Never reached: one month after the last day of the series, so that no hour gets a risk
    // value. The last day is the last entry written: when the series has a gap (a calendar day
    // without any record, or a day without its hour-23 record merged into the next) the entries
    // after it stay unfilled, and their zero date would put the fallback in January 1900,
    // before every observation.
    return AjoutDate("m", 1, datesJour(nbJoursÉcrits - 1));
}

Statut clsBrulureCougarblight::VimboBrulureCougarblight(
    Tableau<Date>& dateHeure, Tableau<float>& températureMaxAir, Tableau<float>& températureMinAir,
    Tableau<float>& températureMoyAir, Tableau<float>& outputValeurRisque, Date dateBoutonRose) {
    return Exécuter([&] {
        const Date boutonRose = dateBoutonRose.valeur != 0.0
                                    ? dateBoutonRose
                                    : DateBoutonRoseDérivée(dateHeure, températureMaxAir, températureMinAir);
        // The window fills from four days (96 hours) before the pink-bud date.
        const Date débutCumul = AjoutDate("d", -4, boutonRose);

        // The last 96 heat units, slots 1 to 96, and their total, kept up to date as each hour
        // replaces the oldest one.
        std::array<float, nbHeuresFenêtre + 1> anneau{};
        int16_t position = 0;
        float total = 0.0f;

        const int16_t inf = VersEntier(dateHeure.BorneInf());
        for (int16_t i = inf; i <= dateHeure.BorneSup(); i = Suivant(i)) {
            const Date heure = dateHeure(i);
            if (heure < débutCumul) {
                outputValeurRisque.RedimPreserve(inf, i);
                outputValeurRisque(i) = 0.0f;
                continue;
            }
            const float h = DegHeures(températureMoyAir(i));
            position = position == nbHeuresFenêtre ? int16_t{1} : static_cast<int16_t>(position + 1);
            total = VersSingle(double{total} - anneau[static_cast<std::size_t>(position)], "risk total");
            anneau[static_cast<std::size_t>(position)] = h;
            total = VersSingle(double{anneau[static_cast<std::size_t>(position)]} + total, "risk total");
            outputValeurRisque.RedimPreserve(inf, i);
            outputValeurRisque(i) = heure < boutonRose ? 0.0f : std::min(total, risqueMax);
        }
    });
}

namespace {
const EnregistrementClasse<clsBrulureCougarblight> enregistrement{
    "clsBrulureCougarblight", "fire blight risk in degree-hours", [](Interface<clsBrulureCougarblight>& i) {
        i.Présentation(Thème::FeuBactérien, "feu bactérien : risque en degrés-heures")
            .Propriété("HeureDébutModèle", &clsBrulureCougarblight::HeureDébutModèle)
            .Propriété("HeureFinModèle", &clsBrulureCougarblight::HeureFinModèle)
            .Propriété("JourDébutModèle", &clsBrulureCougarblight::JourDébutModèle)
            .Propriété("JourFinModèle", &clsBrulureCougarblight::JourFinModèle)
            .Propriété("MoisDébutModèle", &clsBrulureCougarblight::MoisDébutModèle)
            .Propriété("MoisFinModèle", &clsBrulureCougarblight::MoisFinModèle)
            .Méthode("VimboBrulureCougarblight", &clsBrulureCougarblight::VimboBrulureCougarblight,
                     {"dateHeure", "températureMaxAir", "températureMinAir", "températureMoyAir",
                      "outputValeurRisque", Optionnel("dateBoutonRose", Valeur(Date{}))})
            .Méthode("StadesNoms", &clsBrulureCougarblight::StadesNoms, {"langue", "noScénario", "strNoms"})
            .Méthode("StadesValeurs", &clsBrulureCougarblight::StadesValeurs,
                     {"noScénario", "sngValeursMin", "sngValeursMax"});
    }};
}  // namespace

}  // namespace QEL_Vimbo10
