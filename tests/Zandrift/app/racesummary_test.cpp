// The end-of-run race summary: the track and simulated time, then the riders
// ranked by finished laps and their times, each with a name of its own, then
// the lap-time files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Zandrift/app/racesummary.h"
#include "Zandrift/bikes/bike.h"
#include "appfixture.h"

namespace {

TEST(RaceSummaryLine, CountsFinishedLapsAndShowsTheirTotalAndTheBestOfThem) {
    const struct {
        const char* what;
        std::vector<float> lapTimes;  // the last entry is the lap being ridden
        int crashes;
        const char* expected;
    } cases[] = {
        {"before the first pass of the start",
         {},
         0,
         " 2. Bike  3  Ember         laps   0  total        -  best lap        -  crashes 0\n"},
        {"on the first lap",
         {41.5f},
         2,
         " 2. Bike  3  Ember         laps   0  total        -  best lap        -  crashes 2\n"},
        // The running lap (3 s so far) is neither the best nor in the total.
        {"best in the middle",
         {75.5f, 70.25f, 81.0f, 3.0f},
         1,
         " 2. Bike  3  Ember         laps   3  total 03:46.75  best lap 01:10.25  crashes 1\n"},
        {"one finished lap",
         {605.5f, 0.5f},
         12,
         " 2. Bike  3  Ember         laps   1  total 10:05.50  best lap 10:05.50  crashes 12\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatRaceSummaryLine(2, 3, "Ember", c.lapTimes, c.crashes), c.expected) << c.what;
}

TEST(RaceSummaryLine, KeepsLongNamesWhole) {
    const std::string name(300, 'n');
    const std::string line = FormatRaceSummaryLine(11, 10, name, std::vector<float>{}, 0);
    EXPECT_EQ(line, "11. Bike 10  " + name + "  laps   0  total        -  best lap        -  crashes 0\n");
}

std::vector<int> Order(const std::vector<SRaceResult>& ranked) {
    std::vector<int> numbers;
    for (const SRaceResult& r : ranked)
        numbers.push_back(r.number);
    return numbers;
}

// Riders of a race: more finished laps first, then the race time at which
// the last of them ended. The running lap (last entry) never counts; riders
// without a finished lap, or who ended their last one at the same time,
// keep their numbers' order.
TEST(RaceRanking, MoreLapsThenTheLastLapEndedSooner) {
    const struct {
        const char* what;
        std::vector<SRaceResult> results;  // {number, name, laps, crashes, last lap ended at}
        std::vector<int> order;
    } cases[] = {
        // The late starter rode its laps faster (total 118 s against 120 s)
        // but crossed the line 3 s after the early one.
        {"a late starter that finished later",
         {{1, "Late", {59.0f, 59.0f, 1.0f}, 0, 128.0}, {2, "Early", {60.0f, 60.0f, 4.0f}, 0, 125.0}},
         {2, 1}},
        {"more laps first, whenever they ended",
         {{1, "Player", {90.0f, 5.0f}, 0, 91.0},
          {2, "Evolution", {60.0f, 61.0f, 500.0f}, 3, 126.0},
          {3, "Evolution", {70.0f, 50.0f, 1.0f}, 0, 125.5},
          {4, "Evolution", {}, 0, 0.0},
          {5, "Evolution", {65.0f, 55.0f, 2.0f}, 1, 125.5},
          {6, "Evolution", {400.0f}, 0, 3.0}},
         {3, 5, 2, 1, 4, 6}},
        {"no finished lap: the numbers' order, whenever the first began",
         {{1, "Player", {30.0f}, 0, 9.0}, {2, "Evolution", {}, 0, 0.0}, {3, "Evolution", {35.0f}, 0, 4.0}},
         {1, 2, 3}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Order(RankRaceResults(c.results)), c.order) << c.what;
}

TEST(RaceRanking, RidersWhoShareANameAreToldApartByTheirNumbers) {
    const std::vector<SRaceResult> ranked = RankRaceResults({
        {1, "Player", {}, 0},
        {2, "evolution", {}, 0},
        {3, "evolution", {}, 0},
        {4, "Moss", {}, 0},
        {12, "evolution", {}, 0},
    });
    std::vector<std::string> names;
    for (const SRaceResult& r : ranked)
        names.push_back(r.name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"Player", "evolution 2", "evolution 3", "Moss", "evolution 12"}));
}

TEST(RaceSummary, TrackAndSimulatedTimeFirstThenTheRankedRidersThenTheLapTimeFolder) {
    const std::vector<SRaceResult> ranked = RankRaceResults({
        {1, "Evolution", {80.0f, 3.0f}, 2},
        {2, "Evolution", {75.0f, 77.0f, 9.0f}, 0},
    });
    EXPECT_EQ(FormatRaceSummary("tracks/long.tra", 600.0, ranked, "/stage", true),
              "Race summary: tracks/long.tra, simulated time 10:00.00\n"
              " 1. Bike  2  Evolution 2   laps   2  total 02:32.00  best lap 01:15.00  crashes 0\n"
              " 2. Bike  1  Evolution 1   laps   1  total 01:20.00  best lap 01:20.00  crashes 2\n"
              "Lap times of finished laps: /stage/LapTimes/Bike_<number>.txt\n");
    EXPECT_EQ(FormatRaceSummary("tracks/long.tra", 600.0, {}, "/stage", true), "");
}

// The summary points at the lap-time files only when they hold laps: some
// rider finished one and none of the files failed to save.
TEST(RaceSummary, TheLapTimeFilesAreNamedOnlyWhenTheyWereWritten) {
    const std::vector<SRaceResult> lapped = {{1, "Moss", {80.0f, 3.0f}, 0}, {2, "Frost", {5.0f}, 0}};
    const std::vector<SRaceResult> riding = {{1, "Moss", {3.0f}, 0}, {2, "Frost", {}, 0}};
    const struct {
        const char* what;
        const std::vector<SRaceResult>& results;
        bool saved;
        bool named;
    } cases[] = {
        {"a finished lap, files saved", lapped, true, true},
        {"a finished lap, a file lost", lapped, false, false},
        {"no finished lap", riding, true, false},
    };
    for (const auto& c : cases) {
        const std::string summary = FormatRaceSummary("tracks/long.tra", 90.0, c.results, "/stage", c.saved);
        EXPECT_EQ(summary.find("LapTimes") != std::string::npos, c.named) << c.what << "\n" << summary;
        EXPECT_TRUE(
            summary.ends_with(" 2. Bike  2  Frost         laps   0  total        -  best lap        -  "
                              "crashes 0\n") != c.named)
            << c.what << "\n"
            << summary;
    }
}

TEST(RaceSummary, TheHeadNamesTheTrackAndTheSimulatedTimeToTheHundredth) {
    double tenSteps = 0;  // ten steps of 0.01 s fall just short of 0.1 s
    for (int i = 0; i < 10; ++i)
        tenSteps += 0.01;
    const struct {
        const char* track;
        double seconds;
        const char* head;
    } cases[] = {
        {"", 1.5, "Race summary: flat terrain, simulated time 00:01.50\n"},
        {"tracks/short.tra", tenSteps, "Race summary: tracks/short.tra, simulated time 00:00.10\n"},
        {"tracks/short.tra", 7200.004, "Race summary: tracks/short.tra, simulated time 120:00.00\n"},
    };
    const std::vector<SRaceResult> one = {{1, "Player", {}, 0}};
    for (const auto& c : cases) {
        const std::string summary = FormatRaceSummary(c.track, c.seconds, one, "/stage", true);
        EXPECT_EQ(summary.substr(0, summary.find('\n') + 1), c.head);
    }
}

class RaceSummaryTest : public AppTest {};

TEST_F(RaceSummaryTest, NoBikesNoSummary) {
    EXPECT_EQ(FormatRaceSummary(app, "/stage"), "");
}

// The application's bikes, ranked, after the scene's g_vTime.
TEST_F(RaceSummaryTest, TheApplicationsBikesRankedAfterTheScenesTime) {
    StartCounting();
    for (const char* name : {"Moss", "Frost"}) {
        CBike* bike = app.m_pBike[app.CreateBike(0)];
        bike->SetIndexAndName(app.m_pBike.GetSize(), name);
    }
    app.m_pBike[1]->m_Checkpoint.m_LapTimes = {62.5f, 10.0f};
    app.m_pBike[0]->m_nCrashes = 4;
    Lua("g_vTime = 95.25");
    EXPECT_EQ(FormatRaceSummary(app, "/stage"),
              "Race summary: flat terrain, simulated time 01:35.25\n"
              " 1. Bike  2  Frost         laps   1  total 01:02.50  best lap 01:02.50  crashes 0\n"
              " 2. Bike  1  Moss          laps   0  total        -  best lap        -  crashes 4\n"
              "Lap times of finished laps: /stage/LapTimes/Bike_<number>.txt\n");
}

// Equal laps are ranked by the scene's time at which each bike ended its
// last lap, taken from the bike's lap clock: not by the laps' total (Frost
// started 7 s after Moss and rode 10 s faster, yet crossed the line 5 s
// later), nor by the bike's own clock, which starts when the bike is set up
// (Ash joined the race 100 s after it began).
TEST_F(RaceSummaryTest, EqualLapsAreRankedByWhenTheLastLapEndedInTheScenesTime) {
    StartCounting();
    const struct {
        const char* name;
        std::vector<float> lapTimes;
        double clock, lapStartClock;  // the bike's clock now and when its running lap began
    } bikes[] = {
        {"Moss", {70.0f, 70.0f, 50.0f}, 200.0, 150.0},   // ended at 150
        {"Frost", {65.0f, 65.0f, 45.0f}, 200.0, 155.0},  // ended at 155
        {"Ash", {26.0f, 26.0f, 48.0f}, 100.0, 52.0},     // ended at 152
    };
    for (const auto& b : bikes) {
        CBike* bike = app.m_pBike[app.CreateBike(0)];
        bike->SetIndexAndName(app.m_pBike.GetSize(), b.name);
        bike->m_Checkpoint.m_LapTimes = b.lapTimes;
        bike->m_Checkpoint.m_fClock = b.clock;
        bike->m_Checkpoint.m_fLapStartClock = b.lapStartClock;
    }
    Lua("g_vTime = 200");
    const std::string summary = FormatRaceSummary(app, "/stage");
    const std::size_t moss = summary.find(" 1. Bike  1  Moss"), ash = summary.find(" 2. Bike  3  Ash"),
                      frost = summary.find(" 3. Bike  2  Frost");
    EXPECT_NE(moss, std::string::npos) << summary;
    EXPECT_NE(ash, std::string::npos) << summary;
    EXPECT_NE(frost, std::string::npos) << summary;
}

}  // namespace
