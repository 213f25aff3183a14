// Where the course's map sits: the largest square of pixels inside the
// display box, centred in it, showing the course with some ground around it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Zandrift/app/zandrift.h"
#include "Zandrift/track/dirtbike.h"
#include "Zandrift/track/mapview.h"

namespace {

SMapDisplay Box(float x, float y, float width, float height) {
    SMapDisplay map;
    map.x = x, map.y = y, map.width = width, map.height = height;
    return map;
}

TEST(PlaceMap, TheMapIsTheLargestSquareCentredInItsBoxAroundTheCourse) {
    struct Case {
        const char* what;
        SMapDisplay box;
        SCourseBox course;
        int width, height;
        float left, top, side;  // pixels
        float worldX, worldY, worldSide;
    };
    // A course 1000 wide and 500 deep is shown 1100 wide: 50 of ground on
    // each side of its larger extent, centred on its middle.
    const SCourseBox wide{{2000, 3000}, {3000, 3500}};
    const Case cases[] = {
        {"whole 4:3 window", Box(0, 0, 1, 1), wide, 1024, 768, 128, 0, 768, 1950, 2700, 1100},
        {"whole 5:4 window", Box(0, 0, 1, 1), wide, 1280, 1024, 128, 0, 1024, 1950, 2700, 1100},
        {"tall box", Box(0.5f, 0.25f, 0.25f, 0.75f), wide, 800, 600, 400, 275, 200, 1950, 2700, 1100},
        {"deep course", Box(0, 0, 1, 1), {{1000, 500}, {1500, 1500}}, 640, 480, 80, 0, 480, 700, 450, 1100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<SMapView> view = PlaceMap(c.box, c.course, 51200, c.width, c.height);
        ASSERT_TRUE(view);
        EXPECT_FLOAT_EQ(view->left, c.left);
        EXPECT_FLOAT_EQ(view->top, c.top);
        EXPECT_FLOAT_EQ(view->side, c.side);
        EXPECT_FLOAT_EQ(view->worldX, c.worldX);
        EXPECT_FLOAT_EQ(view->worldY, c.worldY);
        EXPECT_FLOAT_EQ(view->worldSide, c.worldSide);
    }
}

// The map image is the terrain's texture: the shown square is moved onto
// the terrain where it fits, so no wrapped texture shows at the map's edge.
TEST(PlaceMap, TheShownSquareStaysOnTheTerrainWhereItFits) {
    const SCourseBox nearTheEdge{{0, 2200}, {1000, 3200}};  // touches x = 0 and y = 3200
    std::optional<SMapView> view = PlaceMap(Box(0, 0, 1, 1), nearTheEdge, 3200, 100, 100);
    ASSERT_TRUE(view);
    EXPECT_FLOAT_EQ(view->worldX, 0);
    EXPECT_FLOAT_EQ(view->worldY, 3200 - 1100);
    // A course filling the terrain cannot be moved onto it: it stays centred.
    view = PlaceMap(Box(0, 0, 1, 1), {{0, 0}, {3200, 3200}}, 3200, 100, 100);
    ASSERT_TRUE(view);
    EXPECT_FLOAT_EQ(view->worldX, -160);
}

TEST(PlaceMap, NoMapWithoutACourseOrABox) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float huge = std::numeric_limits<float>::max();
    struct Case {
        const char* what;
        SMapDisplay box;
        SCourseBox course;
    } cases[] = {
        {"no course built (empty bounds)", Box(0, 0, 1, 1), {{1e10f, 1e10f}, {-1e10f, -1e10f}}},
        {"a point", Box(0, 0, 1, 1), {{5, 5}, {5, 5}}},
        {"not a number", Box(0, 0, 1, 1), {{0, 0}, {nan, 10}}},
        {"wider than a float with the margins", Box(0, 0, 1, 1), {{-huge, 0}, {huge, 0}}},
        {"box without width", Box(0.5f, 0, 0, 1), {{0, 0}, {10, 10}}},
        {"box of negative height", Box(0, 0.5f, 1, -0.5f), {{0, 0}, {10, 10}}},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(PlaceMap(c.box, c.course, 51200, 640, 480)) << c.what;
}

TEST(MapView, WorldPositionsLandOnTheMapAndOffCourseOnesStayAtItsEdge) {
    SMapView view;
    view.left = 100, view.top = 50, view.side = 200;
    view.worldX = 1000, view.worldY = 2000, view.worldSide = 400;
    struct Case {
        math::Vec3 at;
        float inset;
        float x, y;
    } cases[] = {
        {{1000, 2400, 7}, 0, 100, 50},   // the world square's far-left corner is the map's top left
        {{1400, 2000, 0}, 0, 300, 250},  // its near-right corner the bottom right
        {{1200, 2100, 0}, 0, 200, 200},
        {{-5000, 2200, 0}, 0, 100, 150},   // far off to the left: on the left edge
        {{1300, 9000, 0}, 0, 250, 50},     // far beyond: on the top edge
        {{-5000, 9000, 0}, 4, 104, 54},    // held within by the inset (a dot's half)
        {{1200, 2100, 0}, 4, 200, 200},    // which does not move a rider on the map
        {{1200, 2100, 0}, 500, 200, 150},  // an inset beyond the middle holds to the middle
    };
    for (const Case& c : cases) {
        const math::Vec2 p = view.ToScreen(c.at, c.inset);
        EXPECT_FLOAT_EQ(p.x, c.x) << c.at.x << " " << c.at.y << " " << c.inset;
        EXPECT_FLOAT_EQ(p.y, c.y) << c.at.x << " " << c.at.y << " " << c.inset;
    }
}

// The track's bounds follow only the right edges of the road; the course
// box takes in the whole road width around every waypoint.
TEST(CourseBox, TakesInTheRoadOnBothSidesOfTheWaypoints) {
    CDirtBike track;
    track.m_BoxMin = {1000, 0, 0};
    track.m_BoxMax = {1100, 5000, 0};  // the right edge of a road going up at x = 1000
    EXPECT_FLOAT_EQ(CourseBox(track).low.x, 1000);
    for (float y : {0.0f, 2500.0f, 5000.0f})
        track.m_WayPointList.Add({400, {800, y, 0}, {0, 1, 0}});
    const SCourseBox box = CourseBox(track);
    EXPECT_FLOAT_EQ(box.low.x, 600);
    EXPECT_FLOAT_EQ(box.high.x, 1100);
    EXPECT_FLOAT_EQ(box.low.y, -200);
    EXPECT_FLOAT_EQ(box.high.y, 5200);
}

}  // namespace
