// Every computation method of every registered class, late-bound through the registry as a
// host calls it, on the bundled season (1 March to 31 October 2022: hourly rows for the methods
// that take dateHeure, daily series otherwise) and on a 32,000-record series (the season
// repeated, its dates running on hour by hour or day by day). Reported: ns per record, and on
// the long series the ratio of its per-record cost to the season's, which stays near 1 while
// the cost grows in proportion to the length.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/commandes.hpp"
#include "frame/conventions.hpp"
#include "frame/enumerations.hpp"
#include "frame/registre.hpp"
#include "saison/station.hpp"

using namespace QEL_Vimbo10;

namespace {

constexpr std::size_t longueurLongue = 32000;

// The season's records, hourly and daily, by input name.
struct Séries {
    std::vector<Date> dates;
    std::vector<std::string> codes;
    std::map<std::string, std::vector<float>> mesures;
};

struct Saison {
    Séries horaire, journalier;
};

const Saison& saison() {
    static const Saison s = [] {
        const qel_saison::Station st =
            qel_saison::LireStation(std::string(QEL_DONNEES) + "/NY_Ithaca_13_E-2022-hourly.csv");
        const Date début = DateHeure(2022, 3, 1), fin = DateHeure(2022, 10, 31, 23);
        Saison r;
        for (std::size_t i = 0; i < st.dateHeure.size(); ++i) {
            if (st.dateHeure[i] < début || fin < st.dateHeure[i]) continue;
            r.horaire.dates.push_back(st.dateHeure[i]);
            r.horaire.codes.push_back(st.codeDonnée[i]);
            for (const auto& [nom, v] : st.mesures) r.horaire.mesures[nom].push_back(v[i]);
        }
        const qel_saison::Journalier j = qel_saison::Agréger(st, qel_saison::BaseHoraire::FinDHeure);
        for (std::size_t d = 0; d < j.jour.size(); ++d) {
            if (j.jour[d] < début || fin < j.jour[d]) continue;
            r.journalier.dates.push_back(j.jour[d]);
            r.journalier.codes.push_back(j.codeDonnée[d]);
            for (const auto& [nom, v] : j.mesures) r.journalier.mesures[nom].push_back(v[d]);
        }
        return r;
    }();
    return s;
}

// The season itself (n = 0), or n records: its values repeated, its dates running on.
Séries série(const Séries& s, std::size_t n, bool horaire) {
    if (n == 0) return s;
    Séries r;
    const double pas = horaire ? 1.0 / 24.0 : 1.0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t k = i % s.dates.size();
        r.dates.push_back(Date{s.dates.front().valeur + pas * static_cast<double>(i)});
        r.codes.push_back(s.codes[k]);
    }
    for (const auto& [nom, v] : s.mesures) {
        auto& w = r.mesures[nom];
        for (std::size_t i = 0; i < n; ++i) w.push_back(v[i % v.size()]);
    }
    return r;
}

// The by-value arguments a host passes: the site, French labels, the first scenario, the
// defaults of optional parameters, 0 for the others.
Valeur parValeur(const DescriptionParamètre& p) {
    if (p.nom == "langue") return Valeur(int32_t{FRANÇAIS});
    if (p.nom == "noScénario") return Convertir(Valeur(int16_t{1}), p.type);
    if (p.nom == "latitude") return Convertir(Valeur(42.44), p.type);
    if (p.nom == "longitude") return Convertir(Valeur(-76.25), p.type);
    if (p.nom == "fuseauHoraire") return Convertir(Valeur(-5.0), p.type);
    if (p.optionnel) return Valeur{};
    return ValeurVide(p.type);
}

// Per-record cost of each method on the season, for the ratio of the long series.
std::map<std::string, double>& coûtsSaison() {
    static std::map<std::string, double> c;
    return c;
}

void mesurer(benchmark::State& state, const DescriptionClasse* classe, const DescriptionMembre* m,
             std::size_t longueur) {
    bool horaire = false;
    for (const auto& p : m->paramètres) horaire |= p.nom == "dateHeure";
    const Séries s = série(horaire ? saison().horaire : saison().journalier, longueur, horaire);
    const std::size_t n = s.dates.size();
    std::vector<Valeur> modèle(m->paramètres.size());
    std::vector<std::size_t> sorties;
    for (std::size_t k = 0; k < m->paramètres.size(); ++k) {
        const auto& p = m->paramètres[k];
        if (!p.parRéférence) {
            modèle[k] = parValeur(p);
        } else if (QEL_Vimbo10::EstSortie(p)) {
            sorties.push_back(k);
        } else if (p.nom == "dateHeure" && p.type.base == TypeBase::Date) {
            modèle[k] = Tableau<Date>(0, s.dates);
        } else if (p.nom == "codeDonnée" && p.type.base == TypeBase::String) {
            modèle[k] = Tableau<std::string>(0, s.codes);
        } else if (p.type.base == TypeBase::Single && s.mesures.count(p.nom)) {
            modèle[k] = Tableau<float>(0, s.mesures.at(p.nom));
        } else if (p.type.base == TypeBase::Integer && s.mesures.count(p.nom)) {
            // a whole-number column (the rain start, hhmm) for an Integer series
            std::vector<int16_t> entiers;
            for (float v : s.mesures.at(p.nom)) entiers.push_back(static_cast<int16_t>(v));
            modèle[k] = Tableau<int16_t>(0, std::move(entiers));
        } else {
            state.SkipWithError(("the bundled station has no input " + p.nom).c_str());
            return;
        }
    }
    std::unique_ptr<ObjetAuto> objet;
    if (const Statut c = CréerObjet(classe->progid, objet); !c.ok()) {
        state.SkipWithError(("creation: " + c.description()).c_str());
        return;
    }
    std::vector<Valeur> args = modèle;
    if (const Statut e = objet->Invoquer(m->nom, args); !e.ok()) {
        state.SkipWithError(("status " + std::to_string(e.numéro()) + ": " + e.description()).c_str());
        return;
    }
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (std::size_t k : sorties) args[k] = Valeur{};  // the host passes fresh outputs each time
        benchmark::DoNotOptimize(objet->Invoquer(m->nom, args));
    }
    const double ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() /
        static_cast<double>(state.iterations()) / static_cast<double>(n);
    const std::string clé = classe->nom + "." + m->nom;
    state.counters["enregistrements"] = static_cast<double>(n);
    state.counters["ns_par_enregistrement"] = ns;
    if (longueur == 0) {
        coûtsSaison()[clé] = ns;
    } else if (auto c = coûtsSaison().find(clé); c != coûtsSaison().end()) {
        state.counters["rapport_par_enregistrement"] = ns / c->second;
    }
    state.SetLabel(horaire ? "hourly" : "daily");
}

void enregistrer() {
    for (const auto& c : Registre::Instance().Classes())
        for (const auto& m : c->membres) {
            if (!EstCalcul(m)) continue;
            for (const std::size_t longueur : {std::size_t{0}, longueurLongue}) {
                const std::string nom = c->nom + "." + m.nom + (longueur ? "/32000" : "/saison");
                benchmark::RegisterBenchmark(
                    nom.c_str(),
                    [c = c.get(), m = &m, longueur](benchmark::State& st) { mesurer(st, c, m, longueur); });
            }
        }
}

}  // namespace

int main(int argc, char** argv) {
    enregistrer();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
