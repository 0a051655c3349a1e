// The input layer's rules each read one way wherever they apply: a written timestamp is the same
// date in a station file (one-pass and quoted), in columns held in memory and in a Date value;
// each station quantity's range, units, hours and days follow its row of the table.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frame/date.hpp"
#include "saison/csv.hpp"
#include "saison/entree.hpp"
#include "saison/quantites.hpp"
#include "saison/releves.hpp"
#include "saison/texte.hpp"

using namespace qel_saison;
using QEL_Vimbo10::Date;
using QEL_Vimbo10::DateHeure;

namespace {

Station lire(const std::string& texte, const DemandeEntrée& d = {}) {
    return EntréeDepuisTexte(texte, "station.csv", ValiderEntrée(d, false));
}

// The date a station gives its one row, or nullopt when the file is refused.
std::optional<Date> dateDeLaStation(const std::string& texte) {
    try {
        const Station s = lire(texte);
        return s.dateHeure.at(0);
    } catch (const ErreurEntrée&) {
        return std::nullopt;
    }
}

TEST(RèglesEntrée, ATimestampReadsTheSameInFilesColumnsAndValues) {
    struct Cas {
        const char* texte;
        std::optional<Date> date;  // nullopt: no date
    };
    const Cas cas[] = {
        {"2022-03-01T10:00:00", DateHeure(2022, 3, 1, 10, 0, 0)},
        {"2022-03-01T10:30", DateHeure(2022, 3, 1, 10, 30, 0)},  // T without seconds
        {"2022-03-01 10:30", DateHeure(2022, 3, 1, 10, 30, 0)},
        {"2022-03-01 10:30:15", DateHeure(2022, 3, 1, 10, 30, 15)},
        {"2022-03-01", DateHeure(2022, 3, 1)},
        {"2024-02-29T00:00:00", DateHeure(2024, 2, 29)},
        {"2000-02-29T23:59:59", DateHeure(2000, 2, 29, 23, 59, 59)},
        {"0100-01-01T05:00:00", DateHeure(100, 1, 1, 5, 0, 0)},
        {"2023-02-29T00:00:00", std::nullopt},
        {"1900-02-29T00:00:00", std::nullopt},  // not a leap year
        {"2022-04-31T00:00:00", std::nullopt},
        {"2022-13-01T00:00:00", std::nullopt},
        {"2022-00-10T00:00:00", std::nullopt},
        {"2022-03-00T00:00:00", std::nullopt},
        {"2022-03-01T24:00:00", std::nullopt},
        {"2022-03-01T10:60", std::nullopt},
        {"2022-03-01T10:00:60", std::nullopt},
        {"2022-03-01T10:00:0", std::nullopt},
        {"2022-03-01T10", std::nullopt},
        {"2022-03-01x", std::nullopt},
        {"0099-12-31T23:00:00", std::nullopt},
        {"22-03-01", std::nullopt},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.texte);
        EXPECT_EQ(LireDate(c.texte), c.date);
        const auto h = LireHorodatage(c.texte);
        EXPECT_EQ(h.has_value(), c.date.has_value());
        EXPECT_EQ(dateDeLaStation(std::string("dateHeure,températureMoyAir\n") + c.texte + ",5\n"), c.date);
        // a quoted cell takes the general reader
        EXPECT_EQ(dateDeLaStation(std::string("dateHeure,températureMoyAir\n\"") + c.texte + "\",5\n"),
                  c.date);
        std::string raison;
        const auto v = LireValeur(c.texte, QEL_Vimbo10::TypeAuto{QEL_Vimbo10::TypeBase::Date}, raison);
        ASSERT_EQ(v.has_value(), c.date.has_value());
        if (v) {
            EXPECT_EQ(std::get<Date>(*v), *c.date);
        }
        try {
            const Station s = StationDepuisColonnes({{"dateHeure", std::vector<std::string>{c.texte}},
                                                     {"températureMoyAir", std::vector<float>{5}}});
            ASSERT_TRUE(c.date);
            EXPECT_EQ(s.dateHeure.at(0), *c.date);
        } catch (const ErreurEntrée&) {
            EXPECT_FALSE(c.date);
        }
    }
}

// A station's clock may carry a UTC offset; a Date value has no clock, and refuses one rather
// than drop it.
TEST(RèglesEntrée, AnOffsetIsAStationClocksNotADateValues) {
    for (const char* t : {"2022-03-01T10:00:00Z", "2022-03-01T10:00-05:00", "2022-03-01T10:00:00+0130"}) {
        SCOPED_TRACE(t);
        EXPECT_TRUE(LireHorodatage(t) && LireHorodatage(t)->décalage);
        EXPECT_FALSE(LireDate(t));
    }
    EXPECT_EQ(LireHorodatage("2022-03-01T10:00-05:00")->décalage, -5 * 3600);
    EXPECT_FALSE(LireHorodatage("2022-03-01T10:00+24:00"));
    EXPECT_FALSE(LireHorodatage("2022-03-01T10:00+05:60"));
    const Station s =
        lire("dateHeure,températureMoyAir\n2022-03-01T10:00:00Z,5\n2022-03-01T06:00:00-05:00,6\n", [] {
            DemandeEntrée d;
            d.fuseau = "America/New_York";
            return d;
        }());
    ASSERT_EQ(s.dateHeure.size(), 2u);
    EXPECT_EQ(s.dateHeure[0], DateHeure(2022, 3, 1, 5, 0, 0));  // on the zone's standard time
    EXPECT_EQ(s.dateHeure[1], DateHeure(2022, 3, 1, 6, 0, 0));
}

// One splitter for every spreadsheet: a file whose lines end in LF, CRLF or a lone CR, mixed,
// quoted or not, is the file of LF line ends; a row too long is named on its own line.
TEST(RèglesEntrée, EveryLineEndAndQuotingSplitsAsTheOneSplitterDoes) {
    const std::string simple =
        "dateHeure,températureMoyAir\n2022-03-01T00:00:00,5\n2022-03-01T01:00:00,6\n2022-03-01T02:00:00,7\n";
    const Station attendue = lire(simple);
    for (const std::string& t :
         {std::string("dateHeure,températureMoyAir\r\n2022-03-01T00:00:00,5\r2022-03-01T01:00:00,6\n"
                      "2022-03-01T02:00:00,7"),
          std::string("dateHeure,\"températureMoyAir\"\n2022-03-01T00:00:00,\"5\"\r\n\r\n"
                      "\"2022-03-01T01:00:00\",6\r2022-03-01T02:00:00,7\n")}) {
        SCOPED_TRACE(t);
        const Station s = lire(t);
        EXPECT_EQ(s.dateHeure, attendue.dateHeure);
        EXPECT_EQ(s.mesures, attendue.mesures);
    }
    for (const char* guillemet : {"", "\""}) {
        const std::string t = std::string("dateHeure,températureMoyAir\n2022-03-01T00:00:00,5\n\n") +
                              guillemet + "2022-03-01T01:00:00" + guillemet + ",6,7\n";
        try {
            lire(t);
            ADD_FAILURE() << t;
        } catch (const ErreurEntrée& e) {
            EXPECT_STREQ(e.what(), "station.csv:4:3: row has 3 cells, the header 2");
        }
    }
}

DemandeEntrée demande(std::function<void(DemandeEntrée&)> f) {
    DemandeEntrée d;
    f(d);
    return d;
}

std::string ligne(const char* date, const std::vector<std::string>& cellules) {
    std::string l = date;
    for (const auto& c : cellules) l += "," + c;
    return l + "\n";
}

// Each quantity a station measures is read, converted, gathered, aggregated and filled as its
// row of the station table says, by every step: no step knows a quantity by its name alone.
TEST(RèglesEntrée, EachStationQuantityFollowsItsRowOfTheTable) {
    for (const QuantitéStation& q : QuantitésStation()) {
        const std::string nom(q.nom);
        SCOPED_TRACE(nom);
        const bool débutPluie = q.heure == Réunion::DébutPluie;  // found from the rain's sub-intervals
        // its usual headers
        std::vector<std::string_view> alias(q.alias.begin(), q.alias.end());
        alias.insert(alias.end(), q.aliasFr.begin(), q.aliasFr.end());
        for (std::string_view a : alias) {
            if (a.empty()) continue;
            const Station s = lire("dateHeure," + std::string(a) + "\n2022-03-01T00:00:00,5\n");
            EXPECT_TRUE(s.A(nom)) << a;
        }
        // its physical range, in the one-pass and the general reader alike
        for (const char* guillemet : {"", "\""}) {
            const std::string dehors = std::to_string(static_cast<long>(q.max) + 1);
            try {
                lire("dateHeure," + nom + "\n2022-03-01T00:00:00," + guillemet + dehors + guillemet + "\n");
                ADD_FAILURE() << "read " << dehors;
            } catch (const ErreurEntrée& e) {
                EXPECT_NE(std::string(e.what()).find(std::string(q.horsPlage)), std::string::npos)
                    << e.what();
            }
            EXPECT_EQ(lire("dateHeure," + nom + "\n2022-03-01T00:00:00," + guillemet + "5" + guillemet + "\n")
                          .mesures.at(nom)
                          .at(0),
                      5.f);
        }
        // its imperial unit: water freezes at 32 °F, an inch is 25.4 mm
        {
            const Station s = lire("dateHeure," + nom + "\n2022-03-01T00:00:00,32\n2022-03-01T01:00:00,1\n",
                                   demande([](DemandeEntrée& d) { d.unités = "imperial"; }));
            const std::vector<float> attendues =
                q.impériale == Impériale::Fahrenheit ? std::vector{0.f, -155.f / 9}
                : q.impériale == Impériale::Pouces   ? std::vector{812.8f, 25.4f}
                                                     : std::vector{32.f, 1.f};
            EXPECT_FLOAT_EQ(s.mesures.at(nom)[0], attendues[0]);
            EXPECT_FLOAT_EQ(s.mesures.at(nom)[1], attendues[1]);
        }
        // four quarter hours into their hour (rain 0.2 mm in the third)
        {
            std::string t = "dateHeure," + nom + (débutPluie ? ",précipitations\n" : "\n");
            const char* quarts[] = {"2022-03-01T00:00:00", "2022-03-01T00:15:00", "2022-03-01T00:30:00",
                                    "2022-03-01T00:45:00"};
            const char* valeurs[] = {"1", "2", "3", "6"};
            const char* pluies[] = {"0", "0", "0.2", "0"};
            for (int k = 0; k < 4; ++k)
                t += ligne(quarts[k], débutPluie ? std::vector<std::string>{valeurs[k], pluies[k]}
                                                 : std::vector<std::string>{valeurs[k]});
            const Station h = EntréeDepuisTexte(t, "station.csv", ValiderEntrée({}, true));
            ASSERT_EQ(h.dateHeure.size(), 1u);
            const float attendue = q.heure == Réunion::Moyenne   ? 3.f
                                   : q.heure == Réunion::Maximum ? 6.f
                                   : q.heure == Réunion::Minimum ? 1.f
                                   : q.heure == Réunion::Total   ? 12.f
                                                                 : 30.f;  // rain from 00:30
            EXPECT_FLOAT_EQ(h.mesures.at(nom)[0], attendue);
        }
        // a day of hours 1 to 24
        {
            std::string t = "dateHeure," + nom + "\n";
            for (int h = 0; h < 24; ++h)
                t += ligne(TexteSecondes(Secondes(2022, 3, 1, h, 0, 0)).c_str(), {std::to_string(h + 1)});
            const Station s = EntréeDepuisTexte(t, "station.csv", ValiderEntrée({}, true));
            const Journalier j = Agréger(s, BaseHoraire::DébutDHeure);
            ASSERT_EQ(j.jour.size(), 1u);
            const double attendu = q.jour == Réunion::Moyenne   ? 12.5
                                   : q.jour == Réunion::Maximum ? 24
                                   : q.jour == Réunion::Minimum ? 1
                                   : q.jour == Réunion::Total   ? 300
                                                                : 300 * 3600 / 1e6;  // MJ/m² of 300 W/m²·h
            EXPECT_FLOAT_EQ(j.mesures.at(nom)[0], static_cast<float>(attendu));
        }
        // a missing hour between 2 and 6, filled
        {
            const Station s = lire(
                "dateHeure," + nom + "\n2022-03-01T00:00:00,2\n2022-03-01T01:00:00,\n2022-03-01T02:00:00,6\n",
                demande([](DemandeEntrée& d) { d.combler = 1; }));
            ASSERT_EQ(s.dateHeure.size(), 3u);
            EXPECT_EQ(s.codeDonnée[1], "E");
            EXPECT_FLOAT_EQ(s.mesures.at(nom)[1], q.comblement == Comblement::Zéro         ? 0.f
                                                  : q.comblement == Comblement::HeureDuPas ? 100.f
                                                                                           : 4.f);
        }
        // its unit and readable names
        ASSERT_TRUE(QuantitéDe(nom));
        EXPECT_EQ(QuantitéDe(nom)->unitéEn, q.unitéEn);
        EXPECT_EQ(QuantitéDe(nom)->nomFr, q.nomFr);
    }
}

}  // namespace
