// `vimbo run clsTavelureQelVorp VimboTavelureQelVorp --input SEASON --json` in process, on the
// bundled season (1 March to 31 October 2022, 5,880 hours, the method's seven columns), whole
// and by stage: reading the CSV (the table of views against the table of strings it replaced),
// the arrays from its columns, the model, the JSON (written as it goes against the JSON
// library's tree), the floor's plain reading, a property read through the command line; and
// `vimbo list`. The whole process, start-up included, is measured by
// bench/processus/mesurer.sh.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "bench/processus/lecture_plancher.hpp"
#include "cli/commandes.hpp"
#include "cli/json_run.hpp"
#include "frame/registre.hpp"
#include "saison/csv.hpp"
#include "saison/texte.hpp"

using namespace QEL_Vimbo10;

namespace {

const char* const colonnes[] = {
    "dateHeure",        "températureMaxAir", "températureMinAir",    "températureMoyAir",
    "humiditéRelative", "précipitations",    "débutPluieHeureMinute"};

// The season's CSV text, and a file holding it.
struct Saison {
    std::string texte, fichier;
};

const Saison& saison() {
    static const Saison s = [] {
        const qel_saison::TableCSV t =
            qel_saison::LireFichierCSV(std::string(QEL_DONNEES) + "/NY_Ithaca_13_E-2022-hourly.csv");
        Saison r;
        for (const char* c : colonnes) r.texte += std::string(r.texte.empty() ? "" : ",") + c;
        r.texte += '\n';
        const auto date = t.Colonne("dateHeure");
        for (const auto& l : t.lignes) {
            const std::string& d = l[static_cast<std::size_t>(date)];
            if (d < "2022-03-01" || d >= "2022-11-01") continue;
            for (std::size_t k = 0; k < std::size(colonnes); ++k)
                r.texte += (k ? "," : "") + l[static_cast<std::size_t>(t.Colonne(colonnes[k]))];
            r.texte += '\n';
        }
        r.fichier = (std::filesystem::temp_directory_path() / "qel_bench_commande_run.csv").string();
        std::ofstream(r.fichier, std::ios::binary) << r.texte;
        return r;
    }();
    return s;
}

std::vector<std::string> argumentsRun() {
    return {"run", "clsTavelureQelVorp", "VimboTavelureQelVorp", "--input", saison().fichier, "--json"};
}

void BM_RunEntier(benchmark::State& état) {
    const auto arguments = argumentsRun();
    for (auto _ : état) {
        std::ostringstream sortie, erreurs;
        benchmark::DoNotOptimize(vimbo::Vimbo(arguments, sortie, erreurs));
    }
}
BENCHMARK(BM_RunEntier)->Unit(benchmark::kMillisecond);

void BM_LireVuesCSV(benchmark::State& état) {
    const std::string& texte = saison().texte;
    for (auto _ : état) benchmark::DoNotOptimize(qel_saison::LireVuesCSV(texte, "saison.csv").Lignes());
    état.SetBytesProcessed(static_cast<int64_t>(état.iterations() * texte.size()));
}
BENCHMARK(BM_LireVuesCSV)->Unit(benchmark::kMillisecond);

void BM_LireCSVChaînes(benchmark::State& état) {
    const std::string& texte = saison().texte;
    for (auto _ : état) benchmark::DoNotOptimize(qel_saison::LireCSV(texte, "saison.csv").lignes.size());
    état.SetBytesProcessed(static_cast<int64_t>(état.iterations() * texte.size()));
}
BENCHMARK(BM_LireCSVChaînes)->Unit(benchmark::kMillisecond);

const DescriptionMembre& méthode() {
    return *Registre::Instance().Trouver("clsTavelureQelVorp")->Membre("VimboTavelureQelVorp");
}

// The method's arguments: its seven inputs from the table's columns, each cell read into the
// array's type, and its three outputs empty.
std::vector<Valeur> arguments(const qel_saison::VuesCSV& t) {
    const DescriptionMembre& m = méthode();
    std::vector<Valeur> a(m.paramètres.size());
    for (std::size_t k = 0; k < std::size(colonnes); ++k) {
        TypeAuto type = m.paramètres[k].type;
        type.tableau = false;
        const auto c = static_cast<std::size_t>(t.Colonne(colonnes[k]));
        a[k] = ValeurVide(m.paramètres[k].type);
        std::visit(
            [&](auto& tableau) {
                using X = std::decay_t<decltype(tableau)>;
                if constexpr (estTableau<X>) {
                    std::vector<typename X::value_type> v(t.Lignes());
                    std::string raison;
                    for (std::size_t r = 0; r < v.size(); ++r)
                        qel_saison::LireScalaire(t.Cellule(r, c), type, v[r], raison);
                    tableau = X(0, std::move(v));
                }
            },
            a[k]);
    }
    return a;
}

// The floor's reading of the same text into the seven arrays (no checks): against the views
// and the arrays from their columns, what the general reader adds.
void BM_LecturePlancher(benchmark::State& état) {
    const std::string& texte = saison().texte;
    for (auto _ : état) benchmark::DoNotOptimize(plancher::Lire(texte).dates.size());
}
BENCHMARK(BM_LecturePlancher)->Unit(benchmark::kMillisecond);

void BM_Colonnes(benchmark::State& état) {
    const qel_saison::VuesCSV t = qel_saison::LireVuesCSV(saison().texte, "saison.csv");
    for (auto _ : état) benchmark::DoNotOptimize(arguments(t).size());
}
BENCHMARK(BM_Colonnes)->Unit(benchmark::kMillisecond);

// The model reads its inputs only, and replaces its outputs at each call.
void BM_Modèle(benchmark::State& état) {
    std::vector<Valeur> a = arguments(qel_saison::LireVuesCSV(saison().texte, "saison.csv"));
    std::unique_ptr<ObjetAuto> objet;
    if (!CréerObjet("clsTavelureQelVorp", objet).ok()) état.SkipWithError("clsTavelureQelVorp not created");
    for (auto _ : état) benchmark::DoNotOptimize(objet->Invoquer("VimboTavelureQelVorp", a).ok());
}
BENCHMARK(BM_Modèle)->Unit(benchmark::kMillisecond);

// The method's outputs on the season.
const std::vector<Valeur>& sorties() {
    static const std::vector<Valeur> s = [] {
        std::vector<Valeur> a = arguments(qel_saison::LireVuesCSV(saison().texte, "saison.csv"));
        std::unique_ptr<ObjetAuto> objet;
        (void)CréerObjet("clsTavelureQelVorp", objet);
        (void)objet->Invoquer("VimboTavelureQelVorp", a);
        return std::vector<Valeur>(a.begin() + std::size(colonnes), a.end());
    }();
    return s;
}

void BM_JsonEnFlux(benchmark::State& état) {
    const auto& s = sorties();
    for (auto _ : état) {
        vimbo::JsonRun j;
        j << "{";
        j.Clé("statut", true).Statut(Statut{});
        j.Clé("sorties") << "{";
        for (std::size_t k = 0; k < s.size(); ++k) j.Clé("sortie" + std::to_string(k), k == 0).Tableau(s[k]);
        j << "}}\n";
        benchmark::DoNotOptimize(j.Texte().size());
    }
}
BENCHMARK(BM_JsonEnFlux)->Unit(benchmark::kMillisecond);

// The writer it replaced: each Single printed, read back as a double, put into the library's
// tree, the tree dumped and freed.
void BM_JsonArbre(benchmark::State& état) {
    const auto& s = sorties();
    for (auto _ : état) {
        nlohmann::ordered_json j{{"statut", {{"numéro", 0}, {"description", ""}}}};
        nlohmann::ordered_json js = nlohmann::ordered_json::object();
        for (std::size_t k = 0; k < s.size(); ++k) {
            const auto& t = std::get<Tableau<float>>(s[k]);
            nlohmann::ordered_json valeurs = nlohmann::ordered_json::array();
            for (const float e : t.Valeurs()) valeurs.push_back(std::stod(qel_saison::TexteSingle(e)));
            js["sortie" + std::to_string(k)] = {{"borneInf", t.BorneInf()}, {"valeurs", std::move(valeurs)}};
        }
        j["sorties"] = std::move(js);
        benchmark::DoNotOptimize(j.dump().size());
    }
}
BENCHMARK(BM_JsonArbre)->Unit(benchmark::kMillisecond);

// The command line parsed, the class found and created, a property read and printed: what the
// command-line parser and the registry cost a run before any reading.
void BM_RunPropriété(benchmark::State& état) {
    const std::vector<std::string> arguments = {"run", "clsTavelureQelVorp", "HeureDébutModèle"};
    for (auto _ : état) {
        std::ostringstream sortie, erreurs;
        benchmark::DoNotOptimize(vimbo::Vimbo(arguments, sortie, erreurs));
    }
}
BENCHMARK(BM_RunPropriété)->Unit(benchmark::kMicrosecond);

void BM_Liste(benchmark::State& état) {
    for (auto _ : état) {
        std::ostringstream sortie, erreurs;
        benchmark::DoNotOptimize(vimbo::Vimbo({"list"}, sortie, erreurs));
    }
}
BENCHMARK(BM_Liste)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
