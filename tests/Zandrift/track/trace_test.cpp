#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Zandrift/track/dirtbike.h"
#include "Zandrift/track/heightcode.h"
#include "makegate.h"
#include "platform/core/messages.h"
#include "platform/gfx/imagefile.h"
#include "platform/gfx/recording.h"
#include "platform/math/math.h"

namespace {

constexpr float kStartX = 25600, kStartY = 25600, kZ0 = -100;
constexpr float kTolerance = 0.05f;

// One batch as the trace handed it over.
struct Flush {
    const SGate* gate;
    std::vector<STrackVertex> vertices;
    std::vector<std::uint16_t> indices;
    int triangles;
};

// A track with its start upright at (25600, 25600, -100) heading +y, and
// every flushed batch recorded.
class TraceTest : public ::testing::Test {
protected:
    CDirtBike track;
    std::vector<Flush> flushes;

    void SetUp() override {
        track.m_StartTransform = math::MatrixTranslation(kStartX, kStartY, 0);
        track.m_fStartHeight = kZ0;
        track.m_TrackVertices.assign(10000, STrackVertex{});
        track.m_TrackIndices.assign(10000, 0);
        track.m_nVertexPos = track.m_nIndexPos = track.m_nTriangles = 0;
        track.m_nTerrainMode = 0;
        track.m_RoadColor = {1.0f, 0.5f, 0.25f, 1.0f};
        track.m_GateLineColor = {0.0f, 1.0f, 0.0f, 0.5f};
        track.m_fRibbonAlpha = 1.0f;
        track.m_OnFlushTrackBatch = [this](CDirtBike& t, SGate* gate) {
            if (t.m_nTriangles == 0) return;
            flushes.push_back({gate,
                               {t.m_TrackVertices.begin(), t.m_TrackVertices.begin() + t.m_nVertexPos},
                               {t.m_TrackIndices.begin(), t.m_TrackIndices.begin() + t.m_nIndexPos},
                               t.m_nTriangles});
        };
    }

    SGate& AddGate(int kind, int length, int height, int width = 2400, int rise = 0, int shoulder = 0) {
        track.m_Gates.push_back(MakeGate(kind, length, height, width, rise, shoulder));
        return track.m_Gates.back();
    }

    void Trace(int mode, int closeLoop = 0, int growBox = 0) {
        track.m_nBuildMode = mode;
        track.m_bCloseLoop = closeLoop;
        track.m_bGrowBox = growBox;
        track.BuildTerrain();
    }

    const std::vector<SWayPoint>& WayPoints() const { return track.m_WayPointList.Items(); }
};

void ExpectNear(const math::Vec3& actual, const math::Vec3& expected, float tolerance,
                const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// Every index of a flushed batch names a vertex of that batch.
void ExpectIndicesInBatch(const std::vector<Flush>& flushes) {
    for (const auto& flush : flushes) {
        EXPECT_EQ(flush.indices.size(), 3u * flush.triangles);
        for (std::uint16_t index : flush.indices)
            ASSERT_LT(index, flush.vertices.size());
    }
}

// ---- Profile gates -------------------------------------------------------------------------

TEST_F(TraceTest, ProfileGateSamplesLieEvenlyAheadWithTheirProfileRiseAndWidth) {
    const struct {
        const char* name;
        int kind, length, height, width, rise;
        float zPerSample;      // sample i at z0 + i x zPerSample
        float widthPerSample;  // sample i has width 2400 + (i + 1) x widthPerSample
    } cases[] = {
        {"linear ramp of height 100", 0, 2700, 100, 2400, 0, 100.0f / 27, 0},
        {"rise 280 reaches 270 of it", 3, 2700, 0, 2400, 280, 10, 0},
        {"width reached at the last sample", 0, 2700, 0, 5200, 0, 0, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        track.m_Gates.clear();
        AddGate(0, 0, 0, 2400);  // a first gate fixes the width the next one starts from
        AddGate(c.kind, c.length, c.height, c.width, c.rise);
        Trace(0);
        // Start, the first gate's 27 coincident samples, the 27 samples, start.
        ASSERT_EQ(WayPoints().size(), 2u + 27 + 27);
        for (int i = 1; i <= 27; ++i) {
            const SWayPoint& w = WayPoints()[27 + i];
            ExpectNear(w.m_Position, {kStartX, kStartY + 100.0f * i, kZ0 + c.zPerSample * i}, kTolerance,
                       "sample " + std::to_string(i));
            EXPECT_NEAR(w.m_fWidth, 2400 + (i + 1) * c.widthPerSample, kTolerance) << i;
            ExpectNear(w.m_Direction, {0, 1, 0}, 1e-6f, "direction");
        }
        EXPECT_FLOAT_EQ(WayPoints()[54].m_fWidth, static_cast<float>(c.width));
    }
}

TEST_F(TraceTest, TheNextGateStartsFromTheLastSampleOfAProfile) {
    AddGate(0, 2700, 100);
    const SGate& second = AddGate(0, 1000, 0);
    Trace(0);
    EXPECT_NEAR(second.m_BuildFrame[3][1], kStartY + 2700, kTolerance);
    EXPECT_NEAR(second.m_BuildFrame[3][2], kZ0 + 100, kTolerance);
    EXPECT_FLOAT_EQ(track.m_Gates[0].m_BuildFrame[3][2], kZ0);  // the start is put at the start height
}

// ---- Turn gates ---------------------------------------------------------------------------

TEST_F(TraceTest, TurnGatesFollowACircleAboutAPivotBesideTheRoad) {
    const struct {
        const char* name;
        int length, height, width, rise;
        int steps;
        math::Vec3 pivot;    // relative to the start
        math::Vec3 end;      // relative to the start
        math::Vec3 forward;  // at the end
    } cases[] = {
        {"quarter right", 1000, 90, 2400, 0, 18, {2200, 0, 0}, {2200, 2200, 0}, {1, 0, 0}},
        {"quarter left", 1000, -90, 2400, 0, 18, {-2200, 0, 0}, {-2200, 2200, 0}, {-1, 0, 0}},
        {"half right, wider radius", 3000, 180, 2400, 0, 66, {4200, 0, 0}, {8400, 0, 0}, {0, -1, 0}},
        {"no angle: one step", 1000, 0, 3000, 50, 1, {0, 0, 0}, {0, 0, 50}, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        track.m_Gates.clear();
        AddGate(0, 0, 0, 2400);
        AddGate(SGate::kTurn, c.length, c.height, c.width, c.rise);
        Trace(0);
        ASSERT_EQ(WayPoints().size(), 2u + 27 + c.steps);
        const math::Vec3 start{kStartX, kStartY, kZ0};
        const float angle = -static_cast<float>(c.height) * 3.1415927f / 180 / c.steps;
        math::Vec3 previous = WayPoints()[27].m_Position;
        for (int i = 1; i <= c.steps; ++i) {
            const SWayPoint& w = WayPoints()[27 + i];
            if (c.height != 0) {
                const math::Vec3 a = previous - (start + c.pivot), b = w.m_Position - (start + c.pivot);
                EXPECT_NEAR(math::Vec3Length(b), std::fabs(c.pivot.x), 0.5f) << i;
                EXPECT_NEAR(std::atan2(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y), angle, 1e-4f) << i;
            }
            previous = w.m_Position;
        }
        const SWayPoint& last = WayPoints()[27 + c.steps];
        ExpectNear(last.m_Position, start + c.end, 0.5f, "end");
        ExpectNear(last.m_Direction, c.forward, 1e-4f, "forward");
        EXPECT_FLOAT_EQ(last.m_fWidth, static_cast<float>(c.width));
    }
}

TEST_F(TraceTest, WaypointTraceCountsTwoPlusSamplesAndStepsAndBeginsAndEndsAtTheStart) {
    AddGate(0, 2700, 100);
    AddGate(SGate::kTurn, 1000, 90);  // 18 steps
    AddGate(5, 0, 100);               // length 0: coincident samples
    AddGate(SGate::kTurn, 1000, 0);   // 1 step
    Trace(0, /*closeLoop*/ 1);
    ASSERT_EQ(WayPoints().size(), 2u + 27 * 2 + 18 + 1);
    const SWayPoint& first = WayPoints().front();
    const SWayPoint& last = WayPoints().back();
    ExpectNear(first.m_Position, {kStartX, kStartY, kZ0}, 0, "first");
    ExpectNear(last.m_Position, first.m_Position, 0, "last");
    ExpectNear(last.m_Direction, {0, 1, 0}, 0, "last direction");
    // The length-0 gate's samples share x and y.
    for (int i = 1 + 27 + 18; i < 1 + 27 + 18 + 26; ++i) {
        EXPECT_EQ(WayPoints()[i].m_Position.x, WayPoints()[i + 1].m_Position.x);
        EXPECT_EQ(WayPoints()[i].m_Position.y, WayPoints()[i + 1].m_Position.y);
    }
    EXPECT_TRUE(flushes.empty());  // the waypoint trace draws nothing, closing flag or not
}

TEST_F(TraceTest, AFlatClosedOvalEndsOnTheStartHeadingForward) {
    for (int i = 0; i < 2; ++i) {
        AddGate(0, 5000, 0);
        AddGate(SGate::kTurn, 1500, 180);
    }
    Trace(0);
    const math::Matrix& end = track.m_CurrentTransform;
    ExpectNear({end[3][0], end[3][1], end[3][2]}, {kStartX, kStartY, kZ0}, 2.0f, "end position");
    ExpectNear({end[1][0], end[1][1], end[1][2]}, {0, 1, 0}, 1e-4f, "end heading");
}

TEST_F(TraceTest, WithoutGatesTheTraceBuildsNoRouteAndDrawsNothing) {
    track.m_WayPointList.Add({});
    Trace(0);
    EXPECT_TRUE(WayPoints().empty());
    Trace(1, 1);
    EXPECT_TRUE(flushes.empty());
    EXPECT_EQ(track.m_nVertexPos, 0);
}

// ---- Cross-sections --------------------------------------------------------------------------

TEST_F(TraceTest, CrossSectionsSpanRoadAndShouldersByBuildAndTerrainMode) {
    const struct {
        const char* name;
        int buildMode, terrainMode, shoulder;
        float outer, road;  // x of vertex 0 and vertex 1 (3 and 2 mirror them)
    } cases[] = {
        {"road and shoulder", 1, 0, 500, 1700, 1200},
        {"colour image widens the road, no shoulders", 3, 0, 500, 1500, 1500},
        {"terrain mode 2 raises a narrow shoulder to 300", 1, 2, 100, 1500, 1200},
        {"terrain mode 2 keeps a wide shoulder", 2, 2, 800, 2000, 1200},
        {"terrain mode 2 leaves the colour image alone", 3, 2, 100, 1500, 1500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        flushes.clear();
        track.m_Gates.clear();
        track.m_nTerrainMode = c.terrainMode;
        AddGate(0, 2700, 0, 2400, 0, c.shoulder);
        Trace(c.buildMode);
        ASSERT_EQ(flushes.size(), 1u);
        for (int s = 0; s < 28; ++s) {
            const STrackVertex* v = &flushes[0].vertices[4 * s];
            const float y = kStartY + 100.0f * s;
            ExpectNear(v[0].m_Position, {kStartX + c.outer, y, kZ0}, kTolerance, "vertex 0");
            ExpectNear(v[1].m_Position, {kStartX + c.road, y, kZ0}, kTolerance, "vertex 1");
            ExpectNear(v[2].m_Position, {kStartX - c.road, y, kZ0}, kTolerance, "vertex 2");
            ExpectNear(v[3].m_Position, {kStartX - c.outer, y, kZ0}, kTolerance, "vertex 3");
        }
    }
}

TEST_F(TraceTest, ColourImageUsesGateLineColourOnFirstSectionsAndFadesTheShoulders) {
    AddGate(0, 2700, 0);
    Trace(3, 1);
    ASSERT_EQ(flushes.size(), 1u);
    const auto& v = flushes[0].vertices;
    ASSERT_EQ(v.size(), 112u + 8);
    const std::uint32_t gateLine = 0x0000FF00u, road = 0x00FF8040u;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const bool firstOrClosing = i < 4 || i >= 112;
        const bool roadEdge = i % 4 == 1 || i % 4 == 2;
        const std::uint32_t alpha = roadEdge ? (firstOrClosing ? 128u : 255u) : 0u;
        EXPECT_EQ(v[i].m_Color, (alpha << 24) | (firstOrClosing ? gateLine : road)) << i;
    }
}

TEST_F(TraceTest, HeightImageCodesEachSectionsHeightWithTheRibbonAlphaOnTheRoad) {
    AddGate(0, 2700, 100);
    track.m_BoxMin = {0, 0, kZ0};
    track.m_fHeightRange = 100;
    track.m_fRibbonAlpha = 0.25f;
    Trace(1, 1);
    ASSERT_EQ(flushes.size(), 1u);
    const auto& v = flushes[0].vertices;
    ASSERT_EQ(v.size(), 112u + 8);
    for (std::size_t i = 0; i < v.size(); ++i) {
        const float fraction = (v[i - i % 4].m_Position.z - kZ0) / 100;
        const bool roadEdge = i % 4 == 1 || i % 4 == 2;
        EXPECT_EQ(v[i].m_Color, PackColor(fraction) | (roadEdge ? 64u << 24 : 0u)) << i;
    }
    // The closing segment codes its two ends apart: the end of the ramp, the start.
    EXPECT_EQ(v[112].m_Color & 0xFFFFFFu, PackColor(1.0f));
    EXPECT_EQ(v[116].m_Color & 0xFFFFFFu, PackColor(0.0f));
}

TEST_F(TraceTest, EditorViewNormalsPointUpAndTheFirstSectionTakesTheLastNormal) {
    AddGate(0, 2700, 0);
    AddGate(0, 2700, 300);
    Trace(2);
    ASSERT_EQ(flushes.size(), 1u);
    const auto& v = flushes[0].vertices;
    ASSERT_EQ(v.size(), 2u * 112);  // no closing segment
    for (int i = 0; i < 112; ++i)
        ExpectNear(v[i].m_Normal, {0, 0, 1}, 1e-6f, "flat gate");
    // Uphill the normal leans back; the next gate's first section repeats it.
    for (int i = 116; i < 224; ++i) {
        EXPECT_GT(v[i].m_Normal.z, 0) << i;
        EXPECT_LT(v[i].m_Normal.y, 0) << i;
        EXPECT_NEAR(math::Vec3Length(v[i].m_Normal), 1, 1e-5f);
    }
    ExpectNear(v[112].m_Normal, v[111].m_Normal, 0, "first section of the second gate");
    ExpectNear(track.m_LastNormal, v[223].m_Normal, 0, "last normal");
}

// ---- Batches ----------------------------------------------------------------------------------

TEST_F(TraceTest, SegmentsTakeTheirShareOfTheBatch) {
    const struct {
        const char* name;
        int kind, height, mode, closeLoop;
        int vertices, indices;
    } cases[] = {
        {"profile", 0, 100, 1, 0, 112, 486},
        {"profile and closing segment", 0, 100, 1, 1, 112 + 8, 486 + 18},
        {"turn of 18 steps", SGate::kTurn, 90, 3, 0, 4 + 4 * 18, 18 * 18},
        {"turn and closing segment", SGate::kTurn, 90, 3, 1, 4 + 4 * 18 + 8, 18 * 18 + 18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        flushes.clear();
        track.m_Gates.clear();
        AddGate(c.kind, 1000, c.height);
        Trace(c.mode, c.closeLoop);
        ASSERT_EQ(flushes.size(), 1u);
        EXPECT_EQ(flushes[0].vertices.size(), static_cast<std::size_t>(c.vertices));
        EXPECT_EQ(flushes[0].indices.size(), static_cast<std::size_t>(c.indices));
        EXPECT_EQ(flushes[0].triangles, c.indices / 3);
        ExpectIndicesInBatch(flushes);
    }
    // The first ribbon piece: right shoulder, road, left shoulder.
    const std::vector<std::uint16_t> firstPiece = {0, 4, 1, 1, 4, 5, 1, 5, 2, 2, 5, 6, 2, 6, 3, 3, 6, 7};
    EXPECT_EQ(std::vector<std::uint16_t>(flushes[0].indices.begin(), flushes[0].indices.begin() + 18),
              firstPiece);
}

TEST_F(TraceTest, TheBatchIsFlushedWhenTheNextSegmentWouldNotFit) {
    for (int i = 0; i < 25; ++i)
        AddGate(0, 1000, 0);
    Trace(1, 1);
    // 20 profile segments fill 9720 of the 10000 indices; the 21st needs 486.
    ASSERT_EQ(flushes.size(), 2u);
    EXPECT_EQ(flushes[0].vertices.size(), 20u * 112);
    EXPECT_EQ(flushes[0].indices.size(), 20u * 486);
    EXPECT_EQ(flushes[1].vertices.size(), 5u * 112 + 8);
    ExpectIndicesInBatch(flushes);
}

TEST_F(TraceTest, ATurnLargerThanTheWholeBatchGoesOnInTheNextBatch) {
    AddGate(SGate::kTurn, 70000, 180);  // 1119 steps: 20142 indices
    Trace(1, 1);
    ASSERT_GE(flushes.size(), 3u);
    int triangles = 0;
    for (std::size_t k = 0; k < flushes.size(); ++k) {
        EXPECT_LE(flushes[k].vertices.size(), 10000u);
        EXPECT_LE(flushes[k].indices.size(), 10000u);
        triangles += flushes[k].triangles;
        if (k == 0) continue;
        // Each batch begins with the cross-section the previous one ended on.
        const auto& before = flushes[k - 1].vertices;
        for (int i = 0; i < 4; ++i)
            ExpectNear(flushes[k].vertices[i].m_Position, before[before.size() - 4 + i].m_Position, 0,
                       "carried vertex");
    }
    EXPECT_EQ(triangles, 6 * 1119 + 6);
    ExpectIndicesInBatch(flushes);
    EXPECT_EQ(track.m_TrackVertices.size(), 10000u);
    EXPECT_EQ(track.m_TrackIndices.size(), 10000u);
}

TEST_F(TraceTest, ASelectedGateIsFlushedInABatchOfItsOwn) {
    AddGate(0, 1000, 0);
    AddGate(0, 1000, 0).m_nFlags = SGate::kSelected;
    AddGate(0, 1000, 0);
    Trace(2);
    ASSERT_EQ(flushes.size(), 3u);
    EXPECT_EQ(flushes[0].gate, nullptr);
    EXPECT_EQ(flushes[1].gate, &track.m_Gates[1]);
    EXPECT_EQ(flushes[2].gate, nullptr);
    for (const auto& flush : flushes)
        EXPECT_EQ(flush.vertices.size(), 112u);
    ExpectNear(flushes[1].vertices[0].m_Position, {kStartX + 1200, kStartY + 1000, kZ0}, kTolerance,
               "selected gate's first vertex");
}

// ---- Bounding box, centring, resampling ---------------------------------------------------------

TEST_F(TraceTest, TheBoxGrowsByTheRightEdgesOfTheSamples) {
    track.m_BoxMin = {1e10f, 1e10f, 1e10f};
    track.m_BoxMax = {-1e10f, -1e10f, -1e10f};
    AddGate(0, 2700, 100, 2400, 0, 500);
    Trace(0, 0, 1);
    ExpectNear(track.m_BoxMin, {kStartX + 1200, kStartY + 100, kZ0 + 100.0f / 27}, kTolerance, "minimum");
    ExpectNear(track.m_BoxMax, {kStartX + 1700, kStartY + 2700, kZ0 + 100}, kTolerance, "maximum");
}

TEST_F(TraceTest, CenterTrackMovesTheCourseOnlyWithTheCentreFlag) {
    AddGate(0, 1000, 0);
    Trace(0);
    track.m_BoxMin = {1000, 2000, -5};
    track.m_BoxMax = {5000, 4000, 5};
    track.m_fTerrainSide = 51200;
    const math::Vec3 start{kStartX, kStartY, kZ0};
    const math::Vec3 waypoint = WayPoints()[5].m_Position;

    track.m_bCenterTrack = 0;
    track.CenterTrack();
    EXPECT_FLOAT_EQ(track.m_BoxMin.x, 1000);
    EXPECT_FLOAT_EQ(track.m_StartTransform[3][0], kStartX);

    track.m_bCenterTrack = 1;
    track.CenterTrack();
    const math::Vec3 d{22600, 22600, 0};
    ExpectNear(track.m_BoxMin, math::Vec3{1000, 2000, -5} + d, 0, "box minimum");
    ExpectNear(track.m_BoxMax, math::Vec3{5000, 4000, 5} + d, 0, "box maximum");
    const math::Matrix& s = track.m_StartTransform;
    ExpectNear({s[3][0], s[3][1], s[3][2]}, start + d, 0, "start");
    const math::Matrix& g = track.m_Gates[0].m_BuildFrame;
    ExpectNear({g[3][0], g[3][1], g[3][2]}, start + d, 0, "gate build frame");
    ExpectNear(WayPoints()[5].m_Position, waypoint + d, 0, "waypoint");
}

TEST(ResampleWayPoints, PlacesAPointEveryHundredUnitsAlongThePolyline) {
    CDirtBike track;
    track.m_WayPointList.Add({2000, {0, 0, 0}, {0, 1, 0}});
    track.m_WayPointList.Add({3000, {0, 250, 0}, {1, 0, 0}});
    track.m_WayPointList.Add({3000, {0, 250, 0}, {1, 0, 0}});  // a zero-length pair
    track.m_WayPointList.Add({3000, {120, 250, 0}, {-1, 0, 0}});
    track.ResampleWayPoints();
    const auto& w = track.m_WayPointList.Items();
    ASSERT_EQ(w.size(), 4u);
    const float ys[] = {0, 100, 200};
    for (int i = 0; i < 3; ++i) {
        ExpectNear(w[i].m_Position, {0, ys[i], 0}, 1e-4f, "on the first pair");
        EXPECT_NEAR(w[i].m_fWidth, 2000 + 1000 * ys[i] / 250, 1e-3f);
    }
    ExpectNear(w[1].m_Direction, math::Vec3Normalize({0.4f, 0.6f, 0}), 1e-5f, "interpolated direction");
    // 50 is left over from the first pair; the zero-length pair adds nothing.
    ExpectNear(w[3].m_Position, {50, 250, 0}, 1e-4f, "carried distance");
    for (const auto& p : w)
        EXPECT_FALSE(std::isnan(p.m_Direction.x) || std::isnan(p.m_Position.x));
}

TEST(ResampleWayPoints, OppositeDirectionsKeepThePreviousDirection) {
    CDirtBike track;
    track.m_WayPointList.Add({0, {0, 0, 0}, {0, 1, 0}});
    track.m_WayPointList.Add({0, {0, 200, 0}, {0, -1, 0}});
    track.ResampleWayPoints();
    const auto& w = track.m_WayPointList.Items();
    ASSERT_EQ(w.size(), 3u);
    ExpectNear(w[1].m_Direction, {0, 1, 0}, 0, "middle point");
    ExpectNear(w[2].m_Direction, {0, -1, 0}, 0, "end point");
}

// A damaged track can put trace points out of any terrain's range: a pair
// too long to measure is skipped like a zero-length one, and a trace longer
// than a million waypoints ends there (resampling it used to run out of
// memory, adding points that no longer moved on).
TEST(ResampleWayPoints, TracesTooLongToMeasureOrToHoldEndWithABoundedList) {
    CDirtBike track;
    track.m_WayPointList.Add({0, {0, 0, 0}, {0, 1, 0}});
    track.m_WayPointList.Add({0, {0, 150, 0}, {0, 1, 0}});
    track.m_WayPointList.Add({0, {3.4e30f, 2.9e27f, 0}, {0, 1, 0}});
    track.ResampleWayPoints();
    EXPECT_EQ(track.m_WayPointList.Items().size(), 2u);

    track.m_WayPointList.Items().clear();
    track.m_WayPointList.Add({0, {0, 0, 0}, {0, 1, 0}});
    track.m_WayPointList.Add({0, {0, 1e12f, 0}, {0, 1, 0}});
    track.ResampleWayPoints();
    const auto& w = track.m_WayPointList.Items();
    ASSERT_EQ(w.size(), std::size_t{1} << 20);
    // About 100 apart (the distance is summed in floats), along the pair.
    EXPECT_GT(w.back().m_Position.y, 1e8f);
    EXPECT_LT(w.back().m_Position.y, 1.1e8f);
}

// ---- Enlarging ---------------------------------------------------------------------------------

TEST(EnlargeTerrain, DoublesTheSquareUntilTheCourseFitsAndSaysSo) {
    const struct {
        float width;
        float side;
        int gridSize;
        const char* message;
    } cases[] = {
        {60000, 102400, 1024, "Track is large, enlarging terrain to 1024 units per side (1024 m).\n"},
        {50000, 51200, 512, nullptr},
        {110000, 204800, 2048, "Track is large, enlarging terrain to 2048 units per side (2048 m).\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        platform::MessageRecorder boxes;
        gfx::RecordingDevice device;
        CDirtBike track;
        track.m_pd3dDevice = &device;
        track.m_nTrackKind = CDirtBike::kKindGates;
        track.m_fTerrainSide = 51200;
        track.m_nGridSize = 512;
        track.m_BoxMin = {0, 0, 0};
        track.m_BoxMax = {c.width, 1000, 0};
        track.EnlargeTerrain();
        EXPECT_FLOAT_EQ(track.m_fTerrainSide, c.side);
        EXPECT_EQ(track.m_nGridSize, c.gridSize);
        EXPECT_EQ(track.m_nGridMask, c.gridSize - 1);
        std::vector<platform::MessageRequest> warnings;
        for (const auto& m : boxes.Messages())
            if (m.caption == "Warning") warnings.push_back(m);
        if (!c.message) {
            EXPECT_TRUE(warnings.empty());
            continue;
        }
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].text, c.message);
        // Without a colour texture file the small colour texture is the ground colour.
        EXPECT_NE(track.m_pSmallColorTexture, nullptr);
    }
}

// ---- Layer images -------------------------------------------------------------------------------

TEST(LoadLayerImages, StoresTheGreyOfEachTexelBottomRowFirstAndZeroWithoutAnImage) {
    // A 4 x 4 image whose texel (row q from the top, column r) has grey 10 x (4q + r) + 5.
    gfx::Image image(4, 4);
    for (int q = 0; q < 4; ++q) {
        for (int r = 0; r < 4; ++r) {
            std::uint8_t* p = image.Row(q) + 4 * r;
            p[0] = p[1] = p[2] = static_cast<std::uint8_t>(10 * (4 * q + r) + 5);
            p[3] = 255;
        }
    }
    ASSERT_TRUE(gfx::SaveImageToFile("layer.png", image, gfx::ImageFileType::Png));

    gfx::RecordingDevice device;
    CDirtBike track;
    track.m_pd3dDevice = &device;
    track.m_nGridSize = 4;
    track.m_nGridShift = 2;
    track.m_nGridMask = 3;
    track.m_TrackHeightImageName = "layer.png";
    track.m_TrackLights.assign(16, STerrainLight{});
    track.m_PerimeterLights.assign(16, STerrainLight{});
    for (STerrainLight& light : track.m_PerimeterLights)
        light.m_fLayer = 0.7f;
    track.LoadLayerImages();
    for (int q = 0; q < 4; ++q) {
        for (int r = 0; r < 4; ++r) {
            const float grey = (10 * (4 * q + r) + 5) / 255.0f;
            EXPECT_NEAR(track.m_TrackLights[r + ((3 - q) << 2)].m_fLayer, grey, 1e-6f) << q << " " << r;
        }
    }
    for (const STerrainLight& light : track.m_PerimeterLights)
        EXPECT_EQ(light.m_fLayer, 0);
}

}  // namespace

namespace {

// The pixels the flushed triangles cover seen from above, summed (overlaps
// count each time, as the rasteriser draws them).
double DrawnPixels(const std::vector<Flush>& flushes, double pixelArea) {
    double area = 0;
    for (const Flush& flush : flushes) {
        for (std::size_t i = 0; i + 2 < flush.indices.size(); i += 3) {
            const math::Vec3& a = flush.vertices[flush.indices[i]].m_Position;
            const math::Vec3& b = flush.vertices[flush.indices[i + 1]].m_Position;
            const math::Vec3& c = flush.vertices[flush.indices[i + 2]].m_Position;
            const double cross = (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
                                 (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - a.x);
            area += std::abs(cross) / 2;
        }
    }
    return area / pixelArea;
}

// What the track files let through is bounded by the estimate the load
// checks: the trace takes exactly the estimated steps, and its ribbon covers
// no more pixels than estimated, in every image and terrain mode. So no
// course that loads makes a build draw more than the bounds allow.
TEST_F(TraceTest, TheEstimatedWorkOfACourseBoundsWhatTheTraceDraws) {
    using trackfile::GateRecord;
    struct Case {
        const char* what;
        std::vector<GateRecord> gates;
    };
    const Case cases[] = {
        {"oval with shoulders",
         {{0, 5000, 0, 2400, 0, 600},
          {-1, 1500, 180, 2400, 0, 600},
          {0, 5000, 0, 2400, 0, 600},
          {-1, 1500, 180, 2400, 0, 600}}},
        {"road reaching past the pivot", {{-1, 0, 270, 20000, 0, 3000}}},
        {"turn about a pivot inside the road", {{-1, -3000, -90, 2400}}},
        {"widening in a turn",
         {{0, 1000, 0, 2400}, {-1, 2000, 120, 12000, 0, 1000}, {0, 3000, 0, 2400, 300, 0}}},
        {"four full turns", {{-1, 800, 1440, 2400, 0, 600}}},
        {"backwards, negative shoulder", {{0, -4000, 0, 3000, 0, -500}}},
        {"profile with rise", {{7, 3000, 500, 2400, 100, 600}, {-1, 51200, 30, 51200}}},
    };
    const trackfile::CourseTerrain terrain;  // the text form's 512 grid of side 51200
    const double edge = trackfile::TerrainImageEdge(terrain.imageSizeMode, terrain.gridSize);
    const double pixelArea = std::pow(terrain.terrainSide / edge, 2);
    for (const Case& c : cases) {
        track.m_Gates.clear();
        for (const GateRecord& g : c.gates)
            AddGate(g.kind, g.length, g.height, g.width, g.rise, g.shoulder);
        const trackfile::CourseWork estimate = trackfile::EstimateCourseWork(c.gates, terrain);
        Trace(0);
        // The waypoint trace holds the start twice and one point per step.
        EXPECT_EQ(static_cast<std::int64_t>(WayPoints().size()) - 2, estimate.steps) << c.what;
        for (const int terrainMode : {0, 2}) {
            for (const int buildMode : {1, 3}) {
                track.m_nTerrainMode = terrainMode;
                flushes.clear();
                Trace(buildMode);
                const double drawn = DrawnPixels(flushes, pixelArea);
                EXPECT_LE(drawn, estimate.pixels) << c.what << ", modes " << terrainMode << "/" << buildMode;
                // Not a bound that lets anything through.
                EXPECT_GE(5 * drawn, estimate.pixels)
                    << c.what << ", modes " << terrainMode << "/" << buildMode;
            }
        }
    }
}

}  // namespace
