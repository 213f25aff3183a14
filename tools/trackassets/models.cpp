#include "tools/trackassets/models.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/math/vector.h"
#include "tools/trackassets/textures.h"

namespace tools {

namespace {

ModelMaterial Coloured(float r, float g, float b, float emissive = 0) {
    ModelMaterial m;
    m.diffuse = {r, g, b, 1};
    m.ambient = {r, g, b};
    m.power = 20;
    m.specular = {0.2f, 0.2f, 0.2f};
    m.emissive = {r * emissive, g * emissive, b * emissive};
    return m;
}

ModelFrame BoxFrame(const char* name, const math::Vec3& at, const math::Vec3& half, float baseZ,
                    const ModelMaterial& material) {
    ModelFrame frame;
    frame.name = name;
    frame.transform = math::MatrixTranslation(at);
    frame.mesh.name = std::string(name) + "Mesh";
    frame.mesh.materials = {material};
    frame.mesh.AddBox({-half.x, -half.y, baseZ}, {half.x, half.y, baseZ + 2 * half.z}, 0);
    return frame;
}

// Gate measures, centimetres.
constexpr float kPostClearance = 100;  // from the road's edge to a post's centre
constexpr float kPostHalf = 40;        // posts are 80 x 80
constexpr float kPostHeight = 650;
constexpr float kBannerDepth = 60;  // thin axis; also the posts' obstacle radius
constexpr float kBannerHeight = 140;

// Marker measures, centimetres.
constexpr float kEdgePostHalf = 8;  // posts are 16 x 16
constexpr float kEdgePostBody = 110, kEdgePostBand = 12, kEdgePostHead = 28;
constexpr float kTyreRadius = 35, kTyreHeight = 24;
constexpr int kTyreSides = 10;
constexpr int kTyresPerStack = 3;

// Gives the vertices from `first` on the colour of one stripe of the
// markers' colour strip.
void Paint(ModelMesh& mesh, std::size_t first, MarkerColour colour) {
    for (std::size_t i = first; i < mesh.texCoords.size(); ++i)
        mesh.texCoords[i] = {MarkerColourU(colour), 0.5f};
}

// A closed upright prism of `sides` faces about the z axis from z0 to z1:
// its sides in one colour, its two caps in another.
void AddPrism(ModelMesh& mesh, float radius, float z0, float z1, MarkerColour side, MarkerColour cap) {
    const auto at = [&](int i, float z) {
        const float a = 2 * std::numbers::pi_v<float> * static_cast<float>(i % kTyreSides) / kTyreSides;
        return math::Vec3{radius * std::cos(a), radius * std::sin(a), z};
    };
    std::size_t first = mesh.positions.size();
    for (int i = 0; i < kTyreSides; ++i)
        mesh.AddQuad(at(i, z0), at(i + 1, z0), at(i + 1, z1), at(i, z1), 0);
    Paint(mesh, first, side);
    first = mesh.positions.size();
    for (const float z : {z0, z1}) {
        const math::Vec3 normal{0, 0, z == z1 ? 1.0f : -1.0f};
        const std::uint32_t centre = mesh.AddVertex({0, 0, z}, normal, {});
        for (int i = 0; i < kTyreSides; ++i) {
            const std::uint32_t a = mesh.AddVertex(at(i, z), normal, {});
            const std::uint32_t b = mesh.AddVertex(at(i + 1, z), normal, {});
            z == z1 ? mesh.AddTriangle(centre, a, b, 0) : mesh.AddTriangle(centre, b, a, 0);
        }
    }
    Paint(mesh, first, cap);
}

// A marker: one frame, one mesh, one material on the colour strip.
ModelFrame MarkerFrame(const char* name) {
    ModelFrame frame;
    frame.name = name;
    frame.mesh.name = std::string(name) + "Mesh";
    ModelMaterial strip = Coloured(1, 1, 1, 0.15f);
    strip.texture = kMarkerTexture;
    frame.mesh.materials = {strip};
    return frame;
}

// A point of the unit sphere at an azimuth and an elevation (radians).
math::Vec3 SpherePoint(float azimuth, float elevation) {
    return {std::cos(elevation) * std::cos(azimuth), std::cos(elevation) * std::sin(azimuth),
            std::sin(elevation)};
}

constexpr int kSkySegments = 32;
constexpr float kDegrees = std::numbers::pi_v<float> / 180;
constexpr float kCapEdge = 20 * kDegrees;  // where the cap meets the horizon band
constexpr float kBandBottom = -15 * kDegrees;

// Adds rings of vertices from elevation `from` up to `to` and joins them with
// triangles facing the centre; a ring at the zenith is a single vertex.
// `uv` maps (azimuth, elevation) to texture coordinates.
template <typename Uv>
void AddSkyRings(ModelMesh& mesh, float from, float to, int rings, std::uint32_t material, Uv uv) {
    constexpr float kZenith = std::numbers::pi_v<float> / 2;
    std::vector<std::uint32_t> below;
    for (int r = 0; r <= rings; ++r) {
        const float elevation = r == rings ? to : from + (to - from) * r / rings;
        const int count = elevation >= kZenith ? 1 : kSkySegments + 1;
        std::vector<std::uint32_t> ring;
        for (int s = 0; s < count; ++s) {
            const float azimuth = 2 * std::numbers::pi_v<float> * s / kSkySegments;
            const math::Vec3 unit =
                elevation >= kZenith ? math::Vec3{0, 0, 1} : SpherePoint(azimuth, elevation);
            ring.push_back(mesh.AddVertex(unit * kSkyRadius, -unit, uv(azimuth, elevation)));
        }
        for (int s = 0; r > 0 && s < kSkySegments; ++s) {
            // Lower ring a -> b runs counter-clockwise seen from above; wound
            // clockwise seen from outside, the inside is the front.
            const std::uint32_t a = below[s], b = below[s + 1];
            const std::uint32_t c = ring[std::min<std::size_t>(s, ring.size() - 1)];
            const std::uint32_t d = ring[std::min<std::size_t>(s + 1, ring.size() - 1)];
            mesh.AddTriangle(a, c, b, material);
            if (c != d) mesh.AddTriangle(b, c, d, material);
        }
        below = std::move(ring);
    }
}

}  // namespace

std::vector<ModelFrame> MakeGateModel(float roadWidth) {
    const float spacing = roadWidth + 2 * kPostClearance;  // post centre to post centre
    const ModelMaterial post = Coloured(0.75f, 0.1f, 0.08f);
    ModelMaterial banner = Coloured(1, 1, 1, 0.3f);
    banner.texture = kGateBannerTexture;
    ModelFrame gate;
    gate.name = "Gate";
    gate.children.push_back(
        BoxFrame("PostLeft", {-spacing / 2, 0, 0}, {kPostHalf, kPostHalf, kPostHeight / 2}, 0, post));
    gate.children.push_back(
        BoxFrame("PostRight", {spacing / 2, 0, 0}, {kPostHalf, kPostHalf, kPostHeight / 2}, 0, post));
    gate.children.push_back(BoxFrame("Banner", {0, 0, kPostHeight - kBannerHeight / 2 - 20},
                                     {spacing / 2, kBannerDepth / 2, kBannerHeight / 2}, -kBannerHeight / 2,
                                     banner));
    return {gate};
}

std::vector<ModelFrame> MakeEdgePostModel() {
    ModelFrame post = MarkerFrame("EdgePost");
    ModelMesh& mesh = post.mesh;
    struct Part {
        float height;
        MarkerColour colour;
    };
    const Part parts[] = {{kEdgePostBody, MarkerColour::White},
                          {kEdgePostBand, MarkerColour::Yellow},
                          {kEdgePostHead, MarkerColour::Red}};
    float z = 0;
    for (const Part& part : parts) {
        const std::size_t first = mesh.positions.size();
        mesh.AddBox({-kEdgePostHalf, -kEdgePostHalf, z}, {kEdgePostHalf, kEdgePostHalf, z + part.height}, 0);
        Paint(mesh, first, part.colour);
        z += part.height;
    }
    return {post};
}

std::vector<ModelFrame> MakeTyreStackModel() {
    ModelFrame stack = MarkerFrame("TyreStack");
    for (int i = 0; i < kTyresPerStack; ++i) {
        const float z = static_cast<float>(i) * kTyreHeight;
        AddPrism(stack.mesh, kTyreRadius, z, z + kTyreHeight, i % 2 ? MarkerColour::Red : MarkerColour::White,
                 MarkerColour::Rubber);
    }
    return {stack};
}

std::vector<ModelFrame> MakeSkyModel() {
    ModelFrame sky;
    sky.name = "Sky";
    ModelMesh& mesh = sky.mesh;
    mesh.name = "SkyDome";
    // Unlit: the emissive colour carries the texture at full brightness.
    ModelMaterial cap = Coloured(1, 1, 1, 1);
    cap.ambient = {0, 0, 0};
    cap.specular = {0, 0, 0};
    cap.power = 0;
    ModelMaterial band = cap;
    cap.texture = "sky41.png";
    band.texture = "sky40.png";
    mesh.materials = {cap, band};

    // The cap is mapped from straight above: the zenith in the middle of
    // the texture, the cap's edge on the inscribed circle.
    const float edge = std::cos(kCapEdge);
    AddSkyRings(mesh, kCapEdge, std::numbers::pi_v<float> / 2, 8, 0, [edge](float azimuth, float elevation) {
        const float r = 0.5f * std::cos(elevation) / edge;
        return math::Vec2{0.5f + r * std::cos(azimuth), 0.5f - r * std::sin(azimuth)};
    });
    // The band wraps the horizon texture four times around, top row at the cap.
    AddSkyRings(mesh, kBandBottom, kCapEdge, 4, 1, [](float azimuth, float elevation) {
        return math::Vec2{4 * azimuth / (2 * std::numbers::pi_v<float>),
                          (kCapEdge - elevation) / (kCapEdge - kBandBottom)};
    });
    return {sky};
}

std::vector<ModelFrame> MakeArrowModel() {
    // Outline in the x-z plane, counter-clockwise seen from +y, tip at +z.
    const math::Vec2 outline[7] = {{0, 12}, {-7, 2}, {-3, 2}, {-3, -10}, {3, -10}, {3, 2}, {7, 2}};
    constexpr float kHalfThickness = 1.5f;
    ModelFrame arrow;
    arrow.name = "Arrow";
    ModelMesh& mesh = arrow.mesh;
    mesh.name = "ArrowMesh";
    mesh.materials = {Coloured(1.0f, 0.8f, 0.1f, 0.4f)};
    auto at = [&](int i, float y) { return math::Vec3{outline[i].x, y, outline[i].y}; };
    // Both flat faces as a head triangle and a shaft quad: +y side and -y side.
    for (const float side : {kHalfThickness, -kHalfThickness}) {
        const math::Vec3 normal{0, side > 0 ? 1.0f : -1.0f, 0};
        std::uint32_t v[7];
        for (int i = 0; i < 7; ++i)
            v[i] = mesh.AddVertex(at(i, side), normal, {0.5f + outline[i].x / 14, 0.5f - outline[i].y / 22});
        const bool front = side > 0;  // seen from +y the outline runs counter-clockwise in (z, x)
        auto tri = [&](int a, int b, int c) {
            front ? mesh.AddTriangle(v[a], v[c], v[b], 0) : mesh.AddTriangle(v[a], v[b], v[c], 0);
        };
        tri(0, 1, 6);
        tri(2, 3, 4);
        tri(2, 4, 5);
    }
    // The rim: one outward quad per outline edge.
    for (int i = 0; i < 7; ++i) {
        const int j = (i + 1) % 7;
        mesh.AddQuad(at(i, kHalfThickness), at(j, kHalfThickness), at(j, -kHalfThickness),
                     at(i, -kHalfThickness), 0);
    }
    return {arrow};
}

}  // namespace tools
