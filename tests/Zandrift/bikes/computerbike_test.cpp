// Computer bikes ridden by the test plug-in and by the staged Evolution
// plug-in, built through the script functions on the tiny bike scene.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "Zandrift/app/profiler.h"
#include "aihostfixture.h"
#include "platform/core/paths.h"
#include "platform/math/vector.h"

namespace {

class ComputerBikeTest : public BikeSceneTest {
protected:
    CComputerBike* Computer(int index) { return static_cast<CComputerBike*>(app.m_pBike[index]); }

    // The host with the plug-ins installed, parameters P1 .. P6 and n bikes
    // given their AI from the file.
    void Race(int n, const std::string& parameters, const std::string& aiFile) {
        Lua(ComputerBikeScene() + "zd.BikeAIHelperSetParameters(" + parameters +
            ")\n"
            "zd.BikeAIHelperCreate()\n"
            "for i = 1, " +
            std::to_string(n) +
            " do\n"
            "  local bike = MakeComputerBike(i)\n"
            "  used = zd.ComputerBikeCreateAI(bike, '" +
            aiFile +
            "', 1)\n"
            "end\n");
    }
};

TEST_F(ComputerBikeTest, ThePluginDecidesClampedControlsAndHearsTheBikesEvents) {
    InstallPlugin(ZD_TEST_PLUGIN, "testai.release.so");
    // P2 = 0: the bike starts at once; P3 = 0.5 s between checkpoint time-outs.
    Race(1, "30, 0, 0.5, 0.2, 1000, 0", "ai/Bot.nn");
    EXPECT_EQ(GlobalText("used"), "ai/Bot.nn");
    CComputerBike* bike = Computer(0);
    STestAI* ai = Recorded(*bike);
    ASSERT_NE(ai, nullptr);
    EXPECT_EQ(ai->fileName, "ai/Bot.nn");  // no such file: a new AI for it
    EXPECT_EQ(ai->load, 1);
    EXPECT_EQ(bike->GetName(), "Bot");
    EXPECT_EQ(bike->m_szAIFileName, "ai/Bot.nn");

    bike->m_fCheckpointTimer = 0.3f;
    Ride(100);
    EXPECT_EQ(ai->updates, 100);
    EXPECT_GT(ai->decisions, 0);
    EXPECT_EQ(bike->m_State.m_fSteering, 1.0f);
    EXPECT_EQ(bike->m_State.m_fThrottle, -1.0f);
    EXPECT_EQ(bike->m_State.m_fPitch, 0.25f);
    EXPECT_EQ(bike->m_State.m_fLean, -0.5f);
    // Time-outs (event 3) each followed by a respawn, which starts an episode.
    const int timeouts = static_cast<int>(std::count(ai->events.begin(), ai->events.end(), 3));
    EXPECT_GE(timeouts, 1);
    EXPECT_GE(ai->episodes, timeouts);

    // The genetic algorithm's end of an evaluation.
    bike->EndEpisode(4);
    EXPECT_EQ(bike->GetEpisodeIndex(), 4);
    ASSERT_EQ(bike->m_Fitness.size(), 1u);
    EXPECT_EQ(bike->m_Fitness[0], 4.5f);
    EXPECT_EQ(bike->m_fEvaluationTimer, 30.0f);
    EXPECT_EQ(ai->fitnessResets, 1);
    std::vector<float> weights;
    bike->GetWeights(weights);
    EXPECT_EQ(weights, (std::vector<float>{1, 2}));
    EXPECT_EQ(bike->GetGeneration(), 7);
}

// A riding computer bike that stands on one spot (here: it has no drive
// force) is put back as on a checkpoint time-out once it has stood there
// for the standing time-out; a bike that rides about is left alone. The
// checkpoint time-out itself (P3 = 100 s) never runs out here.
TEST_F(ComputerBikeTest, ARiderStandingOnOneSpotIsPutBackAfterTheStandingTimeOut) {
    InstallPlugin(ZD_TEST_PLUGIN, "testai.release.so");
    Race(2, "30, 0, 100, 0.2, 1000, 0", "ai/Bot.nn");
    CComputerBike* standing = Computer(0);
    CComputerBike* riding = Computer(1);
    standing->m_fB[18] = 0;
    const auto timeouts = [](CComputerBike* bike) {
        const STestAI* ai = Recorded(*bike);
        return ai ? static_cast<int>(std::count(ai->events.begin(), ai->events.end(), CBike::kEventTimeout))
                  : -1;
    };
    const int steps = static_cast<int>(CComputerBike::kStandingTimeOut * 100);
    Ride(steps - 10);
    ASSERT_EQ(standing->GetStateValue(), CBike::kRiding);
    EXPECT_EQ(timeouts(standing), 0) << "not yet";
    Ride(20);
    EXPECT_EQ(timeouts(standing), 1);
    EXPECT_EQ(timeouts(riding), 0);
}

// A race scene may build its race interface after its riders: the page
// keeps the plug-ins their AI objects live in, and the riders go on riding
// with their name labels; once no bike holds an AI, a page unloads them.
TEST_F(ComputerBikeTest, TheRaceInterfaceBuiltAfterTheRidersKeepsThemRiding) {
    InstallPlugin(ZD_TEST_PLUGIN, "testai.release.so");
    Race(2, "30, 0, 10, 0, 1000, 0", "ai/Bot.nn");
    Lua("zd.UICreate(1)");
    EXPECT_EQ(app.m_nInterfaceKind, kInterfaceRace);
    EXPECT_TRUE(app.m_BikeAIHelper.IsCreated());
    for (int i = 0; i < 2; ++i) {
        CComputerBike* bike = Computer(i);
        STestAI* ai = Recorded(*bike);
        ASSERT_NE(ai, nullptr) << i;
        const int decisions = ai->decisions;
        Ride(50);
        EXPECT_GT(ai->decisions, decisions) << i;
        EXPECT_EQ(bike->m_State.m_fSteering, 1.0f) << i;
        EXPECT_EQ(bike->m_State.m_fThrottle, -1.0f) << i;
        EXPECT_NE(app.m_Dialog.GetStatic(CBike::kNameControlBase + bike->GetNumber()), nullptr) << i;
    }
    for (int i = 0; i < 2; ++i)
        Computer(i)->DestroyAI();
    Lua("zd.UICreate(1)");
    EXPECT_FALSE(app.m_BikeAIHelper.IsCreated());
}

TEST_F(ComputerBikeTest, TheStartDelayIsDrawnOnlyWhenRidingBegins) {
    InstallPlugin(ZD_TEST_PLUGIN, "testai.release.so");
    Race(1, "30, 1, 10, 0, 1000, 0", "ai/x.nn");  // P2 = 1: delays of 0 .. 2 s
    CComputerBike* bike = Computer(0);
    EXPECT_GE(bike->m_fStartDelay, 0.0f);
    EXPECT_LE(bike->m_fStartDelay, 2.0f);
    bike->m_fStartDelay = 5;
    EXPECT_EQ(bike->WantsToStart(0.01f), 0);
    bike->SetState(CBike::kRiding);
    EXPECT_LE(bike->m_fStartDelay, 2.0f);
    bike->m_fStartDelay = 5;
    bike->SetState(CBike::kRiding);  // riding already: the delay stays
    EXPECT_EQ(bike->m_fStartDelay, 5.0f);
    bike->m_fStartDelay = 0;
    EXPECT_EQ(bike->WantsToStart(0.01f), 1);
}

TEST_F(ComputerBikeTest, ThePluginsTwoCallsPerStepAreTimedInProfilerSlotsZeroAndOne) {
    InstallPlugin(ZD_TEST_PLUGIN, "testai.release.so");
    Race(1, "30, 0, 10, 0, 1000, 0", "ai/x.nn");
    ProfilerInit(1);
    Ride(5);
    ProfilerUpdate();
    std::string text;
    ProfilerDraw(text);
    ProfilerInit(0);
    // Only slots that measured time are listed.
    EXPECT_NE(text.find("Time 0:"), std::string::npos) << text;
    EXPECT_NE(text.find("Time 1:"), std::string::npos) << text;
}

TEST_F(ComputerBikeTest, AnAIFileGoesToThePluginNamedInItsHeader) {
    InstallPlugin(ZD_TEST_PLUGIN, "testai.release.so");
    std::string header(36, '\0');
    header.replace(0, 6, "TESTAI");
    header[32] = 3;
    WriteFile("ai/mine.nn", header);
    std::string unknown = header;
    unknown.replace(0, 6, "OTHER!");
    WriteFile("ai/other.nn", unknown);
    WriteFile("ai/short.nn", "TESTAI");  // shorter than the name field
    std::string unterminated(32, 'T');   // a name field without its zero
    WriteFile("ai/long.nn", unterminated + std::string("\3\0\0\0", 4));
    Race(1, "30, 0, 10, 0, 1000, 0", "ai/mine.nn");
    CComputerBike* bike = Computer(0);

    const struct {
        const char* file;
        int load;
        bool hasAI;
    } cases[] = {
        {"ai/mine.nn", 1, true},   {"ai/mine.nn", 0, false}, {"ai/other.nn", 1, false},
        {"ai/short.nn", 1, false}, {"ai/long.nn", 1, false}, {"ai/absent.nn", 1, true},
    };
    for (const auto& c : cases) {
        bike->CreateAIFromFile(c.file, c.load);
        EXPECT_EQ(bike->m_pAI != nullptr, c.hasAI) << c.file << " " << c.load;
        EXPECT_EQ(bike->m_BikeAIDll.m_CreateAI != nullptr, c.hasAI) << c.file;
        EXPECT_EQ(bike->m_szAIFileName, c.file);
    }
    // A number picks the n-th valid AI file in search order.
    Lua("used = zd.ComputerBikeCreateAI(1, 2, 1)");
    EXPECT_EQ(GlobalText("used"), "ai/mine.nn");
    EXPECT_NE(bike->m_pAI, nullptr);

    // Without an AI every hook and wrapper does nothing.
    bike->CreateAIFromFile("ai/other.nn", 1);
    bike->OnEvent(2, 0);
    bike->EndEpisode(1);
    EXPECT_TRUE(bike->m_Fitness.empty());
    EXPECT_EQ(bike->GetFitness(), 0.0f);
    EXPECT_EQ(bike->CanBeOptimised(), 0);
}

// Each new AI file renames the bike's label: one label, showing the file
// the bike now rides with.
TEST_F(ComputerBikeTest, ANewAIFileRenamesTheNameLabelWithoutAddingControls) {
    InstallPlugin(ZD_TEST_PLUGIN, "testai.release.so");
    Race(1, "30, 0, 10, 0, 1000, 0", "ai/first.nn");
    CComputerBike* bike = Computer(0);
    const int label = CBike::kNameControlBase + bike->GetNumber();
    EXPECT_EQ(app.m_Dialog.GetText(label), "first");
    const int controls = app.m_Dialog.GetControlCount();
    for (const char* file : {"ai/second.nn", "ai/third.nn"}) {
        bike->CreateAIFromFile(file, 1);
        EXPECT_EQ(app.m_Dialog.GetControlCount(), controls) << file;
    }
    EXPECT_EQ(bike->GetName(), "third");
    EXPECT_EQ(app.m_Dialog.GetText(label), "third");
    EXPECT_FALSE(app.m_Dialog.IsVisible(label));  // shown only when the frame places it
}

TEST_F(ComputerBikeTest, AnUnknownPluginNameIsReportedInsteadOfEndingTheProgram) {
    InstallPlugin(ZD_TEST_PLUGIN, "testai.release.so");
    Race(1, "30, 0, 10, 0, 1000, 0", "ai/x.nn");
    CComputerBike* bike = Computer(0);
    boxes.Clear();
    EXPECT_FALSE(bike->GenerateFromTrainingSet("TrainingSet/t.sav", "ai/TestAI.release.so", "ai/t.nn"));
    EXPECT_EQ(bike->m_pAI, nullptr);
    EXPECT_EQ(boxes.Messages().size(), 1u);
    ASSERT_TRUE(bike->GenerateFromTrainingSet("TrainingSet/t.sav", "ai/testai.release.so", "ai/t.nn"));
    STestAI* ai = Recorded(*bike);
    ASSERT_NE(ai, nullptr);
    EXPECT_EQ(ai->load, 0);
    EXPECT_EQ(ai->trainingSet, "TrainingSet/t.sav");
}

TEST_F(ComputerBikeTest, TenBikesRaceOnTheStagedEvolutionPlugin) {
    InstallEvolutionWithShortPeriod();
    if (HasFatalFailure()) return;

    Race(10, "30, 0.2, 1, 0.2, 1000, 0", "ai/Evolution.nn");
    ASSERT_EQ(app.m_pComputerBike.GetSize(), 10);
    for (int i = 0; i < 10; ++i)
        ASSERT_NE(Computer(i)->m_pAI, nullptr) << i;
    for (int step = 0; step < 500; ++step) {
        Ride(1);
        for (int i = 0; i < 10; ++i) {
            const SBikeState& s = Computer(i)->m_State;
            for (float control : {s.m_fSteering, s.m_fPitch, s.m_fLean, s.m_fThrottle})
                ASSERT_TRUE(std::isfinite(control) && std::fabs(control) <= 1.0f) << step << " bike " << i;
        }
    }
    // Every bike left the start after its delay, moved by the plug-in.
    for (int i = 0; i < 10; ++i) {
        EXPECT_NE(Computer(i)->GetStateValue(), CBike::kWaiting) << i;
        EXPECT_GT(math::Vec3Length(Computer(i)->GetVelocity()), 1.0f) << i;
    }
    // The plug-in ended evaluation periods: its statistics and population.
    EXPECT_TRUE(platform::FileExists("ai/Evolution1.txt"));
    int populations = 0;
    for (const std::string& name : platform::ListDirectory("ai/Evolution*.nn")) {
        std::string head;
        ASSERT_TRUE(platform::ReadFileBytes("ai/" + name, head));
        populations += head.compare(0, 10, "EVOLUTION!") == 0 ? 1 : 0;
    }
    EXPECT_EQ(populations, 1);
}

}  // namespace
