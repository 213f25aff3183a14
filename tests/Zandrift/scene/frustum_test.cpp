#include "Zandrift/scene/frustum.h"

#include <gtest/gtest.h>

#include "platform/math/math.h"

namespace {

// A camera at the origin looking along +y with a 90 degree square view
// from 10 to 1000: the near plane is y = 10, the far plane y = 1000, the
// sides the planes x = +-y and z = +-y.
class FrustumTest : public testing::Test {
protected:
    FrustumTest() {
        frustum.SetView(math::MatrixLookAtRH({0, 0, 0}, {0, 1, 0}, {0, 0, 1}));
        frustum.SetProjection(math::MatrixPerspectiveFovRH(math::kPi / 2, 1, 10, 1000));
        frustum.Update();
    }
    CFrustum frustum;
};

TEST_F(FrustumTest, SpheresInsideStraddlingAndOutside) {
    struct Case {
        math::Vec3 centre;
        float radius;
        int answer;
    };
    const Case cases[] = {
        {{0, 500, 0}, 10, CFrustum::kInside},
        {{0, 500, 0}, 600, CFrustum::kIntersecting},   // wider than the whole view
        {{0, 5, 0}, 2, CFrustum::kOutside},            // before the near plane
        {{0, 1100, 0}, 50, CFrustum::kOutside},        // beyond the far plane
        {{0, 1020, 0}, 50, CFrustum::kIntersecting},   // across the far plane
        {{-300, 100, 0}, 50, CFrustum::kOutside},      // off to the left
        {{0, 100, 160}, 50, CFrustum::kIntersecting},  // across the top
        {{0, -500, 0}, 10, CFrustum::kOutside},        // behind the eye
    };
    for (const Case& c : cases)
        EXPECT_EQ(frustum.TestSphere(c.centre, c.radius), c.answer)
            << c.centre.x << " " << c.centre.y << " " << c.centre.z << " r " << c.radius;

    // Touching the near plane from inside is inside; touching it from
    // outside is intersecting, not outside.
    const math::Plane& nearPlane = frustum.m_Planes[0];
    const math::Vec3 inside{0, 20, 0}, outside{0, 0, 0};
    EXPECT_EQ(frustum.TestSphere(inside, math::PlaneDotCoord(nearPlane, inside)), CFrustum::kInside);
    EXPECT_EQ(frustum.TestSphere(outside, -math::PlaneDotCoord(nearPlane, outside)), CFrustum::kIntersecting);
}

TEST_F(FrustumTest, PlanesFaceInwardsAndTheCornerBoxHoldsTheFarEnd) {
    const math::Vec3 inside{0, 500, 0};
    for (const math::Plane& plane : frustum.m_Planes)
        EXPECT_GT(math::PlaneDotCoord(plane, inside), 0);
    EXPECT_NEAR(math::PlaneDotCoord(frustum.m_Planes[0], {0, 30, 0}), 20, 1e-3);    // near plane y = 10
    EXPECT_NEAR(math::PlaneDotCoord(frustum.m_Planes[1], {0, 900, 0}), 100, 1e-1);  // far plane y = 1000
    EXPECT_NEAR(frustum.m_vMin.x, -1000, 1);
    EXPECT_NEAR(frustum.m_vMax.x, 1000, 1);
    EXPECT_NEAR(frustum.m_vMin.y, 10, 1e-2);
    EXPECT_NEAR(frustum.m_vMax.y, 1000, 1);
    EXPECT_NEAR(frustum.m_vMin.z, -1000, 1);
    EXPECT_NEAR(frustum.m_vMax.z, 1000, 1);
}

TEST_F(FrustumTest, DistanceFromTheEyeAndProjection) {
    // Moved: the eye is read from the inverse view, computed or given.
    const math::Matrix view = math::MatrixLookAtRH({100, 0, 0}, {100, 1, 0}, {0, 0, 1});
    frustum.SetView(view);
    frustum.Update();
    EXPECT_FLOAT_EQ(frustum.GetDistance({100, 30, 40}), 50);
    const math::Matrix inverse = *math::MatrixInverse(view);
    frustum.SetView(view, &inverse);
    EXPECT_FLOAT_EQ(frustum.GetDistance({100, 0, 0}), 0);

    const math::Vec3 centre = frustum.Project({100, 1000, 0});
    EXPECT_NEAR(centre.x, 0, 1e-5);
    EXPECT_NEAR(centre.y, 0, 1e-5);
    EXPECT_NEAR(centre.z, 1, 1e-5);
    const math::Vec3 right = frustum.Project({110, 10, 0});  // on the near plane, at the right edge
    EXPECT_NEAR(right.x, 1, 1e-5);
    EXPECT_NEAR(right.z, 0, 1e-5);
}

TEST(Frustum, StartsWithTheIdentityViewAndItsBox) {
    const CFrustum frustum;
    EXPECT_FLOAT_EQ(frustum.m_vMin.x, -1);
    EXPECT_FLOAT_EQ(frustum.m_vMax.z, 1);
    EXPECT_FLOAT_EQ(frustum.GetDistance({3, 4, 0}), 5);
}

}  // namespace
