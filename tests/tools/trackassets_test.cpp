// The track's generated models and textures: each model reads back with the
// project's .x reader, faces the way it is seen from, and has the shape the
// game relies on (the gate's extent and posts, the sky's texture names, the
// arrow's pointing axis); the pictures decode at their sizes and tile; the
// output is the same on every run and is what the build stages.
#include "tools/trackassets/trackassets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "platform/core/paths.h"
#include "platform/gfx/imagefile.h"
#include "platform/gfx/xfile.h"
#include "platform/math/matrix.h"
#include "platform/math/vector.h"
#include "tools/trackassets/gates.h"
#include "tools/trackassets/models.h"
#include "tools/trackassets/textures.h"
#include "tools/trackassets/xwriter.h"

#include "modelcheck.h"

namespace {

using math::Vec3;

using modelcheck::Extent;
using modelcheck::MeshFrames;
using modelcheck::Parse;
using modelcheck::PlacedFrame;
using modelcheck::SignedVolume;

struct ModelCase {
    std::string name;
    std::function<std::vector<tools::ModelFrame>()> make;
    bool closed;  // every part encloses a volume (the sky is an open dome)
};

std::vector<ModelCase> Models() {
    std::vector<ModelCase> models = {
        {"sky.x", tools::MakeSkyModel, false},
        {"arrow.x", tools::MakeArrowModel, true},
        {"post.x", tools::MakeEdgePostModel, true},
        {"tyres.x", tools::MakeTyreStackModel, true},
    };
    for (const tools::GateModel& gate : tools::kGateModels)
        models.push_back({gate.file, [width = gate.roadWidth] { return tools::MakeGateModel(width); }, true});
    return models;
}

TEST(TrackModels, ReadBackWithFacesWoundTowardsTheirNormals) {
    for (const ModelCase& c : Models()) {
        SCOPED_TRACE(c.name);
        const gfx::XFile file = Parse(c.make(), c.name.c_str());
        const std::vector<PlacedFrame> frames = MeshFrames(file);
        ASSERT_FALSE(frames.empty());
        for (const PlacedFrame& placed : frames) {
            const gfx::XMesh& mesh = placed.frame->meshes.front();
            SCOPED_TRACE(placed.frame->name);
            EXPECT_TRUE(mesh.skin.empty());
            ASSERT_GT(mesh.TriangleCount(), 0u);
            ASSERT_EQ(mesh.normals.size(), mesh.VertexCount());
            ASSERT_EQ(mesh.texCoords.size(), mesh.VertexCount());
            ASSERT_FALSE(mesh.materials.empty());
            const int against = modelcheck::TrianglesAgainstNormals(mesh);
            EXPECT_EQ(against, 0) << "triangles wound against their normals";
            if (c.closed) {
                EXPECT_GT(SignedVolume(mesh), 0) << "faces point inwards";
            }
        }
    }
}

// The gate's posts stand beside a road `roadWidth` wide, and the obstacles
// the track reads from its extent cover them.
void ExpectPostsBesideTheRoad(std::int32_t roadWidth) {
    const gfx::XFile file = Parse(tools::MakeGateModel(static_cast<float>(roadWidth)), "gate.x");
    const std::vector<PlacedFrame> frames = MeshFrames(file);
    ASSERT_EQ(frames.size(), 3u) << "two posts and a banner, one frame each";

    // Each part's physic object writes its own points' size into the mesh's
    // extent, so the last part in frame order decides what the track reads.
    const Vec3 e = Extent(frames.back().frame->meshes.front().positions);
    EXPECT_GT(e.x, roadWidth) << "x runs across the road";
    EXPECT_LT(e.y, 100) << "y is the thin axis";
    EXPECT_GT(e.x / 2 - e.y, roadWidth / 2.0f) << "the obstacles leave the road clear";

    // Each post's points lie inside one obstacle circle (seen from above).
    int postsCovered = 0;
    for (const PlacedFrame& placed : frames) {
        const gfx::XMesh& mesh = placed.frame->meshes.front();
        if (Extent(mesh.positions).z < 400) continue;  // the banner is not a post
        for (const float side : {-1.0f, 1.0f}) {
            const bool inside = std::all_of(mesh.positions.begin(), mesh.positions.end(), [&](const Vec3& p) {
                const Vec3 w = math::Vec3TransformCoord(p, placed.combined);
                return std::hypot(w.x - side * e.x / 2, w.y) <= e.y + 1e-3f;
            });
            postsCovered += inside;
        }
        EXPECT_LE(math::Vec3TransformCoord(mesh.positions.front(), placed.combined).z + 1e-3f,
                  Extent(mesh.positions).z)
            << "posts stand on the ground";
    }
    EXPECT_EQ(postsCovered, 2);
}

TEST(TrackModels, GateExtentPutsPostObstaclesOnThePostsBesideTheRoad) {
    for (const tools::GateModel& gate : tools::kGateModels) {
        SCOPED_TRACE(gate.file);
        ExpectPostsBesideTheRoad(gate.roadWidth);
    }
}

TEST(TrackModels, EachRoadGetsTheNarrowestGateThatSpansIt) {
    const struct {
        std::int32_t road;
        const char* gate;
    } cases[] = {{1600, "models/gates/gatelarge.x"},
                 {2400, "models/gates/gatelarge.x"},
                 {2401, "models/gates/gatewide.x"},
                 {3200, "models/gates/gatewide.x"},
                 {9000, "models/gates/gatewide.x"}};
    for (const auto& c : cases)
        EXPECT_STREQ(tools::GateModelFor(c.road).file, c.gate) << c.road;
}

TEST(TrackModels, SkyDomeNamesTheTrackTexturesAndSurroundsTheEye) {
    const gfx::XFile file = Parse(tools::MakeSkyModel(), "sky.x");
    const std::vector<PlacedFrame> frames = MeshFrames(file);
    ASSERT_EQ(frames.size(), 1u);
    const gfx::XMesh& mesh = frames.front().frame->meshes.front();
    std::vector<std::string> textures;
    for (const gfx::XMaterial& m : mesh.materials)
        textures.push_back(m.textureFileName);
    EXPECT_EQ(textures, (std::vector<std::string>{"sky41.png", "sky40.png"}));
    for (std::uint32_t m = 0; m < mesh.materials.size(); ++m)
        EXPECT_NE(std::count(mesh.attributes.begin(), mesh.attributes.end(), m), 0) << "material " << m;

    float lowest = 0, highest = 0;
    for (std::size_t i = 0; i < mesh.VertexCount(); ++i) {
        const Vec3 p = mesh.positions[i];
        EXPECT_NEAR(math::Vec3Length(p), tools::kSkyRadius, 1.0f);
        EXPECT_LT(math::Vec3Dot(mesh.normals[i], p), 0) << "normals face the eye at the centre";
        lowest = std::min(lowest, p.z), highest = std::max(highest, p.z);
    }
    EXPECT_NEAR(highest, tools::kSkyRadius, 1.0f) << "closed at the zenith";
    EXPECT_LT(lowest, -0.1f * tools::kSkyRadius) << "reaches below the horizon";
    EXPECT_LT(tools::kSkyRadius, 10000) << "inside the default far plane";
}

// The arrow's placement: scaling 0.1, a half turn about x, then the inverse
// of the right-handed look-at from the arrow's position to the target.
math::Matrix ArrowTransform(const Vec3& position, const Vec3& target) {
    const std::optional<math::Matrix> view =
        math::MatrixInverse(math::MatrixLookAtRH(position, target, {0, 0, 1}));
    return math::MatrixScaling(0.1f, 0.1f, 0.1f) * math::MatrixRotationX(std::numbers::pi_v<float>) * *view;
}

TEST(TrackModels, ArrowTipPointsAtTheTarget) {
    const gfx::XFile file = Parse(tools::MakeArrowModel(), "arrow.x");
    const gfx::XMesh& mesh = MeshFrames(file).front().frame->meshes.front();
    // The tip and the tail: the middles of the foremost and hindmost points.
    auto middleAt = [&](float z) {
        Vec3 sum{};
        int count = 0;
        for (const Vec3& p : mesh.positions)
            if (p.z == z) sum += p, ++count;
        return sum / static_cast<float>(count);
    };
    auto byZ = [](const Vec3& a, const Vec3& b) { return a.z < b.z; };
    const Vec3 tip = middleAt(std::max_element(mesh.positions.begin(), mesh.positions.end(), byZ)->z);
    const Vec3 tail = middleAt(std::min_element(mesh.positions.begin(), mesh.positions.end(), byZ)->z);
    EXPECT_GT(tip.z, 0);
    EXPECT_LT(tail.z, 0) << "centred on its origin, so it turns in place";

    struct Case {
        Vec3 position, target;
    };
    const Case cases[] = {
        {{0, 0, 0}, {1000, 0, 0}},
        {{0, 0, 0}, {0, -500, 0}},
        {{25600, 25600, 100}, {24000, 27000, -50}},
        {{10, 20, 30}, {-300, -400, 600}},
    };
    for (const Case& c : cases) {
        const math::Matrix m = ArrowTransform(c.position, c.target);
        const Vec3 origin = math::Vec3TransformCoord({0, 0, 0}, m);
        const Vec3 pointing = math::Vec3Normalize(math::Vec3TransformCoord(tip, m) - origin);
        const Vec3 wanted = math::Vec3Normalize(c.target - c.position);
        EXPECT_NEAR(math::Vec3Length(origin - c.position), 0, 0.05f);
        EXPECT_GT(math::Vec3Dot(pointing, wanted), 0.99999f)
            << "target " << c.target.x << ", " << c.target.y << ", " << c.target.z;
    }
}

gfx::Image Load(const std::string& path) {
    gfx::Image image;
    std::string error;
    EXPECT_TRUE(gfx::LoadImageFromFile(path, image, &error)) << path << ": " << error;
    return image;
}

// The markers stand beside the road as single draws: one frame, one
// material on the colour strip, every face on one stripe's colour; small
// enough not to reach the road from where they stand, tall enough to be
// seen, on the ground at their origin; the post's head is red.
TEST(TrackModels, MarkersAreSingleDrawsInTheStripsColours) {
    std::string error;
    ASSERT_TRUE(tools::WriteTrackAssets("stage", error)) << error;
    const gfx::Image strip = Load("stage/models/course/textures/markers.png");
    ASSERT_EQ(strip.width, 128);
    // The colour a texture coordinate picks from the strip.
    const auto colourAt = [&](float u) {
        const std::uint8_t* p = strip.Row(strip.height / 2) + 4 * static_cast<int>(u * strip.width);
        return std::array<int, 3>{p[2], p[1], p[0]};
    };
    const auto isRed = [](const std::array<int, 3>& c) { return c[0] > 150 && c[1] < 80 && c[2] < 80; };
    struct Case {
        const char* name;
        std::vector<tools::ModelFrame> (*make)();
    };
    for (const Case& c :
         {Case{"post.x", tools::MakeEdgePostModel}, Case{"tyres.x", tools::MakeTyreStackModel}}) {
        SCOPED_TRACE(c.name);
        const gfx::XFile file = Parse(c.make(), c.name);
        const std::vector<PlacedFrame> frames = MeshFrames(file);
        ASSERT_EQ(frames.size(), 1u);
        const gfx::XMesh& mesh = frames.front().frame->meshes.front();
        ASSERT_EQ(mesh.materials.size(), 1u);
        EXPECT_EQ(mesh.materials.front().textureFileName, tools::kMarkerTexture);
        for (const math::Vec2& uv : mesh.texCoords) {
            bool onAStripe = false;
            for (int k = 0; k < tools::kMarkerColours; ++k)
                onAStripe |= uv.x == tools::MarkerColourU(static_cast<tools::MarkerColour>(k));
            EXPECT_TRUE(onAStripe) << uv.x;
        }
        const Vec3 e = Extent(mesh.positions);
        float lowest = 1e9f, highest = -1e9f;
        for (const Vec3& p : mesh.positions)
            lowest = std::min(lowest, p.z), highest = std::max(highest, p.z);
        EXPECT_EQ(lowest, 0) << "stands on the ground at its origin";
        EXPECT_GE(highest, 70);
        EXPECT_LE(std::max(e.x, e.y), 100) << "narrow";
        // The faces at the top take the stripe of the marker's head.
        for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
            if (mesh.positions[i].z < highest || mesh.normals[i].z < 0.5f) continue;
            const std::array<int, 3> top = colourAt(mesh.texCoords[i].x);
            if (std::string(c.name) == "post.x") {
                EXPECT_TRUE(isRed(top)) << top[0] << ", " << top[1] << ", " << top[2];
            } else {
                EXPECT_LT(top[0] + top[1] + top[2], 200) << "a tyre's hole is dark";
            }
        }
    }
}

// Mean absolute difference of two pixel columns (or rows).
float LineDifference(const gfx::Image& image, int a, int b, bool columns) {
    const int count = columns ? image.height : image.width;
    float sum = 0;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* pa = columns ? image.Row(i) + a * 4 : image.Row(a) + i * 4;
        const std::uint8_t* pb = columns ? image.Row(i) + b * 4 : image.Row(b) + i * 4;
        for (int k = 0; k < 3; ++k)
            sum += std::abs(pa[k] - pb[k]);
    }
    return sum / count;
}

TEST(TrackAssets, PicturesDecodeAtTheirSizesAndTileWhereTheyRepeat) {
    std::string error;
    ASSERT_TRUE(tools::WriteTrackAssets("stage", error)) << error;
    struct Case {
        const char* file;
        int width, height;
        bool tilesAcross, tilesDown;
    };
    const Case cases[] = {
        {"models/sky/textures/sky00.jpg", 512, 512, false, false},
        {"models/sky/textures/sky41.png", 512, 512, false, false},
        {"models/sky/textures/sky01.jpg", 512, 128, true, false},
        {"models/sky/textures/sky40.png", 512, 128, true, false},
        {"textures/detail.jpg", 256, 256, true, true},
        {"textures/zandrift1.jpg", 512, 384, false, false},
        {"models/course/textures/markers.png", 128, 8, false, false},
        {"models/gates/textures/checker.png", 512, 32, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const gfx::Image image = Load(std::string("stage/") + c.file);
        ASSERT_EQ(image.width, c.width);
        ASSERT_EQ(image.height, c.height);
        // Across a tiling seam the picture changes no more than between
        // neighbouring pixels inside it.
        if (c.tilesAcross) {
            EXPECT_LT(LineDifference(image, c.width - 1, 0, true),
                      2 * LineDifference(image, c.width / 2 - 1, c.width / 2, true) + 4);
        }
        if (c.tilesDown) {
            EXPECT_LT(LineDifference(image, c.height - 1, 0, false),
                      2 * LineDifference(image, c.height / 2 - 1, c.height / 2, false) + 4);
        }
    }
    // The sky copies the mesh finds by itself are the track's default pictures.
    const gfx::Image jpg = Load("stage/models/sky/textures/sky00.jpg");
    const gfx::Image png = Load("stage/models/sky/textures/sky41.png");
    float difference = 0;
    for (int y = 0; y < 512; y += 16)
        for (int x = 0; x < 512 * 4; x += 64)
            difference += std::abs(jpg.Row(y)[x] - png.Row(y)[x]);
    EXPECT_LT(difference / (32 * 32), 8) << "sky41.png is the same picture as sky00.jpg";
}

TEST(TrackAssets, SameBytesOnEveryRunAndInTheStagedFolder) {
    std::string error;
    ASSERT_TRUE(tools::WriteTrackAssets("first", error)) << error;
    ASSERT_TRUE(tools::WriteTrackAssets("second", error)) << error;
    for (const std::string& file : tools::TrackAssetFiles()) {
        SCOPED_TRACE(file);
        std::string first, second, staged;
        ASSERT_TRUE(platform::ReadFileBytes("first/" + file, first));
        ASSERT_TRUE(platform::ReadFileBytes("second/" + file, second));
        ASSERT_TRUE(platform::ReadFileBytes(std::string(ZD_STAGE_DIR) + "/" + file, staged));
        EXPECT_FALSE(first.empty());
        EXPECT_TRUE(first == second);
        EXPECT_TRUE(first == staged);
    }
}

TEST(TrackAssets, ReportsAFolderItCannotMake) {
    ASSERT_TRUE(platform::WriteFileAtomic("blocked", "a file, not a folder"));
    std::string error;
    EXPECT_FALSE(tools::WriteTrackAssets("blocked", error));
    EXPECT_NE(error.find("blocked"), std::string::npos) << error;
}

}  // namespace
