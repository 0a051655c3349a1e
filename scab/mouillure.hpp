// Leaf-wetness periods and their infection value, hour by hour, as the combined scab engine runs
// them after its ascospore step. The Mills scale tracks its periods by the same wetness step and
// the first rule set, with durations in whole hours and a grading of its own.
//
// A period opens at a rain hour (≥ 0.1 mm), its start taken to the minute from the minute at
// which rain began (or the middle of the hour when no minute is given), so that its first hour
// counts for the fraction of the hour that was wet and every later hour for one. It goes on
// while the foliage stays wet and closes after a run of dry hours. Two rule sets say what is
// wet inside a period, whether dry hours count and how long a dry spell may last; they are the
// only difference between the engine's two variants (RègleMouillure1, RègleMouillure2). Every
// hour the period so far is graded: its time-weighted mean temperature gives four wetness
// durations (minimum, light, moderate, severe infection), between which the graded duration
// places a continuous infection value from 0 to 4.
#pragma once

#include <bit>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "frame/date.hpp"
#include "frame/numerique.hpp"
#include "scab/commun.hpp"

namespace QEL_Vimbo10 {

// The inputs of one hour that the wetness step reads.
struct HeureMouillure {
    int64_t indice;
    Date dateHeure;
    float températureMoyAir, humiditéRelative, précipitations;
    int16_t débutPluieHeureMinute;
};

// The running and graded values of an open wetness period, which every tracker of the wetness
// rule keeps. Heures is the type of its durations: Single hours, the first one to the minute, in
// the combined engine; a whole number of hours (Integer) on the Mills scale.
template <class Heures>
struct CumulsMouillure {
    int16_t état = 0;          // 0 = no period open, 1 = a period is open
    int16_t heuresSèches = 0;  // consecutive dry hours inside the open period
    Heures d = 0;              // running duration, hours
    float Σ = 0;               // running temperature(-time) sum, °C·h
    float p = 0;               // running rainfall, mm
    Heures D = 0;              // graded duration: up to the last wet hour
    float S = 0, R = 0;        // graded temperature sum and rainfall

    // A period opens with its first hour's duration, temperature sum and rain, all graded.
    void Commencer(Heures durée, float somme, float pluie) noexcept {
        état = 1;
        heuresSèches = 0;
        d = durée;
        Σ = somme;
        p = pluie;
        Figer();
    }
    // The values that grade the period: the period so far.
    void Figer() noexcept {
        D = d;
        S = Σ;
        R = p;
    }
    // One more hour in the period: its duration of one hour, its temperature and its rain.
    void CompterHeure(float températureMoyAir, float précipitations) {
        if constexpr (std::is_integral_v<Heures>)
            d = Suivant(d);  // a 16-bit hour count: a period of 32768 hours is an overflow
        else
            d = VersSingle(static_cast<double>(d) + 1, "duration");
        AjouterSingle(Σ, températureMoyAir);
        AjouterSingle(p, précipitations);
    }
    // No period: every value back to 0.
    void RemettreÀZéro() noexcept {
        d = D = 0;
        Σ = p = S = R = 0;
    }
};

// Working values of the combined engine's tracker, kept from hour to hour within one engine call.
struct PériodeMouillure : CumulsMouillure<float> {
    Date début{};        // start of the open period, to the minute; the zero date when none is open
    float M = 0;         // mean temperature of the period, °C
    float V = 0;         // infection value, 0 to 4
    int16_t humide = 0;  // variant 2: wet flag
};

// Opens a period at the rain hour h. The start is the middle of the hour when débutPluieHeureMinute
// is the hour's own hour × 100, else the minute part m of it (remainder by 100) minutes into the
// hour before the time stamp: dateHeure + (m − 60) minutes. A minute part outside 0 to 59
// (negatives included) would give a first hour shorter than nothing or longer than an hour, and
// so a wrong infection value: it is error 5, naming the index and the value.
void OuvrirPériode(PériodeMouillure& w, const HeureMouillure& h);

// Closes the period: no period, every value back to 0, the start to the zero date.
void FermerPériode(PériodeMouillure& w);
// A tracker that keeps nothing beyond the running and graded values.
template <class Heures>
void FermerPériode(CumulsMouillure<Heures>& w) noexcept {
    w.état = 0;
    w.RemettreÀZéro();
}

// A wet hour inside the open period: one more hour, its temperature and rain, all graded.
template <class Heures, class Heure>
void HeureHumide(CumulsMouillure<Heures>& w, const Heure& h) {
    w.heuresSèches = 0;
    w.CompterHeure(h.températureMoyAir, h.précipitations);
    w.Figer();
}

// Nothing to do when a period closes.
struct SansEffet {
    template <class Période>
    void operator()(const Période&) const noexcept {}
};

// The wetness step: a period opens only at a rain hour (humidity alone never opens one), and the
// hours of an open period go to the wetness rule, which says whether the period closes. The
// period type says how its first hour counts (OuvrirPériode) and what closing clears
// (FermerPériode); àLaFermeture sees the period as it closes, graded up to its last wet hour,
// before it is cleared. True when the period closed at this hour.
template <class Règle, class Période, class Heure, class ÀLaFermeture = SansEffet>
bool ÉtapeMouillure(Période& w, const Heure& h, ÀLaFermeture&& àLaFermeture = {}) {
    if (w.état == 0) {
        if (EstHeurePluie(h.précipitations)) {
            OuvrirPériode(w, h);
            Règle::ÀLOuverture(w);
        } else {
            w.RemettreÀZéro();
        }
        return false;
    }
    if (!Règle::HeureDansPériode(w, h)) return false;
    àLaFermeture(std::as_const(w));
    FermerPériode(w);
    return true;
}

// Variant 1, and the Mills scale: wet at rain or 85 % humidity; a dry spell of up to four hours
// counts in the period if wetness resumes; the fifth dry hour in a row closes it, graded up to
// its last wet hour.
struct RègleMouillure1 {
    static constexpr int16_t heuresSèchesFermeture = 5;
    static constexpr int16_t enregistrementsRemisÀZéro = 4;  // the dry hours before the closing one
    template <class Période>
    static void ÀLOuverture(Période&) noexcept {}
    template <class Heures, class Heure>
    static bool HeureDansPériode(CumulsMouillure<Heures>& w, const Heure& h) {
        if (EstHeurePluie(h.précipitations) || h.humiditéRelative >= 85) {
            HeureHumide(w, h);
            return false;
        }
        w.heuresSèches = Suivant(w.heuresSèches);
        if (w.heuresSèches == 1) w.Figer();  // the period up to its last wet hour
        if (w.heuresSèches >= heuresSèchesFermeture) return true;
        w.CompterHeure(h.températureMoyAir, h.précipitations);  // counted, should wetness resume
        return false;
    }
};

// Variant 2: wet at rain or 90 % humidity, and above 85 % while no dry hour has broken the
// wetness since; dry hours never count; the twentieth dry hour in a row closes the period.
struct RègleMouillure2 {
    static constexpr int16_t heuresSèchesFermeture = 20;
    static constexpr int16_t enregistrementsRemisÀZéro = 19;
    static void ÀLOuverture(PériodeMouillure& w) noexcept { w.humide = 1; }
    static bool HeureDansPériode(PériodeMouillure& w, const HeureMouillure& h);
};

// The four wetness durations at the graded temperature T (°C, held at 25 at most), hours.
struct DuréesInfection {
    float L1, L2, L3, L4;  // minimum, light, moderate, severe
};
DuréesInfection Durées(float T);

// The infection value of a graded duration D against the durations L.
float ValeurInfection(float D, const DuréesInfection& L);

// The grading step: M from S / D, then V.
void CoterPériode(PériodeMouillure& w);

// The grading step of an engine call, which keeps the last grading of an open period: through
// the dry hours of a period the graded D and S stand still, and M and V, which follow from them
// alone, are those of the hour before.
class Cotation {
  public:
    void operator()(PériodeMouillure& w) {
        const uint32_t D = std::bit_cast<uint32_t>(w.D), S = std::bit_cast<uint32_t>(w.S);
        if (w.D > 0 && D == D_ && S == S_) {
            w.M = M_;
            w.V = V_;
            return;
        }
        CoterPériode(w);
        if (w.D > 0) {
            D_ = D;
            S_ = S;
            M_ = w.M;
            V_ = w.V;
        }
    }

  private:
    uint32_t D_ = 0, S_ = 0;  // D = 0 is never kept: nothing is kept at first
    float M_ = 0, V_ = 0;
};

}  // namespace QEL_Vimbo10
