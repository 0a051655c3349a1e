// As of a morning early in the season, a model that gives a level of each hour or day (a risk
// value, an index, the day's emergence, an infection value) may not have fallen yet: it is
// still read as levels, day by day, never as a running total whose stages were reached.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "dossier_temporaire.hpp"
#include "saison_test.hpp"
#include "vimbo_test.hpp"

namespace {

struct Cas {
    const char* aujourdhui;  // a day before the level first falls in the bundled season
    const char* classe;
    const char* méthode;
};

// The kinds of the events.csv rows of one computation.
std::string genres(const std::string& csv, const std::string& classe, const std::string& méthode) {
    std::istringstream f(csv);
    std::string ligne, r;
    while (std::getline(f, ligne))
        if (ligne.find("," + classe + "," + méthode + ",") != std::string::npos) {
            const auto a = ligne.find(',', ligne.find(méthode)) + 1;
            r += ligne.substr(a, ligne.find(',', a) - a) + " ";
        }
    return r;
}

}  // namespace

TEST(NiveauxAuMatin, ALevelNotYetFallenIsNeverReadAsStagesReached) {
    DossierTemporaire d;
    for (const Cas& c : {
             Cas{"2022-05-10", "clsBrulureCougarblight", "VimboBrulureCougarblight"},
             Cas{"2022-04-05", "clsTavelureMills", "VimboTavelureMills"},
             Cas{"2022-05-10", "clsCharançonPrune", "VimboCharançonPrune"},
             Cas{"2022-05-20", "clsCarpocapsePct", "VimboCarpocapsePctRelatif"},
             Cas{"2022-05-25", "clsBrunisVasculaire", "VimboBrunisVasculaire"},
         }) {
        const std::string sortie = (d.Chemin() / c.aujourdhui).string();
        const auto r =
            vimbo_test::Lancer({"season", saison_test::FichierStation(), "--site", "42.44,-76.25,-5",
                                "--today", c.aujourdhui, "--lang", "en", "--out", sortie});
        ASSERT_EQ(r.code, 0) << r.erreurs;
        const std::string g = genres(vimbo_test::Lire(sortie + "/events.csv"), c.classe, c.méthode);
        EXPECT_EQ(g.find("stage"), std::string::npos) << c.méthode << " as of " << c.aujourdhui << ": " << g;
    }
    // the fire blight risk of the morning is the page's day-by-day table
    const std::string page = vimbo_test::Lire(d.Chemin() / "2022-05-10/rapport.html");
    const auto table = page.find("<h4>fire blight risk in degree-hours</h4>");
    ASSERT_NE(table, std::string::npos);
    EXPECT_NE(page.find("<tr data-jour=\"2022-05-10\"><td>10 May 2022</td><td "
                        "style=\"background:#2e8b5755\">Low risk</td><td>83.8</td>",
                        table),
              std::string::npos);
}
