// The genetic-algorithm race scene (scripts/garace.lua) and training an AI
// from a training set, run headless on copies of the staged scripts,
// models, tracks and plug-ins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "Neural/AIInterface.h"
#include "Zandrift/bikes/trainingset.h"
#include "aihostfixture.h"
#include "platform/core/dynlib.h"
#include "platform/core/paths.h"
#include "platform/input/keycodes.h"
#include "trainingsetfixture.h"

namespace {

class GARaceTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        CopyFolders(ZD_STAGE_DIR,
                    {"scripts", "models", "skinning", "textures", "tracks", "UI", "LapTimes", "ai"});
    }

    // A network AI file of the plain network plug-in with random weights,
    // made and saved by the plug-in itself.
    void MakeNetworkFile(const char* fileName) {
        platform::DynamicLibrary plugin;
        ASSERT_TRUE(plugin.Open("ai/Neural.release.so")) << plugin.Error();
        const auto create = plugin.Function<aiplugin::CreateAI>("CreateAI");
        const auto save = plugin.Function<aiplugin::SaveWeights>("SaveWeights");
        const auto destroy = plugin.Function<aiplugin::DestroyAI>("DestroyAI");
        ASSERT_TRUE(create && save && destroy);
        AIHandle ai = create(fileName, 0);
        ASSERT_NE(ai, nullptr);
        save(ai, 0);
        destroy(ai);
        ASSERT_TRUE(platform::FileExists(fileName));
    }

    void StepUntil(int limit, auto done) {
        for (int step = 0; step < limit && !done(); ++step)
            app.Step(1);
    }

    // Fewer learning iterations in a plug-in's parameter script, so that a
    // training ends within a few frames or steps.
    void ShortenTraining(const char* scriptFile, const std::string& shipped, const std::string& shorter) {
        std::string script;
        ASSERT_TRUE(platform::ReadFileBytes(scriptFile, script));
        const std::size_t at = script.find(shipped);
        ASSERT_NE(at, std::string::npos) << "the training parameters' place in " << scriptFile << " moved";
        script.replace(at, shipped.size(), shorter);
        WriteFile(scriptFile, script);
    }

    // A small training set recorded on the loaded track (its identifiers match).
    void WriteSmallTrainingSet(const char* fileName) {
        TrackIDs ids{};
        std::copy(app.m_DirtBike.m_UniqueIDs.begin(), app.m_DirtBike.m_UniqueIDs.end(), ids.begin());
        ASSERT_TRUE(platform::MakeDirectories("TrainingSet"));
        platform::FilePtr file = OpenTrainingSet(fileName, app.m_DirtBike.m_TrackFileName, ids);
        ASSERT_TRUE(file);
        for (int step = 0; step < 300; ++step)
            ASSERT_TRUE(AppendTrainingSample(file.get(), RideSample(step)));
    }

    // No box reported a missing file.
    void ExpectNoMissingFileBox() {
        for (const platform::MessageRequest& box : boxes.Messages())
            EXPECT_EQ(box.text.find("not found"), std::string::npos) << box.text;
    }
};

// An AI file the algorithm cannot tune, started from the menus' Advanced AI
// page or from the command line.
enum class EAIFile {
    Shipped,
    Missing,
    Damaged,  // the first 500 bytes of the shipped network
    Empty,
    Folder,
};
struct SRefusedCase {
    const char* name;
    bool fromMenu;
    const char* aiFile;
    EAIFile file;
    const char* message;  // a part of the message
};
constexpr SRefusedCase kRefusedCases[] = {
    {"populationFromMenu", true, "ai/evolution.nn", EAIFile::Shipped,
     "ai/evolution.nn cannot be optimized: its plug-in offers no weights"},
    {"populationFromCommandLine", false, "ai/evolution.nn", EAIFile::Shipped,
     "ai/evolution.nn cannot be optimized"},
    {"missingFromMenu", true, "ai/gone.nn", EAIFile::Missing,
     "ai/gone.nn does not exist: choose another AI file"},
    {"missingWithoutTrainingSet", false, "ai/gone.nn", EAIFile::Missing,
     "ai/gone.nn does not exist, and there is no training set TrainingSet/rider.sav to learn it from. Record "
     "one"},
    {"damagedFromMenu", true, "ai/garace.nn", EAIFile::Damaged,
     "ai/garace.nn cannot be optimized: it is damaged (neural.release.so could not read its weights from "
     "it)."},
    {"damagedFromCommandLine", false, "ai/garace.nn", EAIFile::Damaged,
     "ai/garace.nn cannot be optimized: it is damaged"},
    {"emptyFromMenu", true, "ai/empty.nn", EAIFile::Empty, "ai/empty.nn cannot be optimized: it is empty."},
    {"emptyFromCommandLine", false, "ai/empty.nn", EAIFile::Empty,
     "ai/empty.nn cannot be optimized: it is empty."},
    {"folderFromCommandLine", false, "ai/folder.nn", EAIFile::Folder,
     "ai/folder.nn cannot be optimized: it is a folder, not an AI file."},
};

class GARaceRefusedTest : public GARaceTest, public testing::WithParamInterface<SRefusedCase> {
protected:
    // Makes the case's file; its bytes as made.
    static std::string MakeFile(const SRefusedCase& c) {
        std::string bytes;
        switch (c.file) {
            case EAIFile::Damaged:
                EXPECT_TRUE(platform::ReadFileBytes(c.aiFile, bytes, 500));
                WriteFile(c.aiFile, bytes);
                break;
            case EAIFile::Empty:
                WriteFile(c.aiFile, "");
                break;
            case EAIFile::Folder:
                std::filesystem::create_directories(c.aiFile);
                break;
            default:
                platform::ReadFileBytes(c.aiFile, bytes);
                break;
        }
        return bytes;
    }
};

// From the menus the Advanced AI page comes back with the message and no box;
// from the command line the message is reported and the run ends as failed.
// Either way the file is refused before the race is built (no track, no
// rider), no rider reports the missing file, no algorithm starts and the file
// is left as it was.
TEST_P(GARaceRefusedTest, TheAdvancedAIPageOrTheReportSaysWhy) {
    const SRefusedCase& c = GetParam();
    const std::string bytes = MakeFile(c);
    const std::string commandLine =
        std::string("g_nGARiders=2 g_pszGAAIFile=\"") + c.aiFile + "\"" +
        (c.fromMenu ? " g_bGAFromMenu=1 g_nMenuPage=3 g_pszTrackFilename=\"tracks/short.tra\"" : "");
    // Started as the menus start it: by the scene before it.
    StartCounting("", commandLine.c_str());
    app.RequestRecreate("scripts/garace.lua");
    Frame(0.01f);
    Frame(0.01f);
    EXPECT_EQ(Global("g_bGAStarted"), -1) << "garace.lua was built and refused the file";
    EXPECT_EQ(app.m_pGA, nullptr);
    EXPECT_EQ(app.m_pBike.GetSize(), 0) << "the race was built";
    EXPECT_EQ(app.m_DirtBike.m_TrackFileName, "") << "the race was built";
    ExpectNoMissingFileBox();
    if (c.fromMenu) {
        EXPECT_TRUE(boxes.Messages().empty()) << boxes.Messages().front().text;
        EXPECT_EQ(GlobalText("g_pszAdvancedAIMessage").rfind(c.message, 0), 0u)
            << GlobalText("g_pszAdvancedAIMessage");
        EXPECT_EQ(Global("g_nMenuPage"), 7);
        EXPECT_EQ(app.m_szScript, "scripts/zandrift.lua");
        EXPECT_GT(app.m_nRecreateCountdown, 0) << "the menus are built next";
        EXPECT_EQ(GlobalText("g_pszTrackFilename"), "tracks/short.tra") << "the menus' track choice is kept";
        EXPECT_EQ(app.m_bQuit, 0);
    } else {
        ASSERT_EQ(boxes.Messages().size(), 1u);
        EXPECT_NE(boxes.Messages()[0].text.find(c.message), std::string::npos) << boxes.Messages()[0].text;
        EXPECT_EQ(app.m_bQuit, 1);
        EXPECT_EQ(app.m_nExitStatus, 1);
    }
    if (c.file == EAIFile::Folder) {
        EXPECT_TRUE(platform::IsDirectory(c.aiFile));
    } else if (c.file != EAIFile::Missing) {
        std::string after;
        EXPECT_TRUE(platform::ReadFileBytes(c.aiFile, after));
        EXPECT_EQ(after, bytes) << "the file was changed";
    } else {
        EXPECT_FALSE(platform::FileExists(c.aiFile));
    }
}

INSTANTIATE_TEST_SUITE_P(Files, GARaceRefusedTest, testing::ValuesIn(kRefusedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// On a first run without the AI file the scene says what it needs; once the
// training set is there, the plain network plug-in learns the file while the
// riders wait, no rider reports the file missing, and the algorithm starts on
// the learnt network.
TEST_F(GARaceTest, AMissingAIFileIsLearntFromTheTrainingSetWithoutABox) {
    ASSERT_NO_FATAL_FAILURE(ShortenTraining("ai/neural.lua",
                                            "SetGenerateAIFromTrainingSetParameters(200000, 200,",
                                            "SetGenerateAIFromTrainingSetParameters(2000, 200,"));
    ASSERT_EQ(std::remove("ai/garace.nn"), 0);

    Start("scripts/garace.lua", "g_nGARiders=2 g_nGAPopulation=2 g_vGAEvaluation=2");
    ExpectNoMissingFileBox();
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_NE(boxes.Messages()[0].text.find("no training set TrainingSet/rider.sav"), std::string::npos)
        << boxes.Messages()[0].text;
    EXPECT_EQ(app.m_bQuit, 1);

    ASSERT_NO_FATAL_FAILURE(WriteSmallTrainingSet("TrainingSet/rider.sav"));
    boxes.Clear();
    app.m_bQuit = 0;
    app.m_nExitStatus = 0;
    app.RequestRecreate("scripts/garace.lua");
    app.Recreate();
    ASSERT_FALSE(g_ProgressBars.empty());
    for (int frame = 0; frame < 500 && !g_ProgressBars.empty(); ++frame)
        Frame(0.01f);
    ASSERT_TRUE(g_ProgressBars.empty());
    EXPECT_EQ(app.m_pComputerBike[1]->m_pAI, nullptr) << "the second rider waits for the file";
    StepUntil(1000, [&] { return app.m_pGA != nullptr; });
    ASSERT_NE(app.m_pGA, nullptr);
    EXPECT_TRUE(platform::FileExists("ai/garace.nn"));
    for (int i = 0; i < 2; ++i) {
        EXPECT_NE(app.m_pComputerBike[i]->m_pAI, nullptr) << i;
        EXPECT_EQ(app.m_pComputerBike[i]->GetEpisodeIndex(), i);
    }
    EXPECT_TRUE(boxes.Messages().empty()) << boxes.Messages().front().text;
}

// The shipped network rides: in the first generation on short.tra the riders
// lap, and the results file holds the generation's mean lap and each lap in
// the layout of the results file. Started from the menus with a player
// chosen, only computer riders race. Escape takes a race started from the menus
// back to them, and the laps finished since the generation ended are written
// too.
TEST_F(GARaceTest, TheShippedNetworkLapsAndTheResultsHoldItsLaps) {
    Start("scripts/garace.lua",
          "g_nGARiders=2 g_nGAPopulation=2 g_vGAEvaluation=150 g_GATracks={\"tracks/short.tra\"} "
          "g_bGAFromMenu=1 g_nMenuPage=7 g_bPlayer=1");
    ASSERT_TRUE(boxes.Messages().empty()) << boxes.Messages().front().text;
    ASSERT_NE(app.m_pGA, nullptr);
    EXPECT_EQ(app.m_pBike.GetSize(), 2) << "computer riders only, whatever the menus' player choice";
    StepUntil(16000, [&] { return app.m_GAAverageFitness.size() >= 1; });
    ASSERT_EQ(app.m_GAAverageFitness.size(), 1u);

    std::string results;
    ASSERT_TRUE(platform::ReadFileBytes("LapTimes/Results.txt", results));
    // GenerationTime, one slot line per generation of laps, the bikes' lap
    // lines (each time followed by a blank), then the fitness part.
    int minutes = -1, seconds = -1, hundredths = -1;
    float perturbation = -1;
    ASSERT_EQ(std::sscanf(results.c_str(), "GenerationTime=150.00s.\nGenerations:\n0 %2d:%2d.%2d %f\n",
                          &minutes, &seconds, &hundredths, &perturbation),
              4)
        << results;
    EXPECT_GT(minutes * 60 + seconds, 30) << results;
    EXPECT_LT(minutes * 60 + seconds, 150) << results;
    const std::string header = "\nBikes:\n1: 2: Average:\n";
    const std::size_t bikes = results.find(header);
    ASSERT_NE(bikes, std::string::npos) << results;
    const std::size_t fitness = results.find(" \n\n\nFitness:\n", bikes);
    ASSERT_NE(fitness, std::string::npos) << results;
    const std::string firstLap = results.substr(bikes + header.size(), 27);
    EXPECT_EQ(std::count(firstLap.begin(), firstLap.end(), ':'), 3) << firstLap;

    StepUntil(12000, [&] {
        for (int i = 0; i < 2; ++i)
            if (app.m_pComputerBike[i]->GetCheckpointState().m_LapTimes.size() > 2) return true;
        return false;
    });
    input::Keyboard& keyboard = app.GetInput().GetKeyboard();
    keyboard.SetKey(input::dik::kEscape, true);
    app.Step(1);
    keyboard.ReleaseAll();
    EXPECT_EQ(app.m_szScript, "scripts/zandrift.lua");
    app.DestroyScene(0);
    std::string left;
    ASSERT_TRUE(platform::ReadFileBytes("LapTimes/Results.txt", left));
    EXPECT_GT(std::count(left.begin(), left.end(), '\n'), std::count(results.begin(), results.end(), '\n'))
        << left;
    EXPECT_TRUE(boxes.Messages().empty()) << boxes.Messages().front().text;
}

TEST_F(GARaceTest, GenerationsEndAndTheRidersMoveOnToTheNextTrack) {
    MakeNetworkFile("ai/garace.nn");
    if (HasFatalFailure()) return;
    Start("scripts/garace.lua", "g_nGARiders=2 g_nGAPopulation=2 g_vGAEvaluation=2");
    ASSERT_TRUE(boxes.Messages().empty()) << boxes.Messages().front().text;
    ASSERT_NE(app.m_pGA, nullptr);
    ASSERT_EQ(app.m_pComputerBike.GetSize(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(app.m_pComputerBike[i]->GetEpisodeIndex(), i);
    EXPECT_EQ(app.m_DirtBike.m_TrackFileName, "tracks/long.tra");

    // Generation 0 ends back on the list's first track, generation 1 on the second.
    StepUntil(1000, [&] { return app.m_GAAverageFitness.size() >= 1; });
    ASSERT_EQ(app.m_GAAverageFitness.size(), 1u);
    EXPECT_EQ(app.m_DirtBike.m_TrackFileName, "tracks/long.tra");
    // Each rider passed the start once: its first lap is running. Moved back
    // behind the start, it rides that lap again instead of ending it.
    for (int i = 0; i < 2; ++i) {
        const SCheckpointState& state = app.m_pComputerBike[i]->GetCheckpointState();
        ASSERT_EQ(state.m_LapTimes.size(), 1u) << i;
        EXPECT_LT(state.m_LapTimes[0], 0.1f) << i;
        EXPECT_EQ(state.m_nNextCheckpoint, 1) << i;
    }
    StepUntil(1000, [&] { return app.m_GAAverageFitness.size() >= 2; });
    ASSERT_EQ(app.m_GAAverageFitness.size(), 2u);
    EXPECT_EQ(app.m_DirtBike.m_TrackFileName, "tracks/short.tra");
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(app.m_pComputerBike[i]->GetCheckpointState().m_LapTimes.size(), 1u) << i;

    std::string results;
    ASSERT_TRUE(platform::ReadFileBytes("LapTimes/Results.txt", results));
    EXPECT_EQ(results.rfind("GenerationTime=2.00s.\nGenerations:\n", 0), 0u) << results;
    EXPECT_NE(results.find("\n\nFitness:\n"), std::string::npos) << results;
    EXPECT_TRUE(boxes.Messages().empty()) << boxes.Messages().front().text;
}

// The evolving plug-in trains its population from a small training set in
// jobs behind the loading screen; the last job gives every other rider the
// AI file the first one made.
TEST_F(GARaceTest, ThePopulationTrainedFromATrainingSetRidesOnEveryBike) {
    ASSERT_NO_FATAL_FAILURE(ShortenTraining("ai/Evolution.lua",
                                            "SetGenerateAIFromTrainingSetParameters(2000000, 1000,",
                                            "SetGenerateAIFromTrainingSetParameters(400, 200,"));
    Start("scripts/airace.lua", "NUM_COMPUTER_RIDERS=3");
    ASSERT_TRUE(boxes.Messages().empty()) << boxes.Messages().front().text;
    ASSERT_NO_FATAL_FAILURE(WriteSmallTrainingSet("TrainingSet/small.sav"));
    Lua("zd.ComputerBikeGenerateFromTrainingSet('TrainingSet/small.sav', 'ai/evolution.release.so', "
        "'ai/Trained.nn')");
    ASSERT_FALSE(g_ProgressBars.empty());
    for (int frame = 0; frame < 500 && !g_ProgressBars.empty(); ++frame)
        Frame(0.01f);
    ASSERT_TRUE(g_ProgressBars.empty());
    EXPECT_TRUE(platform::FileExists("ai/Trained.nn"));
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(app.m_pComputerBike[i]->m_pAI, nullptr) << i;
        EXPECT_EQ(app.m_pComputerBike[i]->m_szAIFileName, "ai/Trained.nn") << i;
    }
    EXPECT_TRUE(boxes.Messages().empty()) << boxes.Messages().front().text;
}

}  // namespace
