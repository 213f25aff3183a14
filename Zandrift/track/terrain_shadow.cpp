// CTerrain lighting: the lighting job, the bake, object and projected shadows.
#include "Zandrift/track/terrain.h"

void CTerrain::RenderProjectedShadow(const math::Matrix&, const gfx::TexturePtr&, float, float, float, float,
                                     const math::Vec3&, int, int) {}
void CTerrain::GenerateShadowData(int) {}
int CTerrain::ShadowDataProgress(void*, char*, float*, int) {
    return 1;
}
void CTerrain::GenerateObjectShadows() {}
