// Picking in the race scene on long.tra, run headless on copies of the staged
// scripts, models and tracks: with the camera switched off, the frame's step
// casts the picker's ray through the cursor, and the cursor on the projected
// centre of the waiting player's body picks that body, from behind (as the
// race is watched), the side and ahead; off the bike it picks the track.
#include <gtest/gtest.h>
#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "../app/appfixture.h"
#include "Zandrift/bikes/bike.h"
#include "Zandrift/scene/physicobject.h"
#include "platform/math/math.h"

namespace {

// Where the eye looks at the body from, in the bike's frame (centimetres
// along its travel, to its side and up), and how far beside the body it
// looks (so that the body is drawn off the screen's centre).
struct SView {
    const char* name;
    float forward, side, up;
    float lookAside;
};
constexpr SView kViews[] = {
    {"behind, where the follow camera rides", -300, 0, 150, 0},
    {"behind, looking beside the body", -300, 0, 150, 60},
    {"from the side", 0, 300, 50, 0},
    {"ahead and above, looking beside the body", 300, 0, 100, 40},
};

class RacePickTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        CopyFolders(ZD_STAGE_DIR, {"scripts", "models", "skinning", "textures", "tracks", "UI"});
        if (HasFatalFailure()) return;
        Start("scripts/race.lua");
        ASSERT_TRUE(boxes.Messages().empty()) << boxes.Messages().front().text;
        ASSERT_NE(app.m_pPlayerBike, nullptr);
        // The waiting bike settles on the track; then the camera stops, so
        // that the steps run the picker instead.
        for (int step = 0; step < 50; ++step)
            app.Step(1);
        app.SetCameraActive(0);
    }

    const CPhysicObject& Body() const { return *app.m_pPlayerBike->m_pBikeObject; }
    math::Vec3 BodyRow(int row) const {
        const math::Matrix& m = Body().GetMatrix();
        return {m[row][0], m[row][1], m[row][2]};
    }

    // The view the picker casts its ray with: the eye at the offset from the
    // body's centre, looking at it.
    void LookAtBody(const SView& view) {
        const math::Vec3 centre = BodyRow(3);
        const math::Vec3 eye =
            centre - BodyRow(1) * view.forward + BodyRow(0) * view.side + math::Vec3{0, 0, view.up};
        app.m_Frustum.SetView(math::MatrixLookAtRH(eye, centre + BodyRow(0) * view.lookAside, {0, 0, 1}));
        app.m_Frustum.Update();
    }

    // The pixel a world point is drawn at (y down).
    void Project(const math::Vec3& point, int* x, int* y) const {
        const math::Vec3 ndc =
            math::Vec3TransformCoord(point, app.m_Frustum.m_View * app.m_Frustum.m_Projection);
        *x = static_cast<int>(std::lround((ndc.x + 1) / 2 * static_cast<float>(device.BackBufferWidth())));
        *y = static_cast<int>(std::lround((1 - ndc.y) / 2 * static_cast<float>(device.BackBufferHeight())));
    }

    // One step of the frame with the mouse at the pixel; the point picked.
    math::Vec3 PickAt(int x, int y) {
        app.m_Mouse.m_nX = x;
        app.m_Mouse.m_nY = y;
        app.Step(1);
        return app.m_PickHelper.m_vHitPoint;
    }

    // How far a point lies outside the body's box, along the box axis where
    // it lies farthest out: 0 on its surface, negative inside.
    double OutsideBody(const math::Vec3& point) const {
        const dGeomID box = Body().m_Geom;
        const dReal* centre = dGeomGetPosition(box);
        const dReal* r = dGeomGetRotation(box);
        dVector3 lengths;
        dGeomBoxGetLengths(box, lengths);
        const dReal d[3] = {point.x - centre[0], point.y - centre[1], point.z - centre[2]};
        double outside = -1e30;
        for (int axis = 0; axis < 3; ++axis) {
            const dReal along = r[axis] * d[0] + r[4 + axis] * d[1] + r[8 + axis] * d[2];
            outside = std::max(outside, std::fabs(along) - lengths[axis] / 2);
        }
        return outside;
    }
};

TEST_F(RacePickTest, TheCursorOnTheProjectedBodyCentrePicksTheBodyAndBelowItTheGround) {
    ASSERT_EQ(dGeomGetClass(Body().m_Geom), dBoxClass);
    for (const SView& view : kViews) {
        SCOPED_TRACE(view.name);
        LookAtBody(view);
        int x = 0, y = 0;
        Project(BodyRow(3), &x, &y);
        ASSERT_TRUE(x > 0 && x < device.BackBufferWidth() && y > 0 && y < device.BackBufferHeight());
        if (view.lookAside != 0) {
            EXPECT_GT(std::abs(x - device.BackBufferWidth() / 2), 50) << "the body is drawn off the centre";
        }

        const math::Vec3 hit = PickAt(x, y);
        EXPECT_GT(app.m_PickHelper.m_nContacts, 0);
        // The nearest contact along the ray lies on the body's surface: no
        // rider part or wheel in front of it took the pick.
        EXPECT_NEAR(OutsideBody(hit), 0, 0.5) << "picked " << hit.x << ", " << hit.y << ", " << hit.z;

        // At the screen's bottom edge the cursor is off the bike: the ray
        // reaches the track, not the body and not the ray's far end.
        const math::Vec3 ground = PickAt(x, device.BackBufferHeight() - 1);
        EXPECT_GT(OutsideBody(ground), 50);
        EXPECT_LT(math::Vec3Length(ground - app.m_Frustum.GetEyePosition()), 3000);
        EXPECT_NEAR(ground.z, app.m_DirtBike.GetHeight(ground.x, ground.y), 5);
    }
}

}  // namespace
