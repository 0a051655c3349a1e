// The input layer's rules each read one way wherever they apply: a written timestamp is the same
// date in a station file (one-pass and quoted), in columns held in memory and in a Date value;
// each station quantity's range, units, hours and days follow its row of the table.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "frame/date.hpp"
#include "saison/csv.hpp"
#include "saison/entree.hpp"
#include "saison/releves.hpp"
#include "saison/texte.hpp"

using namespace vimbo;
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

}  // namespace
