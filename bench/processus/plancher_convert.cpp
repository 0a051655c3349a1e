// The floor of `vimbo convert FILE --out OUT` on a station file already in vimbo's columns (the
// bundled hourly file): what a program must do at least to write the same bytes. It reads the
// file in one piece, cuts the lines at their commas (no quoted cells, no checks), reads each
// timestamp's fields and each measure, and writes the normalised file into one buffer (each
// Single by the command's own routine), then to a new file renamed over OUT, as the command
// writes it whole or not at all.
//
//   plancher_convert FILE OUT
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "bench/processus/lecture_plancher.hpp"
#include "saison/station.hpp"
#include "saison/texte.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: plancher_convert FILE OUT\n");
        return 2;
    }
    std::string texte;
    if (!plancher::LireFichier(argv[1], texte)) return 2;
    std::vector<std::string_view> c;
    const auto cellules = [&](std::string_view l) { plancher::Cellules(l, c); };
    std::size_t i = 0;
    const auto ligne = [&](std::string_view& l) {
        if (i >= texte.size()) return false;
        std::size_t j = texte.find('\n', i);
        if (j == std::string::npos) j = texte.size();
        l = std::string_view(texte).substr(i, j - i);
        i = j + 1;
        return true;
    };
    std::string_view l;
    ligne(l);
    cellules(l);
    // the columns of the output, in vimbo's order, from the header
    const auto indice = [&](std::string_view nom) {
        for (std::size_t k = 0; k < c.size(); ++k)
            if (c[k] == nom) return static_cast<long>(k);
        return -1L;
    };
    const long date = indice("dateHeure"), code = indice("codeDonnée");
    std::vector<long> colonnes;
    std::string sortie = "dateHeure";
    for (const auto& m : qel_saison::colonnesMesures) {
        colonnes.push_back(indice(m));
        sortie += "," + m;
    }
    sortie += ",codeDonnée\n";
    sortie.reserve(texte.size() + texte.size() / 4);
    char b[64];
    const auto deux = [&](int v) {
        sortie += static_cast<char>('0' + v / 10);
        sortie += static_cast<char>('0' + v % 10);
    };
    while (ligne(l)) {
        if (l.empty()) continue;
        cellules(l);
        const std::string_view d = c[static_cast<std::size_t>(date)];  // YYYY-MM-DDTHH:MM:SS
        int champs[6] = {};
        for (int k = 0; k < 6; ++k) {
            const std::size_t p = k == 0 ? 0 : 2 + 3 * static_cast<std::size_t>(k), n = k == 0 ? 4 : 2;
            std::from_chars(d.data() + p, d.data() + p + n, champs[k]);
        }
        sortie.append(b, std::to_chars(b, b + sizeof b, champs[0]).ptr);
        for (int k = 1; k < 6; ++k) {
            sortie += k == 3 ? 'T' : k < 3 ? '-' : ':';
            deux(champs[k]);
        }
        for (const long k : colonnes) {
            sortie += ',';
            if (k < 0) continue;
            const std::string_view x = c[static_cast<std::size_t>(k)];
            float v = NAN;
            if (!x.empty()) std::from_chars(x.data(), x.data() + x.size(), v);
            if (!std::isnan(v)) sortie.append(b, std::to_chars(b, b + sizeof b, v).ptr);
        }
        sortie += ',';
        if (code >= 0) sortie += c[static_cast<std::size_t>(code)];
        sortie += '\n';
    }
    std::string modèle = std::string(argv[2]) + ".XXXXXX";
    const int fd = ::mkstemp(modèle.data());
    if (fd < 0) {
        std::perror(argv[2]);
        return 1;
    }
    for (std::size_t fait = 0; fait < sortie.size();) {
        const ssize_t n = ::write(fd, sortie.data() + fait, sortie.size() - fait);
        if (n <= 0) {
            std::perror(argv[2]);
            return 1;
        }
        fait += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (::rename(modèle.c_str(), argv[2]) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
