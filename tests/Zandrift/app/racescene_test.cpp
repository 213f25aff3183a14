// The shipped race scenes, run headless on copies of the staged scripts,
// models, tracks and AI (the Evolution plug-in with its populations): the
// menu race builds its riders from the menus' globals and puts them on a
// grid behind the start line, every race scene builds the race interface
// before its AI host so the computer riders keep their plug-in and ride,
// and the race keys act in the shipped race.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "Zandrift/bikes/computerbike.h"
#include "Zandrift/scene/physicobject.h"
#include "appfixture.h"
#include "platform/core/rand.h"
#include "platform/input/keycodes.h"

namespace {

namespace dik = input::dik;

class RaceSceneTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(
            CopyFolders(ZD_STAGE_DIR, {"scripts", "models", "skinning", "textures", "tracks", "UI", "ai"}));
        platform::MakeDirectories("LapTimes");
    }

    void StartScene(const std::string& script, const std::string& commandLine) {
        Start(script, commandLine.c_str());
        std::string texts;
        for (const platform::MessageRequest& box : boxes.Messages())
            texts += box.caption + ": " + box.text + "\n";
        ASSERT_EQ(texts, "");
    }

    CBike& Bike(int index) { return *app.m_pBike[index]; }
    static math::Vec3 Row(const math::Matrix& m, int row) { return {m[row][0], m[row][1], m[row][2]}; }
    math::Vec3 Position(int index) { return Row(Bike(index).m_pBikeObject->GetMatrix(), 3); }
    // The direction the bike rides in (its body's -y), level.
    math::Vec3 Travel(int index) {
        const math::Vec3 t = -Row(Bike(index).m_pBikeObject->GetMatrix(), 1);
        return math::Vec3Normalize(math::Vec3{t.x, t.y, 0});
    }
    // A race of three computer riders from the same random numbers, run
    // for `steps` frames with the camera behind the bike that `tabs`
    // presses of Tab pick; where the bikes are then.
    std::vector<math::Vec3> Race(int tabs, int steps) {
        platform::srand(1);
        StartScene("scripts/race.lua", "g_nNumBikes=3 g_bPlayer=0 g_nMenuPage=5");
        if (HasFatalFailure() || app.m_pBike.GetSize() != 3) {
            ADD_FAILURE() << "the race has " << app.m_pBike.GetSize() << " bikes";
            return {};
        }
        for (int i = 0; i < tabs; ++i)
            Press({dik::kTab});
        for (int step = 0; step < steps; ++step)
            app.Step(1);
        EXPECT_EQ(app.m_Camera.GetTarget(), app.m_pBike[tabs]);
        std::vector<math::Vec3> places;
        for (int i = 0; i < app.m_pBike.GetSize(); ++i)
            places.push_back(Position(i));
        return places;
    }
    std::string Label(int number) {
        const framework::Static* label = app.m_Dialog.GetStatic(CBike::kNameControlBase + number);
        return label ? label->GetText() : "(no label)";
    }
};

// ---- The menu race ------------------------------------------------------------------------------

// The valid AI files of the staged folder "ai", as the details page numbers
// them from 1.
const char* const kAIFiles[] = {"ai/evolution.nn",       "ai/evolution_fast.nn", "ai/evolution_hills.nn",
                                "ai/evolution_jumps.nn", "ai/evolution_long.nn", "ai/evolution_mixed.nn",
                                "ai/evolution_short.nn"};

// The menus' choices for 20 rows: bikes and riders in different turns, AI
// files by their number and, in row 4, by a name saved in the settings.
std::string MenuChoices() {
    std::string bikes, bikers, ais;
    for (int row = 1; row <= 20; ++row) {
        bikes += std::to_string((row - 1) % 5 + 1) + ",";
        bikers += std::to_string((row + 1) % 5 + 1) + ",";
        ais += row == 4 ? "'ai/evolution_short.nn'," : std::to_string((row - 1) % 7 + 1) + ",";
    }
    return "g_nBikeMenuIndex={" + bikes + "} g_nBikerMenuIndex={" + bikers + "} g_nAIMenuIndex={" + ais +
           "} g_nBike=1 g_nBiker=3 g_nMenuPage=5 g_pszPlayerName='Ann'";
}
std::string ExpectedAIFile(int row) {
    return row == 4 ? "ai/evolution_short.nn" : kAIFiles[(row - 1) % 7];
}

class MenuRaceTest : public RaceSceneTest, public testing::WithParamInterface<std::tuple<int, bool>> {};

TEST_P(MenuRaceTest, EveryRowRacesWithItsChoicesOnAGridBehindTheStart) {
    const auto [bikes, player] = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartScene(
        "scripts/race.lua",
        MenuChoices() + " g_nNumBikes=" + std::to_string(bikes) + " g_bPlayer=" + (player ? "1" : "0")));
    ASSERT_EQ(app.m_pBike.GetSize(), bikes);
    EXPECT_EQ(app.m_pComputerBike.GetSize(), player ? bikes - 1 : bikes);
    EXPECT_EQ(app.m_nInterfaceKind, kInterfaceRace);
    if (player) {
        ASSERT_EQ(app.m_pPlayerBike, &Bike(0)) << "the player is the first row";
        EXPECT_EQ(Bike(0).GetName(), "Ann");
        EXPECT_EQ(app.m_nFollowedBike, 0);
    } else {
        EXPECT_EQ(app.m_pPlayerBike, nullptr);
    }
    std::set<std::string> labels;
    for (int row = 1; row <= bikes; ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        CBike& bike = Bike(row - 1);
        EXPECT_EQ(bike.GetNumber(), row);
        const int bikeModel = row == 1 ? 1 : (row - 1) % 5 + 1;
        const int riderModel = row == 1 ? 3 : (row + 1) % 5 + 1;
        EXPECT_EQ(bike.m_pBikeMesh->GetFileName(), "models/bikes/bike" + std::to_string(bikeModel) + ".x");
        EXPECT_EQ(bike.m_pRiderMesh->GetFileName(),
                  "models/riders/rider" + std::to_string(riderModel) + ".x");
        if (bike.IsComputer()) {
            const CComputerBike& computer = static_cast<CComputerBike&>(bike);
            EXPECT_EQ(computer.m_szAIFileName, ExpectedAIFile(row));
            EXPECT_NE(computer.m_pAI, nullptr) << "the plug-in made the rider's AI";
        }
        EXPECT_TRUE(labels.insert(Label(row)).second) << Label(row) << " names two riders";
    }

    // On the grid: behind waypoint 0 facing along the track, apart.
    const math::Vec3 start = app.m_WayPoints.GetWayPointPosition(0, 0);
    const math::Vec3 along = app.m_WayPoints.GetWayPointDirection(0, 0);
    const math::Vec3 level = math::Vec3Normalize(math::Vec3{along.x, along.y, 0});
    for (int i = 0; i < bikes; ++i) {
        EXPECT_GT(math::Vec3Dot(Travel(i), level), 0.99f) << i;
        EXPECT_LT(math::Vec3Dot(Position(i) - start, level), 0) << i << " behind the start line";
        for (int j = i + 1; j < bikes; ++j) {
            const math::Vec3 d = Position(i) - Position(j);
            EXPECT_GT(std::hypot(d.x, d.y), 180) << i << " and " << j << " overlap";
        }
    }
    // Held on the grid for half a second: none crashed into another or the ground.
    for (int step = 0; step < 50; ++step)
        app.Step(1);
    for (int i = 0; i < bikes; ++i)
        EXPECT_NE(Bike(i).GetStateValue(), CBike::kCrashed) << i;
}

INSTANTIATE_TEST_SUITE_P(Fields, MenuRaceTest, testing::Combine(testing::Values(1, 6, 20), testing::Bool()),
                         [](const auto& info) {
                             return std::to_string(std::get<0>(info.param)) + "Bikes" +
                                    (std::get<1>(info.param) ? "WithPlayer" : "Watched");
                         });

// Run alone, the scene is the solo ride the tuning tools and tests use.
TEST_F(RaceSceneTest, RunAloneTheMenuRaceIsASoloRide) {
    ASSERT_NO_FATAL_FAILURE(StartScene("scripts/race.lua", "g_nBike=3 g_nBiker=4"));
    ASSERT_EQ(app.m_pBike.GetSize(), 1);
    ASSERT_NE(app.m_pPlayerBike, nullptr);
    EXPECT_EQ(app.m_pPlayerBike->m_pBikeMesh->GetFileName(), "models/bikes/bike3.x");
    EXPECT_EQ(Global("g_nPlayerBike"), 1);
}

// ---- Every race scene ---------------------------------------------------------------------------

struct SSceneCase {
    const char* script;
    const char* commandLine;
    int computers;
};
constexpr SSceneCase kScenes[] = {
    {"scripts/race.lua", "g_nNumBikes=4 g_bPlayer=1 g_nMenuPage=5", 3},
    {"scripts/race.lua", "g_nNumBikes=3 g_bPlayer=0 g_nMenuPage=5", 3},
    {"scripts/airace.lua", "NUM_COMPUTER_RIDERS=3 g_bPlayer=1", 3},
    {"scripts/trackdb.lua", "g_nNumBikes=3", 3},
};

class EveryRaceSceneTest : public RaceSceneTest, public testing::WithParamInterface<SSceneCase> {};

// The race interface is up and the computer riders, whose plug-in stays
// loaded, leave the grid and ride.
TEST_P(EveryRaceSceneTest, BuildsTheRaceInterfaceAndItsComputerRidersRide) {
    const SSceneCase& scene = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartScene(scene.script, scene.commandLine));
    EXPECT_EQ(app.m_nInterfaceKind, kInterfaceRace);
    EXPECT_FALSE(app.m_BikeAIHelper.GetRecords().empty()) << "the plug-ins are loaded";
    ASSERT_EQ(app.m_pComputerBike.GetSize(), scene.computers);
    std::vector<math::Vec3> grid;
    for (int i = 0; i < scene.computers; ++i) {
        ASSERT_NE(app.m_pComputerBike[i]->m_pAI, nullptr) << i;
        grid.push_back(app.m_pComputerBike[i]->GetPosition());
    }
    for (int step = 0; step < 400; ++step)
        app.Step(1);
    for (int i = 0; i < scene.computers; ++i)
        EXPECT_GT(math::Vec3Length(app.m_pComputerBike[i]->GetPosition() - grid[static_cast<std::size_t>(i)]),
                  300.0f)
            << "rider " << i + 1 << " has not left the grid";
    // A frame (after the loading screen's jobs) shows the followed bike's
    // lap text and telemetry.
    for (int frame = 0; frame < 100 && !g_ProgressBars.empty(); ++frame)
        Frame(0.01f);
    Frame(0.01f);
    const std::string lapText = app.m_Dialog.GetStatic(2)->GetText();
    EXPECT_NE(lapText.find("Lap "), std::string::npos);
    EXPECT_NE(app.m_Dialog.GetStatic(1)->GetText().find("km/h"), std::string::npos);
    // Every race scene is a field: the followed bike's place in it and the
    // leader board, its first rider named apart from its AI file's others.
    const std::string field = "/" + std::to_string(app.m_pBike.GetSize());
    EXPECT_NE(lapText.find("\nPos "), std::string::npos) << lapText;
    EXPECT_NE(lapText.find(field), std::string::npos) << lapText;
    EXPECT_NE(lapText.find("\n1. "), std::string::npos) << lapText;
}

INSTANTIATE_TEST_SUITE_P(Scenes, EveryRaceSceneTest, testing::ValuesIn(kScenes), [](const auto& info) {
    std::string name = std::string(info.param.script).substr(8);  // past "scripts/"
    name.resize(name.size() - 4);                                 // without ".lua"
    return name + std::to_string(info.index);
});

// Map mode (V) shows the map and its dots alone: no key help, no version and
// no telemetry; of the race text only the standings stay beside the map. V
// again brings the race text back.
TEST_F(RaceSceneTest, MapModeShowsTheMapWithTheStandingsOnly) {
    ASSERT_NO_FATAL_FAILURE(StartScene("scripts/race.lua", MenuChoices() + " g_nNumBikes=3 g_bPlayer=1"));
    for (int frame = 0; frame < 100 && !g_ProgressBars.empty(); ++frame)
        Frame(0.01f);
    Press({dik::kV});
    ASSERT_EQ(app.m_bMapMode, 1);
    Frame(0.01f);
    auto text = [this](int id) { return app.m_Dialog.GetStatic(id)->GetText(); };
    EXPECT_EQ(text(kStaticOverlay).find("Press"), std::string::npos) << text(kStaticOverlay);
    EXPECT_FALSE(app.m_Dialog.GetStatic(kStaticVersion)->GetVisible());
    EXPECT_EQ(text(CBike::kTelemetryControl), "");
    // The test's 640 x 480 window leaves 96 pixels beside the map: too few
    // for the leader board's names, so the map stays clear; a short line fits.
    EXPECT_EQ(text(CWayPoints::kHudControl), "");
    EXPECT_FALSE(app.m_WayPoints.FitsBesideMap(app.m_WayPoints.FormatFieldStandings()));
    EXPECT_TRUE(app.m_WayPoints.FitsBesideMap("Pos 1/3\n"));

    Press({dik::kV});
    Frame(0.01f);
    EXPECT_EQ(text(CWayPoints::kHudControl).rfind("Track ", 0), 0u) << text(CWayPoints::kHudControl);
    EXPECT_NE(text(CBike::kTelemetryControl).find("km/h"), std::string::npos);
    EXPECT_FALSE(app.m_Dialog.GetStatic(kStaticVersion)->GetVisible());
}

// ---- The camera does not change the race --------------------------------------------------------

// A race in an application of its own, on the folders the test's set-up
// copied: the game starts one scene in an application at a time.
class OwnRace : public RaceSceneTest {
public:
    std::vector<math::Vec3> Run(int tabs, int steps) {
        AppTest::SetUp();
        std::vector<math::Vec3> places = Race(tabs, steps);
        AppTest::TearDown();
        return places;
    }
    void TestBody() override {}
};

// The physics solver shuffles its constraints with one random state: a
// camera solved with the bikes changed how they were solved, so the race
// depended on which bike the camera followed.
TEST_F(RaceSceneTest, TheRaceIsTheSameWhicheverBikeTheCameraFollows) {
    constexpr int kSteps = 400;
    const std::vector<math::Vec3> behindFirst = OwnRace().Run(0, kSteps);
    const std::vector<math::Vec3> behindThird = OwnRace().Run(2, kSteps);
    ASSERT_EQ(behindFirst.size(), 3u);
    ASSERT_EQ(behindThird.size(), 3u);
    for (std::size_t i = 0; i < behindFirst.size(); ++i) {
        SCOPED_TRACE("bike " + std::to_string(i));
        EXPECT_EQ(behindFirst[i].x, behindThird[i].x);
        EXPECT_EQ(behindFirst[i].y, behindThird[i].y);
        EXPECT_EQ(behindFirst[i].z, behindThird[i].z);
    }
}

// ---- The race keys ------------------------------------------------------------------------------

// Space pauses the race: the simulated time and the bikes stand while the
// riding keys fly the camera (W forward along its view, Down back, Left
// turns it to the left); Up goes on with the camera mode of before.
TEST_F(RaceSceneTest, WhileTheRaceIsPausedTheRidingKeysFlyTheCamera) {
    ASSERT_NO_FATAL_FAILURE(StartScene("scripts/race.lua", MenuChoices() + " g_nNumBikes=2 g_bPlayer=1"));
    for (int step = 0; step < 100; ++step)
        app.Step(1);
    const int mode = app.m_Camera.GetMode();
    Press({dik::kSpace});
    ASSERT_EQ(app.m_bPaused, 1);
    const double time = Global("g_vTime");
    const math::Vec3 bike = Position(0);
    const auto hold = [this](int key, int steps) {
        input::Keyboard& keyboard = app.GetInput().GetKeyboard();
        keyboard.SetKey(key, true);
        for (int step = 0; step < steps; ++step)
            app.Step(1);
        keyboard.ReleaseAll();
        app.Step(1);
    };
    // The camera looks along its -z.
    const auto view = [this] { return -Row(app.m_Camera.GetTransform(), 2); };
    const math::Vec3 from = Row(app.m_Camera.GetTransform(), 3);
    const math::Vec3 look = view();
    hold(dik::kW, 20);
    const math::Vec3 moved = Row(app.m_Camera.GetTransform(), 3) - from;
    EXPECT_GT(math::Vec3Length(moved), 150) << "20 steps of W";
    EXPECT_GT(math::Vec3Dot(math::Vec3Normalize(moved), look), 0.7f) << "along the view";
    const math::Vec3 ahead = Row(app.m_Camera.GetTransform(), 3);
    hold(dik::kDown, 10);
    EXPECT_LT(math::Vec3Dot(Row(app.m_Camera.GetTransform(), 3) - ahead, look), -50) << "Down flies back";
    EXPECT_EQ(app.m_bPaused, 1);
    hold(dik::kLeft, 30);
    EXPECT_GT(math::Vec3Cross(look, view()).z, 0.1f) << "Left turns the view to the left";
    EXPECT_EQ(Global("g_vTime"), time);
    EXPECT_EQ(math::Vec3Length(Position(0) - bike), 0.0f);
    hold(dik::kUp, 1);
    EXPECT_EQ(app.m_bPaused, 0);
    EXPECT_EQ(app.m_Camera.GetMode(), mode);
}

TEST_F(RaceSceneTest, TheRaceKeysActInTheMenuRace) {
    ASSERT_NO_FATAL_FAILURE(StartScene("scripts/race.lua", MenuChoices() + " g_nNumBikes=3 g_bPlayer=1"));
    const int mode = app.m_Camera.GetMode();
    Press({dik::kC});
    EXPECT_EQ(app.m_Camera.GetMode(), (mode + 1) % 3) << "C: the next camera mode";
    Press({dik::kV});
    EXPECT_EQ(app.m_bMapMode, 1) << "V: the map";
    Press({dik::kV});
    Press({dik::kTab});
    EXPECT_EQ(app.m_nFollowedBike, 1) << "Tab: the next bike";
    Press({dik::kB});
    EXPECT_EQ(app.m_bFastMotion, 1) << "B: fast motion";
    Press({dik::kSpace});
    EXPECT_EQ(app.m_bPaused, 1) << "Space: pause";
    Press({dik::kSpace});
    EXPECT_EQ(app.m_bPaused, 0);
    Press({dik::kP});
    EXPECT_GT(app.m_fCaptureTimer, 0) << "P: screenshots";
    Press({dik::kF3});
    EXPECT_EQ(app.m_nRecreateCountdown, 2) << "F3: the scene is built again";
    app.m_nRecreateCountdown = 0;

    // Enter: the waiting player rides at once.
    ASSERT_EQ(app.m_pPlayerBike->GetStateValue(), CBike::kWaiting);
    app.GetInput().GetKeyboard().ReleaseAll();
    app.Step(1);
    app.GetInput().GetKeyboard().SetKey(dik::kReturn, true);
    app.Step(1);
    EXPECT_EQ(app.m_pPlayerBike->GetStateValue(), CBike::kRiding) << "Enter: the player starts";
}

int OneFrameJob(void*, char*, float*, int) {
    return 1;
}

// Escape pressed while the loading screen's jobs run (the race's first
// frames, or a job queued during the race, as the shadows made again after
// the window was resized) takes the race back to the menus at its next step,
// held or let go by then.
TEST_F(RaceSceneTest, EscapeDuringALoadingJobLeavesTheRace) {
    ASSERT_NO_FATAL_FAILURE(StartScene("scripts/race.lua", MenuChoices() + " g_nNumBikes=3 g_bPlayer=1"));
    const std::string race = app.m_szScript;
    input::Keyboard& keyboard = app.GetInput().GetKeyboard();
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "let go");
        if (g_ProgressBars.empty()) AddProgressBar(OneFrameJob, nullptr, 1, 1);
        ASSERT_FALSE(g_ProgressBars.empty());
        keyboard.SetKey(dik::kEscape, true);
        Frame(0.01f);
        keyboard.SetKey(dik::kEscape, held);
        for (int frame = 0; frame < 100 && !g_ProgressBars.empty(); ++frame)
            Frame(0.01f);
        ASSERT_TRUE(g_ProgressBars.empty());
        EXPECT_EQ(app.m_nRecreateCountdown, 0);
        Frame(0.01f);
        EXPECT_EQ(app.m_szScript, "scripts/zandrift.lua");
        EXPECT_EQ(app.m_nRecreateCountdown, 1) << "asked by the step, counted down by its frame";
        keyboard.ReleaseAll();
        app.m_nRecreateCountdown = 0;
        app.m_szScript = race;
        Frame(0.01f);
    }
}

}  // namespace
