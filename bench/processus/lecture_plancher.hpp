// The floor's reading of `vimbo run clsTavelureQelVorp VimboTavelureQelVorp`'s CSV: the text cut
// at its line ends and commas (no quoted cells, no checks), the seven input columns found by
// name, each timestamp's fields and each number read where its cell is. What a reader must do at
// least; the floor programs and bench_commande_run share it.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "frame/date.hpp"

namespace plancher {

// The whole file into texte; false (the reason on stderr) when it cannot be read.
inline bool LireFichier(const char* chemin, std::string& texte) {
    FILE* f = std::fopen(chemin, "rb");
    if (!f) {
        std::perror(chemin);
        return false;
    }
    char b[1 << 16];
    for (std::size_t n; (n = std::fread(b, 1, sizeof b, f)) > 0;) texte.append(b, n);
    std::fclose(f);
    return true;
}

// A line's cells between its commas, into c (no quotes).
inline void Cellules(std::string_view l, std::vector<std::string_view>& c) {
    c.clear();
    for (std::size_t i = 0;;) {
        const std::size_t j = l.find(',', i);
        c.push_back(l.substr(i, j == std::string_view::npos ? j : j - i));
        if (j == std::string_view::npos) return;
        i = j + 1;
    }
}

struct Entrées {
    std::vector<QEL_Vimbo10::Date> dates;
    std::vector<float> mesures[5];  // températureMax, Min, Moy, humiditéRelative, précipitations
    std::vector<int16_t> débutPluie;
    const char* manque = nullptr;  // the column missing, if one is
};

inline Entrées Lire(std::string_view texte) {
    Entrées e;
    std::vector<std::string_view> lignes;
    for (std::size_t i = 0, j; i < texte.size(); i = j + 1) {
        j = texte.find('\n', i);
        if (j == std::string_view::npos) j = texte.size();
        if (j > i) lignes.push_back(texte.substr(i, j - i));
    }
    std::vector<std::string_view> c;
    const auto cellules = [&](std::string_view l) { Cellules(l, c); };
    if (lignes.empty()) {
        e.manque = "dateHeure";
        return e;
    }
    cellules(lignes[0]);
    static const char* const noms[] = {
        "dateHeure",        "températureMaxAir", "températureMinAir",    "températureMoyAir",
        "humiditéRelative", "précipitations",    "débutPluieHeureMinute"};
    std::size_t colonne[7];
    for (int k = 0; k < 7; ++k) {
        colonne[k] = c.size();
        for (std::size_t x = 0; x < c.size(); ++x)
            if (c[x] == noms[k]) colonne[k] = x;
        if (colonne[k] == c.size()) {
            e.manque = noms[k];
            return e;
        }
    }
    const std::size_t n = lignes.size() - 1;
    e.dates.resize(n);
    for (auto& m : e.mesures) m.resize(n);
    e.débutPluie.resize(n);
    const auto nombre = [](std::string_view s, auto& v) {
        std::from_chars(s.data(), s.data() + s.size(), v);
    };
    for (std::size_t r = 0; r < n; ++r) {
        cellules(lignes[r + 1]);
        const std::string_view d = c[colonne[0]];  // YYYY-MM-DDTHH:MM:SS
        int champs[6] = {};
        for (int k = 0; k < 6; ++k) nombre(d.substr(k == 0 ? 0 : 2 + 3 * k, k == 0 ? 4 : 2), champs[k]);
        e.dates[r] = QEL_Vimbo10::DateHeure(champs[0], champs[1], champs[2], champs[3], champs[4], champs[5]);
        for (int k = 0; k < 5; ++k) nombre(c[colonne[k + 1]], e.mesures[k][r]);
        nombre(c[colonne[6]], e.débutPluie[r]);
    }
    return e;
}

}  // namespace plancher
