#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Zandrift/scene/physicmesh.h"
#include "ode-ext/cone.h"
#include "physics_fixture.h"
#include "platform/core/messages.h"

namespace {

// The corners of an axis-aligned box of the given size around a centre.
std::vector<float> BoxCorners(math::Vec3 size, math::Vec3 centre = {}) {
    std::vector<float> points;
    for (int i = 0; i < 8; ++i) {
        points.push_back(centre.x + (i & 1 ? 0.5f : -0.5f) * size.x);
        points.push_back(centre.y + (i & 2 ? 0.5f : -0.5f) * size.y);
        points.push_back(centre.z + (i & 4 ? 0.5f : -0.5f) * size.z);
    }
    return points;
}

void ExpectVec(const math::Vec3& v, float x, float y, float z, float tolerance = 1e-4f) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

TEST(FitBox, ExtentRobustAndPadded) {
    math::Vec3 centre, size;
    FitBox(&centre, &size, nullptr, 0, true, false);
    ExpectVec(size, 1, 1, 1);
    FitBox(&centre, &size, nullptr, 0, false, true);
    ExpectVec(size, 51, 51, 51);

    const std::vector<float> corners = BoxCorners({20, 20, 20});
    for (bool minMax : {true, false}) {
        FitBox(&centre, &size, corners.data(), 8, minMax, false);
        ExpectVec(centre, 0, 0, 0);
        ExpectVec(size, 20, 20, 20);
    }
    // Evenly spread points: the robust size is half the extent, and the
    // caller's points keep their order.
    std::vector<float> line;
    for (int i = 4; i >= 0; --i)
        line.insert(line.end(), {10.0f * i, 0, 0});
    line.insert(line.end(), {-10, 0, 0});
    const std::vector<float> before = line;
    FitBox(&centre, &size, line.data(), 6, false, false);
    EXPECT_FLOAT_EQ(size.x, 30);  // means 0 and 30
    EXPECT_FLOAT_EQ(centre.x, 15);
    EXPECT_EQ(line, before);
    // One point: its extent (no halves to average).
    FitBox(&centre, &size, line.data(), 1, false, false);
    ExpectVec(centre, 40, 0, 0);
    ExpectVec(size, 0, 0, 0);
}

TEST(FitShape, CapsulesConesAndSpheres) {
    struct Case {
        int type;
        math::Vec3 box;
        float radius, length, cylinder;
    };
    const Case cases[] = {
        {kShapeCapsuleX, {100, 20, 20}, 10, 100, 80},  {kShapeCapsuleX, {10, 20, 20}, 10, 10, 0},
        {kShapeCapsuleY, {20, 100, 40}, 15, 100, 70},  {kShapeConeZ, {20, 20, 100}, 10, 100, 80},
        {kShapeSphere, {20, 20, 20}, 17.3205f, -1, 0},
    };
    for (const Case& c : cases) {
        const std::vector<float> corners = BoxCorners(c.box);
        math::Vec3 centre;
        float radius = 0, length = -1, cylinder = -1;
        FitShape(&centre, &radius, &length, &cylinder, corners.data(), 8, c.type, true, false);
        EXPECT_NEAR(radius, c.radius, 1e-3) << c.type;
        EXPECT_NEAR(length, c.length, 1e-3) << c.type;
        EXPECT_NEAR(cylinder, c.cylinder, 1e-3) << c.type;
    }
}

class ObjectTest : public PhysicsTest {
protected:
    // An object fitted to the corners of a box.
    CPhysicObject* Fitted(int type, math::Vec3 box, math::Vec3 centre = {},
                          std::uint32_t flags = PhysicFlags::kMinMax) {
        auto object = std::make_unique<CPhysicObject>();
        object->Init(&host_, &mesh_, nullptr, type, flags);
        const std::vector<float> corners = BoxCorners(box, centre);
        object->Create(nullptr, corners.data(), 8, nullptr, nullptr, 0);
        objects_.push_back(std::move(object));
        return objects_.back().get();
    }

    // The body's local z axis in the world.
    static math::Vec3 BodyZ(const CPhysicObject* o) {
        const dReal* R = dBodyGetRotation(o->m_Body);
        return {static_cast<float>(R[2]), static_cast<float>(R[6]), static_cast<float>(R[10])};
    }

    static double MassOf(const CPhysicObject* o) {
        dMass m;
        dBodyGetMass(o->m_Body, &m);
        return m.mass;
    }

    CPhysicMesh mesh_;
    platform::MessageRecorder messages_;
};

TEST_F(ObjectTest, EachShapeHasItsSizeAxisAndMass) {
    const double d = 0.001;
    CPhysicObject* box = Fitted(kShapeBox, {10, 20, 30}, {1, 2, 3});
    dVector3 sides;
    dGeomBoxGetLengths(box->m_Geom, sides);
    EXPECT_NEAR(sides[0], 10, 1e-4);
    EXPECT_NEAR(sides[2], 30, 1e-4);
    ExpectVec(BodyPosition(box), 1, 2, 3);
    EXPECT_NEAR(MassOf(box), d * 6000, 1e-6);

    CPhysicObject* capsule = Fitted(kShapeCapsuleX, {100, 20, 20});
    dReal radius, length;
    dGeomCapsuleGetParams(capsule->m_Geom, &radius, &length);
    EXPECT_NEAR(radius, 10, 1e-4);
    EXPECT_NEAR(length, 80, 1e-4);
    ExpectVec(BodyZ(capsule), 1, 0, 0);
    EXPECT_NEAR(MassOf(capsule), d * (M_PI * 100 * 80 + 4.0 / 3 * M_PI * 1000), 1e-3);

    // A cone along -y... and along z: base at the centre, apex half the
    // fitted length above it, mass of a cylinder a quarter of the length.
    CPhysicObject* coneY = Fitted(kShapeConeY, {20, 100, 20});
    ExpectVec(BodyZ(coneY), 0, -1, 0);
    CPhysicObject* cone = Fitted(kShapeConeZ, {20, 20, 100}, {0, 0, 50});
    dGeomConeGetParams(cone->m_Geom, &radius, &length);
    EXPECT_NEAR(radius, 10, 1e-4);
    EXPECT_NEAR(length, 50, 1e-4);
    ExpectVec(BodyPosition(cone), 0, 0, 50);
    EXPECT_NEAR(dGeomConePointDepth(cone->m_Geom, 0, 0, 50), 0, 1e-4);    // base centre
    EXPECT_NEAR(dGeomConePointDepth(cone->m_Geom, 0, 0, 101), -1, 1e-4);  // just above the apex
    EXPECT_NEAR(MassOf(cone), d * M_PI * 100 * 25, 1e-3);

    CPhysicObject* sphere = Fitted(kShapeSphere, {20, 20, 20});
    EXPECT_NEAR(dGeomSphereGetRadius(sphere->m_Geom), 17.3205, 1e-3);
    EXPECT_NEAR(sphere->m_fBoundingRadius, 17.3205, 1e-3);

    // Overrides: the frameless defaults and the pad.
    CPhysicObject* plain = Make(kShapeBox, {0, 0, 0}, {}, [](CPhysicObject& o) { o.m_nFlags = 0; });
    ExpectVec(plain->m_Length, 1, 1, 1);
    CPhysicObject* padded =
        Make(kShapeBox, {0, 0, 0}, {}, [](CPhysicObject& o) { o.m_nFlags = PhysicFlags::kPad; });
    ExpectVec(padded->m_Length, 51, 51, 51);
    EXPECT_TRUE(messages_.Messages().empty());
}

TEST_F(ObjectTest, OverridesAndStoredBoundsShapeTheFit) {
    auto object = std::make_unique<CPhysicObject>();
    object->Init(&host_, nullptr, nullptr, kShapeBox, PhysicFlags::kMinMax);
    object->SetPosition(5, 0, 0);
    object->ExtendBounds({0, 0, 40});  // e.g. the origin of a child frame
    const std::vector<float> corners = BoxCorners({20, 20, 20});
    object->Create(nullptr, corners.data(), 8, nullptr, nullptr, 0);
    // x: -5..15 around the position; z: -10..10 widened up to 40.
    ExpectVec(object->m_Length, 20, 20, 50);
    ExpectVec(object->m_Position, 5, 0, 15);
    objects_.push_back(std::move(object));
}

TEST_F(ObjectTest, TriangleMeshKeepsItsTrianglesUnderTheRobustFit) {
    // Points deliberately out of order on every axis: a fit that sorted the
    // shared array would pair the indices with the wrong vertices.
    const float points[] = {50, -10, 3, -50, 10, -3, 50, 10, 0, -50, -10, 1};
    const std::uint32_t triangles[] = {0, 2, 1, 0, 1, 3};
    CPhysicObject mesh;
    mesh.Init(&host_, nullptr, nullptr, kShapeTriMesh, 0);
    mesh.EnableDynamic(0);
    mesh.Create(nullptr, points, 4, nullptr, triangles, 6);
    ASSERT_NE(mesh.m_Geom, nullptr);
    ASSERT_EQ(mesh.m_VertexCopy.size(), 12u);
    const math::Vec3 c = mesh.m_Position;
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(mesh.m_VertexCopy[3 * i], points[3 * i] - c.x) << i;
        EXPECT_FLOAT_EQ(mesh.m_VertexCopy[3 * i + 2], points[3 * i + 2] - c.z) << i;
    }
    EXPECT_EQ(dGeomTriMeshGetTriangleCount(mesh.m_Geom), 2);
    dVector3 v0, v1, v2;
    dGeomTriMeshGetTriangle(mesh.m_Geom, 0, &v0, &v1, &v2);
    EXPECT_NEAR(v1[0], 50, 1e-4);  // vertex 2 of the frame: (50, 10, 0)
    EXPECT_NEAR(v1[1], 10, 1e-4);
}

TEST_F(ObjectTest, BadInputIsReportedWithoutAbortingThePhysics) {
    // A flat frame still gets a body with a usable mass.
    CPhysicObject* plate = Fitted(kShapeBox, {100, 100, 0});
    ASSERT_NE(plate->m_Body, nullptr);
    EXPECT_GT(MassOf(plate), 0);
    EXPECT_TRUE(messages_.Messages().empty());

    struct Case {
        const char* what;
        int shape;
        float density;
        std::vector<std::uint32_t> triangles;
        bool body, geom;
    };
    const Case cases[] = {
        {"zero density", kShapeBox, 0, {}, false, true},
        {"negative density", kShapeSphere, -1, {}, false, true},
        {"no triangles", kShapeTriMesh, 0.001f, {}, true, false},
        {"index past the points", kShapeTriMesh, 0.001f, {0, 1, 8}, true, false},
    };
    const std::vector<float> corners = BoxCorners({20, 20, 20});
    for (const Case& c : cases) {
        messages_.Clear();
        auto object = std::make_unique<CPhysicObject>();
        object->Init(&host_, nullptr, nullptr, c.shape, PhysicFlags::kMinMax);
        object->SetDensity(c.density);
        object->Create(nullptr, corners.data(), 8, nullptr,
                       c.triangles.empty() ? nullptr : c.triangles.data(),
                       static_cast<int>(c.triangles.size()));
        EXPECT_EQ(object->m_Body != nullptr, c.body) << c.what;
        EXPECT_EQ(object->m_Geom != nullptr, c.geom) << c.what;
        EXPECT_EQ(messages_.Messages().size(), 1u) << c.what;
        objects_.push_back(std::move(object));
    }
    Steps(3);  // the world still runs
}

TEST_F(ObjectTest, WheelMassIsTheRingOfTwoCylinders) {
    CPhysicObject* wheel = Make(kShapeCapsuleZ, {30, 0, 10}, {}, [](CPhysicObject& o) {
        o.SetDensity(0.002f);
        o.SetMassWheel(30, 20, 10);
    });
    EXPECT_NEAR(MassOf(wheel), 0.002 * M_PI * (900 - 400) * 10, 1e-3);
    EXPECT_TRUE(wheel->m_nFlags & PhysicFlags::kExplicitMass);

    CPhysicObject* bad =
        Make(kShapeCapsuleZ, {30, 0, 10}, {}, [](CPhysicObject& o) { o.SetMassWheel(20, 30, 10); });
    EXPECT_FALSE(bad->m_nFlags & PhysicFlags::kExplicitMass);
    EXPECT_GT(MassOf(bad), 0);
    EXPECT_EQ(messages_.Messages().size(), 1u);
}

TEST_F(ObjectTest, SwitchesFrictionAndTransforms) {
    CPhysicObject* early = Make(kShapeBox, {10, 10, 10}, {}, [](CPhysicObject& o) { o.SetFriction(0.7f); });
    EXPECT_EQ(early->m_fFriction, kNoFriction);
    early->SetFriction(0.7f);
    EXPECT_FLOAT_EQ(early->m_fFriction, 0.7f);

    CPhysicObject* ghost = Make(kShapeSphere, {5, 0, 0}, {}, [](CPhysicObject& o) { o.EnableCollision(0); });
    EXPECT_EQ(ghost->m_Geom, nullptr);
    EXPECT_NE(ghost->m_Body, nullptr);

    // A push moves the body (or the geom of a static object) to the pose.
    CPhysicObject* crate = Make(kShapeBox, {10, 10, 10}, {});
    crate->SetTransform(math::MatrixRotationZ(1.0f) * math::MatrixTranslation(7, 8, 9), 1, 1, 0, 0);
    ExpectVec(BodyPosition(crate), 7, 8, 9);
    EXPECT_NEAR(dBodyGetRotation(crate->m_Body)[4], std::sin(1.0), 1e-6);  // ODE's R[1][0]
    CPhysicObject* post = Make(kShapeBox, {10, 10, 10}, {}, [](CPhysicObject& o) { o.EnableDynamic(0); });
    post->SetTransform(math::MatrixTranslation(1, 2, 3), 1, 1, 0, 1);
    EXPECT_DOUBLE_EQ(dGeomGetPosition(post->m_Geom)[2], 3);
    EXPECT_EQ(post->m_Local[3][2], 3);

    // The matrix helpers are each other's inverse.
    dMatrix3 R;
    dVector3 p;
    const math::Matrix m = math::MatrixRotationX(0.4f) * math::MatrixTranslation(1, 2, 3);
    MatrixToOde(m, R, p);
    math::Matrix back;
    OdeToMatrix(&back, R, p);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(back[r][c], m[r][c], 1e-6) << r << c;
}

// A pose the world cannot take (not finite, or beyond its bounds, the
// hashed collision space's integer cells) never reaches the physics
// library: the object, its body and its geom keep the pose they had. So
// does a friction the contacts' solver cannot use.
TEST_F(ObjectTest, PosesAndFrictionsTheWorldCannotTakeLeaveTheObjectAsItWas) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    CPhysicObject* crate = Make(kShapeBox, {10, 10, 10}, {});
    CPhysicObject* post = Make(kShapeBox, {10, 10, 10}, {}, [](CPhysicObject& o) { o.EnableDynamic(0); });
    const math::Matrix placed = math::MatrixTranslation(7, 8, 9);
    for (CPhysicObject* o : {crate, post})
        o->SetTransform(placed, 1, 1, 1, 1);
    math::Matrix rotated = math::MatrixRotationZ(1.0f);
    rotated[0][0] = kNaN;
    // Finite rotations without three independent axes: the physics library
    // cannot make a frame of them and ends the program.
    math::Matrix flat = math::MatrixScaling(1, 1, 0);
    math::Matrix twoAlike = math::MatrixIdentity();
    twoAlike[1][0] = 1;
    twoAlike[1][1] = 0;
    const math::Matrix poses[] = {math::MatrixTranslation(kNaN, 0, 0),
                                  math::MatrixTranslation(0, -kInf, 0),
                                  math::MatrixTranslation(0, 0, 1e30f),
                                  math::MatrixTranslation(3e8f, 0, 0),
                                  rotated,
                                  flat,
                                  twoAlike,
                                  math::MatrixScaling(0, 0, 0)};
    for (const math::Matrix& pose : poses) {
        for (CPhysicObject* o : {crate, post}) {
            o->SetTransform(pose, 1, 1, 1, 1);
            EXPECT_EQ(o->m_World[3][0], 7);
            EXPECT_EQ(o->m_Local[3][1], 8);
        }
        ExpectVec(BodyPosition(crate), 7, 8, 9);
        EXPECT_DOUBLE_EQ(dBodyGetQuaternion(crate->m_Body)[0], 1);
        EXPECT_DOUBLE_EQ(dGeomGetPosition(post->m_Geom)[2], 9);
    }
    crate->SetFriction(0.5f);
    for (float friction : {-1.0f, kNaN, kInf})
        crate->SetFriction(friction);
    EXPECT_EQ(crate->m_fFriction, 0.5f);
}

TEST_F(ObjectTest, FrameObjectsDriveTheirFrameAndWriteTheMeshExtent) {
    SPhysicFrame& frame = mesh_.AddFrame("chassis");
    const std::vector<float> corners = BoxCorners({40, 20, 10});
    for (int i = 0; i < 8; ++i)
        frame.points.push_back({corners[3 * i], corners[3 * i + 1], corners[3 * i + 2]});
    CPhysicObject object;
    object.Init(&host_, &mesh_, &frame, kShapeBox, PhysicFlags::kWriteExtent | PhysicFlags::kMinMax);
    frame.physicObject = &object;
    object.CreateFromFrame(nullptr);
    ExpectVec(mesh_.extent, 40, 20, 10);
    EXPECT_EQ(mesh_.dynamic, 1);
    frame.combined = math::MatrixTranslation(0, 0, 500);
    physic_.ResetMeshObjects(&mesh_);
    ExpectVec(BodyPosition(&object), 0, 0, 500);
    Steps(3);
    EXPECT_LT(frame.combined[3][2], 500);
    EXPECT_FLOAT_EQ(frame.combined[3][2], BodyPosition(&object).z);
    object.Destroy();
}

TEST_F(ObjectTest, AnObjectThatDoesNotWriteTheExtentLeavesTheMeshNone) {
    // A mesh that had an extent (a gate mesh reloaded as scenery, say) loses
    // it when its next object is made without the extent flag.
    mesh_.extent = {40, 20, 10};
    SPhysicFrame& frame = mesh_.AddFrame("rock");
    const std::vector<float> corners = BoxCorners({6, 6, 6});
    for (int i = 0; i < 8; ++i)
        frame.points.push_back({corners[3 * i], corners[3 * i + 1], corners[3 * i + 2]});
    CPhysicObject object;
    object.Init(&host_, &mesh_, &frame, kShapeBox, PhysicFlags::kMinMax);
    frame.physicObject = &object;
    object.CreateFromFrame(nullptr);
    ExpectVec(mesh_.extent, 0, 0, 0);
    object.Destroy();
}

TEST_F(ObjectTest, PositionRingHoldsTheLastFiftySteps) {
    CPhysicObject* box = Box({0, 0, 1000});
    box->ResetHistory();
    float v[3];
    box->GetVelocity(v, 1);
    EXPECT_EQ(v[2], 0);

    std::vector<float> heights;
    for (int i = 0; i < 60; ++i) {
        physic_.Step(0.01f);
        heights.push_back(BodyPosition(box).z);
    }
    float past[3];
    for (int n : {1, 10, 49}) {
        box->GetPastPosition(past, n);
        EXPECT_FLOAT_EQ(past[2], heights[heights.size() - 1 - n]) << n;
    }
    box->GetVelocity(v, 1);
    EXPECT_NEAR(v[2], (heights[59] - heights[58]) / 0.01f, 1e-2);
    // Out-of-range spans are clamped instead of reading outside the ring.
    box->GetVelocity(v, 0);
    EXPECT_NEAR(v[2], (heights[59] - heights[58]) / 0.01f, 1e-2);
    box->GetPastPosition(past, 80);
    EXPECT_FLOAT_EQ(past[2], heights[59 - 49]);
}

TEST(DebugMeshes, CountsAndNormals) {
    const SDebugMesh capsule = CreateCapsuleMesh(10, 30, 20);
    EXPECT_EQ(capsule.FaceCount(), 440);
    EXPECT_EQ(capsule.vertices.size(), 462u);
    const SDebugMesh cone = CreateConeMesh(10, 20, 20);
    EXPECT_EQ(cone.FaceCount(), 40);
    EXPECT_EQ(cone.vertices.size(), 84u);
    EXPECT_FLOAT_EQ(cone.vertices[0].normal.x, 2);  // cos 0 x height / radius
    EXPECT_FLOAT_EQ(cone.vertices[0].normal.z, 0.5f);
    EXPECT_FLOAT_EQ(cone.vertices.back().normal.z, -1);
    for (const SDebugVertex& v : capsule.vertices) {
        EXPECT_NEAR(math::Vec3Length(v.normal), 1, 1e-5);
        EXPECT_LE(std::fabs(v.position.z), 25.001f);
    }
    EXPECT_EQ(CreateBoxMesh({1, 2, 3}).FaceCount(), 12);
    EXPECT_EQ(CreateSphereMesh(1, 20, 10).FaceCount(), 360);
}

}  // namespace
