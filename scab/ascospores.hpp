// Ascospore maturation and ejection, hour by hour, as the combined scab engine runs it before
// its wetness step.
//
// Maturation waits for 58 degree-days (base 6 °C, upper threshold 40 °C) from the days of the
// series, each day's extremes handed to the single-day degree-day calculator at its hour 23.
// From the next hour on the degree-days run hourly (base 0 °C: mean temperature / 24), and
// the cumulative percentage of mature ascospores is the probit DD · 0.01 + 2.51 turned into a
// percentage. Mature ascospores wait in a pool; a rain hour ejects 55 % of it, and the five
// following hours without rain eject 25, 10, 5, 3 and 2 % of what remains.
#pragma once

#include <array>
#include <cstdint>

#include "frame/calculateurs.hpp"
#include "frame/date.hpp"
#include "frame/numerique.hpp"
#include "scab/commun.hpp"

namespace QEL_Vimbo10 {

class Ascospores {
  public:
    // Percentage of the pool ejected at the n-th hour of a rain sequence, n = 1 to 6.
    static constexpr std::array<int16_t, 6> intTauxÉjection{55, 25, 10, 5, 3, 2};
    static constexpr float seuilDegJour = 58.0f;

    // One hour. dateHeure is read for its hour of day only while maturation waits.
    template <class Probit>
    void Heure(Date dateHeure, float tMax, float tMin, float tMoy, float précipitations,
               _clsDegJourJournalier& calculateur, Probit& probitEnPourcentage) {
        if (!maturationCommencée_) {
            const int32_t heure = QEL_Vimbo10::Heure(dateHeure);
            if (heure == 0) {
                jourMax_ = -99;
                jourMin_ = 99;
            }
            if (tMax > jourMax_) jourMax_ = tMax;
            if (tMin < jourMin_) jourMin_ = tMin;
            if (heure == 23) {
                float d = 0;
                Vérifier(calculateur.CalculDegJour(jourMax_, jourMin_, 6, 40, d));
                AjouterSingle(DD_, d);
                if (DD_ >= seuilDegJour) {
                    maturationCommencée_ = true;
                    DD_ = VersSingle(static_cast<double>(DD_) -
                                     seuilDegJour);  // the excess starts the hourly sum
                }
            }
            return;
        }
        if (tMoy > 0)
            DD_ = VersSingle(static_cast<double>(DD_) + static_cast<double>(tMoy) / 24, "degree-days");
        probit_ = VersSingle(static_cast<double>(DD_) * 0.01 + 2.51, "probit");
        const float p = probitEnPourcentage(probit_);
        incrément_ = VersSingle(static_cast<double>(p) - mature_);
        mature_ = p;
        rang_ = EstHeurePluie(précipitations) ? int16_t{1} : Suivant(rang_);
        // The pool here is the pool before this hour's increment.
        float éjectéMaintenant = 0;
        if (rang_ >= 1 && rang_ <= 6) {
            const float taux =
                static_cast<float>(intTauxÉjection[static_cast<std::size_t>(rang_ - 1)]) / 100.0f;
            éjectéMaintenant = VersSingle(static_cast<double>(taux) * réserve_);
        }
        réserve_ = VersSingle(static_cast<double>(incrément_) + réserve_ - éjectéMaintenant, "pool");
        éjectés_ = VersSingle(static_cast<double>(éjectés_) + éjectéMaintenant, "ejected");
    }

    // Cumulative percentage matured, ejected or not: pool + ejected.
    float MaturesEtÉjectés() const { return VersSingle(static_cast<double>(réserve_) + éjectés_); }
    float Éjectés() const noexcept { return éjectés_; }

    bool MaturationCommencée() const noexcept { return maturationCommencée_; }
    float DegJour() const noexcept { return DD_; }
    float Mature() const noexcept { return mature_; }
    float Réserve() const noexcept { return réserve_; }
    int16_t RangHeurePluie() const noexcept { return rang_; }

  private:
    bool maturationCommencée_ = false;
    float jourMax_ = -99, jourMin_ = 99;
    float DD_ = 0;
    float probit_ = 0;
    float mature_ = 0;     // after the previous hour
    float incrément_ = 0;  // matured during the hour
    int16_t rang_ = 0;     // 1 at a rain hour, then 2, 3, … at each hour without rain
    float réserve_ = 0;    // matured and not yet ejected
    float éjectés_ = 0;    // cumulative
};

}  // namespace QEL_Vimbo10
