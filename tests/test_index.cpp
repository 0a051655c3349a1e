// The index page of a batch as an adviser reads it each morning: per station and topic, today's
// state with the day it refers to (never an old event as if it were news), coloured by the
// week's highest class; a station that failed keeps its card with the reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dossier_temporaire.hpp"
#include "saison_test.hpp"
#include "vimbo_test.hpp"

namespace {

namespace fs = std::filesystem;

class Index : public AvecDossierTemporaire {};

// The topic lines of the first card: each <li>…</li> as written.
std::vector<std::string> thèmes(const std::string& page) {
    std::vector<std::string> r;
    const auto carte = page.find("<div class=\"carte\"><h2><a ");
    const auto fin = page.find("</ul>", carte);
    for (std::size_t p = page.find("<li", carte); p < fin; p = page.find("<li", p + 1))
        r.push_back(page.substr(p, page.find("</li>", p) - p));
    return r;
}

std::string ligne(const std::vector<std::string>& lignes, const std::string& thème) {
    for (const auto& l : lignes)
        if (l.find("<strong>" + thème + "</strong>") != std::string::npos) return l;
    return "";
}

}  // namespace

TEST_F(Index, EachTopicSaysTodaysStateWithItsDay) {
    const fs::path stations = dossier / "stations";
    fs::create_directories(stations);
    fs::copy_file(saison_test::FichierStation(), stations / "a.csv");
    std::ofstream(stations / "panne.csv") << "not,a,station\n";
    struct Cas {
        std::string jour, thème, attendu;
        bool coloré;
    };
    for (const Cas& c : {
             // an infection that began on 18 May and goes on: said with its first day, coloured
             Cas{"2022-05-20", "Tavelure", "(en cours) <span class=\"date\">(18 mai 2022)</span>", true},
             // none in the week: said so as of the day, not the last one however old
             Cas{"2022-05-12", "Tavelure",
                 "aucune période d'infection ces 7 derniers jours <span class=\"date\">(12 mai 2022)</span>",
                 false},
             // a risk model whose season is over says so with its last day
             Cas{"2022-08-01", "Feu bactérien", "saison terminée <span class=\"date\">(30 juin 2022)</span>",
                 false},
             // the latest stage reached, with the day it was reached
             Cas{"2022-08-01", "Phénologie de l'arbre", "Nouaison <span class=\"date\">(26 mai 2022)</span>",
                 false},
         }) {
        SCOPED_TRACE(c.jour + " " + c.thème);
        const fs::path sortie = dossier / ("lot-" + c.jour);
        const auto r =
            vimbo_test::Lancer({"season", stations.string(), "--today", c.jour, "--out", sortie.string()});
        EXPECT_EQ(r.code, 2) << r.erreurs;  // the broken station's data
        const std::string page = vimbo_test::Lire(sortie / "index.html");
        EXPECT_NE(page.find("<p class=\"échec\">Pas de rapport : "), std::string::npos);
        const std::string l = ligne(thèmes(page), c.thème);
        EXPECT_NE(l.find(c.attendu), std::string::npos) << l;
        EXPECT_EQ(l.find("background:") != std::string::npos, c.coloré) << l;
    }
}
