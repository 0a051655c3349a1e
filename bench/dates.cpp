// The calendar of the automation dates, per call over a season of hours: fields from a date,
// a date from fields, the hour alone, the day of the year and the ISO text the CSV files write.
#include <benchmark/benchmark.h>

#include <vector>

#include "frame/calendrier.hpp"
#include "frame/date.hpp"

namespace {

using namespace QEL_Vimbo10;

const std::vector<Date>& heures() {
    static const std::vector<Date> h = [] {
        std::vector<Date> v;
        const Date début = DateSérie(2022, 1, 1);
        for (int k = 0; k < 8760; ++k) v.push_back(Date{début.valeur + k / 24.0});
        return v;
    }();
    return h;
}

// f applied to every hour of the season.
template <auto f>
void BM_ParHeure(benchmark::State& état) {
    for (auto _ : état)
        for (Date d : heures()) benchmark::DoNotOptimize(f(d));
    état.SetItemsProcessed(état.iterations() * static_cast<int64_t>(heures().size()));
}
BENCHMARK(BM_ParHeure<Décomposer>)->Name("BM_Décomposer");
BENCHMARK(BM_ParHeure<Heure>)->Name("BM_Heure");
BENCHMARK(BM_ParHeure<static_cast<int16_t (*)(Date)>(JourJulien)>)->Name("BM_JourJulien");
BENCHMARK(BM_ParHeure<FormatISO>)->Name("BM_FormatISO");

void BM_DateSérie(benchmark::State& état) {
    for (auto _ : état)
        for (int j = 1; j <= 365; ++j) benchmark::DoNotOptimize(DateSérie(2022, 1 + j % 12, j % 28 + 1));
    état.SetItemsProcessed(état.iterations() * 365);
}
BENCHMARK(BM_DateSérie);

}  // namespace

BENCHMARK_MAIN();
