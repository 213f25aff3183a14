#include <gtest/gtest.h>
#include <ode/ode.h>

#include <cmath>

#include "ode-ext/massext.h"

namespace {

// A wheel is a cylinder of radius 30 minus one of radius 20, both 10 wide
// about the x axis: the ring keeps the outer mass less the inner one and the
// difference of their inertias.
TEST(MassSubtract, RingFromTwoWheelCylinders) {
    const double density = 0.001, width = 10, outer = 30, inner = 20;
    dMass ring, hole;
    dMassSetCylinder(&ring, density, 1, outer, width);
    dMassSetCylinder(&hole, density, 1, inner, width);
    ASSERT_TRUE(dMassSubtract(&ring, &hole));

    const double mass = density * M_PI * (outer * outer - inner * inner) * width;
    EXPECT_NEAR(ring.mass, mass, 1e-9);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(ring.c[k], 0, 1e-12);
    const double r2 = outer * outer + inner * inner;
    const double axial = mass * r2 / 2;
    const double across = mass * (3 * r2 + width * width) / 12;
    EXPECT_NEAR(ring.I[0], axial, 1e-6);
    EXPECT_NEAR(ring.I[5], across, 1e-6);
    EXPECT_NEAR(ring.I[10], across, 1e-6);
    EXPECT_NEAR(ring.I[1], 0, 1e-9);
    EXPECT_TRUE(dMassCheck(&ring));
}

TEST(MassSubtract, CentreIsTheWeightedDifference) {
    dMass a, b;
    dMassSetSphereTotal(&a, 3, 1);
    dMassSetSphereTotal(&b, 1, 0.5);
    a.c[0] = 1;
    b.c[0] = 2;
    b.c[1] = 4;
    const double aI0 = a.I[0], bI0 = b.I[0];
    ASSERT_TRUE(dMassSubtract(&a, &b));
    EXPECT_DOUBLE_EQ(a.mass, 2);
    EXPECT_DOUBLE_EQ(a.c[0], (3 * 1 - 1 * 2) / 2.0);
    EXPECT_DOUBLE_EQ(a.c[1], -4 / 2.0);
    EXPECT_DOUBLE_EQ(a.I[0], aI0 - bI0);  // no shift of reference point
}

TEST(MassSubtract, NothingLeftLeavesTheMassUnchanged) {
    for (double removed : {2.0, 3.0}) {
        dMass a, b;
        dMassSetSphereTotal(&a, 2, 1);
        dMassSetSphereTotal(&b, removed, 1);
        const dMass before = a;
        EXPECT_FALSE(dMassSubtract(&a, &b)) << removed;
        EXPECT_EQ(a.mass, before.mass);
        EXPECT_EQ(a.I[0], before.I[0]);
    }
}

}  // namespace
