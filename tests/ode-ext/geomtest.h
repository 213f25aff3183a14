// Helpers of the geom tests: owned geoms, a contact array and a collision
// through ODE's dispatch.
#pragma once

#include <gtest/gtest.h>
#include <ode/ode.h>

#include <memory>

namespace geomtest {

struct GeomDeleter {
    void operator()(dxGeom* g) const { dGeomDestroy(g); }
};
using Geom = std::unique_ptr<dxGeom, GeomDeleter>;

struct Contacts {
    int count = 0;
    dContactGeom c[32];
};

inline Contacts Collide(dGeomID a, dGeomID b, int budget = 32) {
    Contacts out;
    out.count = dCollide(a, b, budget, out.c, sizeof(dContactGeom));
    return out;
}

inline void ExpectVec(const dReal* v, double x, double y, double z, double tol = 1e-6) {
    EXPECT_NEAR(v[0], x, tol);
    EXPECT_NEAR(v[1], y, tol);
    EXPECT_NEAR(v[2], z, tol);
}

}  // namespace geomtest
