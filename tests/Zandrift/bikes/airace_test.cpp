// The race scene of ten computer riders (scripts/airace.lua), run headless
// on copies of the staged scripts, models and tracks with the Evolution
// plug-in, and the training set it is given to train its riders from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "Zandrift/app/racesummary.h"
#include "Zandrift/bikes/trainingset.h"
#include "aihostfixture.h"
#include "platform/core/paths.h"
#include "tests/support/spawn.h"
#include "trainingsetfixture.h"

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

// Training sets given to the race (g_pszTrainingSet), recorded on long.tra
// unless said otherwise: `bytes` is the file (none when null), `line` what
// the refusal says about it.
struct STrainingSetCase {
    const char* what;
    const char* file;
    std::string (*bytes)();
    const char* line;
};

std::string RecordedOn(const char* track, int samples) {
    std::string bytes = MakeTrainingSetHeader(track, TrackIDs{});
    for (int step = 0; step < samples; ++step)
        bytes += MakeTrainingSample(RideSample(step));
    return bytes;
}

const STrainingSetCase kUnusableSets[] = {
    {"missing", "TrainingSet/missing.sav", nullptr,
     "The training set TrainingSet/missing.sav does not exist."},
    {"cut off", "TrainingSet/cut.sav",
     [] {
         const std::string whole = RecordedOn("tracks/long.tra", 20);
         return whole.substr(0, whole.size() - 50);
     },
     "The training set TrainingSet/cut.sav is damaged: sample cut off by the end of the file"},
    {"damaged", "TrainingSet/nan.sav",
     [] {
         SBikeState broken = RideSample(3);
         broken.m_vVelocity.y = NAN;
         return RecordedOn("tracks/long.tra", 5) + MakeTrainingSample(broken);
     },
     "The training set TrainingSet/nan.sav is damaged: sample holding a value that is not a number"},
    {"empty", "TrainingSet/empty.sav", [] { return RecordedOn("tracks/long.tra", 0); },
     "The training set TrainingSet/empty.sav holds 0 samples"},
    {"on a track that is not there", "TrainingSet/gone.sav", [] { return RecordedOn("tracks/gone.tra", 5); },
     "The training set TrainingSet/gone.sav was recorded on \"tracks/gone.tra\", which is no track"},
};

// The case's file names it in test names and failures.
void PrintTo(const STrainingSetCase& c, std::ostream* out) {
    *out << c.file;
}

// Every entry of the folder and below, with each file's size.
std::vector<std::string> FolderEntries(const char* folder) {
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        entries.push_back(entry.path().string() +
                          (entry.is_regular_file() ? " " + std::to_string(entry.file_size()) : ""));
    std::sort(entries.begin(), entries.end());
    return entries;
}

// A training set that cannot teach the riders is refused before the race
// is built, as a track that cannot be loaded is: a box names the file and
// what is wrong; with a window the menus come back, headless the program
// ends as failed. No rider, track or training job is made and nothing is
// written.
class AIRaceTrainingSetTest : public AIRaceTest,
                              public testing::WithParamInterface<std::tuple<STrainingSetCase, bool>> {};

TEST_P(AIRaceTrainingSetTest, AnUnusableSetIsRefusedBeforeTheRaceIsBuilt) {
    const auto& [c, headless] = GetParam();
    if (c.bytes) WriteFile(c.file, c.bytes());
    const std::vector<std::string> before = FolderEntries(".");
    std::string commandLine = std::string("g_pszTrainingSet=\"") + c.file + "\"";
    if (headless) commandLine += " g_bHeadless=1";
    Start("scripts/airace.lua", commandLine.c_str());
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].caption, "Error");
    EXPECT_NE(boxes.Messages()[0].text.find(c.line), std::string::npos) << boxes.Messages()[0].text;
    EXPECT_EQ(app.m_pBike.GetSize(), 0);
    EXPECT_EQ(app.m_WayPoints.GetNumWayPoints(), 0);
    EXPECT_TRUE(g_ProgressBars.empty());
    EXPECT_EQ(app.m_nRecreateCountdown > 0, !headless);
    if (!headless) {
        EXPECT_EQ(app.m_szScript, "scripts/zandrift.lua");
    }
    EXPECT_EQ(app.m_bQuit, headless ? 1 : 0);
    EXPECT_EQ(app.m_nExitStatus, headless ? 1 : 0);
    EXPECT_EQ(FolderEntries("."), before);
}

INSTANTIATE_TEST_SUITE_P(Sets, AIRaceTrainingSetTest,
                         testing::Combine(testing::ValuesIn(kUnusableSets), testing::Bool()),
                         [](const auto& info) {
                             std::string name = std::filesystem::path(std::get<0>(info.param).file).stem();
                             return name + (std::get<1>(info.param) ? "_headless" : "_window");
                         });

// A whole set is used: the riders take the grid and the plug-in's training
// is queued behind the loading screen.
TEST_F(AIRaceTest, AWholeTrainingSetTrainsTheRiders) {
    WriteFile("TrainingSet/whole.sav", RecordedOn("tracks/long.tra", 20));
    StartRace("g_pszTrainingSet=\"TrainingSet/whole.sav\"");
    EXPECT_EQ(app.m_pComputerBike.GetSize(), 10);
    EXPECT_FALSE(g_ProgressBars.empty());
}

// The staged program run headless with a training set that is missing or
// cut off: the line naming it, then exit status 1, no race and no
// population written.
TEST(AIRaceRunTest, AHeadlessRaceWithAnUnusableTrainingSetEndsWithStatusOne) {
    namespace fs = std::filesystem;
    fs::create_directories("install/TrainingSet");
    for (const char* folder : {"scripts", "tracks", "ai"})
        fs::copy(fs::path(ZD_STAGE_DIR) / folder, fs::path("install") / folder, fs::copy_options::recursive);
    for (const STrainingSetCase& c : {kUnusableSets[0], kUnusableSets[1]}) {
        SCOPED_TRACE(c.what);
        if (c.bytes) std::ofstream(fs::path("install") / c.file, std::ios::binary) << c.bytes();
        const std::vector<std::string> before = FolderEntries("install/ai");
        std::string output;
        const int status = RunHeadlessGame(ZD_ZANDRIFT_EXE, "install",
                                           {"-quitafterframe:500", "script=\"scripts/airace.lua\"",
                                            std::string("g_pszTrainingSet=\"") + c.file + "\""},
                                           &output);
        EXPECT_EQ(status, 1) << output;
        const std::size_t line = output.find(c.line);
        EXPECT_NE(line, std::string::npos) << output;
        EXPECT_GT(output.find("zandrift: failed"), line) << output;
        EXPECT_EQ(output.find("Race summary"), std::string::npos) << output;
        EXPECT_EQ(FolderEntries("install/ai"), before);
    }
}

}  // namespace
