#include <gtest/gtest.h>
#include <ode/ode.h>

#include "ode-ext/cone.h"
#include "ode-ext/geomclasses.h"
#include "ode-ext/odelibrary.h"

namespace {

// The start fixes the slots of both terrain classes: user classes of their
// own, apart from the cone and the library's classes, and reported as
// terrain (which the collision rules rely on).
TEST(OdeLibrary, StartRegistersBothTerrainClasses) {
    odeext::InitLibrary();
    const int terrain = odeext::GeomClassOf(odeext::GeomKind::Terrain);
    const int track = odeext::GeomClassOf(odeext::GeomKind::TerrainTrackAndPerimeter);
    const int cone = odeext::GeomClassOf(odeext::GeomKind::Cone);
    for (int c : {terrain, track}) {
        EXPECT_GE(c, static_cast<int>(dFirstUserClass));
        EXPECT_LE(c, static_cast<int>(dLastUserClass));
        EXPECT_NE(c, cone);
        EXPECT_NE(c, static_cast<int>(dGeomTransformClass));
        EXPECT_NE(c, static_cast<int>(dTriMeshClass));
        EXPECT_TRUE(odeext::IsTerrainClass(c));
    }
    EXPECT_NE(terrain, track);
    EXPECT_EQ(odeext::ConeClass(), cone);
    for (int c : {cone, static_cast<int>(dGeomTransformClass), static_cast<int>(dTriMeshClass),
                  static_cast<int>(dBoxClass), -1})
        EXPECT_FALSE(odeext::IsTerrainClass(c)) << c;
}

// Until the terrain installs its behaviour, a terrain geom is unbounded and
// its pairs produce no contacts; afterwards its own bounds and clean-up run.
TEST(OdeLibrary, TerrainGeomsFollowTheInstalledBehaviour) {
    odeext::InitLibrary();
    const auto kind = odeext::GeomKind::TerrainTrackAndPerimeter;
    dGeomID ground = dCreateGeom(odeext::GeomClassOf(kind));
    EXPECT_EQ(*static_cast<void**>(dGeomGetClassData(ground)), nullptr);
    dGeomID sphere = dCreateSphere(nullptr, 1);
    dContactGeom contact[4];
    EXPECT_EQ(dCollide(ground, sphere, 4, contact, sizeof(dContactGeom)), 0);
    dReal box[6];
    dGeomGetAABB(ground, box);
    EXPECT_EQ(box[4], -dInfinity);
    EXPECT_EQ(box[5], dInfinity);
    dGeomDestroy(ground);

    static int cleanups = 0;
    odeext::SetTerrainBehaviour(
        kind,
        [](dGeomID, dReal b[6]) {
            for (int i = 0; i < 6; ++i)
                b[i] = i % 2 ? 5 : -5;
        },
        [](dGeomID) { ++cleanups; });
    ground = dCreateGeom(odeext::GeomClassOf(kind));
    dGeomGetAABB(ground, box);
    EXPECT_EQ(box[5], 5);
    dGeomDestroy(ground);
    EXPECT_EQ(cleanups, 1);
    odeext::SetTerrainBehaviour(kind, nullptr, nullptr);
    dGeomDestroy(sphere);
}

// A misuse that ODE refuses ends the program, but with its reason reported
// through the diagnostics (standard error when no box can be shown).
TEST(OdeLibraryDeathTest, LibraryChecksAreReportedBeforeTheEnd) {
    odeext::InitLibrary();
    EXPECT_DEATH(
        {
            dWorldID world = dWorldCreate();
            dBodyID body = dBodyCreate(world);
            dMass mass;
            dMassSetZero(&mass);
            dBodySetMass(body, &mass);
        },
        "ODE internal error");
}

}  // namespace
