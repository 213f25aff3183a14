// The view frustum: its world box, sphere tests and eye distances.
#include <gtest/gtest.h>

#include "Zandrift/app/services.h"
#include "platform/math/matrix.h"

namespace {

TEST(Frustum, SpheresAreInsideIntersectingOrOutside) {
    // Eye at (0, -100, 0) looking along +y; 90 degrees wide and high,
    // near 10, far 1000.
    CFrustum frustum;
    frustum.SetView(math::MatrixLookAtRH({0, -100, 0}, {0, 0, 0}, {0, 0, 1}));
    frustum.SetProjection(math::MatrixPerspectiveFovRH(1.5707963f, 1, 10, 1000));
    frustum.Update();
    struct Case {
        const char* what;
        math::Vec3 centre;
        float radius;
        int expected;
    } cases[] = {
        {"well inside", {0, 100, 0}, 5, CFrustum::kInside},
        {"behind the eye", {0, -200, 0}, 5, CFrustum::kOutside},
        {"beyond the far plane", {0, 1200, 0}, 5, CFrustum::kOutside},
        {"across the far plane", {0, 900, 0}, 50, CFrustum::kIntersecting},
        {"left of the view", {-500, 200, 0}, 10, CFrustum::kOutside},
        {"just inside the near plane", {0, -70, 0}, 10, CFrustum::kInside},
        {"centre behind the near plane", {0, -92, 0}, 5, CFrustum::kIntersecting},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frustum.TestSphere(c.centre, c.radius), c.expected) << c.what;

    EXPECT_NEAR(frustum.GetDistance({0, 0, 0}), 100, 1e-3f);
    EXPECT_NEAR(frustum.GetDistance({30, -100, 40}), 50, 1e-3f);
    // The box around the corners: the far plane spans +-1000 at y = 900.
    EXPECT_NEAR(frustum.m_vMin.x, -1000, 0.5f);
    EXPECT_NEAR(frustum.m_vMax.x, 1000, 0.5f);
    EXPECT_NEAR(frustum.m_vMin.y, -90, 0.01f);
    EXPECT_NEAR(frustum.m_vMax.y, 900, 0.5f);
    EXPECT_NEAR(frustum.m_vMax.z, 1000, 0.5f);
}

}  // namespace
