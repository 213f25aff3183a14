#include "Zandrift/scene/shadow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "fakerenderable.h"
#include "platform/math/matrix.h"

namespace {

struct Caster {
    math::Vec3 position;
    float radius;
    int group;
    int pass = 1;
    std::uint32_t flags = RenderFlags::kRender | RenderFlags::kShadowCaster;
};

std::vector<std::unique_ptr<CFakeRenderable>> MakeCasters(const std::vector<Caster>& casters) {
    std::vector<std::unique_ptr<CFakeRenderable>> objects;
    for (const Caster& c : casters) {
        auto object = std::make_unique<CFakeRenderable>();
        object->fake.position = c.position;
        object->fake.radius = c.radius;
        object->fake.shadow = {2.0f, c.group, c.pass};
        object->fake.flags = c.flags;
        objects.push_back(std::move(object));
    }
    return objects;
}

std::vector<CRenderable*> Pointers(const std::vector<std::unique_ptr<CFakeRenderable>>& objects) {
    std::vector<CRenderable*> list;
    for (const auto& object : objects)
        list.push_back(object.get());
    list.push_back(nullptr);  // lists may hold empty slots
    return list;
}

// Every cluster of pass 1, as lists of member indices.
std::vector<std::vector<int>> ClusterAll(const std::vector<std::unique_ptr<CFakeRenderable>>& objects) {
    const std::vector<CRenderable*> list = Pointers(objects);
    const int casters = PrepareShadowCasters(list, 1);
    std::vector<std::vector<int>> clusters;
    for (int placed = 0; placed < casters;) {
        const SShadowCluster cluster = FormShadowCluster(list, 1);
        if (cluster.members.empty()) break;
        std::vector<int> indices;
        for (CRenderable* member : cluster.members)
            for (std::size_t i = 0; i < objects.size(); ++i)
                if (objects[i].get() == member) indices.push_back(static_cast<int>(i));
        clusters.push_back(indices);
        placed += static_cast<int>(cluster.members.size());
    }
    return clusters;
}

TEST(ShadowClusters, GroupsByKeyAndByReach) {
    const std::uint32_t kNoCaster = RenderFlags::kRender;
    struct Case {
        const char* name;
        std::vector<Caster> casters;
        std::vector<std::vector<int>> clusters;
    };
    const Case cases[] = {
        {"two near casters of one group share a render", {{{0, 0, 0}, 1, 7}, {{0.5f, 0, 0}, 1, 7}}, {{0, 1}}},
        {"a caster just beyond the projection's reach starts its own render",
         {{{0, 0, 0}, 1, 7}, {{1, 0, 0}, 1, 7}},
         {{0}, {1}}},
        {"different groups never share, even when touching",
         {{{0, 0, 0}, 1, 3}, {{0.5f, 0, 0}, 1, 4}, {{0, 0.5f, 0}, 1, 3}},
         {{0, 2}, {1}}},
        {"far apart casters of one group get a render each",
         {{{0, 0, 0}, 1, 7}, {{100, 0, 0}, 1, 7}},
         {{0}, {1}}},
        {"other passes and non-casters are left out",
         {{{0, 0, 0}, 1, 7, 0}, {{0, 0, 0}, 1, 7, 1, kNoCaster}, {{0, 0, 0}, 1, 7}},
         {{2}}},
        {"no caster: no cluster", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto objects = MakeCasters(c.casters);
        EXPECT_EQ(ClusterAll(objects), c.clusters);
    }
}

TEST(ShadowClusters, ClusterBoundsAndMarks) {
    auto objects = MakeCasters({{{0, 0, 0}, 1, 7}, {{0.8f, 0, 0}, 0.5f, 7}});
    objects[0]->fake.flags |= RenderFlags::kShadowGrouped;  // left over from an earlier frame
    const std::vector<CRenderable*> list = Pointers(objects);
    ASSERT_EQ(PrepareShadowCasters(list, 1), 2);
    EXPECT_EQ(objects[0]->fake.centreUpdates, 1);
    EXPECT_FALSE(objects[0]->fake.flags & RenderFlags::kShadowGrouped);

    const SShadowCluster cluster = FormShadowCluster(list, 1);
    ASSERT_EQ(cluster.members.size(), 2u);
    EXPECT_FLOAT_EQ(cluster.radius, 2.0f);       // the larger member's radius x size factor 2
    EXPECT_FLOAT_EQ(cluster.Centre().x, 0.15f);  // middle of -1 .. 1.3
    for (const auto& object : objects)
        EXPECT_TRUE(object->fake.flags & RenderFlags::kShadowGrouped);
    EXPECT_TRUE(FormShadowCluster(list, 1).members.empty());
}

TEST(ShadowCamera, LooksAlongTheLightAtTheCentre) {
    const math::Vec3 centre{10, 20, 5};
    const float radius = 4;
    for (const math::Vec3 direction :
         {math::Vec3Normalize({1, 1, -1}), math::Vec3{0, 0, -1}, math::Vec3{0, 0, 1}}) {
        const SShadowCamera camera = MakeShadowCamera(centre, radius, direction);
        const math::Vec3 eyeOffset = camera.eye - centre;
        EXPECT_NEAR(math::Vec3Length(eyeOffset), 400.0f, 1e-3f);
        // The centre lands in the middle of the texture, inside the depth range.
        const math::Vec3 c = math::Vec3TransformCoord(centre, camera.shadow);
        EXPECT_NEAR(c.x, 0, 1e-4f);
        EXPECT_NEAR(c.y, 0, 1e-4f);
        EXPECT_GT(c.z, 0);
        EXPECT_LT(c.z, 1);
        // A point `radius` across the light reaches the texture's edge.
        const math::Vec3 side = math::Vec3Normalize(math::Vec3Cross(direction, {0.6f, 0.8f, 0}));
        const math::Vec3 edge = math::Vec3TransformCoord(centre + side * radius, camera.shadow);
        EXPECT_NEAR(std::hypot(edge.x, edge.y), 1.0f, 1e-3f);
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 4; ++col)
                EXPECT_TRUE(std::isfinite(camera.shadow.m[row][col]));
    }
}

}  // namespace
