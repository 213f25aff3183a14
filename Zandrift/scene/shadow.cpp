#include "Zandrift/scene/shadow.h"

#include <algorithm>
#include <cmath>

#include "platform/math/matrix.h"
#include "platform/math/vector.h"

namespace {

bool IsCasterOf(const CRenderable& object, int pass) {
    return (object.GetFlags() & RenderFlags::kShadowCaster) && object.GetShadowSettings().pass == pass;
}

}  // namespace

int PrepareShadowCasters(std::span<CRenderable* const> list, int pass) {
    int count = 0;
    for (CRenderable* object : list) {
        if (!object || !IsCasterOf(*object, pass)) continue;
        object->SetFlags(object->GetFlags() & ~RenderFlags::kShadowGrouped);
        object->UpdateCenter();
        ++count;
    }
    return count;
}

SShadowCluster FormShadowCluster(std::span<CRenderable* const> list, int pass) {
    SShadowCluster cluster;
    int group = 0;
    for (CRenderable* object : list) {
        if (!object || !IsCasterOf(*object, pass)) continue;
        if (object->GetFlags() & RenderFlags::kShadowGrouped) continue;
        const SShadowSettings settings = object->GetShadowSettings();
        if (cluster.members.empty()) {
            group = settings.group;
        } else if (settings.group != group) {
            continue;
        }
        const math::Vec3 centre = object->GetWorldCenter();
        const float r = object->GetRadius();
        const float m = std::max(cluster.radius, r * settings.sizeFactor);
        const math::Vec3 extent{r, r, r};
        const math::Vec3 boxMin = math::Vec3Minimize(cluster.boxMin, centre - extent);
        const math::Vec3 boxMax = math::Vec3Maximize(cluster.boxMax, centre + extent);
        const float halfDiagonal = math::Vec3Length(boxMax - boxMin) * 0.5f;
        if (!(m > halfDiagonal) && !cluster.members.empty()) continue;
        cluster.boxMin = boxMin;
        cluster.boxMax = boxMax;
        cluster.radius = m;
        cluster.members.push_back(object);
        object->SetFlags(object->GetFlags() | RenderFlags::kShadowGrouped);
    }
    return cluster;
}

SShadowCamera MakeShadowCamera(const math::Vec3& centre, float radius, const math::Vec3& lightDirection) {
    SShadowCamera camera;
    camera.eye = centre - lightDirection * (100 * radius);
    // Looking straight down (or up) the z axis, z cannot serve as the up
    // direction: the view would be undefined.
    const math::Vec3 zUp{0, 0, 1};
    const bool vertical =
        math::Vec3LengthSq(math::Vec3Cross(lightDirection, zUp)) < 1e-8f * math::Vec3LengthSq(lightDirection);
    camera.view = math::MatrixLookAtRH(camera.eye, centre, vertical ? math::Vec3{0, 1, 0} : zUp);
    camera.projection = math::MatrixOrthoOffCenterLH(-radius, radius, -radius, radius, -101 * radius, 0);
    camera.shadow = camera.view * camera.projection;
    return camera;
}
