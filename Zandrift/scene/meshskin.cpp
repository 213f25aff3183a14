#include "Zandrift/scene/meshskin.h"

#include "Zandrift/scene/mesh9.h"

namespace {

int g_nEffectUsers = 0;

}  // namespace

gfx::Result AcquireSkinningEffect(gfx::Device*) {
    ++g_nEffectUsers;
    return gfx::kOk;
}

void ReleaseSkinningEffect() {
    if (g_nEffectUsers > 0) --g_nEffectUsers;
}

int SkinningEffectUsers() {
    return g_nEffectUsers;
}

gfx::Result GenerateSkinnedMesh(CMesh& mesh, SMeshContainer& container) {
    if (!container.skinned) container.skinned = std::make_unique<SSkinnedMesh>();
    container.skinned->method = mesh.m_nSkinningMethod;
    return gfx::kOk;
}

void RenderMesh(CMesh&) {}
