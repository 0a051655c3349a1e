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

const vimbo::OptionsSaison& options() {
    static const vimbo::OptionsSaison o = vimbo::Valider(vimbo::DemandeSaison{});
    return o;
}
const vimbo::Station& station() {
    static const vimbo::Station s = vimbo::LireEntrée({fichier}, options().entrée);
    return s;
}
const vimbo::Saison& saison() {
    static const vimbo::Saison s = vimbo::CalculerSaison(station(), options());
    return s;
}

void BM_LireStation(benchmark::State& état) {
    for (auto _ : état) benchmark::DoNotOptimize(vimbo::LireEntrée({fichier}, options().entrée));
}
BENCHMARK(BM_LireStation)->Unit(benchmark::kMillisecond);

void BM_CalculerSaison(benchmark::State& état) {
    for (auto _ : état) benchmark::DoNotOptimize(vimbo::CalculerSaison(station(), options()));
}
BENCHMARK(BM_CalculerSaison)->Unit(benchmark::kMillisecond);

void BM_FormaterCSV(benchmark::State& état) {
    std::size_t octets = 0;
    for (auto _ : état) {
        octets = 0;
        vimbo::ÉcrireCSV(saison(), [&](const std::string&, std::string_view t) { octets += t.size(); });
        benchmark::DoNotOptimize(octets);
    }
    état.counters["octets"] = static_cast<double>(octets);
}
BENCHMARK(BM_FormaterCSV)->Unit(benchmark::kMillisecond);

void BM_Événements(benchmark::State& état) {
    for (auto _ : état) benchmark::DoNotOptimize(vimbo::ÉvénementsCSV(vimbo::Événements(saison())));
}
BENCHMARK(BM_Événements)->Unit(benchmark::kMillisecond);

void BM_PageHTML(benchmark::State& état) {
    const auto é = vimbo::Événements(saison());
    for (auto _ : état) benchmark::DoNotOptimize(vimbo::HTML(saison(), é));
}
BENCHMARK(BM_PageHTML)->Unit(benchmark::kMillisecond);

void BM_DossierÉcrit(benchmark::State& état) {
    const auto dossier = std::filesystem::temp_directory_path() / "qel_bench_saison_station";
    const auto é = vimbo::Événements(saison());
    for (auto _ : état) {
        vimbo::DossierStation d(dossier, false);
        vimbo::ÉcrireCSV(saison(), [&](const std::string& f, std::string_view t) { d.Écrire(f, t); });
        d.Écrire("events.csv", vimbo::ÉvénementsCSV(é));
        d.Valider();
    }
    std::filesystem::remove_all(dossier);
}
BENCHMARK(BM_DossierÉcrit)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
