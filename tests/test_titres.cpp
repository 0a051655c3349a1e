// The headlines of a season: their names read back, the days per band of an hourly series
// folded by day, the table against the report's own headlines, and a batch whose stations fail
// in every way a station can.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "saison/csv.hpp"
#include "saison/rapport.hpp"
#include "saison/texte.hpp"
#include "saison/mots.hpp"
#include "saison/titres.hpp"
#include "saison_test.hpp"

using namespace qel_saison;
using QEL_Vimbo10::Date;
using QEL_Vimbo10::DateHeure;

TEST(Titres, NamesReadBackAndMalformedOnesAreRefused) {
    // The labels hold dots, commas and even a colon, so reading a name back cannot simply cut at
    // each separator. Periods are the one kind tried here without a label.
    for (const ColonneTitre& c : {ColonneTitre{"clsA", "VimboA", "5% adultes", GenreTitre::Date},
                                  ColonneTitre{"clsA", "VimboA", "1re gén., 50%: adultes", GenreTitre::Fin},
                                  ColonneTitre{"clsA", "VimboA", "(hors classes)", GenreTitre::Jours},
                                  ColonneTitre{"clsA", "VimboADétails", "Léger", GenreTitre::Périodes},
                                  ColonneTitre{"clsA", "VimboADétails", "", GenreTitre::Périodes}}) {
        const auto lu = ColonneDepuisNom(c.Nom());
        ASSERT_TRUE(lu) << c.Nom();
        EXPECT_EQ(*lu, c) << c.Nom();
    }
    EXPECT_EQ(ColonneTitre({"clsA", "VimboA", "", GenreTitre::Périodes}).Nom(), "clsA.VimboA:périodes");
    // Each name breaks the form in one way: a part is missing or empty, the kind is unknown, or
    // the colon comes before the dot. A date without a label is refused, although periods without
    // one are accepted.
    for (const char* nom :
         {"", "clsA", "clsA.VimboA", "clsA.VimboA:x", "clsA.VimboA:x:semaine", ".VimboA:x:date",
          "clsA.:x:date", "clsA.VimboA:date", "clsA.VimboA::jours", "clsA:VimboA.x:date"})
        EXPECT_FALSE(ColonneDepuisNom(nom)) << nom;
}

TEST(Titres, DaysPerBandFoldHoursIntoTheirDayByTheirMaximum) {
    Calcul c;
    c.horaire = true;
    std::vector<double> v;
    // day 1: a peak of 2.5 at noon; day 2: 0.5 all day; day 3: 7 (above every band) then 1
    for (int j = 1; j <= 3; ++j)
        for (int h = 0; h < 24; ++h) {
            c.dates.push_back(DateHeure(2022, 5, j, h));
            v.push_back(j == 1 ? (h == 12 ? 2.5 : 0) : j == 2 ? 0.5 : (h == 0 ? 7 : 1));
        }
    Stades fenêtres{{"a", "b"}, {0.f, 2.f}, {1.f, 3.f}};
    const auto début = BaseHoraire::DébutDHeure, fin = BaseHoraire::FinDHeure;
    EXPECT_EQ(JoursParClasse(c, v, fenêtres, début), (std::vector<std::size_t>{1, 1, 1}));
    Stades seuils{{"a", "b"}, {1.f, 2.f}, {}};  // the highest stage reached
    EXPECT_EQ(JoursParClasse(c, v, seuils, début), (std::vector<std::size_t>{0, 2, 1}));
    // hours labelled by their end, as the daily aggregation reads them: 00:00 closes the day
    // before, so 1 May 00:00 is 30 April's and the 7 of 3 May 00:00 is the 2nd's
    EXPECT_EQ(JoursParClasse(c, v, fenêtres, fin), (std::vector<std::size_t>{2, 1, 1}));
    EXPECT_EQ(JoursParClasse(c, v, seuils, fin), (std::vector<std::size_t>{1, 2, 1}));
    c.horaire = false;  // daily records: each is its own day
    EXPECT_EQ(JoursParClasse(c, std::vector<double>(v.begin(), v.begin() + 3), seuils, fin),
              (std::vector<std::size_t>{0, 0, 3}));
    EXPECT_EQ(StadeAtteint(std::vector<double>{0, 1, 3, 2}, 2.5), 2u);
    EXPECT_FALSE(StadeAtteint(std::vector<double>{0, 1}, 2));
}

TEST(Titres, TheTableGivesTheReportsHeadlines) {
    const Station& s = saison_test::Station();
    OptionsSaison opt;
    opt.arguments = {{"latitude", "42.44"}, {"longitude", "-76.25"}, {"fuseauHoraire", "-5"}};
    const Saison saison = CalculerSaison(s, opt);
    const auto colonnes = ColonnesTitres(saison);
    const auto valeurs = ValeursTitres(saison, colonnes);
    ASSERT_EQ(valeurs.size(), colonnes.size());
    // what the summary says of each computation, read from its machine form
    const auto résumé = nlohmann::json::parse(RésuméJSON(saison, Événements(saison)));
    std::map<std::string, nlohmann::json> calculs;
    for (const auto& classe : résumé["classes"])
        for (const auto& calcul : classe["computations"])
            calculs[classe["class"].get<std::string>() + "." + calcul["method"].get<std::string>()] = calcul;
    std::size_t vues = 0;
    for (std::size_t i = 0; i < colonnes.size(); ++i) {
        const ColonneTitre& c = colonnes[i];
        const std::string nom = c.classe + "." + c.méthode;
        ASSERT_TRUE(calculs.contains(nom)) << nom;
        const nlohmann::json& calcul = calculs[nom];
        // every value the table gives is the one the summary gives for it
        if (c.genre == GenreTitre::Périodes) {
            ASSERT_TRUE(valeurs[i].nombre) << c.Nom();
            ASSERT_TRUE(calcul.contains("periods")) << c.Nom();
            std::int64_t n = 0;
            for (const auto& p : calcul["periods"]) n += c.étiquette.empty() || p["severity"] == c.étiquette;
            EXPECT_EQ(n, *valeurs[i].nombre) << c.Nom();
            ++vues;
            continue;
        }
        // a computation that lists infection periods hour by hour shows its periods, not its
        // days per band
        if (c.genre == GenreTitre::Jours && calcul.contains("periods")) continue;
        ASSERT_TRUE(calcul.contains("series") && !calcul["series"].empty()) << c.Nom();
        // the class's stages are read on the computation's first series
        const nlohmann::json& série = calcul.at("series").at(0);
        if (c.genre == GenreTitre::Jours) {
            ASSERT_TRUE(valeurs[i].nombre) << c.Nom();
            std::optional<std::int64_t> jours;
            if (c.étiquette == "(hors classes)") jours = série["outside"].get<std::int64_t>();
            for (const auto& d : série["days"])
                if (d["class"] == c.étiquette) jours = d["days"].get<std::int64_t>();
            EXPECT_EQ(jours, valeurs[i].nombre) << c.Nom();
        } else {
            std::optional<std::string> jour;
            bool trouvé = false;
            std::map<std::string, int> fois;  // a name that repeats is labelled "name (2)" the second time
            for (const auto& st : série["stages"]) {
                const std::string n = st["name"].get<std::string>();
                const int k = ++fois[n];
                if ((k == 1 ? n : n + " (" + std::to_string(k) + ")") != c.étiquette) continue;
                const auto& d = st[c.genre == GenreTitre::Fin ? "upper_reached" : "reached"];
                if (!d.is_null()) jour = d.get<std::string>();
                trouvé = true;
                break;
            }
            EXPECT_TRUE(trouvé) << c.Nom();
            EXPECT_EQ(jour, valeurs[i].date ? std::optional(TexteDate(*valeurs[i].date).substr(0, 10))
                                            : std::nullopt)
                << c.Nom();
        }
        ++vues;
    }
    EXPECT_GT(vues, 80u);
}

TEST(Titres, ABatchKeepsEveryStationsFailureInItsRow) {
    const std::vector<ColonneTitre> colonnes{
        {"clsHoplocampe", "VimboHoplocampe", "5% adultes", GenreTitre::Date}};
    OptionsSaison opt;
    // Atomic because with several jobs the reader may be called from more than one thread at once.
    std::atomic<int> lus{0};
    const LectureStation lire = [&](std::size_t k) -> Station {
        ++lus;
        // Eight stations go through the four outcomes twice: 0 and 4 succeed, 1 and 5 have bad
        // input, 2 and 6 throw a standard exception, 3 and 7 throw a plain int.
        switch (k % 4) {
            case 0:
                return saison_test::Station();
            case 1:
                throw ErreurEntrée("", "column 'x', element 3: not a number");
            case 2:
                throw std::runtime_error("disk on fire");
            default:
                throw 42;  // not even an exception
        }
    };
    // One job and three must give the same rows in the same order, whichever station finishes
    // first.
    for (const unsigned jobs : {1u, 3u}) {
        lus = 0;
        const auto lignes = TitresLot(8, lire, opt, &colonnes, jobs);
        ASSERT_EQ(lignes.size(), 8u);
        // Eight calls for eight stations: a failed station is not read again, and a failure does
        // not stop the ones after it.
        EXPECT_EQ(lus.load(), 8);
        for (std::size_t k = 0; k < 8; ++k) {
            const LigneTitres& l = lignes[k];
            // A failed station's row is as wide as the others, with empty values, so the columns
            // of the table stay aligned.
            ASSERT_EQ(l.valeurs.size(), 1u);
            switch (k % 4) {
                case 0:
                    // without a site the BBCH phenology does not run: a warning, not a failure
                    EXPECT_EQ(l.issue, BilanStation::Issue::Succès) << l.erreur;
                    ASSERT_FALSE(l.avertissements.empty());
                    EXPECT_EQ(l.avertissements.back().rfind(
                                  "clsPhénoMcIntoshBBCH.VimboPhénoMcIntoshBBCH: non lancé", 0),
                              0u)
                        << l.avertissements.back();
                    EXPECT_TRUE(l.valeurs[0].date);
                    break;
                case 1:
                    EXPECT_EQ(l.issue, BilanStation::Issue::Entrée);
                    EXPECT_EQ(l.erreur, "column 'x', element 3: not a number");
                    break;
                case 2:
                    EXPECT_EQ(l.issue, BilanStation::Issue::Échec);
                    EXPECT_EQ(l.erreur, "disk on fire");
                    break;
                default:
                    EXPECT_EQ(l.issue, BilanStation::Issue::Échec);
                    EXPECT_EQ(l.erreur, "unknown failure");
            }
            if (k % 4) {
                EXPECT_FALSE(l.valeurs[0].date);
            }
        }
    }
    // No stations give no rows, even with four jobs and no list of columns.
    EXPECT_TRUE(TitresLot(0, lire, opt, nullptr, 4).empty());
}
