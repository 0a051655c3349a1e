// Time per record of the fire blight risk, the plum curculio and the oriental fruit moth curves,
// on the bundled station season and on a 32,000-record series (the season's records repeated
// on a continuous time line), to show that each grows linearly with the series.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "saison/csv.hpp"
#include "saison/texte.hpp"
#include "fireblight/brulure_cougarblight.hpp"
#include "insects/charancon_prune.hpp"
#include "insects/tord_orient_qel.hpp"

using namespace QEL_Vimbo10;

namespace {

struct Horaires {
    std::vector<Date> dates;
    std::vector<float> max, min, moy;
};

// Hourly records of the bundled file from 1 March 2022 0 h on.
const Horaires& Station() {
    static const Horaires h = [] {
        const qel_saison::TableCSV t =
            qel_saison::LireFichierCSV(std::string(QEL_DONNEES) + "/NY_Ithaca_13_E-2022-hourly.csv");
        const auto col = [&](const char* n) { return static_cast<std::size_t>(t.Colonne(n)); };
        Horaires r;
        const Date début = DateHeure(2022, 3, 1, 0);
        for (const auto& l : t.lignes) {
            const Date d = *qel_saison::LireDate(l[col("dateHeure")]);
            if (d < début) continue;
            r.dates.push_back(d);
            r.max.push_back(std::stof(l[col("températureMaxAir")]));
            r.min.push_back(std::stof(l[col("températureMinAir")]));
            r.moy.push_back(std::stof(l[col("températureMoyAir")]));
        }
        return r;
    }();
    return h;
}

// n hourly records from 1 March 2022 0 h, with the temperatures of the station's first
// `saison` hours repeated.
struct SérieHoraire {
    Tableau<Date> dateHeure;
    Tableau<float> max, min, moy;
};
SérieHoraire Horaire(int n, int saison) {
    const Horaires& s = Station();
    std::vector<Date> d;
    std::vector<float> tx, tn, tm;
    for (int k = 0; k < n; ++k) {
        const auto r = static_cast<std::size_t>(k % saison);
        d.push_back(DateHeure(2022, 3, 1 + k / 24, k % 24));
        tx.push_back(s.max[r]);
        tn.push_back(s.min[r]);
        tm.push_back(s.moy[r]);
    }
    return {Tableau<Date>(0, d), Tableau<float>(0, tx), Tableau<float>(0, tn), Tableau<float>(0, tm)};
}

// Daily extremes of the station's calendar days from 1 March, `saison` days repeated to n.
void Journalier(int n, int saison, Tableau<float>& tMax, Tableau<float>& tMin) {
    const Horaires& s = Station();
    std::vector<float> jx, jn;
    for (std::size_t k = 0; k < s.dates.size(); k += 24) {
        float mx = -99, mn = 99;
        for (std::size_t h = k; h < k + 24 && h < s.dates.size(); ++h) {
            mx = std::max(mx, s.max[h]);
            mn = std::min(mn, s.min[h]);
        }
        jx.push_back(mx);
        jn.push_back(mn);
    }
    std::vector<float> tx, tn;
    for (int k = 0; k < n; ++k) {
        tx.push_back(jx[static_cast<std::size_t>(k % saison)]);
        tn.push_back(jn[static_cast<std::size_t>(k % saison)]);
    }
    tMax = Tableau<float>(0, tx);
    tMin = Tableau<float>(0, tn);
}

void ParEnregistrement(benchmark::State& state, int64_t n) {
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["par_enregistrement"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

constexpr int saisonBrulure = 122 * 24;    // 1 March to 30 June, hourly
constexpr int saisonCharançon = 245 * 24;  // 1 March to 31 October, hourly
constexpr int saisonTordeuse = 245;        // 1 March to 31 October, daily

// Fire blight with the pink-bud date derived (daily series and phenology model included).
void BM_BrulureDérivée(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    SérieHoraire s = Horaire(n, saisonBrulure);
    for (auto _ : state) {
        clsBrulureCougarblight m;
        if (!m.Class_Initialize().ok()) state.SkipWithError("creation failed");
        Tableau<float> risque;
        if (!m.VimboBrulureCougarblight(s.dateHeure, s.max, s.min, s.moy, risque).ok())
            state.SkipWithError("computation failed");
        benchmark::DoNotOptimize(risque);
    }
    ParEnregistrement(state, n);
}
BENCHMARK(BM_BrulureDérivée)->Arg(saisonBrulure)->Arg(32000);

// Fire blight with a given pink-bud date (10 May 2022).
void BM_BrulureDonnée(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    SérieHoraire s = Horaire(n, saisonBrulure);
    const Date rose = DateHeure(2022, 5, 10, 0);
    for (auto _ : state) {
        clsBrulureCougarblight m;
        if (!m.Class_Initialize().ok()) state.SkipWithError("creation failed");
        Tableau<float> risque;
        if (!m.VimboBrulureCougarblight(s.dateHeure, s.max, s.min, s.moy, risque, rose).ok())
            state.SkipWithError("computation failed");
        benchmark::DoNotOptimize(risque);
    }
    ParEnregistrement(state, n);
}
BENCHMARK(BM_BrulureDonnée)->Arg(saisonBrulure)->Arg(32000);

void BM_CharançonPrune(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    SérieHoraire s = Horaire(n, saisonCharançon);
    for (auto _ : state) {
        clsCharançonPrune m;
        Tableau<float> activité, ponte;
        if (!m.VimboCharançonPrune(s.dateHeure, s.max, s.min, s.moy, activité, ponte).ok())
            state.SkipWithError("computation failed");
        benchmark::DoNotOptimize(activité);
        benchmark::DoNotOptimize(ponte);
    }
    ParEnregistrement(state, n);
}
BENCHMARK(BM_CharançonPrune)->Arg(saisonCharançon)->Arg(32000);

void BM_TordOrientPêcherQel(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Tableau<float> tMax, tMin;
    Journalier(n, saisonTordeuse, tMax, tMin);
    for (auto _ : state) {
        clsTordOrientPêcherQel m;
        Tableau<float> g1, g2, g3;
        if (!m.VimboTordOrientPêcherQel(tMax, tMin, g1, g2, g3).ok())
            state.SkipWithError("computation failed");
        benchmark::DoNotOptimize(g1);
        benchmark::DoNotOptimize(g3);
    }
    ParEnregistrement(state, n);
}
BENCHMARK(BM_TordOrientPêcherQel)->Arg(saisonTordeuse)->Arg(32000);

}  // namespace

BENCHMARK_MAIN();
