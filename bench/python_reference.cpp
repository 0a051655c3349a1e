// The C++ side of the Python module's figures (bench/python_appels.py measures the Python side):
// qel_vimbo10.saison(path) against the same work in process (reading the station, running every
// class, laying out each computation's table), and a model call on tiny arrays through the
// registry against the same call from Python. The arrays are made by the same formulas in both
// files, so that both sides compute the same thing.
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "frame/date.hpp"
#include "frame/registre.hpp"
#include "frame/tableau.hpp"
#include "saison/calcul.hpp"
#include "saison/entree.hpp"
#include "saison/options.hpp"
#include "saison/prevision.hpp"
#include "saison/table.hpp"

namespace {

using namespace QEL_Vimbo10;

const std::string fichier = std::string(QEL_DONNEES) + "/NY_Ithaca_13_E-2022-hourly.csv";

// What saison(path) does with its default options, but for building the Python objects: the
// station read, the season computed, and each computation that ran laid out as a table.
void BM_SaisonPipeline(benchmark::State& état) {
    const qel_saison::OptionsSaison options = qel_saison::Valider(qel_saison::DemandeSaison{});
    for (auto _ : état) {
        qel_saison::Station s = qel_saison::LireEntrée({fichier}, options.entrée);
        qel_saison::Préparer(s, nullptr, options);
        const qel_saison::Saison r = qel_saison::CalculerSaison(s, options);
        std::size_t lignes = 0;
        for (const auto& cs : r.classes)
            for (const auto& c : cs.calculs)
                if (c.Lancé()) lignes += qel_saison::Table(c).lignes;
        benchmark::DoNotOptimize(lignes);
    }
}
BENCHMARK(BM_SaisonPipeline)->Unit(benchmark::kMillisecond);

// The tiny inputs, as bench/python_appels.py makes them.
std::vector<float> tmaxJours(int n) {
    std::vector<float> v;
    for (int i = 0; i < n; ++i) v.push_back(static_cast<float>(10.0 + 0.5 * i));
    return v;
}
std::vector<float> tminJours(int n) {
    std::vector<float> v;
    for (int i = 0; i < n; ++i) v.push_back(static_cast<float>(2.0 + 0.25 * i));
    return v;
}

struct Objet {
    std::unique_ptr<ObjetAuto> o;
    explicit Objet(const char* classe) {
        if (!CréerObjet(classe, o).ok()) throw std::runtime_error(classe);
    }
};

// clsHoplocampe.VimboHoplocampe on 8 days: the arguments made from the caller's vectors (the
// member takes them over), the call, the three outputs read.
void BM_RegistreHoplocampe(benchmark::State& état) {
    const Objet m("clsHoplocampe");
    const auto tmax = tmaxJours(8), tmin = tminJours(8);
    const std::size_t paramètres = m.o->Classe().Membre("VimboHoplocampe")->paramètres.size();
    for (auto _ : état) {
        std::vector<Valeur> a(paramètres);
        a[0] = Tableau<float>(0, tmax);
        a[1] = Tableau<float>(0, tmin);
        const Statut s = m.o->Invoquer("VimboHoplocampe", a);
        benchmark::DoNotOptimize(s.ok());
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_RegistreHoplocampe)->Unit(benchmark::kMicrosecond);

// clsTavelureQelVorp.VimboTavelureQelVorp on 24 hours of a wet April day.
void BM_RegistreTavelureQelVorp(benchmark::State& état) {
    const Objet m("clsTavelureQelVorp");
    constexpr int n = 24;
    std::vector<Date> dates;
    std::vector<float> tmax, tmin, tmoy, hr, pluie;
    std::vector<int16_t> début;
    for (int i = 0; i < n; ++i) {
        dates.push_back(DateHeure(2022, 4, 20, 1 + i % 24, 0, 0));
        tmoy.push_back(static_cast<float>(8.0 + 0.25 * i));
        tmax.push_back(static_cast<float>(9.0 + 0.25 * i));
        tmin.push_back(static_cast<float>(7.0 + 0.25 * i));
        hr.push_back(95.0f);
        pluie.push_back(i < 12 ? 0.5f : 0.0f);
        début.push_back(0);
    }
    dates.back() = DateHeure(2022, 4, 21, 0, 0, 0);
    const std::size_t paramètres = m.o->Classe().Membre("VimboTavelureQelVorp")->paramètres.size();
    for (auto _ : état) {
        std::vector<Valeur> a(paramètres);
        a[0] = Tableau<Date>(0, dates);
        a[1] = Tableau<float>(0, tmax);
        a[2] = Tableau<float>(0, tmin);
        a[3] = Tableau<float>(0, tmoy);
        a[4] = Tableau<float>(0, hr);
        a[5] = Tableau<float>(0, pluie);
        a[6] = Tableau<int16_t>(0, début);
        const Statut s = m.o->Invoquer("VimboTavelureQelVorp", a);
        benchmark::DoNotOptimize(s.ok());
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_RegistreTavelureQelVorp)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
