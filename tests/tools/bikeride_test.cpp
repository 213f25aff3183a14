// The race scene and the shipped bike tuning, run headless on copies of the
// staged scripts, models and tracks: the player waits at the start of the
// chosen track (or at the origin of the flat terrain), held still; ridden
// by the tuning experiment, the bike starts, accelerates, brakes, turns,
// takes a jump and lands, and crashes into a wall.
#include <gtest/gtest.h>
#include <ode/ode.h>

#include <filesystem>
#include <set>
#include <string>

#include "../Zandrift/app/appfixture.h"
#include "Zandrift/bikes/bike.h"
#include "Zandrift/scene/physicobject.h"
#include "tools/biketune/biketune.h"

namespace {

// The staged folders the race scene reads, copied into the test's folder.
void CopyStage() {
    for (const char* folder : {"scripts", "models", "skinning", "textures", "tracks", "UI"}) {
        std::error_code error;
        std::filesystem::copy(std::string(ZD_STAGE_DIR) + "/" + folder, folder,
                              std::filesystem::copy_options::recursive, error);
        ASSERT_FALSE(error) << folder << ": " << error.message();
    }
}

class RaceScene : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        CopyStage();
    }
    void StartRace(const std::string& commandLine) {
        app.InitApp("scripts/race.lua", commandLine.c_str());
        app.OnCreateDevice(&device);
        app.OnResetDevice();
    }
    static math::Vec3 Row(const math::Matrix& m, int row) { return {m[row][0], m[row][1], m[row][2]}; }
    std::string Boxes() const {
        std::string text;
        for (const platform::MessageRequest& box : boxes.Messages())
            text += box.caption + ": " + box.text + "\n";
        return text;
    }
};

TEST_F(RaceScene, OnTheDefaultTrackThePlayerWaitsBehindTheStartFacingAlongIt) {
    StartRace("g_nBike = 3 g_nBiker = 4");
    ASSERT_EQ(Boxes(), "");
    CBike* bike = app.m_pPlayerBike;
    ASSERT_NE(bike, nullptr);
    EXPECT_GT(app.m_WayPoints.GetNumWayPoints(), 10) << "long.tra is loaded";
    const math::Vec3 start = app.m_WayPoints.GetWayPointPosition(0, 0);
    const math::Vec3 along = app.m_WayPoints.GetWayPointDirection(0, 0);
    const math::Matrix& body = bike->m_pBikeObject->GetMatrix();
    const math::Vec3 travel = -Row(body, 1);
    EXPECT_GT(math::Vec3Dot(math::Vec3Normalize(math::Vec3{travel.x, travel.y, 0}),
                            math::Vec3Normalize(math::Vec3{along.x, along.y, 0})),
              0.99f);
    const math::Vec3 at = Row(body, 3);
    const math::Vec3 behind = start - along * 100;
    EXPECT_LT(std::hypot(at.x - behind.x, at.y - behind.y), 150) << "behind the first waypoint";
    EXPECT_EQ(bike->GetStateValue(), 1) << "waiting for the throttle";
    EXPECT_EQ(Boxes(), "");
}

TEST_F(RaceScene, OnTheFlatTerrainThePlayerStandsAtTheOrigin) {
    StartRace("g_pszTrackFilename = ''");
    ASSERT_EQ(Boxes(), "");
    CBike* bike = app.m_pPlayerBike;
    ASSERT_NE(bike, nullptr);
    const math::Vec3 at = Row(bike->m_pBikeObject->GetMatrix(), 3);
    EXPECT_LT(std::hypot(at.x, at.y), 10);
    EXPECT_GT(math::Vec3Dot(-Row(bike->m_pBikeObject->GetMatrix(), 1), {0, 1, 0}), 0.99f) << "facing +y";

    // On a ground plane at the flat terrain's height, the wheel lock holds
    // the waiting bike where it stands.
    dGeomID ground = dCreatePlane(app.m_Physic.GetSpace(), 0, 0, 1, app.m_DirtBike.GetHeight(0, 0));
    for (int i = 0; i < 100; ++i)
        app.Step(1);
    EXPECT_EQ(bike->GetStateValue(), 1) << "waiting for the throttle";
    const math::Vec3 now = Row(bike->m_pBikeObject->GetMatrix(), 3);
    EXPECT_LT(std::hypot(now.x - at.x, now.y - at.y), 5);
    dGeomDestroy(ground);
    EXPECT_EQ(Boxes(), "");
}

TEST_F(RaceScene, TheMenusListFiveBikesAndFiveRidersWhoseModelsLoad) {
    StartRace("g_pszTrackFilename = ''");
    lua_State* L = app.GetLua();
    for (const char* list : {"Bikes", "Bikers"}) {
        SCOPED_TRACE(list);
        lua_getglobal(L, list);
        ASSERT_TRUE(lua_istable(L, -1));
        EXPECT_EQ(lua_objlen(L, -1), 5u);
        std::set<std::string> names;
        for (int i = 1; i <= static_cast<int>(lua_objlen(L, -1)); ++i) {
            lua_rawgeti(L, -1, i);
            lua_getfield(L, -1, "name");
            lua_getfield(L, -2, "mesh");
            const std::string name = lua_tostring(L, -2), mesh = lua_tostring(L, -1);
            lua_pop(L, 3);
            names.insert(name);
            EXPECT_NE(app.GetMesh(app.CreateMesh(mesh.c_str())), nullptr) << mesh;
        }
        lua_pop(L, 1);
        EXPECT_EQ(names.size(), 5u) << "names tell them apart";
    }
    EXPECT_EQ(Boxes(), "");
}

// The shipped tuning on the experiment's rides: figures a rider can race
// with. Measured once per test program, in the folder of the first test
// that asks.
const biketune::Figures& Shipped() {
    static const biketune::Figures figures = [] {
        CopyStage();
        return biketune::Measure();
    }();
    return figures;
}

class ShippedTuning : public testing::Test {
protected:
    const biketune::Figures& figures = Shipped();
};

TEST_F(ShippedTuning, TheBikeStartsAndAccelerates) {
    ASSERT_EQ(figures.error, "");
    EXPECT_GE(figures.start, 0);
    EXPECT_LT(figures.start, 0.2f) << "starts at once on the throttle";
    EXPECT_GT(figures.to50, 1.5f);
    EXPECT_LT(figures.to50, 6) << "0 to 50 km/h";
    EXPECT_GT(figures.at10, 70) << "km/h after 10 s";
    EXPECT_TRUE(figures.accelerationUpright);
}

TEST_F(ShippedTuning, TheBikeBrakesToAStandstill) {
    ASSERT_EQ(figures.error, "");
    EXPECT_GT(figures.brakeDistance, 5);
    EXPECT_LT(figures.brakeDistance, 30) << "metres from " << figures.brakeFrom << " km/h";
    EXPECT_TRUE(figures.brakeUpright);
}

TEST_F(ShippedTuning, TheBikeTurnsRightOnFullLockAndStaysUp) {
    ASSERT_EQ(figures.error, "");
    struct Case {
        const char* name;
        const biketune::STurn& turn;
        float slowest, widest;  // degrees per second, metres
    };
    const Case cases[] = {{"30 km/h", figures.slowTurn, 15, 30}, {"60 km/h", figures.fastTurn, 10, 70}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_GT(c.turn.rate, c.slowest) << "degrees per second to the right at " << c.turn.speed << " km/h";
        EXPECT_LT(c.turn.radius, c.widest);
        EXPECT_TRUE(c.turn.upright);
    }
}

TEST_F(ShippedTuning, TheBikeTakesJumpsAndLands) {
    ASSERT_EQ(figures.error, "");
    struct Case {
        const char* name;
        const biketune::SJump& jump;
        float shortest;  // metres
    };
    const Case cases[] = {{"small", figures.smallJump, 5}, {"big", figures.bigJump, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_GT(c.jump.air, 0.3f) << "at " << c.jump.speed << " km/h";
        EXPECT_GT(c.jump.length, c.shortest);
        EXPECT_TRUE(c.jump.landed);
    }
}

TEST_F(ShippedTuning, TheBikeCrashesIntoAWall) {
    ASSERT_EQ(figures.error, "");
    EXPECT_GT(figures.crashSpeed, 40);
    EXPECT_TRUE(figures.crashed);
    EXPECT_TRUE(figures.crashSettled);
}

}  // namespace
