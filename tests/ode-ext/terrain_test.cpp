#include "ode-ext/terrain.h"

#include <gtest/gtest.h>
#include <ode/ode.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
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

// Grids of 4 x 4 nodes over a side of 40: cells of 10 units.
constexpr int kN = 4;
constexpr dReal kSide = 40;

using HeightFn = std::function<float(int x, int y)>;

std::vector<float> Grid(const HeightFn& h, int n = kN) {
    std::vector<float> heights(n * n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            heights[x + y * n] = h(x, y);
    return heights;
}
std::vector<float> Flat(float h = 0) {
    return Grid([h](int, int) { return h; });
}
// Rises by 5 per node in x: a slope of 1 in 2 (with a cliff where it tiles).
std::vector<float> SlopeInX() {
    return Grid([](int x, int) { return 5.0f * x; });
}

Geom Terrain(const std::vector<float>& heights, int n = kN, dReal side = kSide) {
    return Geom(dCreateTerrain(nullptr, heights.data(), side, n));
}
Geom Pair(const std::vector<float>& track, const std::vector<float>* perimeter = nullptr) {
    return Geom(dCreateTerrainTrackAndPerimeter(nullptr, track.data(),
                                                perimeter ? perimeter->data() : nullptr, kSide, kN));
}

Geom Sphere(dReal r, dReal x, dReal y, dReal z) {
    Geom g(dCreateSphere(nullptr, r));
    dGeomSetPosition(g.get(), x, y, z);
    return g;
}
Geom Box(dReal lx, dReal ly, dReal lz, dReal x, dReal y, dReal z) {
    Geom g(dCreateBox(nullptr, lx, ly, lz));
    dGeomSetPosition(g.get(), x, y, z);
    return g;
}
Geom Ray(dReal length, dReal x, dReal y, dReal z, dReal dx, dReal dy, dReal dz) {
    Geom g(dCreateRay(nullptr, length));
    dGeomRaySet(g.get(), x, y, z, dx, dy, dz);
    return g;
}

// ---- Creation, heights, bounds ------------------------------------------------------

TEST(TerrainGeom, CreationRefusesGridsItCannotIndex) {
    const std::vector<float> good = Flat();
    std::vector<float> nan = Flat();
    nan[5] = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> three(9, 0.0f);
    struct Case {
        const char* name;
        const float* heights;
        dReal side;
        int n;
    };
    const Case refused[] = {
        {"no heights", nullptr, kSide, kN},
        {"N not a power of two", three.data(), kSide, 3},
        {"N zero", good.data(), kSide, 0},
        {"N negative", good.data(), kSide, -4},
        {"side zero", good.data(), 0, kN},
        {"side negative", good.data(), -40, kN},
        {"side not finite", good.data(), dInfinity, kN},
        {"height not a number", nan.data(), kSide, kN},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(dCreateTerrain(nullptr, c.heights, c.side, c.n), nullptr) << c.name;
        EXPECT_EQ(dCreateTerrainTrackAndPerimeter(nullptr, c.heights, nullptr, c.side, c.n), nullptr)
            << c.name;
        EXPECT_EQ(dCreateTerrainTrackAndPerimeter(nullptr, good.data(), c.heights ? c.heights : nan.data(),
                                                  c.side, c.n),
                  nullptr)
            << c.name;
    }
}

TEST(TerrainGeom, ModesAndBoundsOfTheTerrainAndThePair) {
    const std::vector<float> track = Grid([](int x, int y) { return float(x + y); });  // 0 .. 6
    const std::vector<float> perimeter = Flat(-20);
    Geom single = Terrain(track);
    EXPECT_EQ(dGeomGetClass(single.get()), odeext::GeomClassOf(odeext::GeomKind::Terrain));
    EXPECT_EQ(dGeomTerrainGetMode(single.get()), odeext::kTerrainEverywhere);
    dGeomTerrainSetMode(single.get(), 7);  // ignored
    EXPECT_EQ(dGeomTerrainGetMode(single.get()), odeext::kTerrainEverywhere);

    Geom both = Pair(track, &perimeter);
    EXPECT_EQ(dGeomGetClass(both.get()), odeext::GeomClassOf(odeext::GeomKind::TerrainTrackAndPerimeter));
    EXPECT_EQ(dGeomTerrainGetMode(dGeomTerrainTrackAndPerimeterGetTrack(both.get())), odeext::kTerrainInside);
    EXPECT_EQ(dGeomTerrainGetMode(dGeomTerrainTrackAndPerimeterGetPerimeter(both.get())),
              odeext::kTerrainOutside);
    Geom alone = Pair(track);
    EXPECT_EQ(dGeomTerrainGetMode(dGeomTerrainTrackAndPerimeterGetTrack(alone.get())),
              odeext::kTerrainEverywhere);
    EXPECT_EQ(dGeomTerrainTrackAndPerimeterGetPerimeter(alone.get()), nullptr);
    EXPECT_EQ(dGeomTerrainGetMode(both.get()), -1);  // the pair itself has no mode

    // Unbounded across; the top is the highest node, and the solid reaches
    // down without limit so that sunk bodies still meet it.
    struct Case {
        dGeomID geom;
        dReal top;
    };
    for (const Case& c : {Case{single.get(), 6}, Case{both.get(), 6}, Case{alone.get(), 6}}) {
        dReal aabb[6];
        dGeomGetAABB(c.geom, aabb);
        EXPECT_EQ(aabb[0], -dInfinity);
        EXPECT_EQ(aabb[1], dInfinity);
        EXPECT_EQ(aabb[2], -dInfinity);
        EXPECT_EQ(aabb[3], dInfinity);
        EXPECT_EQ(aabb[4], -dInfinity);
        EXPECT_EQ(aabb[5], c.top);
    }
}

TEST(TerrainGeom, HeightIsTheTwoTriangleInterpolationTiledOverThePlane) {
    // Nodes (1,1) = 10, (2,1) = 20, (1,2) = 30, (2,2) = 60; others 0.
    const std::vector<float> heights = Grid([](int x, int y) {
        if (x == 1 && y == 1) return 10.0f;
        if (x == 2 && y == 1) return 20.0f;
        if (x == 1 && y == 2) return 30.0f;
        if (x == 2 && y == 2) return 60.0f;
        return 0.0f;
    });
    Geom t = Terrain(heights);
    struct Case {
        dReal x, y, h;
    };
    const Case cases[] = {
        {10, 10, 10},       // exactly at nodes
        {20, 20, 60},       //
        {12, 13, 18},       // lower triangle: 10 + 0.2*10 + 0.3*20
        {18, 17, 42},       // upper triangle: 60 + (20-60)*0.3 + (30-60)*0.2
        {15, 15, 25},       // on the diagonal: both triangles give 25
        {52, 53, 18},       // one side further
        {-28, -27, 18},     // negative coordinates wrap the same way
        {12, -27, 18},      //
        {1e300, 10, 0},     // beyond any cell number
        {NAN, 10, 0},       //
        {10, INFINITY, 0},  //
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(dGeomTerrainGetHeight(t.get(), c.x, c.y), c.h, 1e-9) << c.x << "," << c.y;
        EXPECT_NEAR(dGeomTerrainPointDepth(t.get(), c.x, c.y, 5), c.h - 5, 1e-9);
    }
    // Other geoms have no height.
    Geom ball = Sphere(1, 0, 0, 0);
    EXPECT_EQ(dGeomTerrainGetHeight(ball.get(), 12, 13), 0);
    EXPECT_EQ(dGeomTerrainTrackAndPerimeterGetHeight(t.get(), 12, 13), 0);
}

TEST(TerrainGeom, PairAnswersFromTheTrackInsideItsSquareAndThePerimeterOutside) {
    const std::vector<float> track = Flat(5);
    const std::vector<float> perimeter = Flat(-7);
    Geom both = Pair(track, &perimeter);
    Geom alone = Pair(track);
    struct Case {
        dReal x, y, withPerimeter;
    };
    const Case cases[] = {
        {0, 0, 5}, {39.999, 20, 5}, {40, 20, -7}, {-0.001, 20, -7}, {20, 40, -7}, {20, -5, -7}, {NAN, 3, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dGeomTerrainTrackAndPerimeterGetHeight(both.get(), c.x, c.y), c.withPerimeter) << c.x;
        EXPECT_EQ(dGeomTerrainTrackAndPerimeterPointDepth(both.get(), c.x, c.y, 1), c.withPerimeter - 1);
        EXPECT_EQ(dGeomTerrainTrackAndPerimeterGetHeight(alone.get(), c.x, c.y), std::isnan(c.x) ? 0 : 5);
    }
}

// ---- Colliders against solids ---------------------------------------------------------

// Resting mid-cell on flat ground: one contact from the lower triangle,
// normal into the terrain, and no edge contact; the reverse order flips it.
TEST(TerrainCollider, SphereRestingMidCellTouchesOneTriangle) {
    Geom ground = Terrain(Flat());
    for (auto [x, y] : {std::pair{13.0, 13.0}, std::pair{17.0, 18.0}}) {
        Geom ball = Sphere(2, x, y, 1.5);
        Contacts c = Collide(ground.get(), ball.get());
        ASSERT_EQ(c.count, 1) << x;
        ExpectVec(c.c[0].normal, 0, 0, -1);
        ExpectVec(c.c[0].pos, x, y, -0.5);
        EXPECT_NEAR(c.c[0].depth, 0.5, 1e-9);
        EXPECT_EQ(c.c[0].g1, ground.get());
        EXPECT_EQ(c.c[0].g2, ball.get());

        Contacts reversed = Collide(ball.get(), ground.get());
        ASSERT_EQ(reversed.count, 1);
        ExpectVec(reversed.c[0].normal, 0, 0, 1);
        EXPECT_EQ(reversed.c[0].g1, ball.get());
        EXPECT_EQ(reversed.c[0].g2, ground.get());
    }
    Geom above = Sphere(2, 13, 13, 2.5);
    EXPECT_EQ(Collide(ground.get(), above.get()).count, 0);
}

// A body wholly below a mode-2 surface is pushed up by one contact at the
// top of its bounds, at most half its height deep; other modes and rays
// never take that shortcut.
TEST(TerrainCollider, DeepPenetrationGivesOneContactAtTheTopFaceCentre) {
    Geom ground = Terrain(Flat(10));
    struct Case {
        dReal centreZ, depth;
    };
    for (const Case& c : {Case{-20, 2}, Case{7.5, 0.5}}) {
        Geom box = Box(6, 4, 4, 15, 13, c.centreZ);
        Contacts got = Collide(ground.get(), box.get());
        ASSERT_EQ(got.count, 1) << c.centreZ;
        ExpectVec(got.c[0].pos, 15, 13, c.centreZ + 2);
        ExpectVec(got.c[0].normal, 0, 0, -1);
        EXPECT_NEAR(got.c[0].depth, c.depth, 1e-9);
        EXPECT_LE(got.c[0].depth, 2);
    }
    // In mode 0 the same box meets the triangle planes of its cell instead,
    // at the depth of its corners.
    dGeomTerrainSetMode(ground.get(), odeext::kTerrainInside);
    Geom deep = Box(6, 4, 4, 15, 13, -20);
    Contacts cells = Collide(ground.get(), deep.get());
    ASSERT_GT(cells.count, 1);
    for (int i = 0; i < cells.count; ++i)
        EXPECT_GT(cells.c[i].depth, 20);
    // A ray wholly below the surface pointing down crosses nothing.
    dGeomTerrainSetMode(ground.get(), odeext::kTerrainEverywhere);
    Geom ray = Ray(5, 15, 13, 0, 0, 0, -1);
    EXPECT_EQ(Collide(ground.get(), ray.get()).count, 0);
}

// The pair collides with track cells over the track square and perimeter
// cells beyond it, never the other way round.
TEST(TerrainCollider, PairUsesTrackCellsInsideAndPerimeterCellsOutside) {
    const std::vector<float> track = Flat(0);
    const std::vector<float> perimeter = Flat(-100);
    Geom both = Pair(track, &perimeter);
    struct Case {
        dReal x, y, z;
        int count;
    };
    const Case cases[] = {
        {13, 13, 1.5, 1},     // over the track, on the track's surface
        {-7, 13, -98.5, 1},   // beyond, on the perimeter's surface
        {52, 24, -98.5, 1},   //
        {-7, 13, 1.5, 0},     // beyond, at the track's height: the track tiles no further
        {53, 27, 1.5, 0},     //
        {13, 13, -98.5, 1},   // sunk below the track: the deep contact
        {13, 13, -150.0, 1},  //
        {-7, 13, -150.0, 1},  // sunk below the perimeter
        {-7, 13, -90.0, 0},   // above the perimeter
    };
    for (const Case& c : cases) {
        Geom ball = Sphere(2, c.x, c.y, c.z);
        Contacts got = Collide(both.get(), ball.get());
        ASSERT_EQ(got.count, c.count) << c.x << "," << c.y << "," << c.z;
        if (!c.count) continue;
        EXPECT_EQ(got.c[0].g1, both.get());
        EXPECT_EQ(got.c[0].g2, ball.get());
        ExpectVec(got.c[0].normal, 0, 0, -1);
        EXPECT_LE(got.c[0].depth, 2);
    }
}

// Contacts never exceed the room the caller gave, nor its stride: probes
// that find more than is left are cut, and the bytes after the last
// record written stay as they were (checked in dContact records, whose
// stride is larger than a contact's).
TEST(TerrainCollider, ContactBudgetIsRespectedWithTheCallersStride) {
    Geom ground = Terrain(Flat());
    Geom box = Box(25, 25, 4, 20, 20, 1);  // over 3 x 3 cells, 1 deep
    int total = 0;
    {
        dContact all[64];
        total = dCollideTerrain(ground.get(), box.get(), 64, &all[0].geom, sizeof(dContact));
        ASSERT_GE(total, 6);
    }
    for (int flags : {0, 1, 2, 3, 5}) {
        dContact out[16];
        std::memset(out, 0xAB, sizeof out);
        const int count = dCollideTerrain(ground.get(), box.get(), flags, &out[0].geom, sizeof(dContact));
        EXPECT_EQ(count, std::max(flags, 1)) << flags;
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(out[i].geom.g1, ground.get());
            EXPECT_GE(out[i].geom.depth, 0);
        }
        const unsigned char* rest = reinterpret_cast<const unsigned char*>(&out[count]);
        const std::size_t restBytes = sizeof out - count * sizeof(dContact);
        EXPECT_EQ(std::count(rest, rest + restBytes, 0xAB), static_cast<long>(restBytes)) << flags;
        // Only the contact records were written inside the used entries.
        EXPECT_EQ(out[0].surface.mode, static_cast<int>(0xABABABAB));
    }
    // The same through the pair, whose track and perimeter share the budget.
    const std::vector<float> track = Flat(), perimeter = Flat();
    Geom both = Pair(track, &perimeter);
    Geom straddling = Box(25, 25, 4, 40, 20, 1);
    dContactGeom out[8];
    std::memset(out, 0xAB, sizeof out);
    EXPECT_EQ(dCollideTerrainTrackAndPerimeter(both.get(), straddling.get(), 3, out, sizeof(dContactGeom)),
              3);
    const unsigned char* rest = reinterpret_cast<const unsigned char*>(&out[3]);
    EXPECT_EQ(std::count(rest, rest + 5 * sizeof(dContactGeom), 0xAB),
              static_cast<long>(5 * sizeof(dContactGeom)));
}

// A sphere over a ridge touches only the ridge's edge: one contact at the
// middle of the edge's chord through the sphere, with the edge normal
// leaning over both triangles beside it.
TEST(TerrainCollider, SphereOnARidgeGetsTheEdgeContact) {
    // Ridge along x = 20 (height 10), falling to 5 at x = 30 and 0 at x = 10.
    Geom ridge = Terrain(Grid([](int x, int) { return x == 2 ? 10.0f : x == 3 ? 5.0f : 0.0f; }));
    Geom ball = Sphere(2, 20, 15, 11.5);
    Contacts c = Collide(ridge.get(), ball.get());
    ASSERT_EQ(c.count, 1);
    ExpectVec(c.c[0].pos, 20, 15, 10);
    EXPECT_NEAR(c.c[0].depth, 0.5, 1e-9);
    // -(E - C) x (0, 1, 0) normalised, with E = (30, 10, 5) and C = (10, 20, 0).
    const double len = std::sqrt(5.0 * 5.0 + 20.0 * 20.0);
    ExpectVec(c.c[0].normal, 5 / len, 0, -20 / len);
}

// Capsules and cones on a slope touch the triangle planes: the normal is
// the slope's, pointing into it, and the depth how far the lowest point is
// below the slope.
TEST(TerrainCollider, CapsuleAndConeOnASlopeTouchTheTrianglePlane) {
    Geom slope = Terrain(SlopeInX());  // h = x / 2 on cells 0 to 2
    const double root = std::sqrt(1.25);
    auto below = [&](dReal x, dReal z) { return (x / 2 - z) / root; };  // depth under the slope
    struct Case {
        const char* name;
        Geom geom;
        double depth;
    };
    // An upright capsule whose lower cap centre is (13, 13, 7.3), and a cone
    // standing with its base at z = 6.7, its rim reaching x = 14.
    Geom capsule(dCreateCapsule(nullptr, 1, 2));
    dGeomSetPosition(capsule.get(), 13, 13, 8.3);
    Geom cone(dCreateCone(nullptr, 1, 2));
    dGeomSetPosition(cone.get(), 13, 13, 6.7);
    const Case cases[] = {
        {"capsule", std::move(capsule), 1 - (-below(13, 7.3))},
        {"cone", std::move(cone), below(14, 6.7)},
    };
    for (const Case& c : cases) {
        Contacts got = Collide(slope.get(), c.geom.get());
        ASSERT_GE(got.count, 1) << c.name;
        double deepest = 0;
        for (int i = 0; i < got.count; ++i) {
            ExpectVec(got.c[i].normal, 0.5 / root, 0, -1 / root);
            deepest = std::max(deepest, static_cast<double>(got.c[i].depth));
        }
        EXPECT_NEAR(deepest, c.depth, 1e-6) << c.name;
        Contacts reversed = Collide(c.geom.get(), slope.get());
        ASSERT_EQ(reversed.count, got.count);
        ExpectVec(reversed.c[0].normal, -0.5 / root, 0, 1 / root);
    }
}

// Non-finite geoms and classes without a collider give nothing; a direct
// call with flags 0 still has room for one contact.
TEST(TerrainCollider, UnusableInputsGiveNoContacts) {
    Geom ground = Terrain(Flat());
    Geom lost = Sphere(2, NAN, 13, 1.5);
    EXPECT_EQ(Collide(ground.get(), lost.get()).count, 0);
    Geom huge = Box(1e9, 1e9, 4, 0, 0, 1);  // far more cells than one call visits
    EXPECT_EQ(Collide(ground.get(), huge.get()).count, 0);
    Geom plane(dCreatePlane(nullptr, 0, 0, 1, 0));
    EXPECT_EQ(Collide(ground.get(), plane.get()).count, 0);
    EXPECT_EQ(Collide(ground.get(), Terrain(Flat()).get()).count, 0);
    dContactGeom out[2];
    Geom ball = Sphere(2, 13, 13, 1.5);
    EXPECT_EQ(dCollideTerrain(ball.get(), ground.get(), 1, out, sizeof(dContactGeom)), 0);  // not a terrain
    EXPECT_EQ(dCollideTerrain(ground.get(), ball.get(), 0, out, sizeof(dContactGeom)), 1);
}

// ---- Rays --------------------------------------------------------------------------

// A ray meets the pair's surface where it first crosses it; the depth is
// the distance from the ray's own start and the hit lies on the surface.
TEST(TerrainRay, RayMeetsThePairWhereItFirstCrossesTheSurface) {
    const std::vector<float> track = SlopeInX();
    const std::vector<float> perimeter = Flat(-30);
    Geom alone = Pair(track);
    Geom both = Pair(track, &perimeter);
    struct Case {
        const char* name;
        dGeomID pair;
        dReal length, x, y, z, dx, dy, dz;
        bool hits;
    };
    const double d = 1 / std::sqrt(3.0);
    const Case cases[] = {
        {"straight down", alone.get(), 100, 13, 14, 50, 0, 0, -1, true},
        {"slanting down", alone.get(), 200, 3, 2, 60, d, d, -d, true},
        {"down onto the perimeter", both.get(), 100, -6, 14, 50, 0, 0, -1, true},
        {"from over the track onto the perimeter", both.get(), 200, 30, 14, 30, 1, 0, -1, true},
        {"from under the track's edge onto the perimeter", both.get(), 200, 30, 14, 2, 1, 0, -0.5, true},
        {"crossing in the last part-step", alone.get(), 15, 13, 14, 20.5, 0, 0, -1, true},
        {"starting below, pointing up", alone.get(), 100, 13, 14, -20, 0, 0, 1, true},
        {"staying above", alone.get(), 100, 1, 1, 30, 1, 0, 0, false},
        {"too short to reach", alone.get(), 10, 13, 14, 50, 0, 0, -1, false},
        {"starting below, pointing down", alone.get(), 100, 13, 14, -1, 0, 0, -1, false},
        {"no length", alone.get(), 0, 13, 14, 50, 0, 0, -1, false},
    };
    for (const Case& c : cases) {
        Geom ray = Ray(c.length, c.x, c.y, c.z, c.dx, c.dy, c.dz);
        Contacts got = Collide(ray.get(), c.pair, 4);
        ASSERT_EQ(got.count > 0, c.hits) << c.name;
        for (int i = 0; i < got.count; ++i) {
            const dReal* p = got.c[i].pos;
            const double distance = std::sqrt((p[0] - c.x) * (p[0] - c.x) + (p[1] - c.y) * (p[1] - c.y) +
                                              (p[2] - c.z) * (p[2] - c.z));
            EXPECT_NEAR(p[2], dGeomTerrainTrackAndPerimeterGetHeight(c.pair, p[0], p[1]), 1e-6) << c.name;
            EXPECT_NEAR(got.c[i].depth, distance, 1e-6) << c.name;
            EXPECT_LE(got.c[i].depth, c.length + 1e-9) << c.name;
            EXPECT_EQ(got.c[i].g1, ray.get());
            EXPECT_EQ(got.c[i].g2, c.pair);
        }
    }
    // Straight down from 50 above (13, 14): the slope there is 6.5 high.
    Geom down = Ray(100, 13, 14, 50, 0, 0, -1);
    Contacts got = Collide(alone.get(), down.get(), 4);
    ASSERT_EQ(got.count, 1);
    EXPECT_NEAR(got.c[0].depth, 50 - 6.5, 1e-9);
    EXPECT_EQ(got.c[0].g1, alone.get());
    EXPECT_EQ(got.c[0].g2, down.get());
}

// The caller's ray is never moved: it may live in a space that is being
// collided (where moving it would be refused), and a played ray keeps its
// pose. Marching endless rays ends, and rays that are not finite give
// nothing.
TEST(TerrainRay, CallersRayIsLeftAloneAndEndlessRaysEnd) {
    const std::vector<float> track = SlopeInX();
    dSpaceID space = dHashSpaceCreate(nullptr);
    dGeomID pair = dCreateTerrainTrackAndPerimeter(space, track.data(), nullptr, kSide, kN);
    dGeomID ray = dCreateRay(space, 100);
    dGeomRaySet(ray, 13, 14, 50, 0, 0, -1);
    ASSERT_NE(pair, nullptr);
    struct Seen {
        int pairs = 0;
        int contacts = 0;
        dReal depth = 0;
    } seen;
    dSpaceCollide(space, &seen, [](void* data, dGeomID a, dGeomID b) {
        auto* s = static_cast<Seen*>(data);
        dContactGeom c[4];
        ++s->pairs;
        s->contacts += dCollide(a, b, 4, c, sizeof(dContactGeom));
        s->depth = c[0].depth;
    });
    EXPECT_EQ(seen.pairs, 1);
    EXPECT_EQ(seen.contacts, 1);
    EXPECT_NEAR(seen.depth, 43.5, 1e-9);
    dVector3 start, dir;
    dGeomRayGet(ray, start, dir);
    ExpectVec(start, 13, 14, 50, 0);
    ExpectVec(dir, 0, 0, -1, 0);
    EXPECT_EQ(dGeomRayGetLength(ray), 100);
    dSpaceDestroy(space);  // destroys both geoms

    Geom alone = Pair(track);
    const auto begin = std::chrono::steady_clock::now();
    Geom endless = Ray(1e30, 1, 1, 30, 1, 0, 0);
    EXPECT_EQ(Collide(endless.get(), alone.get()).count, 0);
    Geom infinite = Ray(dInfinity, 13, 14, 50, 0, 0, -1);
    Contacts hit = Collide(infinite.get(), alone.get());
    ASSERT_EQ(hit.count, 1);
    EXPECT_NEAR(hit.c[0].depth, 43.5, 1e-9);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2));
    Geom lost = Ray(100, NAN, 14, 50, 0, 0, -1);
    EXPECT_EQ(Collide(lost.get(), alone.get()).count, 0);
}

// A single terrain meets a ray through the triangle planes of the cells
// under the ray.
TEST(TerrainRay, SingleTerrainMeetsARayInTheCellsUnderIt) {
    Geom slope = Terrain(SlopeInX());
    Geom ray = Ray(100, 13, 14, 50, 0, 0, -1);
    Contacts got = Collide(slope.get(), ray.get());
    ASSERT_EQ(got.count, 1);
    EXPECT_NEAR(got.c[0].depth, 43.5, 1e-9);
    ExpectVec(got.c[0].pos, 13, 14, 6.5);
    const double root = std::sqrt(1.25);
    ExpectVec(got.c[0].normal, 0.5 / root, 0, -1 / root);
}

// ---- Bodies resting on the terrain ---------------------------------------------

// A world set up like the game's: centimetres, contacts that bounce a
// little with unbounded friction.
class TerrainWorld : public ::testing::Test {
protected:
    TerrainWorld() {
        odeext::InitLibrary();
        world_ = dWorldCreate();
        dWorldSetGravity(world_, 0, 0, -981);
        space_ = dHashSpaceCreate(nullptr);
        contacts_ = dJointGroupCreate(0);
    }
    ~TerrainWorld() override {
        dJointGroupDestroy(contacts_);
        dSpaceDestroy(space_);
        dWorldDestroy(world_);
    }

    dBodyID Drop(dGeomID geom, dReal x, dReal y, dReal z) {
        dBodyID body = dBodyCreate(world_);
        dMass mass;
        dMassSetSphere(&mass, 0.001, 20);
        dBodySetMass(body, &mass);
        dGeomSetBody(geom, body);
        dBodySetPosition(body, x, y, z);
        return body;
    }

    void Run(int steps) {
        for (int i = 0; i < steps; ++i) {
            dSpaceCollide(space_, this, &TerrainWorld::Near);
            dWorldQuickStep(world_, 0.01);
            dJointGroupEmpty(contacts_);
        }
    }

    static void Near(void* data, dGeomID a, dGeomID b) {
        auto* self = static_cast<TerrainWorld*>(data);
        dContact c[100];
        const int n = dCollide(a, b, 100, &c[0].geom, sizeof(dContact));
        for (int i = 0; i < n; ++i) {
            c[i].surface.mode = dContactBounce | dContactApprox1;
            c[i].surface.bounce = 0.1;
            c[i].surface.bounce_vel = 1;
            c[i].surface.mu = dInfinity;
            dJointID j = dJointCreateContact(self->world_, self->contacts_, &c[i]);
            dJointAttach(j, dGeomGetBody(a), dGeomGetBody(b));
        }
    }

    dWorldID world_;
    dSpaceID space_;
    dJointGroupID contacts_;
};

TEST_F(TerrainWorld, DroppedBodiesComeToRestOnTheSurface) {
    // 8 x 8 nodes 100 apart: a valley along x = 400 with flanks rising 1 in
    // 2, and a plain slope of 1 in 4 beyond y = 400 (tiling makes the rest).
    const std::vector<float> heights =
        Grid([](int x, int y) { return y < 4 ? 50.0f * std::abs(x - 4) : 25.0f * x; }, 8);
    dCreateTerrainTrackAndPerimeter(space_, heights.data(), nullptr, 800, 8);
    const dReal r = 20;
    dBodyID ball = Drop(dCreateSphere(space_, r), 400, 150, 300);
    dBodyID box = Drop(dCreateBox(space_, 40, 40, 40), 250, 650, 300);
    Run(400);
    // The ball sits in the valley touching both flanks: its centre is
    // r / cos(atan(1/2)) above the valley floor.
    const dReal* p = dBodyGetPosition(ball);
    EXPECT_NEAR(p[0], 400, 1);
    EXPECT_NEAR(p[2], r * std::sqrt(1.25), 1);
    EXPECT_LT(std::fabs(dBodyGetLinearVel(ball)[2]), 5);
    // The box lies flat on the slope: its centre is half its height from it.
    const dReal* q = dBodyGetPosition(box);
    const double fromSlope = (q[2] - q[0] / 4) / std::sqrt(1 + 1.0 / 16);
    EXPECT_NEAR(fromSlope, 20, 1);
    EXPECT_NEAR(q[2], 20 * std::sqrt(1 + 1.0 / 16) + q[0] / 4, 1);
    EXPECT_LT(std::fabs(dBodyGetLinearVel(box)[2]), 5);
}

// A body sunk wholly beneath the surface (below even the lowest node) still
// meets the terrain in the space and is pushed back up onto it.
TEST_F(TerrainWorld, BodySunkBelowTheSurfaceIsPushedBackOntoIt) {
    const std::vector<float> heights = Grid([](int, int) { return 0.0f; }, 8);
    dCreateTerrainTrackAndPerimeter(space_, heights.data(), nullptr, 800, 8);
    dBodyID box = Drop(dCreateBox(space_, 40, 40, 40), 250, 250, -60);
    Run(300);
    EXPECT_NEAR(dBodyGetPosition(box)[2], 20, 1);
}

}  // namespace
