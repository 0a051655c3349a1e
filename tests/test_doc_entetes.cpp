// The table of known headers that the station-data guide shows is the one the reader uses, each
// header compared as the reader compares headers: a header the guide promises is read as its
// quantity, and every header the reader knows is in the guide, so that the two cannot drift apart.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "saison/entree.hpp"
#include "saison/quantites.hpp"

namespace {

// The headers in backticks of a cell, in order ("`a`, `b`" → a, b).
std::vector<std::string> enBackticks(const std::string& cellule) {
    std::vector<std::string> r;
    for (std::size_t a = cellule.find('`'); a != std::string::npos; a = cellule.find('`', a + 1)) {
        const std::size_t b = cellule.find('`', a + 1);
        if (b == std::string::npos) break;
        r.push_back(cellule.substr(a + 1, b - a - 1));
        a = b;
    }
    return r;
}

// The cells of a Markdown table row, without the outer bars.
std::vector<std::string> cellules(const std::string& ligne) {
    std::vector<std::string> r;
    std::size_t a = 1;
    for (std::size_t b; (b = ligne.find('|', a)) != std::string::npos; a = b + 1)
        r.push_back(ligne.substr(a, b - a));
    return r;
}

}  // namespace

TEST(DocEntêtes, TheGuidesHeaderTableIsTheReadersOwn) {
    std::ifstream f(std::string(QEL_DONNEES) + "/../docs/station-data.md");
    ASSERT_TRUE(f) << "docs/station-data.md";
    // quantity → (English headers, French headers), as the guide gives them; a row of two
    // quantities ("a / b") gives each its part of each cell
    std::map<std::string, std::pair<std::set<std::string>, std::set<std::string>>> guide;
    std::string ligne;
    bool table = false;
    while (std::getline(f, ligne)) {
        if (ligne.rfind("| quantity | English headers | French headers |", 0) == 0) {
            table = true;
            continue;
        }
        if (!table) continue;
        if (ligne.empty() || ligne[0] != '|') break;
        const auto c = cellules(ligne);
        if (c.size() < 3 || c[0].find("---") != std::string::npos) continue;
        const auto noms = enBackticks(c[0]);
        const auto partie = [&](const std::string& cellule, std::size_t k) {
            // "`x`, `y` / `z`": the part before or after the bar of a two-quantity row
            if (noms.size() == 1) return enBackticks(cellule);
            const auto barre = cellule.find(" / ");
            return enBackticks(barre == std::string::npos
                                   ? (k ? "" : cellule)
                                   : (k ? cellule.substr(barre + 3) : cellule.substr(0, barre)));
        };
        for (std::size_t k = 0; k < noms.size(); ++k) {
            for (const auto& e : partie(c[1], k)) guide[noms[k]].first.insert(qel_saison::EntêteComparée(e));
            for (const auto& e : partie(c[2], k)) guide[noms[k]].second.insert(qel_saison::EntêteComparée(e));
        }
    }
    ASSERT_FALSE(guide.empty()) << "the header table was not found in the guide";
    for (const auto& q : qel_saison::QuantitésStation()) {
        std::set<std::string> en, fr;
        for (const auto a : q.alias)
            if (!a.empty()) en.insert(qel_saison::EntêteComparée(a));
        for (const auto a : q.aliasFr)
            if (!a.empty()) fr.insert(qel_saison::EntêteComparée(a));
        const auto g = guide.find(std::string(q.nom));
        if (en.empty() && fr.empty()) continue;
        ASSERT_NE(g, guide.end()) << q.nom << " is not in the guide's table";
        EXPECT_EQ(g->second.first, en) << q.nom << ": English headers";
        EXPECT_EQ(g->second.second, fr) << q.nom << ": French headers";
    }
}
