// The bikes' dots on the map overlay: placed by the track's bounds on the
// map's box, red for the followed bike.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "Zandrift/bikes/bike.h"
#include "appfixture.h"

namespace {

class ParkedBike : public CBike {
public:
    explicit ParkedBike(const math::Vec3& at) : m_vAt(at) {}
    math::Vec3 GetPosition() const override { return m_vAt; }
    math::Vec3 m_vAt;
};

class MapDotsTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        StartCounting();
        Lua("zd.DirtBikeCreate(2)");
        // Bounds 2000 wide and 4000 deep: the span is 4000.
        app.m_DirtBike.m_BoxMin = {-1000, -1000, 0};
        app.m_DirtBike.m_BoxMax = {1000, 3000, 0};
        app.m_DirtBike.m_fTerrainSide = 51200;
        app.AddBike(new ParkedBike({1000, 3000, 0}));    // the far corner of the bounds
        app.AddBike(new ParkedBike({-1000, -1000, 0}));  // the near corner
    }
    std::vector<DrawnRectangle> Dots() {
        device.ClearCalls();
        app.RenderHud(0.01f);
        ReplayRecorded();
        return DrawnRectangles();
    }
};

TEST_F(MapDotsTest, TheDotsAreRedForTheFollowedBikeAndSizedByTheCourse) {
    app.m_nFollowedBike = 1;
    const std::vector<DrawnRectangle> dots = Dots();
    ASSERT_EQ(dots.size(), 2u);
    // The followed bike's dot is drawn last, on top of the others.
    EXPECT_EQ(dots[0].color, 0xFFFFFFFFu);
    EXPECT_EQ(dots[1].color, 0xFFFF0000u);
    for (const DrawnRectangle& dot : dots) {
        // 3 x 51200 / 4000 = 38 pixels.
        EXPECT_NEAR(dot.width * 640, 38, 1e-3);
        EXPECT_NEAR(dot.height * 480, 38, 1e-3);
        EXPECT_EQ(dot.z, 0);
    }
}

TEST_F(MapDotsTest, TheMapModesRecordPlacesOrHidesTheDots) {
    app.m_bMapMode = 1;
    const std::vector<DrawnRectangle> outside = Dots();
    Lua("zd.MapSetDispParameters(1, 0, 0.5, 0.5, 0.5, 3, 1, 1, 1, 1)");
    std::vector<DrawnRectangle> dots = Dots();
    ASSERT_EQ(dots.size(), 2u);
    ASSERT_EQ(outside.size(), 2u);
    EXPECT_NE(dots[0].x, outside[0].x);
    EXPECT_GT(dots[1].y, 0.5f);  // in the bottom half of the screen

    app.m_MapDisplay[1].enabled = 0;
    EXPECT_TRUE(Dots().empty());
    // A track without extent has nowhere to put them.
    app.m_bMapMode = 0;
    app.m_DirtBike.m_BoxMax = app.m_DirtBike.m_BoxMin;
    EXPECT_TRUE(Dots().empty());
}

// A damaged track's sizes can make the dot's side overflow or not be a
// number: the dots are still drawn, no larger than the screen allows.
TEST_F(MapDotsTest, ADotOfAnAbsurdSizeIsHeldWithinTheScreen) {
    struct Case {
        const char* what;
        float terrainSide;
        float span;
    };
    const Case cases[] = {
        {"infinite terrain side", std::numeric_limits<float>::infinity(), 4000},
        {"huge terrain side on a tiny span", 3e38f, 1e-30f},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app.m_DirtBike.m_fTerrainSide = c.terrainSide;
        app.m_DirtBike.m_BoxMin = {0, 0, 0};
        app.m_DirtBike.m_BoxMax = {c.span, c.span, 0};
        for (const DrawnRectangle& dot : Dots()) {
            EXPECT_GE(dot.width * 640, 0);
            EXPECT_LE(dot.width * 640, 4096);
        }
    }
}

}  // namespace

namespace {

// With a terrain the map image is drawn under the dots, unless depth
// shading is on.
TEST_F(MapDotsTest, TheTerrainsMapIsDrawnUnderTheDots) {
    Lua("zd.TerrainCreateFlat()");
    ASSERT_TRUE(app.m_DirtBike.m_Terrain.IsCreated());
    app.m_DirtBike.m_BoxMin = {-1000, -1000, 0};
    app.m_DirtBike.m_BoxMax = {1000, 3000, 0};
    std::vector<DrawnRectangle> drawn = Dots();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_FLOAT_EQ(drawn[0].z, 0.1f);
    EXPECT_EQ(drawn[0].color, app.m_MapDisplay[0].color);
    EXPECT_EQ(drawn[1].z, 0);

    app.m_bDepthShading = 1;
    EXPECT_EQ(Dots().size(), 2u);
}

// The map on a flat terrain (side 3200) around a course inside it, on
// windows of the usual sizes, with the shipped scenes' map settings.
class ShippedMapTest : public MapDotsTest {
protected:
    void SetUp() override {
        MapDotsTest::SetUp();
        Lua("zd.TerrainCreateFlat()");
        ASSERT_TRUE(app.m_DirtBike.m_Terrain.IsCreated());
        app.m_DirtBike.m_BoxMin = {600, 400, 0};
        app.m_DirtBike.m_BoxMax = {1600, 2400, 0};
        Lua(std::string("dofile('") + ZD_STAGE_DIR + "/scripts/scene.lua') SetUpMap()");
        // Riders at the corners of the bounds, in the middle and far off
        // the course.
        app.AddBike(new ParkedBike({600, 2400, 0}));
        app.AddBike(new ParkedBike({1600, 400, 0}));
        app.AddBike(new ParkedBike({1100, 1400, 0}));
        app.AddBike(new ParkedBike({-9000, 9000, 0}));
        app.m_nFollowedBike = 5;  // drawn last: the dots come in the bikes' order
    }
    void Resize(int width, int height) {
        ASSERT_EQ(device.Resize(width, height), gfx::kOk);
        app.OnLostDevice();
        app.OnResetDevice();
        app.CreateMenus(kInterfaceRace);
    }
    // The map image (the first rectangle) and the dots, in pixels.
    struct Drawn {
        gfx::Rect map;
        DrawnRectangle image;
        std::vector<gfx::Rect> dots;
    };
    Drawn Draw(int width, int height) {
        Drawn drawn{};
        const std::vector<DrawnRectangle> rectangles = Dots();
        if (rectangles.empty()) return drawn;
        const auto pixels = [width, height](const DrawnRectangle& r) {
            return gfx::Rect{static_cast<int>(std::lround(r.x * width)),
                             static_cast<int>(std::lround(r.y * height)),
                             static_cast<int>(std::lround((r.x + r.width) * width)),
                             static_cast<int>(std::lround((r.y + r.height) * height))};
        };
        drawn.image = rectangles[0];
        drawn.map = pixels(rectangles[0]);
        for (std::size_t i = 1; i < rectangles.size(); ++i)
            drawn.dots.push_back(pixels(rectangles[i]));
        return drawn;
    }
    static bool Inside(const gfx::Rect& inner, const gfx::Rect& outer) {
        return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
               inner.bottom <= outer.bottom;
    }
    static bool Overlap(const gfx::Rect& a, const gfx::Rect& b) {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    }
    gfx::Rect ControlRect(int id) {
        const framework::Control* control = app.m_Dialog.GetControl(id);
        if (!control) return {};
        return {control->GetX(), control->GetY(), control->GetX() + control->GetWidth(),
                control->GetY() + control->GetHeight()};
    }

    struct Size {
        int width, height;
    };
    static constexpr Size kSizes[] = {{1024, 768}, {800, 600}, {1280, 1024}, {640, 480}};
};

// Map mode shows the whole course in the middle of the window, as large as
// the window allows, with every rider on it.
TEST_F(ShippedMapTest, MapModeCentresTheWholeCourseInTheWindow) {
    app.m_bMapMode = 1;
    for (const Size& size : kSizes) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        Resize(size.width, size.height);
        const Drawn drawn = Draw(size.width, size.height);
        const gfx::Rect window{0, 0, size.width, size.height};
        ASSERT_EQ(drawn.dots.size(), 6u);
        EXPECT_TRUE(Inside(drawn.map, window));
        EXPECT_NEAR(drawn.map.left + drawn.map.right, size.width, 2);
        EXPECT_NEAR(drawn.map.top + drawn.map.bottom, size.height, 2);
        EXPECT_NEAR(drawn.map.right - drawn.map.left, drawn.map.bottom - drawn.map.top, 1);  // square
        EXPECT_GE(drawn.map.bottom - drawn.map.top, 0.75 * std::min(size.width, size.height));
        for (const gfx::Rect& dot : drawn.dots)
            EXPECT_TRUE(Inside(dot, drawn.map)) << dot.left << " " << dot.top;
    }
}

// The race map is small, in a corner clear of the race texts, the first
// lines of the frame text and the middle of the screen, where the camera
// keeps the followed bike.
TEST_F(ShippedMapTest, TheRaceMapIsASmallCornerMapClearOfTheTextsAndTheMiddle) {
    for (const Size& size : kSizes) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        Resize(size.width, size.height);
        const Drawn drawn = Draw(size.width, size.height);
        ASSERT_EQ(drawn.dots.size(), 6u);
        EXPECT_TRUE(Inside(drawn.map, {0, 0, size.width, size.height}));
        EXPECT_LE(drawn.map.right - drawn.map.left, size.width / 4);
        EXPECT_GE(drawn.map.top, 3 * CImmediateDraw::kFontHeight);
        EXPECT_FALSE(
            Overlap(drawn.map, {size.width / 4, size.height / 4, 3 * size.width / 4, 3 * size.height / 4}));
        for (int id : {1, 2, static_cast<int>(kStaticSpeedFactor)})
            EXPECT_FALSE(Overlap(drawn.map, ControlRect(id))) << "control " << id;
        for (const gfx::Rect& dot : drawn.dots)
            EXPECT_TRUE(Inside(dot, drawn.map)) << dot.left << " " << dot.top;
    }
}

// A dot sits on its rider's spot of the map image: the texture coordinate
// under the dot's centre names the rider's place on the terrain.
TEST_F(ShippedMapTest, EachDotSitsOnItsRidersPlaceOfTheMapImage) {
    for (int mapMode : {0, 1}) {
        app.m_bMapMode = mapMode;
        for (const Size& size : kSizes) {
            SCOPED_TRACE(testing::Message()
                         << "map mode " << mapMode << " " << size.width << "x" << size.height);
            Resize(size.width, size.height);
            const std::vector<DrawnRectangle> drawn = Dots();
            ASSERT_EQ(drawn.size(), 7u);
            const DrawnRectangle& image = drawn[0];
            for (int i = 0; i < 3; ++i) {  // the riders on the course
                const DrawnRectangle& dot = drawn[3 + i];
                const float across = (dot.x + dot.width / 2 - image.x) / image.width;
                const float down = (dot.y + dot.height / 2 - image.y) / image.height;
                const float u = image.u0 + across * (image.u1 - image.u0);
                const float v = image.v0 + down * (image.v1 - image.v0);
                const math::Vec3 at = static_cast<ParkedBike*>(app.m_pBike[2 + i])->m_vAt;
                // Within a pixel and a half of the map's scale.
                const float tolerance = 1.5f * (image.u1 - image.u0) * 3200 / (image.width * size.width);
                EXPECT_NEAR(u * 3200, at.x, tolerance) << i;
                EXPECT_NEAR((1 - v) * 3200, at.y, tolerance) << i;
            }
        }
    }
}

}  // namespace
