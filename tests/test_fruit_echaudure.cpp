// Superficial scald: days closed at hour 23 or at the last record, strict "below 10", the
// running total, bounds and failures.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "frame/date.hpp"
#include "fruit/echaudure.hpp"

using namespace QEL_Vimbo10;

namespace {

// One expected output day: its date at midnight, the code of the record that closes it, and the
// count of cold hours since the start of the series, not of that day alone.
struct Jour {
    Date date;
    std::string code;
    float total;
};

struct Série {
    Tableau<std::string> codes;
    Tableau<Date> dates;
    Tableau<float> temp;
};

// n hourly records from `début`, indexed from `base`, codes "r<index>".
Série horaire(Date début, int n, int base, const std::function<float(int)>& température) {
    std::vector<std::string> c;
    std::vector<Date> d;
    std::vector<float> t;
    for (int k = 0; k < n; ++k) {
        c.push_back("r" + std::to_string(base + k));
        // Each time is computed from `début`, so the series may begin at any hour and run past
        // midnight. The temperature function receives the offset k from 0, whatever the lower
        // bound of the arrays.
        d.push_back(AjouterIntervalle("h", k, début));
        t.push_back(température(k));
    }
    return {Tableau<std::string>(base, c), Tableau<Date>(base, d), Tableau<float>(base, t)};
}

struct Cas {
    const char* nom;
    Date début;
    int n, base;
    std::function<float(int)> température;
    std::vector<Jour> attendu;
};

TEST(Echaudure, DaysCloseAtHour23OrTheLastRecordWithTheirRunningTotal) {
    // Expected dates carry no hour, even for a series starting at 14:00 or 03:00: an output day is
    // dated by its calendar day.
    const Date août1 = DateHeure(2022, 8, 1), août2 = DateHeure(2022, 8, 2);
    // Codes follow the record index and totals run on. From 14:00, the first day holds records 0
    // to 9 and closes at r9 with 10; 24 more give r33 and 34. With bounds from 1, offsets 0 to 29
    // are cold: 24 on the first day, closed by r24, then 6 more, which makes 30 at r48.
    const std::vector<Cas> cas{
        {"48 records over two days: both days closed at 23:00",
         août1,
         48,
         0,
         [](int k) { return k < 5 || (k >= 24 && k < 27) ? 5.0f : 15.0f; },
         {{août1, "r23", 5}, {août2, "r47", 8}}},
        {"a series starting at 14:00 has a first day of 10 records",
         DateHeure(2022, 8, 1, 14),
         34,
         0,
         [](int) { return 0.0f; },
         {{août1, "r9", 10}, {août2, "r33", 34}}},
        {"a series ending at 17:00 gives a last partial day closed by that record",
         août1,
         42,
         0,
         [](int) { return 9.0f; },
         {{août1, "r23", 24}, {août2, "r41", 42}}},
        {"no record at hour 23: a single day from the last record",
         DateHeure(2022, 8, 1, 3),
         10,
         0,
         [](int) { return 1.0f; },
         {{août1, "r9", 10}}},
        {"10.0 is not below 10, 9.99 is",
         août1,
         24,
         0,
         [](int k) { return k % 2 ? 9.99f : 10.0f; },
         {{août1, "r23", 12}}},
        {"bounds starting at 1 give outputs from 1",
         août1,
         48,
         1,
         [](int k) { return k < 30 ? -3.0f : 20.0f; },
         {{août1, "r24", 24}, {août2, "r48", 30}}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        Série s = horaire(c.début, c.n, c.base, c.température);
        Tableau<std::string> codes;
        Tableau<Date> dates;
        Tableau<float> totaux;
        clsÉchaudureSuperficiel m;
        ASSERT_TRUE(m.VimboÉchaudure(s.codes, s.dates, s.temp, codes, dates, totaux).ok());
        ASSERT_EQ(totaux.Taille(), c.attendu.size());
        // The three outputs take the lower bound of the input, then advance by one per day. For
        // records 1 to 48 the days are therefore at 1 and 2, not at the indices of their closing
        // records.
        EXPECT_EQ(totaux.BorneInf(), c.base);
        EXPECT_EQ(codes.BorneInf(), c.base);
        EXPECT_EQ(dates.BorneInf(), c.base);
        for (std::size_t k = 0; k < c.attendu.size(); ++k) {
            const int64_t j = c.base + static_cast<int64_t>(k);
            EXPECT_EQ(dates(j), c.attendu[k].date) << "day " << k;
            EXPECT_EQ(codes(j), c.attendu[k].code) << "day " << k;
            EXPECT_EQ(totaux(j), c.attendu[k].total) << "day " << k;
        }
    }
}

TEST(Echaudure, AMonthOfHourlyRecordsGivesOneElementPerDay) {
    // 1 to 720: thirty days, one output element per day, indexed 1 to 30.
    Série s = horaire(DateHeure(2022, 8, 1), 720, 1, [](int k) { return k % 24 < 6 ? 8.0f : 18.0f; });
    Tableau<std::string> codes;
    Tableau<Date> dates;
    Tableau<float> totaux;
    clsÉchaudureSuperficiel m;
    ASSERT_TRUE(m.VimboÉchaudure(s.codes, s.dates, s.temp, codes, dates, totaux).ok());
    ASSERT_EQ(totaux.BorneInf(), 1);
    ASSERT_EQ(totaux.BorneSup(), 30);
    EXPECT_EQ(totaux(30), 180.0f);
    EXPECT_EQ(dates(30), DateHeure(2022, 8, 30));
}

TEST(Echaudure, FailuresKeepTheDaysAlreadyCompleted) {
    clsÉchaudureSuperficiel m;
    {
        SCOPED_TRACE("codeDonnée never dimensioned: error 9 before any day");
        Tableau<std::string> codes, oc;
        Tableau<Date> dates, od;
        Tableau<float> temp, ot;
        EXPECT_EQ(m.VimboÉchaudure(codes, dates, temp, oc, od, ot).numéro(), 9);
        // The outputs are still undimensioned after the error, so a caller must look at the status
        // before asking for their bounds.
        EXPECT_FALSE(ot.EstDimensionné());
    }
    {
        SCOPED_TRACE("dateHeure lacking an index: error 9 at that record, completed days kept");
        Série s = horaire(DateHeure(2022, 8, 1), 30, 0, [](int) { return 0.0f; });
        // Only 26 of the 30 dates are given, so the read fails at index 26. The first day was
        // closed at index 23 with 24 cold hours; records 24 and 25 had been counted towards a
        // second day that was never closed, and they leave no element.
        Tableau<Date> courtes(0,
                              std::vector<Date>(s.dates.Valeurs().begin(), s.dates.Valeurs().begin() + 26));
        Tableau<std::string> oc;
        Tableau<Date> od;
        Tableau<float> ot;
        EXPECT_EQ(m.VimboÉchaudure(s.codes, courtes, s.temp, oc, od, ot).numéro(), 9);
        ASSERT_EQ(ot.Taille(), 1u);
        EXPECT_EQ(ot(0), 24.0f);
        EXPECT_EQ(oc(0), "r23");
    }
    {
        SCOPED_TRACE("a fixed output array: error 10");
        Série s = horaire(DateHeure(2022, 8, 1), 5, 0, [](int) { return 0.0f; });
        Tableau<std::string> oc;
        Tableau<Date> od;
        // Five records make one day at index 0, which is just the size of this array. The error
        // therefore comes from its being fixed, not from a lack of room.
        Tableau<float> ot = Tableau<float>::Fixe(0, {0});
        EXPECT_EQ(m.VimboÉchaudure(s.codes, s.dates, s.temp, oc, od, ot).numéro(), 10);
    }
}

TEST(Echaudure, ItStartsOnTheFirstOfAugustAndNamesItsStagesInEachLanguage) {
    clsÉchaudureSuperficiel m;
    EXPECT_EQ(m.HeureDébutModèle(), 0);
    EXPECT_EQ(m.JourDébutModèle(), 1);
    EXPECT_EQ(m.MoisDébutModèle(), 8);

    // One array arrives with other bounds and old values, the other was never dimensioned. Both
    // must come back with bounds 0 to 2, so nothing the caller left in them survives.
    Tableau<float> min{3, {9, 9}}, max;
    ASSERT_TRUE(m.StadesValeurs(min, max).ok());
    EXPECT_EQ(min, (Tableau<float>{0, {0, 120, 250}}));
    EXPECT_EQ(max, (Tableau<float>{0, {65, 130, 250}}));

    // Only the value 1 gives the English names here. The others tried, including 2 and -1, fall
    // back to French without an error.
    const std::vector<std::pair<int32_t, std::vector<std::string>>> langues{
        {1, {"Risk = 100%", "Risk = 40%", "Risk = 0%"}},
        {0, {"Risque = 100%", "Risque = 40%", "Risque = 0%"}},
        {2, {"Risque = 100%", "Risque = 40%", "Risque = 0%"}},
        {-1, {"Risque = 100%", "Risque = 40%", "Risque = 0%"}}};
    for (const auto& [langue, noms] : langues) {
        Tableau<std::string> s;
        // The values are plain integers in the table because some of them are tried only to see
        // how the method treats an unexpected language.
        ASSERT_TRUE(m.StadesNoms(static_cast<enumLangue>(langue), s).ok());
        EXPECT_EQ(s, (Tableau<std::string>{0, noms})) << "language " << langue;
    }
}

}  // namespace
