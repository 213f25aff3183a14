// Track files of every older version: which fields each reads and which
// defaults remain. The fixtures in fixtures/ are the output of the
// field-by-field generator in trackbytes.h for the default RawTrack (N = 16,
// so the inline grids of versions up to 17 stay small); run this test with
// ZD_UPDATE_FIXTURES=1 to rewrite them.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Zandrift/track/trackfile.h"
#include "platform/core/paths.h"
#include "tests/Zandrift/track/trackbytes.h"

using namespace trackfile;
using tracktest::RawTrack;

namespace {

std::string FixturePath(int version) {
    char name[32];
    std::snprintf(name, sizeof name, "/fixtures/v%02d.tra", version);
    return std::string(ZD_TEST_DIR) + name;
}

struct VersionCase {
    int version;
    // Which optional parts the version carries.
    bool ids, script, riseShoulder, startHeightAndScale, inlineTerrain, skyMesh, skyTextures, meshes,
        shownFlag, terrainMode, startTransform, imageSizeMode, checkHeights;
    GateRecord firstGate;
};

const GateRecord kOldRow1{20, 5000, 150, 2400, 0, 0};  // profile 1 of old files at half height
const std::vector<VersionCase> kVersions = {
    // v  ids    script rise   start  inline sky    skytex meshes shown  mode   start  image  check
    {9, false, false, false, false, true, false, false, false, false, false, false, false, false, kOldRow1},
    {10, false, false, false, false, true, true, false, false, false, false, false, false, false, kOldRow1},
    {11, false, false, false, false, true, true, false, true, false, false, false, false, false, kOldRow1},
    {12, false, false, false, true, true, true, false, true, false, false, false, false, false, kOldRow1},
    {13,
     false,
     false,
     true,
     true,
     true,
     true,
     false,
     true,
     false,
     false,
     false,
     false,
     false,
     {20, 5000, 150, 2400, 7, 9}},
    {14,
     false,
     false,
     true,
     true,
     true,
     true,
     false,
     true,
     false,
     true,
     false,
     false,
     false,
     {20, 5000, 150, 2400, 7, 9}},
    {15,
     false,
     false,
     true,
     true,
     true,
     true,
     false,
     true,
     false,
     true,
     true,
     false,
     false,
     {20, 5000, 150, 2400, 7, 9}},
    {16,
     false,
     false,
     true,
     true,
     true,
     true,
     false,
     true,
     false,
     true,
     true,
     false,
     false,
     {1, 5000, 300, 2400, 7, 9}},
    {17,
     false,
     false,
     true,
     true,
     true,
     true,
     false,
     true,
     false,
     true,
     true,
     true,
     false,
     {1, 5000, 300, 2400, 7, 9}},
    {18,
     false,
     false,
     true,
     true,
     false,
     true,
     false,
     true,
     false,
     true,
     true,
     true,
     false,
     {1, 5000, 300, 2400, 7, 9}},
    {19,
     false,
     false,
     true,
     true,
     false,
     true,
     false,
     true,
     true,
     true,
     true,
     true,
     false,
     {1, 5000, 300, 2400, 7, 9}},
    {20,
     true,
     false,
     true,
     true,
     false,
     true,
     true,
     true,
     true,
     true,
     true,
     true,
     false,
     {1, 5000, 300, 2400, 7, 9}},
    {21,
     true,
     true,
     true,
     true,
     false,
     true,
     true,
     true,
     true,
     true,
     true,
     true,
     false,
     {1, 5000, 300, 2400, 7, 9}},
};

TEST(TrackFileVersions, FixturesAreTheGeneratorsOutput) {
    const bool update = std::getenv("ZD_UPDATE_FIXTURES") != nullptr;
    for (const VersionCase& c : kVersions) {
        const std::string expected = tracktest::TrackBytes(RawTrack{}, c.version);
        if (update) {
            ASSERT_TRUE(platform::WriteFileAtomic(FixturePath(c.version), expected));
        }
        std::string bytes;
        ASSERT_TRUE(platform::ReadFileBytes(FixturePath(c.version), bytes)) << FixturePath(c.version);
        EXPECT_EQ(bytes, expected) << "version " << c.version;
    }
}

TEST(TrackFileVersions, EachVersionReadsItsFieldsAndKeepsTheDefaultsOfTheOthers) {
    const RawTrack raw;
    const TrackFileRecord defaults;
    for (const VersionCase& c : kVersions) {
        SCOPED_TRACE("version " + std::to_string(c.version));
        std::string bytes;
        ASSERT_TRUE(platform::ReadFileBytes(FixturePath(c.version), bytes));
        const TrackFileResult result = ReadTrackFile(bytes, "fixture.tra");
        ASSERT_EQ(result.status, ReadStatus::Ok) << result.error;
        const TrackFileRecord& r = result.record;

        EXPECT_EQ(r.version, c.version);
        EXPECT_EQ(r.ids[3], c.ids ? 14 : 0);
        EXPECT_EQ(r.script.has_value(), c.script);
        ASSERT_EQ(r.gates.size(), 3u);
        EXPECT_EQ(r.gates[0], c.firstGate);
        EXPECT_EQ(r.gates[1], (GateRecord{-1, 1500, 180, 2600, 0, 0}));
        EXPECT_EQ(r.gates[2].rise, c.riseShoulder ? -20 : 0);
        EXPECT_EQ(r.roadColor, 0xFF102030u);
        EXPECT_EQ(r.groundColor, 0xFF405060u);
        EXPECT_EQ(r.startHeight, c.startHeightAndScale ? -50 : -100);
        EXPECT_EQ(r.heightScale, c.startHeightAndScale ? 800 : 1000);
        EXPECT_EQ(r.gridSize, 16);
        EXPECT_EQ(r.terrainSide, 3200);
        EXPECT_EQ(r.heightRange, 2);

        ASSERT_EQ(r.inlineTerrain.has_value(), c.inlineTerrain);
        if (c.inlineTerrain) {
            EXPECT_EQ(r.inlineTerrain->trackCells, tracktest::Cells(16, 0));
            EXPECT_EQ(r.inlineTerrain->perimeterCells, tracktest::Cells(16, 1000));
            EXPECT_EQ(r.detailTextureName, defaults.detailTextureName);
            EXPECT_EQ(r.trackHeightImageName, "");
        } else {
            EXPECT_EQ(r.detailTextureName, raw.names[0]);
            EXPECT_EQ(r.perimeterHeightImageName, raw.names[4]);
        }
        EXPECT_EQ(r.gateMeshName, raw.gateMesh);
        EXPECT_EQ(r.skyMeshName, c.skyMesh ? raw.skyMesh : defaults.skyMeshName);
        EXPECT_EQ(r.skyTextureName1, c.skyTextures ? raw.skyTexture1 : defaults.skyTextureName1);
        EXPECT_EQ(r.skyTextureName2, c.skyTextures ? raw.skyTexture2 : defaults.skyTextureName2);
        ASSERT_EQ(r.gateMeshes.size(), c.meshes ? 1u : 0u);
        ASSERT_EQ(r.sceneGroups.size(), c.meshes ? 1u : 0u);
        if (c.meshes) {
            EXPECT_EQ(r.gateMeshes[0].world[3][0], 100);
            EXPECT_EQ(r.gateMeshes[0].shown, c.shownFlag ? 0 : 1);
            EXPECT_EQ(r.sceneGroups[0].meshName, "models/tree.x");
            EXPECT_EQ(r.sceneGroups[0].priority, 1.5f);
            EXPECT_EQ(r.sceneGroups[0].worlds.size(), 2u);
        }
        EXPECT_EQ(r.terrainMode, c.terrainMode ? 2 : 1);
        EXPECT_EQ(r.startTransform.has_value(), c.startTransform);
        EXPECT_EQ(r.imageSizeMode, c.imageSizeMode ? 1 : 0);
        EXPECT_EQ(r.checkHeights[0], c.checkHeights ? 7 : kNoCheckHeight);
        EXPECT_EQ(r.checkHeights[99], c.checkHeights ? 106 : kNoCheckHeight);
    }
}

TEST(TrackFileVersions, OldFilesAreTruncationSafeToo) {
    for (const int version : {9, 12, 17, 18}) {
        const std::string bytes = tracktest::TrackBytes(RawTrack{}, version);
        for (std::size_t length = 0; length < bytes.size(); ++length) {
            ASSERT_EQ(ReadTrackFile(bytes.substr(0, length), "t").status, ReadStatus::Refused)
                << "version " << version << " length " << length;
        }
    }
}

}  // namespace
