// Key-frame sampling and the animation controller on the skinned fixture:
// Bone2 turns about z (rotation keys 0..100), Bone1 slides along x
// (position keys 40..200), Root grows and rises (matrix keys 0..100); 100
// ticks per second.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/gfx/xanimation.h"
#include "platform/gfx/xfile.h"
#include "platform/math/math.h"

namespace {

using namespace gfx;

XFile LoadSkinned() {
    std::string error;
    std::optional<XFile> file = ReadXFile(std::string(ZD_TEST_DIR) + "/fixtures/skinned.x", error);
    EXPECT_TRUE(file) << error;
    return file ? std::move(*file) : XFile{};
}

const XAnimation* AnimationOf(const XFile& file, const std::string& frame) {
    for (const XAnimation& a : file.animationSets.at(0).animations)
        if (a.frameName == frame) return &a;
    return nullptr;
}

// Checks a local transform by where it puts the origin and the x axis.
void ExpectTransform(const math::Matrix& m, const math::Vec3& origin, const math::Vec3& xAxis,
                     const std::string& what) {
    const math::Vec3 o = math::Vec3TransformCoord({0, 0, 0}, m);
    const math::Vec3 x = math::Vec3TransformNormal({1, 0, 0}, m);
    EXPECT_NEAR(o.x, origin.x, 1e-4f) << what;
    EXPECT_NEAR(o.y, origin.y, 1e-4f) << what;
    EXPECT_NEAR(o.z, origin.z, 1e-4f) << what;
    EXPECT_NEAR(x.x, xAxis.x, 1e-4f) << what;
    EXPECT_NEAR(x.y, xAxis.y, 1e-4f) << what;
    EXPECT_NEAR(x.z, xAxis.z, 1e-4f) << what;
}

const float kHalf = std::sqrt(0.5f);

TEST(XAnimationSample, InterpolatesAndHoldsTheEnds) {
    const XFile file = LoadSkinned();
    const math::Matrix rest = file.FindFrame("Bone2")->transform;  // 1 up from Bone1
    const struct {
        const char* frame;
        double tick;
        math::Vec3 origin;
        math::Vec3 xAxis;
    } cases[] = {
        // Rotation keys only: the position comes from the frame's own transform.
        {"Bone2", -10, {0, 1, 0}, {1, 0, 0}},
        {"Bone2", 0, {0, 1, 0}, {1, 0, 0}},
        {"Bone2", 50, {0, 1, 0}, {kHalf, kHalf, 0}},  // slerp: 45 degrees
        {"Bone2", 100, {0, 1, 0}, {0, 1, 0}},         // a quarter turn about z
        {"Bone2", 180, {0, 1, 0}, {0, 1, 0}},
        // Position keys only.
        {"Bone1", 20, {0, 0, 0}, {1, 0, 0}},
        {"Bone1", 120, {2, 0, 0}, {1, 0, 0}},
        {"Bone1", 250, {4, 0, 0}, {1, 0, 0}},
        // Matrix keys, decomposed: scale and translation interpolate.
        {"Root", 50, {0, 0, 5}, {1.5f, 0, 0}},
        {"Root", 100, {0, 0, 10}, {2, 0, 0}},
    };
    for (const auto& c : cases) {
        const XAnimation* animation = AnimationOf(file, c.frame);
        ASSERT_TRUE(animation) << c.frame;
        const std::string what = std::string(c.frame) + " at tick " + std::to_string(c.tick);
        ExpectTransform(SampleAnimation(*animation, c.tick, rest), c.origin, c.xAxis, what);
    }
    EXPECT_EQ(AnimationSetLength(file.animationSets[0]), 200);
}

TEST(XAnimationController, PlaysLoopsAndLeavesOtherFramesAlone) {
    XFile file = LoadSkinned();
    XAnimationController controller(std::move(file.animationSets), file.ticksPerSecond);

    math::Matrix bone1, bone2 = math::MatrixTranslation(0, 1, 0),
                        untouched = math::MatrixTranslation(7, 7, 7);
    EXPECT_TRUE(controller.RegisterOutput("Bone1", &bone1));
    EXPECT_TRUE(controller.RegisterOutput("Bone2", &bone2));
    EXPECT_FALSE(controller.RegisterOutput("Hat", &untouched));

    const struct {
        double advance;  // seconds
        double tick;     // looped position afterwards
        math::Vec3 bone1Origin;
        math::Vec3 bone2XAxis;
    } steps[] = {
        {0.5, 50, {0.25f, 0, 0}, {kHalf, kHalf, 0}}, {1.0, 150, {2.75f, 0, 0}, {0, 1, 0}},
        {1.0, 50, {0.25f, 0, 0}, {kHalf, kHalf, 0}},  // 250 ticks loop over the set's 200
        {-1.0, 150, {2.75f, 0, 0}, {0, 1, 0}},       {-1.0, 50, {0.25f, 0, 0}, {kHalf, kHalf, 0}},
        {-1.0, 150, {2.75f, 0, 0}, {0, 1, 0}},  // before the start wraps to the end
    };
    for (const auto& step : steps) {
        controller.AdvanceTime(step.advance);
        const std::string what = "time " + std::to_string(controller.Time());
        EXPECT_NEAR(controller.Tick(), step.tick, 1e-6) << what;
        ExpectTransform(bone1, step.bone1Origin, {1, 0, 0}, what);
        ExpectTransform(bone2, {0, 1, 0}, step.bone2XAxis, what);
    }
    ExpectTransform(untouched, {7, 7, 7}, {1, 0, 0}, "unanimated frame");

    EXPECT_FALSE(controller.SetAnimationSet(1));
    EXPECT_TRUE(controller.SetAnimationSet(0));
    EXPECT_EQ(controller.Time(), 0);
}

}  // namespace
