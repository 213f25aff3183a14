// The generated track models as the game uses them: the start gate placed on
// a track gets a solid physic object per part and the extent its post
// obstacles come from; the sky finds the track's two sky textures through
// the names its materials carry and, drawn on the headless device around
// the eye, fills the view above the horizon from inside; the arrow loads;
// every lit model (bikes and riders too) is lit by the ambient light as
// well, so no face of it is black where the sun does not reach. No box is
// shown.
#include <gtest/gtest.h>

#include <string>

#include "../Zandrift/app/appfixture.h"
#include "Zandrift/track/dirtbike.h"
#include "Zandrift/track/trackfile.h"
#include "platform/gfx/gl_device.h"
#include "platform/math/math.h"
#include "tools/bikemodels/bikemodels.h"
#include "tools/trackassets/gates.h"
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
        WriteFile("scripts/test.lua", kCountingScript);
        app.InitApp("scripts/test.lua", "");
        app.OnCreateDevice(Device());
        app.OnResetDevice();
        app.m_DirtBike.Create(&app, 1);
    }

    // The device the application draws on.
    virtual gfx::Device* Device() { return &device; }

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
    int colliding = 0;  // whose geometry takes part in collisions
    int textured = 0;
    int materials = 0;
};

int CountFrame(SMeshFrame* frame, void* data) {
    auto& count = *static_cast<FrameCount*>(data);
    if (frame->meshContainer) {
        ++count.meshes;
        const CPhysicObject* object = frame->physicObject;
        count.solid += object && object->m_bCreated;
        count.colliding += object && object->m_Geom && dGeomIsEnabled(object->m_Geom);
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
    EXPECT_EQ(count.textured, 1) << "the chequered banner";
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

TEST_F(TrackAssetsInGame, SkyArrowAndMarkersAlsoLoadOnTheirOwn) {
    struct Case {
        const char* file;
        int textured;
    };
    const Case cases[] = {{"models/sky/sky.x", 2},
                          {"models/arrow/arrow.x", 0},
                          {"models/course/post.x", 1},
                          {"models/course/tyres.x", 1}};
    for (const Case& c : cases) {
        const int index = app.CreateMesh(c.file);
        CMesh* mesh = app.GetMesh(index);
        ASSERT_NE(mesh, nullptr) << c.file << "\n" << Boxes();
        EXPECT_EQ(CountFrames(*mesh).textured, c.textured) << c.file;
    }
    EXPECT_EQ(Boxes(), "");
}

struct MaterialVisit {
    std::string file;
    int materials = 0;
};

// Every material of a lit model reflects the ambient light as it reflects
// the sun: ambient equal to its diffuse colour, which is not black.
int ExpectLitByAmbient(SMeshFrame* frame, void* data) {
    auto& visit = *static_cast<MaterialVisit*>(data);
    if (!frame->meshContainer) return 1;
    for (const gfx::Material& m : frame->meshContainer->materials) {
        SCOPED_TRACE(visit.file + " frame " + frame->name);
        EXPECT_EQ(m.ambient.r, m.diffuse.r);
        EXPECT_EQ(m.ambient.g, m.diffuse.g);
        EXPECT_EQ(m.ambient.b, m.diffuse.b);
        EXPECT_GT(m.ambient.r + m.ambient.g + m.ambient.b, 0);
        ++visit.materials;
    }
    return 1;
}

TEST_F(TrackAssetsInGame, LitModelsReflectTheAmbientLight) {
    std::string error;
    ASSERT_TRUE(tools::WriteBikeModels(".", error)) << error;
    std::vector<std::string> files = tools::BikeModelFiles();
    files.insert(files.end(), {"models/arrow/arrow.x", "models/course/post.x", "models/course/tyres.x"});
    for (const tools::GateModel& gate : tools::kGateModels)
        files.emplace_back(gate.file);
    for (const std::string& file : files) {
        CMesh* mesh = app.GetMesh(app.CreateMesh(file.c_str()));
        ASSERT_NE(mesh, nullptr) << file << "\n" << Boxes();
        MaterialVisit visit{file};
        mesh->ForAllFrames(ExpectLitByAmbient, &visit);
        EXPECT_GT(visit.materials, 0) << file;
    }
    EXPECT_EQ(Boxes(), "");
}

// The sky is not lit: its emissive colour alone carries its textures, so
// the ambient light adds nothing to it.
TEST_F(TrackAssetsInGame, SkyIsNotLitByTheAmbientLight) {
    CMesh* sky = app.GetMesh(app.CreateMesh("models/sky/sky.x"));
    ASSERT_NE(sky, nullptr) << Boxes();
    SMeshFrame* frame = sky->FindFrame("Sky");
    ASSERT_TRUE(frame && frame->meshContainer);
    for (const gfx::Material& m : frame->meshContainer->materials) {
        EXPECT_EQ(m.ambient.r + m.ambient.g + m.ambient.b, 0);
        EXPECT_EQ(m.emissive.r, 1);
    }
}

// A marker placed on the course as the track files place it: a scene
// object with a physic object, whose respawn obstacle (half its radius)
// stays within a metre of its foot, and which bikes pass through. The same
// model placed without the track files' group flag collides.
TEST_F(TrackAssetsInGame, MarkersStandOnTheCourseAsSceneObjectsThatBikesPass) {
    CDirtBike& track = app.m_DirtBike;
    for (const std::int32_t flags : {trackfile::kSceneGroupPassable, 0}) {
        for (const char* file : {"models/course/post.x", "models/course/tyres.x"}) {
            math::Matrix at = math::MatrixIdentity();
            at[3][0] = 1000, at[3][1] = 2000;
            track.AddSceneObject(nullptr, &at, file, static_cast<std::uint32_t>(flags), 1);
        }
    }
    ASSERT_EQ(track.m_SceneObjects.size(), 4u) << Boxes();
    for (const CMesh* marker : track.m_SceneObjects) {
        SCOPED_TRACE(marker->GetFileName());
        const bool passable = (marker->GetFlags() & trackfile::kSceneGroupPassable) != 0;
        const FrameCount count = CountFrames(*marker);
        EXPECT_EQ(count.solid, 1);
        EXPECT_EQ(count.colliding, passable ? 0 : 1);
        EXPECT_GT(marker->GetRadius(), 0);
        EXPECT_LT(marker->GetRadius() / 2, 100);
    }
    EXPECT_EQ(Boxes(), "");
}

// The sky as the game draws it: textured, around the eye, on the OpenGL
// device, with the default projection (near 10, far 10000).
class SkyOnTheDevice : public TrackAssetsInGame {
protected:
    static constexpr int kSize = 64;

    void SetUp() override {
        std::string error;
        gl = gfx::CreateHeadlessDevice(kSize, kSize, &error);
        ASSERT_TRUE(gl) << error;
        TrackAssetsInGame::SetUp();
        sky = app.GetMesh(app.CreateMesh("models/sky/sky.x"));
        ASSERT_NE(sky, nullptr) << Boxes();
        gl->SetTransform(gfx::TransformType::Projection,
                         math::MatrixPerspectiveFovRH(0.785398f, 1, 10, 10000));
    }
    void TearDown() override {
        app.OnLostDevice();
        app.OnDestroyDevice();
        TrackAssetsInGame::TearDown();
    }
    gfx::Device* Device() override { return gl.get(); }

    // The picture seen from the dome's centre.
    gfx::Image Look(const math::Vec3& look, const math::Vec3& up) {
        gl->SetTransform(gfx::TransformType::View, math::MatrixLookAtRH({0, 0, 0}, look, up));
        gl->Clear(gfx::ClearFlags::Target | gfx::ClearFlags::ZBuffer, 0xFF000000, 1, 0);
        gl->BeginScene();
        sky->Render();
        gl->EndScene();
        gfx::SurfacePtr back;
        gl->GetBackBuffer(&back);
        gfx::Image image;
        gl->GetRenderTargetData(back, &image);
        return image;
    }

    static float Covered(const gfx::Image& image) {
        int covered = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const std::uint8_t* p = image.Row(y) + 4 * x;
                covered += p[0] + p[1] + p[2] > 60;
            }
        return static_cast<float>(covered) / static_cast<float>(image.width * image.height);
    }

    std::unique_ptr<gfx::Device> gl;
    CMesh* sky = nullptr;
};

TEST_F(SkyOnTheDevice, FillsTheViewFromInsideAndStaysOpenBelow) {
    struct Case {
        const char* view;
        math::Vec3 look, up;
        float least, most;
    };
    const Case cases[] = {
        {"zenith", {0, 0, 1}, {0, 1, 0}, 1, 1},
        // Level with the horizon the lower part of the view reaches below
        // the band; the terrain covers that part.
        {"horizon north", {0, 1, 0}, {0, 0, 1}, 0.7f, 0.95f},
        // A little above it the band fills the view's lower edge.
        {"above the horizon south-west", {-1, -1, 0.25f}, {0, 0, 1}, 1, 1},
        {"half up east", {1, 0, 1}, {0, 0, 1}, 1, 1},
        {"straight down", {0, 0, -1}, {0, 1, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        const float covered = Covered(Look(c.look, c.up));
        EXPECT_TRUE(covered >= c.least && covered <= c.most) << c.view << ": " << covered;
    }
    // Textured: blue overhead.
    const gfx::Image zenith = Look({0, 0, 1}, {0, 1, 0});
    const std::uint8_t* middle = zenith.Row(kSize / 2) + 4 * (kSize / 2);
    EXPECT_GT(middle[0], middle[2] + 40) << "blue above red";
    EXPECT_EQ(Boxes(), "");
}

}  // namespace
