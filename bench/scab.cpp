// ns per hour of the scab computations on the bundled station season, 1 March to 31 October
// (5,880 hours). The counter "par_heure" is the time of one call divided by its hours.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "saison/csv.hpp"
#include "saison/texte.hpp"
#include "scab/moteur_tavelure.hpp"
#include "scab/probit.hpp"
#include "scab/tavelure_mills.hpp"
#include "scab/tavelure_qel_vorp.hpp"
#include "scab/tavelure_st_arnaud.hpp"

using namespace QEL_Vimbo10;

namespace {

// The hourly columns of the season, side by side: one index is the same hour in each array. The
// order of the fields matters, as saison() fills them by position.
struct Saison {
    Tableau<std::string> codeDonnée;
    Tableau<Date> dateHeure;
    Tableau<float> tMax, tMin, tMoy, HR, P;
    Tableau<int16_t> débutPluie;
    std::size_t heures = 0;
};

// Read and converted once, at the first call, then shared. The benchmarks copy it before their
// loop, so neither the reading nor the copy is timed.
const Saison& saison() {
    static const Saison s = [] {
        const qel_saison::TableCSV t =
            qel_saison::LireFichierCSV(std::string(QEL_DONNEES) + "/NY_Ithaca_13_E-2022-hourly.csv");
        const auto col = [&](const char* nom) { return static_cast<std::size_t>(t.Colonne(nom)); };
        std::vector<std::string> codes;
        std::vector<Date> dates;
        std::vector<float> tMax, tMin, tMoy, HR, P;
        std::vector<int16_t> début;
        // A half-open interval: midnight on 1 March is in, midnight on 1 November is out. That
        // makes 245 days of 24 hours, the 5,880 rows checked below.
        const Date de = DateHeure(2022, 3, 1), à = DateHeure(2022, 11, 1);
        for (const auto& l : t.lignes) {
            const Date d = *qel_saison::LireDate(l[col("dateHeure")]);
            // Rows out of the season are left before their measures are converted, so an empty
            // cell there does no harm; in a row that is kept, std::stof throws on one.
            if (d < de || !(d < à)) continue;
            dates.push_back(d);
            codes.push_back(l[col("codeDonnée")]);
            tMax.push_back(std::stof(l[col("températureMaxAir")]));
            tMin.push_back(std::stof(l[col("températureMinAir")]));
            tMoy.push_back(std::stof(l[col("températureMoyAir")]));
            HR.push_back(std::stof(l[col("humiditéRelative")]));
            P.push_back(std::stof(l[col("précipitations")]));
            début.push_back(static_cast<int16_t>(std::stoi(l[col("débutPluieHeureMinute")])));
        }
        Saison r{{0, codes}, {0, dates}, {0, tMax},  {0, tMin},   {0, tMoy},
                 {0, HR},    {0, P},     {0, début}, dates.size()};
        // The count guards the figures: with a missing or repeated hour in the file, results would
        // no longer compare from one run to another.
        if (r.heures != 5880) throw std::runtime_error("the season should have 5,880 hours");
        return r;
    }();
    return s;
}

// The rate flag multiplies the hours by the iterations and divides by the time; kInvert turns this
// into time per hour. A call of 588 µs over 5,880 hours gives 1e-7 s, shown as 100n.
void parHeure(benchmark::State& state) {
    state.counters["par_heure"] =
        benchmark::Counter(static_cast<double>(saison().heures),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A failed status marks the benchmark as an error with its description, so that the time of a call
// that stopped early is not taken for a result.
void vérifier(const Statut& s, benchmark::State& state) {
    if (!s.ok()) state.SkipWithError(s.description().c_str());
}

// The model object and its output array live across the iterations: from the second call on, the
// method receives the array as the call before left it.
void BM_VimboTavelureMills(benchmark::State& state) {
    Saison s = saison();
    clsTavelureMills m;
    Tableau<int16_t> niveau;
    for (auto _ : state)
        vérifier(m.VimboTavelureMills(s.codeDonnée, s.dateHeure, s.tMoy, s.HR, s.P, niveau), state);
    parHeure(state);
}

// The same inputs as BM_VimboTavelureMills, with six output arrays. The time is still divided by
// the hours read, not by the periods found, so the two figures compare directly.
void BM_VimboTavelureMillsDétailsPériodesInfection(benchmark::State& state) {
    Saison s = saison();
    clsTavelureMills m;
    Tableau<std::string> code;
    Tableau<Date> début;
    Tableau<int16_t> heures, niveau;
    Tableau<float> tMoy, pTot;
    for (auto _ : state)
        vérifier(m.VimboTavelureMillsDétailsPériodesInfection(s.codeDonnée, s.dateHeure, s.tMoy, s.HR, s.P,
                                                              code, début, heures, tMoy, pTot, niveau),
                 state);
    parHeure(state);
}

// The method is a template argument, so one body serves both variants, which must share this
// signature: seven input arrays, then three outputs. The registrations below choose the method.
template <auto Méthode>
void BM_QelVorpParHeure(benchmark::State& state) {
    Saison s = saison();
    clsTavelureQelVorp m;
    Tableau<float> v, me, e;
    for (auto _ : state)
        vérifier((m.*Méthode)(s.dateHeure, s.tMax, s.tMin, s.tMoy, s.HR, s.P, s.débutPluie, v, me, e), state);
    parHeure(state);
}

// The counterpart of BM_QelVorpParHeure for the methods with five outputs, a date array and four
// of Singles.
template <auto Méthode>
void BM_QelVorpDétails(benchmark::State& state) {
    Saison s = saison();
    clsTavelureQelVorp m;
    Tableau<Date> début;
    Tableau<float> D, M, R, V;
    for (auto _ : state)
        vérifier(
            (m.*Méthode)(s.dateHeure, s.tMax, s.tMin, s.tMoy, s.HR, s.P, s.débutPluie, début, D, M, R, V),
            state);
    parHeure(state);
}

void BM_VimboTavelureStArnaud(benchmark::State& state) {
    Saison s = saison();
    clsTavelureStArnaud m;
    // Here the outputs are declared inside the loop: each call starts from new arrays, and making
    // and freeing them is part of the time.
    for (auto _ : state) {
        Tableau<std::string> code;
        Tableau<Date> date;
        Tableau<float> pc;
        vérifier(m.VimboTavelureStArnaud(s.codeDonnée, s.dateHeure, s.tMax, s.tMin, s.P, code, date, pc, 0),
                 state);
    }
    parHeure(state);
}

// For comparison: the engine of variant 1 with the probit evaluated straight at every hour.
void BM_MoteurQelVorpProbitDirect(benchmark::State& state) {
    Saison s = saison();
    ListesTavelure listes;
    const EntréesTavelure e{s.dateHeure, s.tMax, s.tMin, s.tMoy, s.HR, s.P, s.débutPluie};
    // The engine is called without the class around it. The lists are kept from one turn to the
    // next, but the evaluator is made anew, so nothing it might hold passes between calls.
    for (auto _ : state) {
        ProbitDirect probit;
        CalculerTavelure<RègleMouillure1>(e, false, listes, probit);
    }
    parHeure(state);
}

// The probit function alone, on probits spread over its range (per evaluation).
template <class Évaluation>
void BM_Probit(benchmark::State& state) {
    std::vector<float> probits;
    // 4,096 evenly spaced values from 2.51 to just under 8.71; k = 2048 gives 5.61.
    for (int k = 0; k < 4096; ++k) probits.push_back(2.51f + 6.2f * static_cast<float>(k) / 4096);
    Évaluation probit;
    for (auto _ : state)
        for (float p : probits) benchmark::DoNotOptimize(probit(p));
    // The same reckoning as parHeure, with the 4,096 probits in place of the hours: a pass of
    // 40.96 µs reads as 10n.
    state.counters["par_évaluation"] =
        benchmark::Counter(static_cast<double>(probits.size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_VimboTavelureMills)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VimboTavelureMillsDétailsPériodesInfection)->Unit(benchmark::kMicrosecond);
// Name() replaces the name made from the template expression, so that reports and filters show the
// method measured.
BENCHMARK(BM_QelVorpParHeure<&clsTavelureQelVorp::VimboTavelureQelVorp>)
    ->Name("BM_VimboTavelureQelVorp")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QelVorpParHeure<&clsTavelureQelVorp::VimboTavelureQelVorp2>)
    ->Name("BM_VimboTavelureQelVorp2")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QelVorpDétails<&clsTavelureQelVorp::VimboTavelureQelVorpDétailsPériodesInfection>)
    ->Name("BM_VimboTavelureQelVorpDétailsPériodesInfection")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QelVorpDétails<&clsTavelureQelVorp::VimboTavelureQelVorpDétailsPériodesInfection2>)
    ->Name("BM_VimboTavelureQelVorpDétailsPériodesInfection2")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VimboTavelureStArnaud)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoteurQelVorpProbitDirect)->Unit(benchmark::kMicrosecond);
// The two evaluators go through the same loop on the same probits, so their figures differ by the
// evaluation alone. This one is reported under another name than its class.
BENCHMARK(BM_Probit<ProbitDirect>)->Name("BM_ProbitEnPourcentage")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Probit<ProbitRapide>)->Name("BM_ProbitRapide")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
