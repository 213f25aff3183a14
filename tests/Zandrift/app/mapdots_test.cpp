// The bikes' dots on the map overlay: placed by the track's bounds on the
// map's box, red for the followed bike.
#include <limits>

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

TEST_F(MapDotsTest, DotsSitWhereTheBikesAreOnTheMap) {
    app.m_nFollowedBike = 1;
    const std::vector<DrawnRectangle> dots = Dots();
    ASSERT_EQ(dots.size(), 2u);
    // The dot is 3 x 51200 / 4000 = 38 pixels wide, centred on the bike.
    const float dot = 38;
    struct Expected {
        float x, y;  // pixels of the dot's centre on the 640 x 480 screen
        gfx::Color color;
    };
    const Expected expected[] = {{(0.6f + 0.4f) * 640, 0, 0xFFFFFFFF},
                                 {(0.6f + 0.4f - 0.2f) * 640, 0.4f * 480, 0xFFFF0000}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(dots[i].x * 640, expected[i].x - dot / 2, 1e-2);
        EXPECT_NEAR(dots[i].y * 480, expected[i].y - dot / 2, 1e-2);
        EXPECT_NEAR(dots[i].width * 640, dot, 1e-2);
        EXPECT_NEAR(dots[i].height * 480, dot, 1e-2);
        EXPECT_EQ(dots[i].z, 0);
        EXPECT_EQ(dots[i].color, expected[i].color);
    }
}

TEST_F(MapDotsTest, TheMapModesRecordPlacesOrHidesTheDots) {
    Lua("zd.MapSetDispParameters(1, 0.1, 0.2, 0.5, 0.5, 3, 1, 1, 1, 1)");
    app.m_bMapMode = 1;
    std::vector<DrawnRectangle> dots = Dots();
    ASSERT_EQ(dots.size(), 2u);
    EXPECT_NEAR(dots[1].y * 480, (0.5f + 0.2f) * 480 - 19, 1e-2);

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

}  // namespace
