// Loading and saving the application's track with graphics: the course
// meshes a file places, the textures of the side file, and the reload of
// the last track loaded with graphics.
#include <gtest/gtest.h>

#include "Zandrift/scene/mesh9.h"
#include "Zandrift/track/trackfile.h"
#include "platform/gfx/imagefile.h"
#include "tests/Zandrift/app/appfixture.h"
#include "tests/Zandrift/track/trackbytes.h"

using tracktest::RawTrack;
using tracktest::Translation;

namespace {

constexpr char kBox[] = R"(xof 0303txt 0032
Frame Box {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
  Mesh Cube {
    8;
    -1;-1;-1;, 1;-1;-1;, 1;1;-1;, -1;1;-1;, -1;-1;1;, 1;-1;1;, 1;1;1;, -1;1;1;;
    12;
    3;0,2,1;, 3;0,3,2;, 3;4,5,6;, 3;4,6,7;, 3;0,1,5;, 3;0,5,4;,
    3;1,2,6;, 3;1,6,5;, 3;2,3,7;, 3;2,7,6;, 3;3,0,4;, 3;3,4,7;;
    MeshMaterialList {
      1; 12; 0,0,0,0,0,0,0,0,0,0,0,0;;
      Material { 1; 1; 1; 1;; 0; 0; 0; 0;; 0; 0; 0;; }
    }
  }
}
)";

class TrackGraphicsTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        StartCounting();
        // Every mesh load needs the shared skinning effect beside the program.
        std::string effect;
        ASSERT_TRUE(
            platform::ReadFileBytes(std::string(ZD_SOURCE_DIR) + "/data/skinning/SkinnedMesh.fx", effect));
        WriteFile("skinning/SkinnedMesh.fx", effect);
        WriteFile("models/box.x", kBox);
        WriteFile("models/a.x", kBox);
        track.Create(&app, CDirtBike::kKindGates);
        track.SetDevice(&device);
    }

    // A course with scene meshes of two files and no sky.
    static RawTrack Course() {
        RawTrack raw;
        raw.gateMesh = "models/box.x";
        raw.skyMesh = "";
        raw.gateMeshes = {Translation(100, 200, 0), Translation(300, 200, 0)};
        raw.groups = {{"models/box.x", 4, 1.5f, {Translation(1, 2, 0), Translation(4, 5, 0)}},
                      {"models/a.x", 0, 2.0f, {Translation(7, 8, 0)}}};
        return raw;
    }

    CDirtBike& track = app.m_DirtBike;
};

TEST_F(TrackGraphicsTest, SceneMeshesAreSavedGroupedByFileInNameOrder) {
    WriteFile("tracks/g.tra", tracktest::TrackBytes(Course(), 22));
    ASSERT_EQ(track.Serialize("tracks/g.tra", 0, 1), 1);
    ASSERT_EQ(track.m_SceneObjects.size(), 3u);

    const std::vector<SSceneGroup> groups = track.GroupSceneObjects();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].m_pMesh->GetFileName(), "models/a.x");
    EXPECT_EQ(groups[1].m_pMesh->GetFileName(), "models/box.x");
    ASSERT_EQ(groups[1].m_Matrices.size(), 2u);
    EXPECT_EQ(groups[1].m_Matrices[0][3][0], 1);
    EXPECT_EQ(groups[1].m_Matrices[1][3][0], 4);

    ASSERT_EQ(track.Serialize("tracks/h.tra", 1, 1), 1);
    std::string bytes;
    ASSERT_TRUE(platform::ReadFileBytes("tracks/h.tra", bytes));
    const trackfile::TrackFileResult saved = trackfile::ReadTrackFile(bytes, "h");
    ASSERT_EQ(saved.status, trackfile::ReadStatus::Ok);
    const auto& written = saved.record.sceneGroups;
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].meshName, "models/a.x");
    EXPECT_EQ(written[0].priority, 2.0f);
    EXPECT_EQ(written[1].meshName, "models/box.x");
    EXPECT_EQ(written[1].priority, 1.5f);
    EXPECT_NE(written[1].flags & 4, 0);
    ASSERT_EQ(written[1].worlds.size(), 2u);
    EXPECT_EQ(written[1].worlds[1][3][1], 5);
    // A course of kind 1 places its own single gate mesh, shown.
    ASSERT_EQ(saved.record.gateMeshes.size(), 1u);
    EXPECT_EQ(saved.record.gateMeshes[0].shown, 1);
}

TEST_F(TrackGraphicsTest, AHiddenGateMeshComesBackHidden) {
    RawTrack raw = Course();
    raw.kind = CDirtBike::kKindImages;
    raw.shown = 0;
    WriteFile("tracks/k2.tra", tracktest::TrackBytes(raw, 22));
    ASSERT_EQ(track.Serialize("tracks/k2.tra", 0, 1), 1);
    ASSERT_EQ(track.GetNumGateObjects(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(track.GetGateObject(i)->GetFlags() & CDirtBike::kMeshRender, 0u) << i;
}

TEST_F(TrackGraphicsTest, SideFileTexturesAreMadeAtTheGridSizeAndWrittenAsImages) {
    gfx::Image image(4, 4);
    for (auto& byte : image.pixels)
        byte = 0x80;
    std::string bmp;
    ASSERT_TRUE(gfx::SaveImageToMemory(image, gfx::ImageFileType::Bmp, bmp));
    const trackfile::TerrainData data{bmp, bmp, "", tracktest::Cells(16, 0), tracktest::Cells(16, 0)};
    const std::string trackBytes = tracktest::TrackBytes(Course(), 22);
    std::string side;
    ASSERT_TRUE(trackfile::WriteSideFile(data, 16, trackfile::SideFileKeyOf(trackBytes), "t", side));
    WriteFile("tracks/t.tra", trackBytes);
    WriteFile("tracks/t.dat", side);

    ASSERT_EQ(track.Serialize("tracks/t.tra", 0, 1), 1);
    EXPECT_EQ(track.m_bTerrainDataPresent, 1);
    ASSERT_TRUE(track.m_pDetailTexture);
    ASSERT_TRUE(track.m_pColorTexture);
    EXPECT_FALSE(track.m_pGroundTexture);
    gfx::SurfaceDesc desc;
    track.m_pDetailTexture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.width, 4);
    track.m_pColorTexture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.width, 16);

    std::string written;
    track.WriteTerrainData(nullptr, written);
    std::string error;
    const std::optional<trackfile::TerrainData> back =
        trackfile::ReadSideFile(written, 16, trackfile::SideFileKeyOf(trackBytes), "t", &error);
    ASSERT_TRUE(back) << error;
    gfx::ImageInfo info;
    ASSERT_TRUE(gfx::GetImageInfoFromMemory(back->colorImage, info));
    EXPECT_EQ(info.type, gfx::ImageFileType::Bmp);
    EXPECT_EQ(info.width, 16);
    EXPECT_TRUE(back->groundImage.empty());
    EXPECT_EQ(back->trackCells, data.trackCells);

    // Without graphics the same files load, and no texture is made.
    ASSERT_EQ(track.Serialize("tracks/t.tra", 0, 0), 1);
    EXPECT_FALSE(track.m_pColorTexture);
    EXPECT_EQ(track.m_bTerrainDataPresent, 1);
}

TEST_F(TrackGraphicsTest, AnEmptyNameWithGraphicsReloadsTheLastTrackLoadedWithGraphics) {
    WriteFile("tracks/g.tra", tracktest::TrackBytes(Course(), 22));
    WriteFile("tracks/other.tra", "1,5000,0,2400,0\n0,1500,180,2400,0\n1,5000,0,2400,0\n0,1500,180,2400,0\n");
    ASSERT_EQ(track.Serialize("tracks/g.tra", 0, 1), 1);
    ASSERT_EQ(track.Serialize("tracks/other.tra", 0, 0), 1);
    ASSERT_EQ(track.Serialize("", 0, 1), 1);
    EXPECT_EQ(track.m_TrackFileName, "tracks/g.tra");
    EXPECT_EQ(track.GetNumGates(), 3);
}

}  // namespace

namespace {

// A binary track without its side file has the side file written after the
// build; with it, or as a text track, nothing is queued.
TEST_F(TrackGraphicsTest, OnlyABinaryTrackWithoutSideFileQueuesItsSideFile) {
    const std::string trackBytes = tracktest::TrackBytes(Course(), 19);
    WriteFile("tracks/b.tra", trackBytes);
    WriteFile("tracks/text.tra", "1,5000,0,2400,0\n0,1500,180,2400,0\n1,5000,0,2400,0\n0,1500,180,2400,0\n");
    std::string side;
    ASSERT_TRUE(trackfile::WriteSideFile({"", "", "", tracktest::Cells(16, 0), tracktest::Cells(16, 0)}, 16,
                                         trackfile::SideFileKeyOf(trackBytes), "s", side));

    g_ProgressBars.clear();
    ASSERT_EQ(track.Serialize("tracks/b.tra", 0, 1), 1);
    ASSERT_EQ(g_ProgressBars.size(), 1u);
    EXPECT_EQ(g_ProgressBars[0].callback, &CDirtBike::SaveDatTask);

    g_ProgressBars.clear();
    WriteFile("tracks/b.dat", side);
    ASSERT_EQ(track.Serialize("tracks/b.tra", 0, 1), 1);
    EXPECT_TRUE(g_ProgressBars.empty());

    ASSERT_EQ(track.Serialize("tracks/text.tra", 0, 1), 1);
    EXPECT_TRUE(g_ProgressBars.empty());
}

}  // namespace
