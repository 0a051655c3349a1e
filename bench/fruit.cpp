// Time per record of the four fruit and phenology computations on the bundled Ithaca 2022
// season: the hourly models (scald from 1 August, BBCH from 1 March) per hourly record, the
// daily models (browning, firmness from 1 March) per day.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "saison/csv.hpp"
#include "saison/texte.hpp"
#include "fruit/brunissement.hpp"
#include "fruit/echaudure.hpp"
#include "fruit/fermete_mcintosh.hpp"
#include "fruit/pheno_bbch.hpp"

using namespace QEL_Vimbo10;

namespace {

// Three groups of arrays with different lengths: hourly from August, hourly from March, and daily.
// Indices correspond only within a group.
struct Saison {
    Tableau<std::string> codeAoût, codeMars;
    Tableau<Date> dateAoût, dateMars;
    Tableau<float> tMoyAoût, tMoyMars, tSolMars;
    Tableau<float> tMax, tMin, pluie, radiation;  // calendar days from 1 March
};

const Saison& saison() {
    // Read and sorted into arrays once, on the first call; each benchmark then takes its copy
    // before its timed loop.
    static const Saison s = [] {
        const qel_saison::TableCSV t =
            qel_saison::LireFichierCSV(std::string(QEL_DONNEES) + "/NY_Ithaca_13_E-2022-hourly.csv");
        const auto col = [&](const char* n) { return static_cast<std::size_t>(t.Colonne(n)); };
        std::vector<std::string> ca, cm;
        std::vector<Date> da, dm;
        std::vector<float> ta, tm, sm;
        std::map<std::string, std::array<float, 4>> jours;
        for (const auto& l : t.lignes) {
            const std::string jour = l[col("dateHeure")].substr(0, 10);
            const Date d = *qel_saison::LireDate(l[col("dateHeure")]);
            const float moy = std::stof(l[col("températureMoyAir")]);
            // This test comes before the March cut and does not end the pass, so a record from
            // August on enters both hourly groups. The commas keep the three additions under the
            // one condition, and so the three vectors at equal length.
            if (jour >= "2022-08-01") ca.push_back(l[col("codeDonnée")]), da.push_back(d), ta.push_back(moy);
            if (jour < "2022-03-01") continue;
            cm.push_back(l[col("codeDonnée")]), dm.push_back(d), tm.push_back(moy);
            sm.push_back(std::stof(l[col("températureSol5cm")]));
            // In order: maximum, minimum, rain total, radiation total. The extremes start beyond
            // the expected temperatures so that the first hour replaces them; the totals start at
            // zero.
            auto [it, nouveau] = jours.try_emplace(jour, std::array<float, 4>{-99, 99, 0, 0});
            it->second[0] = std::max(it->second[0], std::stof(l[col("températureMaxAir")]));
            it->second[1] = std::min(it->second[1], std::stof(l[col("températureMinAir")]));
            it->second[2] += std::stof(l[col("précipitations")]);
            // Each hourly value is scaled by 0.0036 before it is added, so an hour at 500 adds 1.8
            // to the day's total.
            it->second[3] += std::stof(l[col("radiationSolaire")]) * 3600e-6f;
        }
        std::vector<float> mx, mn, pr, rd;
        // The map yields its ISO day keys in date order, and each day adds one element to each
        // vector, which keeps the daily arrays aligned.
        for (const auto& [jour, v] : jours)
            mx.push_back(v[0]), mn.push_back(v[1]), pr.push_back(v[2]), rd.push_back(v[3]);
        // The values follow the declaration order of the members. Neighbours often share a type,
        // so a swapped pair would still compile and feed a model the wrong series. The 0 is each
        // array's lower bound.
        return Saison{{0, ca}, {0, cm}, {0, da}, {0, dm}, {0, ta}, {0, tm},
                      {0, sm}, {0, mx}, {0, mn}, {0, pr}, {0, rd}};
    }();
    return s;
}

void Échaudure(benchmark::State& état) {
    Saison s = saison();
    clsÉchaudureSuperficiel m;
    for (auto _ : état) {
        // The outputs are declared inside the loop so that no iteration reuses the arrays of the
        // one before; their allocation and release are part of the time.
        Tableau<std::string> oc;
        Tableau<Date> od;
        Tableau<float> ot;
        if (!m.VimboÉchaudure(s.codeAoût, s.dateAoût, s.tMoyAoût, oc, od, ot).ok())
            état.SkipWithError("failed");
        benchmark::DoNotOptimize(ot);
    }
    // The record count is not scaled, so the inverted rate is in seconds per record: 1,000 records
    // in 20 µs give 2e-8, which the console prints with an SI prefix, as 20n.
    état.counters["ns/record"] =
        benchmark::Counter(static_cast<double>(s.codeAoût.Taille()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Brunissement(benchmark::State& état) {
    Saison s = saison();
    clsBrunisVasculaire m;
    for (auto _ : état) {
        Tableau<float> indice;
        if (!m.VimboBrunisVasculaire(s.tMax, s.tMin, s.radiation, indice).ok()) état.SkipWithError("failed");
        benchmark::DoNotOptimize(indice);
    }
    // A record is a calendar day here, not an hour, so this figure does not compare directly with
    // those of the hourly models.
    état.counters["ns/record"] =
        benchmark::Counter(static_cast<double>(s.tMax.Taille()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Fermeté(benchmark::State& état) {
    Saison s = saison();
    clsFermetéMcIntosh m;
    // This class is initialised before it computes. Doing it once outside the loop keeps that cost
    // out of the time per day.
    if (!m.Class_Initialize().ok()) état.SkipWithError("creation failed");
    for (auto _ : état) {
        Tableau<float> newton;
        if (!m.VimboFermetéMcIntosh(s.tMax, s.tMin, s.pluie, newton).ok()) état.SkipWithError("failed");
        benchmark::DoNotOptimize(newton);
    }
    état.counters["ns/record"] =
        benchmark::Counter(static_cast<double>(s.tMax.Taille()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Includes opening the database and reading the crop on every call.
void PhénoBBCH(benchmark::State& état) {
    Saison s = saison();
    clsPhénoMcIntoshBBCH m;
    // Only the initialisation stays outside the timing.
    if (!m.Class_Initialize().ok()) état.SkipWithError("creation failed");
    for (auto _ : état) {
        Tableau<std::string> oc;
        Tableau<Date> od, dv, dc, dr;
        Tableau<float> v, c, r;
        // The four March arrays are the inputs and the eight arrays after them the outputs. The
        // last six alternate dates and values, in three pairs; exchanging two pairs would compile
        // unnoticed.
        if (!m.VimboPhénoMcIntoshBBCH(intBBCH_00, 0, 42.44f, -76.25f, -5, s.codeMars, s.dateMars, s.tMoyMars,
                                      s.tSolMars, oc, od, dv, v, dc, c, dr, r)
                 .ok())
            état.SkipWithError("failed");
        benchmark::DoNotOptimize(r);
    }
    // Divides by the hourly records from March, so the fixed cost of a call is spread over them:
    // the figure would rise on a shorter series even if the model's own work per hour stayed the
    // same.
    état.counters["ns/record"] =
        benchmark::Counter(static_cast<double>(s.codeMars.Taille()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The unit applies to the time columns only; the per-record counters are computed from seconds
// whatever is chosen here.
BENCHMARK(Échaudure)->Unit(benchmark::kMicrosecond);
BENCHMARK(Brunissement)->Unit(benchmark::kMicrosecond);
BENCHMARK(Fermeté)->Unit(benchmark::kMicrosecond);
BENCHMARK(PhénoBBCH)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
