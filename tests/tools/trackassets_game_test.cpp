// The generated track models as the game uses them: the start gate placed on
// a track gets a solid physic object per part and the extent its post
// obstacles come from; the sky finds the track's two sky textures through
// the names its materials carry; the arrow loads. No box is shown.
#include <gtest/gtest.h>

#include <string>

#include "../Zandrift/app/appfixture.h"
#include "Zandrift/track/dirtbike.h"
#include "tools/trackassets/trackassets.h"

namespace {

class TrackAssetsInGame : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        std::string error;
        ASSERT_TRUE(tools::WriteTrackAssets(".", error)) << error;
        std::string effect;
        ASSERT_TRUE(
            platform::ReadFileBytes(std::string(ZD_SOURCE_DIR) + "/data/skinning/SkinnedMesh.fx", effect));
        WriteFile("skinning/SkinnedMesh.fx", effect);
        StartCounting();
        app.m_DirtBike.Create(&app, 1);
    }

    std::string Boxes() const {
        std::string text;
        for (const platform::MessageRequest& box : boxes.Messages())
            text += box.caption + ": " + box.text + "\n";
        return text;
    }
};

struct FrameCount {
    int meshes = 0;
    int solid = 0;
    int textured = 0;
    int materials = 0;
};

int CountFrame(SMeshFrame* frame, void* data) {
    auto& count = *static_cast<FrameCount*>(data);
    if (frame->meshContainer) {
        ++count.meshes;
        count.solid += frame->physicObject && frame->physicObject->m_bCreated;
        for (const gfx::TexturePtr& texture : frame->meshContainer->textures)
            count.textured += texture != nullptr;
        count.materials += static_cast<int>(frame->meshContainer->materials.size());
    }
    return 1;
}

FrameCount CountFrames(const CMesh& mesh) {
    FrameCount count;
    mesh.ForAllFrames(CountFrame, &count);
    return count;
}

TEST_F(TrackAssetsInGame, StartGateIsSolidAndItsExtentSpansThePosts) {
    CDirtBike& track = app.m_DirtBike;
    track.AddGateObject(nullptr, nullptr, 1);
    ASSERT_EQ(track.GetNumGateObjects(), 1) << Boxes();
    const CMesh& gate = *track.m_GateObjects[0];
    const FrameCount count = CountFrames(gate);
    EXPECT_EQ(count.meshes, 3);
    EXPECT_EQ(count.solid, 3) << "each part collides";
    // The build puts the posts' obstacles at +/- extent.x / 2 across the
    // road, each of radius extent.y: just outside a default road.
    EXPECT_NEAR(gate.extent.x / 2, 1300, 1);
    EXPECT_GT(gate.extent.x / 2 - gate.extent.y, 2400 / 2.0f);
    EXPECT_GE(gate.extent.y, 40 * 1.4142f) << "an obstacle covers a post's corners";
    EXPECT_EQ(Boxes(), "");
}

TEST_F(TrackAssetsInGame, SkyFindsTheTrackTexturesByTheirNames) {
    CDirtBike& track = app.m_DirtBike;
    track.CreateSky();
    ASSERT_NE(track.m_pSkyMesh, nullptr) << Boxes();
    const FrameCount count = CountFrames(*track.m_pSkyMesh);
    EXPECT_EQ(count.materials, 2);
    EXPECT_EQ(count.textured, 2);
    EXPECT_EQ(Boxes(), "");
}

TEST_F(TrackAssetsInGame, SkyAndArrowAlsoLoadOnTheirOwn) {
    for (const char* file : {"models/sky/sky.x", "models/arrow/arrow.x"}) {
        const int index = app.CreateMesh(file);
        CMesh* mesh = app.GetMesh(index);
        ASSERT_NE(mesh, nullptr) << file << "\n" << Boxes();
        const FrameCount count = CountFrames(*mesh);
        EXPECT_EQ(count.textured, std::string(file).find("sky") != std::string::npos ? 2 : 0) << file;
    }
    EXPECT_EQ(Boxes(), "");
}

}  // namespace
