// The floor of `vimbo run clsTavelureQelVorp VimboTavelureQelVorp --input FILE --json`: what a
// program must do at least to print the same text from the same file. It reads the file in
// one piece, cuts the lines at their commas (no quoted cells, no checks), reads the seven input
// columns by name, calls the model's method directly and writes the JSON into one buffer, each
// Single by the command's own routine (so that the two differ only by what the command adds:
// its command-line parser, the registry and its variants, the checks of a general CSV reader).
//
//   plancher_run FILE
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/json_run.hpp"
#include "scab/tavelure_qel_vorp.hpp"

using namespace QEL_Vimbo10;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: plancher_run FILE\n");
        return 2;
    }
    std::string texte;
    if (FILE* f = std::fopen(argv[1], "rb")) {
        char b[1 << 16];
        for (std::size_t n; (n = std::fread(b, 1, sizeof b, f)) > 0;) texte.append(b, n);
        std::fclose(f);
    } else {
        std::perror(argv[1]);
        return 2;
    }

    std::vector<std::string_view> lignes;
    for (std::size_t i = 0, j; i < texte.size(); i = j + 1) {
        j = texte.find('\n', i);
        if (j == std::string::npos) j = texte.size();
        if (j > i) lignes.emplace_back(texte.data() + i, j - i);
    }
    const auto cellules = [](std::string_view l, std::vector<std::string_view>& c) {
        c.clear();
        for (std::size_t i = 0;;) {
            const std::size_t j = l.find(',', i);
            c.push_back(l.substr(i, j == std::string_view::npos ? j : j - i));
            if (j == std::string_view::npos) return;
            i = j + 1;
        }
    };
    std::vector<std::string_view> c;
    cellules(lignes.at(0), c);
    const char* const noms[] = {
        "dateHeure",        "températureMaxAir", "températureMinAir",    "températureMoyAir",
        "humiditéRelative", "précipitations",    "débutPluieHeureMinute"};
    std::size_t colonne[7];
    for (int k = 0; k < 7; ++k) {
        colonne[k] = c.size();
        for (std::size_t x = 0; x < c.size(); ++x)
            if (c[x] == noms[k]) colonne[k] = x;
        if (colonne[k] == c.size()) {
            std::fprintf(stderr, "no column %s\n", noms[k]);
            return 2;
        }
    }

    const std::size_t n = lignes.size() - 1;
    std::vector<Date> dates(n);
    std::vector<float> mesures[5];
    for (auto& m : mesures) m.resize(n);
    std::vector<int16_t> débutPluie(n);
    const auto nombre = [](std::string_view s, auto& v) {
        std::from_chars(s.data(), s.data() + s.size(), v);
    };
    for (std::size_t r = 0; r < n; ++r) {
        cellules(lignes[r + 1], c);
        const std::string_view d = c[colonne[0]];  // YYYY-MM-DDTHH:MM:SS
        int champs[6] = {};
        for (int k = 0; k < 6; ++k) nombre(d.substr(k == 0 ? 0 : 2 + 3 * k, k == 0 ? 4 : 2), champs[k]);
        dates[r] = DateHeure(champs[0], champs[1], champs[2], champs[3], champs[4], champs[5]);
        for (int k = 0; k < 5; ++k) nombre(c[colonne[k + 1]], mesures[k][r]);
        nombre(c[colonne[6]], débutPluie[r]);
    }

    Tableau<Date> dateHeure(0, std::move(dates));
    Tableau<float> tMax(0, mesures[0]), tMin(0, mesures[1]), tMoy(0, mesures[2]), HR(0, mesures[3]),
        P(0, mesures[4]);
    Tableau<int16_t> pluie(0, std::move(débutPluie));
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
