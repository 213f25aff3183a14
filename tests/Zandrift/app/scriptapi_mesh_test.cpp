// Scene scripts that load meshes, give their frames physic objects, join
// them and let the physics step them.
#include <cmath>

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
    std::string cart = kCart;
    const std::string material =
        "MeshMaterialList { 1; 2; 0, 0;; Material { 1; 1; 1; 1;; 0; 0; 0; 0;; 0; 0; 0;; "
        "TextureFilename { \"skins\\\\Paint.png\"; } } }\n";
    cart.insert(cart.find("2; 3;0,2,1;, 3;4,5,6;;") + std::string("2; 3;0,2,1;, 3;4,5,6;;").size(),
                "\n" + material);
    WriteFile("models/painted.x", cart);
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
