// Sprites on the headless device (pixel placement, colour, blending,
// transform) and on the recording device (state restore, batching).
#include "platform/gfx/sprite.h"

#include <gtest/gtest.h>

#include "platform/gfx/recording.h"
#include "platform/math/matrix.h"
#include "tests/platform/gfx/draw2d_support.h"

namespace {

using namespace draw2d_test;

constexpr Color kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

class SpriteTest : public HeadlessTest {
protected:
    void DrawOne(const TexturePtr& texture, const Rect* source, math::Vec3 center, math::Vec3 position,
                 Color color, std::uint32_t flags = SpriteFlag::AlphaBlend,
                 const math::Matrix* transform = nullptr) {
        Sprite sprite(*device_);
        ASSERT_EQ(device_->BeginScene(), kOk);
        ASSERT_EQ(sprite.Begin(flags), kOk);
        if (transform) sprite.SetTransform(*transform);
        EXPECT_EQ(sprite.Draw(texture, source, &center, &position, color), kOk);
        EXPECT_EQ(sprite.End(), kOk);
        ASSERT_EQ(device_->EndScene(), kOk);
    }
};

// Each texel lands on exactly one pixel: position minus centre is the
// top-left pixel, and nothing spills into the neighbours.
TEST_F(SpriteTest, TexelsMapOneToOneOntoPixels) {
    const TexturePtr texture = MakeTexture(*device_, 2, 2, {kRed, kGreen, kBlue, kWhite});
    DrawOne(texture, nullptr, {1, 1, 0}, {11, 21, 0}, kWhite);
    const Image image = BackBuffer();
    EXPECT_TRUE(Near(PixelAt(image, 10, 20), FromColor(kRed)));
    EXPECT_TRUE(Near(PixelAt(image, 11, 20), FromColor(kGreen)));
    EXPECT_TRUE(Near(PixelAt(image, 10, 21), FromColor(kBlue)));
    EXPECT_TRUE(Near(PixelAt(image, 11, 21), FromColor(kWhite)));
    for (auto [x, y] : {std::pair{9, 20}, {12, 20}, {10, 19}, {11, 22}})
        EXPECT_TRUE(Near(PixelAt(image, x, y), {0, 0, 0, 255})) << x << ", " << y;
}

TEST_F(SpriteTest, SourceRectangleTransformAndColourModulation) {
    const TexturePtr texture = MakeTexture(*device_, 2, 2, {kRed, kGreen, kBlue, kWhite});
    const Rect right{1, 0, 2, 2};  // green over white
    math::Matrix scale = math::MatrixIdentity();
    scale[0][0] = 3;
    scale[1][1] = 2;
    // Position (5, 5) scaled: the 1 x 2 column covers x 15..17, y 10..13.
    DrawOne(texture, &right, {0, 0, 0}, {5, 5, 0}, 0xFF808080, SpriteFlag::AlphaBlend, &scale);
    const Image image = BackBuffer();
    EXPECT_TRUE(Near(PixelAt(image, 16, 10), {0, 128, 0, 255}, 4));
    EXPECT_TRUE(Near(PixelAt(image, 16, 13), {128, 128, 128, 255}, 4));
    EXPECT_TRUE(Near(PixelAt(image, 14, 11), {0, 0, 0, 255}));
    EXPECT_TRUE(Near(PixelAt(image, 18, 11), {0, 0, 0, 255}));
    EXPECT_TRUE(Near(PixelAt(image, 16, 14), {0, 0, 0, 255}));
}

TEST_F(SpriteTest, AlphaBlendsOnlyWithTheFlag) {
    ASSERT_EQ(device_->Clear(ClearFlags::Target, kBlue, 1.0f, 0), kOk);
    const TexturePtr texture = MakeTexture(*device_, 1, 1, {0x80FF0000});
    DrawOne(texture, nullptr, {0, 0, 0}, {4, 4, 0}, kWhite, SpriteFlag::AlphaBlend);
    DrawOne(texture, nullptr, {0, 0, 0}, {8, 4, 0}, kWhite, 0);
    const Image image = BackBuffer();
    EXPECT_TRUE(NearRgb(PixelAt(image, 4, 4), {128, 0, 127, 0}));
    EXPECT_TRUE(NearRgb(PixelAt(image, 8, 4), {255, 0, 0, 0})) << "unblended: the texel replaces the pixel";
}

// An untextured sprite draws its colour.
TEST_F(SpriteTest, NullTextureDrawsTheColourOverTheSourceRectangle) {
    const Rect box{0, 0, 3, 2};
    DrawOne(nullptr, &box, {0, 0, 0}, {30, 30, 0}, kGreen);
    const Image image = BackBuffer();
    EXPECT_TRUE(Near(PixelAt(image, 30, 30), FromColor(kGreen)));
    EXPECT_TRUE(Near(PixelAt(image, 32, 31), FromColor(kGreen)));
    EXPECT_TRUE(Near(PixelAt(image, 33, 31), {0, 0, 0, 255}));
}

// ---- Recording device: states and batching --------------------------------

struct StateSnapshot {
    std::vector<std::uint32_t> values;
    const Texture* texture;
    std::uint32_t fvf;

    explicit StateSnapshot(const Device& d) : texture(d.GetTexture(0).get()), fvf(d.GetFVF()) {
        std::uint32_t v = 0;
        for (int s = 0; s < kRenderStateCount; ++s)
            values.push_back(Succeeded(d.GetRenderState(static_cast<RenderState>(s), &v)) ? v : 0xDEAD);
        for (int stage = 0; stage < kMaxTextureStages; ++stage)
            for (int t = 0; t < kTextureStageStateCount; ++t)
                values.push_back(
                    d.GetTextureStageState(stage, static_cast<TextureStageState>(t), &v) == kOk ? v : 0);
        for (int sampler = 0; sampler < kMaxSamplers; ++sampler)
            for (int t = 0; t < kSamplerStateCount; ++t)
                values.push_back(d.GetSamplerState(sampler, static_cast<SamplerState>(t), &v) == kOk ? v : 0);
    }
    bool operator==(const StateSnapshot& o) const {
        return values == o.values && texture == o.texture && fvf == o.fvf;
    }
};

class SpriteRecordingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Game states a sprite pass must not disturb.
        device_.SetRenderState(RenderState::Lighting, 1u);
        device_.SetRenderState(RenderState::CullMode, Cull::CW);
        device_.SetRenderState(RenderState::ZEnable, 1u);
        device_.SetRenderState(RenderState::AlphaBlendEnable, 0u);
        device_.SetRenderState(RenderState::SrcBlend, Blend::One);
        device_.SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
        device_.SetSamplerState(0, SamplerState::AddressU, TextureAddress::Wrap);
        device_.SetFVF(FVF::XYZ | FVF::Normal);
        a_ = MakeTexture(device_, 4, 4, std::vector<Color>(16, kRed));
        b_ = MakeTexture(device_, 4, 4, std::vector<Color>(16, kBlue));
        device_.SetTexture(0, a_);
        ASSERT_EQ(device_.BeginScene(), kOk);
        device_.ClearCalls();
    }

    int DrawCalls(std::uint32_t flags, const std::vector<TexturePtr>& textures) {
        Sprite sprite(device_);
        EXPECT_EQ(sprite.Begin(flags), kOk);
        for (const TexturePtr& t : textures)
            EXPECT_EQ(sprite.Draw(t, nullptr, nullptr, nullptr, kWhite), kOk);
        EXPECT_EQ(sprite.End(), kOk);
        return device_.CountOf("DrawPrimitiveUP");
    }

    RecordingDevice device_;
    TexturePtr a_, b_;
};

TEST_F(SpriteRecordingTest, EndPutsEveryStateBack) {
    const StateSnapshot before(device_);
    DrawCalls(SpriteFlag::AlphaBlend, {b_, nullptr});
    EXPECT_TRUE(StateSnapshot(device_) == before);
}

TEST_F(SpriteRecordingTest, FlagsToKeepOrLeaveStates) {
    const StateSnapshot before(device_);
    DrawCalls(SpriteFlag::AlphaBlend | SpriteFlag::DoNotSaveState, {b_});
    std::uint32_t lighting = 1;
    device_.GetRenderState(RenderState::Lighting, &lighting);
    EXPECT_EQ(lighting, 0u) << "sprite states stay after a pass that does not save them";

    RecordingDevice untouched;
    untouched.SetRenderState(RenderState::Lighting, 1u);
    ASSERT_EQ(untouched.BeginScene(), kOk);
    Sprite sprite(untouched);
    ASSERT_EQ(sprite.Begin(SpriteFlag::DoNotModifyRenderState), kOk);
    ASSERT_EQ(sprite.End(), kOk);
    EXPECT_EQ(untouched.CountOf("SetRenderState"), 1) << "only the fixture's own call";
}

TEST_F(SpriteRecordingTest, BatchesConsecutiveSpritesOfOneTexture) {
    struct Case {
        std::uint32_t flags;
        int draws;
    };
    // a, a, b, a: three runs in submission order, two when sorted by texture.
    for (const Case c :
         {Case{SpriteFlag::AlphaBlend, 3}, Case{SpriteFlag::AlphaBlend | SpriteFlag::SortTexture, 2}}) {
        device_.ClearCalls();
        EXPECT_EQ(DrawCalls(c.flags, {a_, a_, b_, a_}), c.draws) << c.flags;
    }
    const auto draws = device_.CallsNamed("DrawPrimitiveUP");
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].args[1] + draws[1].args[1], 8);
    EXPECT_TRUE(draws[0].args[1] == 6 || draws[1].args[1] == 6) << "three sprites of one texture, one call";
}

TEST_F(SpriteRecordingTest, CallsOutsideBeginAreRefused) {
    Sprite sprite(device_);
    EXPECT_EQ(sprite.Draw(a_, nullptr, nullptr, nullptr, kWhite), kInvalidCall);
    EXPECT_EQ(sprite.End(), kInvalidCall);
    EXPECT_EQ(sprite.Flush(), kInvalidCall);
    ASSERT_EQ(sprite.Begin(0), kOk);
    EXPECT_EQ(sprite.Begin(0), kInvalidCall);
    EXPECT_EQ(sprite.End(), kOk);
}

}  // namespace
