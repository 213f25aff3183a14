#include <gtest/gtest.h>
#include <ode/ode.h>

#include "ode-ext/odelibrary.h"

namespace {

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
