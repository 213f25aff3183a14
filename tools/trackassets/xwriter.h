// A small model description and its text .x writer: frames with their
// transforms, each frame with at most one rigid triangle mesh (positions,
// one normal and one texture coordinate per vertex, a material per face).
// Each mesh is followed by the game's per-material data (the ambient colour
// and flags the standard material has no room for).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/math/matrix.h"
#include "platform/math/types.h"

namespace tools {

struct ModelMaterial {
    math::Vec4 diffuse{1, 1, 1, 1};
    // What the scene's ambient light lights; a material without it shows
    // black wherever the directional light does not reach.
    math::Vec3 ambient{0, 0, 0};
    float power = 0;
    math::Vec3 specular{0, 0, 0};
    math::Vec3 emissive{0, 0, 0};
    std::string texture;  // file name written into the material; empty for none
};

struct ModelMesh {
    std::string name;
    std::vector<math::Vec3> positions;
    std::vector<math::Vec3> normals;           // one per position
    std::vector<math::Vec2> texCoords;         // one per position
    std::vector<std::uint32_t> indices;        // three per triangle
    std::vector<std::uint32_t> faceMaterials;  // one per triangle
    std::vector<ModelMaterial> materials;

    bool Empty() const { return indices.empty(); }

    // Appends a vertex and answers its index.
    std::uint32_t AddVertex(const math::Vec3& position, const math::Vec3& normal, const math::Vec2& uv);
    void AddTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t material);
    // A flat quad a b c d (counter-clockwise seen from the side the normal
    // points to), texture corners (0,0) (1,0) (1,1) (0,1).
    void AddQuad(const math::Vec3& a, const math::Vec3& b, const math::Vec3& c, const math::Vec3& d,
                 std::uint32_t material);
    // An axis-aligned box with outward faces.
    void AddBox(const math::Vec3& minimum, const math::Vec3& maximum, std::uint32_t material);
};

struct ModelFrame {
    std::string name;
    math::Matrix transform = math::MatrixIdentity();
    ModelMesh mesh;  // not written when empty
    std::vector<ModelFrame> children;
};

// The frame tree as a text .x file (format 0303, 32-bit floats). Numbers
// are written in their shortest exact form, so the same model gives the
// same bytes on every run.
std::string WriteXText(const std::vector<ModelFrame>& frames);

}  // namespace tools
