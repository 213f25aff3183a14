// Drawable forms of a mesh container's geometry, built on the CPU: the plain
// form of an unskinned container, and the four skinned forms (software
// blending, fixed-function blending, and indexed palettes for the vertex
// shaders and the effect). Nothing here touches a device except DrawSubset.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/device.h"
#include "platform/gfx/xfile.h"
#include "platform/math/types.h"

// A palette position that holds no bone.
constexpr std::uint32_t kUnusedBone = 0xFFFFFFFFu;
// Palette entries per draw of the indexed methods: 26 x 3 registers from c9
// fit the vertex shaders' constant space.
constexpr int kMaxPaletteEntries = 26;
// Influences per vertex the indexed vertex layout carries.
constexpr int kMaxVertexInfluences = 4;

// The faces and vertices of one subset (faces sorted by subset).
struct SAttributeRange {
    std::uint32_t attribId = 0;
    std::uint32_t faceStart = 0, faceCount = 0;
    std::uint32_t vertexStart = 0, vertexCount = 0;
};

// An attribute group of a blended mesh: its material, its faces and
// vertices, and the bones of its palette (kUnusedBone where none).
struct SBoneCombination {
    std::uint32_t attribId = 0;
    std::uint32_t faceStart = 0, faceCount = 0;
    std::uint32_t vertexStart = 0, vertexCount = 0;
    std::vector<std::uint32_t> boneIds;

    // The highest palette position holding a bone; -1 when none does.
    int HighestUsedPosition() const;
};

// Triangles over interleaved vertices of one FVF; the faces of a subset are
// contiguous and listed in `ranges`.
struct SDrawGeometry {
    std::uint32_t fvf = 0;
    int stride = 0;
    std::vector<std::uint8_t> vertices;
    std::vector<std::uint32_t> indices;  // three per face
    std::vector<SAttributeRange> ranges;

    int VertexCount() const { return stride > 0 ? static_cast<int>(vertices.size()) / stride : 0; }
    const SAttributeRange* FindRange(std::uint32_t attribId) const;
};

// Draws the faces of one subset (nothing for a subset without faces).
gfx::Result DrawSubset(gfx::Device& device, const SDrawGeometry& geometry, std::uint32_t attribId);

// One bone's share of a vertex.
struct SInfluence {
    std::uint32_t bone = 0;
    float weight = 0;
};

// The influences of every vertex: at most kMaxVertexInfluences, strongest
// first, weights summing to 1. Influences on vertices that do not exist and
// weights that are not positive numbers are dropped; a vertex that no bone
// influences follows bone 0 (so that every method places it alike).
std::vector<std::vector<SInfluence>> GatherInfluences(const gfx::XMesh& mesh);

// The container's vertices as position, normal and one set of texture
// coordinates, faces grouped by material.
SDrawGeometry BuildPlainGeometry(const gfx::XMesh& mesh);

// A blended mesh for fixed-function vertex blending: each group's palette
// holds at most `influences` (the most bones any face uses) bones, each
// vertex carries its weights by palette position. Fails when a face uses
// more bones than a vertex format can weigh.
struct SBlendedMesh {
    SDrawGeometry geometry;
    int influences = 0;
    std::vector<SBoneCombination> combinations;
};
bool ConvertToBlendedMesh(const gfx::XMesh& mesh, const std::vector<std::vector<SInfluence>>& influences,
                          SBlendedMesh* out, std::string* error);

// An indexed blended mesh: palettes of at most `paletteEntries` bones, each
// vertex with `influences` (its most influenced vertex's count) weights and
// palette indices (the indices as colour bytes).
bool ConvertToIndexedBlendedMesh(const gfx::XMesh& mesh,
                                 const std::vector<std::vector<SInfluence>>& influences, int paletteEntries,
                                 SBlendedMesh* out, std::string* error);

// Blends the source positions and normals by the bone matrices into the
// plain geometry (same vertex order as BuildPlainGeometry).
void UpdateSkinnedMesh(const gfx::XMesh& source, const std::vector<std::vector<SInfluence>>& influences,
                       const std::vector<math::Matrix>& boneMatrices, SDrawGeometry& destination);
