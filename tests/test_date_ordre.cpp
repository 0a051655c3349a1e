// Dates in the order of time. Before 30 December 1899 the automation date counts whole days
// back while its fraction still runs forward within the day, so the stored number falls as
// the time of day rises (−1.25, 29 December 06:00, is later than −1.0, its midnight).
// Ordering, differences and the calendar's range follow the time line, not the stored number:
// across the origin, in year 100 (whose first day lies below the lowest whole day), through
// the models that compare or move dates, and in a station file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "fireblight/brulure_cougarblight.hpp"
#include "frame/calendrier.hpp"
#include "frame/date.hpp"
#include "frame/statut.hpp"
#include "saison/station.hpp"
#include "saison/texte.hpp"
#include "scab/tavelure_qel_vorp.hpp"
#include "series_horaires.hpp"
#include "tests/test_scab_outils.hpp"

using namespace QEL_Vimbo10;

namespace {

Date D(int a, int mo, int j, int h = 0, int mi = 0, int s = 0) {
    return DateHeure(a, mo, j, h, mi, s);
}

// Hours in time order on both sides of the origin, with the number each is stored as.
struct Instant {
    Date d;
    double stocké;
};
const Instant instants[] = {
    {Date{-657434.0}, -657434.0},    // 0100-01-01T00:00, the first date of the calendar
    {Date{-657434.25}, -657434.25},  // 0100-01-01T06:00
    {Date{-657433.0}, -657433.0},    // 0100-01-02T00:00
    {D(1899, 12, 28, 18), -2.75},
    {D(1899, 12, 29), -1.0},
    {D(1899, 12, 29, 6), -1.25},
    {D(1899, 12, 29, 18), -1.75},
    {D(1899, 12, 29, 23, 59, 59), -1.0 - 86399.0 / 86400},
    {D(1899, 12, 30), 0.0},
    {D(1899, 12, 30, 6), 0.25},
    {D(1899, 12, 31), 1.0},
};

TEST(DateOrdre, ComparisonsFollowTimeAcrossTheOrigin) {
    const std::size_t n = std::size(instants);
    for (std::size_t i = 0; i < n; ++i) {
        EXPECT_NEAR(instants[i].d.valeur, instants[i].stocké, 1e-9) << i;
        for (std::size_t j = 0; j < n; ++j) {
            const Date a = instants[i].d, b = instants[j].d;
            SCOPED_TRACE(FormatISO(a) + " against " + FormatISO(b));
            EXPECT_EQ(a < b, i < j);
            EXPECT_EQ(a <= b, i <= j);
            EXPECT_EQ(a > b, i > j);
            EXPECT_EQ(a >= b, i >= j);
            EXPECT_EQ(a == b, i == j);
            EXPECT_EQ(a != b, i != j);
        }
    }
}

TEST(DateOrdre, SortingAndSearchingFollowTime) {
    std::vector<Date> attendu;
    for (const auto& x : instants) attendu.push_back(x.d);
    std::vector<Date> mêlées = attendu;
    std::mt19937 aléa(11);
    for (int essai = 0; essai < 5; ++essai) {
        std::shuffle(mêlées.begin(), mêlées.end(), aléa);
        std::sort(mêlées.begin(), mêlées.end());
        EXPECT_EQ(mêlées, attendu);
    }
    // The first hour at or after 29 December 12:00 is its 18:00, not its midnight.
    const auto p = std::lower_bound(attendu.begin(), attendu.end(), D(1899, 12, 29, 12));
    ASSERT_NE(p, attendu.end());
    EXPECT_EQ(FormatISO(*p), "1899-12-29T18:00:00");
}

TEST(DateOrdre, EdgesOfTheType) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct Cas {
        const char* quoi;
        Date avant, après;
    } cas[] = {
        // far outside the calendar the day still counts back and the fraction forward
        {"day −1,000,000 at midnight and at 06:00", Date{-1e6}, Date{-1e6 - 0.25}},
        {"−∞ before the first date of the calendar", Date{-inf}, Date{dateMin}},
        {"+∞ after the last", Date{dateMax}, Date{inf}},
        {"the last second of a day before the origin and the next midnight", Date{-2.0 - 86399.0 / 86400},
         Date{-1.0}},
    };
    for (const auto& c : cas) {
        EXPECT_LT(c.avant, c.après) << c.quoi;
        EXPECT_GT(c.après, c.avant) << c.quoi;
        EXPECT_NE(c.avant, c.après) << c.quoi;
    }
    // Between −1 and 0 the day part is 0 (a truncated −0): −0.5 is 30 December 12:00, the
    // same moment as 0.5.
    EXPECT_EQ(Date{-0.5}, Date{0.5});
    EXPECT_FALSE(Date{-0.5} < Date{0.5} || Date{0.5} < Date{-0.5});
    EXPECT_EQ(Date{-0.0}, Date{0.0});
    // NaN is no time: unordered against everything, itself included.
    const Date nan{std::nan("")};
    for (const Date d : {nan, Date{0.0}, Date{-1.25}}) {
        EXPECT_FALSE(nan < d || nan > d || nan <= d || nan >= d || nan == d);
        EXPECT_TRUE(nan != d);
    }
}

TEST(DateOrdre, DifferencesAcrossTheOrigin) {
    const struct Cas {
        Date a, b;
        int64_t minutes;
    } cas[] = {
        {D(1899, 12, 29, 6), D(1899, 12, 29, 18), 720},
        {D(1899, 12, 29, 18), D(1899, 12, 30, 6), 720},
        {D(1899, 12, 30, 6), D(1899, 12, 29, 6), -1440},
        {D(1899, 12, 29, 23, 59), D(1899, 12, 30, 0, 1), 2},
        {D(1899, 12, 28, 18), D(1900, 1, 1), 4 * 1440 - 1080},
        {D(100, 1, 1, 5), D(100, 1, 2), 19 * 60},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(FormatISO(c.a) + " → " + FormatISO(c.b));
        EXPECT_EQ(DifférenceMinutes(c.a, c.b), c.minutes);
        EXPECT_NEAR(VersLinéaire(c.b) - VersLinéaire(c.a), static_cast<double>(c.minutes) / 1440, 1e-9);
    }
}

// Year 100: its first day is stored below the lowest whole day number (−657434.25 is
// 1 January 100 06:00), yet lies inside the calendar.
TEST(DateOrdre, TheFirstDayOfYear100IsInTheCalendar) {
    EXPECT_TRUE(DateValide(Date{-657434.25}));
    EXPECT_TRUE(DateValide(Date{-657434.0 - 86399.0 / 86400}));
    EXPECT_FALSE(DateValide(Date{-657435.0}));         // 31 December 99 at midnight
    EXPECT_FALSE(DateValide(Date{-657435.0 - 0.75}));  // and at 18:00
    EXPECT_TRUE(DateValide(D(9999, 12, 31, 23, 59, 59)));
    EXPECT_FALSE(DateValide(Date{dateMax + 1.0 / 86400}));

    const auto lue = qel_saison::LireDate("0100-01-01T05:00:00");
    ASSERT_TRUE(lue);
    EXPECT_EQ(FormatISO(*lue), "0100-01-01T05:00:00");
    EXPECT_EQ(*lue, D(100, 1, 1, 5));
    EXPECT_FALSE(qel_saison::LireDate("0099-12-31T23:00:00"));

    const struct Cas {
        const char* intervalle;
        double nombre;
        const char *depuis, *attendu;
    } cas[] = {
        {"d", 4, "0100-01-01T06:00:00", "0100-01-05T06:00:00"},
        {"d", -4, "0100-01-05T06:00:00", "0100-01-01T06:00:00"},
        {"n", -30, "0100-01-02T00:00:00", "0100-01-01T23:30:00"},
        {"n", 1, "0100-01-01T00:00:00", "0100-01-01T00:01:00"},
        {"m", 1, "0100-01-01T12:00:00", "0100-02-01T12:00:00"},
        {"m", -1, "0100-02-01T12:00:00", "0100-01-01T12:00:00"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.intervalle) + " " + std::to_string(c.nombre) + " from " + c.depuis);
        const auto depuis = qel_saison::LireDate(c.depuis);
        ASSERT_TRUE(depuis);
        EXPECT_EQ(FormatISO(AjoutDate(c.intervalle, c.nombre, *depuis)), c.attendu);
    }
    // Still outside: one minute before the calendar starts.
    EXPECT_THROW((void)AjoutDate("n", -1, D(100, 1, 1)), Erreur);
    EXPECT_THROW((void)AjoutDate("n", -1441, D(100, 1, 2)), Erreur);
}

// The models run in year 100 as in any other year: a series there gives what the same hours
// give in 2001, whose January has the same days.
TEST(DateOrdre, FireBlightInYear100) {
    const auto série = [](int année) {
        return series_horaires::Horaire(0, année, 1, 1, 0, 24 * 8, [](int k) { return 15.0f + k % 13; });
    };
    const auto lancer = [](series_horaires::Série s, Date boutonRose, Tableau<float>& risque) {
        clsBrulureCougarblight m;
        EXPECT_TRUE(m.Class_Initialize().ok());
        return m.VimboBrulureCougarblight(s.dateHeure, s.max, s.min, s.moy, risque, boutonRose);
    };
    Tableau<float> an100, an2001;
    const Statut s100 = lancer(série(100), *qel_saison::LireDate("0100-01-05T06:00:00"), an100);
    ASSERT_TRUE(s100.ok()) << s100.description();
    ASSERT_TRUE(lancer(série(2001), D(2001, 1, 5, 6), an2001).ok());
    EXPECT_EQ(an100, an2001);
    // no risk before the pink-bud date, some from it on
    EXPECT_EQ(an100(4 * 24 + 5), 0.0f);
    EXPECT_GT(an100(4 * 24 + 6), 0.0f);
}

TEST(DateOrdre, CombinedScabInYear100) {
    // Dry evening hours, then rain from midnight: the wetness period opens at 23:30 the day before.
    const auto série = [](int année) {
        scab_test::SérieHoraire s(D(année, 1, 1, 20));
        s.Sec(4).Pluie(12, 18).Sec(8);
        return s;
    };
    struct Sorties {
        Tableau<Date> début;
        Tableau<float> D, M, R, V;
    };
    const auto lancer = [](scab_test::SérieHoraire s, Sorties& o) {
        clsTavelureQelVorp m;
        return m.VimboTavelureQelVorpDétailsPériodesInfection(
            s.dateHeure, s.températureMaxAir, s.températureMinAir, s.températureMoyAir, s.humiditéRelative,
            s.précipitations, s.débutPluieHeureMinute, o.début, o.D, o.M, o.R, o.V);
    };
    Sorties an100, an2001;
    const Statut s100 = lancer(série(100), an100);
    ASSERT_TRUE(s100.ok()) << s100.description();
    ASSERT_TRUE(lancer(série(2001), an2001).ok());
    EXPECT_EQ(an100.D, an2001.D);
    EXPECT_EQ(an100.M, an2001.M);
    EXPECT_EQ(an100.R, an2001.R);
    EXPECT_EQ(an100.V, an2001.V);
    ASSERT_EQ(an100.début.Taille(), an2001.début.Taille());
    bool ouverte = false;
    for (int64_t i = an100.début.BorneInf(); i <= an100.début.BorneSup(); ++i) {
        if (an2001.début(i).valeur == 0.0) {
            EXPECT_EQ(an100.début(i).valeur, 0.0) << i;
            continue;
        }
        ouverte = true;
        EXPECT_EQ(FormatISO(an100.début(i)), "0100" + FormatISO(an2001.début(i)).substr(4)) << i;
    }
    EXPECT_TRUE(ouverte);
    EXPECT_EQ(FormatISO(an100.début(4)), "0100-01-01T23:30:00");
}

TEST(DateOrdre, StationRowsAcrossTheOrigin) {
    std::string t = "dateHeure,températureMoyAir\n";
    const char* heures[] = {"1899-12-29T04:00:00", "1899-12-29T05:00:00", "1899-12-29T06:00:00",
                            "1899-12-29T22:00:00", "1899-12-29T23:00:00", "1899-12-30T00:00:00",
                            "1899-12-30T01:00:00"};
    for (const char* h : heures) t += std::string(h) + ",5\n";
    const qel_saison::Station s = qel_saison::StationDepuisTexte(t, "origine.csv");
    ASSERT_EQ(s.dateHeure.size(), std::size(heures));
    for (std::size_t r = 0; r < s.dateHeure.size(); ++r) EXPECT_EQ(FormatISO(s.dateHeure[r]), heures[r]);
    // the gap is counted in hours of time: 06:00 → 22:00 misses fifteen
    const auto trous = std::find_if(
        s.avertissements.begin(), s.avertissements.end(),
        [](const qel_saison::Avertissement& a) { return a.en.find("missing hour") != std::string::npos; });
    ASSERT_NE(trous, s.avertissements.end());
    EXPECT_NE(trous->en.find("15 missing hour(s): 1899-12-29T07:00 → 1899-12-29T21:00 (15 h)"), std::string::npos)
        << trous->en;
    // a step back before the origin is still refused, naming the row
    try {
        (void)qel_saison::StationDepuisTexte(
            "dateHeure,températureMoyAir\n1899-12-29T06:00:00,5\n1899-12-29T05:00:00,5\n", "recul.csv");
        ADD_FAILURE() << "a step back was accepted";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("earlier than the row before"), std::string::npos) << e.what();
    }
}

}  // namespace
