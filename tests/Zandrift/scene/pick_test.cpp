// The mouse picker in a scene of the application: a ray from the eye
// through the cursor finds the nearest body or ground under it.
#include "Zandrift/scene/pick.h"

#include <memory>

#include "../app/appfixture.h"
#include "appobject.h"
#include "platform/math/math.h"

namespace {

class PickTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        StartCounting();
        // The eye 1000 before the origin on -y, looking along +y, a 90
        // degree view of the 640 x 480 screen.
        app.m_Frustum.SetView(math::MatrixLookAtRH({0, -1000, 0}, {0, 0, 0}, {0, 0, 1}));
        app.m_Frustum.SetProjection(math::MatrixPerspectiveFovRH(math::kPi / 2, 640.0f / 480, 10, 100000));
        app.m_Frustum.Update();
    }

    // A box of side 200 at a position, owned by the application's table.
    CPhysicObject* Box(const math::Vec3& at) { return AddAppObject(app, kShapeBox, 200, at); }

    void PickAt(int x, int y) {
        app.m_Mouse.m_nX = x;
        app.m_Mouse.m_nY = y;
        app.m_PickHelper.Update(0.01f);
    }
    const math::Vec3& Hit() const { return app.m_PickHelper.m_vHitPoint; }
    int Contacts() const { return app.m_PickHelper.m_nContacts; }
};

TEST_F(PickTest, TheBodyUnderTheCursorIsHitOnItsNearFaceAndTheHitFollowsTheMouse) {
    Box({0, 0, 0});
    Box({0, 500, 0});  // hidden behind the first
    PickAt(320, 240);
    EXPECT_EQ(Contacts(), 2);
    EXPECT_NEAR(Hit().x, 0, 1e-3);
    EXPECT_NEAR(Hit().y, -100, 1e-3);  // the nearer box's near face
    EXPECT_NEAR(Hit().z, 0, 1e-3);

    // Moving the mouse to the right and up moves the hit across the face:
    // 16 pixels are a twentieth of the half width, 900 units deep.
    PickAt(336, 228);
    EXPECT_NEAR(Hit().x, 45 * 640.0f / 480, 0.05);
    EXPECT_NEAR(Hit().y, -100, 1e-3);
    EXPECT_NEAR(Hit().z, 45, 0.05);

    // Off the boxes nothing is hit: the point lies at the ray's far end.
    PickAt(0, 0);
    EXPECT_EQ(Contacts(), 0);
    const math::Vec3 eye{0, -1000, 0};
    EXPECT_NEAR(math::Vec3Length(Hit() - eye), CPickHelper::kRayLength, 1);
    EXPECT_LT(Hit().x, 0);
    EXPECT_GT(Hit().z, 0);
}

TEST_F(PickTest, GroundsGiveOneContactEachAndDisabledGeomsAreSkipped) {
    CPhysicObject* box = Box({0, 0, 0});
    dGeomDisable(box->m_Geom);
    PickAt(320, 240);
    EXPECT_EQ(Contacts(), 0);

    // Two parallel planes below the eye, both crossed by a ray downwards.
    const dSpaceID space = app.m_Physic.GetSpace();
    dCreatePlane(space, 0, 0, 1, -200);
    dCreatePlane(space, 0, 0, 1, -400);
    PickAt(320, 479);
    EXPECT_EQ(Contacts(), 2);
    EXPECT_NEAR(Hit().z, -200, 1e-2);  // the upper plane is nearer
    EXPECT_GT(Hit().y, -1000);
}

// With the camera switched off the frame's step runs the picker and the
// frame draws its overlay line: count, hit point and wheel angle.
TEST_F(PickTest, TheFramePicksWhileTheCameraIsOff) {
    dCreatePlane(app.m_Physic.GetSpace(), 0, 0, 1, -200);
    app.SetCameraActive(0);
    app.m_Mouse.m_nX = 320;
    app.m_Mouse.m_nY = 479;
    app.m_Mouse.m_nWheel = 20;
    Frame(0.01f);
    EXPECT_EQ(Contacts(), 1);
    char expected[64];
    std::snprintf(expected, sizeof(expected), "Helper 1 (%d,%d,%d,1.571)", static_cast<int>(Hit().x),
                  static_cast<int>(Hit().y), static_cast<int>(Hit().z));
    EXPECT_NE(app.m_Dialog.GetText(kStaticOverlay).find(expected), std::string::npos)
        << app.m_Dialog.GetText(kStaticOverlay);
}

TEST_F(PickTest, PlanesAndTerrainsArePickableOtherShapesNot) {
    const dSpaceID space = app.m_Physic.GetSpace();
    EXPECT_EQ(CPickHelper::IsPickable(dCreatePlane(space, 0, 0, 1, 0)), 1);
    EXPECT_EQ(CPickHelper::IsPickable(Box({})->m_Geom), 0);
    EXPECT_EQ(CPickHelper::IsPickable(dCreateSphere(space, 1)), 0);

    dContactGeom near{}, far{};
    near.depth = 1;
    far.depth = 2;
    EXPECT_EQ(CPickHelper::CompareDepth(&near, &far), -1);
    EXPECT_EQ(CPickHelper::CompareDepth(&far, &near), 1);
    EXPECT_EQ(CPickHelper::CompareDepth(&near, &near), 0);
}

}  // namespace
