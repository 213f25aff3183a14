// The end-of-run race summary: one line per bike with its finished laps, best
// finished lap and crashes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Zandrift/app/racesummary.h"
#include "Zandrift/bikes/bike.h"
#include "appfixture.h"

namespace {

TEST(RaceSummaryLine, CountsFinishedLapsAndShowsTheBestOfThem) {
    const struct {
        const char* what;
        std::vector<float> lapTimes;  // the last entry is the lap being ridden
        int crashes;
        const char* expected;
    } cases[] = {
        {"before the first pass of the start",
         {},
         0,
         "Bike  3  Ember         laps   0  best lap        -  crashes 0\n"},
        {"on the first lap", {41.5f}, 2, "Bike  3  Ember         laps   0  best lap        -  crashes 2\n"},
        // The running lap (3 s so far) is not the best.
        {"best in the middle",
         {75.5f, 70.25f, 81.0f, 3.0f},
         1,
         "Bike  3  Ember         laps   3  best lap 01:10.25  crashes 1\n"},
        {"one finished lap",
         {605.5f, 0.5f},
         12,
         "Bike  3  Ember         laps   1  best lap 10:05.50  crashes 12\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatRaceSummaryLine(3, "Ember", c.lapTimes, c.crashes), c.expected) << c.what;
}

TEST(RaceSummaryLine, KeepsLongNamesWhole) {
    const std::string name(300, 'n');
    const std::string line = FormatRaceSummaryLine(10, name, std::vector<float>{}, 0);
    EXPECT_EQ(line, "Bike 10  " + name + "  laps   0  best lap        -  crashes 0\n");
}

class RaceSummaryTest : public AppTest {};

TEST_F(RaceSummaryTest, NoBikesNoSummary) {
    EXPECT_EQ(FormatRaceSummary(app, "/stage"), "");
}

TEST_F(RaceSummaryTest, EveryBikeInTableOrderThenTheLapTimeFolder) {
    for (const char* name : {"Moss", "Frost"}) {
        CBike* bike = app.m_pBike[app.CreateBike(0)];
        bike->SetIndexAndName(app.m_pBike.GetSize(), name);
    }
    app.m_pBike[0]->m_Checkpoint.m_LapTimes = {62.5f, 10.0f};
    app.m_pBike[1]->m_nCrashes = 4;
    EXPECT_EQ(FormatRaceSummary(app, "/stage"),
              "Race summary:\n"
              "Bike  1  Moss          laps   1  best lap 01:02.50  crashes 0\n"
              "Bike  2  Frost         laps   0  best lap        -  crashes 4\n"
              "Lap times of finished laps: /stage/LapTimes/Bike_<number>.txt\n");
}

}  // namespace
