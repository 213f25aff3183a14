#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "../track/trackfixture.h"
#include "appfixture.h"
#include "platform/input/keycodes.h"

namespace {

namespace dik = input::dik;

// Steps run per frame for a sequence of frame times, with the motion modes.
TEST_F(AppTest, FrameTimesBecomeFixedStepsWithSlowAndFastMotion) {
    StartCounting();
    const struct {
        const char* name;
        int slow, fast;
        std::vector<float> frames;
        std::vector<int> steps;  // steps run after each frame
    } cases[] = {
        {"1 s frame is clamped to 20 steps", 0, 0, {1.0f, 0.0f}, {20, 0}},
        {"remainders carry", 0, 0, {0.025f, 0.005f, 0.025f}, {2, 1, 2}},
        {"constant 0.01 s frames", 0, 0, {0.01f, 0.01f, 0.01f, 0.01f}, {1, 1, 1, 1}},
        {"slow motion steps every second 0.05 s frame", 1, 0, {0.05f, 0.05f, 0.05f, 0.05f}, {0, 1, 0, 1}},
        {"fast motion climbs under 0.05 s", 0, 1, {0.01f, 0.01f, 0.01f}, {2, 3, 4}},
        {"fast motion on slow frames keeps up with real time", 0, 1, {0.1f, 0.1f, 0.1f}, {10, 10, 10}},
    };
    for (const auto& c : cases) {
        app.m_fAccumulator = 0;
        app.m_bSlowMotion = c.slow;
        app.m_bFastMotion = c.fast;
        if (c.fast && c.frames[0] >= 0.05f) app.m_nFastMotionSteps = 4;
        if (c.fast && c.frames[0] < 0.05f) app.m_nFastMotionSteps = 1;
        std::vector<int> steps;
        for (float frame : c.frames) {
            const int before = Count("UpdateScene");
            app.FrameMove(frame);
            steps.push_back(Count("UpdateScene") - before);
        }
        EXPECT_EQ(steps, c.steps) << c.name;
    }
}

// Fast motion counts its steps a frame by the frame time (one more after a
// frame under 0.05 s, one fewer after a longer one, never fewer than one),
// but never runs slower than real time: a slow frame runs at least its own
// time in steps, and the speed shown ("X") is then 1. A frame beyond 0.2 s
// counts as 0.2 s, as it does without fast motion.
TEST_F(AppTest, FastMotionCountsItsStepsButNeverRunsSlowerThanRealTime) {
    StartCounting();
    app.m_bFastMotion = 1;
    const struct {
        const char* name;
        int count;    // the counted steps before the frames
        float frame;  // seconds, every frame
        int frames;
        int counted;  // the counted steps after the frames
        int steps;    // steps run; 0: the frames' real time in steps
        float speed;  // the speed shown after the last frame
    } cases[] = {
        {"13 frames a second under load", 4, 0.077f, 130, 1, 0, 1.0f},
        {"frames of 0.05 s", 4, 0.05f, 200, 1, 0, 1.0f},
        {"10 frames a second", 1, 0.1f, 100, 1, 0, 1.0f},
        {"the longest frame", 3, 0.2f, 50, 1, 0, 1.0f},
        {"frames beyond the longest", 1, 1.0f, 10, 1, 200, 1.0f},
        {"fast frames climb by one a frame", 1, 0.02f, 50, 51, 1325, 25.5f},  // 2 + 3 + ... + 51
        {"a fast frame after slow ones", 1, 0.04f, 1, 2, 4, 1.0f},
        {"many steps a frame", 30, 0.04f, 10, 40, 355, 10.0f},  // 31 + 32 + ... + 40
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app.m_fAccumulator = 0;
        app.m_nFastMotionSteps = c.count;
        const int before = Count("UpdateScene");
        for (int i = 0; i < c.frames; ++i) {
            if (i == c.frames - 1) app.m_fFpsTime = -1e9;  // the speed is updated on the last frame
            app.FrameMove(c.frame);
        }
        const int steps = Count("UpdateScene") - before;
        EXPECT_EQ(app.m_nFastMotionSteps, c.counted);
        const double real = c.frames * static_cast<double>(c.frame);
        if (c.steps == 0) {
            EXPECT_NEAR(steps * 0.01, real, 0.01);
        } else {
            EXPECT_EQ(steps, c.steps);
        }
        EXPECT_GE(steps * 0.01, std::min(real, c.frames * 0.2) - 0.01);
        EXPECT_NEAR(app.m_fSpeedFactor, c.speed, 1e-3f);
    }
}

TEST_F(AppTest, EachStepAdvancesScriptTimeByTheStep) {
    StartCounting();
    for (int frame = 0; frame < 100; ++frame)
        Frame(0.01f);
    EXPECT_EQ(Count("UpdateScene"), 100);
    EXPECT_EQ(Count("RenderScene"), 100);
    EXPECT_EQ(Count("PreRenderScene"), 100);
    EXPECT_NEAR(Global("g_vTime"), 1.0, 1e-6);
}

TEST_F(AppTest, PauseFreezesTheSimulationUntilUpOrEscapeAndSpaceActsOnlyInARace) {
    StartCounting();
    Press({dik::kSpace});
    EXPECT_EQ(app.m_bPaused, 0);  // a menu page
    app.CreateMenus(kInterfaceRace);
    Press({dik::kSpace});
    EXPECT_EQ(app.m_bPaused, 1);
    app.FrameMove(0.1f);
    EXPECT_EQ(Count("UpdateScene"), 0);
    EXPECT_EQ(app.m_fAccumulator, 0);
    app.Render(0);
    EXPECT_EQ(app.m_Dialog.GetText(kStaticPaused), "PAUSED\n");
    app.GetInput().GetKeyboard().SetKey(dik::kEscape, true);
    app.Step(1);
    EXPECT_EQ(app.m_bPaused, 0);
    app.GetInput().GetKeyboard().ReleaseAll();
    app.FrameMove(0.02f);
    EXPECT_EQ(Count("UpdateScene"), 2);
}

// While paused, a press of Up or Escape made during the pause goes on, as
// Space does; a key held from before does not: a rider on the throttle
// pauses with Space and stays paused until Up is pressed anew. The keys held
// at each step; the pause after each step.
TEST_F(AppTest, OnlyAPressMadeDuringThePauseGoesOn) {
    StartCounting();
    app.CreateMenus(kInterfaceRace);
    const int up = dik::kUp, space = dik::kSpace, escape = dik::kEscape;
    const struct {
        const char* name;
        std::vector<std::vector<int>> steps;
        const char* paused;
    } cases[] = {
        {"Space with Up held, then Up let go and pressed again",
         {{up}, {up, space}, {up}, {up}, {}, {up}},
         "011110"},
        {"Space with Escape held, then Escape let go and pressed again",
         {{escape}, {escape, space}, {escape}, {}, {escape}},
         "01110"},
        {"Space and Up pressed at one step", {{up, space}, {up}, {}, {up}}, "1110"},
        {"Up pressed during the pause", {{space}, {}, {up}, {up}}, "1100"},
        {"Escape pressed during the pause", {{space}, {}, {escape}, {escape}}, "1100"},
        {"Space pressed during the pause", {{space}, {}, {space}, {}}, "1100"},
    };
    input::Keyboard& keyboard = app.GetInput().GetKeyboard();
    for (const auto& c : cases) {
        keyboard.ReleaseAll();
        app.Step(1);
        app.m_bPaused = 0;
        std::string paused;
        for (const std::vector<int>& keys : c.steps) {
            keyboard.ReleaseAll();
            for (int key : keys)
                keyboard.SetKey(key, true);
            app.Step(1);
            paused += app.m_bPaused ? '1' : '0';
        }
        EXPECT_EQ(paused, c.paused) << c.name;
    }
}

// Key events as a plan: c Left Ctrl, s Left Shift and k the combination's
// key go down, their capitals let go; "|" a frame of one step, "." a frame
// too short for a step. Blanks are for the eye.
class CombinationTapTest : public AppTest {
protected:
    void Run(const std::string& plan, int key) {
        for (char c : plan) {
            if (c == '|' || c == '.') {
                Frame(c == '|' ? 0.01f : 0.001f);
            } else if (c != ' ') {
                const char lower = static_cast<char>(std::tolower(c));
                const int dikKey = lower == 'c' ? dik::kLControl : lower == 's' ? dik::kLShift : key;
                SDL_Event event{};
                event.type = c == lower ? SDL_KEYDOWN : SDL_KEYUP;
                event.key.keysym.scancode = input::DikToScancode(dikKey);
                app.GetInput().GetKeyboard().HandleEvent(event);
            }
        }
    }
};

// A combination acts when its key is pressed while its modifiers are down,
// however short the tap: a tap lets the modifiers go a few milliseconds after
// the key, mostly before the step reads it.
TEST_F(CombinationTapTest, ACombinationActsOnceHoweverShortItsTap) {
    StartCounting();
    app.CreateMenus(kInterfaceRace);
    const struct {
        int key;
        int* (*flag)(CZandrift& app);
    } combinations[] = {
        {dik::kF, [](CZandrift& app) { return &app.m_bShowInfo[0]; }},
        {dik::kF5, [](CZandrift& app) { return &app.m_bSlowMotion; }},
    };
    const struct {
        const char* name;
        const char* plan;
        int acts;
    } cases[] = {
        {"the modifiers read at a step, the key tapped after", "cs | kKSC | |", 1},
        {"the whole tap between two steps", "| cskKSC | |", 1},
        {"over frames too short for a step", "| cs . kKSC . |", 1},
        {"held across steps", "csk | | KSC |", 1},
        {"the modifiers let go before the key", "cs | SCkK | |", 0},
        {"the modifiers pressed after the key", "k | csKSC |", 0},
        {"Left Ctrl alone", "c | kKC |", 0},
    };
    for (const auto& combination : combinations) {
        for (const auto& c : cases) {
            app.GetInput().GetKeyboard().ReleaseAll();
            Frame(0.01f);
            app.m_fAccumulator = 0;
            app.m_bSlowMotion = 0;  // slow motion would leave the plan's frames without a step
            int& flag = *combination.flag(app);
            flag = 0;
            Run(c.plan, combination.key);
            EXPECT_EQ(flag, c.acts) << c.name << ", key " << combination.key;
        }
    }
}

TEST_F(AppTest, KeyBindingsActByTheirKeysAndInterface) {
    StartCounting();
    struct Case {
        const char* name;
        std::vector<int> keys;
        int kind;
        int CZandrift::*member;
        int expected;
        int clearsAnyKey;
    };
    const Case cases[] = {
        {"Ctrl+Shift+R cycles the debug mode",
         {dik::kLControl, dik::kLShift, dik::kR},
         0,
         &CZandrift::m_nRenderDebugMode,
         1,
         1},
        {"R alone does nothing", {dik::kR}, 0, &CZandrift::m_nRenderDebugMode, 0, 0},
        {"F3 recreates on any page", {dik::kF3}, 3, &CZandrift::m_nRecreateCountdown, 2, 0},
        {"V toggles map mode in a race", {dik::kV}, 1, &CZandrift::m_bMapMode, 1, 1},
        {"V does nothing on a menu page", {dik::kV}, 3, &CZandrift::m_bMapMode, 0, 0},
        {"Tab follows the next bike", {dik::kTab}, 1, &CZandrift::m_nFollowedBike, 1, 1},
        {"Ctrl+Shift+F5 slow motion",
         {dik::kLControl, dik::kLShift, dik::kF5},
         1,
         &CZandrift::m_bSlowMotion,
         1,
         1},
        {"B fast motion", {dik::kB}, 1, &CZandrift::m_bFastMotion, 1, 1},
        {"Ctrl+Shift+F8 wireframe",
         {dik::kLControl, dik::kLShift, dik::kF8},
         0,
         &CZandrift::m_bWireframe,
         1,
         1},
        {"Ctrl+Shift+D debug display",
         {dik::kLControl, dik::kLShift, dik::kD},
         0,
         &CZandrift::m_bDebugDisplay,
         1,
         1},
        {"Ctrl+Shift+F9 depth shading",
         {dik::kLControl, dik::kLShift, dik::kF9},
         0,
         &CZandrift::m_bDepthShading,
         1,
         1},
    };
    for (const Case& c : cases) {
        app.CreateMenus(c.kind);
        app.*c.member = 0;
        Press({});
        g_ScreenSaver.m_bAnyKey = 1;
        Press(c.keys);
        EXPECT_EQ(app.*c.member, c.expected) << c.name;
        EXPECT_EQ(g_ScreenSaver.m_bAnyKey, 1 - c.clearsAnyKey) << c.name;
    }
    app.m_bShowInfo[0] = 0;
    Press({dik::kLControl, dik::kLShift, dik::kF});
    EXPECT_EQ(app.m_bShowInfo[0], 1);
    app.m_fSoundVolume = 0.999f;
    app.GetInput().GetKeyboard().SetKey(dik::kAdd, true);
    app.HandleKeys();
    app.HandleKeys();
    EXPECT_FLOAT_EQ(app.m_fSoundVolume, 1.0f);
}

TEST_F(AppTest, HoldingPTakesAScreenshotEveryTenSteps) {
    StartCounting();
    app.GetInput().GetKeyboard().SetKey(dik::kP, true);
    for (int step = 0; step < 100; ++step) {
        app.Step(1);
        app.m_Draw.TakeScreenshot();  // as each frame's render ends
    }
    EXPECT_EQ(app.m_Draw.Screenshots().GetCounter(), 10);
    EXPECT_TRUE(platform::FileExists("Captures/Capture00000.bmp"));
    EXPECT_TRUE(platform::FileExists("Captures/Capture00009.bmp"));
    EXPECT_FALSE(platform::FileExists("Captures/Capture00010.bmp"));
    EXPECT_EQ(app.GetFramework().m_nPauses, 0);  // each save paused and resumed the framework
}

TEST_F(AppTest, TheFullScreenSaverClosesOnAnUnclaimedKey) {
    StartCounting();
    g_ScreenSaver.m_nMode = CScreenSaverSettings::kFullScreen;
    Press({dik::kLControl, dik::kLShift});
    EXPECT_EQ(g_ScreenSaver.m_bCloseRequested, 0);
    Press({dik::kLControl, dik::kLShift, dik::kF8});  // claimed by a binding
    EXPECT_EQ(g_ScreenSaver.m_bCloseRequested, 0);
    Press({dik::kK});
    EXPECT_EQ(g_ScreenSaver.m_bCloseRequested, 1);
}

TEST_F(AppTest, ExitClosesTheWindowAndAFullScreenStartTogglesOnce) {
    StartCounting("g_nFullScreen = 1\n", "");
    EXPECT_EQ(app.m_nFullScreen, 5);
    app.FrameMove(0.01f);
    app.FrameMove(0.01f);
    EXPECT_EQ(app.GetFramework().m_nFullScreenToggles, 1);
    Lua("zd.Exit()");
    EXPECT_EQ(app.FrameMove(0.01f), gfx::kFail);
    EXPECT_EQ(app.GetFramework().m_nCloseRequests, 1);
    EXPECT_EQ(Count("UpdateScene"), 2);
}

// The step whose script calls Exit is the last: neither the frame's other
// fast-motion steps nor those of a long frame run after it, and the next
// frame closes the window.
TEST_F(AppTest, ExitStopsTheFramesStepsAtOnce) {
    StartCounting(
        "function UpdateScene(dt) n.UpdateScene = n.UpdateScene + 1 "
        "if n.UpdateScene == 3 then zd.Exit() end end\n");
    const struct {
        const char* name;
        int fast;
        float frame;
    } cases[] = {{"fast motion of 50 steps", 1, 0.01f}, {"a long frame of 20 steps", 0, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Lua("n.UpdateScene = 0 g_vTime = 0");
        app.m_bQuit = 0;
        app.m_fAccumulator = 0;
        app.m_bFastMotion = c.fast;
        app.m_nFastMotionSteps = 49;
        const int closes = app.GetFramework().m_nCloseRequests;
        EXPECT_EQ(app.FrameMove(c.frame), 0);
        EXPECT_EQ(Count("UpdateScene"), 3);
        EXPECT_NEAR(Global("g_vTime"), 0.03, 1e-9);
        EXPECT_EQ(app.FrameMove(c.frame), gfx::kFail);
        EXPECT_EQ(Count("UpdateScene"), 3);
        EXPECT_EQ(app.GetFramework().m_nCloseRequests, closes + 1);
    }
}

// ---- Progress jobs ------------------------------------------------------------------------------

struct JobLog {
    std::vector<std::string> calls;
    std::vector<int> steps;
    int finishAfter = 1;
};

int RecordJob(void* data, char* text, float* progress, int steps) {
    auto* log = static_cast<JobLog*>(data);
    log->calls.push_back("job");
    log->steps.push_back(steps);
    std::snprintf(text, kProgressTextBytes, "Working %d", static_cast<int>(log->calls.size()));
    *progress = 0.5f;
    return static_cast<int>(log->calls.size()) >= log->finishAfter;
}

TEST_F(AppTest, AQueuedJobSuspendsTheSceneAndShowsTheLoadingScreen) {
    StartCounting();
    JobLog first, second;
    first.finishAfter = 3;
    AddProgressBar(RecordJob, &first, 4, 1);
    AddProgressBar(RecordJob, &second, 1, 1);
    device.ClearCalls();
    Frame(0.01f);
    EXPECT_EQ(Count("UpdateScene"), 0);
    EXPECT_EQ(Count("RenderScene"), 0);
    EXPECT_EQ(app.m_Dialog.GetText(kStaticLoading), "Working 1");
    // Loading screen: the splash, one frame for the two shown jobs, and the
    // progress bar inside the frame.
    const auto drawn = DrawnRectangles();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].color, 0xFF7F7F7Fu);
    EXPECT_FLOAT_EQ(drawn[0].z, 0.999f);
    EXPECT_NEAR(drawn[0].width, 1.0f, 1e-5);
    const DrawnRectangle& frame = drawn[1];
    EXPECT_NEAR(frame.x, 0.1f, 1e-5);
    EXPECT_NEAR(frame.y, 0.45f, 1e-5);
    EXPECT_NEAR(frame.width, 0.8f, 1e-5);
    EXPECT_NEAR(frame.height, 0.1f, 1e-5);
    EXPECT_EQ(frame.color, gfx::ColorArgb(191, 255, 255, 255));
    const DrawnRectangle& bar = drawn[2];
    EXPECT_NEAR(bar.width, 0.78f * 0.5f, 1e-5);
    EXPECT_EQ(bar.color, 0xFFFF0000u);
    EXPECT_LT(bar.z, frame.z);
    EXPECT_GT(bar.x, frame.x);
    EXPECT_GT(bar.y, frame.y);
    EXPECT_LT(bar.y + bar.height, frame.y + frame.height);
    ASSERT_EQ(boxes.Messages().size(), 1u);  // the splash image is missing: reported once
    Frame(0.01f);
    Frame(0.01f);
    EXPECT_EQ(first.calls.size(), 3u);
    EXPECT_EQ(first.steps, (std::vector<int>{8, 16, 32}));  // fast frames double the steps
    EXPECT_EQ(g_ProgressBars.size(), 1u);
    EXPECT_EQ(g_fLoadingProgress, 0);
    Frame(0.01f);
    EXPECT_EQ(second.calls.size(), 1u);
    EXPECT_TRUE(g_ProgressBars.empty());
    Frame(0.01f);
    EXPECT_EQ(Count("UpdateScene"), 1);
    EXPECT_EQ(boxes.Messages().size(), 1u);
}

TEST_F(AppTest, ALoadingScreenWhoseSceneCannotBeginDrawsNothingAndSaysSo) {
    StartCounting();
    JobLog job;
    AddProgressBar(RecordJob, &job, 1, 1);
    ASSERT_EQ(device.BeginScene(), gfx::kOk);  // a scene left open: the next one fails
    device.ClearCalls();
    EXPECT_TRUE(gfx::Failed(app.LoadingFrameRender(0, 0.01f)));
    EXPECT_EQ(app.m_Draw.GetCommandBytes(), 0);
    EXPECT_EQ(device.CountOf("EndScene"), 0);
    ASSERT_EQ(device.EndScene(), gfx::kOk);

    // The game's next frame does not show the loading screen it could not draw.
    g_ProgressBars.clear();
    device.ClearCalls();
    EXPECT_EQ(app.LoadingFrameRender(0, 0.01f), 0);
    for (const auto& rectangle : DrawnRectangles())
        EXPECT_NE(rectangle.color, 0xFF7F7F7Fu);
}

TEST_F(AppTest, JobStepsAdaptToTheFrameTime) {
    StartCounting();
    JobLog log;
    log.finishAfter = 100;
    AddProgressBar(RecordJob, &log, 4, 0);
    for (float frame : {0.03f, 0.06f, 0.06f, 0.06f, 0.06f, 0.01f})
        app.LoadingFrameMove(0, frame);
    EXPECT_EQ(log.steps, (std::vector<int>{4, 2, 1, 1, 1, 2}));
}

int QueueAnotherJob(void* data, char*, float*, int) {
    AddProgressBar(RecordJob, data, 1, 0);
    return 1;
}

int RemoveLastJob(void*, char*, float*, int) {
    AddProgressBar(nullptr, nullptr, 0, 0);
    return 0;
}

TEST_F(AppTest, JobsChangingTheQueueFromTheirCallbackKeepTheQueueOrder) {
    StartCounting();
    AddProgressBar(nullptr, nullptr, 0, 0);  // nothing to remove
    JobLog log;
    AddProgressBar(QueueAnotherJob, &log, 1, 0);
    AddProgressBar(RecordJob, &log, 1, 0);
    app.LoadingFrameMove(0, 0.01f);  // queues a third job behind the second
    ASSERT_EQ(g_ProgressBars.size(), 2u);
    app.LoadingFrameMove(0, 0.01f);
    app.LoadingFrameMove(0, 0.01f);
    EXPECT_EQ(log.calls.size(), 2u);
    EXPECT_TRUE(g_ProgressBars.empty());
    // A job that removes itself from the queue is not removed twice.
    AddProgressBar(RemoveLastJob, nullptr, 1, 0);
    AddProgressBar(RecordJob, &log, 1, 0);
    app.LoadingFrameMove(0, 0.01f);
    ASSERT_EQ(g_ProgressBars.size(), 1u);
    EXPECT_EQ(g_ProgressBars[0].callback, &RemoveLastJob);
    g_ProgressBars.clear();
}

// A page built right before its jobs has had no frame of its own: the
// loading screen's frames fade the job's text in.
TEST_F(AppTest, TheLoadingScreenShowsTheTextOfAJobQueuedWithItsPage) {
    StartCounting();
    app.CreateMenus(kInterfaceEmpty);
    JobLog log;
    log.finishAfter = 100;
    AddProgressBar(RecordJob, &log, 1, 1);
    for (int frame = 0; frame < 30; ++frame)
        Frame(0.01f);
    const framework::Element* text = app.m_Dialog.GetControl(kStaticLoading)->GetElement(0);
    EXPECT_GT(text->fontColor.Current() >> 24, 0xC0u);
    EXPECT_EQ(app.m_Dialog.GetText(kStaticLoading), "Working 30");
}

void StopJob(void* data) {
    auto* log = static_cast<JobLog*>(data);
    log->calls.push_back("stop");
    // What the stopped job queued elsewhere goes with it.
    RemoveProgressBars(log);
}

// Escape behind the loading screen stops the jobs that can be stopped (and
// what their stops drop); the others run on, and the scene steps once the
// queue is empty. Without such a job Escape changes nothing.
TEST_F(AppTest, EscapeStopsTheJobsThatCanBeStopped) {
    StartCounting();
    JobLog plain, stoppable;
    plain.finishAfter = stoppable.finishAfter = 100;
    AddProgressBar(RecordJob, &plain, 1, 1);
    AddProgressBar(RecordJob, &stoppable, 1, 1, &stoppable);
    AddProgressBar(RecordJob, &stoppable, 1, 1, nullptr, StopJob);
    app.GetInput().GetKeyboard().SetKey(input::dik::kEscape, true);
    Frame(0.01f);
    ASSERT_EQ(g_ProgressBars.size(), 1u);
    EXPECT_EQ(g_ProgressBars[0].data, &plain);
    EXPECT_EQ(stoppable.calls, std::vector<std::string>{"stop"});
    EXPECT_TRUE(plain.calls.empty());
    EXPECT_EQ(Count("UpdateScene"), 0);
    EXPECT_FALSE(StopProgressJobs());
    Frame(0.01f);
    EXPECT_EQ(plain.calls.size(), 1u);
    g_ProgressBars.clear();
    Frame(0.01f);
    EXPECT_EQ(Count("UpdateScene"), 1);
}

TEST_F(AppTest, RebuildAllOverAnEmptyTracksFolderChangesNothing) {
    StartCounting();
    app.CreateMenus(kInterfaceAdvancedAI);
    app.RecreateAllTracks();
    EXPECT_EQ(app.m_nInterfaceKind, kInterfaceAdvancedAI);
    EXPECT_TRUE(g_ProgressBars.empty());
    WriteFile("tracks/a.tra", "x");
    WriteFile("tracks/b.tra", "x");
    app.RecreateAllTracks();
    EXPECT_EQ(app.m_nInterfaceKind, kInterfaceEmpty);
    for (int frame = 0; frame < 3 && !g_ProgressBars.empty(); ++frame)
        app.LoadingFrameMove(0, 0.01f);
    EXPECT_TRUE(g_ProgressBars.empty());
    EXPECT_EQ(app.m_nInterfaceKind, kInterfaceAdvancedAI);
}

// The rebuild drops the last track it loaded; the scene is built again from
// its script afterwards, without that track.
TEST_F(AppTest, AfterRebuildAllTheSceneIsBuiltAgainWithoutTheLastTrack) {
    StartCounting();
    WriteFile("tracks/a.tra", "x");
    WriteFile("tracks/b.tra", "x");
    const int scenes = Count("InitScene");
    app.RecreateAllTracks();
    EXPECT_TRUE(app.m_DirtBike.IsCreated());
    for (int frame = 0; frame < 6; ++frame)
        Frame(0.01f);
    EXPECT_TRUE(g_ProgressBars.empty());
    EXPECT_EQ(Count("InitScene"), scenes + 1);
    EXPECT_FALSE(app.m_DirtBike.IsCreated());
}

// The page comes back before its scene is built again: the frames between
// show the page alone, not the map of the last rebuilt track (the menus'
// scene leaves the map switched on in its corner).
class RebuildAllTest : public TrackTest {};

TEST_F(RebuildAllTest, ThePageComesBackWithoutTheLastTracksMap) {
    WriteFile("tracks/oval.tra", "1,5000,0,2400,0\n0,1500,180,2400,0\n1,5000,0,2400,0\n0,1500,180,2400,0\n");
    app.CreateMenus(kInterfaceAdvancedAI);
    app.RecreateAllTracks();
    ASSERT_FALSE(g_ProgressBars.empty());
    for (int frame = 0; frame < 1000 && !g_ProgressBars.empty(); ++frame)
        Frame(0.01f);
    ASSERT_TRUE(g_ProgressBars.empty());
    ASSERT_EQ(app.m_nInterfaceKind, kInterfaceAdvancedAI);
    ASSERT_GT(app.m_nRecreateCountdown, 0);
    for (; app.m_nRecreateCountdown > 0;) {
        device.ClearCalls();
        Frame(0.01f);
        EXPECT_TRUE(DrawnRectangles().empty());
    }
}

TEST_F(AppTest, DestroyingTheSceneDropsItsJobs) {
    StartCounting();
    WriteFile("tracks/a.tra", "x");
    WriteFile("tracks/b.tra", "x");
    app.RecreateAllTracks();
    ASSERT_EQ(g_ProgressBars.size(), 1u);
    app.DestroyScene(0);
    EXPECT_TRUE(g_ProgressBars.empty());
}

// ---- Keys on frames that run a loading job -------------------------------------------------------

int FinishAtOnce(void*, char*, float*, int) {
    return 1;
}

// A frame of the plan: 'S' a frame of steps, 'L' a frame that runs a loading
// job and no step, 'F' a frame too short for a step; the keys are down
// during it.
struct SPlannedFrame {
    char kind;
    std::vector<int> keys;
};

class KeyFramesTest : public AppTest {
protected:
    void Run(const std::vector<SPlannedFrame>& frames) {
        input::Keyboard& keyboard = app.GetInput().GetKeyboard();
        for (const SPlannedFrame& frame : frames) {
            keyboard.ReleaseAll();
            for (int key : frame.keys)
                keyboard.SetKey(key, true);
            if (frame.kind == 'L') AddProgressBar(FinishAtOnce, nullptr, 1, 0);
            Frame(frame.kind == 'F' ? 0.001f : 0.01f);
        }
    }
};

// The script counts the presses and releases of Escape its steps see.
constexpr char kEscapeCounter[] = R"(
presses, releases = 0, 0
function UpdateScene(dt)
    n.UpdateScene = n.UpdateScene + 1
    if zd.ButtonIsJustPressed(1) == 1 then presses = presses + 1 end
    if zd.ButtonIsJustReleased(1) == 1 then releases = releases + 1 end
end
)";

// A press that a frame without a step read (a loading frame, or one too
// short for a step), whether still held or let go by the next step, reaches
// the scene script at that step, and the built-in bindings (Tab here) act on
// it once; so does a key held at a step, let go and pressed again before the
// next. Fast motion's several steps a frame do not see one press several
// times.
TEST_F(KeyFramesTest, APressDuringALoadingJobReachesTheScriptAndTheBindingsOnce) {
    StartCounting(kEscapeCounter);
    app.CreateMenus(kInterfaceRace);
    const int e = dik::kEscape, t = dik::kTab;
    const struct {
        const char* name;
        int fast;
        std::vector<SPlannedFrame> frames;
        int presses = 1;
    } cases[] = {
        {"held across steps", 0, {{'S', {}}, {'S', {e, t}}, {'S', {e, t}}, {'S', {}}}},
        {"pressed on a loading frame and held", 0, {{'L', {e, t}}, {'L', {e, t}}, {'S', {e, t}}, {'S', {}}}},
        {"pressed and let go within loading frames",
         0,
         {{'L', {}}, {'L', {e, t}}, {'L', {}}, {'S', {}}, {'S', {}}}},
        {"held from before the loading frames", 0, {{'S', {e, t}}, {'L', {e, t}}, {'S', {e, t}}, {'S', {}}}},
        {"let go and pressed again within loading frames",
         0,
         {{'S', {e, t}}, {'L', {}}, {'L', {e, t}}, {'S', {e, t}}, {'S', {}}},
         2},
        {"pressed and let go within frames too short for a step",
         0,
         {{'F', {}}, {'F', {e, t}}, {'F', {}}, {'S', {}}, {'S', {}}}},
        {"let go and pressed again within frames too short for a step",
         0,
         {{'S', {e, t}}, {'F', {}}, {'F', {e, t}}, {'S', {}}, {'S', {}}},
         2},
        {"fast motion", 1, {{'S', {e, t}}, {'S', {e, t}}, {'S', {}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app.m_bFastMotion = c.fast;
        app.m_nFastMotionSteps = 4;
        Run({{'S', {}}});
        Lua("presses, releases = 0, 0");
        app.m_nFollowedBike = 0;
        const int steps = Count("UpdateScene");
        Run(c.frames);
        EXPECT_EQ(Global("presses"), c.presses);
        EXPECT_EQ(Global("releases"), 1);
        EXPECT_EQ(app.m_nFollowedBike, c.presses) << "Tab's binding";
        if (c.fast) {
            EXPECT_GT(Count("UpdateScene") - steps, 3 * 5) << "frames of several steps";
        }
    }
}

// A loading frame runs no binding, but the full-screen screensaver still
// closes there for a key no binding claims; a claimed key's binding acts at
// the next step.
TEST_F(KeyFramesTest, OnALoadingFrameTheFullScreenSaverClosesForAnUnclaimedKeyOnly) {
    StartCounting();
    app.CreateMenus(kInterfaceRace);
    const struct {
        const char* name;
        std::vector<int> keys;
        int closes;
        int CZandrift::*member;
        int expected;
    } cases[] = {
        {"K is no binding's", {dik::kK}, 1, &CZandrift::m_bMapMode, 0},
        {"V is claimed", {dik::kV}, 0, &CZandrift::m_bMapMode, 1},
        {"Left Ctrl and Left Shift never count",
         {dik::kLControl, dik::kLShift},
         0,
         &CZandrift::m_bWireframe,
         0},
        {"Ctrl+Shift+F8 is claimed",
         {dik::kLControl, dik::kLShift, dik::kF8},
         0,
         &CZandrift::m_bWireframe,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Run({{'S', {}}});
        g_ScreenSaver = CScreenSaverSettings();
        g_ScreenSaver.m_nMode = CScreenSaverSettings::kFullScreen;
        app.*c.member = 0;
        Run({{'L', c.keys}});
        EXPECT_EQ(g_ScreenSaver.m_bCloseRequested, c.closes);
        EXPECT_EQ(app.*c.member, 0) << "no binding acts on a loading frame";
        Run({{'S', c.keys}, {'S', {}}});
        EXPECT_EQ(app.*c.member, c.expected);
    }
}

// The key recording holds one byte per step: a run recorded with loading
// frames between its steps plays back the presses its script saw, at the
// same times, whatever loading frames the playback meets.
TEST_F(KeyFramesTest, ARecordedRunPlaysBackThePressesItsScriptSaw) {
    StartCounting(R"(
log = ""
function UpdateScene(dt)
    if zd.ButtonIsJustPressed(200) == 1 then log = log .. string.format("%.2f ", g_vTime) end
end
)");
    const int up = dik::kUp;
    Lua("zd.ButtonSetRecord(200, 208, 203, 205, 30, 31, 32, 17, 1) zd.ButtonRecordStartRecording('run.rec')");
    Run({{'S', {}},
         {'L', {up}},
         {'L', {}},
         {'S', {}},
         {'S', {}},
         {'S', {up}},
         {'S', {}},
         {'L', {up}},
         {'S', {up}},
         {'S', {}},
         {'L', {up}},
         {'S', {}}});
    app.GetInput().StopRecord();
    lua_State* L = app.GetLua();
    lua_getglobal(L, "log");
    const std::string live = lua_tostring(L, -1);
    lua_pop(L, 1);
    EXPECT_EQ(live, "0.02 0.04 0.06 0.08 ");

    Lua("log = '' g_vTime = 0 zd.ButtonRecordStartPlaying('run.rec')");
    Run({{'S', {}},
         {'S', {}},
         {'L', {up}},
         {'S', {}},
         {'S', {}},
         {'L', {}},
         {'S', {}},
         {'S', {}},
         {'L', {up}},
         {'S', {}},
         {'S', {}},
         {'S', {}}});
    lua_getglobal(L, "log");
    EXPECT_EQ(lua_tostring(L, -1), live);
    lua_pop(L, 1);
}

}  // namespace
