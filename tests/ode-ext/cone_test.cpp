#include <gtest/gtest.h>
#include <ode/ode.h>

#include <cmath>
#include <vector>

#include "ode-ext/cone.h"
#include "ode-ext/geomclasses.h"
#include "ode-ext/odelibrary.h"
#include "tests/ode-ext/geomtest.h"

namespace {

using geomtest::Collide;
using geomtest::Contacts;
using geomtest::ExpectVec;
using geomtest::Geom;

constexpr double kTol = 1e-9;

// A cone of radius 2 and length 4 at the origin, standing on its base.
Geom StandardCone() {
    return Geom(dCreateCone(nullptr, 2, 4));
}

TEST(ConeClass, IsARuntimeUserClassWithItsOwnData) {
    Geom cone = StandardCone();
    EXPECT_GE(odeext::ConeClass(), static_cast<int>(dFirstUserClass));
    EXPECT_EQ(dGeomGetClass(cone.get()), odeext::ConeClass());
    EXPECT_EQ(odeext::GeomClassOf(odeext::GeomKind::Cone), odeext::ConeClass());
    EXPECT_FALSE(odeext::IsTerrainClass(odeext::ConeClass()));
    dReal r = 0, l = 0;
    dGeomConeGetParams(cone.get(), &r, &l);
    EXPECT_EQ(r, 2);
    EXPECT_EQ(l, 4);
}

TEST(ConeClass, BoundsFollowPoseAndNewParameters) {
    dSpaceID space = dSimpleSpaceCreate(nullptr);
    dGeomID cone = dCreateCone(space, 1, 2);
    dMatrix3 R;
    dRFromAxisAndAngle(R, 0, 1, 0, M_PI / 2);  // local z along world x
    dGeomSetRotation(cone, R);
    dGeomSetPosition(cone, 10, 0, 0);
    dReal box[6];
    dGeomGetAABB(cone, box);
    const double expected[6] = {10 - 3, 10 + 3, -1, 1, -1, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(box[i], expected[i], 1e-9) << i;

    // The new size must reach the cached bounds without any other move.
    dGeomConeSetParams(cone, 2, 5);
    dGeomGetAABB(cone, box);
    EXPECT_NEAR(box[1], 10 + 7, 1e-9);
    EXPECT_NEAR(box[3], 2, 1e-9);
    dSpaceDestroy(space);
}

TEST(ConeClass, SurvivesTheLibraryBeingClosedByAScene) {
    Geom cone = StandardCone();
    dInitODE2(0);
    dCloseODE();
    Geom ray(dCreateRay(nullptr, 10));
    dGeomRaySet(ray.get(), 0, 0, -5, 0, 0, 1);
    EXPECT_EQ(Collide(ray.get(), cone.get()).count, 1);
}

TEST(ConeClass, RegistryKeepsTheFirstColliderOfAPair) {
    const int cone = odeext::ConeClass();
    auto fake = [](dGeomID, dGeomID, int, dContactGeom*, int) { return 0; };
    EXPECT_FALSE(odeext::SetPairCollider(dRayClass, cone, fake));            // already set
    EXPECT_FALSE(odeext::SetPairCollider(cone, dGeomTransformClass, fake));  // library's
    EXPECT_FALSE(odeext::SetPairCollider(dSphereClass, dBoxClass, fake));    // library's
    // The ray-cone collider still answers.
    Geom c = StandardCone();
    Geom ray(dCreateRay(nullptr, 10));
    dGeomRaySet(ray.get(), 0, 0, -5, 0, 0, 1);
    EXPECT_EQ(Collide(ray.get(), c.get()).count, 1);
}

TEST(ConeClass, TerrainCollidersReplaceThePlaceholdersOfTheirSlots) {
    static int calls = 0;
    auto collider = [](dGeomID, dGeomID, int, dContactGeom* c, int) {
        ++calls;
        c->depth = 1;
        return 1;
    };
    odeext::InitLibrary();
    const auto kind = odeext::GeomKind::Terrain;
    const int terrain = odeext::GeomClassOf(kind);
    ASSERT_GE(terrain, static_cast<int>(dFirstUserClass));
    Geom ground(dCreateGeom(terrain));
    Geom sphere(dCreateSphere(nullptr, 1));
    Geom capsule(dCreateCapsule(nullptr, 1, 1));
    Geom cone = StandardCone();
    // Placeholders: the pairs exist but give nothing.
    EXPECT_EQ(Collide(ground.get(), sphere.get()).count, 0);
    EXPECT_EQ(Collide(cone.get(), ground.get()).count, 0);

    EXPECT_TRUE(odeext::SetTerrainCollider(kind, dSphereClass, collider));
    EXPECT_TRUE(odeext::SetTerrainCollider(kind, odeext::ConeClass(), collider));
    EXPECT_EQ(Collide(ground.get(), sphere.get()).count, 1);
    EXPECT_EQ(Collide(cone.get(), ground.get()).count, 1);  // reversed pair
    EXPECT_EQ(Collide(ground.get(), capsule.get()).count, 0);
    EXPECT_EQ(calls, 2);

    // Pairs without a slot, and kinds that are no terrain, are refused.
    const int track = odeext::GeomClassOf(odeext::GeomKind::TerrainTrackAndPerimeter);
    EXPECT_FALSE(odeext::SetTerrainCollider(kind, dPlaneClass, collider));
    EXPECT_FALSE(odeext::SetTerrainCollider(kind, dTriMeshClass, collider));
    EXPECT_FALSE(odeext::SetTerrainCollider(kind, track, collider));
    EXPECT_FALSE(odeext::SetTerrainCollider(odeext::GeomKind::Cone, dSphereClass, collider));

    // Null puts the placeholder back.
    EXPECT_TRUE(odeext::SetTerrainCollider(kind, dSphereClass, nullptr));
    EXPECT_TRUE(odeext::SetTerrainCollider(kind, odeext::ConeClass(), nullptr));
    EXPECT_EQ(Collide(ground.get(), sphere.get()).count, 0);
    EXPECT_EQ(calls, 2);
}

TEST(ConePlane, UprightConeTouchesWithTwoBasePoints) {
    Geom cone = StandardCone();
    Geom plane(dCreatePlane(nullptr, 0, 0, 1, 0));
    dGeomSetPosition(cone.get(), 0, 0, -0.01);
    const Contacts hit = Collide(cone.get(), plane.get());
    ASSERT_EQ(hit.count, 2);
    for (int i = 0; i < 2; ++i) {
        const dContactGeom& c = hit.c[i];
        EXPECT_NEAR(c.depth, 0.01, kTol);
        ExpectVec(c.normal, 0, 0, 1);
        EXPECT_NEAR(std::hypot(c.pos[0], c.pos[1]), 2, kTol);
        EXPECT_NEAR(c.pos[2], -0.01, kTol);
        EXPECT_EQ(c.g1, cone.get());
        EXPECT_EQ(c.g2, plane.get());
    }
    // Opposite rim points.
    EXPECT_NEAR(hit.c[0].pos[0] + hit.c[1].pos[0], 0, kTol);
    EXPECT_NEAR(hit.c[0].pos[1] + hit.c[1].pos[1], 0, kTol);

    EXPECT_EQ(Collide(cone.get(), plane.get(), 1).count, 1);
    const Contacts reversed = Collide(plane.get(), cone.get());
    ASSERT_EQ(reversed.count, 2);
    ExpectVec(reversed.c[0].normal, 0, 0, -1);
    EXPECT_EQ(reversed.c[0].g1, plane.get());
}

TEST(ConePlane, TestsApexThenRimPointsInTheAxisPlane) {
    struct Case {
        const char* name;
        double angleAboutY;
        double z;
        int contacts;
        double firstDepth;
    };
    // Cone r 2, length 4, turned about y (pi / 2 lays it on its side).
    const Case cases[] = {
        {"upright, above the plane", 0, 0.01, 0, 0},
        {"apex down, apex just above", M_PI, 4.01, 0, 0},
        {"apex down, apex 0.5 deep", M_PI, 3.5, 1, 0.5},
        {"on its side, lowest rim point 0.1 deep", M_PI / 2, 1.9, 1, 0.1},
        {"tilted, apex and one rim point deep", M_PI * 0.75, 1.0, 2, 4 / std::sqrt(2.0) - 1},
    };
    Geom plane(dCreatePlane(nullptr, 0, 0, 1, 0));
    for (const Case& k : cases) {
        Geom cone = StandardCone();
        dMatrix3 R;
        dRFromAxisAndAngle(R, 0, 1, 0, k.angleAboutY);
        dGeomSetRotation(cone.get(), R);
        dGeomSetPosition(cone.get(), 0, 0, k.z);
        const Contacts hit = Collide(cone.get(), plane.get());
        EXPECT_EQ(hit.count, k.contacts) << k.name;
        if (hit.count > 0) {
            EXPECT_NEAR(hit.c[0].depth, k.firstDepth, 1e-9) << k.name;
        }
    }
}

TEST(ConePlane, AxisExactlyParallelToThePlaneFindsTheLowestRimPoint) {
    Geom plane(dCreatePlane(nullptr, 0, 0, 1, 0));
    Geom cone = StandardCone();
    const dMatrix3 R = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0};  // local z exactly along world x
    dGeomSetRotation(cone.get(), R);
    dGeomSetPosition(cone.get(), 0, 0, 1.9);
    const Contacts hit = Collide(cone.get(), plane.get());
    ASSERT_EQ(hit.count, 1);
    ExpectVec(hit.c[0].pos, 0, 0, -0.1);
    EXPECT_NEAR(hit.c[0].depth, 0.1, 1e-9);
}

TEST(RayCone, HitsMantleAndBaseWithOutwardNormals) {
    Geom cone = StandardCone();  // r 2, h 4, k = 1/4
    struct Case {
        const char* name;
        double start[3], dir[3], length;
        int hits;
        double pos[3], normal[3], depth;
    };
    const double n = std::sqrt(1.0 + 0.25);  // |(-1, 0, k h / 2)|
    const Case cases[] = {
        {"horizontal at half height", {-10, 0, 2}, {1, 0, 0}, 20, 1, {-1, 0, 2}, {-1 / n, 0, 0.5 / n}, 9},
        {"from below along the axis", {0, 0, -5}, {0, 0, 1}, 10, 1, {0, 0, 0}, {0, 0, -1}, 5},
        {"stops short", {-10, 0, 2}, {1, 0, 0}, 8.9, 0, {}, {}, 0},
        {"passes above the apex", {-10, 0, 5}, {1, 0, 0}, 20, 0, {}, {}, 0},
        {"through the lower nappe", {-10, 0, 6}, {1, 0, 0}, 20, 0, {}, {}, 0},
        {"starts inside", {0, 0, 1}, {1, 0, 0}, 10, 1, {1.5, 0, 1}, {1 / n, 0, 0.5 / n}, 1.5},
        {"slants in through the base", {0, 0, -1}, {0.6, 0, 0.8}, 10, 1, {0.75, 0, 0}, {0, 0, -1}, 1.25},
    };
    for (const Case& k : cases) {
        Geom ray(dCreateRay(nullptr, k.length));
        dGeomRaySet(ray.get(), k.start[0], k.start[1], k.start[2], k.dir[0], k.dir[1], k.dir[2]);
        const Contacts hit = Collide(ray.get(), cone.get());
        ASSERT_EQ(hit.count, k.hits) << k.name;
        if (!k.hits) continue;
        SCOPED_TRACE(k.name);
        ExpectVec(hit.c[0].pos, k.pos[0], k.pos[1], k.pos[2]);
        ExpectVec(hit.c[0].normal, k.normal[0], k.normal[1], k.normal[2]);
        EXPECT_NEAR(hit.c[0].depth, k.depth, 1e-9);
        EXPECT_EQ(hit.c[0].g1, ray.get());
        EXPECT_EQ(hit.c[0].g2, cone.get());
    }
}

TEST(RayCone, WorksInTheConesFrameAndInReverse) {
    Geom cone = StandardCone();
    dMatrix3 R;
    dRFromAxisAndAngle(R, 0, 1, 0, M_PI / 2);  // local z along world x
    dGeomSetRotation(cone.get(), R);
    dGeomSetPosition(cone.get(), 5, 0, 0);
    Geom ray(dCreateRay(nullptr, 20));
    dGeomRaySet(ray.get(), 7, -10, 0, 0, 1, 0);  // across the axis at half length
    const Contacts hit = Collide(ray.get(), cone.get());
    ASSERT_EQ(hit.count, 1);
    const double n = std::sqrt(1.25);
    ExpectVec(hit.c[0].pos, 7, -1, 0);
    ExpectVec(hit.c[0].normal, 0.5 / n, -1 / n, 0);

    const Contacts reversed = Collide(cone.get(), ray.get());
    ASSERT_EQ(reversed.count, 1);
    ExpectVec(reversed.c[0].normal, -0.5 / n, 1 / n, 0);
    EXPECT_EQ(reversed.c[0].g1, cone.get());
}

TEST(ConePointDepth, InsideOnTheSurfaceAndOutside) {
    Geom cone = StandardCone();  // r 2, length 4
    dGeomSetPosition(cone.get(), 10, 0, 0);
    struct Case {
        double x, y, z, depth;
    };
    const Case cases[] = {
        {10, 0, 0, 0},         // base centre
        {10, 0, 2, 1},         // middle of the axis: min(2, r / 2, 2)
        {11, 0, 2, 0},         // on the mantle
        {10, 0, 4, 0},         // apex
        {10, 0, 5, -1},        // above the apex
        {10, 0, -1, -1},       // below the base
        {13, 0, 1, -1.5},      // beside the cone
        {10, 0.5, 1.5, 0.75},  // off the axis: the mantle is nearest
    };
    for (const Case& k : cases)
        EXPECT_NEAR(dGeomConePointDepth(cone.get(), k.x, k.y, k.z), k.depth, 1e-9)
            << k.x << " " << k.y << " " << k.z;
}

// Cone against a sphere, box or mesh collides like a sphere of its radius at
// its base centre; the contacts name the cone.
TEST(ConeStandIn, CollidesLikeTheSphereAtItsBase) {
    static const float vertices[] = {-10, -10, 0, 10, -10, 0, 0, 10, 0};
    static const dTriIndex indices[] = {0, 1, 2};
    dTriMeshDataID data = dGeomTriMeshDataCreate();
    dGeomTriMeshDataBuildSingle(data, vertices, 3 * sizeof(float), 3, indices, 3, 3 * sizeof(dTriIndex));

    Geom sphereOther(dCreateSphere(nullptr, 1));
    dGeomSetPosition(sphereOther.get(), 2.5, 0, 0.5);
    Geom box(dCreateBox(nullptr, 2, 2, 2));
    dGeomSetPosition(box.get(), 0, 0, 4);
    Geom mesh(dCreateTriMesh(nullptr, data, nullptr, nullptr, nullptr));
    const dGeomID others[] = {sphereOther.get(), box.get(), mesh.get()};

    Geom cone = StandardCone();
    dGeomSetPosition(cone.get(), 0, 0, 1.5);
    Geom standIn(dCreateSphere(nullptr, 2));
    dGeomSetPosition(standIn.get(), 0, 0, 1.5);
    for (dGeomID other : others) {
        const Contacts viaCone = Collide(cone.get(), other);
        const Contacts viaSphere = Collide(standIn.get(), other);
        ASSERT_GT(viaSphere.count, 0);
        ASSERT_EQ(viaCone.count, viaSphere.count);
        for (int i = 0; i < viaCone.count; ++i) {
            ExpectVec(viaCone.c[i].normal, viaSphere.c[i].normal[0], viaSphere.c[i].normal[1],
                      viaSphere.c[i].normal[2]);
            EXPECT_NEAR(viaCone.c[i].depth, viaSphere.c[i].depth, 1e-9);
            EXPECT_EQ(viaCone.c[i].g1, cone.get());
            EXPECT_EQ(viaCone.c[i].g2, other);
        }
    }
    // The mesh is below the sphere: the cone is pushed up.
    const Contacts onMesh = Collide(cone.get(), mesh.get());
    ASSERT_GT(onMesh.count, 0);
    EXPECT_GT(onMesh.c[0].normal[2], 0.9);
    mesh.reset();
    dGeomTriMeshDataDestroy(data);
}

TEST(ConeStandIn, ConeAgainstConeUsesTwoSpheres) {
    Geom a = StandardCone();
    Geom b = StandardCone();
    dGeomSetPosition(b.get(), 3, 0, 0);
    const Contacts hit = Collide(a.get(), b.get());
    ASSERT_EQ(hit.count, 1);
    EXPECT_NEAR(hit.c[0].depth, 1, 1e-9);
    EXPECT_EQ(hit.c[0].g1, a.get());
    EXPECT_EQ(hit.c[0].g2, b.get());
    ExpectVec(hit.c[0].normal, -1, 0, 0);  // pushes a away from b, like sphere-sphere
    dGeomSetPosition(b.get(), 4.5, 0, 0);
    EXPECT_EQ(Collide(a.get(), b.get()).count, 0);
}

TEST(ConePairs, PairsWithoutColliderGiveNothing) {
    Geom cone = StandardCone();
    Geom capsule(dCreateCapsule(nullptr, 1, 2));
    Geom cylinder(dCreateCylinder(nullptr, 1, 2));
    for (dGeomID other : {capsule.get(), cylinder.get()}) {
        dGeomSetPosition(other, 0, 0, 1);  // well inside the cone
        EXPECT_EQ(Collide(cone.get(), other).count, 0);
        EXPECT_EQ(Collide(other, cone.get()).count, 0);
    }
}

// Merged objects put their geoms into geometry transforms, which this
// library version marks deprecated.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
TEST(ConePairs, ConeInsideAGeomTransformCollidesAtItsWorldPose) {
    dWorldID world = dWorldCreate();
    dBodyID body = dBodyCreate(world);
    dBodySetPosition(body, 0, 0, 10);
    dGeomID transform = dCreateGeomTransform(nullptr);
    dGeomTransformSetCleanup(transform, 1);
    dGeomID cone = dCreateCone(nullptr, 2, 4);
    dGeomSetPosition(cone, 0, 0, -10.01);  // relative to the body: world z = -0.01
    dGeomTransformSetGeom(transform, cone);
    dGeomSetBody(transform, body);
    Geom plane(dCreatePlane(nullptr, 0, 0, 1, 0));
    const Contacts hit = Collide(transform, plane.get());
    ASSERT_EQ(hit.count, 2);
    EXPECT_NEAR(hit.c[0].depth, 0.01, 1e-9);
    EXPECT_EQ(hit.c[0].g1, cone);
    dGeomDestroy(transform);
    dWorldDestroy(world);
}
#pragma GCC diagnostic pop

}  // namespace
