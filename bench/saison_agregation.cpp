// The daily series of the bundled station, as CalculerSaison builds them for the daily models:
// the rows' days found and each column summed day by day.
#include <benchmark/benchmark.h>

#include <string>

#include "saison/entree.hpp"
#include "saison/options.hpp"
#include "saison/station.hpp"

namespace {

const qel_saison::Station& station() {
    static const qel_saison::Station s =
        qel_saison::LireEntrée({std::string(QEL_DONNEES) + "/NY_Ithaca_13_E-2022-hourly.csv"},
                          qel_saison::Valider(qel_saison::DemandeSaison{}).entrée);
    return s;
}

void BM_Agréger(benchmark::State& état) {
    const auto base = état.range(0) ? qel_saison::BaseHoraire::FinDHeure : qel_saison::BaseHoraire::DébutDHeure;
    for (auto _ : état) benchmark::DoNotOptimize(qel_saison::Agréger(station(), base));
}
BENCHMARK(BM_Agréger)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
