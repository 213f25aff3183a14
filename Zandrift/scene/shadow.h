// The geometry of the projected-shadow pass: how the shadow casters of a
// pass are gathered into clusters that share one render of the shadow
// texture, and the light's view and projection for a cluster.
#pragma once

#include <span>
#include <vector>

#include "Zandrift/scene/renderable.h"
#include "platform/math/types.h"
#include "platform/math/vector.h"

// Casters drawn together into the shadow texture.
struct SShadowCluster {
    std::vector<CRenderable*> members;
    math::Vec3 boxMin{1e10f, 1e10f, 1e10f};
    math::Vec3 boxMax{-1e10f, -1e10f, -1e10f};
    // Half the width of the light's projection: the largest member radius
    // scaled by its shadow size factor.
    float radius = 0;

    math::Vec3 Centre() const { return (boxMin + boxMax) * 0.5f; }
};

// The shadow casters of `list` that belong to `pass`; each loses its
// kShadowGrouped mark and has its world centre updated. Returns their count.
int PrepareShadowCasters(std::span<CRenderable* const> list, int pass);

// The next cluster among the casters of `pass` not grouped yet, in list
// order: the first one fixes the cluster's group; a later one of that group
// joins while its projection radius would still cover the union of the
// member boxes (half its diagonal). Members are marked kShadowGrouped. An
// empty cluster when no caster is left.
SShadowCluster FormShadowCluster(std::span<CRenderable* const> list, int pass);

// The light's camera for a cluster: it looks along the light direction at
// the cluster centre from 100 radii away, with an orthographic projection
// `radius` wide on each side and deep enough for the whole way.
struct SShadowCamera {
    math::Vec3 eye;
    math::Matrix view, projection;
    math::Matrix shadow;  // view x projection
};
SShadowCamera MakeShadowCamera(const math::Vec3& centre, float radius, const math::Vec3& lightDirection);

// The vertex colour of ground a projected shadow is laid on: the complement
// of `color` (bytes by the usual rule), with the complement's mean as alpha,
// so that a fully covered texel leaves `color` on the ground.
gfx::Color ProjectedShadowVertexColor(const gfx::ColorValue& color);

// The states that lay a shadow texture, modulated by the vertex colour,
// over ground already drawn: blended, depth-biased towards the eye, no depth
// writes, no lighting; outside the texture a clear border where the device
// has one, else the clamped (clear) edge. Reset returns the depth bias,
// addressing and culling to the defaults.
void SetProjectedShadowStates(gfx::Device& device, const gfx::TexturePtr& texture, bool twoSided);
void ResetProjectedShadowStates(gfx::Device& device);

// What receives the projected shadow of a cluster: the terrain.
class CShadowReceiver {
public:
    virtual ~CShadowReceiver() = default;
    // `lod` is the shadow pass; twoSided 0 for the pass of the frame.
    virtual void RenderProjectedShadow(const math::Matrix& shadowMatrix, const gfx::TexturePtr& texture,
                                       const math::Vec3& centre, float radius,
                                       const math::Vec3& lightDirection, int lod, int twoSided) = 0;
};
