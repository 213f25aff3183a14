// Helpers for the generated-model tests: a model written and read back with
// the project's .x reader, its mesh frames with their combined transforms,
// and measures of their triangles.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/xfile.h"
#include "platform/math/matrix.h"
#include "platform/math/vector.h"
#include "tools/trackassets/xwriter.h"

namespace modelcheck {

inline gfx::XFile Parse(const std::vector<tools::ModelFrame>& model, const char* name) {
    std::string error;
    std::optional<gfx::XFile> file = gfx::ParseXFile(tools::WriteXText(model), name, error);
    EXPECT_TRUE(file) << error;
    if (!file) return {};
    EXPECT_TRUE(file->warnings.empty()) << file->warnings.front();
    return *file;
}

// A frame with its transform combined from the root.
struct PlacedFrame {
    const gfx::XFrame* frame;
    math::Matrix combined;
};

inline void Collect(const gfx::XFrame& frame, const math::Matrix& parent, bool meshesOnly,
                    std::vector<PlacedFrame>& out) {
    const math::Matrix combined = frame.transform * parent;
    if (!meshesOnly || !frame.meshes.empty()) out.push_back({&frame, combined});
    for (const gfx::XFrame& child : frame.children)
        Collect(child, combined, meshesOnly, out);
}

// The frames that carry meshes (or all frames), in pre-order.
inline std::vector<PlacedFrame> MeshFrames(const gfx::XFile& file, bool meshesOnly = true) {
    std::vector<PlacedFrame> out;
    for (const gfx::XFrame& frame : file.frames)
        Collect(frame, math::MatrixIdentity(), meshesOnly, out);
    return out;
}

inline math::Vec3 Corner(const gfx::XMesh& mesh, std::size_t triangle, int corner) {
    return mesh.positions[mesh.indices[triangle * 3 + corner]];
}

// Six times the enclosed volume; positive when the faces of a closed mesh
// are wound counter-clockwise seen from outside.
inline float SignedVolume(const gfx::XMesh& mesh) {
    float sum = 0;
    for (std::size_t t = 0; t < mesh.TriangleCount(); ++t)
        sum += math::Vec3Dot(Corner(mesh, t, 0), math::Vec3Cross(Corner(mesh, t, 1), Corner(mesh, t, 2)));
    return sum;
}

inline math::Vec3 Extent(const std::vector<math::Vec3>& points) {
    math::Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (const math::Vec3& p : points)
        lo = math::Vec3Minimize(lo, p), hi = math::Vec3Maximize(hi, p);
    return hi - lo;
}

// Triangles whose corners run against the normals of their vertices.
inline int TrianglesAgainstNormals(const gfx::XMesh& mesh) {
    int against = 0;
    for (std::size_t t = 0; t < mesh.TriangleCount(); ++t) {
        const math::Vec3 a = Corner(mesh, t, 0);
        const math::Vec3 face = math::Vec3Cross(Corner(mesh, t, 1) - a, Corner(mesh, t, 2) - a);
        if (math::Vec3LengthSq(face) == 0) continue;  // none expected, but not a winding fault
        math::Vec3 normal{};
        for (int k = 0; k < 3; ++k)
            normal += mesh.normals[mesh.indices[t * 3 + k]];
        against += math::Vec3Dot(face, normal) <= 0;
    }
    return against;
}

}  // namespace modelcheck
