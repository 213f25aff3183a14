#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Zandrift/scene/physicmesh.h"
#include "ode-ext/cone.h"
#include "physics_fixture.h"
#include "platform/gfx/recording.h"

namespace {

// How far a world point is from the surface of a box geom (0 on it). The
// library's own box depth is unreliable for points a rounding error
// outside a corner.
dReal BoxSurfaceDistance(dGeomID box, dReal x, dReal y, dReal z) {
    dVector3 sides, q;
    dGeomBoxGetLengths(box, sides);
    const dReal* c = dGeomGetPosition(box);
    const dVector3 d = {x - c[0], y - c[1], z - c[2], 0};
    dMultiply1_331(q, dGeomGetRotation(box), d);
    dReal outside = -dInfinity;
    for (int i = 0; i < 3; ++i)
        outside = std::max(outside, std::fabs(q[i]) - sides[i] / 2);
    return outside;
}

class RenderTest : public PhysicsTest {
protected:
    RenderTest() { device_.BeginScene(); }

    // A frameless object drawn on the recording device, turned and moved so
    // that the drawing must use its pose.
    CPhysicObject* Drawn(int shape, math::Vec3 size, const float* points = nullptr, int pointCount = 0,
                         const std::uint32_t* indices = nullptr, int indexCount = 0) {
        auto object = std::make_unique<CPhysicObject>();
        object->Init(&host_, nullptr, nullptr, shape, PhysicFlags::kKeepFit | PhysicFlags::kMinMax);
        if (!points) object->SetLength(size.x, size.y, size.z);
        object->m_World = math::MatrixRotationZ(0.5f) * math::MatrixTranslation({10, 20, 30});
        object->Create(&device_, points, pointCount, nullptr, indices, indexCount);
        objects_.push_back(std::move(object));
        device_.ClearCalls();
        return objects_.back().get();
    }

    // The world positions of the vertices of the one draw recorded, after
    // checking the calls that set it up.
    std::vector<math::Vec3> DrawnWorldPoints(const gfx::Material& expected) {
        const auto draws = device_.CallsNamed("DrawIndexedPrimitiveUP");
        EXPECT_EQ(draws.size(), 1u);
        if (draws.size() != 1) return {};
        const gfx::DeviceCall& draw = draws[0];
        EXPECT_EQ(draw.result, gfx::kOk);
        EXPECT_EQ(draw.args[0], static_cast<std::int64_t>(gfx::PrimitiveType::TriangleList));
        EXPECT_GT(draw.args[3], 0);  // triangles
        EXPECT_EQ(draw.args[5], static_cast<std::int64_t>(sizeof(SDebugVertex)));
        const auto fvf = device_.CallsNamed("SetFVF");
        EXPECT_EQ(fvf.size(), 1u);
        if (!fvf.empty()) {
            EXPECT_EQ(fvf[0].args[0], gfx::FVF::XYZ | gfx::FVF::Normal);
        }
        const auto material = device_.CallsNamed("SetMaterial");
        EXPECT_EQ(material.size(), 1u);
        if (!material.empty()) {
            const float colour[4] = {expected.diffuse.r, expected.diffuse.g, expected.diffuse.b,
                                     expected.diffuse.a};
            for (int k = 0; k < 4; ++k) {
                EXPECT_FLOAT_EQ(material[0].floats[k], colour[k]);      // diffuse
                EXPECT_FLOAT_EQ(material[0].floats[4 + k], colour[k]);  // ambient
            }
        }
        const auto transforms = device_.CallsNamed("SetTransform");
        EXPECT_EQ(transforms.size(), 1u);
        if (transforms.empty()) return {};
        EXPECT_EQ(transforms[0].args[0], static_cast<std::int64_t>(gfx::TransformType::World));
        math::Matrix world;
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c)
                world[r][c] = transforms[0].floats[4 * r + c];
        }
        std::vector<SDebugVertex> vertices(draw.data.size() / sizeof(SDebugVertex));
        std::memcpy(vertices.data(), draw.data.data(), vertices.size() * sizeof(SDebugVertex));
        EXPECT_LE(static_cast<std::int64_t>(vertices.size()), draw.args[2]);
        std::vector<math::Vec3> out;
        for (const SDebugVertex& v : vertices)
            out.push_back(math::Vec3TransformCoord(v.position, world));
        return out;
    }

    gfx::RecordingDevice device_;
};

// Every shape is drawn where its collision geom is: each drawn vertex lies
// on the geom's surface (point depth 0) in the world.
TEST_F(RenderTest, EachShapeIsDrawnOnItsGeomsSurface) {
    struct Case {
        const char* name;
        int shape;
        math::Vec3 size;  // box sides; radius, cylinder and full length; sphere radius
        dReal (*depth)(dGeomID, dReal, dReal, dReal);
    };
    const Case cases[] = {
        {"box", kShapeBox, {20, 10, 6}, &BoxSurfaceDistance},
        {"capsule along x", kShapeCapsuleX, {5, 20, 30}, &dGeomCapsulePointDepth},
        {"capsule along y", kShapeCapsuleY, {4, 0, 8}, &dGeomCapsulePointDepth},
        {"cone along z", kShapeConeZ, {5, 0, 40}, &dGeomConePointDepth},
        {"cone along x", kShapeConeX, {3, 0, 10}, &dGeomConePointDepth},
        {"sphere", kShapeSphere, {7, 0, 0}, &dGeomSpherePointDepth},
    };
    for (const Case& c : cases) {
        CPhysicObject* o = Drawn(c.shape, c.size);
        o->Render(1);
        const auto points = DrawnWorldPoints(o->m_Material);
        ASSERT_FALSE(points.empty()) << c.name;
        double worst = 0;
        for (const math::Vec3& p : points)
            worst = std::max(worst, std::fabs(c.depth(o->m_Geom, p.x, p.y, p.z)));
        EXPECT_LT(worst, 1e-3) << c.name;
    }
}

// A triangle mesh is drawn as the box around its points.
TEST_F(RenderTest, TriangleMeshIsDrawnAsItsBounds) {
    std::vector<float> corners;
    for (int i = 0; i < 8; ++i)
        corners.insert(corners.end(), {i & 1 ? 4.0f : -4.0f, i & 2 ? 2.0f : -2.0f, i & 4 ? 1.0f : -1.0f});
    const std::uint32_t triangles[] = {0, 1, 3, 0, 3, 2, 4, 7, 5, 4, 6, 7, 0, 4, 5, 0, 5, 1,
                                       2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
    CPhysicObject* o = Drawn(kShapeTriMesh, {}, corners.data(), 8, triangles, 36);
    o->Render(1);
    const auto points = DrawnWorldPoints(o->m_Material);
    ASSERT_EQ(points.size(), 24u);  // six faces of four corners
    for (const math::Vec3& p : points) {
        float nearest = 1e9f;
        for (int i = 0; i < 8; ++i) {
            const math::Vec3 corner = math::Vec3TransformCoord(
                {corners[3 * i], corners[3 * i + 1], corners[3 * i + 2]}, o->GetMatrix());
            nearest = std::min(nearest, math::Vec3Length(p - corner));
        }
        EXPECT_LT(nearest, 1e-3f);
    }
}

// What each mode draws: frameless objects in their own colour unless their
// render switch is off; objects of a flagged mesh in red or grey; the axes
// through the host's lines; nothing without a device.
TEST_F(RenderTest, ModesChooseWhatIsDrawn) {
    CPhysicObject* loose = Drawn(kShapeBox, {10, 10, 10});
    loose->SetColor(0.2f, 0.4f, 0.6f, 0.8f);
    loose->Render(0);
    DrawnWorldPoints(loose->m_Material);
    device_.ClearCalls();
    loose->EnableRender(0);
    loose->Render(0);
    EXPECT_EQ(device_.CountOf("DrawIndexedPrimitiveUP"), 0);

    CPhysicMesh mesh;
    SPhysicFrame& frame = mesh.AddFrame("part");
    frame.points = {{-1, -1, -1}, {1, 1, 1}};
    CPhysicObject framed;
    framed.Init(&host_, &mesh, &frame, kShapeBox, 0);
    framed.CreateFromFrame(&device_);
    device_.ClearCalls();
    framed.Render(0);
    EXPECT_EQ(device_.CountOf("DrawIndexedPrimitiveUP"), 0);  // drawn by its mesh, not here

    struct Flagged {
        std::uint32_t flags;
        gfx::Material colour;
    };
    gfx::Material red, grey;
    red.diffuse = red.ambient = {1, 0, 0, 0.3f};
    grey.diffuse = grey.ambient = {0.4f, 0.4f, 0.4f, 0.3f};
    for (const Flagged& f :
         {Flagged{PhysicMeshFlags::kHighlighted, red}, Flagged{PhysicMeshFlags::kGreyed, grey},
          Flagged{PhysicMeshFlags::kHighlighted | PhysicMeshFlags::kGreyed, red}}) {
        mesh.flags = f.flags;
        device_.ClearCalls();
        framed.Render(0);
        DrawnWorldPoints(f.colour);
    }

    device_.ClearCalls();
    host_.lines.clear();
    loose->Render(2);
    EXPECT_TRUE(device_.Calls().empty());
    EXPECT_EQ(host_.lines, (std::vector<gfx::Color>{0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu}));

    CPhysicObject* blind = Make(kShapeBox, {10, 10, 10}, {0, 0, 0});
    device_.ClearCalls();
    blind->Render(0);
    blind->Render(1);
    EXPECT_TRUE(device_.Calls().empty());
    framed.Destroy();
}

}  // namespace
