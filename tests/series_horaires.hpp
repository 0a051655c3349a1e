// Hourly test series: dateHeure with the three air temperatures, sharing one lower bound, made
// up hour by hour or taken from a station.
#pragma once

#include <functional>
#include <vector>

#include "frame/date.hpp"
#include "frame/tableau.hpp"
#include "saison_test.hpp"

namespace series_horaires {

using namespace QEL_Vimbo10;

struct Série {
    Tableau<Date> dateHeure;
    Tableau<float> max, min, moy;
};

// nbHeures hourly records from (année, mois, jour) at heureDébut, indices from borneInf; each
// record's temperatures come from the hour's rank k.
inline Série Horaire(int32_t borneInf, int année, int mois, int jour, int heureDébut, int nbHeures,
                     const std::function<float(int)>& moy, const std::function<float(int)>& max = nullptr,
                     const std::function<float(int)>& min = nullptr) {
    std::vector<Date> d;
    std::vector<float> tx, tn, tm;
    for (int k = 0; k < nbHeures; ++k) {
        const int h = heureDébut + k;
        d.push_back(DateHeure(année, mois, jour + h / 24, h % 24));
        tm.push_back(moy(k));
        tx.push_back(max ? max(k) : moy(k));
        tn.push_back(min ? min(k) : moy(k));
    }
    return {Tableau<Date>(borneInf, d), Tableau<float>(borneInf, tx), Tableau<float>(borneInf, tn),
            Tableau<float>(borneInf, tm)};
}

// Removes the records for which `enlever` holds (keeping the lower bound).
inline Série Sans(const Série& s, const std::function<bool(Date)>& enlever) {
    std::vector<Date> d;
    std::vector<float> tx, tn, tm;
    for (int64_t i = s.dateHeure.BorneInf(); i <= s.dateHeure.BorneSup(); ++i) {
        if (enlever(s.dateHeure(i))) continue;
        d.push_back(s.dateHeure(i));
        tx.push_back(s.max(i));
        tn.push_back(s.min(i));
        tm.push_back(s.moy(i));
    }
    const int32_t b = s.dateHeure.BorneInf();
    return {Tableau<Date>(b, d), Tableau<float>(b, tx), Tableau<float>(b, tn), Tableau<float>(b, tm)};
}

// The hourly rows of a station, indices from borneInf.
inline Série DeLaStation(const qel_saison::Station& s, int32_t borneInf) {
    return {saison_test::Dates(s, borneInf), saison_test::Colonne(s, "températureMaxAir", borneInf),
            saison_test::Colonne(s, "températureMinAir", borneInf),
            saison_test::Colonne(s, "températureMoyAir", borneInf)};
}

}  // namespace series_horaires
