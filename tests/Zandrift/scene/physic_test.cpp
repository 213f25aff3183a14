#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "ode-ext/geomclasses.h"
#include "ode-ext/odelibrary.h"
#include "ode-ext/terrain.h"
#include "physics_fixture.h"
#include "platform/core/messages.h"

namespace {

// A stand-in terrain: its collider hands back whatever contacts the test
// puts here, so the contact rules can be fed any set of contacts.
struct FakeContact {
    double normal[3];
    double depth;
};
std::vector<FakeContact> g_terrainContacts;

int FakeTerrainCollider(dGeomID terrain, dGeomID other, int flags, dContactGeom* out, int skip) {
    const int room = flags & 0xffff;
    int n = 0;
    for (const FakeContact& c : g_terrainContacts) {
        if (n >= room) break;
        auto* g = reinterpret_cast<dContactGeom*>(reinterpret_cast<char*>(out) + n * skip);
        for (int k = 0; k < 3; ++k) {
            g->pos[k] = 0;
            g->normal[k] = c.normal[k];
        }
        g->depth = c.depth;
        g->g1 = terrain;
        g->g2 = other;
        ++n;
    }
    return n;
}

int TerrainClass() {
    static const int terrain = [] {
        odeext::InitLibrary();
        odeext::SetTerrainCollider(odeext::GeomKind::Terrain, dBoxClass, &FakeTerrainCollider);
        return odeext::GeomClassOf(odeext::GeomKind::Terrain);
    }();
    return terrain;
}

class WorldTest : public PhysicsTest {
protected:
    WorldTest() {
        g_terrainContacts = {{{0, 0, 1}, 1}};
        terrain_ = dCreateGeom(TerrainClass());
    }
    ~WorldTest() override { dGeomDestroy(terrain_); }

    dGeomID terrain_;
    SPairContacts pair_;
};

TEST_F(WorldTest, FirstStepAdvancesNothingThenOneStepPerCall) {
    CPhysicObject* box = Box({0, 0, 1000});
    physic_.Step(0.01f);
    EXPECT_EQ(BodyPosition(box).z, 1000);
    EXPECT_EQ(dBodyGetLinearVel(box->m_Body)[2], 0);
    for (int n = 1; n <= 3; ++n) {
        physic_.Step(0.01f);
        EXPECT_NEAR(dBodyGetLinearVel(box->m_Body)[2], -9.81 * n, 1e-9) << n;
    }
    // The world matrix and the ring follow the body.
    EXPECT_FLOAT_EQ(box->GetMatrix()[3][2], BodyPosition(box).z);
    float past[3];
    box->GetPastPosition(past, 1);
    EXPECT_GT(past[2], BodyPosition(box).z);
}

TEST_F(WorldTest, VelocitiesAreClampedBeforeTheStep) {
    CPhysicObject* box = Box({0, 0, 0});
    dWorldSetGravity(physic_.GetWorld(), 0, 0, 0);
    dBodySetLinearVel(box->m_Body, 9000, -12000, 100);
    dBodySetAngularVel(box->m_Body, 0, -250, 0);
    physic_.Step(0.01f);
    const dReal* v = dBodyGetLinearVel(box->m_Body);
    EXPECT_EQ(v[0], 8000);
    EXPECT_EQ(v[1], -8000);
    EXPECT_EQ(v[2], 100);
    EXPECT_EQ(dBodyGetAngularVel(box->m_Body)[1], -200);
}

TEST_F(WorldTest, BoxOnAPlaneSettlesAndFallsAsleep) {
    Ground();
    CPhysicObject* box = Box({0, 0, 30});
    int steps = 0;
    while (dBodyIsEnabled(box->m_Body) && steps < 1000) {
        physic_.Step(0.01f);
        ++steps;
    }
    EXPECT_FALSE(dBodyIsEnabled(box->m_Body)) << "still awake after " << steps << " steps";
    EXPECT_GE(steps, 100);  // at least the auto-disable steps
    EXPECT_NEAR(BodyPosition(box).z, 10, 0.5);
}

TEST_F(WorldTest, ContactRulesDecideWhichPairsGetJoints) {
    // Static against static never gets contacts.
    CPhysicObject* wall =
        Make(kShapeBox, {20, 20, 20}, {0, 0, 0}, [](CPhysicObject& o) { o.EnableDynamic(0); });
    CPhysicObject* post =
        Make(kShapeBox, {20, 20, 20}, {5, 0, 0}, [](CPhysicObject& o) { o.EnableDynamic(0); });
    EXPECT_EQ(wall->m_Body, nullptr);
    EXPECT_EQ(physic_.PrepareContacts(wall->m_Geom, post->m_Geom, pair_), 0);

    // Bodies joined by a hinge only collide when one of them collides always.
    CPhysicObject* a = Box({100, 0, 0});
    CPhysicObject* b = Box({105, 0, 0});
    dJointID hinge = dJointCreateHinge(physic_.GetWorld(), nullptr);
    dJointAttach(hinge, a->m_Body, b->m_Body);
    EXPECT_EQ(physic_.PrepareContacts(a->m_Geom, b->m_Geom, pair_), 0);
    b->EnableCollisionAlways(1);
    EXPECT_GT(physic_.PrepareContacts(a->m_Geom, b->m_Geom, pair_), 0);

    // An object without the terrain flag passes through the terrain.
    CPhysicObject* ghost =
        Make(kShapeBox, {20, 20, 20}, {0, 0, 0}, [](CPhysicObject& o) { o.EnableCollisionWithTerrain(0); });
    EXPECT_EQ(physic_.PrepareContacts(terrain_, ghost->m_Geom, pair_), 0);
    EXPECT_EQ(ghost->m_bTerrainContact, 0);
    CPhysicObject* rider = Box({0, 0, 0});
    EXPECT_EQ(physic_.PrepareContacts(terrain_, rider->m_Geom, pair_), 1);
    EXPECT_EQ(rider->m_bTerrainContact, 1);
    EXPECT_EQ(rider->m_bInContact, 1);
    EXPECT_EQ(rider->m_pContactPartner, nullptr);
    EXPECT_EQ(pair_.body1, nullptr);
    EXPECT_EQ(pair_.body2, rider->m_Body);
}

TEST_F(WorldTest, SurfaceAndFrictionOfAContact) {
    struct Case {
        float f1, f2;  // 0: left unset
        double mu;
    };
    const Case cases[] = {{1, 3, 2}, {1, 0, FLT_MAX}, {0, 0, FLT_MAX}, {0.5f, 0.5f, 0.5}};
    float x = 0;
    for (const Case& c : cases) {
        CPhysicObject* a = Box({x, 0, 0});
        CPhysicObject* b = Box({x + 5, 0, 0});
        x += 200;
        if (c.f1) a->SetFriction(c.f1);
        if (c.f2) b->SetFriction(c.f2);
        ASSERT_GT(physic_.PrepareContacts(a->m_Geom, b->m_Geom, pair_), 0);
        const dSurfaceParameters& s = pair_.contact[0].surface;
        EXPECT_EQ(s.mu, c.mu) << c.f1 << " " << c.f2;
        EXPECT_EQ(s.mode, dContactBounce | dContactApprox1_1 | dContactApprox1_2);
        EXPECT_DOUBLE_EQ(s.bounce, 0.1);
        EXPECT_DOUBLE_EQ(s.bounce_vel, 1.0);
        EXPECT_EQ(a->m_pContactPartner, b);
        EXPECT_EQ(b->m_pContactPartner, a);
    }
    // One object against the terrain takes its own friction.
    CPhysicObject* wheel = Box({0, 0, 0});
    wheel->SetFriction(0.5f);
    ASSERT_EQ(physic_.PrepareContacts(terrain_, wheel->m_Geom, pair_), 1);
    EXPECT_DOUBLE_EQ(pair_.contact[0].surface.mu, 0.5);
}

// An unset friction grips a sliding box only while it presses on the ground:
// a box leaving the plane keeps its sliding and rising speeds.
TEST_F(WorldTest, UnsetFrictionLetsABodyLeaveTheGroundFreely) {
    dWorldSetGravity(physic_.GetWorld(), 0, 0, 0);
    Ground();
    CPhysicObject* box = Box({0, 0, 9.9f});
    dBodySetLinearVel(box->m_Body, 100, 0, 50);
    Steps(3);
    const dReal* v = dBodyGetLinearVel(box->m_Body);
    EXPECT_NEAR(v[0], 100, 1e-6);
    EXPECT_NEAR(v[1], 0, 1e-6);
    EXPECT_NEAR(v[2], 50, 1e-6);
    // Resting on the ground under gravity, a sliding box is held.
    dWorldSetGravity(physic_.GetWorld(), 0, 0, -981);
    CPhysicObject* resting = Box({100, 0, 9.9f});
    dBodySetLinearVel(resting->m_Body, 100, 0, 0);
    Steps(10);
    EXPECT_LT(std::fabs(dBodyGetLinearVel(resting->m_Body)[0]), 10);
}

TEST_F(WorldTest, OneSidedContactsPushOnlyTheirOwnBodyThroughItsCentre) {
    CPhysicObject* camera =
        Make(kShapeSphere, {10, 0, 0}, {0, 0, 3}, [](CPhysicObject& o) { o.EnableOneSidedContact(1); });
    CPhysicObject* box = Box({0, 0, -10});
    ASSERT_GT(physic_.PrepareContacts(camera->m_Geom, box->m_Geom, pair_), 0);
    EXPECT_EQ(pair_.body1, camera->m_Body);
    EXPECT_EQ(pair_.body2, nullptr);
    const dContact& c = pair_.contact[0];
    EXPECT_EQ(c.surface.mode, dContactBounce);
    EXPECT_EQ(c.surface.mu, 0);
    EXPECT_DOUBLE_EQ(c.geom.pos[2], 3);
    // It acts on nothing: the box it touches is not in contact, it is.
    EXPECT_EQ(box->m_bInContact, 0);
    EXPECT_EQ(camera->m_bInContact, 1);
    // The other way round the first body is left out.
    ASSERT_GT(physic_.PrepareContacts(box->m_Geom, camera->m_Geom, pair_), 0);
    EXPECT_EQ(pair_.body1, nullptr);
    EXPECT_EQ(pair_.body2, camera->m_Body);
    EXPECT_EQ(box->m_bInContact, 0);
}

TEST_F(WorldTest, WithoutObjectCollisionsOnlyTerrainAndMeshContactsRemain) {
    physic_.m_bObjectCollisions = 0;
    CPhysicObject* a = Box({0, 0, 0});
    CPhysicObject* b = Box({5, 0, 0});
    EXPECT_EQ(physic_.PrepareContacts(a->m_Geom, b->m_Geom, pair_), 0);
    EXPECT_EQ(a->m_bInContact, 0);
    EXPECT_EQ(b->m_bInContact, 0);
    EXPECT_EQ(physic_.PrepareContacts(terrain_, a->m_Geom, pair_), 1);

    // A static triangle-mesh floor under the box still holds it.
    const float points[] = {-100, -100, -10, 100, -100, -10, 100, 100, -10, -100, 100, -10};
    const std::uint16_t triangles[] = {0, 1, 2, 0, 2, 3};
    CPhysicObject floor;
    floor.Init(&host_, nullptr, nullptr, kShapeTriMesh, PhysicFlags::kMinMax);
    floor.EnableDynamic(0);
    floor.Create(nullptr, points, 4, triangles, nullptr, 6);
    EXPECT_GT(physic_.PrepareContacts(floor.m_Geom, a->m_Geom, pair_), 0);
}

TEST_F(WorldTest, OpposingNormalsShortenTheListFromItsEnd) {
    struct Case {
        std::vector<FakeContact> contacts;
        int kept;
    };
    const FakeContact up{{0, 0, 1}, 1}, down{{0, 0, -1}, 1}, side{{1, 0, 0}, 1};
    const Case cases[] = {
        {{up, up, up, up}, 4},     {{up, down}, 2},  // neighbours are not compared
        {{up, side, down}, 2},                       // opposes the contact two places before it
        {{up, down, up, down}, 3},                   // only the last opposes a contact two places back
        {{side, up, side, up}, 4},
    };
    CPhysicObject* box = Box({0, 0, 0});
    for (const Case& c : cases) {
        g_terrainContacts = c.contacts;
        EXPECT_EQ(physic_.PrepareContacts(terrain_, box->m_Geom, pair_), c.kept) << c.contacts.size();
    }
}

TEST_F(WorldTest, ContactsWithoutFiniteGeometryAreDroppedBeforeTheSolverSeesThem) {
    const double nan = std::nan("");
    const FakeContact up{{0, 0, 1}, 1}, noDepth{{0, 0, 1}, nan}, endless{{0, 0, 1}, INFINITY},
        noNormal{{nan, 0, 1}, 1}, zeroNormal{{0, 0, 0}, 1};
    struct Case {
        const char* what;
        std::vector<FakeContact> contacts;
        int kept;
    };
    const Case cases[] = {
        {"a depth that is not a number beside a sound contact", {noDepth, up}, 1},
        {"every contact unsound", {noDepth, endless, noNormal, zeroNormal}, 0},
        {"sound contacts on either side", {up, noNormal, up}, 2},
    };
    CPhysicObject* box = Box({0, 0, 0});
    for (const Case& c : cases) {
        g_terrainContacts = c.contacts;
        box->ClearContacts();
        ASSERT_EQ(physic_.PrepareContacts(terrain_, box->m_Geom, pair_), c.kept) << c.what;
        for (int i = 0; i < c.kept; ++i)
            EXPECT_EQ(pair_.contact[i].geom.depth, 1) << c.what;
        // Nothing sound touched it: not even a terrain contact is reported.
        if (c.kept == 0) {
            EXPECT_FALSE(box->m_bTerrainContact) << c.what;
        }
    }
    // Stepping with only unsound contacts leaves the box's state finite
    // (the physics library would otherwise stop the program).
    g_terrainContacts = {noDepth, noNormal};
    for (int step = 0; step < 5; ++step)
        physic_.Step(0.01f);
    const dReal* p = dBodyGetPosition(box->m_Body);
    const dReal* q = dBodyGetQuaternion(box->m_Body);
    EXPECT_TRUE(std::isfinite(p[0] + p[1] + p[2] + q[0] + q[1] + q[2] + q[3]));
}

TEST_F(WorldTest, SummedPenetrationIsCappedAtTheDepthLimit) {
    CPhysicObject* box = Box({0, 0, 0});
    struct Case {
        double depth;  // each of four contacts along +z
        double expected;
    };
    for (const Case& c : {Case{5, 2.5}, Case{2, 2}}) {
        g_terrainContacts.assign(4, FakeContact{{0, 0, 1}, c.depth});
        ASSERT_EQ(physic_.PrepareContacts(terrain_, box->m_Geom, pair_), 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_DOUBLE_EQ(pair_.contact[i].geom.depth, c.expected) << c.depth;
    }
}

TEST_F(WorldTest, EmulatedJointsAreUpdatedByTheStep) {
    // A fixed-orientation joint against the world keeps a spinning body
    // upright: it only works when the step runs the joint update.
    dWorldSetGravity(physic_.GetWorld(), 0, 0, 0);
    CPhysicObject* box = Box({0, 0, 0});
    dJointID joint =
        physic_.GetJointEmulator()->Create(odeext::JointKind::FixedOrientation, physic_.GetJointGroup(0));
    dJointAttach(joint, box->m_Body, nullptr);
    dJointSetFixedOrientation(joint);
    dBodySetAngularVel(box->m_Body, 0, 0, 5);
    Steps(50);
    const dReal* q = dBodyGetQuaternion(box->m_Body);
    EXPECT_GT(std::fabs(q[0]), 0.999);
    physic_.EmptyJointGroup(0);
    EXPECT_EQ(physic_.GetJointEmulator()->EmulatedCount(), 0);
}

TEST_F(WorldTest, ObjectTableReusesFreedSlotsAndJointGroupsAreGuarded) {
    CPhysicObject* a = Box({0, 0, 0});
    CPhysicObject* b = Box({100, 0, 0});
    EXPECT_EQ(physic_.GetObjectCount(), 2);
    a->Destroy();
    EXPECT_EQ(physic_.GetObject(0), nullptr);
    CPhysicObject* c = Box({200, 0, 0});
    EXPECT_EQ(physic_.GetObject(0), c);
    EXPECT_EQ(physic_.GetObject(1), b);
    EXPECT_EQ(physic_.GetObjectCount(), 2);
    CPhysicObject d;
    EXPECT_EQ(physic_.AddObject(&d), 2);
    physic_.RemoveObject(&d);

    EXPECT_NE(physic_.GetJointGroup(7), nullptr);
    EXPECT_EQ(physic_.GetJointGroup(8), nullptr);
    EXPECT_EQ(physic_.GetJointGroup(-1), nullptr);
    physic_.EmptyJointGroup(8);  // nothing happens
}

// A destroyed object's body stays in the world with the joints that name
// it, but neither the body nor a contact partner of the last step leads
// back to the freed object.
TEST_F(WorldTest, ADestroyedObjectCannotBeReachedThroughItsBodyOrItsContactPartner) {
    CPhysicObject* a = Box({0, 0, 0});
    CPhysicObject* b = Box({0, 0, 15});  // overlapping a
    Steps(2);
    ASSERT_EQ(a->m_pContactPartner, b);
    dJointID ball = dJointCreateBall(physic_.GetWorld(), nullptr);
    dJointAttach(ball, a->m_Body, b->m_Body);
    ASSERT_EQ(dBodyGetData(b->m_Body), b);
    const dBodyID body = b->m_Body;
    b->Destroy();
    EXPECT_EQ(a->m_pContactPartner, nullptr);
    EXPECT_EQ(dBodyGetData(body), nullptr);
    EXPECT_EQ(dJointGetBody(ball, 1), body);
    Steps(10);
    EXPECT_TRUE(std::isfinite(BodyPosition(a).z));
}

TEST_F(WorldTest, DestroyingTheWorldFirstLeavesObjectsSafeAndTheNextSceneWorks) {
    CPhysicObject* box = Box({0, 0, 0});
    physic_.Destroy();
    EXPECT_EQ(box->m_Geom, nullptr);
    EXPECT_EQ(box->m_Body, nullptr);
    box->Destroy();  // nothing left to free
    physic_.Create(&host_);
    CPhysicObject* cone = Make(kShapeConeZ, {10, 0, 40}, {0, 0, 100});
    Ground();
    Steps(100);
    EXPECT_LT(BodyPosition(cone).z, 100);
}

// The world's settings stay where its solver works: gravity finite, CFM
// not negative, ERP from 0 to 1. A value outside is ignored, in both worlds.
TEST_F(PhysicsTest, WorldSettingsOutsideTheirRangesAreIgnored) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(physic_.SetGravity(-500));
    EXPECT_TRUE(physic_.SetCFM(1e-4f));
    EXPECT_TRUE(physic_.SetERP(0.5f));
    for (float gravity : {kNaN, kInf, -kInf})
        EXPECT_FALSE(physic_.SetGravity(gravity));
    for (float cfm : {-1e-9f, kNaN, kInf})
        EXPECT_FALSE(physic_.SetCFM(cfm));
    for (float erp : {56.0f, 1.01f, -0.1f, kNaN})
        EXPECT_FALSE(physic_.SetERP(erp));
    for (dWorldID world : {physic_.GetWorld(), physic_.GetCameraWorld()}) {
        dVector3 g;
        dWorldGetGravity(world, g);
        EXPECT_EQ(g[2], -500);
        EXPECT_FLOAT_EQ(static_cast<float>(dWorldGetCFM(world)), 1e-4f);
        EXPECT_FLOAT_EQ(static_cast<float>(dWorldGetERP(world)), 0.5f);
    }
}

// A world whose solver overshoots (an ERP of 56, set here past the
// program's own checks) throws a jointed pair apart within a few frames,
// until the collision space's bounds end the program. Each step is checked
// before the next collision: the physics stops with one message, every
// body is back where the last whole frame left it, at rest, and later
// frames change nothing until the world is made again.
TEST_F(PhysicsTest, AWorldThatFliesApartStopsBeforeCollisionSeesIt) {
    platform::MessageRecorder boxes;
    CPhysicObject* top = Box({0, 0, 500});
    CPhysicObject* bottom = Box({0, 0, 470}, 10);
    // The bottom box hangs from the world by a ball, the top one turns
    // about it on a hinge.
    dJointID ball = dJointCreateBall(physic_.GetWorld(), nullptr);
    dJointAttach(ball, bottom->m_Body, nullptr);
    dJointSetBallAnchor(ball, 0, 0, 470);
    dJointID hinge = dJointCreateHinge(physic_.GetWorld(), nullptr);
    dJointAttach(hinge, top->m_Body, bottom->m_Body);
    dJointSetHingeAnchor(hinge, 0, 0, 500);
    dJointSetHingeAxis(hinge, 1, 0, 0);
    dWorldSetERP(physic_.GetWorld(), 56);
    dWorldSetCFM(physic_.GetWorld(), 0);
    for (int frame = 0; frame < 1000 && !physic_.IsHalted(); ++frame)
        physic_.Step(0.05f);
    ASSERT_TRUE(physic_.IsHalted());
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].caption, "Physics");
    for (const CPhysicObject* o : {top, bottom}) {
        const math::Vec3 p = BodyPosition(o);
        EXPECT_FLOAT_EQ(p.x, o->GetMatrix()[3][0]);
        EXPECT_FLOAT_EQ(p.z, o->GetMatrix()[3][2]);
        EXPECT_LT(std::fabs(p.z), CPhysic::kMaxWorldCoordinate);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(dBodyGetLinearVel(o->m_Body)[k], 0);
            EXPECT_EQ(dBodyGetAngularVel(o->m_Body)[k], 0);
        }
    }
    const math::Vec3 kept = BodyPosition(top);
    Steps(10);
    EXPECT_EQ(BodyPosition(top).z, kept.z);
    EXPECT_EQ(boxes.Messages().size(), 1u);

    objects_.clear();
    physic_.Create(&host_);
    EXPECT_FALSE(physic_.IsHalted());
}

// A deleted object's body stays in the world while joints may name it, and
// steps on unseen: it is checked as well, and a wild one rests at the
// origin once the physics stops.
TEST_F(PhysicsTest, TheBodyOfADeletedObjectIsCheckedToo) {
    platform::MessageRecorder boxes;
    CPhysicObject* kept = Box({0, 0, 100});
    CPhysicObject* gone = Box({100, 0, 100});
    const dBodyID orphan = gone->m_Body;
    gone->Destroy();
    Steps(3);
    ASSERT_FALSE(physic_.IsHalted());
    dBodySetLinearVel(orphan, 0, 0, 1e12);
    Steps(3);
    ASSERT_TRUE(physic_.IsHalted());
    EXPECT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(BodyPosition(kept).z, kept->GetMatrix()[3][2]);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(dBodyGetPosition(orphan)[k], 0);
        EXPECT_EQ(dBodyGetLinearVel(orphan)[k], 0);
    }
}

TEST(EulerAngles, IdentityPoleAndRoundTrip) {
    float angles[3];
    QuaternionToEuler(angles, math::Quat{0, 0, 0, 1});
    EXPECT_EQ(angles[0], 0);
    EXPECT_EQ(angles[1], 0);
    EXPECT_EQ(angles[2], 0);

    const float h = std::sqrt(0.5f);
    QuaternionToEuler(angles, math::Quat{0, h, 0, h});  // +90 degrees about y
    EXPECT_EQ(angles[0], 0);
    EXPECT_FLOAT_EQ(angles[1], 1.5707964f);

    const float in[][3] = {{0.3f, -0.4f, 2.5f}, {-1.2f, 0.7f, -3.0f}};
    for (const auto& a : in) {
        QuaternionToEuler(angles, EulerToQuaternion(a[0], a[1], a[2]));
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(angles[i], a[i], 1e-5) << i;
    }
}

TEST(ContactOrder, DeeperFirst) {
    dContact a{}, b{};
    a.geom.depth = 2;
    b.geom.depth = 1;
    EXPECT_EQ(CompareContactsByDepth(&a, &b), -1);
    EXPECT_EQ(CompareContactsByDepth(&b, &a), 1);
    EXPECT_EQ(CompareContactsByDepth(&a, &a), 0);
}

// The track's terrain in the world's space under the world's contact rules:
// a box that collides with the terrain comes to rest on a slope (its
// unbounded friction holds it there) and is marked as touching the
// terrain; a box without terrain collision falls through.
TEST_F(PhysicsTest, BoxesRestOnTheTerrainOnlyWhenTheyCollideWithIt) {
    // 8 x 8 nodes 100 apart rising 25 per node in x: a slope of 1 in 4.
    std::vector<float> heights(64);
    for (int i = 0; i < 64; ++i)
        heights[i] = 25.0f * (i % 8);
    dGeomID terrain =
        dCreateTerrainTrackAndPerimeter(host_.physic.GetSpace(), heights.data(), nullptr, 800, 8);
    ASSERT_NE(terrain, nullptr);
    dGeomSetData(terrain, nullptr);
    CPhysicObject* rider = Box({250, 250, 150});
    CPhysicObject* ghost = Make(kShapeBox, {20, 20, 20}, {450, 250, 150},
                                [](CPhysicObject& o) { o.EnableCollisionWithTerrain(0); });
    Steps(300);

    const math::Vec3 p = BodyPosition(rider);
    const double fromSlope = (p.z - p.x / 4) / std::sqrt(1 + 1.0 / 16);
    EXPECT_NEAR(fromSlope, 10, 0.5);
    const dReal* v = dBodyGetLinearVel(rider->m_Body);
    EXPECT_LT(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 5);
    EXPECT_EQ(rider->m_bTerrainContact, 1);
    EXPECT_EQ(rider->m_pContactPartner, nullptr);

    EXPECT_LT(BodyPosition(ghost).z, 0);
    EXPECT_EQ(ghost->m_bTerrainContact, 0);
}

}  // namespace
