#include "Zandrift/track/waypoints.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "Zandrift/app/zandrift.h"
#include "Zandrift/scene/mesh9.h"
#include "Zandrift/track/dirtbike.h"
#include "platform/math/matrix.h"
#include "platform/math/scalar.h"
#include "platform/math/vector.h"
#include "tests/Zandrift/app/appfixture.h"
#include "tests/Zandrift/track/testbike.h"

namespace {

const std::string kFixtures = std::string(ZD_TEST_DIR) + "/fixtures/";

void ExpectNear(const math::Vec3& actual, const math::Vec3& expected, float tolerance,
                const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

math::Vec3 Row(const math::Matrix& m, int row) {
    return {m[row][0], m[row][1], m[row][2]};
}

class WayPointsTest : public testing::Test {
protected:
    void SetUp() override {
        table.Init(&app);
        bike.SetWayPoints(&table);
    }

    void SetWayPoints(const std::vector<SWayPoint>& waypoints) {
        app.m_DirtBike.m_WayPointList.Clear();
        for (const SWayPoint& w : waypoints)
            app.m_DirtBike.AddWayPoint(w);
    }
    // Waypoints 100 apart along +y from the origin, each 1000 wide: the
    // checkpoint band is |x| < 400 and |z| < 800.
    void SetStraightCourse(int count, float width = 1000) {
        std::vector<SWayPoint> list;
        for (int i = 0; i < count; ++i)
            list.push_back({width, {0, 100.0f * i, 0}, {0, 1, 0}});
        SetWayPoints(list);
    }
    // A closed circle of waypoints 100 apart, ridden counter-clockwise.
    static constexpr int kCircle = 40;
    const float m_fRadius = 50 / std::sin(math::kPi / kCircle);
    math::Vec3 OnCircle(float angle) const {
        return {m_fRadius * std::cos(angle), m_fRadius * std::sin(angle), 0};
    }
    void SetCircleCourse() {
        std::vector<SWayPoint> list;
        for (int i = 0; i < kCircle; ++i) {
            const float angle = 2 * math::kPi * i / kCircle;
            list.push_back({400, OnCircle(angle), {-std::sin(angle), std::cos(angle), 0}});
        }
        SetWayPoints(list);
    }
    // One fixed step of the bike at a position.
    void StepAt(const math::Vec3& position) {
        bike.m_Position = position;
        table.Update(0.01f, bike);
    }

    CZandrift app;
    CWayPoints& table = app.m_WayPoints;
    TestBike bike;
};

// ---- Queries --------------------------------------------------------------------------------------

TEST_F(WayPointsTest, QueriesInterpolateBetweenWrappedWaypoints) {
    constexpr int n = 8;
    std::vector<SWayPoint> list;
    for (int i = 0; i < n; ++i) {
        const float f = static_cast<float>(i);
        list.push_back(
            {500 + 50 * f * f, {3 * f * f, 100 * f, 7 * f - 5}, {std::cos(f), std::sin(f), 0.1f * f}});
    }
    SetWayPoints(list);
    ASSERT_EQ(table.GetNumWayPoints(), n);

    struct Case {
        int index;
        float distance;
        int from, to;  // the expected answer lies between these waypoints
        float t;       // at this fraction from `from` to `to`
    };
    const Case cases[] = {
        {3, 250, 5, 6, 0.5f},   // two whole segments, then half of one
        {3, 100, 3, 4, 1.0f},   // exactly 100 is not stepped: waypoint 4
        {3, -50, 3, 4, -0.5f},  // extrapolated backwards on the line from 4 through 3
        {3, 25, 3, 4, 0.25f},     {2, 800, 1, 2, 1.0f},  // seven steps, then wrapped to 1
        {-1, 0, 7, 0, 0.0f},                             // the last waypoint
        {n, 0, 0, 1, 0.0f},                              // the first waypoint
        {7, 150, 0, 1, 0.5f},                            // across the end of the list
        {-43, 0, 5, 6, 0.0f},                            // far below -n, wrapped mathematically
        {INT_MAX, 0, 7, 0, 0.0f},
    };
    for (const Case& c : cases) {
        const std::string what = "(" + std::to_string(c.index) + ", " + std::to_string(c.distance) + ")";
        const SWayPoint& a = list[c.from];
        const SWayPoint& b = list[c.to];
        ExpectNear(table.GetWayPointPosition(c.index, c.distance),
                   a.m_Position + (b.m_Position - a.m_Position) * c.t, 1e-3f, what);
        ExpectNear(table.GetWayPointDirection(c.index, c.distance),
                   a.m_Direction + (b.m_Direction - a.m_Direction) * c.t, 1e-5f, what);
        EXPECT_NEAR(table.GetWayPointWidth(c.index, c.distance), a.m_fWidth + (b.m_fWidth - a.m_fWidth) * c.t,
                    1e-3f)
            << what;
    }
    // A plug-in may ask for any distance; the answer comes at once.
    const math::Vec3 far = table.GetWayPointPosition(0, 1e30f);
    EXPECT_TRUE(std::isfinite(far.x) && std::isfinite(far.y) && std::isfinite(far.z));
    table.GetWayPointPosition(0, INFINITY);
    table.GetWayPointPosition(0, NAN);
}

TEST_F(WayPointsTest, TransformHasTheSideForwardAndUpAxes) {
    SetWayPoints({{800, {1, 2, 3}, {0.6f, 0.8f, 0}}, {800, {61, 82, 3}, {0.6f, 0.8f, 0}}});
    math::Matrix m;
    table.GetWayPointTransform(&m, 0, 0);
    const float expected[4][4] = {{0.8f, -0.6f, 0, 0}, {0.6f, 0.8f, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(m[r][c], expected[r][c]) << r << "," << c;
    // x is to the right of travel, y ahead, z up.
    bike.m_Position = math::Vec3{1, 2, 3} + math::Vec3{0.8f, -0.6f, 0} * 10 + math::Vec3{0.6f, 0.8f, 0} * 20;
    bike.m_Position.z += 5;
    ExpectNear(table.ToGateSpace(bike, m), {10, 20, 5}, 1e-4f, "gate space");
}

// A gate a script turned to face straight up or down gives a waypoint with
// no horizontal direction; its frame lost the side axis and, placed on a
// mesh with physic objects, stopped the program in the physics library.
// Such a waypoint faces along +y.
TEST_F(WayPointsTest, AWaypointFacingUpOrDownOrNowhereHasAWholeFrame) {
    for (const math::Vec3& direction : {math::Vec3{0, 0, -1}, math::Vec3{0, 0, 1}, math::Vec3{}}) {
        SetWayPoints({{800, {1, 2, 3}, direction}, {800, {1, 2, 300}, direction}});
        math::Matrix m;
        table.GetWayPointTransform(&m, 0, 0);
        const float expected[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}};
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_FLOAT_EQ(m[r][c], expected[r][c]) << direction.z << ": " << r << "," << c;
    }
}

TEST_F(WayPointsTest, WithoutWaypointsQueriesAnswerZerosAndNothingIsPassed) {
    SetWayPoints({});
    EXPECT_EQ(table.GetNumWayPoints(), 0);
    ExpectNear(table.GetWayPointPosition(5, 250), {}, 0, "position");
    ExpectNear(table.GetWayPointDirection(-3, 0), {}, 0, "direction");
    EXPECT_EQ(table.GetWayPointWidth(0, 50), 0.0f);
    math::Matrix m;
    m.m[3][0] = 7;
    table.GetWayPointTransform(&m, 2, 0);
    const math::Matrix identity;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(m[r][c], identity[r][c]);

    bike.m_Checkpoint.m_LapTimes = {1.0f};
    for (float y : {-50.0f, 50.0f, 150.0f})
        StepAt({0, y, 0});
    EXPECT_TRUE(bike.m_Events.empty());
    EXPECT_EQ(bike.m_Checkpoint.m_nNextCheckpoint, 0);
}

// ---- Checkpoints and laps ------------------------------------------------------------------------

TEST_F(WayPointsTest, CrossingIsClassifiedWhereTheLineMeetsThePlane) {
    struct Case {
        const char* name;
        math::Vec3 before, after;  // two successive positions either side of waypoint 2 (y = 200)
        int event;                 // 0 inside, 1 outside
        float offset;
    };
    const Case cases[] = {
        {"centre", {0, 150, 0}, {0, 250, 0}, 0, 0},
        {"half the band to the right", {200, 150, 0}, {200, 250, 0}, 0, 0.5f},
        {"just inside on the left", {-399, 150, 0}, {-399, 250, 0}, 0, 0.9975f},
        {"exactly 0.4 width to the right", {400, 150, 0}, {400, 250, 0}, 1, 1},
        {"exactly 0.4 width to the left", {-400, 150, 0}, {-400, 250, 0}, 1, 1},
        {"exactly 0.8 width above", {0, 150, 800}, {0, 250, 800}, 1, 0},
        {"just inside below", {0, 150, -799}, {0, 250, -799}, 0, 0},
        {"far outside", {3000, 150, 0}, {3000, 250, 0}, 1, 7.5f},
        // The crossing lies near the point closer to the plane.
        {"crosses near the centre, ends far out", {0, 199, 0}, {900, 299, 0}, 0, 0.0225f},
        {"cuts outside the band, ends at the centre", {900, 199, 0}, {0, 299, 0}, 1, 2.2275f},
    };
    SetStraightCourse(10);
    for (const Case& c : cases) {
        bike.m_Checkpoint.Reset();
        bike.m_Checkpoint.m_nNextCheckpoint = 2;
        bike.m_Events.clear();
        bike.m_fCheckpointTimer = 5;
        StepAt(c.before);
        StepAt(c.after);
        ASSERT_EQ(bike.m_Events.size(), 1u) << c.name;
        EXPECT_EQ(bike.m_Events[0].kind, c.event) << c.name;
        EXPECT_NEAR(bike.m_Events[0].value, c.offset, 1e-4f) << c.name;
        EXPECT_EQ(bike.m_Checkpoint.m_nNextCheckpoint, 3) << c.name;
        // Only an inside pass restarts the checkpoint timer.
        EXPECT_EQ(bike.m_fCheckpointTimer, c.event == 0 ? 30.0f : 5.0f) << c.name;
        // The stored point is the bike in the new checkpoint's frame.
        ExpectNear(bike.m_Checkpoint.m_vPrevious, c.after - math::Vec3{0, 300, 0}, 1e-3f, c.name);
    }
}

TEST_F(WayPointsTest, FirstTestAfterAResetOnlyStoresThePoint) {
    SetStraightCourse(10);
    bike.m_Checkpoint.m_nNextCheckpoint = 2;
    // Placed beyond waypoint 2: the first test never passes, the next one does.
    StepAt({0, 250, 0});
    EXPECT_TRUE(bike.m_Events.empty());
    EXPECT_TRUE(bike.m_Checkpoint.m_bPreviousStored);
    StepAt({0, 251, 0});
    ASSERT_EQ(bike.m_Events.size(), 1u);
    EXPECT_EQ(bike.m_Events[0].kind, 0);
}

TEST_F(WayPointsTest, EventsAreReportedOnlyWhileRiding) {
    SetStraightCourse(10);
    bike.m_bRiding = false;
    bike.m_Checkpoint.m_nNextCheckpoint = 2;
    StepAt({0, 150, 0});
    StepAt({0, 250, 0});
    EXPECT_EQ(bike.m_Checkpoint.m_nNextCheckpoint, 3);
    EXPECT_TRUE(bike.m_Events.empty());
}

TEST_F(WayPointsTest, ACheckpointWithoutWidthIsPassedOutsideWithAFiniteOffset) {
    SetStraightCourse(10, 0);
    bike.m_Checkpoint.m_nNextCheckpoint = 2;
    StepAt({0, 150, 0});
    StepAt({0, 250, 0});
    ASSERT_EQ(bike.m_Events.size(), 1u);
    EXPECT_EQ(bike.m_Events[0].kind, 1);
    EXPECT_TRUE(std::isfinite(bike.m_Events[0].value));
    EXPECT_GT(bike.m_Events[0].value, 1);
    EXPECT_EQ(bike.m_Checkpoint.m_nNextCheckpoint, 3);
}

TEST_F(WayPointsTest, RidingTwoLapsPassesEveryCheckpointInOrderAndTimesTheLaps) {
    SetCircleCourse();
    // 800 steps a lap, each sample half a step away from any checkpoint plane;
    // the bike starts 10.5 steps behind waypoint 0.
    const int stepsPerLap = 800;
    const float step = 2 * math::kPi / stepsPerLap;
    for (int k = 0; k <= 2 * stepsPerLap + 20; ++k) {
        StepAt(OnCircle((static_cast<float>(k) - 10.5f) * step));
        ASSERT_TRUE(bike.EventsOf(1).empty()) << "outside pass at step " << k;
    }
    const std::vector<TestBike::Event> passes = bike.EventsOf(0);
    ASSERT_EQ(passes.size(), 2u * kCircle + 1);
    for (std::size_t i = 0; i < passes.size(); ++i) {
        EXPECT_EQ(passes[i].next, static_cast<int>((i + 1) % kCircle)) << "pass " << i;
        EXPECT_LT(passes[i].value, 0.05f) << "pass " << i;
    }
    // The first pass of waypoint 0 starts lap 1; each later one ends a lap.
    const std::vector<TestBike::Event> laps = bike.EventsOf(4);
    ASSERT_EQ(laps.size(), 2u);
    for (const TestBike::Event& lap : laps) {
        EXPECT_NEAR(lap.value, stepsPerLap * 0.01f, 1e-3f);
        EXPECT_EQ(lap.next, 1);
    }
    EXPECT_EQ(bike.m_nLapWrites, 3);
    ASSERT_EQ(bike.m_Checkpoint.m_LapTimes.size(), 3u);
    // The lap being ridden: the steps after the last pass of waypoint 0.
    EXPECT_NEAR(bike.m_Checkpoint.m_LapTimes.back(), 0.09f, 1e-4f);
    // It began, and the last finished lap ended, at the clock of that pass.
    EXPECT_NEAR(bike.m_Checkpoint.m_fClock - bike.m_Checkpoint.m_fLapStartClock, 0.09, 1e-6);
    // Lap events come before the pass event of the same step.
    ASSERT_GE(bike.m_Events.size(), 42u);
    EXPECT_EQ(bike.m_Events[39].kind, 0);
    EXPECT_EQ(bike.m_Events[40].kind, 4);
    EXPECT_EQ(bike.m_Events[41].kind, 0);
}

TEST_F(WayPointsTest, TheLastWaypointLeadsToWaypointZero) {
    SetStraightCourse(5);
    bike.m_Checkpoint.m_nNextCheckpoint = 4;
    StepAt({0, 350, 0});
    StepAt({0, 450, 0});
    EXPECT_EQ(bike.m_Checkpoint.m_nNextCheckpoint, 0);
    EXPECT_TRUE(bike.EventsOf(4).empty());
    EXPECT_TRUE(bike.m_Checkpoint.m_LapTimes.empty());
}

TEST_F(WayPointsTest, NothingRunsWhileNotEnabled) {
    SetStraightCourse(10);
    table.Release();
    bike.m_Checkpoint.m_nNextCheckpoint = 2;
    bike.m_Checkpoint.m_LapTimes = {4.0f};
    StepAt({0, 150, 0});
    StepAt({0, 250, 0});
    EXPECT_EQ(bike.m_Checkpoint.m_LapTimes.back(), 4.0f);
    EXPECT_EQ(bike.m_Checkpoint.m_nNextCheckpoint, 2);
    EXPECT_FALSE(bike.m_Checkpoint.m_bPreviousStored);
    // The queries still answer.
    ExpectNear(table.GetWayPointPosition(3, 0), {0, 300, 0}, 0, "query");
}

// ---- Lap text ----------------------------------------------------------------------------------------

TEST(SplitTime, TruncatesEachPartInSinglePrecision) {
    struct Case {
        float time;
        int minutes, seconds, hundredths;
    };
    for (const Case& c : {Case{75.5f, 1, 15, 50}, Case{0, 0, 0, 0}, Case{59.99f, 0, 59, 99},
                          Case{3600.5f, 60, 0, 50}, Case{12.34f, 0, 12, 34}, Case{119.75f, 1, 59, 75}}) {
        int m = -1, s = -1, h = -1;
        SplitTime(c.time, &m, &s, &h);
        EXPECT_EQ(m, c.minutes) << c.time;
        EXPECT_EQ(s, c.seconds) << c.time;
        EXPECT_EQ(h, c.hundredths) << c.time;
    }
}

class HudTest : public WayPointsTest {
protected:
    void SetUp() override {
        WayPointsTest::SetUp();
        SetCircleCourse();
        app.m_Dialog.AddStatic(CWayPoints::kHudControl);
        app.m_DirtBike.m_ShortName = "oval";
        table.SetFollowedBike(&bike);
    }
    std::string Hud() {
        table.UpdateHud();
        return app.m_Dialog.GetText(CWayPoints::kHudControl);
    }
};

TEST_F(HudTest, ShowsTheTrackTheBikeTheGateAndTheLaps) {
    bike.m_Checkpoint.m_nNextCheckpoint = 5;
    EXPECT_EQ(Hud(), "Track oval\nBike 3 Ann\nLap 0 Gate 5/40\nAverage 00:00.00\n");
    // One lap started, none finished; waypoint 0 is next: shown as n/n.
    bike.m_Checkpoint.m_nNextCheckpoint = 0;
    bike.m_Checkpoint.m_LapTimes = {12.34f};
    EXPECT_EQ(Hud(), "Track oval\nBike 3 Ann\nLap 1 Gate 40/40\n00:12.34\nAverage 00:00.00\n");
    bike.m_Checkpoint.m_LapTimes = {61.5f, 63.25f, 7.0f};
    EXPECT_EQ(Hud(),
              "Track oval\nBike 3 Ann\nLap 3 Gate 40/40\n00:07.00\n01:03.25\n01:01.50\nAverage 01:02.37\n");
    EXPECT_EQ(bike.m_nTelemetry, 3);
}

TEST_F(HudTest, ListsTheSixteenNewestLapsAndAveragesTheFinishedOnes) {
    bike.m_Checkpoint.m_nNextCheckpoint = 7;
    for (int i = 0; i < 20; ++i)
        bike.m_Checkpoint.m_LapTimes.push_back(60.0f + i);
    std::string expected = "Track oval\nBike 3 Ann\nLap 20 Gate 7/40\n";
    for (int seconds = 19; seconds >= 4; --seconds)
        expected += "01:" + std::string(seconds < 10 ? "0" : "") + std::to_string(seconds) + ".00\n";
    // The fifteen finished laps among those shown: 64 .. 78 s.
    expected += "Average 01:11.00\n";
    EXPECT_EQ(Hud(), expected);
}

TEST_F(HudTest, WithoutAFollowedBikeOrEnoughWaypointsOrAControlNoTextIsSet) {
    app.m_Dialog.SetText(CWayPoints::kHudControl, "before");
    table.SetFollowedBike(nullptr);
    EXPECT_EQ(Hud(), "before");

    table.SetFollowedBike(&bike);
    SetStraightCourse(1);
    EXPECT_EQ(Hud(), "before");
    EXPECT_EQ(bike.m_nTelemetry, 1);  // the telemetry is drawn all the same

    SetCircleCourse();
    app.m_Dialog.RemoveAllControls();
    table.UpdateHud();
    EXPECT_EQ(bike.m_nTelemetry, 2);
}

// ---- Look-ahead and arrow ---------------------------------------------------------------------------

TEST_F(WayPointsTest, LookAheadIsTheFixedTargetOrThirtyWaypointsAheadOfTheFollowedBike) {
    SetCircleCourse();
    ExpectNear(table.GetLookAheadPosition(), {}, 0, "nothing followed");
    bike.m_Checkpoint.m_nNextCheckpoint = 15;
    table.SetFollowedBike(&bike);
    ExpectNear(table.GetLookAheadPosition(), app.m_DirtBike.GetWayPoint(45).m_Position, 1e-2f, "followed");
    table.m_vFixedTarget = {1, 2, 3};
    table.SetFixedTarget(1);
    ExpectNear(table.GetLookAheadPosition(), {1, 2, 3}, 0, "fixed");
}

TEST_F(WayPointsTest, ArrowSitsLowerLeftOnScreenAndPointsAtTheLookAhead) {
    app.m_Frustum.SetView(math::MatrixLookAtRH({0, -1000, 500}, {0, 0, 0}, {0, 0, 1}));
    app.m_Frustum.SetProjection(math::MatrixPerspectiveFovRH(0.785f, 4.0f / 3, 10, 10000));
    CMesh arrow;
    table.m_pArrowMesh = &arrow;
    table.SetFixedTarget(1);
    table.m_vFixedTarget = {5000, 3000, 0};
    table.UpdateArrow();

    const math::Matrix& m = arrow.GetTransform();
    const math::Vec3 position = Row(m, 3);
    math::Vec3 screen = math::Vec3TransformCoord(position, app.m_Frustum.m_View * app.m_Frustum.m_Projection);
    ExpectNear(screen, {-0.8f, -0.8f, 0.2f}, 1e-3f, "on screen");
    for (int r = 0; r < 3; ++r)
        EXPECT_NEAR(math::Vec3Length(Row(m, r)), 0.1f, 1e-5f) << "row " << r;
    // The arrow's z axis points at the target.
    ExpectNear(math::Vec3Normalize(Row(m, 2)), math::Vec3Normalize(table.m_vFixedTarget - position), 1e-4f,
               "towards the target");

    // A target straight above the arrow has no look-at frame: the arrow keeps
    // its last transform.
    const math::Matrix before = m;
    table.m_vFixedTarget = position + math::Vec3{0, 0, 100};
    table.UpdateArrow();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(arrow.GetTransform()[r][c], before[r][c]);
    table.m_pArrowMesh = nullptr;
}

// ---- Waypoints from gate meshes -------------------------------------------------------------------------

class GateMeshTest : public WayPointsTest {
protected:
    CMesh* LoadMesh(const std::string& file, const math::Matrix& world) {
        const int index = app.CreateMesh((kFixtures + file).c_str());
        EXPECT_GE(index, 0) << file;
        CMesh* mesh = app.GetMesh(index);
        mesh->SetTransform(world);
        mesh->UpdateFrameMatrices(0);
        return mesh;
    }
    // Gates on the y axis at y = 0 and y = 1025: control points -500, 500,
    // 1525, 525, -500, 500 along the axis, a chain 5050 long.
    void SetLineOfGates(const math::Matrix& first, const math::Matrix& second,
                        const std::string& file = "gate.x") {
        app.m_DirtBike.m_GateObjects = {LoadMesh(file, first),
                                        LoadMesh(file, second * math::MatrixTranslation(0, 1025, 0))};
    }
    std::vector<SWayPoint> Built() const { return app.m_DirtBike.m_WayPointList.Items(); }
};

TEST_F(GateMeshTest, SetGatesAppendsThePlainFramesWaypoint) {
    SetWayPoints({});
    CMesh* gate =
        LoadMesh("gate.x", math::MatrixRotationZ(math::kPi / 2) * math::MatrixTranslation(100, 200, 0));
    table.SetGates(gate);
    table.SetGates(LoadMesh("frames.x", math::Matrix()));  // no plain frame: nothing
    ASSERT_EQ(table.GetNumWayPoints(), 1);
    const SWayPoint& w = app.m_DirtBike.GetWayPoint(0);
    EXPECT_FLOAT_EQ(w.m_fWidth, 1600);
    ExpectNear(w.m_Position, {100, 200, 50}, 1e-4f, "posts frame");
    ExpectNear(w.m_Direction, {-1, 0, 0}, 1e-6f, "second row");
}

TEST_F(GateMeshTest, ChainOf5050UnitsGivesFortyWaypoints) {
    SetLineOfGates(math::Matrix(), math::Matrix());
    app.m_DirtBike.BuildWayPoints(0);
    const std::vector<SWayPoint> built = Built();
    ASSERT_EQ(built.size(), 40u);  // 51 samples, less the 11 along the repeated first gate
    ExpectNear(built[0].m_Position, {0, -500, app.m_DirtBike.GetHeight(0, -500)}, 1e-2f, "start");
    ExpectNear(built[0].m_Direction, {0, 1, 0}, 1e-5f, "start direction");
    for (const SWayPoint& w : built) {
        EXPECT_FLOAT_EQ(w.m_fWidth, 1600);
        EXPECT_NEAR(math::Vec3Length(w.m_Direction), 1, 1e-5f);
        EXPECT_EQ(w.m_Direction.z, 0);
    }
}

TEST_F(GateMeshTest, GatePointsAreOrderedTowardsTheNextGate) {
    SetLineOfGates(math::Matrix(), math::Matrix());
    app.m_DirtBike.BuildWayPoints(0);
    const std::vector<SWayPoint> facing = Built();
    // Either gate turned round: its points are ordered the same way, so the
    // route still starts behind the first gate heading for the second.
    const math::Matrix turned = math::MatrixRotationZ(math::kPi);
    for (const auto& [first, second] :
         {std::pair{turned, math::Matrix()}, std::pair{math::Matrix(), turned}, std::pair{turned, turned}}) {
        SetLineOfGates(first, second);
        app.m_DirtBike.BuildWayPoints(0);
        const std::vector<SWayPoint> built = Built();
        ASSERT_EQ(built.size(), facing.size());
        ExpectNear(built[0].m_Position, {0, -500, app.m_DirtBike.GetHeight(0, -500)}, 1e-2f, "start");
        ExpectNear(built[0].m_Direction, {0, 1, 0}, 1e-5f, "start direction");
        for (std::size_t i = 0; i < facing.size(); ++i)
            ExpectNear(built[i].m_Position, facing[i].m_Position, 1e-2f, "waypoint " + std::to_string(i));
    }
}

TEST_F(GateMeshTest, ScaledGatesDropTheSamplesOfTheirOwnStretch) {
    // Points 2000 apart: a chain of 3 x 2000 + 2 x 1025 = 8050 gives 81
    // samples, of which the 21 along the repeated first gate go.
    SetLineOfGates(math::MatrixScaling(1, 2, 1), math::MatrixScaling(1, 2, 1));
    app.m_DirtBike.BuildWayPoints(0);
    EXPECT_EQ(Built().size(), 60u);
}

TEST_F(GateMeshTest, DegenerateGateSetsGiveAnEmptyRouteOrTheDefaultWidth) {
    SetStraightCourse(10);
    app.m_DirtBike.m_GateObjects.clear();
    app.m_DirtBike.BuildWayPoints(0);
    EXPECT_TRUE(Built().empty());

    // A gate without depth: every control point in one place.
    app.m_DirtBike.m_GateObjects = {LoadMesh("gate.x", math::MatrixScaling(1, 0, 1))};
    app.m_DirtBike.BuildWayPoints(0);
    EXPECT_TRUE(Built().empty());

    SetLineOfGates(math::Matrix(), math::Matrix(), "frames.x");
    app.m_DirtBike.BuildWayPoints(0);
    ASSERT_EQ(Built().size(), 40u);
    EXPECT_EQ(Built()[0].m_fWidth, 2400);
}

TEST_F(GateMeshTest, PlacingSceneObjectsDropsThemOntoTheTerrain) {
    SetLineOfGates(math::MatrixTranslation(0, 0, 300), math::Matrix());
    CMesh* tree = LoadMesh("frames.x", math::MatrixTranslation(40, 50, 700));
    app.m_DirtBike.m_SceneObjects = {tree};
    app.m_DirtBike.BuildWayPoints(0);
    EXPECT_EQ(tree->GetTransform()[3][2], 700);
    EXPECT_EQ(app.m_DirtBike.m_GateObjects[0]->GetTransform()[3][2], app.m_DirtBike.GetHeight(0, 0));
    app.m_DirtBike.BuildWayPoints(1);
    EXPECT_EQ(tree->GetTransform()[3][2], app.m_DirtBike.GetHeight(40, 50));
}

TEST_F(GateMeshTest, DeletingTheArrowMeshLeavesNoArrow) {
    CMesh* arrow = LoadMesh("gate.x", math::Matrix());
    table.m_pArrowMesh = arrow;
    app.DeleteMesh(arrow);
    EXPECT_EQ(table.m_pArrowMesh, nullptr);
    table.UpdateArrow();
}

// ---- In the application ------------------------------------------------------------------------------

using WayPointsAppTest = AppTest;

TEST_F(WayPointsAppTest, TheFrameLoopWritesTheFollowedBikesLapText) {
    StartCounting();
    app.m_DirtBike.m_ShortName = "oval";
    for (int i = 0; i < 3; ++i)
        app.m_DirtBike.AddWayPoint({1000, {0, 100.0f * i, 0}, {0, 1, 0}});
    app.CreateBike(0);
    app.CreateBike(0);
    app.m_nFollowedBike = 1;
    app.m_Dialog.AddStatic(CWayPoints::kHudControl);
    Frame(0.02f);
    // Two bikes make a field: the followed one's place and the leader board
    // (nameless bikes told apart by their numbers) follow the lap line.
    EXPECT_EQ(app.m_Dialog.GetText(CWayPoints::kHudControl),
              "Track oval\nBike 1 \nLap 0 Gate 0/3\nPos 2/2  +0.0 s\n1.  0  lap 0\n2.  1  lap 0\n"
              "Average 00:00.00\n");
    EXPECT_EQ(app.m_WayPoints.m_pFollowedBike, app.GetBike(1));

    // The scene's end deletes the bikes and releases the table, and the next
    // scene starts without a followed bike.
    app.DestroyScene(0);
    EXPECT_FALSE(app.m_WayPoints.IsEnabled());
    app.InitApp(nullptr, nullptr);
    EXPECT_TRUE(app.m_WayPoints.IsEnabled());
    EXPECT_EQ(app.m_WayPoints.m_pFollowedBike, nullptr);
}
}  // namespace
