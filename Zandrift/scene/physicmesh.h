// The parts of a mesh and its frames that physic objects read and write: a
// plain CPU form (frame matrices, vertex positions in each frame's space and
// triangle indices) that the mesh loader fills, so the physics can be built
// and tested without any graphics.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/types.h"

class CPhysicObject;

// Mesh flags the physics reads: the debug colours of its objects.
namespace PhysicMeshFlags {
constexpr std::uint32_t kHighlighted = 0x02;  // drawn red
constexpr std::uint32_t kGreyed = 0x800;      // drawn grey
}  // namespace PhysicMeshFlags

// Meshes extend the frame with their own fields and own their frames through
// `CPhysicMesh::frames`, hence the virtual destructor.
struct SPhysicFrame {
    virtual ~SPhysicFrame() = default;

    std::string name;
    math::Matrix combined;  // the frame's pose in the world
    SPhysicFrame* parent = nullptr;
    CPhysicObject* physicObject = nullptr;  // owned by the application's table
    std::vector<math::Vec3> points;         // vertices in the frame's space
    std::vector<std::uint32_t> indices;     // triangle list into points
};

struct CPhysicMesh {
    std::uint32_t flags = 0;
    int dynamic = 0;      // copied from the dynamic switch of its objects
    math::Vec3 extent{};  // min-max extent of the points of an object created with flag 0x40
    std::vector<std::unique_ptr<SPhysicFrame>> frames;

    SPhysicFrame& AddFrame(std::string name, SPhysicFrame* parent = nullptr) {
        frames.push_back(std::make_unique<SPhysicFrame>());
        frames.back()->name = std::move(name);
        frames.back()->parent = parent;
        return *frames.back();
    }
};
