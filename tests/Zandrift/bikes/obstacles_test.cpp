#include "Zandrift/bikes/obstacles.h"

#include <gtest/gtest.h>

#include "platform/math/math.h"

namespace {

const int kFrame = 0;  // stands for a scene mesh's frame

class ObstacleListTest : public testing::Test {
protected:
    // Two gate posts and a scene mesh on the course.
    ObstacleListTest() {
        list.AddToFirst({100, 0, 0}, 20, nullptr);
        list.AddToFirst({-300, 0, 0}, 20, nullptr);
        list.AddToFirst({0, 50, 0}, 40, &kFrame);
        list.CopyList();
    }
    CObstacleList list;
};

TEST_F(ObstacleListTest, BikesGoToTheSlowListUpToSpeed100) {
    struct Case {
        float speed;
        bool slow;
    };
    const Case cases[] = {{0, true}, {100, true}, {100.01f, false}, {-500, true}, {5000, false}};
    float x = 1000;
    for (const Case& c : cases) {
        list.Add({x, 0, 0}, c.speed, 30, nullptr);
        const std::vector<SObstacle>& into = c.slow ? list.m_Slow : list.m_Fast;
        EXPECT_FLOAT_EQ(into.back().m_Position.x, x) << c.speed;
        x += 1000;
    }
    EXPECT_EQ(list.m_Slow.size(), 3u + 3u);
    EXPECT_EQ(list.m_Fast.size(), 2u);
    // The respawn search sees only the slow ones.
    for (const SObstacleHit& hit : list.QueryNear({}))
        EXPECT_NE(hit.m_vPosition.x, 3000) << "a fast bike was seen";
}

TEST_F(ObstacleListTest, EveryStepStartsAgainFromTheFixedList) {
    list.Add({1, 2, 3}, 50, 30, nullptr);
    list.Add({4, 5, 6}, 500, 30, nullptr);
    list.CopyList();
    EXPECT_EQ(list.m_Slow.size(), 3u);
    EXPECT_TRUE(list.m_Fast.empty());
    EXPECT_EQ(list.m_First.size(), 3u);

    list.Clear();
    EXPECT_TRUE(list.m_First.empty());
    EXPECT_TRUE(list.m_Slow.empty());
    EXPECT_TRUE(list.QueryNear({}).empty());
}

TEST_F(ObstacleListTest, QueryNearGivesNearestFirstWithOffsetAndDistance) {
    list.Add({0, -20, 0}, 10, 30, nullptr);  // a slow bike
    const std::vector<SObstacleHit> hits = list.QueryNear({0, 10, 0});
    ASSERT_EQ(hits.size(), 4u);
    const float expected[] = {30, 40, 100.498756f, 300.166626f};
    for (std::size_t i = 0; i < hits.size(); ++i)
        EXPECT_NEAR(hits[i].m_fDistance, expected[i], 1e-3) << i;
    EXPECT_FLOAT_EQ(hits[0].m_vOffset.y, -30);
    EXPECT_FLOAT_EQ(hits[0].m_fRadius, 30);
    EXPECT_EQ(hits[1].m_pOwner, &kFrame);
    EXPECT_FLOAT_EQ(hits[1].m_fRadius, 40);
    EXPECT_FLOAT_EQ(hits[3].m_vPosition.x, -300);

    // A point on an obstacle finds it first, at distance 0.
    const std::vector<SObstacleHit> on = list.QueryNear({100, 0, 0});
    EXPECT_EQ(on[0].m_fDistance, 0);
    EXPECT_EQ(on[0].m_vOffset, (math::Vec3{0, 0, 0}));
}

TEST_F(ObstacleListTest, QueriesInAFrameKeepWhatLiesAhead) {
    list.Add({0, 200, 0}, 300, 30, nullptr);
    list.Add({0, -200, 0}, 300, 30, nullptr);
    // A frame at (0, -100) facing +y: world y - (-100) ahead.
    const math::Matrix toFrame = math::MatrixTranslation(0, 100, 0);
    const std::vector<SObstacleHit> slow = list.QueryInFrame(toFrame);
    ASSERT_EQ(slow.size(), 3u);  // both posts and the mesh lie ahead
    EXPECT_FLOAT_EQ(slow[0].m_vOffset.y, 100);
    EXPECT_FLOAT_EQ(slow[1].m_vOffset.y, 150);
    const std::vector<SObstacleHit> fast = list.QueryInFrameFast(toFrame);
    ASSERT_EQ(fast.size(), 1u);
    EXPECT_FLOAT_EQ(fast[0].m_vOffset.y, 300);
    EXPECT_FLOAT_EQ(fast[0].m_fDistance, 300);
    EXPECT_EQ(list.QueryNearFast({0, 190, 0})[0].m_fDistance, 10);
}

}  // namespace
