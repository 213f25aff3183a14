// What the race trace tells of the followed bike: whether the terrain hides
// it from the eye.
#include "Zandrift/app/racetrace.h"

#include "../scene/appobject.h"
#include "appfixture.h"

namespace {

class RaceTraceTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        StartCounting();
        Lua("zd.TerrainCreateFlat()");
        bike = app.m_pBike[app.CreateBike(0)];
        bike->m_pBikeObject = AddAppObject(app, kShapeSphere, 50, {0, 0, 0});
        app.m_nFollowedBike = 0;
    }
    // The bike's centre is set without its body, which takes no part here.
    bool HiddenAt(const math::Vec3& at) {
        bike->m_pBikeObject->m_World = math::MatrixTranslation(at);
        return LookAtFollowedBike(app).hidden;
    }

    CBike* bike = nullptr;
};

// The line from the eye is tested at a bounded number of points however far
// the bike is: walked in float steps, the test never ended beyond about 3e8
// units.
TEST_F(RaceTraceTest, TheLineOfSightToAFarBikeIsTestedInABoundedTime) {
    const float ground = app.m_DirtBike.GetHeight(0, 0);
    app.m_Frustum.m_InverseView = math::MatrixTranslation(0, 0, ground + 100);
    struct Case {
        math::Vec3 at;
        bool hidden;
    };
    const Case cases[] = {
        {{2000, 0, ground + 100}, false},
        {{2000, 0, ground - 500}, true},  // below the ground
        {{1e9f, 0, ground + 100}, false},
        {{1e9f, 0, ground - 1e6f}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HiddenAt(c.at), c.hidden) << c.at.x << ", " << c.at.z;
}

}  // namespace
