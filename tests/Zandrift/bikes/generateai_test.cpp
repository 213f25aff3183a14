// The Advanced AI page's actions as scenes, run headless through their
// globals on copies of the staged scripts, models, tracks and plug-ins: the
// race that records the player into a training set ("Yes !") and the scene
// that generates an AI file from one (the first GO).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Zandrift/bikes/BikeAIHelper.h"
#include "Zandrift/bikes/trainingset.h"
#include "Zandrift/frontend/menus.h"
#include "aihostfixture.h"
#include "platform/core/paths.h"
#include "platform/framework/dialoglist.h"
#include "platform/input/keycodes.h"

namespace {

constexpr char kSet[] = "TrainingSet/mine.sav";
constexpr char kAIFile[] = "ai/menumade.nn";

class AdvancedAITest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        CopyFolders(ZD_STAGE_DIR,
                    {"scripts", "models", "skinning", "textures", "tracks", "UI", "LapTimes", "ai"});
        platform::MakeDirectories("TrainingSet");
        platform::RemoveFile(kAIFile);
    }

    // The menus' race on short.tra with the player and one computer rider.
    static std::string RaceGlobals(int training, int player) {
        return "g_nNumBikes=2 g_bPlayer=" + std::to_string(player) +
               " g_nTraining=" + std::to_string(training) + " g_pszTSFileName='" + kSet +
               "' g_pszTrackFilename='tracks/short.tra'";
    }

    // Loads another scene as zd.Recreate does, after setting the globals.
    void Switch(const std::string& script, const std::string& globals) {
        Lua(globals + " zd.Recreate('" + script + "')");
        for (int frame = 0; frame < 5; ++frame)
            Frame(0.01f);
        ASSERT_EQ(app.m_szScript, script);
    }

    // The samples recorded into the set; -1 when it cannot be read.
    static long Samples(std::string* track = nullptr) {
        std::vector<STrainingSetSection> sections;
        if (!ReadTrainingSet(kSet, sections)) return -1;
        long samples = 0;
        for (const STrainingSetSection& section : sections)
            samples += static_cast<long>(section.m_Samples.size());
        if (track && !sections.empty()) *track = sections.front().m_TrackName;
        return samples;
    }

    // A training set recorded by the player's race of `steps` steps.
    void Record(int steps) {
        Start("scripts/race.lua", RaceGlobals(1, 1).c_str());
        for (int step = 0; step < steps; ++step)
            app.Step(1);
        ASSERT_EQ(Samples(), steps);
    }

    // The first GO as the menus make it: the generating scene, whose work
    // runs behind the loading screen, then the Advanced AI page again with
    // the line. With `escape`, Escape is pressed once the work is queued.
    void Generate(const std::string& globals, bool escape = false) {
        Lua("g_nMenuPage = 7 g_nAIFileGenerated = nil g_pszGenerateTSFileName = '" + std::string(kSet) +
            "' g_pszTSFileName = 'TrainingSet/recorded.sav' g_pszAIDllName = 'ai/neural.release.so'"
            " g_pszAIFileName = '" +
            kAIFile + "' " + globals + " zd.Recreate('scripts/generateai.lua')");
        const auto stoppable = [] {
            return std::any_of(g_ProgressBars.begin(), g_ProgressBars.end(),
                               [](const SProgressBar& job) { return job.stop != nullptr; });
        };
        for (int frame = 0; frame < 20000; ++frame) {
            const bool press = escape && stoppable();
            app.GetInput().GetKeyboard().SetKey(input::dik::kEscape, press);
            escape = escape && !press;
            Frame(0.01f);
            if (app.m_szScript == "scripts/zandrift.lua" && app.m_nRecreateCountdown == 0) break;
        }
        ASSERT_EQ(app.m_nInterfaceKind, kMenuAdvancedAI);
        EXPECT_FALSE(escape) << "nothing to stop";
        EXPECT_TRUE(g_ProgressBars.empty());
        EXPECT_FALSE(platform::FileExists(std::string(kAIFile) + ".part"));
        // The page shows the line; the set the races record into stays.
        EXPECT_EQ(app.m_Dialog.GetText(kMenuAdvancedAIMessage), GlobalText("g_pszAdvancedAIMessage"));
        EXPECT_EQ(GlobalText("g_pszTSFileName"), "TrainingSet/recorded.sav");
        EXPECT_FALSE(platform::FileExists("TrainingSet/recorded.sav"));
    }
};

// "Yes !" records the player's bike from the start of the race; every
// sample is in the file as soon as it is taken, so a race left before any
// lap keeps them. Without "Yes !", or without a player, nothing is recorded.
TEST_F(AdvancedAITest, ARaceWithYesRecordsThePlayerFromItsStart) {
    Start("scripts/race.lua", RaceGlobals(1, 1).c_str());
    ASSERT_TRUE(boxes.Messages().empty()) << boxes.Messages().front().text;
    for (int step = 0; step < 250; ++step)
        app.Step(1);
    std::string track;
    EXPECT_EQ(Samples(&track), 250);
    EXPECT_EQ(track, "tracks/short.tra");
    // Left: the samples stay; the next race with "Yes !" appends its own.
    Switch("scripts/race.lua", "");
    EXPECT_EQ(Samples(), 250);
    app.Step(1);
    EXPECT_EQ(Samples(), 251);

    platform::RemoveFile(kSet);
    const struct { int training, player; } unrecorded[] = {{0, 1}, {1, 0}};
    for (const auto& c : unrecorded) {
        Switch("scripts/race.lua",
               "g_nTraining=" + std::to_string(c.training) + " g_bPlayer=" + std::to_string(c.player));
        app.Step(1);
        EXPECT_FALSE(platform::FileExists(kSet)) << c.training << " " << c.player;
    }
    EXPECT_TRUE(boxes.Messages().empty()) << boxes.Messages().front().text;
}

// The chosen plug-in learns the set behind the loading screen; the AI file
// appears whole once it has learnt (a file of that name is replaced), and
// the line says what was written.
TEST_F(AdvancedAITest, GenerateWritesTheAIFileTheNetworkLearnt) {
    Record(600);
    if (HasFatalFailure()) return;
    WriteFile(kAIFile, "an older AI file");
    Generate("g_nMinTrainingSamples = 500");
    EXPECT_EQ(Global("g_nAIFileGenerated"), 1);
    EXPECT_EQ(
        GlobalText("g_pszAdvancedAIMessage"),
        "Wrote ai/menumade.nn: neural.release.so trained it on the 600 samples of TrainingSet/mine.sav.");
    std::string name;
    EXPECT_EQ(IsValidNNFile(kAIFile, &name), 1);
    EXPECT_EQ(name, "NEURAL!");
    EXPECT_TRUE(boxes.Messages().empty()) << boxes.Messages().front().text;
}

// Escape while the plug-in learns stops it: no AI file, and one that was
// there stays as it was. A second GO then learns the set again.
TEST_F(AdvancedAITest, EscapeStopsTheGeneratingAndWritesNothing) {
    Record(600);
    if (HasFatalFailure()) return;
    WriteFile(kAIFile, "an older AI file");
    Generate("g_nMinTrainingSamples = 500", true);
    EXPECT_EQ(Global("g_nAIFileGenerated"), 0);
    EXPECT_EQ(GlobalText("g_pszAdvancedAIMessage"), "Stopped: ai/menumade.nn was not written.");
    std::string bytes;
    ASSERT_TRUE(platform::ReadFileBytes(kAIFile, bytes));
    EXPECT_EQ(bytes, "an older AI file");

    Generate("g_nMinTrainingSamples = 500");
    EXPECT_EQ(Global("g_nAIFileGenerated"), 1);
    EXPECT_EQ(IsValidNNFile(kAIFile), 1);
    EXPECT_TRUE(boxes.Messages().empty()) << boxes.Messages().front().text;
}

// A set that cannot teach an AI, or a plug-in that cannot learn it, gets
// its reason on the line, and nothing is written.
TEST_F(AdvancedAITest, GenerateRefusesWhatCannotMakeAnAIFile) {
    Record(300);
    if (HasFatalFailure()) return;
    WriteFile("TrainingSet/gone.sav", MakeTrainingSetHeader("tracks/gone.tra", {}) + MakeTrainingSample({}));
    WriteFile("TrainingSet/cut.sav", MakeTrainingSetHeader("tracks/short.tra", {}) + std::string(3, '\0'));
    const struct {
        const char* globals;
        const char* line;
    } cases[] = {
        {"",
         "The training set TrainingSet/mine.sav holds 300 samples; an AI needs 60000 or more: record more "
         "races into it."},
        {"g_pszGenerateTSFileName = 'TrainingSet/none.sav'",
         "The training set TrainingSet/none.sav does not exist."},
        {"g_pszGenerateTSFileName = 'TrainingSet/gone.sav'",
         "The training set TrainingSet/gone.sav was recorded on \"tracks/gone.tra\", which is no track of "
         "the "
         "folder tracks."},
        {"g_pszGenerateTSFileName = 'TrainingSet/cut.sav'",
         "The training set TrainingSet/cut.sav is damaged: chunk tag cut off by the end of the file at byte "
         "65."},
        {"g_nMinTrainingSamples = 300 g_pszAIDllName = 'ai/nope.release.so'",
         "There is no AI plug-in ai/nope.release.so to generate ai/menumade.nn with."},
        {"g_nMinTrainingSamples = 300 g_pszAIDllName = 'ai/pilot.release.so'",
         "pilot.release.so saved no AI from TrainingSet/mine.sav: ai/menumade.nn was not written."},
    };
    for (const auto& c : cases) {
        Generate(std::string("g_nMinTrainingSamples = nil ") + c.globals);
        EXPECT_EQ(Global("g_nAIFileGenerated"), 0) << c.globals;
        EXPECT_EQ(GlobalText("g_pszAdvancedAIMessage"), c.line) << c.globals;
        EXPECT_FALSE(platform::FileExists(kAIFile)) << c.globals;
    }
    EXPECT_TRUE(boxes.Messages().empty()) << boxes.Messages().front().text;
}

// The second GO on the page of the running game: an AI file the genetic
// algorithm cannot tune (the evolving plug-in's population, a damaged
// network) is refused on the page with its reason, before any race is built,
// and left as it was; the shipped network starts the race.
TEST_F(AdvancedAITest, TheSecondGoRefusesOnThePageWhatCannotBeOptimized) {
    std::string network;
    ASSERT_TRUE(platform::ReadFileBytes("ai/garace.nn", network));
    WriteFile("ai/damaged.nn", network.substr(0, 500));
    Start("scripts/zandrift.lua", "g_nMenuPage = 7");
    ASSERT_EQ(app.m_nInterfaceKind, kMenuAdvancedAI);
    const struct {
        const char* file;
        const char* line;  // empty: the race starts
    } cases[] = {
        {"evolution.nn",
         "ai/evolution.nn cannot be optimized: its plug-in offers no weights (it evolves itself). Choose "
         "garace.nn or another network file."},
        {"damaged.nn",
         "ai/damaged.nn cannot be optimized: it is damaged (neural.release.so could not read its weights "
         "from "
         "it)."},
        {"garace.nn", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        framework::ComboBox* files = app.m_Dialog.GetComboBox(109);
        ASSERT_NE(files, nullptr) << "the page is gone";
        ASSERT_TRUE(files->SetSelectedByText(c.file));
        app.OnMenuEvent(0, 109, files);
        app.OnMenuEvent(0, 112, app.m_Dialog.GetControl(112));
        Frame(0.01f);
        EXPECT_EQ(app.m_pBike.GetSize(), 0);
        if (c.line[0] == '\0') {
            EXPECT_EQ(app.m_szScript, "scripts/garace.lua");
            break;
        }
        EXPECT_EQ(app.m_szScript, "scripts/zandrift.lua");
        EXPECT_EQ(app.m_nRecreateCountdown, 0) << "no scene is started";
        EXPECT_EQ(app.m_Dialog.GetText(kMenuAdvancedAIMessage), c.line);
    }
    std::string damaged;
    ASSERT_TRUE(platform::ReadFileBytes("ai/damaged.nn", damaged));
    EXPECT_EQ(damaged, network.substr(0, 500));
}

// A set recorded on a track outside the folder tracks (a path that leaves
// the install folder, or an absolute one) is refused before any track is
// built: nothing is written beside that track.
TEST_F(AdvancedAITest, ASetNamingATrackOutsideTheTracksFolderIsRefusedBeforeAnythingIsBuilt) {
    const std::string outside = "../outside_of_" + std::filesystem::current_path().filename().string();
    const std::string elsewhere = (std::filesystem::current_path() / "elsewhere").string();
    for (const std::string& folder : {outside, elsewhere})
        std::filesystem::create_directories(folder);
    std::filesystem::copy_file("tracks/short.tra", outside + "/x.tra");
    std::filesystem::copy_file("tracks/short.tra", elsewhere + "/x.tra");
    Start("scripts/zandrift.lua", "g_nMenuPage = 7");
    for (const std::string& track : {outside + "/x.tra", elsewhere + "/x.tra"}) {
        SCOPED_TRACE(track);
        std::string set = MakeTrainingSetHeader(track, {});
        for (int i = 0; i < 10; ++i)
            set += MakeTrainingSample({});
        WriteFile(kSet, set);
        Generate("g_nMinTrainingSamples = 5");
        EXPECT_EQ(Global("g_nAIFileGenerated"), 0);
        EXPECT_EQ(GlobalText("g_pszAdvancedAIMessage"),
                  "The training set TrainingSet/mine.sav was recorded on \"" + track +
                      "\", which is no track of the folder tracks.");
        const std::string side = track.substr(0, track.size() - 4) + ".dat";
        EXPECT_FALSE(std::filesystem::exists(side)) << "the track was built";
        EXPECT_FALSE(platform::FileExists(kAIFile));
    }
    std::filesystem::remove_all(outside);
    EXPECT_TRUE(boxes.Messages().empty()) << boxes.Messages().front().text;
}

}  // namespace
