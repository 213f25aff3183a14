#include <gtest/gtest.h>
#include <lua.hpp>

#include <iterator>
#include <string>

#include "appfixture.h"
#include "platform/core/rand.h"

namespace {

TEST_F(AppTest, TheTableHoldsAllFunctionsInRegistrationOrder) {
    EXPECT_EQ(ScriptApiFunctionCount(), 127);
    Lua("count = 0 for name, f in pairs(zd) do if type(f) == 'function' then count = count + 1 end end");
    EXPECT_EQ(Global("count"), 127);
}

TEST_F(AppTest, AWrongArgumentCountShowsTheBoxWithTheScriptLineAndTheFunctionGoesOn) {
    StartCounting("function UpdateScene(dt) zd.ShowInfo(1, 1, 0, 0, 1) end\n");
    app.Step(1);
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].caption, "LUA Error");
    EXPECT_EQ(boxes.Messages()[0].text,
              "(function UpdateScene(dt) zd.ShowInfo(1, 1, 0, 0, 1) end    --scripts/test.lua(8)): function "
              "does not "
              "take 5 parameters.");
    EXPECT_EQ(app.m_bShowInfo, (std::array<int, 5>{1, 1, 0, 0, 1}));  // arguments 6 and 7 are never read
}

// A line that opens a multi-line string is reported with its file and line
// like the lines around it.
TEST_F(AppTest, AReportNamesItsScriptLineAlsoWhereAMultiLineStringOpens) {
    StartCounting(
        "function UpdateScene(dt)\n"                            // line 8
        "    zd.CameraSetTransformDB(0, 0/0, 0, 0)\n"           // 9
        "    zd.CameraSetTransformDB(0, 0/0, 0, tonumber([[\n"  // 10
        "        0]]))\n"                                       // 11
        "    zd.CameraSetTransformDB(0, 0/0, 0, 0)\n"           // 12
        "end\n");
    app.Step(1);
    const char* lines[] = {"9", "10", "12"};
    ASSERT_EQ(boxes.Messages().size(), std::size(lines));
    for (std::size_t i = 0; i < std::size(lines); ++i) {
        const std::string& text = boxes.Messages()[i].text;
        EXPECT_NE(text.find("    --scripts/test.lua(" + std::string(lines[i]) +
                            ")): CameraSetTransformDB: argument 2 ("),
                  std::string::npos)
            << text;
    }
}

TEST_F(AppTest, ArgumentCountsAcrossTheFamilies) {
    StartCounting();
    const struct {
        const char* call;
        int boxes;
    } cases[] = {
        {"zd.Srand(5)", 0},
        {"zd.Srand()", 0},
        {"zd.Srand(5, 6)", 1},
        {"zd.MusicPlay(1, 2, 3)", 0},
        {"zd.Exit(1, 2)", 1},
        {"zd.ForAllFiles('x*', print, 1, 2, 3)", 0},
        {"zd.BikeSetControlJoints(1, 2, 3)", 1},  // the count is right; bike 1 is not in the table
        {"zd.MeshForAllObjects(-1, print, 1, 2)", 0},
        {"zd.ObjectsMerge(1, 2)", 1},
        {"zd.GateSetGates()", 0},
        {"zd.PhysicSetProperties(1, 2, 3, 4)", 0},
        {"pcall(zd.PhysicSetProperties, 1, 2, 3, 4, 5)", 1},  // the box, then argument 6 is missing
        {"zd.JointGetPos(1, 2, 3, 4)", 2},                    // the count, then joint 1 is not in the table
    };
    for (const auto& c : cases) {
        boxes.Clear();
        Lua(c.call);
        EXPECT_EQ(boxes.Messages().size(), static_cast<std::size_t>(c.boxes)) << c.call;
    }
    app.m_bQuit = 0;
}

TEST_F(AppTest, AMissingArgumentRaisesTheScriptErrorAfterTheBox) {
    StartCounting("function UpdateScene(dt) zd.TextSetPosition(1) end\n");
    app.Step(1);
    ASSERT_EQ(boxes.Messages().size(), 2u);
    EXPECT_EQ(boxes.Messages()[0].caption, "LUA Error");
    EXPECT_EQ(boxes.Messages()[1].caption, "LUA_ERRRUN");
    EXPECT_NE(boxes.Messages()[1].text.find("bad argument #2"), std::string::npos)
        << boxes.Messages()[1].text;
}

// Characters that are no hex digits are skipped and reported once per call,
// however many there are: a long text must not open a box per character.
TEST_F(AppTest, HexReadsDigitsAndReportsBadCharactersOncePerCall) {
    StartCounting();
    const struct {
        const char* text;  // a Lua expression
        double value;
        std::size_t boxes;
    } cases[] = {
        {"'ff'", 255, 0},
        {"'FF'", 255, 0},
        {"''", 0, 0},
        {"'FFFFFFFF'", -1, 0},
        {"'7FFFFFFF'", 2147483647.0, 0},
        {"'1g'", 1, 1},
        {"'x1y2'", 0x12, 1},
        {"string.rep('z', 100000) .. '7'", 7, 1},
    };
    for (const auto& c : cases) {
        boxes.Clear();
        Lua(std::string("value = zd.Hex(") + c.text + ")");
        EXPECT_EQ(Global("value"), c.value) << c.text;
        ASSERT_EQ(boxes.Messages().size(), c.boxes) << c.text;
        if (c.boxes) {
            EXPECT_EQ(boxes.Messages()[0].caption, "ASSERT");
        }
    }
}

// Bike numbers at the ends of the number range name no bike (the lookup's
// box) without overflowing the subtraction from 1, and a bike numbered at
// the end of the range gets no name label instead of a control number past
// the int range. The sanitized build reports any overflow.
TEST_F(AppTest, BikeNumbersAtTheEndsOfTheRangeOverflowNothing) {
    StartCounting();
    for (const char* call :
         {"zd.BikeInit(-1e300)", "zd.BikeInit(-2^31)", "zd.BikeInit(1e300)",
          "zd.ComputerBikeCreateAI(-1e300, 'none.nn', 0)", "zd.BikeSetRespawnParameters(-2^31, 1, 1)"}) {
        SCOPED_TRACE(call);
        boxes.Clear();
        Lua(call);
        ASSERT_EQ(boxes.Messages().size(), 1u);
        EXPECT_NE(boxes.Messages()[0].text.find("nBike"), std::string::npos) << boxes.Messages()[0].text;
    }
    const int controls = app.m_Dialog.GetControlCount();
    Lua("far = zd.BikeCreate(0, 2^31 - 1, 'Far') below = zd.BikeCreate(1, -2^31, 'Below')");
    EXPECT_EQ(Global("far"), 1);
    EXPECT_EQ(Global("below"), 2);
    EXPECT_EQ(app.m_Dialog.GetControlCount(), controls);
    EXPECT_EQ(app.m_pBike[0]->GetName(), "Far");
    Lua("near = zd.BikeCreate(0, 5, 'Near')");
    ASSERT_NE(app.m_Dialog.GetStatic(CBike::kNameControlBase + 5), nullptr);
    for (int i = 0; i < 3; ++i)
        app.m_pBike[i]->UpdateNameLabel();
}

TEST_F(AppTest, RandomNumbersFollowTheRuntimeGenerator) {
    StartCounting();
    Lua("zd.Srand(5) a = zd.Rand() b = zd.FRand()");
    std::uint32_t state = 5;
    auto next = [&state] {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    };
    EXPECT_EQ(Global("a"), next());
    EXPECT_FLOAT_EQ(static_cast<float>(Global("b")), 1.0f - static_cast<float>(next()) / 32767.0f * 2.0f);
    Lua("for i = 1, 1000 do local r = zd.FRand() assert(r >= -1 and r <= 1) end");
}

TEST_F(AppTest, ColoursOfTextsSpritesAndTheMapUseTheirOwnConversions) {
    StartCounting();
    Lua("zd.TextSetColor(1, 0.5, 0, 1)");
    EXPECT_EQ(app.m_Draw.GetTextColor(), 0xFFFF7F00u);
    Lua("zd.TextSetColor(1.5, -0.5, 0, 1)");  // wraps per channel: 1.5 gives 126
    EXPECT_EQ(app.m_Draw.GetTextColor(), gfx::ColorArgb(255, 126, (-127) & 0xFF, 0));
    // Outside the scene the sprite is recorded, then drawn when the scene ends.
    Lua("zd.SpriteDraw(-1, 0.1, 0.2, 0.3, 0.4, 0.5, 2, 0.5, -1, 1)");  // clamped and rounded
    EXPECT_GT(app.m_Draw.GetCommandBytes(), 0);
    device.ClearCalls();
    ReplayRecorded();
    const auto drawn = DrawnRectangles();
    ASSERT_EQ(drawn.size(), 1u);
    const DrawnRectangle& sprite = drawn[0];
    EXPECT_EQ(sprite.color, 0xFFFF8000u);
    EXPECT_NEAR(sprite.x, 0.1f, 1e-5);
    EXPECT_NEAR(sprite.width, 0.3f, 1e-5);  // fractions of the back buffer, not pixels
    EXPECT_FLOAT_EQ(sprite.z, 0.5f);
    Lua("zd.MapSetDispParameters(-1, 0.1, 0.2, 0.3, 0.4, 5, 0, 0.5, 2, 1)");
    EXPECT_EQ(app.m_MapDisplay[0].color, 0x80FFFFFFu);
    EXPECT_EQ(app.m_MapDisplay[0].colorKind2, 0xFFFFFFFFu);
    EXPECT_EQ(app.m_MapDisplay[0].dotSize, 5);
    app.m_bMapMode = 1;
    Lua("zd.MapSetDispParameters(-1, 0, 0, 1, 1, 7, 0, 1, 1, 1)");
    EXPECT_EQ(app.m_MapDisplay[1].dotSize, 7);
    Lua("zd.MapSetDispParameters(2, 0, 0, 1, 1, 9, 0, 1, 1, 1)");  // there is no record 2
    EXPECT_EQ(app.m_MapDisplay[1].dotSize, 7);
}

TEST_F(AppTest, ASpriteWhoseTextureLookupFailedIsNotDrawn) {
    StartCounting();
    Lua("missing = zd.TextureCreate('textures/none.png')");  // a slot without a texture
    ASSERT_EQ(Global("missing"), 0);
    for (const char* call : {"zd.SpriteDraw(missing, 0, 0, 1, 1, 0.5, 1, 1, 1, 1)",
                             "zd.SpriteDraw(7, 0, 0, 1, 1, 0.5, 1, 1, 1, 1)"}) {
        SCOPED_TRACE(call);
        app.m_Draw.ClearCommands();
        boxes.Clear();
        Lua(call);
        ASSERT_EQ(boxes.Messages().size(), 1u);
        EXPECT_EQ(boxes.Messages()[0].caption, "ASSERT");
        EXPECT_EQ(app.m_Draw.GetCommandBytes(), 0);
    }
    // A negative index asks for no texture: drawn, without a box.
    boxes.Clear();
    Lua("zd.SpriteDraw(-1, 0, 0, 1, 1, 0.5, 1, 1, 1, 1)");
    EXPECT_TRUE(boxes.Messages().empty());
    EXPECT_GT(app.m_Draw.GetCommandBytes(), 0);
}

TEST_F(AppTest, ForAllFilesCallsTheFunctionPerMatchWithTheExtraValues) {
    StartCounting();
    WriteFile("tracks/b.tra", "");
    WriteFile("tracks/A.TRA", "");
    WriteFile("tracks/c.txt", "");
    Lua("seen = '' zd.ForAllFiles('tracks\\\\*.tra', function(name, x) seen = seen .. name .. x .. ';' end, "
        "7)");
    lua_getglobal(app.GetLua(), "seen");
    EXPECT_STREQ(lua_tostring(app.GetLua(), -1), "A.TRA7;b.tra7;");
    lua_pop(app.GetLua(), 1);
    Lua("calls = 0 zd.ForAllFiles('none/*.x', function() calls = calls + 1 end)");
    EXPECT_EQ(Global("calls"), 0);
}

TEST_F(AppTest, ButtonsAndKeyRecordingFromScripts) {
    StartCounting(
        "function UpdateScene(dt) down = zd.ButtonIsPressed(0x11 + 256) pressed = "
        "zd.ButtonIsJustPressed(0x11) "
        "stopped = zd.ButtonRecordIsStopped() end\n");
    Lua("zd.ButtonSetRecord(0x11, 0x1F, 0x1E, 0x20, 0, 0, 0, 0, 0x01) "
        "zd.ButtonRecordStartRecording('keys.rec')");
    app.GetInput().GetKeyboard().SetKey(0x11, true);
    app.Step(1);
    EXPECT_EQ(Global("down"), 1);
    EXPECT_EQ(Global("pressed"), 1);
    EXPECT_EQ(Global("stopped"), 0);
    app.GetInput().GetKeyboard().SetKey(0x01, true);
    app.Step(1);
    EXPECT_EQ(Global("stopped"), 1);
    std::string bytes;
    ASSERT_TRUE(platform::ReadFileBytes("keys.rec", bytes));
    EXPECT_EQ(bytes, "\x01\xFF");
    Lua("valid = zd.PaddleIsValid() button = zd.PaddleIsButtonPressed(264) axis = "
        "zd.PaddleGetAnalogValue(4)");
    EXPECT_EQ(Global("valid"), 0);
    EXPECT_EQ(Global("button"), 0);
    EXPECT_EQ(Global("axis"), 0);
}

TEST_F(AppTest, TrainingAndGeneticAlgorithmWithoutComputerBikesDoNothing) {
    StartCounting();
    Lua("zd.ComputerBikeGenerateFromTrainingSet('TrainingSet/t.sav', 'ai/x.release.so', 'ai/x.nn') "
        "zd.GACreate() zd.GACreate(1, 'any') "
        "stopped = zd.PhysicRecordIsStopped() id = zd.BikeGetId(2, 9, 1) same = zd.BikeGetId(2, 9, 0)");
    EXPECT_EQ(app.m_pGA, nullptr);
    EXPECT_TRUE(g_ProgressBars.empty());
    EXPECT_EQ(Global("stopped"), 1);
    EXPECT_EQ(Global("id"), 4);
    EXPECT_EQ(Global("same"), 2);
    EXPECT_TRUE(boxes.Messages().empty());
}

TEST_F(AppTest, SettingsOfTheOtherFamiliesReachTheApplication) {
    StartCounting();
    Lua("zd.CameraSetProjection(5, 500, 1.2) zd.TerrainSetDetail(0.5) zd.GASetParameters(1, 2, 3, 0.1, 0.2, "
        "0.3, 0.4)"
        " zd.GAOptimizeForTracks('tracks/a.tra', 'tracks/b.tra', 'tracks/c.tra')");
    EXPECT_FLOAT_EQ(app.m_fNear, 5);
    EXPECT_FLOAT_EQ(app.m_fFar, 500);
    EXPECT_FLOAT_EQ(app.m_fFov, 1.2f);
    EXPECT_FLOAT_EQ(app.m_fTerrainDetail, 0.5f);
    EXPECT_EQ(app.m_GAParametersInt, (std::array<int, 3>{1, 2, 3}));
    EXPECT_FLOAT_EQ(app.m_GAParametersFloat[3], 0.4f);
    EXPECT_EQ(app.m_GATracks, (std::vector<std::string>{"tracks/a.tra", "tracks/b.tra", "tracks/c.tra"}));
}

TEST_F(AppTest, LightsAndTexturesFromScripts) {
    StartCounting();
    Lua("zd.AmbientLightSetColor(1, 0, 0, 0, 1, 0, 0, 0, 1) zd.DirectionalLightSetDirection(0, 0, 2)"
        " zd.DirectionalLightSetColor(0.5, 0.5, 0.5) t = zd.TextureCreate('textures/none.png')");
    EXPECT_FLOAT_EQ(app.m_AmbientColor.r, 1);
    EXPECT_FLOAT_EQ(app.m_ProjectedShadowColor.b, 1);
    EXPECT_FLOAT_EQ(app.m_Light.direction.z, 1);
    gfx::Light light;
    device.GetLight(0, &light);
    EXPECT_FLOAT_EQ(light.diffuse.g, 0.5f);
    std::uint32_t ambient = 0;
    device.GetRenderState(gfx::RenderState::Ambient, &ambient);
    EXPECT_EQ(ambient, 0xFFFF0000u);
    EXPECT_EQ(Global("t"), 0);
}

}  // namespace
