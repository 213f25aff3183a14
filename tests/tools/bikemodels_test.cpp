// The bike and rider models: each reads back with the project's .x reader as
// plain meshes whose parts are closed and face outwards; the frames the
// scene script fits physic objects to are there with the orientations the
// bike relies on; the sizes are a real bike's and a real rider's; the rider
// sits on the bike with hands on the grips and feet on the pegs; the five
// liveries and outfits differ; the build stages what the generator writes.
#include "tools/bikemodels/bikemodels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "modelcheck.h"
#include "platform/core/paths.h"
#include "platform/math/matrix.h"
#include "platform/math/vector.h"

namespace {

using math::Vec3;
using modelcheck::MeshFrames;
using modelcheck::Parse;
using modelcheck::PlacedFrame;
namespace geom = tools::bikegeom;

struct Model {
    std::string name;
    gfx::XFile file;
};

std::vector<Model> AllModels() {
    std::vector<Model> models;
    for (const tools::BikeLivery& livery : tools::BikeLiveries())
        models.push_back({std::string("bike ") + livery.name, Parse(tools::MakeBikeModel(livery), "bike.x")});
    for (const tools::RiderOutfit& outfit : tools::RiderOutfits())
        models.push_back(
            {std::string("rider ") + outfit.name, Parse(tools::MakeRiderModel(outfit), "rider.x")});
    return models;
}

// Directed edges between welded positions that have no partner running the
// other way: zero for a closed surface whose faces all wind the same way.
int UnpairedEdges(const gfx::XMesh& mesh) {
    auto key = [](const Vec3& p) { return std::make_tuple(p.x, p.y, p.z); };
    std::map<std::tuple<float, float, float>, int> weld;
    std::vector<int> id(mesh.VertexCount());
    for (std::size_t i = 0; i < mesh.VertexCount(); ++i)
        id[i] = weld.emplace(key(mesh.positions[i]), static_cast<int>(weld.size())).first->second;
    std::map<std::pair<int, int>, int> edges;
    for (std::size_t t = 0; t < mesh.TriangleCount(); ++t)
        for (int k = 0; k < 3; ++k)
            ++edges[{id[mesh.indices[3 * t + k]], id[mesh.indices[3 * t + (k + 1) % 3]]}];
    int unpaired = 0;
    for (const auto& [edge, count] : edges) {
        const auto back = edges.find({edge.second, edge.first});
        unpaired += back == edges.end() || back->second != count;
    }
    return unpaired;
}

TEST(BikeModels, EveryPartIsAPlainClosedMeshFacingOutwards) {
    for (const Model& model : AllModels()) {
        SCOPED_TRACE(model.name);
        const std::vector<PlacedFrame> frames = MeshFrames(model.file);
        ASSERT_GE(frames.size(), 5u);
        for (const PlacedFrame& placed : frames) {
            SCOPED_TRACE(placed.frame->name);
            ASSERT_EQ(placed.frame->meshes.size(), 1u);
            const gfx::XMesh& mesh = placed.frame->meshes.front();
            EXPECT_TRUE(mesh.skin.empty());
            ASSERT_GT(mesh.TriangleCount(), 0u);
            ASSERT_EQ(mesh.normals.size(), mesh.VertexCount());
            EXPECT_FALSE(mesh.materials.empty());
            EXPECT_EQ(modelcheck::TrianglesAgainstNormals(mesh), 0);
            EXPECT_EQ(UnpairedEdges(mesh), 0) << "holes or flipped faces";
            EXPECT_GT(modelcheck::SignedVolume(mesh), 0) << "faces point inwards";
            float det = 0;
            math::MatrixInverse(placed.combined, &det);
            EXPECT_NEAR(det, 1, 1e-4f) << "frames are rigid: no scaling or mirroring";
        }
    }
}

TEST(BikeModels, UnpairedEdgesFindsAHoleAndAFlippedFace) {
    tools::ModelMesh box;
    box.AddBox({0, 0, 0}, {1, 1, 1}, 0);
    gfx::XMesh mesh;
    mesh.positions = box.positions;
    mesh.indices = box.indices;
    mesh.attributes = box.faceMaterials;
    EXPECT_EQ(UnpairedEdges(mesh), 0);
    gfx::XMesh flipped = mesh;
    std::swap(flipped.indices[1], flipped.indices[2]);
    EXPECT_GT(UnpairedEdges(flipped), 0);
    gfx::XMesh open = mesh;
    open.indices.resize(open.indices.size() - 3);
    open.attributes.pop_back();
    EXPECT_GT(UnpairedEdges(open), 0);
}

std::map<std::string, PlacedFrame> FramesByName(const gfx::XFile& file) {
    std::map<std::string, PlacedFrame> frames;
    for (const PlacedFrame& placed : MeshFrames(file, false))
        frames.emplace(placed.frame->name, placed);
    return frames;
}

Vec3 Row(const math::Matrix& m, int row) {
    return {m[row][0], m[row][1], m[row][2]};
}

void ExpectNear(const Vec3& a, const Vec3& b, float tolerance, const char* what) {
    EXPECT_LT(math::Vec3Length(a - b), tolerance) << what << ": (" << a.x << ", " << a.y << ", " << a.z
                                                  << ") vs (" << b.x << ", " << b.y << ", " << b.z << ")";
}

// The mesh's points in the model's root space.
std::vector<Vec3> RootPoints(const PlacedFrame& placed) {
    std::vector<Vec3> points;
    if (placed.frame->meshes.empty()) return points;
    for (const Vec3& p : placed.frame->meshes.front().positions)
        points.push_back(math::Vec3TransformCoord(p, placed.combined));
    return points;
}

TEST(BikeModels, BikeFramesCarryTheOrientationsTheBikeReliesOn) {
    for (const tools::BikeLivery& livery : tools::BikeLiveries()) {
        SCOPED_TRACE(livery.name);
        const gfx::XFile file = Parse(tools::MakeBikeModel(livery), "bike.x");
        ASSERT_EQ(file.frames.size(), 1u);
        EXPECT_EQ(file.frames.front().name, "Bike");
        const auto frames = FramesByName(file);
        for (const char* name : {"Bike", "Body", "BodyTrim", "Seat", "Fork", "FrontWheel", "RearWheel"})
            ASSERT_EQ(frames.count(name), 1u) << name;
        // The chassis faces backwards: its -y is the direction of travel (+y).
        const math::Matrix& body = frames.at("Body").combined;
        ExpectNear(Row(body, 1), {0, -1, 0}, 1e-6f, "body y");
        ExpectNear(Row(body, 2), {0, 0, 1}, 1e-6f, "body z");
        EXPECT_EQ(frames.at("Body").frame->children.size(), 2u) << "trim and seat ride on the chassis";
        // The rider's frame lies on the root, so a rider authored there sits as authored.
        const math::Matrix& seat = frames.at("Seat").combined;
        for (int r = 0; r < 4; ++r)
            ExpectNear(Row(seat, r), Row(math::MatrixIdentity(), r), 1e-5f, "seat");

        // Wheels: axle along world x at the frame origin, touching the ground.
        const Vec3 front = Row(frames.at("FrontWheel").combined, 3);
        const Vec3 rear = Row(frames.at("RearWheel").combined, 3);
        EXPECT_NEAR(front.y - rear.y, 145, 1) << "wheelbase";
        for (const char* wheel : {"FrontWheel", "RearWheel"}) {
            const PlacedFrame& placed = frames.at(wheel);
            ExpectNear(Row(placed.combined, 2), {1, 0, 0}, 1e-6f, "axle");
            float radius = 0, lowest = 1e9f;
            for (const Vec3& p : RootPoints(placed)) {
                radius = std::max(
                    radius, std::hypot(p.y - Row(placed.combined, 3).y, p.z - Row(placed.combined, 3).z));
                lowest = std::min(lowest, p.z);
            }
            EXPECT_NEAR(radius, 35, 0.5f) << wheel;
            EXPECT_NEAR(lowest, 0, 0.5f) << wheel << " stands on the ground";
        }
        // The steering axis runs through the front axle and leans back.
        const math::Matrix& fork = frames.at("Fork").combined;
        const Vec3 axleInFork = math::Vec3TransformCoord(front, *math::MatrixInverse(fork));
        EXPECT_NEAR(std::hypot(axleInFork.x, axleInFork.y), 0, 1e-3f);
        EXPECT_LT(axleInFork.z, -50);
        EXPECT_LT(Row(fork, 2).y, 0) << "rake";

        // Nothing of the bike is below the ground but the tyres, and the
        // chassis clears the ground.
        float chassisLowest = 1e9f;
        for (const Vec3& p : RootPoints(frames.at("Body")))
            chassisLowest = std::min(chassisLowest, p.z);
        EXPECT_GT(chassisLowest, 25);
        const Vec3 size = modelcheck::Extent(RootPoints(frames.at("BodyTrim")));
        EXPECT_LT(size.x, 60);
        EXPECT_GT(size.y, 140) << "seat, fenders and exhaust run the bike's length";
    }
}

TEST(BikeModels, RiderSitsOnTheBikeWithHandsOnTheGripsAndFeetOnThePegs) {
    const gfx::XFile bikeFile = Parse(tools::MakeBikeModel(tools::BikeLiveries().front()), "bike.x");
    const auto bike = FramesByName(bikeFile);
    for (const tools::RiderOutfit& outfit : tools::RiderOutfits()) {
        SCOPED_TRACE(outfit.name);
        const gfx::XFile file = Parse(tools::MakeRiderModel(outfit), "rider.x");
        const auto rider = FramesByName(file);
        const char* parts[] = {"Pelvis", "Torso",     "Head",      "UpperArmL", "LowerArmL",
                               "HandL",  "UpperArmR", "LowerArmR", "HandR",     "ThighL",
                               "ShinL",  "FootL",     "ThighR",    "ShinR",     "FootR"};
        for (const char* part : parts)
            ASSERT_EQ(rider.count(part), 1u) << part;
        // The obstacle of a waiting rider is centred on the first part: the pelvis.
        EXPECT_EQ(MeshFrames(file).front().frame->name, "Pelvis");

        auto origin = [&](const char* part) { return Row(rider.at(part).combined, 3); };
        // Limbs start at their joint and run along their local z to the next one.
        const std::pair<const char*, const char*> chain[] = {
            {"UpperArmL", "LowerArmL"}, {"ThighL", "ShinL"}, {"ShinL", "FootL"},
            {"UpperArmR", "LowerArmR"}, {"ThighR", "ShinR"}, {"ShinR", "FootR"}};
        for (const auto& [limb, next] : chain) {
            const Vec3 along = math::Vec3Normalize(origin(next) - origin(limb));
            EXPECT_GT(math::Vec3Dot(Row(rider.at(limb).combined, 2), along), 0.999f) << limb;
        }

        // Hands on the grips, which lie on the fork's handlebar.
        const Vec3 grip = geom::LeftGrip();
        ExpectNear(origin("HandL"), grip, 0.01f, "left hand");
        ExpectNear(origin("HandR"), {-grip.x, grip.y, grip.z}, 0.01f, "right hand");
        bool barAtGrip = false;
        for (const Vec3& p : RootPoints(bike.at("Fork")))
            barAtGrip |= math::Vec3Length(p - grip) < 7;
        EXPECT_TRUE(barAtGrip);
        // Boot soles on the pegs: over a peg and at its top (37).
        for (const char* foot : {"FootL", "FootR"}) {
            float sole = 1e9f;
            for (const Vec3& p : RootPoints(rider.at(foot)))
                sole = std::min(sole, p.z);
            EXPECT_NEAR(sole, 37, 0.5f) << foot;
            EXPECT_GT(std::abs(origin(foot).x), 14);
            EXPECT_LT(std::abs(origin(foot).x), 25);
        }
        // Seated: the pelvis rests on the seat.
        float seatBottom = 1e9f;
        for (const Vec3& p : RootPoints(rider.at("Pelvis")))
            seatBottom = std::min(seatBottom, p.z);
        EXPECT_NEAR(seatBottom, geom::kSeatTop, 0.5f);

        // Standing up straight the rider would be about 175 tall: ankle
        // height, shin, thigh, hip to waist, torso, neck and helmet.
        float head = 0;
        for (const Vec3& p : RootPoints(rider.at("Head")))
            head = std::max(head, p.z - origin("Head").z);
        const float standing =
            (origin("FootL").z - 37) + math::Vec3Length(origin("FootL") - origin("ShinL")) +
            math::Vec3Length(origin("ShinL") - origin("ThighL")) + (origin("Torso").z - origin("ThighL").z) +
            math::Vec3Length(origin("Head") - origin("Torso")) + head;
        EXPECT_GT(standing, 165);
        EXPECT_LT(standing, 185);
    }
}

// Distance between two colours.
float Apart(const Vec3& a, const Vec3& b) {
    return math::Vec3Length(a - b);
}

TEST(BikeModels, FiveLiveriesAndFiveOutfitsLookClearlyDifferent) {
    const auto& liveries = tools::BikeLiveries();
    const auto& outfits = tools::RiderOutfits();
    ASSERT_EQ(liveries.size(), 5u);
    ASSERT_EQ(outfits.size(), 5u);
    std::set<std::string> texts, names;
    for (std::size_t i = 0; i < 5; ++i) {
        texts.insert(tools::WriteXText(tools::MakeBikeModel(liveries[i])));
        texts.insert(tools::WriteXText(tools::MakeRiderModel(outfits[i])));
        names.insert(liveries[i].name);
        names.insert(outfits[i].name);
        for (std::size_t j = 0; j < i; ++j) {
            EXPECT_GT(Apart(liveries[i].plastic, liveries[j].plastic), 0.4f)
                << liveries[i].name << liveries[j].name;
            EXPECT_GT(Apart(outfits[i].jersey, outfits[j].jersey), 0.4f)
                << outfits[i].name << outfits[j].name;
        }
    }
    EXPECT_EQ(texts.size(), 10u);
    EXPECT_EQ(names.size(), 10u);
}

TEST(BikeModels, StagedFilesAreWhatTheGeneratorWrites) {
    std::string error;
    ASSERT_TRUE(tools::WriteBikeModels("out", error)) << error;
    const std::vector<std::string> files = tools::BikeModelFiles();
    ASSERT_EQ(files.size(), 10u);
    for (const std::string& file : files) {
        std::string written, staged;
        ASSERT_TRUE(platform::ReadFileBytes("out/" + file, written)) << file;
        ASSERT_TRUE(platform::ReadFileBytes(std::string(ZD_STAGE_DIR) + "/" + file, staged)) << file;
        EXPECT_TRUE(written == staged) << file;
    }
    EXPECT_EQ(files.front(), "models/bikes/bike1.x");
    EXPECT_EQ(files.back(), "models/riders/rider5.x");
}

}  // namespace
