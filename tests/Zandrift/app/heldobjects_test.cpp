// The race scene (scripts/race.lua on the flat ground, run headless on copies
// of the staged scripts and models) while a script or the application
// deletes physic objects and meshes that the camera and the player's bike
// hold: whatever held them lets go, and the scene steps on.
#include <gtest/gtest.h>
#include <ode/ode.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "Zandrift/bikes/bike.h"
#include "Zandrift/scene/physicobject.h"
#include "appfixture.h"
#include "platform/math/math.h"

namespace {

class HeldObjectsTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        CopyFolders(ZD_STAGE_DIR, {"scripts", "models", "skinning", "textures", "tracks", "UI"});
        if (HasFatalFailure()) return;
        Start("scripts/race.lua", "g_pszTrackFilename = ''");
        ASSERT_TRUE(boxes.Messages().empty()) << boxes.Messages().front().text;
        ASSERT_NE(app.m_pPlayerBike, nullptr);
        ASSERT_NE(app.m_Camera.m_pCameraObject, nullptr);
        Frames(20);
        ASSERT_EQ(Bike().MissingPart(), nullptr);
    }

    CBike& Bike() { return *app.m_pPlayerBike; }

    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            Frame(0.01f);
    }

    int IndexOfMesh(const CPhysicMesh* mesh) {
        for (int i = 0; i < app.m_pMesh.GetSize(); ++i)
            if (app.m_pMesh[i] && app.m_pMesh[i] == mesh) return i;
        return -1;
    }
    int CameraMesh() { return IndexOfMesh(app.m_Camera.m_pCameraObject->m_pMesh); }
    int BikeMesh() { return static_cast<int>(Global("g_nPlayerBikeMesh")); }
    int RiderMesh() { return static_cast<int>(Global("g_nPlayerRiderMesh")); }

    // Null, or an object of the application's table (compared by address
    // only: a deleted one is never read).
    bool Listed(const CPhysicObject* object) const {
        if (!object) return true;
        for (int i = 0; i < app.m_pPhysicObject.GetSize(); ++i)
            if (app.m_pPhysicObject[i] == object) return true;
        return false;
    }

    // No holder names an object that is not in the table, no frame of a
    // listed mesh names one either, and no mesh rides a matrix of a mesh
    // that is gone.
    void ExpectEveryHolderNamesALiveObject() {
        EXPECT_TRUE(Listed(app.m_Camera.m_pCameraObject)) << "camera";
        const CBike& bike = Bike();
        for (const CPhysicObject* part : {bike.m_pBikeObject, bike.m_pHeadObject, bike.m_pRiderObject})
            EXPECT_TRUE(Listed(part)) << "bike part";
        for (const CPhysicObject* target : bike.m_pCameraTarget)
            EXPECT_TRUE(Listed(target)) << "camera target";
        for (const auto* list : {&bike.m_pContactNoControl, &bike.m_pControlNoCollision})
            for (const CPhysicObject* object : *list)
                EXPECT_TRUE(Listed(object)) << "bike list";
        // The wheels are found through their bodies.
        EXPECT_TRUE(Listed(bike.WheelObject(bike.m_nFrontWheelJoint))) << "front wheel";
        EXPECT_TRUE(Listed(bike.WheelObject(bike.m_nRearWheelJoint))) << "rear wheel";
        for (int i = 0; i < app.m_pMesh.GetSize(); ++i) {
            const CMesh* mesh = app.m_pMesh[i];
            if (!mesh) continue;
            for (const auto& frame : mesh->frames)
                EXPECT_TRUE(Listed(frame->physicObject)) << "frame " << frame->name;
            if (mesh->m_pAttachment) {
                EXPECT_TRUE(AttachedToALiveMesh(*mesh)) << "mesh " << i;
            }
        }
    }
    bool AttachedToALiveMesh(const CMesh& rider) const {
        for (int i = 0; i < app.m_pMesh.GetSize(); ++i) {
            const CMesh* mesh = app.m_pMesh[i];
            if (!mesh) continue;
            for (const auto& frame : mesh->frames)
                if (&frame->combined == rider.m_pAttachment) return true;
        }
        return false;
    }

    void ExpectTheViewIsFiniteAndNearTheBike() {
        const math::Matrix& view = app.m_Frustum.m_InverseView;
        for (int row = 0; row < 4; ++row)
            for (int c = 0; c < 4; ++c)
                ASSERT_TRUE(std::isfinite(view[row][c]));
        const math::Vec3 eye{view[3][0], view[3][1], view[3][2]};
        const math::Matrix& seat = Bike().GetMeshTransform();
        const math::Vec3 bike{seat[3][0], seat[3][1], seat[3][2]};
        EXPECT_LT(math::Vec3Length(eye - bike), 2000);
    }
};

enum class Deletion { kScript, kMesh };
enum EMesh { kCameraMesh, kBikeMesh, kRiderMesh };

struct SHeldCase {
    const char* name;
    Deletion how;
    EMesh mesh;
    // With a script: Lua with the mesh's index in `m`.
    const char* script;
    bool cameraKeepsItsBody;
    bool bikeStaysComplete;
};

void PrintTo(const SHeldCase& c, std::ostream* os) {
    *os << c.name;
}

const SHeldCase kHeldCases[] = {
    {"camera mesh objects made again", Deletion::kScript, kCameraMesh,
     "zd.MeshPreCreateObject(m, 8, 1) zd.ObjectsCreate()", false, true},
    {"camera frame object replaced", Deletion::kScript, kCameraMesh,
     "zd.ObjectPreCreate(8, m, 'Camera') zd.ObjectsCreate()", false, true},
    {"bike mesh objects made again", Deletion::kScript, kBikeMesh,
     "zd.MeshPreCreateObject(m, 1, 1) zd.ObjectsCreate()", true, false},
    {"rider mesh objects made again", Deletion::kScript, kRiderMesh,
     "zd.MeshPreCreateObject(m, 1, 1) zd.ObjectsCreate()", true, false},
    {"camera mesh deleted", Deletion::kMesh, kCameraMesh, "", false, true},
    {"bike mesh deleted", Deletion::kMesh, kBikeMesh, "", true, false},
    {"rider mesh deleted", Deletion::kMesh, kRiderMesh, "", true, false},
};

class HeldObjectsCaseTest : public HeldObjectsTest, public testing::WithParamInterface<SHeldCase> {};

TEST_P(HeldObjectsCaseTest, WhatHeldADeletedObjectLetsGoAndTheSceneStepsOn) {
    const SHeldCase& c = GetParam();
    const int index = c.mesh == kCameraMesh ? CameraMesh() : c.mesh == kBikeMesh ? BikeMesh() : RiderMesh();
    CMesh* mesh = app.GetMesh(index);
    ASSERT_NE(mesh, nullptr);
    // A course obstacle owned by one of the mesh's frames.
    const void* owner = mesh->GetRoot();
    app.m_ObstacleList.AddToFirst({0, 0, 0}, 10, owner);

    if (c.how == Deletion::kScript)
        Lua("local m = " + std::to_string(index) + " " + c.script);
    else
        app.DeleteMesh(mesh);
    ExpectEveryHolderNamesALiveObject();
    const double time = Global("g_vTime");
    Frames(200);
    EXPECT_NEAR(Global("g_vTime"), time + 2, 1e-6);
    ExpectEveryHolderNamesALiveObject();
    ExpectTheViewIsFiniteAndNearTheBike();

    EXPECT_EQ(app.m_Camera.m_pCameraObject != nullptr, c.cameraKeepsItsBody);
    EXPECT_EQ(app.m_Camera.GetMode(), CCamera::kFollow);
    EXPECT_EQ(Bike().MissingPart() == nullptr, c.bikeStaysComplete);
    // The obstacle goes with its frame, and only then.
    const std::vector<SObstacle>& obstacles = app.m_ObstacleList.m_First;
    const bool obstacleKept = std::any_of(obstacles.begin(), obstacles.end(),
                                          [owner](const SObstacle& o) { return o.m_pOwner == owner; });
    EXPECT_EQ(obstacleKept, c.how == Deletion::kScript);
    EXPECT_TRUE(boxes.Messages().empty()) << boxes.Messages().front().text;
}

INSTANTIATE_TEST_SUITE_P(Deletions, HeldObjectsCaseTest, testing::ValuesIn(kHeldCases),
                         [](const testing::TestParamInfo<SHeldCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

// A scene whose camera lost its body is recreated: the new scene's camera
// rides its own body again.
TEST_F(HeldObjectsTest, ARecreateAfterTheCameraLostItsBodyBuildsTheSceneAfresh) {
    Lua("local m = " + std::to_string(CameraMesh()) + " zd.MeshPreCreateObject(m, 8, 1) zd.ObjectsCreate()");
    Frames(5);
    ASSERT_EQ(app.m_Camera.m_pCameraObject, nullptr);
    Lua("zd.Recreate('scripts/race.lua')");
    Frames(200);
    ASSERT_NE(app.m_pPlayerBike, nullptr);
    ASSERT_NE(app.m_Camera.m_pCameraObject, nullptr);
    ExpectEveryHolderNamesALiveObject();
    EXPECT_NE(app.m_Camera.m_pCameraObject->m_Body, nullptr);
    EXPECT_EQ(Bike().MissingPart(), nullptr);
    ExpectTheViewIsFiniteAndNearTheBike();
    EXPECT_TRUE(boxes.Messages().empty()) << boxes.Messages().front().text;
}

}  // namespace
