// `vimbo season` on the bundled station in process, by stage: reading the station, running
// every class, the season CSV files formatted (not written), the events, the HTML page, and the
// whole station folder written through the all-or-nothing writer. The process around it
// (start-up, a batch of stations) is measured by bench/processus/mesurer.sh.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "saison/calcul.hpp"
#include "saison/ecriture.hpp"
#include "saison/entree.hpp"
#include "saison/evenements.hpp"
#include "saison/options.hpp"
#include "saison/rapport.hpp"

namespace {

const std::string fichier = std::string(QEL_DONNEES) + "/NY_Ithaca_13_E-2022-hourly.csv";

// The static is built at the first call and kept for the life of the process, so later calls cost
// next to nothing. station() and saison() work the same way, and each calls the ones before it, so
// a benchmark picked alone by a filter still finds its inputs.
const qel_saison::OptionsSaison& options() {
    static const qel_saison::OptionsSaison o = qel_saison::Valider(qel_saison::DemandeSaison{});
    return o;
}
const qel_saison::Station& station() {
    static const qel_saison::Station s = qel_saison::LireEntrée({fichier}, options().entrée);
    return s;
}
const qel_saison::Saison& saison() {
    static const qel_saison::Saison s = qel_saison::CalculerSaison(station(), options());
    return s;
}

void BM_LireStation(benchmark::State& état) {
    for (auto _ : état) benchmark::DoNotOptimize(qel_saison::LireEntrée({fichier}, options().entrée));
}
BENCHMARK(BM_LireStation)->Unit(benchmark::kMillisecond);

// The season is computed anew at each turn from the station that station() keeps; saison() is not
// used here, since it would return a stored result.
void BM_CalculerSaison(benchmark::State& état) {
    for (auto _ : état) benchmark::DoNotOptimize(qel_saison::CalculerSaison(station(), options()));
}
BENCHMARK(BM_CalculerSaison)->Unit(benchmark::kMillisecond);

// The callback stands in for the disk: it adds up the sizes of the texts it is handed and drops
// them.
void BM_FormaterCSV(benchmark::State& état) {
    std::size_t octets = 0;
    for (auto _ : état) {
        // Reset at each turn, so that the counter shows the bytes of one season and not their sum
        // over the iterations.
        octets = 0;
        qel_saison::ÉcrireCSV(saison(), [&](const std::string&, std::string_view t) { octets += t.size(); });
        benchmark::DoNotOptimize(octets);
    }
    état.counters["octets"] = static_cast<double>(octets);
}
BENCHMARK(BM_FormaterCSV)->Unit(benchmark::kMillisecond);

void BM_Événements(benchmark::State& état) {
    for (auto _ : état) benchmark::DoNotOptimize(qel_saison::ÉvénementsCSV(qel_saison::Événements(saison())));
}
BENCHMARK(BM_Événements)->Unit(benchmark::kMillisecond);

void BM_PageHTML(benchmark::State& état) {
    // Found before the loop, which also forces the season to be computed there: the timing covers
    // the page alone.
    const auto é = qel_saison::Événements(saison());
    for (auto _ : état) benchmark::DoNotOptimize(qel_saison::HTML(saison(), é));
}
BENCHMARK(BM_PageHTML)->Unit(benchmark::kMillisecond);

// The CSV texts are formatted again inside the loop, so this figure includes the work of
// BM_FormaterCSV; the events are found beforehand, but their text is timed. Valider() comes last,
// once each file has been handed to the writer. The folder is the same at each turn and is removed
// after the loop, outside the timing.
void BM_DossierÉcrit(benchmark::State& état) {
    const auto dossier = std::filesystem::temp_directory_path() / "qel_bench_saison_station";
    const auto é = qel_saison::Événements(saison());
    for (auto _ : état) {
        qel_saison::DossierStation d(dossier, false);
        qel_saison::ÉcrireCSV(saison(), [&](const std::string& f, std::string_view t) { d.Écrire(f, t); });
        d.Écrire("events.csv", qel_saison::ÉvénementsCSV(é));
        d.Valider();
    }
    std::filesystem::remove_all(dossier);
}
BENCHMARK(BM_DossierÉcrit)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
