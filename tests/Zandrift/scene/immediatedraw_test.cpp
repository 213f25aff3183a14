// The drawing layer on the recording device (what reaches the device, the
// recorded commands, the text cursor, screenshots) and on a headless OpenGL
// device (pixel coverage of rectangles in a saved screenshot).
#include "Zandrift/scene/immediatedraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/messages.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "platform/gfx/gl_device.h"
#include "platform/gfx/imagefile.h"
#include "platform/gfx/recording.h"
#include "platform/gfx/resample.h"
#include "platform/math/math.h"

namespace {

using math::Vec3;

// The application as the layer sees it: projection is the identity (a point's
// x, y, z are its projected coordinates), everything else is recorded.
class FakeHost : public CImmediateDrawHost {
public:
    bool ProjectPoint(const Vec3& point, Vec3* projected) const override {
        if (!hasView) return false;
        *projected = point;
        return true;
    }
    bool IsDepthShading() const override { return depthShading; }
    void SetTexture(int stage, const gfx::TexturePtr& texture) override {
        textures.push_back(texture);
        if (device) device->SetTexture(stage, depthShading ? nullptr : texture);
    }
    void PauseFramework(bool time, bool rendering) override {
        pauses.push_back(std::to_string(time) + std::to_string(rendering));
    }
    void SetDialogStaticText(int id, std::string_view text) override {
        staticId = id;
        staticText = text;
    }
    void RequestClose() override { closeRequested = true; }

    gfx::Device* device = nullptr;
    bool hasView = true;
    bool depthShading = false;
    std::vector<gfx::TexturePtr> textures;
    std::vector<std::string> pauses;
    int staticId = -1;
    std::string staticText;
    bool closeRequested = false;
};

struct Segment {
    Vec3 a, b;
    gfx::Color color;
};

bool operator==(const Segment& s, const Segment& t) {
    auto same = [](const Vec3& p, const Vec3& q) { return p.x == q.x && p.y == q.y && p.z == q.z; };
    return same(s.a, t.a) && same(s.b, t.b) && s.color == t.color;
}

std::ostream& operator<<(std::ostream& os, const Segment& s) {
    return os << "(" << s.a.x << "," << s.a.y << "," << s.a.z << ")-(" << s.b.x << "," << s.b.y << ","
              << s.b.z << ") " << std::hex << s.color << std::dec;
}

template <class Vertex>
std::vector<Vertex> VerticesOf(const gfx::DeviceCall& call) {
    std::vector<Vertex> v(call.data.size() / sizeof(Vertex));
    std::memcpy(v.data(), call.data.data(), v.size() * sizeof(Vertex));
    return v;
}

class ImmediateDrawTest : public ::testing::Test {
protected:
    explicit ImmediateDrawTest(int lineVertices = 20000, int commandBytes = 20000) {
        host_.device = &device_;
        draw_.Init(&host_, lineVertices, commandBytes);
        EXPECT_EQ(draw_.CreateDeviceObjects(&device_), gfx::kOk);
        EXPECT_EQ(draw_.RestoreDeviceObjects(), gfx::kOk);
        device_.ClearCalls();
    }
    ~ImmediateDrawTest() override {
        draw_.InvalidateDeviceObjects();
        draw_.DeleteDeviceObjects();
        draw_.ReleaseBuffers();
    }

    void Begin() {
        ASSERT_EQ(device_.BeginScene(), gfx::kOk);
        draw_.BeginScene();
    }
    void End() {
        EXPECT_EQ(draw_.EndScene(), gfx::kOk);
        EXPECT_EQ(device_.EndScene(), gfx::kOk);
    }

    // The batched lines as segments, before they are flushed.
    std::vector<Segment> Pending() const {
        const auto v = draw_.PendingLineVertices();
        const auto i = draw_.PendingLineIndices();
        std::vector<Segment> out;
        for (std::size_t k = 0; k + 1 < i.size(); k += 2) {
            const SLineVertex& a = v[i[k]];
            const SLineVertex& b = v[i[k + 1]];
            EXPECT_EQ(a.color, b.color);
            out.push_back({{a.x, a.y, a.z}, {b.x, b.y, b.z}, a.color});
        }
        return out;
    }

    std::vector<SScreenVertex> RectangleVertices() const {
        const auto draws = device_.CallsNamed("DrawPrimitive");
        if (draws.empty()) return {};
        return VerticesOf<SScreenVertex>(draws.back());
    }

    gfx::RecordingDevice device_{800, 600};
    FakeHost host_;
    CImmediateDraw draw_;
};

TEST_F(ImmediateDrawTest, MarkersBoxesAndAxesAreTheirEdgesAsLines) {
    Begin();
    const gfx::Color c = 0xFF112233u;
    draw_.DrawVertex({1, 2, 3}, 10, c);
    EXPECT_EQ(Pending(),
              (std::vector<Segment>{
                  {{11, 2, 3}, {-9, 2, 3}, c}, {{1, 12, 3}, {1, -8, 3}, c}, {{1, 2, 13}, {1, 2, -7}, c}}));
    draw_.Flush();

    draw_.DrawBox({0, 0, 0}, {1, 2, 3}, c);
    const Vec3 p[8] = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, 0},
                       {0, 0, 3}, {1, 0, 3}, {1, 2, 3}, {0, 2, 3}};
    const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                              {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    std::vector<Segment> box;
    for (const auto& e : edges)
        box.push_back({p[e[0]], p[e[1]], c});
    EXPECT_EQ(Pending(), box);
    EXPECT_EQ(draw_.PendingLineVertices().size(), 8u);
    draw_.Flush();

    draw_.DrawAxes({5, 5, 5}, 2);
    EXPECT_EQ(Pending(), (std::vector<Segment>{{{5, 5, 5}, {7, 5, 5}, 0xFFFF0000u},
                                               {{5, 5, 5}, {5, 7, 5}, 0xFF00FF00u},
                                               {{5, 5, 5}, {5, 5, 7}, 0xFF0000FFu}}));
    End();
}

TEST_F(ImmediateDrawTest, AFlushIsOneIndexedLineListWithLightingOffAroundIt) {
    Begin();
    draw_.DrawLine({0, 0, 0}, {1, 1, 1}, 0xFFFFFFFFu);
    draw_.DrawBox({0, 0, 0}, {1, 1, 1}, 0xFFFFFFFFu);
    EXPECT_EQ(device_.CountOf("DrawIndexedPrimitive"), 0);  // batched until the scene ends
    End();
    const auto draws = device_.CallsNamed("DrawIndexedPrimitive");
    ASSERT_EQ(draws.size(), 1u);
    // line list, base 0, min 0, 10 vertices, start 0, 13 lines
    EXPECT_EQ(draws[0].args, (std::vector<std::int64_t>{2, 0, 0, 10, 0, 13}));
    EXPECT_EQ(draws[0].result, gfx::kOk);
    std::uint32_t lighting = 0;
    device_.GetRenderState(gfx::RenderState::Lighting, &lighting);
    EXPECT_EQ(lighting, 1u);
    const auto states = device_.CallsNamed("SetRenderState");
    ASSERT_GE(states.size(), 2u);
    EXPECT_EQ(states.front().args, (std::vector<std::int64_t>{137, 0}));
    EXPECT_TRUE(draw_.PendingLineVertices().empty());
}

class SmallBatchTest : public ImmediateDrawTest {
protected:
    SmallBatchTest() : ImmediateDrawTest(16, 20000) {}
};

TEST_F(SmallBatchTest, TheBatchIsFlushedWhenVertexOrIndexRoomWouldRunOut) {
    Begin();
    // Two boxes: 16 vertices fit, 48 indices do not (room 32).
    draw_.DrawBox({0, 0, 0}, {1, 1, 1}, 0xFFFFFFFFu);
    draw_.DrawBox({0, 0, 0}, {2, 2, 2}, 0xFFFFFFFFu);
    EXPECT_EQ(device_.CountOf("DrawIndexedPrimitive"), 1);
    // Two markers more: 8 + 12 vertices exceed the room of 16.
    draw_.DrawVertex({0, 0, 0}, 1, 0xFFFFFFFFu);
    draw_.DrawVertex({0, 0, 0}, 1, 0xFFFFFFFFu);
    EXPECT_EQ(device_.CountOf("DrawIndexedPrimitive"), 2);
    End();
    const auto draws = device_.CallsNamed("DrawIndexedPrimitive");
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].args[3], 8);   // the first box
    EXPECT_EQ(draws[1].args[3], 14);  // the second box and a marker
    EXPECT_EQ(draws[2].args[3], 6);   // the last marker
    EXPECT_EQ(draws[2].args[5], 3);
}

TEST_F(ImmediateDrawTest, AShapeLargerThanTheWholeBatchIsRefusedWithoutOverrunningIt) {
    draw_.Init(&host_, 4, 100);  // room for 4 vertices and 8 indices
    Begin();
    EXPECT_EQ(draw_.DrawBox({0, 0, 0}, {1, 1, 1}, 0xFFFFFFFFu), gfx::kFail);
    EXPECT_EQ(draw_.DrawVertex({0, 0, 0}, 1, 0xFFFFFFFFu), gfx::kFail);
    EXPECT_TRUE(draw_.PendingLineVertices().empty());
    EXPECT_EQ(draw_.DrawLine({0, 0, 0}, {1, 0, 0}, 0xFFFFFFFFu), gfx::kOk);
    EXPECT_EQ(draw_.PendingLineVertices().size(), 2u);
    End();
    EXPECT_EQ(device_.CountOf("DrawIndexedPrimitive"), 1);
}

// Every kind of command, with the text lengths that need padding and not.
void DrawEveryKind(CImmediateDraw& draw, const gfx::TexturePtr& texture) {
    draw.DrawBox({0, 0, 0}, {10, 20, 30}, 0xFF00FF00u);
    draw.DrawRectangle(0.1f, 0.2f, 0.3f, -0.1f, 0.5f, 0x80FFFFFFu, texture, false, true, {0.25f, 0, 0.5f, 1});
    draw.DrawAxes({1, 2, 3}, 4);
    draw.DrawLine({1, 1, 1}, {2, 2, 2}, 0xFFFF00FFu);
    draw.DrawVertex({3, 3, 3}, 5, 0xFF0000FFu);
    draw.DrawText("Lap\n", 0);
    draw.DrawText("Time", gfx::DT_CENTER);
    draw.SetBlendMode(1, 5, 6);
    draw.DrawText3D("Rider \xC3\xA9", {0.2f, 0.4f, 0.5f}, 0);
    draw.DrawRectangle(10, 20, 30, 40, 0.2f, 0xFFFFFFFFu, nullptr, true, false);
}

// Each call as a line: its name, arguments and drawn bytes. The resource a
// call names differs between devices; its arguments do not.
std::vector<std::string> CallsText(const gfx::RecordingDevice& device) {
    std::vector<std::string> lines;
    for (const gfx::DeviceCall& call : device.Calls()) {
        std::string text = call.name;
        for (std::int64_t a : call.args)
            text += " " + std::to_string(a);
        for (float f : call.floats)
            text += " " + std::to_string(f);
        text += " -> " + std::to_string(call.result) + " " + std::string(call.data.begin(), call.data.end());
        lines.push_back(std::move(text));
    }
    return lines;
}

TEST_F(ImmediateDrawTest, RecordedCommandsReplayAsTheSameDrawingAtTheEndOfTheScene) {
    gfx::TexturePtr texture;
    ASSERT_EQ(device_.CreateTexture(4, 4, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::Managed, &texture),
              gfx::kOk);
    device_.ClearCalls();

    // Outside the scene: recorded, nothing reaches the device.
    DrawEveryKind(draw_, texture);
    // Words: box 8, rectangle 14, axes 5, line 8, marker 6, text 3 + "Lap\n\0" padded to 8 bytes,
    // text 3 + "Time\0" padded to 8, blend 4, 3-D text 6 + 9 UTF-8 bytes and 0 padded to 12,
    // rectangle 14.
    EXPECT_EQ(draw_.GetCommandBytes(), 4 * (8 + 14 + 5 + 8 + 6 + 3 + 3 + 4 + 6 + 14) + 8 + 8 + 12);
    EXPECT_TRUE(device_.Calls().empty());
    Begin();
    End();
    EXPECT_EQ(draw_.GetCommandBytes(), 0);
    ASSERT_GE(device_.CountOf("DrawPrimitive"), 2);
    ASSERT_EQ(device_.CountOf("DrawIndexedPrimitive"), 1);

    // The same calls inside a scene on a second layer draw the same thing.
    gfx::RecordingDevice direct(800, 600);
    FakeHost host;
    host.device = &direct;
    CImmediateDraw other;
    other.Init(&host, 20000, 20000);
    other.CreateDeviceObjects(&direct);
    other.RestoreDeviceObjects();
    gfx::TexturePtr directTexture;
    ASSERT_EQ(direct.CreateTexture(4, 4, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::Managed, &directTexture),
              gfx::kOk);
    direct.ClearCalls();
    ASSERT_EQ(direct.BeginScene(), gfx::kOk);
    other.BeginScene();
    DrawEveryKind(other, directTexture);
    other.EndScene();
    direct.EndScene();
    const std::vector<std::string> replayed = CallsText(device_), drawn = CallsText(direct);
    EXPECT_EQ(replayed.size(), drawn.size());
    for (std::size_t i = 0; i < std::min(replayed.size(), drawn.size()); ++i)
        ASSERT_EQ(replayed[i], drawn[i]) << "call " << i;
    EXPECT_EQ(host_.textures, (std::vector<gfx::TexturePtr>{texture, nullptr}));
}

class SmallCommandBufferTest : public ImmediateDrawTest {
protected:
    SmallCommandBufferTest() : ImmediateDrawTest(20000, 70) {}
};

TEST_F(SmallCommandBufferTest, CommandsThatDoNotFitAreDroppedUntilTheReplayEmptiesTheBuffer) {
    for (int i = 0; i < 3; ++i)
        draw_.DrawLine({0, 0, 0}, {1, 0, 0}, 0xFFFFFFFFu);  // 32 bytes each
    EXPECT_EQ(draw_.GetCommandBytes(), 64);
    draw_.SetBlendMode(1, 2, 2);  // 16 bytes: no room left
    draw_.DrawText(std::string(100, 'x'), 0);
    EXPECT_EQ(draw_.GetCommandBytes(), 64);
    Begin();
    End();
    const auto draws = device_.CallsNamed("DrawIndexedPrimitive");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].args[3], 4);  // two lines
    for (const gfx::DeviceCall& call : device_.CallsNamed("SetRenderState"))
        EXPECT_NE(call.args[0], 27) << "the blend command never ran";

    draw_.SetBlendMode(1, 2, 2);
    EXPECT_EQ(draw_.GetCommandBytes(), 16);
    draw_.ClearCommands();
    EXPECT_EQ(draw_.GetCommandBytes(), 0);
}

TEST_F(ImmediateDrawTest, RectanglesCoverTheirFractionOfTheBackBufferAndNegativeSizesMoveTheEdge) {
    struct Case {
        float x, y, w, h;
        bool pixels;
        float l, t, r, b;
        STextureWindow window;
    };
    const Case cases[] = {
        {0.5f, 0.5f, 0.25f, 0.25f, false, 400, 300, 600, 450, {}},
        {0.5f, 0.5f, -0.25f, 0.25f, false, 200, 300, 400, 450, {}},
        {0.5f, 0.5f, 0.25f, -0.25f, false, 400, 150, 600, 300, {}},
        {10, 20, 30, 40, true, 10, 20, 40, 60, {}},
        {10, 20, 30, 40, true, 10, 20, 40, 60, {0.25f, 0.5f, 0.75f, 0.875f}},  // part of the texture
    };
    Begin();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.x << " " << c.y << " " << c.w << " " << c.h << " " << c.window.u0);
        ASSERT_EQ(
            draw_.DrawRectangle(c.x, c.y, c.w, c.h, 0.25f, 0xFF336699u, nullptr, c.pixels, true, c.window),
            gfx::kOk);
        const auto v = RectangleVertices();
        ASSERT_EQ(v.size(), 6u);
        const auto [u0, v0, u1, v1] = c.window;
        const float corners[6][4] = {{c.l, c.t, u0, v0}, {c.r, c.t, u1, v0}, {c.r, c.b, u1, v1},
                                     {c.r, c.b, u1, v1}, {c.l, c.b, u0, v1}, {c.l, c.t, u0, v0}};
        for (int i = 0; i < 6; ++i) {
            EXPECT_FLOAT_EQ(v[i].x, corners[i][0]) << i;
            EXPECT_FLOAT_EQ(v[i].y, corners[i][1]) << i;
            EXPECT_EQ(v[i].u, corners[i][2]) << i;  // never mirrored
            EXPECT_EQ(v[i].v, corners[i][3]) << i;
            EXPECT_EQ(v[i].z, 0.25f);
            EXPECT_EQ(v[i].rhw, 0.1f);
            EXPECT_EQ(v[i].color, 0xFF336699u);
        }
    }
    End();
}

TEST_F(ImmediateDrawTest, RectangleAlphaComesFromTheTextureOnlyWhenAskedAndStatesAreRestored) {
    Begin();
    for (bool textureAlpha : {true, false}) {
        draw_.DrawRectangle(0, 0, 1, 1, 0, 0xFFFFFFFFu, nullptr, false, textureAlpha);
        std::uint32_t op = 0;
        device_.GetTextureStageState(0, gfx::TextureStageState::AlphaOp, &op);
        EXPECT_EQ(op, static_cast<std::uint32_t>(textureAlpha ? gfx::TextureOp::Modulate
                                                              : gfx::TextureOp::SelectArg2));
        const auto draws = device_.CallsNamed("DrawPrimitive");
        ASSERT_FALSE(draws.empty());
        EXPECT_EQ(draws.back().args, (std::vector<std::int64_t>{4, 0, 2}));
    }
    std::uint32_t cull = 0, lighting = 0, blend = 0;
    device_.GetRenderState(gfx::RenderState::CullMode, &cull);
    device_.GetRenderState(gfx::RenderState::Lighting, &lighting);
    device_.GetRenderState(gfx::RenderState::AlphaBlendEnable, &blend);
    EXPECT_EQ(cull, static_cast<std::uint32_t>(gfx::Cull::CW));
    EXPECT_EQ(lighting, 1u);
    EXPECT_EQ(blend, 1u);
    End();
}

TEST_F(ImmediateDrawTest, BlendModePassesTheScriptsRawNumbers) {
    Begin();
    EXPECT_EQ(draw_.SetBlendMode(1, 2, 9), gfx::kOk);
    std::uint32_t enable = 0, source = 0, destination = 0;
    device_.GetRenderState(gfx::RenderState::AlphaBlendEnable, &enable);
    device_.GetRenderState(gfx::RenderState::SrcBlend, &source);
    device_.GetRenderState(gfx::RenderState::DestBlend, &destination);
    EXPECT_EQ(enable, 1u);
    EXPECT_EQ(source, 2u);
    EXPECT_EQ(destination, 9u);
    End();
}

TEST_F(ImmediateDrawTest, TextMovesTheCursorDownOneLinePerLineFeed) {
    draw_.SetTextPosition(0.1f, 0.2f);
    Begin();
    EXPECT_EQ(draw_.DrawText("one\ntwo\n", 0), gfx::kOk);
    EXPECT_GT(device_.CountOf("DrawPrimitive") + device_.CountOf("DrawPrimitiveUP"), 0);
    EXPECT_FLOAT_EQ(draw_.GetTextY(), 0.2f + 2 * 15.0f / 600.0f);
    EXPECT_FLOAT_EQ(draw_.GetTextX(), 0.1f);

    device_.ClearCalls();
    host_.depthShading = true;
    draw_.DrawText("hidden\n", 0);
    EXPECT_EQ(device_.CountOf("DrawPrimitive") + device_.CountOf("DrawPrimitiveUP"), 0);
    EXPECT_FLOAT_EQ(draw_.GetTextY(), 0.2f + 2 * 15.0f / 600.0f);
    End();

    draw_.ResetText();
    EXPECT_FLOAT_EQ(draw_.GetTextX(), 0.1f);
    EXPECT_FLOAT_EQ(draw_.GetTextY(), 0.2f);
}

TEST_F(ImmediateDrawTest, TextAtAWorldPointIsDrawnOnlyForPointsBetweenTheNearAndFarPlanes) {
    struct Case {
        float z;
        bool hasView;
        bool drawn;
    };
    const Case cases[] = {{0.5f, true, true},
                          {0.0f, true, false},
                          {1.0f, true, false},
                          {1.5f, true, false},  // behind the eye
                          {0.5f, false, false}};
    draw_.SetTextPosition(0.3f, 0.3f);
    Begin();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.z << " " << c.hasView);
        host_.hasView = c.hasView;
        device_.ClearCalls();
        EXPECT_EQ(draw_.DrawText3D("label\n", {0.5f, -0.5f, c.z}, 0), gfx::kOk);
        EXPECT_EQ(device_.CountOf("DrawPrimitive") + device_.CountOf("DrawPrimitiveUP") > 0, c.drawn);
        EXPECT_FLOAT_EQ(draw_.GetTextX(), 0.3f);  // the cursor is put back
        EXPECT_FLOAT_EQ(draw_.GetTextY(), 0.3f);
    }
    End();
    Vec3 screen;
    host_.hasView = true;
    EXPECT_TRUE(draw_.ProjectToScreen(&screen, {0.5f, -0.5f, 0.25f}));
    EXPECT_FLOAT_EQ(screen.x, 0.75f);
    EXPECT_FLOAT_EQ(screen.y, 0.75f);
    EXPECT_FLOAT_EQ(screen.z, 0.25f);
}

TEST_F(ImmediateDrawTest, OverlayTextStopsAtItsCharacterLimitWithoutCuttingACharacter) {
    draw_.AddText(std::string(2597, 'a'));
    draw_.AddText("\xC3\xA9\xC3\xA9\xC3\xA9");  // three two-byte characters, two fit
    draw_.AddText("b");
    const std::string& text = draw_.GetOverlayText();
    EXPECT_EQ(text.size(), 2597u + 4u);
    EXPECT_TRUE(platform::IsValidUtf8(text));
    EXPECT_EQ(text.substr(2597), "\xC3\xA9\xC3\xA9");

    draw_.ShowOverlayText();
    EXPECT_EQ(host_.staticId, 80);
    EXPECT_EQ(host_.staticText, text);
    draw_.ResetText();
    draw_.AddText("ok");
    EXPECT_EQ(draw_.GetOverlayText(), "ok");
}

TEST(ScreenshotNames, NumberedNamesCarryTheCounterWhichWrapsAfter99999) {
    CScreenshotRequests requests;
    requests.Request("Captures\\Capture", false, 0, 0);
    EXPECT_EQ(requests.GetBitmapName(), "Captures\\Capture.bmp");
    EXPECT_EQ(requests.GetStereogramName(), "Captures\\CaptureSIRDS.bmp");
    requests.SetCounter(42);
    requests.Request("Captures\\Capture", true, 0, 0);
    EXPECT_EQ(requests.GetBitmapName(), "Captures\\Capture00042.bmp");
    EXPECT_EQ(requests.GetStereogramName(), "Captures\\CaptureSIRDS0042.bmp");

    gfx::RecordingDevice device(8, 6);
    requests.SetCounter(99999);
    requests.Request("Shot", true, 0, 0);
    EXPECT_EQ(requests.GetBitmapName(), "Shot99999.bmp");
    EXPECT_TRUE(requests.Take(device));
    EXPECT_EQ(requests.GetCounter(), 0);
    requests.Request("Shot", true, 0, 0);
    EXPECT_EQ(requests.GetBitmapName(), "Shot00000.bmp");
}

TEST_F(ImmediateDrawTest, AScreenshotIsSavedUnderItsFolderWithTheFrameworkPaused) {
    draw_.RequestScreenshot("Captures\\Capture", true, 0, 0);
    draw_.TakeScreenshot();
    draw_.RequestScreenshot("Captures\\Capture", true, 200, 150);
    draw_.TakeScreenshot();
    draw_.TakeScreenshot();  // nothing requested
    EXPECT_EQ(host_.pauses, (std::vector<std::string>{"11", "00", "11", "00"}));
    const struct {
        const char* name;
        int width, height;
    } files[] = {{"Captures/Capture00000.bmp", 800, 600}, {"Captures/Capture00001.bmp", 200, 150}};
    for (const auto& f : files) {
        gfx::Image image;
        ASSERT_TRUE(gfx::LoadImageFromFile(f.name, image)) << f.name;
        EXPECT_EQ(image.width, f.width);
        EXPECT_EQ(image.height, f.height);
    }
    EXPECT_FALSE(platform::FileExists("Captures/Capture00002.bmp"));
}

TEST_F(ImmediateDrawTest, TheMattingToolAsksTheProgramToCloseEvenWhenItFails) {
    platform::MessageRecorder boxes;
    EXPECT_TRUE(gfx::Failed(draw_.RunMattingTool("missing.png")));
    EXPECT_TRUE(host_.closeRequested);
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].caption, "Error");
}

// A real device: the rectangle's pixels in a saved screenshot.
TEST(ImmediateDrawHeadless, AScreenshotShowsTheRectangleOnExactlyItsPixels) {
    std::string error;
    auto device = gfx::CreateHeadlessDevice(800, 600, &error);
    ASSERT_TRUE(device) << error;
    CImmediateDraw draw;
    draw.Init(nullptr, 1000, 1000);
    ASSERT_EQ(draw.CreateDeviceObjects(device.get()), gfx::kOk);
    ASSERT_EQ(draw.RestoreDeviceObjects(), gfx::kOk);
    device->SetRenderState(gfx::RenderState::ZEnable, 0u);
    ASSERT_EQ(device->Clear(gfx::ClearFlags::Target | gfx::ClearFlags::ZBuffer, 0xFF000000u, 1, 0), gfx::kOk);
    // Recorded before the scene, drawn when it ends.
    draw.DrawRectangle(0.5f, 0.5f, -0.25f, 0.25f, 0.5f, 0xFF00FF00u, nullptr, false, false);
    ASSERT_EQ(device->BeginScene(), gfx::kOk);
    draw.BeginScene();
    EXPECT_EQ(draw.DrawRectangle(0.5f, 0.5f, 0.25f, 0.25f, 0.5f, 0xFFFFFFFFu, nullptr, false, false),
              gfx::kOk);
    EXPECT_EQ(draw.EndScene(), gfx::kOk);
    ASSERT_EQ(device->EndScene(), gfx::kOk);
    draw.RequestScreenshot("Captures\\Capture", false, 0, 0);
    draw.TakeScreenshot();

    gfx::Image shot;
    ASSERT_TRUE(gfx::LoadImageFromFile("Captures/Capture.bmp", shot, &error)) << error;
    ASSERT_EQ(shot.width, 800);
    ASSERT_EQ(shot.height, 600);
    auto rgb = [&](int x, int y) { return gfx::ReadARGB(shot, x, y) & 0xFFFFFFu; };
    struct Probe {
        int x, y;
        std::uint32_t want;
    };
    const Probe probes[] = {
        {400, 300, 0xFFFFFF}, {599, 449, 0xFFFFFF}, {600, 300, 0},        {400, 450, 0}, {399, 300, 0x00FF00},
        {200, 300, 0x00FF00}, {199, 300, 0},        {300, 449, 0x00FF00}, {300, 299, 0},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(rgb(p.x, p.y), p.want) << p.x << "," << p.y;
    draw.InvalidateDeviceObjects();
    draw.DeleteDeviceObjects();
}

}  // namespace
