// The race scene and the shipped bike tuning, run headless on copies of the
// staged scripts, models and tracks: the player waits at the start of the
// chosen track (or at the origin of the flat terrain), held still; ridden
// by the tuning experiment, the bike starts, accelerates to a top speed,
// brakes, turns (also at full lock with the throttle held) with the rider
// leaning into the turn, pitches with W and S, takes a jump and lands, and
// crashes into a wall; a recorded lap of long.tra replays to the finish.
#include <gtest/gtest.h>
#include <ode/ode.h>

#include <signal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../Zandrift/app/appfixture.h"
#include "Zandrift/bikes/bike.h"
#include "Zandrift/bikes/laptimes.h"
#include "Zandrift/scene/physicobject.h"
#include "platform/core/stopsignals.h"
#include "system/input.h"
#include "tools/biketune/biketune.h"
#include "tools/biketune/laprider.h"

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

// Held throttle on flat ground: the speed levels off within the range a
// rider can race at and stays there (a drag that does not grow with the
// speed let it climb past 170 km/h).
TEST_F(ShippedTuning, TheSpeedLevelsOffAtATopSpeed) {
    ASSERT_EQ(figures.error, "");
    EXPECT_GT(figures.top, 80) << "km/h after 30 s";
    EXPECT_LT(figures.top, 110) << "km/h after 30 s";
    EXPECT_NEAR(figures.at20, figures.top, 5) << "no longer rising after 20 s";
}

// Ten seconds of full lock to the right with the throttle held, at half
// throttle from 40 km/h and at full throttle from the start: the bike keeps
// turning and stays up instead of speeding into a wide arc or spinning into
// a crash.
TEST_F(ShippedTuning, FullLockWithTheThrottleHeldTurnsWithoutACrash) {
    ASSERT_EQ(figures.error, "");
    const struct {
        const biketune::SLockTurn& turn;
        float from;  // km/h
    } cases[] = {{figures.halfLock, 40}, {figures.fullLock, 0}};
    for (const auto& [turn, from] : cases) {
        SCOPED_TRACE(turn.stick);
        EXPECT_NEAR(turn.from, from, 5) << "km/h";
        EXPECT_TRUE(turn.held) << "at " << turn.speed << " km/h";
        EXPECT_GT(turn.rate, 4) << "degrees per second to the right at " << turn.speed << " km/h";
    }
}

// At 30 km/h the rider leans into a full-lock turn against the chassis,
// which leans too; W lifts the nose (the rider leans back with the bike)
// and S dips it.
TEST_F(ShippedTuning, TheRiderLeansVisiblyIntoTurnsAndWithWAndS) {
    ASSERT_EQ(figures.error, "");
    const biketune::SLean& lean = figures.lean;
    EXPECT_GT(lean.turn.roll, 10) << "degrees to the right against the chassis";
    EXPECT_GT(lean.turn.roll + lean.turnRoll, 20) << "degrees to the right of vertical";
    EXPECT_LT(lean.backPitch, -10) << "W: degrees nose down";
    EXPECT_GT(lean.forwardPitch, 10) << "S: degrees nose down";
    for (const biketune::SPosture* pose : {&lean.back, &lean.forward})
        EXPECT_LT(std::abs(pose->pitch), 10) << "the rider stays seated as the bike pitches";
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
    const Case cases[] = {{"30 km/h", figures.slowTurn, 15, 30}, {"60 km/h", figures.fastTurn, 5, 120}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_GT(c.turn.rate, c.slowest) << "degrees per second to the right at " << c.turn.speed << " km/h";
        EXPECT_LT(c.turn.radius, c.widest);
        // The bike rides where it points: a rear wheel that turned about its
        // held steering axis let the chassis yaw while the path ran wide.
        EXPECT_NEAR(c.turn.travelRadius, c.turn.radius, 0.15f * c.turn.radius);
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

// Knocked 70 degrees sideways at 40 km/h, as on a bad landing or a touch
// with another bike, and steered away from its motion, the bike still turns
// back into it and rides on; a chassis that followed the steering alone
// turned on until it moved backwards: a crash.
TEST_F(ShippedTuning, KnockedSidewaysTheBikeTurnsIntoItsMotionAndRidesOn) {
    ASSERT_EQ(figures.error, "");
    EXPECT_NEAR(figures.slide.speed, 40, 5) << "km/h";
    EXPECT_GE(figures.slide.seconds, 0) << "back within 30 degrees";
    EXPECT_LT(figures.slide.seconds, 1) << "seconds";
    EXPECT_TRUE(figures.slide.recovered);
}

TEST_F(ShippedTuning, TheBikeCrashesIntoAWall) {
    ASSERT_EQ(figures.error, "");
    EXPECT_GT(figures.crashSpeed, 40);
    EXPECT_TRUE(figures.crashed);
    EXPECT_TRUE(figures.crashSettled);
}

// A key recording of the scripted rider's lap of long.tra (bench/bike_lap),
// replayed by the game's key playback on a new race scene: the bike rides
// the same lap again.
class LapReplay : public testing::Test {
protected:
    void SetUp() override {
        CopyStage();
        ASSERT_TRUE(platform::MakeDirectories("LapTimes"));
        std::string keys;
        ASSERT_TRUE(platform::ReadFileBytes(std::string(ZD_TEST_DIR) + "/fixtures/long_lap.keys", keys));
        ASSERT_TRUE(platform::WriteFileAtomic(kKeys, keys));
    }
    // A race scene on long.tra playing the recording.
    static std::unique_ptr<biketune::Ride> Replay() {
        auto ride = std::make_unique<biketune::Ride>("", "tracks/long.tra");
        EXPECT_EQ(ride->Error(), "");
        CInput& input = ride->App().GetInput();
        biketune::SetArrowRecordKeys(input);
        EXPECT_EQ(input.StartPlaying(kKeys), kInputOk);
        return ride;
    }
    static constexpr char kKeys[] = "lap.keys";
};

TEST_F(LapReplay, TheReplayedLapIsFinishedInOrderUprightAndWritten) {
    std::unique_ptr<biketune::Ride> ride = Replay();
    ASSERT_EQ(ride->Error(), "");
    CZandrift& app = ride->App();
    CBike& bike = ride->Bike();
    const int waypoints = app.m_WayPoints.GetNumWayPoints();
    ASSERT_GT(waypoints, 1000);
    ASSERT_NE(app.m_Camera.m_pCameraObject, nullptr);
    EXPECT_EQ(app.m_Camera.GetMode(), 2) << "following";
    const std::vector<float>& laps = bike.m_Checkpoint.m_LapTimes;
    int next = bike.m_Checkpoint.m_nNextCheckpoint, passes = 0, lowestClearance = 100000;
    math::Vec3 was = bike.GetCheckpointPosition();
    bool following = true;
    while (laps.size() < 2 && ride->Time() < 200) {
        ride->Step({});
        // Checkpoints are passed one after the other, none skipped.
        const int now = bike.m_Checkpoint.m_nNextCheckpoint;
        if (now != next) {
            ASSERT_EQ(now, (next + 1) % waypoints) << "at " << ride->Time() << " s";
            ++passes;
            next = now;
        }
        // The camera rides its body behind the bike, its eye never below
        // the terrain; when the bike is put back on the track, the camera
        // flies after it until it is close behind again.
        const math::Vec3 at = bike.GetCheckpointPosition();
        if (math::Vec3Length(at - was) > 500) following = false;
        was = at;
        const math::Vec3 eye = app.m_Frustum.GetEyePosition();
        const float behind = math::Vec3Length(eye - at);
        if (!following && behind < 600) following = true;
        if (following && ride->Time() > 1) {
            ASSERT_LT(behind, 1000) << "the eye at " << ride->Time() << " s";
        }
        const int clearance = static_cast<int>(eye.z - app.m_DirtBike.GetHeight(eye.x, eye.y));
        lowestClearance = std::min(lowestClearance, clearance);
        ASSERT_GT(clearance, 0) << "the eye at " << ride->Time() << " s";
    }
    ASSERT_EQ(laps.size(), 2u) << "after " << ride->Time() << " s, " << passes << " checkpoints";
    EXPECT_TRUE(following) << "the camera is close behind at the finish";
    EXPECT_EQ(passes, waypoints + 1) << "waypoint 0 twice";
    EXPECT_GT(laps[0], 30);
    EXPECT_EQ(bike.GetStateValue(), CBike::kRiding);
    EXPECT_GT(ride->Upright(), 0.8f);
    std::string text;
    ASSERT_TRUE(platform::ReadFileText(LapTimesFileName(bike.GetNumber()), text));
    EXPECT_EQ(text, FormatLapTimes(bike.GetNumber(), laps));
    EXPECT_NE(text.find("Laps 2."), std::string::npos) << text;
    std::printf("lap %.2f s, lowest camera clearance %d cm\n", laps[0], lowestClearance);
}

// Two scenes played one after the other in one program (a race after the
// menus, a replay after a race) ride the same path: each physics world
// starts from the same state of the library's random constraint order.
TEST_F(LapReplay, ReplaysOneAfterAnotherRideTheSamePath) {
    auto path = [] {
        std::vector<float> at;
        std::unique_ptr<biketune::Ride> ride = Replay();
        for (int step = 1; step <= 2000; ++step) {
            ride->Step({});
            if (step % 100) continue;
            const math::Matrix& m = ride->Bike().m_pBikeObject->GetMatrix();
            const math::Vec3 eye = ride->App().m_Frustum.GetEyePosition();
            at.insert(at.end(), {m[3][0], m[3][1], m[3][2], eye.x, eye.y, eye.z});
        }
        return at;
    };
    const std::vector<float> first = path();
    EXPECT_EQ(path(), first);
}

// The scripted rider rides lap after lap, as the training-set recorder asks
// it to: each call rides the next lap to its end, timed from the call, and
// reports that lap, not the one before.
TEST(ScriptedRider, RidesEveryLapItIsAskedFor) {
    CopyStage();
    ASSERT_TRUE(platform::MakeDirectories("LapTimes"));
    biketune::Ride ride("", "tracks/short.tra");
    ASSERT_EQ(ride.Error(), "");
    const std::vector<float>& laps = ride.Bike().m_Checkpoint.m_LapTimes;
    for (std::size_t lap = 1; lap <= 3; ++lap) {
        SCOPED_TRACE(lap);
        const float start = ride.Time();
        const biketune::SLap result = biketune::RideLap(ride, 300, biketune::SteerTowardWaypoints);
        ASSERT_TRUE(result.finished);
        ASSERT_EQ(laps.size(), lap + 1) << "one lap more in the list";
        EXPECT_EQ(result.lapTime, laps[lap - 1]);
        EXPECT_GT(result.lapTime, 10);
        EXPECT_NEAR(result.seconds, ride.Time() - start, 0.02f);
        // From the second lap on, the lap began at the start line.
        if (lap > 1) {
            EXPECT_NEAR(result.seconds, result.lapTime, 0.2f);
        }
    }
}

// A stop signal ends the lap under way at its next step, unfinished: a
// program recording laps stops there and cleans up.
TEST(ScriptedRider, AStopSignalEndsTheLap) {
    CopyStage();
    ASSERT_TRUE(platform::MakeDirectories("LapTimes"));
    biketune::Ride ride("", "tracks/short.tra");
    ASSERT_EQ(ride.Error(), "");
    biketune::SLap lap;
    {
        const platform::StopSignalScope stop;
        ::raise(SIGTERM);
        lap = biketune::RideLap(ride, 300, biketune::SteerTowardWaypoints);
    }
    platform::ClearStopRequest();
    EXPECT_FALSE(lap.finished);
    EXPECT_LT(ride.Time(), 0.02f);
}

std::string Printed(const biketune::SLap& lap) {
    const std::unique_ptr<std::FILE, decltype(&std::fclose)> out(std::tmpfile(), &std::fclose);
    biketune::PrintLap(lap, out.get());
    std::rewind(out.get());
    std::string text;
    for (int c; (c = std::fgetc(out.get())) != EOF;)
        text += static_cast<char>(c);
    return text;
}

// A figure the lap did not measure is named so, never printed as the -1
// that stands for it: the 0-50 km/h time of a lap begun at speed (every lap
// after the first), the times of a lap not finished, a jump never made.
TEST(ScriptedRider, FiguresNotMeasuredAreNamedNotPrintedAsNumbers) {
    biketune::SLap fromRest;
    fromRest.finished = true;
    fromRest.fromRest = true;
    fromRest.lapTime = 53.05f;
    fromRest.seconds = 53.27f;
    fromRest.to50 = 2.08f;
    fromRest.upright = true;
    fromRest.longestAir = 0.15f;
    fromRest.airSpeed = 36;
    fromRest.airLength = 0.8f;
    biketune::SLap atSpeed = fromRest;
    atSpeed.fromRest = false;
    atSpeed.to50 = -1;
    biketune::SLap slow = fromRest;
    slow.to50 = -1;
    slow.longestAir = slow.airSpeed = slow.airLength = -1;
    const biketune::SLap unfinished;  // every figure unmeasured
    struct Case {
        const char* what;
        biketune::SLap lap;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"from rest",
         fromRest,
         {"finished yes in 53.27 s (lap time 53.05 s), upright yes", "0-50 km/h 2.08 s",
          "longest jump  0.15 s in the air from 36 km/h, 0.8 m"}},
        {"begun at speed", atSpeed, {"0-50 km/h not timed (begun above 50 km/h)"}},
        {"never at 50 km/h, no jump", slow, {"0-50 km/h not reached", "longest jump  none"}},
        {"not finished", unfinished, {"finished NO,", "0-50 km/h not timed", "longest jump  none"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = Printed(c.lap);
        for (const std::string& shown : c.shown)
            EXPECT_NE(text.find(shown), std::string::npos) << text;
        EXPECT_EQ(text.find("-1"), std::string::npos) << text;
    }
}

}  // namespace
