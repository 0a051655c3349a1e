// The floor of `vimbo run clsTavelureQelVorp VimboTavelureQelVorp --input FILE --json`: what a
// program must do at least to print the same text from the same file. It reads the file in
// one piece, cuts the lines at their commas (no quoted cells, no checks), reads the seven input
// columns by name, calls the model's method directly and writes the JSON into one buffer, each
// Single by the command's own routine (so that the two differ only by what the command adds:
// its command-line parser, the registry and its variants, the checks of a general CSV reader).
//
//   plancher_run FILE
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "bench/processus/lecture_plancher.hpp"
#include "cli/json_run.hpp"
#include "scab/tavelure_qel_vorp.hpp"

using namespace QEL_Vimbo10;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: plancher_run FILE\n");
        return 2;
    }
    std::string texte;
    if (!plancher::LireFichier(argv[1], texte)) return 2;

    plancher::Entrées e = plancher::Lire(texte);
    if (e.manque) {
        std::fprintf(stderr, "no column %s\n", e.manque);
        return 2;
    }
    auto& mesures = e.mesures;
    Tableau<Date> dateHeure(0, std::move(e.dates));
    Tableau<float> tMax(0, mesures[0]), tMin(0, mesures[1]), tMoy(0, mesures[2]), HR(0, mesures[3]),
        P(0, mesures[4]);
    Tableau<int16_t> pluie(0, std::move(e.débutPluie));
    Tableau<float> sorties[3];
    clsTavelureQelVorp modèle;
    const Statut s = modèle.VimboTavelureQelVorp(dateHeure, tMax, tMin, tMoy, HR, P, pluie, sorties[0],
                                                 sorties[1], sorties[2]);

    std::string j = "{\"statut\":{\"numéro\":" + std::to_string(s.numéro()) + ",\"description\":\"" +
                    s.description() + "\"},\"sorties\":{";
    const char* const nomsSorties[] = {"outputValeurInfection", "outputAscosporesMaturesEtÉjectés",
                                       "outputAscosporesÉjectés"};
    for (int k = 0; k < 3; ++k) {
        j += (k ? ",\"" : "\"") + std::string(nomsSorties[k]) +
             "\":{\"borneInf\":" + std::to_string(sorties[k].BorneInf()) + ",\"valeurs\":[";
        char texte[64];
        std::size_t longueur = 0;
        float précédente = 0;
        for (std::size_t i = 0; i < sorties[k].Valeurs().size(); ++i) {
            const float v = sorties[k].Valeurs()[i];
            if (i) j += ',';
            if (!std::isfinite(v)) {
                j += "null";
                longueur = 0;
                continue;
            }
            // a run of one value is written once (the command does the same)
            if (longueur == 0 || std::bit_cast<uint32_t>(v) != std::bit_cast<uint32_t>(précédente))
                longueur =
                    static_cast<std::size_t>(vimbo::ÉcrireSingleJSON(texte, texte + sizeof texte, v) - texte);
            précédente = v;
            j.append(texte, longueur);
        }
        j += "]}";
    }
    j += "}}\n";
    std::fwrite(j.data(), 1, j.size(), stdout);
    return s.ok() ? 0 : 1;
}
