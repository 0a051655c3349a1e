// The pieces of the wetness step: the start of a period to the minute (and the refusal of a
// minute part outside 0 to 59), the four wetness durations, and the infection value.
#include <gtest/gtest.h>

#include "frame/calendrier.hpp"
#include "scab/mouillure.hpp"

using namespace QEL_Vimbo10;

namespace {

struct CasDébut {
    const char* nom;
    int heure;
    int16_t débutPluie;
    Date début;
    float durée;
};

TEST(ScabMouillure, APeriodStartsAtTheMinuteTheRainBegan) {
    const CasDébut cas[] = {
        {"rain began at 13:20", 14, 1320, DateHeure(2022, 5, 3, 13, 20), 40.0f / 60},
        {"no minute given: middle of the hour", 14, 1400, DateHeure(2022, 5, 3, 13, 30), 0.5f},
        {"minute 0 of another hour: the whole hour", 14, 0, DateHeure(2022, 5, 3, 13, 0), 1.0f},
        {"minute 59: one minute", 14, 1359, DateHeure(2022, 5, 3, 13, 59), 1.0f / 60},
        {"only the minute part counts", 14, 1559, DateHeure(2022, 5, 3, 13, 59), 1.0f / 60},
        {"at 00:00 a value of 0 is the middle of the hour", 0, 0, DateHeure(2022, 5, 2, 23, 30), 0.5f},
        {"a negative value with minute part 0", 14, -100, DateHeure(2022, 5, 3, 13, 0), 1.0f},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        PériodeMouillure w;
        const HeureMouillure h{7, DateHeure(2022, 5, 3, c.heure), 12.0f, 95.0f, 0.4f, c.débutPluie};
        OuvrirPériode(w, h);
        EXPECT_EQ(w.état, 1);
        EXPECT_EQ(w.début, c.début) << FormatISO(w.début);
        EXPECT_FLOAT_EQ(w.d, c.durée);
        EXPECT_EQ(w.D, w.d);
        EXPECT_FLOAT_EQ(w.Σ, 12.0f * c.durée);  // the first hour's temperature weighted by its fraction
        EXPECT_EQ(w.R, 0.4f);
    }
}

// A minute part outside 0 to 59 would make the first hour last less than nothing or more than
// an hour: the call ends with error 5 naming the index and the value.
TEST(ScabMouillure, AMinuteOutOfRangeIsRefusedWithItsIndexAndValue) {
    for (int16_t v : {int16_t{1360}, int16_t{1399}, int16_t{60}, int16_t{-1}, int16_t{-30}, int16_t{-1330},
                      int16_t{32767}, int16_t{-32768}}) {
        SCOPED_TRACE(v);
        PériodeMouillure w;
        const HeureMouillure h{42, DateHeure(2022, 5, 3, 14), 12.0f, 95.0f, 0.4f, v};
        try {
            OuvrirPériode(w, h);
            FAIL() << "accepted, duration " << w.d;
        } catch (const Erreur& e) {
            EXPECT_EQ(e.numéro(), err::argumentInvalide);
            EXPECT_NE(e.description().find("débutPluieHeureMinute(42)"), std::string::npos)
                << e.description();
            EXPECT_NE(e.description().find("= " + std::to_string(v)), std::string::npos) << e.description();
        }
    }
}

TEST(ScabMouillure, TheInfectionDurationsFollowTheTemperature) {
    struct Cas {
        float T, L1, L2, L3, L4;
    } const cas[] = {
        {-5, 41, 48, 72, 96},  // below 0 °C graded with its own value: the upper limits
        {0, 41, 48, 72, 96},
        {1, 41, 48, 72, 96},
        {10, 10.40f, 13.05f, 18.58f, 28.81f},
        {20, 6, 9, 12, 18},
        {25, 7.41f, 11.11f, 14.76f, 21.66f},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.T);
        const DuréesInfection L = Durées(c.T);
        EXPECT_NEAR(L.L1, c.L1, 0.005);
        EXPECT_NEAR(L.L2, c.L2, 0.005);
        EXPECT_NEAR(L.L3, c.L3, 0.005);
        EXPECT_NEAR(L.L4, c.L4, 0.005);
        EXPECT_LT(L.L1, L.L2);
        EXPECT_LT(L.L2, L.L3);
        EXPECT_LT(L.L3, L.L4);
    }
}

TEST(ScabMouillure, TheInfectionValueAt20DegreesRisesByHalfStepsBetweenTheDurations) {
    const DuréesInfection L = Durées(20);  // 6, 9, 12, 18 hours
    struct Cas {
        float D, V;
    } const cas[] = {{0, 0},        {3, 0.5f}, {6, 1},     {7.5f, 1.5f}, {9, 2},
                     {10.5f, 2.5f}, {12, 3},   {15, 3.5f}, {18, 4},      {40, 4}};
    for (const auto& c : cas) EXPECT_FLOAT_EQ(ValeurInfection(c.D, L), c.V) << "D = " << c.D;
}

TEST(ScabMouillure, APeriodIsGradedOnItsMeanCappedAt25Degrees) {
    PériodeMouillure w;
    w.D = 10;
    w.S = 300;  // a mean of 30 °C is graded as 25 °C
    CoterPériode(w);
    EXPECT_FLOAT_EQ(w.M, 30);
    EXPECT_FLOAT_EQ(w.V, ValeurInfection(10, Durées(25)));
    EXPECT_GT(w.V, 1);  // 10 hours pass the minimum at 25 °C (7.41 h) …
    EXPECT_LT(w.V, 2);  // … not the light infection (11.11 h)

    PériodeMouillure vide;
    vide.V = 3;
    vide.M = 12;
    CoterPériode(vide);  // no period: M and V are 0
    EXPECT_EQ(vide.M, 0);
    EXPECT_EQ(vide.V, 0);
}

}  // namespace
