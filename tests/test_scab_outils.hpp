// What the scab tests share: an hourly series built hour by hour, a stand-in for the single-day
// degree-day calculator, the bundled station season, and bitwise comparison of Singles.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame/calculateurs.hpp"
#include "frame/composants.hpp"
#include "frame/date.hpp"
#include "frame/statut.hpp"
#include "frame/tableau.hpp"

namespace scab_test {

using namespace QEL_Vimbo10;

// An hourly series, one call per run of hours with the same values. Maximum and minimum default
// to the mean ± 5 °C; débutPluieHeureMinute defaults to the hour × 100 (no minute given).
struct SérieHoraire {
    Tableau<std::string> codeDonnée;
    Tableau<Date> dateHeure;
    Tableau<float> températureMaxAir, températureMinAir, températureMoyAir, humiditéRelative, précipitations;
    Tableau<int16_t> débutPluieHeureMinute;

    explicit SérieHoraire(Date début = DateHeure(2022, 5, 1), int32_t borneInf = 0);

    static constexpr int16_t minuteAuto = INT16_MIN;
    SérieHoraire& Heures(int n, float tMoy, float HR, float P, int16_t débutPluie = minuteAuto);
    SérieHoraire& Pluie(int n, float tMoy = 15, float mm = 1, int16_t débutPluie = minuteAuto) {
        return Heures(n, tMoy, 95, mm, débutPluie);
    }
    SérieHoraire& Sec(int n, float tMoy = 15, float HR = 50) { return Heures(n, tMoy, HR, 0); }
    // Extremes of the hours that follow (NaN: back to the mean ± 5).
    SérieHoraire& Extrêmes(float tMax, float tMin) {
        max_ = tMax;
        min_ = tMin;
        return *this;
    }

    int32_t Premier() const { return borneInf_; }
    int32_t Dernier() const { return borneInf_ + static_cast<int32_t>(dateHeure.Taille()) - 1; }
    int32_t Taille() const { return static_cast<int32_t>(dateHeure.Taille()); }

  private:
    int32_t borneInf_;
    Date prochaine_;
    float max_, min_;
};

// A stand-in for the single-day degree-day calculator: every operation goes to `comportement`
// with its slot number (3 CalculDegJour, 5 CalculDegJourBis, …), the call's rank from 1 and its
// arguments; the journal records calls, creations and releases.
struct JournalCalculateur {
    struct Appel {
        int slot;
        float tMax, tMin, seuilInf, seuilSup;
    };
    std::vector<Appel> appels;
    int créés = 0, libérés = 0;
};
using Comportement =
    std::function<Statut(int slot, int rang, float tMax, float tMin, float inf, float sup, float& dj)>;

// The sibling library's calculator behind a stand-in that records the calls.
Comportement CalculateurRéel();
// Fails with `numéro` at call number `rang` (the calls before it as the real calculator).
Comportement ÉchecAuRang(int rang, int32_t numéro);

// The stand-in's factory, for a SubstitutionComposant of CLSID_clsDegJourJournalier.
FabriqueComposant Factice(JournalCalculateur& journal, Comportement comportement);
// A factory whose creation fails with `numéro`.
FabriqueComposant Impossible(int32_t numéro);

// Puts the series' arrays at another lower bound, keeping their first n hours.
void Rebaser(SérieHoraire& s, int32_t borneInf, std::size_t n);

// The bundled station season, 1 March to 31 October 2022 (5,880 hours from index 0).
const SérieHoraire& SaisonIthaca();

inline bool MêmesBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace scab_test
