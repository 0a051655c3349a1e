/*
 * Sets the rows a season runs on by editing one Station in place. Préparer drives both steps:
 * CouperAu trims the rows after the as-of day or counts the hours missing before its end, then
 * JoindrePrévision appends the forecast rows later than the last one left. Dates, measurement
 * columns and data codes are parallel arrays indexed by row, so each step changes them by the same
 * offset. Both steps count on dates in ascending order, and leave their remarks in the station's
 * avertissements.
 */
#include "saison/prevision.hpp"

#include <algorithm>

#include "saison/csv.hpp"
#include "saison/releves.hpp"
#include "saison/texte.hpp"

namespace qel_saison {

using namespace QEL_Vimbo10;

// The exception leaves before anything is changed, so a station that fails here still has its
// rows.
void CouperAu(Station& s, Date jour, BaseHoraire base) {
    // n ends as the number of leading rows to keep, and also as the index of the first row past
    // the day.
    std::size_t n = 0;
    while (n < s.dateHeure.size() && JourDe(s.dateHeure[n], base) <= jour) ++n;
    if (n == 0)
        throw FauteStation(s, "no observation on or before " + TexteDate(jour).substr(0, 10) +
                                  ": the rows begin on " + TexteDate(s.dateHeure.front()).substr(0, 10));
    if (n == s.dateHeure.size()) {
        // an as-of day after the last observation: the hours up to its end are missing too
        const Date dernière = s.dateHeure.back();
        // The stamp the day's last row would carry: the day itself for daily rows, the next
        // midnight when hours are named by their end, 23:00 when named by their start.
        const Date fin = s.Journalière()                  ? jour
                         : base == BaseHoraire::FinDHeure ? DepuisLinéaire(VersLinéaire(jour) + 1)
                                                          : DepuisLinéaire(VersLinéaire(jour) + 23.0 / 24);
        const int64_t pas = int64_t{s.pas} * 60;
        // Whole steps still missing. With hourly rows named by their start and a last row at
        // 20:00, 23:00 less 20:00 gives 10800 / 3600 = 3; named by their end, the same row gives
        // 4.
        const int64_t manquantes = (Secondes(fin) - Secondes(dernière)) / pas;
        if (manquantes <= 0) return;
        // Kept apart from the gaps between rows, since no later row shows this one; the report's
        // qualité adds it to its total.
        s.manquantesAprès = static_cast<std::size_t>(manquantes);
        const std::string n = std::to_string(manquantes), j = TexteDate(jour).substr(0, 10),
                          d = TexteDate(dernière).substr(0, s.Journalière() ? 10 : 16);
        s.avertissements.push_back(
            {n + (s.Journalière() ? " jour(s) manquant(s)" : " heure(s) manquante(s)") +
                 " après la dernière observation (" + d + ") jusqu'à la fin du " + j + ", jour du rapport",
             n + " missing " + (s.Journalière() ? "day" : "hour") + "(s) after the last observation (" + d +
                 ") to the end of " + j + ", the day the report is as of"});
        return;
    }
    s.dateHeure.resize(n);
    for (auto& [nom, v] : s.mesures) v.resize(n);
    s.codeDonnée.resize(n);
    // the gaps told are those up to the as-of day
    NoterLesTrous(s, base);
}

void JoindrePrévision(Station& s, const Station& p) {
    const Date dernière = s.dateHeure.back();
    const auto début = std::upper_bound(p.dateHeure.begin(), p.dateHeure.end(), dernière);
    // The iterator becomes an index because the columns and codes must skip the same rows. With a
    // last observation at 14:00 and a forecast from 12:00, k is 3 and 15:00 is the first row
    // joined.
    const auto k = static_cast<std::size_t>(début - p.dateHeure.begin());
    if (k == p.dateHeure.size())
        throw FauteStation(p, "the forecast has no hour after the last observation, " + TexteDate(dernière));
    if (k > 0)
        s.avertissements.push_back(
            {std::to_string(k) + " heure(s) de prévision jusqu'à la dernière observation (" +
                 TexteDate(dernière).substr(0, 16) + ") écartée(s)",
             std::to_string(k) + " forecast hour(s) at or before the last observation (" +
                 TexteDate(dernière).substr(0, 16) + ") dropped"});
    // A quantity the forecast lacks stays for the observed hours (its column then ends with
    // them): the models that need it run up to the last observation.
    for (const auto& [nom, v] : s.mesures)
        if (!p.A(nom))
            s.avertissements.push_back(
                {nom + " : absente de la prévision ; les modèles qui la lisent s'arrêtent à la dernière "
                       "observation",
                 nom + ": not in the forecast; the models that read it stop at the last observation"});
    if (p.débutPluieSupposé && !s.débutPluieSupposé && s.A("débutPluieHeureMinute"))
        s.avertissements.push_back(
            {"prévision sans début de la pluie : pris au milieu de chaque heure prévue",
             "forecast without rain start: taken as mid-hour in each forecast hour"});
    // Read before the insertion below: it is the last moment the size equals the number of
    // observed rows, hence the index of the first forecast row.
    const std::size_t n = s.dateHeure.size();
    s.premièrePrévue = n;
    s.dateHeure.insert(s.dateHeure.end(), début, p.dateHeure.end());
    for (auto& [nom, v] : s.mesures) {
        // The column stays shorter than dateHeure, so a reader must check its own length before
        // indexing it by row. Columns that the forecast alone has are not added.
        if (!p.A(nom)) continue;
        const auto& w = p.mesures.at(nom);
        v.insert(v.end(), w.begin() + static_cast<std::ptrdiff_t>(k), w.end());
    }
    s.codeDonnée.insert(s.codeDonnée.end(), p.codeDonnée.begin() + static_cast<std::ptrdiff_t>(k),
                        p.codeDonnée.end());
    s.aCodeDonnée = s.aCodeDonnée || p.aCodeDonnée;
    // Linear dates count days, hence the 24. From 17:00 to 21:00 the gap is 4 hours, rounded and
    // less one: 3 missing. The 1.5 limit lets the normal one-hour step pass despite rounding.
    const double écart = (VersLinéaire(s.dateHeure[n]) - VersLinéaire(dernière)) * 24;
    if (écart > 1.5)
        s.avertissements.push_back(
            {std::to_string(static_cast<long long>(écart + 0.5) - 1) +
                 " heure(s) manquante(s) entre la dernière observation et la prévision",
             std::to_string(static_cast<long long>(écart + 0.5) - 1) +
                 " missing hour(s) between the last observation and the forecast"});
}

// The cut must come first: after the join, CouperAu would count forecast rows as observations and
// trim those past the day.
void Préparer(Station& s, const Station* prévision, const OptionsSaison& opt) {
    if (opt.aujourdhui) CouperAu(s, *opt.aujourdhui, opt.base);
    if (prévision) JoindrePrévision(s, *prévision);
}

}  // namespace qel_saison
