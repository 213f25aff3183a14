// Meshes loaded from small .x files: frame names, materials and their extra
// data, texture search, bones, physic objects fitted to frames, frame
// matrices and animation.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Neural/diagnostics.h"
#include "Zandrift/scene/mesh9.h"
#include "Zandrift/scene/meshskin.h"
#include "physics_fixture.h"
#include "platform/core/messages.h"
#include "platform/core/paths.h"
#include "platform/gfx/recording.h"

namespace {

const std::string kFixtures = std::string(ZD_TEST_DIR) + "/fixtures/";
const std::string kXFixtures = std::string(ZD_SOURCE_DIR) + "/tests/platform/gfx/fixtures/";

// The application side of a mesh: a texture cache, files that "exist" as
// textures, the paths tried, and the physic-object table.
class MeshHost : public CMeshHost {
public:
    gfx::TexturePtr FindCachedTexture(const std::string& name) override {
        const auto found = cache.find(name);
        return found == cache.end() ? nullptr : found->second;
    }
    gfx::TexturePtr LoadTexture(const std::string& path, std::string* error) override {
        tried.push_back(path);
        if (!files.count(path)) {
            if (error) *error = "File " + path + " not found";
            return nullptr;
        }
        gfx::TexturePtr texture;
        device.CreateTexture(2, 2, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::Managed, &texture);
        return texture;
    }
    void CacheTexture(const std::string& name, const gfx::TexturePtr& texture) override {
        cache[name] = texture;
    }
    void ReleaseCachedTexture(const gfx::TexturePtr&) override { ++releases; }
    void DeletePhysicObject(CPhysicObject* object) override {
        deleted.push_back(object);
        std::erase_if(objects, [object](const auto& owned) { return owned.get() == object; });
    }
    void UpdateRenderLists() override { ++renderListUpdates; }

    gfx::RecordingDevice device;
    std::map<std::string, gfx::TexturePtr> cache;
    std::set<std::string> files;
    std::vector<std::string> tried;
    std::vector<std::unique_ptr<CPhysicObject>> objects;
    std::vector<CPhysicObject*> deleted;
    int releases = 0;
    int renderListUpdates = 0;
};

class MeshTest : public testing::Test {
protected:
    MeshTest() { physics.physic.Create(&physics); }
    ~MeshTest() override {
        meshes.clear();
        host.objects.clear();
        physics.physic.Destroy();
    }

    CMesh* Load(const std::string& file, gfx::Result expected = gfx::kOk) {
        meshes.push_back(std::make_unique<CMesh>());
        CMesh* mesh = meshes.back().get();
        mesh->SetFileName(&host, file);
        EXPECT_EQ(mesh->Load(nullptr, nullptr), expected) << file;
        return mesh;
    }

    // An object of the shape bound to the frame, listed in the host's table.
    CPhysicObject* Bind(CMesh& mesh, const char* frameName, int shape,
                        std::uint32_t flags = PhysicFlags::kMinMax) {
        SMeshFrame* frame = mesh.FindFrame(frameName);
        EXPECT_NE(frame, nullptr) << frameName;
        host.objects.push_back(std::make_unique<CPhysicObject>());
        CPhysicObject* object = host.objects.back().get();
        object->Init(&physics, &mesh, frame, shape, flags);
        if (frame) frame->physicObject = object;
        return object;
    }

    static std::vector<std::string> FrameNames(const CMesh& mesh) {
        std::vector<std::string> names;
        mesh.ForAllFrames(
            [](SMeshFrame* frame, void* data) {
                static_cast<std::vector<std::string>*>(data)->push_back(frame->name);
                return 1;
            },
            &names);
        return names;
    }

    platform::MessageRecorder boxes;
    TestHost physics;
    MeshHost host;
    std::vector<std::unique_ptr<CMesh>> meshes;
};

void ExpectNear(const math::Vec3& actual, const math::Vec3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

math::Vec3 Translation(const math::Matrix& m) {
    return {m[3][0], m[3][1], m[3][2]};
}

TEST_F(MeshTest, UnnamedFramesAreNamedAfterTheirParentWithFreeCounters) {
    CMesh* mesh = Load(kFixtures + "naming.x");
    EXPECT_EQ(FrameNames(*mesh),
              (std::vector<std::string>{"NoName_02", "B", "B_02", "B_00", "B_01", "NoName_01", "NoName_00"}));
    EXPECT_EQ(mesh->FindFrame("B_00")->Parent(), mesh->FindFrame("B"));
    EXPECT_EQ(mesh->GetRoot()->Parent(), nullptr);
}

TEST_F(MeshTest, FramesOfAFileKeepTheirTreeAndSeveralTopFramesShareOneRoot) {
    CMesh* mesh = Load(kXFixtures + "frames.x");
    // Root, Extra and the frame made for the loose mesh hang under one root.
    const std::vector<std::string> names = FrameNames(*mesh);
    ASSERT_EQ(names.size(), 8u);
    EXPECT_EQ(names[0], "NoName_01");
    EXPECT_EQ(names[7], "NoName_00");
    EXPECT_EQ(names[1], "Root");
    EXPECT_EQ(names[2], "Arm");
    EXPECT_EQ(names[3], "Hand");
    EXPECT_EQ(names[5], "Leg_00");
    ExpectNear(Translation(mesh->FindFrame("Hand")->combined),
               {2, 2, 3});  // (0,1,0) turned, then Arm, then Root

    // The loose mesh has no materials: one grey one, no texture.
    SMeshFrame* plain = mesh->FindFirstPlainFrame();
    ASSERT_NE(plain, nullptr);
    const SMeshContainer& container = *plain->meshContainer;
    ASSERT_EQ(container.materials.size(), 1u);
    EXPECT_FLOAT_EQ(container.materials[0].diffuse.r, 0.5f);
    EXPECT_FLOAT_EQ(container.materials[0].specular.g, 0.5f);
    EXPECT_FLOAT_EQ(container.materials[0].diffuse.a, 0);
    EXPECT_EQ(container.textures[0], nullptr);
    EXPECT_EQ(container.mesh.normals.size(), 3u);  // computed: the file has none
    ExpectNear(container.mesh.normals[0], {0, 0, 1});

    // The walk stops at the first callback that answers 0.
    int visits = 0;
    EXPECT_EQ(
        mesh->ForAllFrames([](SMeshFrame*, void* n) { return ++*static_cast<int*>(n) < 3 ? 1 : 0; }, &visits),
        0);
    EXPECT_EQ(visits, 3);
}

TEST_F(MeshTest, MaterialDataAfterAMeshSetsAmbientAndFlagsUpToTheMaterialCount) {
    CMesh* mesh = Load(kXFixtures + "custom_material.x");
    const SMeshContainer& gate = *mesh->FindFrame("Gate")->meshContainer;
    ASSERT_EQ(gate.materials.size(), 2u);
    EXPECT_FLOAT_EQ(gate.materials[0].ambient.r, 0.25f);
    EXPECT_FLOAT_EQ(gate.materials[0].ambient.b, 0.75f);
    EXPECT_EQ(gate.materialFlags[0], kMaterialNoCull);
    EXPECT_FLOAT_EQ(gate.materials[1].ambient.g, 0.2f);
    EXPECT_EQ(gate.materialFlags[1], 0);
    EXPECT_FLOAT_EQ(gate.materials[0].diffuse.r, 1);  // the block before the mesh is not applied

    // One material, two blocks: the second is ignored.
    host.files = {"skins\\Paint.png"};
    const SMeshContainer& cube = *Load(kFixtures + "blocks.x")->FindFrame("Body")->meshContainer;
    ASSERT_EQ(cube.materials.size(), 1u);
    EXPECT_FLOAT_EQ(cube.materials[0].ambient.r, 0.25f);
    EXPECT_EQ(cube.adjacency.size(), 36u);
    EXPECT_EQ(std::count(cube.adjacency.begin(), cube.adjacency.end(), 0xFFFFFFFFu), 0);  // a closed box
}

TEST_F(MeshTest, TexturesAreLookedUpInTheCacheThenAsNamedThenBesideTheMesh) {
    const std::string mesh = "models/car/car.x";
    const struct {
        std::set<std::string> files;
        std::vector<std::string> tried;
        bool found;
    } cases[] = {
        {{"tex\\Paint.png"}, {"tex\\Paint.png"}, true},
        {{"models/car/Paint.png"}, {"tex\\Paint.png", "models/car/Paint.png"}, true},
        {{"models/car/textures/Paint.png"},
         {"tex\\Paint.png", "models/car/Paint.png", "models/car/textures/Paint.png"},
         true},
        {{}, {"tex\\Paint.png", "models/car/Paint.png", "models/car/textures/Paint.png"}, false},
    };
    for (const auto& c : cases) {
        host.files = c.files;
        host.tried.clear();
        host.cache.clear();
        boxes.Clear();
        OpenLogFile("search.log");
        const gfx::TexturePtr texture = LoadMeshTexture(&host, "tex\\Paint.png", mesh);
        CloseLogFile();
        std::string log;
        ASSERT_TRUE(platform::ReadFileBytes("search.log", log));
        // Paths that failed are reported only when no path worked, each
        // with its reason.
        std::string notLoaded;
        if (!c.found)
            for (const std::string& path : c.tried)
                notLoaded += "Texture " + path + " not loaded: File " + path + " not found\n";
        EXPECT_EQ(log.substr(0, log.find("File models/car/textures/Paint.png not found (")), notLoaded);
        EXPECT_EQ(texture != nullptr, c.found);
        EXPECT_EQ(host.tried, c.tried);
        EXPECT_EQ(host.cache.count("tex\\Paint.png"), c.found ? 1u : 0u);
        ASSERT_EQ(boxes.Messages().size(), c.found ? 0u : 1u);
        if (!c.found) {
            EXPECT_EQ(boxes.Messages()[0].caption, "Error");
            EXPECT_EQ(boxes.Messages()[0].text.rfind(
                          "File models/car/textures/Paint.png not found (mesh9.cpp: ", 0),
                      0u);
        }
    }
    // Cached: no file is read, and an empty name is no texture.
    host.files = {"x"};
    host.cache["tex\\Paint.png"] = host.LoadTexture("x", nullptr);
    host.tried.clear();
    EXPECT_EQ(LoadMeshTexture(&host, "tex\\Paint.png", mesh), host.cache["tex\\Paint.png"]);
    EXPECT_EQ(LoadMeshTexture(&host, "", mesh), nullptr);
    EXPECT_TRUE(host.tried.empty());
}

TEST_F(MeshTest, ReplaceTextureSwapsOnlyTheCachedTexture) {
    host.files = {"skins\\Paint.png", "skins/Other.png"};
    CMesh* mesh = Load(kFixtures + "blocks.x");
    const SMeshContainer& cube = *mesh->FindFrame("Body")->meshContainer;
    const gfx::TexturePtr before = cube.textures[0];
    ASSERT_NE(before, nullptr);
    mesh->ReplaceTexture("not cached", "skins/Other.png");
    EXPECT_EQ(cube.textures[0], before);
    mesh->ReplaceTexture("skins\\Paint.png", "skins/Other.png");
    EXPECT_NE(cube.textures[0], before);
    EXPECT_EQ(cube.textures[0], host.cache["skins/Other.png"]);
}

TEST_F(MeshTest, FilesThatCannotBeReadLeaveNoHierarchy) {
    for (const std::string& file : {std::string("models/none.x"), kXFixtures + "truncated.x"}) {
        boxes.Clear();
        CMesh* mesh = Load(file, gfx::kFail);
        EXPECT_EQ(mesh->GetRoot(), nullptr);
        ASSERT_EQ(boxes.Messages().size(), 1u);
        EXPECT_EQ(boxes.Messages()[0].text.rfind("File " + file + " not found (mesh9.cpp: ", 0), 0u);
    }
    CMesh* bad = Load(kFixtures + "missingbone.x", gfx::kFail);
    EXPECT_EQ(bad->GetRoot(), nullptr);
    EXPECT_EQ(SkinningEffectUsers(), 0);
}

TEST_F(MeshTest, TheSharedEffectLivesUntilTheLastMeshGoes) {
    Load(kXFixtures + "frames.x");
    Load(kXFixtures + "frames.x");
    EXPECT_EQ(SkinningEffectUsers(), 2);
    meshes.erase(meshes.begin());
    EXPECT_EQ(SkinningEffectUsers(), 1);
    meshes.clear();
    EXPECT_EQ(SkinningEffectUsers(), 0);
}

TEST_F(MeshTest, BonesPointAtTheirFramesAndAnimationsDriveThem) {
    CMesh* mesh = Load(kXFixtures + "skinned.x");
    SMeshFrame* skinFrame = mesh->FindFrame("Root");
    const SMeshContainer& skin = *skinFrame->meshContainer;
    ASSERT_TRUE(skin.IsSkinned());
    EXPECT_EQ(skin.mesh.VertexCount(), 8u);  // the shared row splits
    EXPECT_EQ(skin.boneFrames[1], mesh->FindFrame("Bone2"));
    EXPECT_EQ(skin.boneMatrices[1], &mesh->FindFrame("Bone2")->combined);
    EXPECT_EQ(mesh->FindFirstPlainFrame(), nullptr);

    // 100 ticks per second; Bone1 moves from 0 at tick 40 to 4 at tick 200.
    mesh->PlayAnimation(0);
    mesh->AdvanceAnimation(1.2f);
    mesh->UpdateFrameMatrices(0);
    ExpectNear(Translation(mesh->FindFrame("Bone1")->combined), {2, 0, 0});

    // Another mesh's slot 3 plays the same set onto frames of the same names.
    CMesh* other = Load(kXFixtures + "skinned.x");
    EXPECT_EQ(other->LoadAnimation(3, kXFixtures + "skinned.x"), gfx::kOk);
    EXPECT_EQ(other->LoadAnimation(10, kXFixtures + "skinned.x"), gfx::kInvalidCall);
    other->PlayAnimation(3);
    other->AdvanceAnimation(0.6f);
    other->UpdateFrameMatrices(0);
    ExpectNear(Translation(other->FindFrame("Bone1")->combined), {0.5f, 0, 0});
}

TEST_F(MeshTest, PlainContainersGiveTheirFrameAFittedObjectStretchedOverChildFrames) {
    CMesh* mesh = Load(kFixtures + "blocks.x");
    CPhysicObject* body = Bind(*mesh, "Body", kShapeBox);
    CPhysicObject* fixed = Bind(*mesh, "Top", kShapeBox, PhysicFlags::kPosition | PhysicFlags::kLength);
    fixed->SetLength(4, 4, 4);
    fixed->SetPosition(0, 0, 0);
    mesh->CreatePhysicObjects();

    SMeshFrame* bodyFrame = mesh->FindFrame("Body");
    EXPECT_EQ(bodyFrame->hasShape, 1);
    ASSERT_TRUE(body->m_bCreated);
    dVector3 lengths;
    dGeomBoxGetLengths(body->m_Geom, lengths);
    EXPECT_NEAR(lengths[0], 2, 1e-5);
    EXPECT_NEAR(lengths[2], 6, 1e-5);  // -1 .. 5: the child frame's origin is taken in
    ExpectNear(body->m_Position, {0, 0, 2});
    ExpectNear(Translation(body->m_World), {0, 0, 0});  // the root's own transform gives way to the world
    const dReal* p = dBodyGetPosition(body->m_Body);
    EXPECT_NEAR(p[2], 2, 1e-5);
    EXPECT_FLOAT_EQ(body->m_Material.diffuse.b, 0);  // yellow
    const SMeshContainer& cube = *bodyFrame->meshContainer;
    EXPECT_FLOAT_EQ(cube.boundingRadius, std::sqrt(3.0f));

    EXPECT_TRUE(fixed->m_bCreated);
    EXPECT_FLOAT_EQ(fixed->m_Material.diffuse.r, 0);  // green
    EXPECT_EQ(mesh->FindFrame("Top")->hasShape, 0);
}

TEST_F(MeshTest, BonesWithTwoFirmVerticesGetObjectsAndUncreatedObjectsAreDeleted) {
    CMesh* mesh = Load(kFixtures + "lonebone.x");
    CPhysicObject* upper = Bind(*mesh, "Upper", kShapeBox);
    CPhysicObject* lower = Bind(*mesh, "Lower", kShapeBox);
    mesh->CreatePhysicObjects();
    EXPECT_TRUE(upper->m_bCreated);
    EXPECT_FLOAT_EQ(upper->m_Material.diffuse.g, 0);  // red
    EXPECT_EQ(mesh->FindFrame("Upper")->hasShape, 1);
    EXPECT_EQ(mesh->FindFrame("Lower")->hasShape, 0);
    EXPECT_EQ(host.deleted, (std::vector<CPhysicObject*>{lower}));
    EXPECT_EQ(mesh->FindFrame("Lower")->physicObject, nullptr);
    EXPECT_EQ(mesh->FindFrame("Root")->physicObject, nullptr);
}

TEST_F(MeshTest, FrameMatricesKeepWhatThePhysicsWroteUnlessAskedToPlaceTheObjects) {
    CMesh* mesh = Load(kFixtures + "blocks.x");
    CPhysicObject* body = Bind(*mesh, "Body", kShapeBox);
    mesh->CreatePhysicObjects();
    SMeshFrame* frame = mesh->FindFrame("Body");
    SMeshFrame* top = mesh->FindFrame("Top");

    mesh->SetTransform(math::MatrixTranslation(0, 100, 0));
    frame->combined = math::MatrixTranslation(7, 7, 7);  // as the physics would write it
    mesh->UpdateFrameMatrices(1);
    ExpectNear(Translation(frame->combined), {7, 7, 7});
    ExpectNear(Translation(top->combined), {7, 7, 12});
    ExpectNear(mesh->m_vWorldCenter, {7, 7, 9});  // the body's fitted centre on its frame

    mesh->UpdateFrameMatrices(0);
    ExpectNear(Translation(frame->combined), {0, 100, 0});  // the driven frame takes the world matrix
    const dReal* p = dBodyGetPosition(body->m_Body);
    EXPECT_NEAR(p[1], 100, 1e-4);
    EXPECT_NEAR(p[2], 2, 1e-4);

    // Attached: the world matrix follows the given one.
    const math::Matrix carrier = math::MatrixTranslation(1, 2, 3);
    mesh->Attach(nullptr, &carrier, 0);
    ExpectNear(Translation(mesh->GetTransform()), {1, 2, 3});
}

TEST_F(MeshTest, DestroyingAMeshLeavesItsObjectsWithoutAFrame) {
    CMesh* mesh = Load(kFixtures + "blocks.x");
    CPhysicObject* body = Bind(*mesh, "Body", kShapeBox);
    mesh->CreatePhysicObjects();
    meshes.clear();
    EXPECT_EQ(body->m_pFrame, nullptr);
    EXPECT_TRUE(body->m_bCreated);  // still the table's

    CMesh* again = Load(kFixtures + "blocks.x");
    Bind(*again, "Body", kShapeBox);
    again->FreePhysicObjects();
    EXPECT_EQ(host.deleted.size(), 1u);
    EXPECT_EQ(again->FindFrame("Body")->physicObject, nullptr);
}

TEST_F(MeshTest, TheHierarchyDumpListsFramesIndentedWithShapeAndObject) {
    CMesh* mesh = Load(kFixtures + "blocks.x");
    Bind(*mesh, "Body", kShapeBox);
    mesh->CreatePhysicObjects();
    OpenLogFile("dump.log");
    mesh->DumpHierarchy();
    CloseLogFile();
    std::string log;
    ASSERT_TRUE(platform::ReadFileBytes("dump.log", log));
    EXPECT_NE(log.find("Body (1,1)\n Top (0,0)\n"), std::string::npos) << log;
}

}  // namespace
