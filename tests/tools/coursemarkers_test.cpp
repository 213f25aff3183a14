// The markers that line a course: edge posts on both sides of its straights
// and tyre stacks on the outside of its bends (the inside, which riders
// cut, stays open), all just beyond the road a rider
// sees and none on any part of the road (where the course passes close by
// itself, inside a tight hairpin) or beside the start; every shipped course
// is lined along its whole lap; the scene objects stand them where the
// track's start puts the course.
#include "tools/trackgen/coursemarkers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/core/paths.h"
#include "platform/math/matrix.h"
#include "platform/math/vector.h"

namespace {

using math::Vec2;
using trackfile::GateRecord;
using trackgen::CourseMarker;
using trackgen::MarkerKind;

constexpr float kRoadHalf = 1200;

// Two 60 m straights joined by two right-hand half circles: the start at the
// origin heading +y, the first bend about (pivot, 6000), the second about
// (pivot, 0). `inner` is the bends' inner radius, from the road's edge.
std::vector<GateRecord> Stadium(int inner) {
    return {{0, 6000, 0, 2400, 0, 600},
            {-1, inner, 180, 2400, 0, 600},
            {0, 6000, 0, 2400, 0, 600},
            {-1, inner, 180, 2400, 0, 600}};
}

int Count(const std::vector<CourseMarker>& markers, MarkerKind kind) {
    return static_cast<int>(
        std::count_if(markers.begin(), markers.end(), [&](const CourseMarker& m) { return m.kind == kind; }));
}

TEST(CourseMarkers, LineStraightsOnBothSidesAndBendsOnTheirOutside) {
    const std::vector<trackgen::CourseSample> walk = trackgen::WalkCourse(Stadium(1500));
    const std::vector<CourseMarker> markers = trackgen::PlaceCourseMarkers(walk);
    const float centre = 1500 + kRoadHalf;  // the bends' centre-line radius
    const Vec2 pivots[] = {{centre, 6000}, {centre, 0}};
    int inside = 0, outside = 0, straight = 0;
    for (const CourseMarker& m : markers) {
        SCOPED_TRACE(std::to_string(m.position.x) + ", " + std::to_string(m.position.y));
        EXPECT_NEAR(trackgen::DistanceFromRoad(m.position, walk),
                    m.kind == MarkerKind::EdgePost ? trackgen::kPostOffset : trackgen::kTyreStackOffset, 5);
        EXPECT_NEAR(math::Vec2Length(m.forward), 1, 1e-5f);
        EXPECT_GT(math::Vec2Length(m.position), std::hypot(trackgen::kStartClearance, kRoadHalf + 1))
            << "the start gate stands alone";
        if (m.position.y >= 0 && m.position.y <= 6000) {
            ++straight;
            EXPECT_EQ(m.kind, MarkerKind::EdgePost);
            continue;
        }
        const Vec2 pivot = m.position.y > 6000 ? pivots[0] : pivots[1];
        const float radius = math::Vec2Length(m.position - pivot);
        if (radius > centre) {
            ++outside;
            EXPECT_EQ(m.kind, MarkerKind::TyreStack);
        } else {
            ++inside;
        }
    }
    // A bend's centre line is 85 m long: a stack every 10 m outside, none
    // inside, where riders cut across; the straights have posts every 20 m
    // on both sides.
    EXPECT_GE(outside, 2 * 7);
    EXPECT_EQ(inside, 0);
    EXPECT_GE(straight, 8);
    EXPECT_EQ(outside, Count(markers, MarkerKind::TyreStack));
}

TEST(CourseMarkers, StayOffEveryPartOfTheRoad) {
    // A hairpin so tight that its two legs run 4 m apart, edge to edge: a
    // post beside one leg's inner edge would stand on the other leg.
    const std::vector<trackgen::CourseSample> walk = trackgen::WalkCourse(Stadium(200));
    const std::vector<CourseMarker> markers = trackgen::PlaceCourseMarkers(walk);
    ASSERT_GT(markers.size(), 10u);
    const float otherLeg = 2 * (200 + kRoadHalf);
    for (const CourseMarker& m : markers) {
        SCOPED_TRACE(std::to_string(m.position.x) + ", " + std::to_string(m.position.y));
        EXPECT_GE(trackgen::DistanceFromRoad(m.position, walk), trackgen::kMarkerClearance);
        const bool betweenLegs =
            m.position.x > 0 && m.position.x < otherLeg && m.position.y > 0 && m.position.y < 6000;
        EXPECT_FALSE(betweenLegs);
    }
    // Markers keep their distance from each other.
    for (std::size_t i = 0; i < markers.size(); ++i)
        for (std::size_t j = i + 1; j < markers.size(); ++j)
            EXPECT_GE(math::Vec2Length(markers[i].position - markers[j].position), trackgen::kMarkerGap);
}

TEST(CourseMarkers, NoneOnACourseTooShortOrWithoutSamples) {
    EXPECT_TRUE(trackgen::PlaceCourseMarkers({}).empty());
    EXPECT_TRUE(trackgen::PlaceCourseMarkers(trackgen::WalkCourse({{0, 2000, 0, 2400, 0, 0}})).empty())
        << "all of it lies beside the start";
}

TEST(CourseMarkers, SceneGroupsStandTheMarkersWhereTheStartPutsTheCourse) {
    const std::vector<CourseMarker> markers = {
        {MarkerKind::TyreStack, {100, 200}, {1, 0}},
        {MarkerKind::EdgePost, {-300, 50}, {0, 1}},
        {MarkerKind::EdgePost, {0, -700}, {0.6f, -0.8f}},
    };
    // A start turned a quarter to the left, lifted and moved.
    math::Matrix start = math::MatrixRotationZ(std::acos(0.0f));
    start[3][0] = 25000, start[3][1] = 26000, start[3][2] = -100;
    const std::vector<trackfile::SceneGroupRecord> groups = trackgen::MarkerSceneGroups(markers, start);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].meshName, "models/course/post.x");
    EXPECT_EQ(groups[1].meshName, "models/course/tyres.x");
    for (const trackfile::SceneGroupRecord& group : groups)
        EXPECT_EQ(group.flags, trackfile::kSceneGroupPassable) << group.meshName << ": bikes pass markers";
    ASSERT_EQ(groups[0].worlds.size(), 2u);
    ASSERT_EQ(groups[1].worlds.size(), 1u);

    const math::Matrix* worlds[] = {&groups[1].worlds[0], &groups[0].worlds[0], &groups[0].worlds[1]};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const math::Matrix& w = *worlds[i];
        const CourseMarker& m = markers[i];
        const math::Vec3 at = math::Vec3TransformCoord({m.position.x, m.position.y, 0}, start);
        const math::Vec3 ahead = math::Vec3TransformNormal({m.forward.x, m.forward.y, 0}, start);
        const math::Vec3 across = math::Vec3TransformNormal({m.forward.y, -m.forward.x, 0}, start);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(w[3][k], (&at.x)[k], 0.01f) << "position " << k;
            EXPECT_NEAR(w[1][k], (&ahead.x)[k], 1e-5f) << "forward " << k;
            EXPECT_NEAR(w[0][k], (&across.x)[k], 1e-5f) << "across " << k;
            EXPECT_NEAR(w[2][k], k == 2 ? 1 : 0, 1e-5f) << "up " << k;
        }
    }
}

// The shipped courses, each as its track file holds it.
TEST(CourseMarkers, LineEveryShippedCourseAlongItsWholeLap) {
    const std::string folder = std::string(ZD_SOURCE_DIR) + "/tools/trackgen/tracks";
    const std::vector<std::string> files = platform::ListDirectory(folder + "/*.gates");
    ASSERT_EQ(files.size(), 6u);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        std::string text, error;
        ASSERT_TRUE(platform::ReadFileBytes(folder + "/" + file, text));
        const auto design = trackgen::ParseCourseDesign(text, file, error);
        ASSERT_TRUE(design) << error;
        const std::vector<trackgen::CourseSample> walk = trackgen::WalkCourse(design->gates);
        const std::vector<CourseMarker> markers = trackgen::PlaceCourseMarkers(walk);

        float lap = 0;
        for (std::size_t i = 1; i < walk.size(); ++i)
            lap += math::Vec2Length(walk[i].position - walk[i - 1].position);
        EXPECT_GE(static_cast<float>(markers.size()), lap / 1500) << "at least one marker per 15 m";
        EXPECT_GT(Count(markers, MarkerKind::TyreStack), 0);
        EXPECT_GT(Count(markers, MarkerKind::EdgePost), 0);
        for (const CourseMarker& m : markers)
            EXPECT_GE(trackgen::DistanceFromRoad(m.position, walk), trackgen::kMarkerClearance);

        // From every point of the lap but the start's stretch a marker is
        // near: no stretch of road goes unmarked.
        float along = 0;
        for (std::size_t i = 1; i < walk.size(); ++i) {
            along += math::Vec2Length(walk[i].position - walk[i - 1].position);
            if (along < 2 * trackgen::kStartClearance || lap - along < 2 * trackgen::kStartClearance)
                continue;
            float nearest = 1e30f;
            for (const CourseMarker& m : markers)
                nearest = std::min(nearest, math::Vec2Length(m.position - walk[i].position));
            EXPECT_LT(nearest, 3000) << "sample " << i << ", " << along / 100 << " m along";
        }

        // The track file carries them all.
        const trackfile::TrackFileRecord record = trackgen::MakeTrackRecord(*design);
        std::size_t placed = 0;
        for (const trackfile::SceneGroupRecord& group : record.sceneGroups)
            placed += group.worlds.size();
        EXPECT_EQ(placed, markers.size());
    }
}

}  // namespace
