// The .x model-file reader: text .x files (versions 0302 and 0303) become a
// plain CPU structure of frames, meshes, materials, skins, custom data
// objects and animation sets. Nothing here touches the graphics device; the
// mesh objects of the scene are built from this structure.
//
// Vertices: when a mesh's normals carry their own face indices, every
// distinct (position index, normal index) pair becomes one vertex. Vertex i
// (i below the file's vertex count) is position i with the normal of its
// first use, so vertex indices written in the file stay valid; each further
// pair is appended in the order the faces first use it. Texture coordinates
// and skin influences follow the position onto every vertex made from it.
// Faces with more than three corners become fans (0, i, i + 1).
//
// Objects whose type has no template are skipped (with their nested braces)
// and named in the warnings; objects of templates declared in the file are
// kept as custom data with their values in the declared layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/types.h"

namespace gfx {

struct XMaterial {
    math::Vec4 diffuse;  // the face colour: red, green, blue, alpha
    float power = 0;
    math::Vec3 specular;
    math::Vec3 emissive;
    std::string textureFileName;  // exactly as written (backslashes, case); empty for none
};

// A data object of a template the file declares itself, such as the game's
// per-material data.
struct XDataObject {
    std::string templateName;
    std::string guid;  // the template's GUID, upper case, no brackets; empty when declared without
    std::string name;  // empty when the object has none
    // The numeric members as a little-endian record in declared order and
    // sizes: WORD 2, DWORD 4, FLOAT 4 (also in files with 64-bit floats),
    // DOUBLE 8, CHAR/UCHAR/BYTE 1, SWORD 2, SDWORD 4, ULONGLONG 8. Strings
    // take no room here; they are in `strings`.
    std::vector<std::uint8_t> bytes;
    std::vector<double> values;  // the same numbers, in declared order
    std::vector<std::string> strings;
    // How many meshes of the same frame (or mesh children of the same mesh,
    // or top-level meshes) precede this object in the file; data that
    // follows a mesh belongs to the most recent one.
    std::size_t meshesBefore = 0;
};

// The influences of one bone on the vertices of a mesh.
struct XSkinWeights {
    std::string boneName;                 // the frame the bone follows
    std::vector<std::uint32_t> vertices;  // indices into XMesh::positions (after splitting)
    std::vector<float> weights;           // one per vertex entry
    math::Matrix offset;                  // mesh space to bone space
};

struct XMesh {
    std::string name;  // empty for an unnamed mesh
    std::vector<math::Vec3> positions;
    std::vector<math::Vec3> normals;    // one per vertex, or empty when the file has none
    std::vector<math::Vec2> texCoords;  // one per vertex, or empty
    // The file's position index of each vertex: i for the first vertices,
    // the shared position for the vertices added by normal splitting.
    std::vector<std::uint32_t> sourceVertices;
    std::vector<std::uint32_t> indices;     // three per triangle
    std::vector<std::uint32_t> attributes;  // material index of each triangle
    std::vector<XMaterial> materials;       // empty when the file gives no material list
    std::vector<XSkinWeights> skin;         // one per bone; empty for a rigid mesh
    std::vector<XDataObject> data;          // custom data objects inside the mesh

    std::size_t VertexCount() const { return positions.size(); }
    std::size_t TriangleCount() const { return attributes.size(); }
};

struct XFrame {
    std::string name;               // empty for an unnamed frame
    math::Matrix transform;         // relative to the parent frame; identity when the file gives none
    std::vector<XMesh> meshes;      // in file order
    std::vector<XDataObject> data;  // custom data objects, in file order
    std::vector<XFrame> children;
};

template <typename Value>
struct XKey {
    std::uint32_t time = 0;  // ticks
    Value value{};
};

// The keys of one frame in an animation set, sorted by time. Rotations are
// read as w, x, y, z and normalised.
struct XAnimation {
    std::string name;
    std::string frameName;                       // the frame it drives
    std::vector<XKey<math::Quat>> rotationKeys;  // key type 0
    std::vector<XKey<math::Vec3>> scaleKeys;     // key type 1
    std::vector<XKey<math::Vec3>> positionKeys;  // key type 2
    std::vector<XKey<math::Matrix>> matrixKeys;  // key type 4
};

struct XAnimationSet {
    std::string name;
    std::vector<XAnimation> animations;
};

struct XFile {
    // Top-level frames in file order. A mesh outside any frame gets an
    // unnamed frame of its own with the identity transform.
    std::vector<XFrame> frames;
    std::vector<XDataObject> data;  // top-level custom data objects
    std::vector<XAnimationSet> animationSets;
    double ticksPerSecond = 4800;
    // "line N: ..." notes about content that was skipped.
    std::vector<std::string> warnings;

    // The first frame of this name in pre-order (a frame, its children, then
    // its later siblings); null when none.
    const XFrame* FindFrame(std::string_view name) const;
};

// Reads a .x file through the path helper. On failure gives nullopt and a
// message naming the file and, for content faults, the line:
// "models/bike.x, line 12: face 3 uses vertex 9 of 8".
std::optional<XFile> ReadXFile(std::string_view fileName, std::string& error);

// The same for content already in memory; `fileName` only names it in messages.
std::optional<XFile> ParseXFile(std::string_view content, std::string_view fileName, std::string& error);

}  // namespace gfx
