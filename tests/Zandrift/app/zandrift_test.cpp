#include <gtest/gtest.h>
#include <algorithm>
#include <lua.hpp>

#include <string>

#include "Zandrift/bikes/bike.h"
#include "appfixture.h"
#include "platform/gfx/imagefile.h"
#include "platform/input/keycodes.h"
#include "platform/input/messages.h"

namespace {

TEST_F(AppTest, StartRunsTheScriptItsInitAppAndInitSceneOnceEach) {
    StartCounting();
    EXPECT_TRUE(app.IsInitialised());
    EXPECT_EQ(Count("InitApp"), 1);
    EXPECT_EQ(Count("InitScene"), 1);
    EXPECT_EQ(app.m_nInterfaceKind, kInterfaceEmpty);
    EXPECT_TRUE(boxes.Messages().empty());
}

TEST_F(AppTest, CommandLineValuesOverrideTheScriptAndScriptChoosesTheStartScript) {
    WriteFile("scripts/other.lua", std::string(kCountingScript) +
                                       "g_nFullScreen = 0\nfunction InitApp() g_nInitialScreenWidth = 800 "
                                       "g_nFullScreen = 0 g_nPaddle = 0 end\n");
    WriteFile("scripts/test.lua", "chosen = 'test'\n");
    Start("scripts/test.lua", "script=\"scripts\\other.lua\" g_nFullScreen=1 g_vInitialSoundVolume=0.25");
    EXPECT_EQ(app.m_szScript, "scripts/other.lua");
    EXPECT_EQ(Global("chosen"), 0);  // the named start script never ran
    EXPECT_EQ(app.m_nWidth, 800);
    EXPECT_EQ(app.m_nFullScreen, 1 + 4);  // the command line wins; the question is settled
    EXPECT_EQ(app.m_nPaddle, 0 + 4);
    EXPECT_FLOAT_EQ(app.m_fSoundVolume, 0.25f);
    EXPECT_EQ(app.m_nHeight, 768);  // missing globals leave the members alone
    EXPECT_TRUE(boxes.Messages().empty());
}

TEST_F(AppTest, ACommandLineThatIsNotLuaIsReportedAndTheScriptStillRuns) {
    WriteFile("scripts/test.lua", std::string(kCountingScript) + "g_nFullScreen = 1\n");
    Start("scripts/test.lua", "-width:800 g_nNumBikes=4");
    ASSERT_EQ(boxes.Messages().size(), 2u);  // the chunk runs twice: before and after the script's InitApp
    EXPECT_EQ(boxes.Messages()[0].caption, "LUA_ERRSYNTAX");
    EXPECT_NE(boxes.Messages()[0].text.find("-width:800"), std::string::npos);
    EXPECT_EQ(Count("InitApp"), 1);
    EXPECT_EQ(app.m_nFullScreen, 5);
}

TEST_F(AppTest, StartOptionsAskOnlyForTwoAndThree) {
    const struct {
        int value;
        int answer;
        int expected;
        bool asked;
        int defaultButton;
    } cases[] = {
        {0, platform::kIdYes, 4, false, 0},
        {1, platform::kIdYes, 5, false, 0},
        {2, platform::kIdYes, 5, true, platform::kIdNo},
        {3, platform::kIdNo, 4, true, platform::kIdYes},
        {5, platform::kIdNo, 5, false, 0},
    };
    for (const auto& c : cases) {
        boxes.Clear();
        app.m_nFullScreen = c.value;
        app.m_nPaddle = 4;
        boxes.QueueAnswer(c.answer);
        app.AskStartOptions();
        EXPECT_EQ(app.m_nFullScreen, c.expected) << c.value;
        ASSERT_EQ(boxes.Messages().size(), c.asked ? 1u : 0u) << c.value;
        if (!c.asked) {
            platform::ShowMessage("drain", "");  // takes the unused answer
            continue;
        }
        EXPECT_EQ(boxes.Messages()[0].caption, "Full Screen ?");
        EXPECT_EQ(boxes.Messages()[0].buttons, platform::MessageButtons::YesNo);
        EXPECT_EQ(boxes.Messages()[0].defaultResult, c.defaultButton);
    }
}

TEST_F(AppTest, ScriptErrorsShowTheirLineAndTheStackStaysBalanced) {
    StartCounting("function UpdateScene(dt) local x = nil + 1 end\n");
    lua_State* L = app.GetLua();
    const int top = lua_gettop(L);
    for (int i = 0; i < 10000; ++i)
        app.Step(1);
    EXPECT_EQ(lua_gettop(L), top);
    ASSERT_EQ(boxes.Messages().size(), 10000u);
    EXPECT_EQ(boxes.Messages()[0].caption, "LUA_ERRRUN");
    // The mapped message names the script line with its file-and-line marker.
    EXPECT_NE(boxes.Messages()[0].text.find("--scripts/test.lua(8)"), std::string::npos)
        << boxes.Messages()[0].text;
    EXPECT_NE(boxes.Messages()[0].text.find("arithmetic"), std::string::npos);
}

TEST_F(AppTest, AStartScriptWithASyntaxErrorIsReportedWithItsMessage) {
    WriteFile("scripts/test.lua", "function InitApp(\n");
    Start("scripts/test.lua", "");
    ASSERT_GE(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].caption, "LUA_ERRSYNTAX");
    EXPECT_NE(boxes.Messages()[0].text.find("expected"), std::string::npos) << boxes.Messages()[0].text;
    EXPECT_TRUE(app.IsInitialised());  // the program goes on without the script's functions
}

TEST_F(AppTest, RecreateKeepsGlobalsSkipsInitAppAndIgnoresASecondRequest) {
    WriteFile("scripts/second.lua", std::string(kCountingScript) + "second = (second or 0) + 1\n");
    StartCounting(
        "function UpdateScene(dt) n.UpdateScene = n.UpdateScene + 1\n"
        "  if n.UpdateScene == 1 then zd.Recreate('scripts/second.lua') zd.Recreate('scripts/test.lua') end "
        "end\n");
    Frame(0.01f);  // the request: this frame renders without RenderScene
    EXPECT_EQ(Count("RenderScene"), 0);
    EXPECT_EQ(Count("PreRenderScene"), 1);
    EXPECT_EQ(Global("second"), 0);
    Frame(0.01f);  // recreated at the end of this frame move
    EXPECT_EQ(Global("second"), 1);
    EXPECT_EQ(app.m_szScript, "scripts/second.lua");
    EXPECT_EQ(Count("InitScene"), 2);
    EXPECT_EQ(Count("InitApp"), 1);
    EXPECT_EQ(Count("UpdateScene"), 2);  // the counts survived in the kept globals
    EXPECT_EQ(Count("RenderScene"), 1);  // the new scene renders in the same frame
    Frame(0.01f);
    EXPECT_EQ(Count("RenderScene"), 2);
    EXPECT_EQ(Global("second"), 1);
}

// A bike that counts its destruction.
class CountedBike : public CBike {
public:
    explicit CountedBike(int* destroyed) : m_pDestroyed(destroyed) {}
    ~CountedBike() override { ++*m_pDestroyed; }
    int* m_pDestroyed;
};

TEST(AppLifetime, TheApplicationFreesTheBikesItHoldsEvenWithoutInitApp) {
    int destroyed = 0;
    {
        CZandrift app;
        app.AddBike(new CountedBike(&destroyed));
        app.AddBike(new CountedBike(&destroyed));
        app.DestroyScene(1);  // nothing to destroy before InitApp: the bikes stay
        EXPECT_EQ(destroyed, 0);
        EXPECT_EQ(app.m_pBike.GetSize(), 2);
    }
    EXPECT_EQ(destroyed, 2);
}

TEST_F(AppTest, LookupsOutsideTheirTablesShowTheAssertBoxAndYieldNull) {
    StartCounting();
    EXPECT_EQ(app.GetMesh(-1), nullptr);
    EXPECT_EQ(app.GetTexture(-3), nullptr);
    EXPECT_TRUE(boxes.Messages().empty());
    EXPECT_EQ(app.GetMesh(0), nullptr);
    EXPECT_EQ(app.GetBike(-1), nullptr);
    EXPECT_EQ(app.GetJoint(5), nullptr);
    EXPECT_EQ(app.GetTexture(0), nullptr);
    ASSERT_EQ(boxes.Messages().size(), 4u);
    for (const auto& box : boxes.Messages())
        EXPECT_EQ(box.caption, "ASSERT");
    EXPECT_NE(boxes.Messages()[0].text.find(
                  " Assertion failed:\n(nMesh >= -1) && (nMesh < m_pMesh.GetSize()).\n(zandrift("),
              std::string::npos)
        << boxes.Messages()[0].text;
    EXPECT_NE(boxes.Messages()[2].text.find("(nJoint >= 0) && (nJoint < m_JointId.GetSize())"),
              std::string::npos);
}

TEST_F(AppTest, TexturesShareTheCacheAndAFailedLoadStillTakesAnIndex) {
    StartCounting();
    platform::MakeDirectories("textures");
    gfx::Image image(4, 4);
    ASSERT_TRUE(gfx::SaveImageToFile("textures/a.png", image, gfx::ImageFileType::Png));
    const int first = app.CreateTexture("textures/a.png");
    const int second = app.CreateTexture("textures/a.png");
    EXPECT_NE(first, second);
    EXPECT_NE(app.GetTexture(first), nullptr);
    EXPECT_EQ(app.GetTexture(first), app.GetTexture(second));
    const int missing = app.CreateTexture("textures/missing.png");
    EXPECT_EQ(missing, 2);
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_NE(boxes.Messages()[0].text.find("pTexture not created."), std::string::npos);
    EXPECT_EQ(app.GetTexture(missing), nullptr);
    EXPECT_NE(boxes.Messages().back().text.find("m_pTexture[nTexture] not found."), std::string::npos);
}

TEST_F(AppTest, JointFeedbackFollowsItsRecordWhenTheTableMoves) {
    dInitODE2(0);
    dWorldID world = dWorldCreate();
    dBodyID body = dBodyCreate(world);
    std::vector<dJointID> joints;
    for (int i = 0; i < 2100; ++i) {  // beyond the first allocation of 2048 records
        dJointID joint = dJointCreateBall(world, nullptr);
        dJointAttach(joint, body, nullptr);
        ASSERT_EQ(app.AddJoint(joint), i);
        joints.push_back(joint);
    }
    for (int i = 0; i < 2100; ++i) {
        ASSERT_EQ(dJointGetFeedback(joints[i]), &app.GetJointRecord(i)->m_Feedback);
        ASSERT_EQ(app.GetJointRecord(i)->m_Body0, body);
    }
    app.m_JointId.SetSize(0);
    app.m_JointRecord.SetSize(0);
    dWorldDestroy(world);
    dCloseODE();
}

TEST_F(AppTest, DeviceCallbacksDoNothingBeforeInitAndTheSceneEndsWithTheDevice) {
    EXPECT_EQ(app.OnCreateDevice(&device), 0);
    EXPECT_EQ(device.CountOf("SetLight"), 0);
    StartCounting();
    EXPECT_GT(device.CountOf("SetLight"), 0);
    EXPECT_EQ(device.CallsNamed("CreateTexture").size(), 1u);  // the shadow render target
    app.OnLostDevice();
    app.OnDestroyDevice();
    EXPECT_FALSE(app.IsInitialised());
    EXPECT_EQ(app.GetLua(), nullptr);
    EXPECT_EQ(app.OnFrameMove(0, 0.01f), 0);
}

}  // namespace

namespace {

std::string ReadSource(const std::string& path) {
    std::string text;
    EXPECT_TRUE(platform::ReadFileBytes(path, text)) << path;
    return text;
}

double TableNumber(lua_State* L, const char* table, const char* field) {
    lua_getglobal(L, table);
    lua_getfield(L, -1, field);
    const double value = lua_tonumber(L, -1);
    lua_pop(L, 2);
    return value;
}

// A headless run of a scene script with includes: 100 frames of 0.02 s,
// a Recreate after 50 steps.
TEST_F(AppTest, AHeadlessSceneCountsItsCallsAcrossARecreate) {
    for (const char* name : {"scripts/counting.lua", "scripts/counting_shared.lua"})
        WriteFile(name, ReadSource(std::string(ZD_TEST_DIR) + "/" + name));
    Start("scripts/counting.lua", "g_nPaddle=0");
    for (int frame = 0; frame < 100; ++frame)
        Frame(0.02f);
    lua_State* L = app.GetLua();
    EXPECT_EQ(TableNumber(L, "calls", "InitApp"), 1);
    EXPECT_EQ(TableNumber(L, "calls", "InitScene"), 2);
    EXPECT_EQ(TableNumber(L, "calls", "UpdateScene"), 200);
    EXPECT_EQ(TableNumber(L, "calls", "PreRenderScene"), 100);
    EXPECT_EQ(TableNumber(L, "calls", "RenderScene"), 99);  // the frame that asked for the Recreate
    // Building the recreated scene's interface restarts the scene time: it
    // counts the 74 steps since.
    EXPECT_NEAR(Global("g_vTime"), 1.48, 1e-5);
    EXPECT_EQ(app.m_nInterfaceKind, kInterfaceRace);
    EXPECT_TRUE(boxes.Messages().empty());
}

// The game's start script opens the bike page; GO and Back (Enter and
// Escape) walk the pages, and Back on the first page ends the program.
TEST_F(AppTest, TheGamesStartScriptRunsWithoutErrors) {
    for (const char* script : {"zandrift.lua", "bikes.lua"})
        WriteFile(std::string("scripts/") + script,
                  ReadSource(std::string(ZD_SOURCE_DIR) + "/data/scripts/" + script));
    Start("scripts/zandrift.lua", "");
    for (int frame = 0; frame < 10; ++frame)
        Frame(0.01f);
    EXPECT_TRUE(boxes.Messages().empty()) << boxes.Messages()[0].text;
    EXPECT_EQ(app.m_nInterfaceKind, 3);
    const auto key = [&](int virtualKey) {
        app.MsgProc(input::wm::kKeyDown, virtualKey, 0, nullptr);
        Frame(0.01f);
    };
    const struct {
        int virtualKey;
        int page;
    } steps[] = {{13, 4}, {13, 5}, {27, 4}, {27, 3}};
    for (const auto& step : steps) {
        key(step.virtualKey);
        EXPECT_EQ(app.m_nInterfaceKind, step.page) << step.virtualKey;
    }
    key(27);
    Frame(0.01f);
    EXPECT_EQ(app.GetFramework().m_nCloseRequests, 1);
    EXPECT_TRUE(boxes.Messages().empty());
}

}  // namespace

// A scene script that leaves out some scene functions gets one box per
// missing function for the whole scene, not one every frame, and the
// functions it does define keep running.
TEST_F(AppTest, AMissingSceneFunctionIsReportedOncePerScene) {
    WriteFile("scripts/partial.lua", "u = 0\nfunction UpdateScene(dt) u = u + 1 end\n");
    Start("scripts/partial.lua");
    for (int frame = 0; frame < 10; ++frame)
        Frame(0.01f);
    EXPECT_EQ(Global("u"), 10);
    std::vector<std::string> reported;
    for (const auto& box : boxes.Messages())
        if (box.text.find("defines no function") != std::string::npos) reported.push_back(box.text);
    ASSERT_EQ(reported.size(), 4u);  // InitApp, InitScene, PreRenderScene, RenderScene
    for (const char* name : {"InitApp", "InitScene", "PreRenderScene", "RenderScene"})
        EXPECT_NE(std::find_if(reported.begin(), reported.end(),
                               [&](const std::string& t) { return t.find(name) != std::string::npos; }),
                  reported.end())
            << name;
    EXPECT_EQ(lua_gettop(app.GetLua()), 0);
}

// A script that never returns is stopped once it has used its allowance of
// instructions and reported like a script error, wherever the program ran
// it from and even when the loop catches the errors itself; the game goes
// on with the next script call, which has a fresh allowance.
TEST_F(AppTest, ScriptsThatNeverReturnAreStoppedAndReported) {
    const struct {
        const char* name;
        const char* script;
        const char* commandLine;
    } cases[] = {
        {"start script", "while true do end\n", ""},
        {"command line", "", "while true do end"},
        {"InitApp", "function InitApp() while true do end end\n", ""},
        {"InitScene", "function InitScene() while true do end end\n", ""},
        {"config file through pcall(dofile)",
         "function InitApp() local ok, m = pcall(dofile, 'scripts/config.lua') if not ok then error(m, 0) "
         "end end\n",
         ""},
        {"loop that catches its errors",
         "function InitScene() while true do pcall(function() while true do end end) end end\n", ""},
    };
    WriteFile("scripts/config.lua", "g_nNumBikes = 3\nwhile true do end\n");
    for (const auto& c : cases) {
        CZandrift runaway;
        runaway.SetScriptInstructionLimit(100000);
        boxes.Clear();
        WriteFile("scripts/runaway.lua", std::string(kCountingScript) + c.script);
        runaway.InitApp("scripts/runaway.lua", c.commandLine);
        runaway.OnCreateDevice(&device);
        ASSERT_FALSE(boxes.Messages().empty()) << c.name;
        EXPECT_NE(boxes.Messages()[0].text.find("more than 100000 instructions"), std::string::npos)
            << c.name << ": " << boxes.Messages()[0].text;
        runaway.OnDestroyDevice();
    }
}

TEST_F(AppTest, EachScriptCallGetsAFreshInstructionAllowance) {
    app.SetScriptInstructionLimit(100000);
    // The first update never returns; the later ones run a loop that fits
    // the allowance only when it starts afresh.
    StartCounting(
        "updates = 0\n"
        "function UpdateScene(dt) updates = updates + 1\n"
        "  if updates == 1 then while true do end end\n"
        "  local s = 0 for i = 1, 20000 do s = s + i end finished = s end\n");
    for (int frame = 0; frame < 5; ++frame)
        Frame(0.01f);
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_NE(boxes.Messages()[0].text.find("instructions"), std::string::npos);
    EXPECT_GT(Global("updates"), 1);
    EXPECT_EQ(Global("finished"), 20000.0 * 20001 / 2);
}
