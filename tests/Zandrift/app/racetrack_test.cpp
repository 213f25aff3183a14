// A race whose track cannot be loaded: the script function leaves the track
// loaded before as it was, the race scenes do not race on nothing (with a
// window the menus come back; headless the program ends as failed), and the
// staged program run headless ends with exit status 1 after the message.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include "../track/trackfixture.h"
#include "tests/support/spawn.h"

namespace {

namespace fs = std::filesystem;

constexpr char kOval[] =
    "1,5000,0,2400,0\n"
    "0,1500,180,2400,0\n"
    "1,5000,0,2400,0\n"
    "0,1500,180,2400,0\n";

// Files that cannot be raced on: missing, a turn of 2^29 degrees, a road
// 100000 wide, a line that holds no gate.
struct SBadTrack {
    const char* name;
    const char* text;  // null: no file
    const char* message;
};
constexpr SBadTrack kBadTracks[] = {
    {"tracks/missing.tra", nullptr, "File tracks/missing.tra not found"},
    {"tracks/turn.tra", "1,5000,0,2400,0\n0,1000,536870912,2400,0\n",
     "File tracks/turn.tra is not a valid track: the turn in degrees 536870912 of gate 2"},
    {"tracks/wide.tra", "1,5000,0,100000,0\n", "File tracks/wide.tra is not a valid track: the width 100000"},
    {"tracks/line.tra", "1,5000,0,2400,0\n1,12000,zz,22000\n",
     "File tracks/line.tra is not a valid track: line 2 \"1,12000,zz,22000\" is not a gate"},
};

void WriteBadTracks() {
    platform::MakeDirectories("tracks");
    for (const SBadTrack& bad : kBadTracks) {
        if (!bad.text) continue;
        ASSERT_TRUE(platform::WriteFileAtomic(bad.name, bad.text));
    }
}

class RaceTrackTest : public TrackTest {};

TEST_F(RaceTrackTest, ATrackThatCannotBeLoadedLeavesTheLoadedTrackAsItWas) {
    WriteFile("tracks/oval.tra", kOval);
    WriteBadTracks();
    Lua("loaded = zd.TerrainCreateDB('tracks/oval.tra')");
    ASSERT_EQ(Global("loaded"), 1);
    ASSERT_TRUE(Track().HasTerrain());
    const int gates = Track().GetNumGates();
    const int waypoints = Track().GetNumWayPoints();
    const float height = Track().GetHeight(25600, 25600);
    const int geoms = dSpaceGetNumGeoms(app.m_Physic.GetSpace());
    const int meshes = LiveMeshes();

    for (const SBadTrack& bad : kBadTracks) {
        SCOPED_TRACE(bad.name);
        boxes.Clear();
        Lua(std::string("loaded = zd.TerrainCreateDB('") + bad.name + "')");
        EXPECT_EQ(Global("loaded"), 0);
        ASSERT_EQ(boxes.Messages().size(), 1u);
        EXPECT_EQ(boxes.Messages()[0].caption, "Error");
        EXPECT_NE(boxes.Messages()[0].text.find(bad.message), std::string::npos) << boxes.Messages()[0].text;
        EXPECT_EQ(Track().IsCreated(), 1);
        EXPECT_TRUE(Track().HasTerrain());
        EXPECT_EQ(Track().m_TrackFileName, "tracks/oval.tra");
        EXPECT_EQ(Track().GetNumGates(), gates);
        EXPECT_EQ(Track().GetNumWayPoints(), waypoints);
        EXPECT_EQ(Track().GetHeight(25600, 25600), height);
        EXPECT_EQ(dSpaceGetNumGeoms(app.m_Physic.GetSpace()), geoms);
        EXPECT_EQ(LiveMeshes(), meshes);
    }
}

// A shipped race scene started on a track that cannot be loaded, with a
// window or headless.
struct SSceneCase {
    const char* scene;
    bool menusInAWindow;  // the screensaver's race has no menus to go back to
};
constexpr SSceneCase kScenes[] = {
    {"scripts/race.lua", true},
    {"scripts/airace.lua", true},
    {"scripts/garace.lua", true},
    {"scripts/trackdb.lua", false},
};

class RaceSceneTest : public AppTest,
                      public testing::WithParamInterface<std::tuple<SSceneCase, SBadTrack, bool>> {
protected:
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(CopyFolders(ZD_STAGE_DIR, {"scripts", "models", "skinning", "textures"}));
        ASSERT_NO_FATAL_FAILURE(WriteBadTracks());
    }
};

TEST_P(RaceSceneTest, WithoutItsTrackTheMenusComeBackOrAHeadlessRunEndsAsFailed) {
    const auto& [scene, bad, headless] = GetParam();
    std::string commandLine = std::string("g_pszTrackFilename=\"") + bad.name + "\"";
    if (scene.scene == std::string("scripts/garace.lua")) {
        commandLine = std::string("g_GATracks={\"") + bad.name + "\"}";
        // Its AI file (none here) is then to be learnt, on the track.
        WriteFile("TrainingSet/rider.sav", "");
    }
    if (headless) commandLine += " g_bHeadless=1";
    Start(scene.scene, commandLine.c_str());

    ASSERT_FALSE(boxes.Messages().empty());
    EXPECT_NE(boxes.Messages()[0].text.find(bad.message), std::string::npos) << boxes.Messages()[0].text;
    EXPECT_EQ(app.m_pBike.GetSize(), 0);
    const bool menus = scene.menusInAWindow && !headless;
    EXPECT_EQ(app.m_nRecreateCountdown > 0, menus);
    if (menus) {
        EXPECT_EQ(app.m_szScript, "scripts/zandrift.lua");
    }
    EXPECT_EQ(app.m_bQuit, menus ? 0 : 1);
    EXPECT_EQ(app.m_nExitStatus, menus ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Scenes, RaceSceneTest,
                         testing::Combine(testing::ValuesIn(kScenes), testing::ValuesIn(kBadTracks),
                                          testing::Bool()),
                         [](const auto& info) {
                             std::string name = fs::path(std::get<0>(info.param).scene).stem().string() +
                                                "_" + fs::path(std::get<1>(info.param).name).stem().string();
                             return name + (std::get<2>(info.param) ? "_headless" : "_window");
                         });

std::string ReadText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The staged program, headless, on a track that cannot be loaded: the
// message, then exit status 1 (not a race of no laps and status 0).
TEST(RaceTrackRunTest, AHeadlessRaceWithoutItsTrackEndsWithStatusOne) {
    fs::create_directories("install/tracks");
    fs::copy(fs::path(ZD_STAGE_DIR) / "scripts", "install/scripts", fs::copy_options::recursive);
    std::ofstream("install/tracks/turn.tra") << kBadTracks[1].text;
    for (const SBadTrack& bad : {kBadTracks[0], kBadTracks[1]}) {
        SCOPED_TRACE(bad.name);
        std::string output;
        const int status = RunHeadlessGame(ZD_ZANDRIFT_EXE, "install",
                                           {"-quitafterframe:500", "script=\"scripts/airace.lua\"",
                                            std::string("g_pszTrackFilename=\"") + bad.name + "\""},
                                           &output);
        EXPECT_EQ(status, 1) << output;
        const std::size_t message = output.find(bad.message);
        EXPECT_NE(message, std::string::npos) << output;
        EXPECT_GT(output.find("zandrift: failed"), message) << output;
        EXPECT_EQ(output.find("Race summary"), std::string::npos) << output;
        EXPECT_NE(ReadText("install/zandrift.log").find(bad.message), std::string::npos);
    }
}

}  // namespace
