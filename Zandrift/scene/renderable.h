// What the application's render lists and its projected-shadow pass need of
// a scene mesh, and what every drawing path asks of the application while it
// draws.
//
// Shadow settings of a mesh, as the pass reads them:
// - the caster flag (kShadowCaster) says whether the mesh casts a shadow;
// - `pass` picks the shadow pass that draws it (the application's pass runs
//   with pass 1 every frame; moving objects put their meshes there);
// - meshes with the same `group` are bounded together into one shadow texture
//   render while their spheres fit into one projection;
// - `sizeFactor` scales the mesh's bounding radius into the half-width of
//   the projection it needs.
// While the pass forms its clusters it marks the meshes it has placed with
// kShadowGrouped; while a mesh is drawn into the shadow texture it carries
// kShadowDrawing (depth test always passing, no depth writes: the shadow
// texture has no depth buffer).
#pragma once

#include <cstdint>
#include <string>

#include "platform/gfx/device.h"
#include "platform/math/types.h"

namespace RenderFlags {
constexpr std::uint32_t kRender = 0x01;
constexpr std::uint32_t kDepthAlways = 0x08;  // drawn with the depth test always passing
constexpr std::uint32_t kNoDepthWrite = 0x10;
constexpr std::uint32_t kShadowCaster = 0x80;
constexpr std::uint32_t kShadowGrouped = 0x200;  // the shadow pass's bookkeeping
constexpr std::uint32_t kShadowDrawing = kDepthAlways | kNoDepthWrite;
}  // namespace RenderFlags

struct SShadowSettings {
    float sizeFactor = 2.0f;
    int group = -1;
    int pass = 0;
};

// A drawable scene object as the render lists and the shadow pass see it.
class CRenderable {
public:
    virtual ~CRenderable() = default;

    // Draws the object with its current flags (nothing without kRender).
    virtual void Render() = 0;
    virtual std::uint32_t GetFlags() const = 0;
    virtual void SetFlags(std::uint32_t flags) = 0;
    // Objects of priority 2 and above are drawn first, with the sky.
    virtual float GetPriority() const = 0;
    // The file the object was loaded from: orders objects of equal priority.
    virtual const std::string& GetFileName() const = 0;
    // The translation of the world matrix.
    virtual math::Vec3 GetWorldPosition() const = 0;
    // The bounding sphere's radius and its centre in the world, the latter
    // as of the last UpdateCenter.
    virtual float GetRadius() const = 0;
    virtual void UpdateCenter() = 0;
    virtual math::Vec3 GetWorldCenter() const = 0;
    virtual SShadowSettings GetShadowSettings() const = 0;
    // 0 software, 1 fixed-function non-indexed, 2 assembly vertex shader
    // indexed, 3 high-level vertex shader indexed.
    virtual void SetSkinningMethod(int method) = 0;
};

// The application's drawing wrappers. Drawing paths set textures, materials
// and transforms through them (never on the device directly), so that depth
// shading can replace every material and drop every texture, and so that the
// last view and projection stay known.
class CRenderContext {
public:
    virtual ~CRenderContext() = default;
    virtual void SetTexture(int stage, const gfx::TexturePtr& texture) = 0;
    virtual void SetMaterial(const gfx::Material& material) = 0;
    virtual void SetTransform(gfx::TransformType kind, const math::Matrix& matrix) = 0;
    // The last view or projection set; null for every other kind.
    virtual const math::Matrix* GetTransform(gfx::TransformType kind) const = 0;
    // The render states every drawing path returns to.
    virtual void SetDefaultRenderStates() = 0;
};
