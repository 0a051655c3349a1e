// The report's charts as the page draws them: risk bands from each class's threshold to the
// next, the top one to the top of the axis and red; dates on every time axis; a class whose
// season is still to come said so without alarm; one rule from a value to its class.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "dossier_temporaire.hpp"
#include "saison/analyse.hpp"
#include "saison/mots.hpp"
#include "tests/saison_test.hpp"
#include "vimbo_test.hpp"

namespace {

namespace fs = std::filesystem;
using vimbo_test::Lancer;

// The SVG of the first chart of a class's section.
std::string graphiqueDe(const std::string& page, const std::string& classe) {
    const auto a = page.find("<article class=\"classe\" id=\"" + classe + "\"");
    if (a == std::string::npos) return "";
    const auto d = page.find("<svg class=\"graphique\"", a), f = page.find("</svg>", d);
    return d == std::string::npos || f > page.find("</article>", a) ? "" : page.substr(d, f - d);
}

// The value of an attribute in the tag that starts at p.
std::string attribut(const std::string& t, std::size_t p, const std::string& nom) {
    const auto fin = t.find('>', p), a = t.find(" " + nom + "=\"", p);
    if (a == std::string::npos || a > fin) return "";
    const auto d = a + nom.size() + 3;
    return t.substr(d, t.find('"', d) - d);
}

class GraphiquesRapport : public AvecDossierTemporaire {};

TEST_F(GraphiquesRapport, TheTopClassBandReachesTheTopOfTheAxisInRed) {
    const fs::path d = dossier / "s";
    const auto r = Lancer({"season", saison_test::FichierStation(), "--site", "42.44,-76.25,-5", "--out",
                           d.string(), "--lang", "en"});
    ASSERT_EQ(r.code, 0) << r.erreurs;
    const std::string page = vimbo_test::Lire(d / "rapport.html");
    for (const char* classe : {"clsBrulureCougarblight", "clsTavelureMills", "clsTavelureQelVorp"}) {
        const std::string svg = graphiqueDe(page, classe);
        ASSERT_FALSE(svg.empty()) << classe;
        std::vector<std::tuple<double, double, std::string>> bandes;
        for (std::size_t p = 0; (p = svg.find("<rect ", p)) != std::string::npos; ++p)
            if (attribut(svg, p, "class") == "bande")
                bandes.emplace_back(std::stod(attribut(svg, p, "y")), std::stod(attribut(svg, p, "height")),
                                    attribut(svg, p, "fill"));
        ASSERT_GE(bandes.size(), 3u) << classe;
        // lowest class first, green; the top one red, from the top of the axis (y = 14) down
        EXPECT_EQ(std::get<2>(bandes.front()), "#2e8b57") << classe;
        const auto& [y, hauteur, couleur] = bandes.back();
        EXPECT_EQ(y, 14.0) << classe;
        EXPECT_GT(hauteur, 10.0) << classe;
        EXPECT_EQ(couleur, "#c0392b") << classe;
        // each band begins where the one below ends
        for (std::size_t k = 1; k < bandes.size(); ++k)
            EXPECT_NEAR(std::get<0>(bandes[k]) + std::get<1>(bandes[k]), std::get<0>(bandes[k - 1]), 0.11)
                << classe << " " << k;
    }
    // the browning index is drawn from its fall, not as a flat 100 from March
    const std::string brunis = graphiqueDe(page, "clsBrunisVasculaire");
    ASSERT_FALSE(brunis.empty());
    EXPECT_EQ(brunis.find(">Mar<"), std::string::npos);
}

TEST_F(GraphiquesRapport, EveryTimeAxisHasDatesAndASeasonToComeIsNoFailure) {
    // a spring morning: a fire blight window of a few days, and the scald season still to come
    const fs::path d = dossier / "mai";
    const auto r = Lancer({"season", saison_test::FichierStation(), "--site", "42.44,-76.25,-5", "--today",
                           "2022-05-02", "--out", d.string(), "--lang", "en"});
    ASSERT_EQ(r.code, 0) << r.erreurs;
    const std::string page = vimbo_test::Lire(d / "rapport.html");
    std::size_t graphiques = 0;
    for (std::size_t p = 0; (p = page.find("<svg class=\"graphique\"", p)) != std::string::npos; ++p) {
        const std::string svg = page.substr(p, page.find("</svg>", p) - p);
        long n = 0;  // the texts under the time axis
        for (std::size_t q = 0; (q = svg.find("<text ", q)) != std::string::npos; ++q)
            n += attribut(svg, q, "y") == "264.0";
        EXPECT_GE(n, 2) << svg.substr(0, 300);
        ++graphiques;
    }
    EXPECT_GT(graphiques, 10u);
    const auto a = page.find("id=\"clsÉchaudureSuperficiel\"");
    const std::string échaudure = page.substr(a, page.find("</article>", a) - a);
    EXPECT_NE(échaudure.find("<p class=\"note\">starts on 1 August 2022</p>"), std::string::npos)
        << échaudure;
    EXPECT_EQ(échaudure.find("class=\"échec\""), std::string::npos);
}

TEST(ClasseMontrée, AValueIsInTheClassOfTheNumberShown) {
    using qel_saison::ClasseDe;
    const qel_saison::Stades seuils{{"Low", "Intermediate", "High"}, {1.f, 3.f, 4.f}, {}};
    const qel_saison::Stades fenêtres{{"a", "b"}, {0.f, 2.f}, {1.f, 3.f}};
    struct Cas {
        double v;
        int seuils, fenêtres;
    };
    for (const Cas& c : {Cas{3.998852, 2, -1}, Cas{3.949, 1, -1}, Cas{0.96, 0, 0}, Cas{0.94, -1, 0},
                         Cas{1.04, 0, 0}, Cas{1.06, 0, -1}, Cas{3.04, 1, 1}, Cas{-0.04, -1, 0}}) {
        EXPECT_EQ(ClasseDe(seuils, c.v), c.seuils) << c.v << " shown as " << qel_saison::Nombre(c.v, 1);
        EXPECT_EQ(ClasseDe(fenêtres, c.v), c.fenêtres) << c.v;
        // the class is that of the number as shown
        EXPECT_EQ(ClasseDe(seuils, c.v), ClasseDe(seuils, std::stod(qel_saison::Nombre(c.v, 1)))) << c.v;
    }
}

}  // namespace

TEST(PointsTracés, TwoPerCanvasUnitKeepTheirLowestAndHighest) {
    // a season of hours, flat but for a one-hour spike and a one-hour dip, on 640 units
    std::vector<double> v(8760, 5.0);
    v[5001] = 40, v[6002] = -3;
    std::vector<std::int64_t> unités(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) unités[i] = static_cast<std::int64_t>(i * 640 / v.size());
    // not drawn: a gap, which no group crosses
    for (std::size_t i = 300; i < 310; ++i) unités[i] = -1;
    const std::vector<bool> g = qel_saison::PointsGardés(v, unités);
    std::vector<int> parUnité(640);
    for (std::size_t i = 0; i < v.size(); ++i)
        if (g[i]) {
            ASSERT_GE(unités[i], 0) << i;
            ++parUnité[static_cast<std::size_t>(unités[i])];
        }
    EXPECT_TRUE(g[5001]);
    EXPECT_TRUE(g[6002]);
    for (std::size_t u = 0; u < parUnité.size(); ++u) {
        EXPECT_GE(parUnité[u], 1) << u;
        EXPECT_LE(parUnité[u], 2) << u;
    }
    // the first record after the gap starts a group of its own (a flat one: its first record)
    EXPECT_TRUE(g[310]);
    // two kinds on one unit (observed, then forecast) are groups apart: each keeps its own
    const std::vector<double> w{1, 9, 2, 8, 3};
    EXPECT_EQ(qel_saison::PointsGardés(w, std::vector<std::int64_t>{4, 4, 4, 5, 5}),
              (std::vector<bool>{true, true, false, true, true}));
    // a flat group is one point; no unit given for the last records: not drawn
    EXPECT_EQ(qel_saison::PointsGardés(std::vector<double>{2, 2, 2, 7}, std::vector<std::int64_t>{0, 0, 0}),
              (std::vector<bool>{true, false, false, false}));
}

TEST_F(GraphiquesRapport, EveryPathHasAtMostTwoPointsPerCanvasUnit) {
    const fs::path d = dossier / "s";
    const auto r =
        Lancer({"season", saison_test::FichierStation(), "--out", d.string(), "--today", "2022-06-01"});
    ASSERT_EQ(r.code, 0) << r.erreurs;
    const std::string page = vimbo_test::Lire(d / "rapport.html");
    std::size_t chemins = 0;
    for (std::size_t p = 0; (p = page.find("<path class=\"série", p)) != std::string::npos; ++p) {
        ++chemins;
        std::istringstream points(attribut(page, p, "d"));
        std::map<long, int> parUnité;
        std::string x, y;
        bool premier = true;
        while (points >> x >> y) {
            if (x == "L" || x == "M") {
                x = y;
                points >> y;
            } else if (x[0] == 'M' || x[0] == 'L') {
                x = x.substr(1);
            }
            // a forecast path starts again from the last observed point, one more on its unit
            if (!premier || attribut(page, p, "class") == "série")
                ++parUnité[static_cast<long>(std::floor(std::stod(x)))];
            premier = false;
        }
        for (const auto& [u, n] : parUnité) EXPECT_LE(n, 2) << "unit " << u << " of path " << chemins;
    }
    EXPECT_GT(chemins, 20u);
}
