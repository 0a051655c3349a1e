// The degree-day family and the codling moth percentages on the bundled season (1 March to
// 31 October, 245 days) and on a 32,000-day series: the cost per day should not depend on the
// length of the series.
#include "insects/degre_jour.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "saison/csv.hpp"
#include "saison/texte.hpp"
#include "insects/carpocapse_pct.hpp"

using namespace QEL_Vimbo10;

namespace {

// The two vectors are parallel: index i is the same day in both, so anything added to one must be
// added to the other.
struct Séries {
    std::vector<float> max, min;
};

// Daily extremes of the bundled station from 1 March to 31 October (calendar days of the
// timestamps as written).
const Séries& saison() {
    // The static is built on the first call and shared afterwards, so the CSV file is read once
    // for all the benchmarks here.
    static const Séries s = [] {
        const auto t = qel_saison::LireFichierCSV(std::string(QEL_DONNEES) + "/NY_Ithaca_13_E-2022-hourly.csv");
        const long cd = t.Colonne("dateHeure"), cx = t.Colonne("températureMaxAir"),
                   cn = t.Colonne("températureMinAir");
        // The key is the ISO day text, whose alphabetical order is date order; the loop that fills
        // the vectors relies on this to give consecutive days.
        std::map<std::string, std::pair<float, float>> jours;
        for (const auto& l : t.lignes) {
            const std::string jour = l[static_cast<std::size_t>(cd)].substr(0, 10);
            // Both bounds are kept, because the text compared holds the day alone: 23 h on 31
            // October still compares equal to the upper bound.
            if (jour < "2022-03-01" || jour > "2022-10-31") continue;
            // The starting extremes go in only when the day is new; a later hour finds the
            // existing pair. They lie outside the expected temperatures so that the first reading
            // replaces both: maxima of 3, 7 and 5 take the first field from -99 to 3, then 7,
            // where it stays.
            auto [it, nouveau] = jours.try_emplace(jour, -99.f, 99.f);
            it->second.first = std::max(it->second.first, std::stof(l[static_cast<std::size_t>(cx)]));
            it->second.second = std::min(it->second.second, std::stof(l[static_cast<std::size_t>(cn)]));
        }
        Séries r;
        for (const auto& [j, v] : jours) r.max.push_back(v.first), r.min.push_back(v.second);
        return r;
    }();
    return s;
}

// Repeats the season from its first day until n days are filled. With 245 days, 32,000 is 130 full
// seasons and 150 days of the next, and day 245 takes the values of day 0. The season must not be
// empty, since its size is the divisor.
Séries série(std::size_t n) {
    const Séries& s = saison();
    Séries r;
    for (std::size_t i = 0; i < n; ++i)
        r.max.push_back(s.max[i % s.max.size()]), r.min.push_back(s.min[i % s.min.size()]);
    return r;
}

// Common driver of the benchmarks: n = 0 selects the season as it is, any other n a repeated one.
// The input arrays are built before the loop, so the time covers calcul alone, which receives the
// same two arrays at each iteration.
template <class F>
void parJour(benchmark::State& state, std::size_t n, F&& calcul) {
    const Séries s = n ? série(n) : saison();
    Tableau<float> tMax(0, s.max), tMin(0, s.min);
    for (auto _ : state) calcul(tMax, tMin);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(tMax.Taille()));
    // time per iteration / (days · 1e−9): nanoseconds per day
    state.counters["ns_par_jour"] =
        benchmark::Counter(static_cast<double>(tMax.Taille()) * 1e-9,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // Gives the real length of the series, which the benchmark's name hides when its argument is
    // 0.
    state.counters["jours"] = static_cast<double>(tMax.Taille());
}

// The model object is created once outside the timed loop, while the output array is new at each
// iteration, so its allocation counts in the time.
void Hoplocampe(benchmark::State& state) {
    clsHoplocampe m;
    parJour(state, static_cast<std::size_t>(state.range(0)), [&](auto& x, auto& n) {
        Tableau<float> sortie;
        benchmark::DoNotOptimize(m.VimboHoplocampe(x, n, sortie));
    });
}
void TétranyqueRouge(benchmark::State& state) {
    clsTétranyqueRouge m;
    parJour(state, static_cast<std::size_t>(state.range(0)), [&](auto& x, auto& n) {
        Tableau<float> sortie;
        benchmark::DoNotOptimize(m.VimboTétranyqueRouge(x, n, sortie));
    });
}
void CarpocapsePctCumulé(benchmark::State& state) {
    clsCarpocapsePct m;
    parJour(state, static_cast<std::size_t>(state.range(0)), [&](auto& x, auto& n) {
        Tableau<float> p1, p2;
        benchmark::DoNotOptimize(m.VimboCarpocapsePctCumulé(x, n, p1, p2));
    });
}
// Same class and inputs as the cumulative benchmark, so the two times can be compared directly.
void CarpocapsePctRelatif(benchmark::State& state) {
    clsCarpocapsePct m;
    parJour(state, static_cast<std::size_t>(state.range(0)), [&](auto& x, auto& n) {
        Tableau<float> p1, p2;
        benchmark::DoNotOptimize(m.VimboCarpocapsePctRelatif(x, n, p1, p2));
    });
}

// 0 = the bundled season (245 days)
BENCHMARK(Hoplocampe)->Arg(0)->Arg(32000);
BENCHMARK(TétranyqueRouge)->Arg(0)->Arg(32000);
BENCHMARK(CarpocapsePctCumulé)->Arg(0)->Arg(32000);
BENCHMARK(CarpocapsePctRelatif)->Arg(0)->Arg(32000);

}  // namespace

BENCHMARK_MAIN();
