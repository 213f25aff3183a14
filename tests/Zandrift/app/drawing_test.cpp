// The application object with its drawing layer and texture cache: what the
// frame draws through the layer, the device callbacks' effect on it, the
// cache's counts for the texture table, depth shading and the matting tool.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "appfixture.h"
#include "platform/gfx/imagefile.h"
#include "platform/input/keycodes.h"

namespace {

namespace dik = input::dik;

std::vector<SLineVertex> LineVertices(const gfx::DeviceCall& call) {
    std::vector<SLineVertex> vertices(call.data.size() / sizeof(SLineVertex));
    std::memcpy(vertices.data(), call.data.data(), vertices.size() * sizeof(SLineVertex));
    return vertices;
}

TEST_F(AppTest, WhatTheStepRecordsIsDrawnInTheSameFramesScene) {
    StartCounting();
    app.m_bDebugDisplay = 1;  // the frame adds its skinning line to the overlay text
    app.LoadingFrameMove(0, 0.01f);
    // Outside the scene (as during the fixed step): recorded, not drawn yet.
    app.m_Draw.DrawLine({1, 2, 3}, {4, 5, 6}, 0xFF00FF00u);
    app.m_Draw.DrawRectangle(0.5f, 0.5f, -0.25f, 0.25f, 0.3f, 0xFF0000FFu, nullptr, false, true);
    EXPECT_GT(app.m_Draw.GetCommandBytes(), 0);
    device.ClearCalls();
    app.LoadingFrameRender(0, 0.01f);
    EXPECT_EQ(app.m_Draw.GetCommandBytes(), 0);

    const auto lines = device.CallsNamed("DrawIndexedPrimitive");
    ASSERT_EQ(lines.size(), 1u);
    const auto vertices = LineVertices(lines[0]);
    ASSERT_EQ(vertices.size(), 2u);
    EXPECT_EQ(vertices[1].x, 4);
    EXPECT_EQ(vertices[0].color, 0xFF00FF00u);

    const auto rectangles = DrawnRectangles();
    ASSERT_EQ(rectangles.size(), 1u);
    EXPECT_NEAR(rectangles[0].x, 0.25f, 1e-5);  // a negative width moves the left edge
    EXPECT_NEAR(rectangles[0].width, 0.25f, 1e-5);

    // The overlay text reached its static control, and the scene was closed.
    EXPECT_NE(app.m_Dialog.GetText(kStaticOverlay).find("Skinning using"), std::string::npos);
    EXPECT_FALSE(app.m_Draw.IsDirect());
    EXPECT_EQ(device.CountOf("BeginScene"), device.CountOf("EndScene"));
}

TEST_F(AppTest, TheDeviceCallbacksBracketTheDrawingLayersDeviceObjects) {
    device.ClearCalls();
    StartCounting();
    EXPECT_EQ(app.m_Draw.GetBackBufferWidth(), 640);
    EXPECT_EQ(device.CountOf("CreateVertexBuffer"), 2);  // lines and screen quads
    EXPECT_EQ(device.CountOf("CreateIndexBuffer"), 1);
    app.OnResetDevice();  // lost, then restored: the buffers are made again
    EXPECT_EQ(device.CountOf("CreateVertexBuffer"), 4);
    app.OnLostDevice();
    app.OnDestroyDevice();
    EXPECT_FALSE(app.m_Draw.IsInitialised());
    EXPECT_FALSE(app.IsInitialised());
    // Whatever is drawn afterwards (a plug-in late in shutdown) is dropped.
    EXPECT_EQ(app.m_Draw.DrawLine({0, 0, 0}, {1, 1, 1}, 0xFFFFFFFFu), gfx::kOk);
    EXPECT_EQ(app.m_Draw.GetCommandBytes(), 0);
}

TEST_F(AppTest, TheTextureTableHoldsOneCacheReferencePerSlot) {
    StartCounting();
    platform::MakeDirectories("textures");
    ASSERT_TRUE(gfx::SaveImageToFile("textures/Rock.png", gfx::Image(4, 4), gfx::ImageFileType::Png));
    const int first = app.CreateTexture("textures/Rock.png");
    const int second = app.CreateTexture("TEXTURES/rock.png");  // the cache name ignores case
    const gfx::TexturePtr texture = app.GetTexture(first);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(app.GetTexture(second), texture);
    EXPECT_EQ(app.m_TextureManager.GetRefCount(texture.get()), 2);
    app.InvalidateDeviceObjects();
    app.DeleteDeviceObjects();
    EXPECT_EQ(app.m_TextureManager.GetRefCount(texture.get()), 0);
    EXPECT_EQ(app.m_TextureManager.GetTexture("rock"), nullptr);
    EXPECT_TRUE(app.m_pTexture.empty());
}

TEST_F(AppTest, DepthShadingTurnsOnStereogramsAndDropsTextures) {
    StartCounting();
    gfx::TexturePtr texture;
    ASSERT_TRUE(gfx::Succeeded(
        device.CreateTexture(2, 2, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::Managed, &texture)));
    app.SetTexture(0, texture);
    EXPECT_EQ(device.GetTexture(0), texture);
    Press({dik::kLControl, dik::kLShift, dik::kF9});
    EXPECT_TRUE(app.IsDepthShading());
    EXPECT_TRUE(app.m_Draw.IsSIRDSEnabled());
    app.SetTexture(0, texture);
    EXPECT_EQ(device.GetTexture(0), nullptr);
    Press({dik::kLControl, dik::kLShift, dik::kF9});
    EXPECT_FALSE(app.m_Draw.IsSIRDSEnabled());
}

TEST_F(AppTest, TheMattingToolWritesItsCopyAndClosesTheProgram) {
    platform::MakeDirectories("textures");
    gfx::Image image(2, 1);
    image.pixels = {0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};  // opaque red, clear black
    ASSERT_TRUE(gfx::SaveImageToFile("textures/leaf.png", image, gfx::ImageFileType::Png));
    WriteFile("scripts/test.lua", kCountingScript);
    Start("scripts/test.lua", "mat=\"textures/leaf.png\"");
    EXPECT_TRUE(platform::FileExists("textures/leaf_Matted.tga"));
    EXPECT_EQ(app.GetFramework().m_nCloseRequests, 1);
    EXPECT_EQ(app.m_nInterfaceKind, kInterfaceNone);  // no scene was set up
}

}  // namespace
