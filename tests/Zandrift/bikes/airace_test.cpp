// The race scene of ten computer riders (scripts/airace.lua), run headless
// on copies of the staged scripts, models and tracks with the Evolution
// plug-in.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Zandrift/app/racesummary.h"
#include "aihostfixture.h"
#include "platform/core/paths.h"

namespace {

class AIRaceTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        CopyFolders(ZD_STAGE_DIR, {"scripts", "models", "skinning", "textures", "tracks", "UI", "LapTimes"});
        if (HasFatalFailure()) return;
        InstallEvolutionWithShortPeriod();
    }

    void StartRace(const char* commandLine) {
        Start("scripts/airace.lua", commandLine);
        ASSERT_TRUE(boxes.Messages().empty()) << boxes.Messages().front().text;
    }

    CComputerBike* Computer(int index) { return app.m_pComputerBike[index]; }
    float Distance(int i, int j) {
        return math::Vec3Length(Computer(i)->GetCheckpointPosition() - Computer(j)->GetCheckpointPosition());
    }

    // Every computer bike's position and controls are finite numbers.
    void ExpectFiniteBikes(int step) {
        for (int i = 0; i < app.m_pComputerBike.GetSize(); ++i) {
            const math::Vec3 p = Computer(i)->GetPosition();
            const SBikeState& s = Computer(i)->m_State;
            for (float value : {p.x, p.y, p.z, s.m_fSteering, s.m_fPitch, s.m_fLean, s.m_fThrottle})
                ASSERT_TRUE(std::isfinite(value)) << "step " << step << " bike " << i;
        }
    }
};

TEST_F(AIRaceTest, TenRidersOnThePluginRaceAndTheSummaryListsThem) {
    StartRace("");
    ASSERT_EQ(app.m_pBike.GetSize(), 10);
    ASSERT_EQ(app.m_pComputerBike.GetSize(), 10);
    EXPECT_EQ(app.m_pPlayerBike, nullptr);
    for (int i = 0; i < 10; ++i) {
        EXPECT_NE(Computer(i)->m_pAI, nullptr) << i;
        EXPECT_EQ(Computer(i)->GetNumber(), i + 1);
        EXPECT_EQ(Computer(i)->m_szAIFileName, "ai/Evolution.nn");
    }
    // On the grid: no two riders on one spot.
    for (int i = 0; i < 10; ++i)
        for (int j = i + 1; j < 10; ++j)
            EXPECT_GT(
                math::Vec3Length(Computer(i)->GetCheckpointPosition() - Computer(j)->GetCheckpointPosition()),
                100.0f)
                << i << " " << j;

    for (int step = 0; step < 600; ++step) {
        app.Step(1);
        if (step % 20 == 0) ExpectFiniteBikes(step);
        if (HasFatalFailure()) return;
    }
    EXPECT_NEAR(Global("g_vTime"), 6.0, 1e-6);
    for (int i = 0; i < 10; ++i)
        EXPECT_NE(Computer(i)->GetStateValue(), CBike::kWaiting) << i;
    // The plug-in ended evaluation periods: its statistics and population.
    EXPECT_TRUE(platform::FileExists("ai/Evolution1.txt"));
    EXPECT_TRUE(platform::FileExists("ai/Evolution_long.nn"));

    const std::string summary = FormatRaceSummary(app, "here");
    for (int number = 1; number <= 10; ++number) {
        char rider[32];
        std::snprintf(rider, sizeof rider, ". Bike %2d  Evolution %d ", number, number);
        EXPECT_NE(summary.find(rider), std::string::npos) << rider << summary;
    }
    EXPECT_FALSE(app.m_bQuit);  // no race length given: the race goes on
}

// Every shipped track, and the flat ground without a track: ten riders with
// their AI on separate grid spots, riding on with finite states.
class AIRaceTrackTest : public AIRaceTest, public testing::WithParamInterface<std::string> {};

TEST_P(AIRaceTrackTest, TenRidersTakeTheGridAndRide) {
    StartRace(("g_pszTrackFilename = '" + GetParam() + "'").c_str());
    if (HasFatalFailure()) return;
    ASSERT_EQ(app.m_pComputerBike.GetSize(), 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_NE(Computer(i)->m_pAI, nullptr) << i;
        for (int j = i + 1; j < 10; ++j)
            EXPECT_GT(Distance(i, j), 100.0f) << i << " " << j;
    }
    for (int step = 0; step < 200; ++step)
        app.Step(1);
    ExpectFiniteBikes(200);
}

std::vector<std::string> ShippedTracksAndFlatGround() {
    std::vector<std::string> tracks = {""};
    for (const std::string& name : platform::ListDirectory(ZD_STAGE_DIR "/tracks/*.tra"))
        tracks.push_back("tracks/" + name);
    return tracks;
}

INSTANTIATE_TEST_SUITE_P(Tracks, AIRaceTrackTest, testing::ValuesIn(ShippedTracksAndFlatGround()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             if (info.param.empty()) return std::string("FlatGround");
                             std::string name = info.param.substr(7);  // past "tracks/"
                             name.resize(name.size() - 4);             // without ".tra"
                             return name;
                         });

TEST_F(AIRaceTest, APlayerJoinsBehindTheRidersAndTheRaceLengthEndsTheProgram) {
    StartRace("g_bPlayer = 1 g_vRaceSeconds = 0.5");
    ASSERT_EQ(app.m_pBike.GetSize(), 11);
    EXPECT_EQ(app.m_pComputerBike.GetSize(), 10);
    ASSERT_NE(app.m_pPlayerBike, nullptr);
    EXPECT_EQ(app.m_pPlayerBike->GetNumber(), 11);
    EXPECT_EQ(app.m_nFollowedBike, 10);  // the camera follows the player
    for (int step = 0; step < 49; ++step)
        app.Step(1);
    EXPECT_FALSE(app.m_bQuit);
    app.Step(1);
    EXPECT_TRUE(app.m_bQuit);
}

}  // namespace
