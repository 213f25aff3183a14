// Scene scripts that load meshes, give their frames physic objects, join
// them and let the physics step them.
#include <cmath>
#include <string>
#include <vector>

#include "Neural/diagnostics.h"
#include "appfixture.h"
#include "platform/gfx/imagefile.h"

namespace {

// A body frame with a cube of side 20 and a wheel frame 30 below it with
// another cube; a frame named "3" without a mesh.
constexpr char kCart[] = R"(xof 0303txt 0032
Frame Cart {
  Frame Body {
    Mesh {
      8;
      -10;-10;-10;, 10;-10;-10;, 10;10;-10;, -10;10;-10;, -10;-10;10;, 10;-10;10;, 10;10;10;, -10;10;10;;
      2; 3;0,2,1;, 3;4,5,6;;
    }
    Frame Wheel {
      FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,-30,1;; }
      Mesh {
        8;
        -5;-5;-5;, 5;-5;-5;, 5;5;-5;, -5;5;-5;, -5;-5;5;, 5;-5;5;, 5;5;5;, -5;5;5;;
        2; 3;0,2,1;, 3;4,5,6;;
      }
    }
  }
  Frame 3 { }
}
)";

// The cart whose body cube has one material with the texture file (as the
// .x text writes it).
std::string CartWithTexture(const std::string& textureFile) {
    std::string cart = kCart;
    const std::string faces = "2; 3;0,2,1;, 3;4,5,6;;";
    cart.insert(cart.find(faces) + faces.size(),
                "\nMeshMaterialList { 1; 2; 0, 0;; Material { 1; 1; 1; 1;; 0; 0; 0; 0;; 0; 0; 0;; "
                "TextureFilename { \"" +
                    textureFile + "\"; } } }\n");
    return cart;
}

void ExpectTranslation(const math::Matrix& m, float x, float y, float z) {
    EXPECT_NEAR(m[3][0], x, 1e-5);
    EXPECT_NEAR(m[3][1], y, 1e-5);
    EXPECT_NEAR(m[3][2], z, 1e-5);
}

class MeshScriptTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        WriteFile("models/cart.x", kCart);
        // Every mesh load needs the shared skinning effect beside the program.
        std::string effect;
        ASSERT_TRUE(
            platform::ReadFileBytes(std::string(ZD_SOURCE_DIR) + "/data/skinning/SkinnedMesh.fx", effect));
        WriteFile("skinning/SkinnedMesh.fx", effect);
        StartCounting();
    }
    CMesh& Mesh(int index) { return *app.GetMesh(index); }
};

TEST_F(MeshScriptTest, AScriptBuildsMeshesObjectsAndJointsThatStepInPhysics) {
    Lua(R"(
        m = zd.MeshCreate('models/cart.x')
        zd.MeshSetTransform(m, 0, 0, 500, 0)
        zd.MeshPreCreateObject(m, 1, 1)
        zd.ObjectsCreate()
        hinge = zd.JointCreate(0, 2, m, m, 'Body', 'Wheel')
        zd.JointSetAxis(hinge, 1, m, 'Body', 0, 1, 0)
        zd.JointSetParam(hinge, 3, 0)
        ball = zd.JointCreate(1, 1, m, -1, 'Wheel', -1)
        zd.ObjectSetInitialVelocities(m, 'Body', 0, 0, 0, 0, 1, 0)
        spin = zd.ObjectGetAngularVel(m, 'Body')
        ballPos = zd.JointGetPos(ball)
    )");
    EXPECT_TRUE(boxes.Messages().empty()) << boxes.Messages()[0].text;
    EXPECT_EQ(Global("m"), 0);
    EXPECT_EQ(Global("hinge"), 0);
    EXPECT_EQ(Global("ball"), 1);
    EXPECT_NEAR(Global("spin"), 1, 1e-6);
    EXPECT_EQ(Global("ballPos"), 0);
    EXPECT_EQ(Mesh(0).flags & MeshFlags::kShadow, MeshFlags::kShadow);
    CPhysicObject* body = Mesh(0).FindFrame("Body")->physicObject;
    CPhysicObject* wheel = Mesh(0).FindFrame("Wheel")->physicObject;
    ASSERT_TRUE(body && wheel && body->m_Body && wheel->m_Body);
    EXPECT_EQ(Mesh(0).FindFrame("Cart")->physicObject, nullptr);  // no vertices: deleted
    EXPECT_EQ(app.m_JointRecord[0].m_Kind, odeext::JointKind::Hinge);
    dVector3 anchor;
    dJointGetHingeAnchor(app.m_JointId[0], anchor);
    EXPECT_NEAR(anchor[2], 500, 1e-3);  // at the first object's frame

    // The ball holds the wheel in place; the hinge carries the body round it.
    for (int i = 0; i < 50; ++i)
        app.Step(1);
    // Frame origins: the wheel's stays at the ball, the body's turns 30 above it.
    const math::Matrix& bodyAt = body->m_World;
    const math::Matrix& wheelAt = wheel->m_World;
    EXPECT_NEAR(wheelAt[3][2], 470, 1);
    EXPECT_LT(bodyAt[3][2], 499);
    EXPECT_GT(std::fabs(bodyAt[3][0]), 1);
    const double reach = std::hypot(bodyAt[3][0] - wheelAt[3][0], bodyAt[3][2] - wheelAt[3][2]);
    EXPECT_NEAR(reach, 30, 1);
    Lua("angle = zd.JointGetPos(0) force = zd.JointGetForce(1)");
    EXPECT_NE(Global("angle"), 0);
    EXPECT_GT(Global("force"), 0);

    Lua("zd.JointEnable(1, 0)");
    EXPECT_EQ(dJointGetBody(app.m_JointId[1], 0), nullptr);
    EXPECT_EQ(app.m_JointRecord[1].m_Feedback.f1[2], 0);
    Lua("zd.JointEnable(1, 1)");
    EXPECT_EQ(dJointGetBody(app.m_JointId[1], 0), wheel->m_Body);
}

TEST_F(MeshScriptTest, JointsThatCannotBeMadeAddNothing) {
    Lua(R"(
        m = zd.MeshCreate('models/cart.x')
        zd.MeshPreCreateObject(m, 1, 1)
        zd.ObjectsCreate()
        contact = zd.JointCreate(0, 4, m, m, 'Body', 'Wheel')
        same = zd.JointCreate(0, 2, m, m, 'Body', 'Body')
        world = zd.JointCreate(0, 2, -1, m, -1, 'Wheel')
    )");
    EXPECT_EQ(Global("contact"), -1);
    EXPECT_EQ(Global("same"), -1);
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].caption, "ASSERT");
    EXPECT_EQ(Global("world"), 0);
    EXPECT_EQ(app.m_JointId.GetSize(), 1);
    dVector3 anchor;
    dJointGetHingeAnchor(app.m_JointId[0], anchor);
    EXPECT_NEAR(anchor[2], -30, 1e-3);  // A is the world: B's position
}

// Placing one body of a hinge-2 joint alone can line its two axes up: here
// the wheel, whose own z axis (turned sideways by its frame) is the joint's
// second axis, is set upright under the body, whose z axis is the first.
// The physics library would stop the program at the next step; the
// placement is refused and the wheel keeps its pose. A placement that keeps
// the axes apart is made.
TEST_F(MeshScriptTest, APlacementThatLinesUpAJointsAxesIsRefused) {
    std::string cart = kCart;
    const std::string upright = "1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,-30,1";
    cart.replace(cart.find(upright), upright.size(), "1,0,0,0, 0,0,1,0, 0,-1,0,0, 0,0,-30,1");
    WriteFile("models/sideways.x", cart);
    Lua(R"(
        m = zd.MeshCreate('models/sideways.x')
        zd.MeshPreCreateObject(m, 1, 1)
        zd.ObjectsCreate()
        j = zd.JointCreate(0, 6, m, m, 'Body', 'Wheel')
        zd.JointSetAxis(j, 1, m, 'Body', 0, 0, 1)
        zd.JointSetAxis(j, 2, m, 'Wheel', 0, 0, 1)
        zd.ObjectSetTransform(m, 'Wheel', 0, 0, -30, 0)
    )");
    CPhysicObject* body = Mesh(0).FindFrame("Body")->physicObject;
    CPhysicObject* wheel = Mesh(0).FindFrame("Wheel")->physicObject;
    ASSERT_TRUE(body && wheel && body->m_Body && wheel->m_Body);
    EXPECT_NEAR(dBodyGetRotation(wheel->m_Body)[6], -1, 1e-6);  // its z axis still along world -y
    for (int i = 0; i < 5; ++i)
        app.Step(1);
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].caption, "LUA Error");
    EXPECT_NE(boxes.Messages()[0].text.find("ObjectSetTransform: the placement would line up the two axes"),
              std::string::npos)
        << boxes.Messages()[0].text;

    Lua("zd.ObjectSetTransform(m, 'Body', 0, 0, 0, 1)");
    EXPECT_EQ(boxes.Messages().size(), 1u);
    EXPECT_NEAR(dBodyGetRotation(body->m_Body)[4], std::sin(1.0f), 1e-3);
}

TEST_F(MeshScriptTest, RenderAndShadowSettings) {
    Lua("m = zd.MeshCreate('models/cart.x')");
    CMesh& mesh = Mesh(0);
    Lua("zd.MeshEnableRenderShadow(m, 1, 3.0, 2, 1)");
    EXPECT_FLOAT_EQ(mesh.m_fShadowSize, 3.0f);
    EXPECT_EQ(mesh.m_nShadowGroup, 2);
    EXPECT_EQ(mesh.ShadowPass(), 1);
    Lua("zd.MeshEnableRenderShadow(m, 0, 4.0, 5)");
    EXPECT_FLOAT_EQ(mesh.m_fShadowSize, 4.0f);
    EXPECT_EQ(mesh.m_nShadowGroup, 5);
    EXPECT_EQ(mesh.ShadowPass(), 1);
    EXPECT_EQ(mesh.flags & MeshFlags::kShadow, 0u);

    Lua("zd.MeshEnableRenderShadow(m, 1) zd.MeshEnableRender(m, 0) zd.MeshEnableRenderAsSky(m, 1)");
    EXPECT_EQ(mesh.flags, MeshFlags::kSkyBits);
    EXPECT_EQ(app.m_SkyList.GetSize(), 0);  // the render flag is off: not drawn
    Lua("zd.MeshEnableRender(m, 1) zd.MeshEnableRenderAsSky(m, 1)");
    EXPECT_EQ(app.m_SkyList.GetSize(), 1);
    Lua("zd.MeshEnableRenderAsSky(m, 0)");
    EXPECT_EQ(mesh.flags, MeshFlags::kRender);
    EXPECT_FLOAT_EQ(mesh.GetPriority(), 1.0f);
    EXPECT_EQ(app.m_SkyList.GetSize(), 0);
    EXPECT_EQ(app.m_SceneList.GetSize(), 1);

    Lua("zd.MeshEnableRenderShadow(m, 1) zd.MeshEnableRenderAsArrow(m, 1)");
    EXPECT_EQ(app.m_WayPoints.m_pArrowMesh, &mesh);
    EXPECT_EQ(mesh.flags & MeshFlags::kShadow, 0u);
    Lua("zd.MeshEnableRenderAsArrow(-1, 0)");
    EXPECT_EQ(app.m_WayPoints.m_pArrowMesh, nullptr);
}

TEST_F(MeshScriptTest, FramesAreFoundByNameNumberOrAsTheFirstPlainFrameAndMovedInTheirOwnSpace) {
    Lua("m = zd.MeshCreate('models/cart.x') zd.FrameTranslate(m, 3, 1, 2, 3) zd.FrameTranslate(m, -1, 0, 0, "
        "7)");
    ExpectTranslation(Mesh(0).FindFrame("3")->transformation, 1, 2, 3);
    ExpectTranslation(Mesh(0).FindFrame("Body")->transformation, 0, 0, 7);

    // The rotation acts before the frame's own transform.
    Lua("zd.FrameRotate(m, 'Wheel', 0, 0, math.pi / 2) zd.FrameRotate(m, 'Wheel', 0, 0, 0)");
    const math::Matrix& wheel = Mesh(0).FindFrame("Wheel")->transformation;
    EXPECT_NEAR(wheel[0][1], 1, 1e-6);
    ExpectTranslation(wheel, 0, 0, -30);

    Lua("zd.FrameTranslate(m, 'Nowhere', 1, 1, 1)");
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_NE(boxes.Messages()[0].text.find("pFrame not found."), std::string::npos);
}

TEST_F(MeshScriptTest, ObjectsOfAMeshAreVisitedAndFramelessObjectsAreCreatedOnce) {
    Lua(R"(
        m = zd.MeshCreate('models/cart.x')
        zd.MeshPreCreateObject(m, 1, 0)
        free = zd.ObjectPreCreate(8, -1, -1)
        zd.ObjectSetLength(-1, free, 10, 10, 10)
        zd.ObjectSetPosition(-1, free, 0, 0, 0)
        zd.ObjectsCreate()
        zd.ObjectsCreate()
        seen = {}
        zd.MeshForAllObjects(m, function(i, tag) seen[#seen + 1] = i .. tag end, 'x')
    )");
    Lua("n = #seen first = seen[1]");
    EXPECT_EQ(Global("n"), 2);  // Body and Wheel; the frameless sphere belongs to no mesh
    EXPECT_EQ(app.m_Physic.GetObjectCount(), 3);
    EXPECT_EQ(app.GetPhysicObject(static_cast<int>(Global("free")))->m_bCreated, 1);
    EXPECT_EQ(Mesh(0).FindFrame("Body")->physicObject->m_bDynamic, 0);
    lua_State* L = app.GetLua();
    EXPECT_NE(luaL_dostring(L, "zd.MeshForAllObjects(m, 5)"), 0);
    lua_settop(L, 0);
}

TEST_F(MeshScriptTest, AMergeWithAMissingObjectChangesNothing) {
    Lua(R"(
        m = zd.MeshCreate('models/cart.x')
        zd.MeshPreCreateObject(m, 1, 1)
        zd.ObjectsCreate()
        zd.ObjectsMerge(m, 'Body', 3)
    )");
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_NE(boxes.Messages()[0].text.find("pObject not found."), std::string::npos);
    CPhysicObject* body = Mesh(0).FindFrame("Body")->physicObject;
    EXPECT_EQ(body->m_bMerged, 0);
    EXPECT_NE(body->m_Body, nullptr);
}

}  // namespace

// Merging from a script: one body for both frames, and the joint records that
// named the wheel's body name the shared body, so enabling the joint again
// attaches the live body (never a destroyed one); the hinge between the two
// merged frames forgets its bodies.
TEST_F(MeshScriptTest, AScriptMergeMovesTheJointRecordsToTheSharedBody) {
    Lua(R"(
        m = zd.MeshCreate('models/cart.x')
        zd.MeshSetTransform(m, 0, 0, 500, 0)
        zd.MeshPreCreateObject(m, 1, 1)
        zd.ObjectsCreate()
        hinge = zd.JointCreate(0, 2, m, m, 'Body', 'Wheel')
        ball = zd.JointCreate(1, 1, m, -1, 'Wheel', -1)
        zd.ObjectsMerge(m, 'Body', 'Wheel')
        zd.JointEnable(ball, 0)
        zd.JointEnable(ball, 1)
    )");
    EXPECT_TRUE(boxes.Messages().empty()) << boxes.Messages()[0].text;
    CPhysicObject* body = Mesh(0).FindFrame("Body")->physicObject;
    CPhysicObject* wheel = Mesh(0).FindFrame("Wheel")->physicObject;
    ASSERT_TRUE(body && wheel);
    EXPECT_EQ(body->m_bMerged, 1);
    EXPECT_EQ(wheel->m_Body, body->m_Body);
    EXPECT_EQ(app.m_JointRecord[1].m_Body0, body->m_Body);
    EXPECT_EQ(dJointGetBody(app.m_JointId[1], 0), body->m_Body);
    EXPECT_EQ(app.m_JointRecord[0].m_Body0, nullptr);
    EXPECT_EQ(app.m_JointRecord[0].m_Body1, nullptr);
    for (int i = 0; i < 20; ++i)
        app.Step(1);
    const dReal* position = dBodyGetPosition(body->m_Body);
    EXPECT_TRUE(std::isfinite(position[2]));
}

// Meshes draw their materials and textures through the application, so depth
// shading (white shapes in black fog) reaches them: no texture is set while
// it is on, the mesh's texture again once it is off.
TEST_F(MeshScriptTest, MeshesDrawTheirTexturesThroughTheApplicationsDepthShading) {
    WriteFile("models/painted.x", CartWithTexture("skins\\\\Paint.png"));
    gfx::Image paint(2, 2);
    platform::MakeDirectories("skins");
    ASSERT_TRUE(gfx::SaveImageToFile("skins/Paint.png", paint, gfx::ImageFileType::Png));
    Lua("p = zd.MeshCreate('models/painted.x')");
    ASSERT_TRUE(boxes.Messages().empty()) << boxes.Messages()[0].text;
    CMesh& painted = Mesh(static_cast<int>(Global("p")));

    const auto texturesSet = [&] {
        int textured = 0;
        for (const gfx::DeviceCall& call : device.CallsNamed("SetTexture"))
            textured += call.object != nullptr;
        return textured;
    };
    app.m_bDepthShading = 1;
    app.SetDepthShading();
    device.ClearCalls();
    painted.Render();
    EXPECT_GT(device.CountOf("SetTexture"), 0);
    EXPECT_EQ(texturesSet(), 0);

    app.m_bDepthShading = 0;
    app.SetDepthShading();
    device.ClearCalls();
    painted.Render();
    EXPECT_GT(texturesSet(), 0);
}

// A mesh's texture is searched as named, beside the mesh and in the mesh's
// "textures" folder. The log names a texture that loaded once, as added,
// and reports paths that failed only for a texture found nowhere.
TEST_F(MeshScriptTest, TheTextureSearchReportsOnlyATextureFoundNowhere) {
    const struct {
        const char* texture;  // the material's file name, also the mesh's name
        const char* file;     // where the image lies; null for nowhere
    } cases[] = {
        {"Named.png", "Named.png"},
        {"Beside.png", "models/Beside.png"},
        {"Inside.png", "models/textures/Inside.png"},
        {"Nowhere.png", nullptr},
    };
    for (const auto& c : cases) {
        const std::string texture = c.texture;
        const std::string name = texture.substr(0, texture.find('.'));
        WriteFile("models/" + name + ".x", CartWithTexture(texture));
        if (c.file) {
            const std::string file = c.file;
            if (file.find('/') != std::string::npos)
                platform::MakeDirectories(file.substr(0, file.rfind('/')));
            ASSERT_TRUE(gfx::SaveImageToFile(file, gfx::Image(2, 2), gfx::ImageFileType::Png));
        }
        boxes.Clear();
        OpenLogFile("texture.log");
        Lua("zd.MeshCreate('models/" + name + ".x')");
        CloseLogFile();
        std::string log;
        ASSERT_TRUE(platform::ReadFileBytes("texture.log", log));
        const bool found = c.file != nullptr;
        EXPECT_EQ(log.find("Adding texture " + texture + ".") != std::string::npos, found) << log;
        EXPECT_EQ(log.find("not loaded") != std::string::npos, !found) << log;
        EXPECT_EQ(boxes.Messages().size(), found ? 0u : 1u) << texture;
        if (found) continue;
        for (const std::string& path : {texture, "models/" + texture, "models/textures/" + texture})
            EXPECT_NE(log.find("Texture " + path + " not loaded: "), std::string::npos) << path << "\n"
                                                                                        << log;
        EXPECT_EQ(boxes.Messages()[0].text.rfind("File models/textures/Nowhere.png not found", 0), 0u);
    }
}

// A clone is a second mesh read from the first one's file, placed on its own.
TEST_F(MeshScriptTest, ACloneIsASecondMeshFromTheSameFile) {
    Lua("m = zd.MeshCreate('models/cart.x')");
    const int clone = app.CloneMesh(&Mesh(0));
    ASSERT_GT(clone, 0);
    EXPECT_NE(&Mesh(clone), &Mesh(0));
    EXPECT_EQ(Mesh(clone).GetFileName(), Mesh(0).GetFileName());
    EXPECT_NE(Mesh(clone).FindFrame("Wheel"), nullptr);
    EXPECT_EQ(app.CloneMesh(nullptr), -1);
}

TEST_F(MeshScriptTest, TrackRenderModeWrapsIntoItsThreeModes) {
    const int cases[][2] = {{0, 0}, {2, 2}, {3, 0}, {7, 1}, {-1, 2}};
    for (const auto& c : cases) {
        app.SetTrackRenderMode(c[0]);
        EXPECT_EQ(app.GetTrackRenderMode(), c[1]) << c[0];
    }
}

TEST_F(MeshScriptTest, DeletingAMeshTakesItsPhysicObjectsOutOfTheSpace) {
    Lua(R"(
        gone = zd.MeshCreate('models/cart.x')
        kept = zd.MeshCreate('models/cart.x')
        zd.MeshPreCreateObject(gone, 1, 0)
        zd.MeshPreCreateObject(kept, 1, 0)
        zd.ObjectsCreate()
    )");
    dSpaceID space = app.m_Physic.GetSpace();
    const int geomsBefore = dSpaceGetNumGeoms(space);
    CMesh* kept = &Mesh(static_cast<int>(Global("kept")));
    std::vector<int> goneSlots;
    for (int i = 0; i < app.m_pPhysicObject.GetSize(); ++i)
        if (app.m_pPhysicObject[i] && app.m_pPhysicObject[i]->m_pMesh == &Mesh(0)) goneSlots.push_back(i);
    ASSERT_EQ(goneSlots.size(), 2u);  // Body and Wheel

    app.DeleteMesh(&Mesh(0));

    EXPECT_EQ(app.GetMesh(0), nullptr);
    for (int slot : goneSlots)
        EXPECT_EQ(app.m_pPhysicObject[slot], nullptr) << slot;
    EXPECT_EQ(dSpaceGetNumGeoms(space), geomsBefore - 2);
    int keptObjects = 0;
    for (int i = 0; i < app.m_pPhysicObject.GetSize(); ++i)
        if (app.m_pPhysicObject[i]) keptObjects += app.m_pPhysicObject[i]->m_pMesh == kept ? 1 : 100;
    EXPECT_EQ(keptObjects, 2);
    // The slots are free for the next objects.
    Lua("again = zd.MeshCreate('models/cart.x') zd.MeshPreCreateObject(again, 1, 0)");
    EXPECT_NE(app.m_pPhysicObject[goneSlots[0]], nullptr);
}

namespace {

// The cart with a joint of every kind the tests reach between its body and
// its wheel, a frameless sphere for the camera with a linear and an
// angular motor, and a bike with tuning blocks B (arguments 2 to 30 of
// BikeSetParametersControlModelB) and A.
constexpr char kRig[] = R"(
    m = zd.MeshCreate('models/cart.x')
    zd.MeshSetTransform(m, 0, 0, 500, 0)
    zd.MeshPreCreateObject(m, 1, 1)
    cam = zd.ObjectPreCreate(8, -1, -1)
    zd.ObjectSetLength(-1, cam, 10, 10, 10)
    zd.ObjectsCreate()
    hinge = zd.JointCreate(0, 2, m, m, 'Body', 'Wheel')
    slider = zd.JointCreate(0, 3, m, m, 'Body', 'Wheel')
    hinge2 = zd.JointCreate(0, 6, m, m, 'Body', 'Wheel')
    universal = zd.JointCreate(0, 5, m, m, 'Body', 'Wheel')
    lmotor = zd.JointCreate(1, 10, -1, -1, cam, -1)
    amotor = zd.JointCreate(1, 9, -1, -1, cam, -1)
    bike = zd.BikeCreate(0, 0, 'Rig')
    B = {0.2, 0.2, 0.2, 0.2, 0.2, 0.2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
         3000, 20, 1000, 0.01, -62, 50, -30, -30, 1, 1, hinge, 100}
    A = {0, 0.15, 0, 0, 300, 1500, 100, 0.6}
    zd.BikeSetParametersControlModelB(bike, unpack(B))
    zd.BikeSetParametersControlModelA(bike, unpack(A))
    -- B with entry i replaced
    function With(i, value) local b = {unpack(B)} b[i] = value return unpack(b) end
)";

class HostileCallTest : public MeshScriptTest {
protected:
    void SetUp() override {
        MeshScriptTest::SetUp();
        Lua(kRig);
        ASSERT_TRUE(boxes.Messages().empty()) << boxes.Messages()[0].text;
        body_ = Mesh(0).FindFrame("Body")->physicObject;
        wheel_ = Mesh(0).FindFrame("Wheel")->physicObject;
        bike_ = app.m_pBike[0];
        ASSERT_TRUE(body_ && wheel_ && body_->m_Body && wheel_->m_Body);
    }

    dJointID Joint(const char* name) { return app.m_JointId[static_cast<int>(Global(name))]; }

    // What the calls may change: the bodies' states, the world's settings,
    // a joint's parameters and axes, the mesh and frame placement, the
    // camera's and the bike's settings, the joint table and a friction.
    std::vector<double> Snapshot() {
        std::vector<double> s;
        const auto add = [&s](const dReal* v, int n) { s.insert(s.end(), v, v + n); };
        for (const CPhysicObject* o : {body_, wheel_}) {
            add(dBodyGetPosition(o->m_Body), 3);
            add(dBodyGetQuaternion(o->m_Body), 4);
            add(dBodyGetLinearVel(o->m_Body), 3);
            add(dBodyGetAngularVel(o->m_Body), 3);
            s.push_back(o->m_fFriction);
            s.push_back(o->m_Length.x);
        }
        const dWorldID world = app.m_Physic.GetWorld();
        dVector3 gravity, axis;
        dWorldGetGravity(world, gravity);
        add(gravity, 3);
        s.push_back(dWorldGetERP(world));
        s.push_back(dWorldGetCFM(world));
        s.push_back(dJointGetHingeParam(Joint("hinge"), dParamStopERP));
        s.push_back(dJointGetHingeParam(Joint("hinge"), dParamCFM));
        dJointGetHingeAxis(Joint("hinge"), axis);
        add(axis, 3);
        dJointGetHinge2Axis1(Joint("hinge2"), axis);
        add(axis, 3);
        dJointGetSliderAxis(Joint("slider"), axis);
        add(axis, 3);
        dJointGetHingeAnchor(Joint("hinge"), axis);
        add(axis, 3);
        const math::Matrix* placements[] = {&Mesh(0).GetTransform(),
                                            &Mesh(0).FindFrame("Body")->transformation};
        for (const math::Matrix* m : placements)
            for (int row = 0; row < 4; ++row)
                for (int column = 0; column < 4; ++column)
                    s.push_back((*m)[row][column]);
        s.push_back(Mesh(0).GetPriority());
        const CCamera& camera = app.m_Camera;
        s.insert(s.end(), camera.m_fFollow.begin(), camera.m_fFollow.end());
        s.insert(s.end(), camera.m_fManual.begin(), camera.m_fManual.end());
        for (const CCamera::SSoftness& softness : camera.m_Softness) {
            s.push_back(softness.erp);
            s.push_back(softness.cfm);
        }
        s.push_back(camera.m_pCameraObject != nullptr);
        s.insert(s.end(), bike_->m_fA.begin(), bike_->m_fA.end());
        s.insert(s.end(), bike_->m_fB.begin(), bike_->m_fB.end());
        s.push_back(bike_->m_fLaunchSpeed);
        s.push_back(bike_->m_pBikeObject != nullptr);
        s.push_back(bike_->m_nCharacterJoint);
        s.push_back(static_cast<double>(bike_->m_Stops.size()));
        s.push_back(app.m_JointId.GetSize());
        return s;
    }

    CPhysicObject* body_ = nullptr;
    CPhysicObject* wheel_ = nullptr;
    CBike* bike_ = nullptr;
};

// Each call would have handed the physics library a number or a handle its
// own checks end the program on (NaN, an infinity, a float overflow, a
// position of 1e30, an ERP of 56, a zero or doubled axis, a hinge-2 on one
// body, motors of the wrong kinds). Each is refused with one "LUA Error"
// report naming the function and changes nothing; the world then steps on.
TEST_F(HostileCallTest, BadNumbersAndHandlesAreRefusedWithOneReportAndChangeNothing) {
    const struct {
        const char* call;
        const char* function;
    } cases[] = {
        {"zd.ObjectSetTransform(m, 'Body', 0/0, 0, 0, 0)", "ObjectSetTransform"},
        {"zd.ObjectSetTransform(m, 'Body', 1e30, 0, 0, 0)", "ObjectSetTransform"},
        {"zd.ObjectSetTransform(m, 'Body', 0, 0, 0, math.huge)", "ObjectSetTransform"},
        {"zd.ObjectSetPosition(m, 'Body', -math.huge, 0, 0)", "ObjectSetPosition"},
        {"zd.ObjectSetLength(m, 'Wheel', 1e300, 1, 1)", "ObjectSetLength"},
        {"zd.ObjectSetInitialVelocities(m, 'Body', 0, 0/0, 0, 0, 0, 0)", "ObjectSetInitialVelocities"},
        {"zd.ObjectSetInitialVelocities(m, 'Body', 0, 0, 0, 0, 0, 1e300)", "ObjectSetInitialVelocities"},
        {"zd.ObjectSetFriction(m, 'Body', -1)", "ObjectSetFriction"},
        {"zd.ObjectSetFriction(m, 'Body', 0/0)", "ObjectSetFriction"},
        {"zd.MeshSetTransform(m, math.huge, 0, 0, 0)", "MeshSetTransform"},
        {"zd.MeshSetTransform(m, 0, 1e30, 0, 0)", "MeshSetTransform"},
        {"zd.MeshSetPriority(m, 0/0)", "MeshSetPriority"},
        {"zd.FrameTranslate(m, 'Body', 0, 0/0, 0)", "FrameTranslate"},
        {"zd.FrameRotate(m, 'Body', math.huge, 0, 0)", "FrameRotate"},
        {"zd.JointTranslate(hinge2, 0/0, 0, 0)", "JointTranslate"},
        {"zd.JointSetAnchor(hinge, m, 'Body', math.huge, 0, 0)", "JointSetAnchor"},
        {"zd.JointSetParam(hinge, 7, 0/0)", "JointSetParam"},
        {"zd.JointSetParam(hinge, 7, 56)", "JointSetParam"},
        {"zd.JointSetParam(hinge, 6, -1)", "JointSetParam"},
        {"zd.JointSetAxis(hinge, 1, -1, -1, 0, 0, 0)", "JointSetAxis"},
        {"zd.JointSetAxis(slider, 1, -1, -1, 0/0, 0, 1)", "JointSetAxis"},
        {"zd.JointSetAxis(hinge2, 1, -1, -1, 0, 1, 0)", "JointSetAxis"},  // along axis 2
        {"zd.JointCreate(0, 6, m, -1, 'Body', -1)", "JointCreate"},
        {"zd.JointCreate(0, 6, -1, m, -1, 'Wheel')", "JointCreate"},
        {"zd.PhysicSetProperties(-981, 0.001, 10, 1, 0, 56)", "PhysicSetProperties"},
        {"zd.PhysicSetProperties(-981, 0.001, 10, 1, -1e-5, 0.2)", "PhysicSetProperties"},
        {"zd.PhysicSetProperties(-981, 0.001, 10, 1, 0/0, 0.2)", "PhysicSetProperties"},
        {"zd.PhysicSetProperties(0/0, 0.001, 10, 1)", "PhysicSetProperties"},
        {"zd.CameraSetPhysicObjectAndJoints(-1, cam, amotor, lmotor)", "CameraSetPhysicObjectAndJoints"},
        {"zd.CameraSetFollowParameters(0/0, 100, 0, 1, 1, 1, 50, 0, 0, 0, 0, 0.3, 0, 0.4, 0, 0.8, 0, 1)",
         "CameraSetFollowParameters"},
        {"zd.CameraSetFollowParameters(300, 100, 0, 1, 1, 1, 50, 0, 0, 0, 0, 0.3, 0, 0.4, 0, 8, 0, 1)",
         "CameraSetFollowParameters"},
        {"zd.CameraSetManualParameters(1, 1, 1, math.huge, 0.8, 0, 0.8, 0)", "CameraSetManualParameters"},
        {"zd.CameraSetTowerParameters(0.5, -1)", "CameraSetTowerParameters"},
        {"zd.CameraSetTransform(0, 0, 0/0, 1, 1, 1)", "CameraSetTransform"},
        {"zd.CameraSetTransformDB(0, 0, math.huge, 0)", "CameraSetTransformDB"},
        {"zd.BikeSetParametersControlModelB(bike, With(1, 0/0))", "BikeSetParametersControlModelB"},
        {"zd.BikeSetParametersControlModelB(bike, With(4, 1.5))", "BikeSetParametersControlModelB"},
        {"zd.BikeSetParametersControlModelB(bike, With(27, -1))", "BikeSetParametersControlModelB"},
        {"zd.BikeSetParametersControlModelB(bike, With(29, math.huge))", "BikeSetParametersControlModelB"},
        {"zd.BikeSetParametersControlModelA(bike, 0, 0.15, 0, 0, 300, 1500, 100, 0/0)",
         "BikeSetParametersControlModelA"},
        {"zd.BikeSetReferenceObjectAndJoints(bike, m, 'Wheel', hinge2, hinge, hinge2, m, 'Body', 0/0, m, "
         "'Body')",
         "BikeSetReferenceObjectAndJoints"},
        {"zd.BikeSetAnimatedCharacterJoint(bike, slider, math.huge, 0, 0)", "BikeSetAnimatedCharacterJoint"},
        {"zd.BikeSetTransform(bike, 0/0, 0, 0, 0, 0, 0, 0)", "BikeSetTransform"},
        {"zd.BikeSetTransform(bike, 0, 0, 0, 0, 0, 1e30, 0)", "BikeSetTransform"},
        {"zd.BikeSetRespawnParameters(bike, math.huge, 100)", "BikeSetRespawnParameters"},
        {"zd.BikeAddStop(bike, hinge, 7, 0.1, 0.2)", "BikeAddStop"},
        {"zd.BikeAddStop(bike, hinge, 1, 0/0, 0.2)", "BikeAddStop"},
        // Reached another way, the function is still named as `zd` has it.
        {"local place = zd.ObjectSetTransform place(m, 'Body', 0/0, 0, 0, 0)", "ObjectSetTransform"},
        {"pcall(zd.JointSetParam, hinge, 7, 56)", "JointSetParam"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        const std::vector<double> before = Snapshot();
        boxes.Clear();
        Lua(c.call);
        ASSERT_EQ(boxes.Messages().size(), 1u);
        EXPECT_EQ(boxes.Messages()[0].caption, "LUA Error");
        EXPECT_NE(boxes.Messages()[0].text.find(std::string("): ") + c.function + ": "), std::string::npos)
            << boxes.Messages()[0].text;
        // Compared as text: NaN never equals itself, and no state holds one.
        EXPECT_EQ(testing::PrintToString(Snapshot()), testing::PrintToString(before));
    }
    // The camera was never tied: its modes run without motors.
    boxes.Clear();
    Lua("zd.CameraSetMode(1) zd.CameraSetTowerParameters(0.5, 0) zd.CameraSetMode(2)");
    for (int i = 0; i < 20; ++i)
        app.Step(0.01f);
    EXPECT_TRUE(boxes.Messages().empty()) << boxes.Messages()[0].text;
    EXPECT_FALSE(app.m_Physic.IsHalted());
    EXPECT_TRUE(std::isfinite(dBodyGetPosition(body_->m_Body)[2]));
}

// Tied to the camera, the sphere's body lives in the camera's world: a
// joint between it and a body of the scene is refused (so are a bike's
// rider joints on it), and the motors of the right kinds drive the camera
// in every mode.
TEST_F(HostileCallTest, TheCamerasBodyTakesNoJointOfTheScene) {
    Lua("zd.CameraSetPhysicObjectAndJoints(-1, cam, lmotor, amotor)");
    ASSERT_TRUE(boxes.Messages().empty()) << boxes.Messages()[0].text;
    const int joints = app.m_JointId.GetSize();
    Lua("j = zd.JointCreate(0, 1, -1, m, cam, 'Body') k = zd.JointCreate(0, 2, -1, -1, cam, -1)");
    EXPECT_EQ(Global("j"), -1);
    EXPECT_EQ(Global("k"), -1);
    EXPECT_EQ(app.m_JointId.GetSize(), joints);
    ASSERT_EQ(boxes.Messages().size(), 2u);
    for (const platform::MessageRequest& box : boxes.Messages())
        EXPECT_NE(box.text.find("): JointCreate: "), std::string::npos) << box.text;
    // A bike whose chassis is the camera's body gets no rider joints.
    boxes.Clear();
    Lua("zd.BikeSetReferenceObjectAndJoints(bike, -1, cam, hinge2, hinge, hinge2, m, 'Body', 100, m, 'Body') "
        "zd.BikeInit(bike)");
    EXPECT_EQ(app.m_JointId.GetSize(), joints);
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_NE(boxes.Messages()[0].text.find("Rider joints"), std::string::npos) << boxes.Messages()[0].text;
    Lua("zd.BikeSetReferenceObjectAndJoints(bike, m, 'Body', hinge2, hinge, hinge2, m, 'Body', 100, m, "
        "'Body')");
    boxes.Clear();
    for (int mode : {1, 2, 0, 10}) {
        Lua("zd.CameraSetMode(" + std::to_string(mode) + ") zd.CameraSetTowerParameters(0.5, 0)");
        for (int i = 0; i < 5; ++i)
            app.Step(0.01f);
    }
    EXPECT_TRUE(boxes.Messages().empty()) << boxes.Messages()[0].text;
}

// A joint that JointEnable detached holds no body: its position reads 0 and
// setting its axis or anchor does nothing, without a report; attached
// again, it measures again.
TEST_F(HostileCallTest, ADetachedJointIsNeitherMeasuredNorPlaced) {
    for (const char* joint : {"hinge", "slider", "hinge2", "universal", "lmotor", "amotor"}) {
        SCOPED_TRACE(joint);
        const std::string j = joint;
        boxes.Clear();
        Lua("zd.JointEnable(" + j + ", 0) pos = zd.JointGetPos(" + j + ", 1)");
        EXPECT_EQ(Global("pos"), 0);
        Lua("zd.JointSetAxis(" + j + ", 1, -1, -1, 0, 0, 1) zd.JointSetAnchor(" + j +
            ", -1, -1, 0, 0, 0) zd.JointTranslate(" + j + ", 1, 0, 0)");
        EXPECT_TRUE(boxes.Messages().empty()) << boxes.Messages()[0].text;
        EXPECT_EQ(dJointGetBody(Joint(joint), 0), nullptr);
        Lua("zd.JointEnable(" + j + ", 1)");
    }
    Lua("zd.ObjectSetInitialVelocities(m, 'Wheel', 0, 0, -50, 0, 0, 0)");
    for (int i = 0; i < 5; ++i)
        app.Step(0.01f);
    Lua("pos = zd.JointGetPos(slider)");
    EXPECT_TRUE(std::isfinite(Global("pos")));
    EXPECT_TRUE(boxes.Messages().empty()) << boxes.Messages()[0].text;
}

// A universal joint's axes may be swapped one call at a time (the shipped
// rider's waist does): while they coincide the joint holds nothing, so no
// step sees them, and it holds again once they part.
TEST_F(HostileCallTest, AUniversalJointRestsWhileItsAxesCoincide) {
    const dJointID universal = Joint("universal");
    Lua("zd.JointSetAxis(universal, 1, -1, -1, 0, 1, 0)");
    EXPECT_FALSE(dJointIsEnabled(universal));
    for (int i = 0; i < 5; ++i)
        app.Step(0.01f);
    Lua("zd.JointSetAxis(universal, 2, -1, -1, 1, 0, 0)");
    EXPECT_TRUE(dJointIsEnabled(universal));
    for (int i = 0; i < 5; ++i)
        app.Step(0.01f);
    EXPECT_TRUE(boxes.Messages().empty()) << boxes.Messages()[0].text;
}

// An angular motor switched to Euler angles by its first axis has no
// frame to measure until its third axis is set: meanwhile it holds
// nothing. Rows without a direction would give the solver a division by
// zero once the world's constraint mixing is 0.
TEST_F(HostileCallTest, AnAngularMotorWithoutItsEulerFrameHoldsNothing) {
    Lua(R"(
        zd.PhysicSetProperties(-981, 0.001, 10, 1, 0, 0.2)
        for axis = 0, 2 do
            zd.JointSetParam(amotor, axis * 256 + 2, 1)
            zd.JointSetParam(amotor, axis * 256 + 3, 100)
            zd.JointSetParam(amotor, axis * 256 + 6, 0)
        end
        zd.JointSetAxis(amotor, 1, -1, -1, 1, 0, 0)
    )");
    for (int i = 0; i < 5; ++i)
        app.Step(0.01f);
    Lua("zd.JointSetAxis(amotor, 3, -1, -1, 0, 0, 1)");
    for (int i = 0; i < 5; ++i)
        app.Step(0.01f);
    EXPECT_TRUE(boxes.Messages().empty()) << boxes.Messages()[0].text;
    EXPECT_FALSE(app.m_Physic.IsHalted());
}

// Offsets that are each within bounds add up: the move that would take a
// frame beyond the coordinates a script may give is refused, so a mesh
// never carries an object out of the world.
TEST_F(HostileCallTest, FrameOffsetsCannotAddUpBeyondTheScriptsBounds) {
    Lua("zd.FrameTranslate(m, 'Body', 6e6, 0, 0)");
    EXPECT_TRUE(boxes.Messages().empty());
    Lua("zd.FrameTranslate(m, 'Body', 6e6, 0, 0)");
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_NE(boxes.Messages()[0].text.find("): FrameTranslate: "), std::string::npos);
    EXPECT_FLOAT_EQ(Mesh(0).FindFrame("Body")->transformation[3][0], 6e6f);
}

}  // namespace
