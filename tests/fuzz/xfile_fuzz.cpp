// .x model files as the game loads them: a mesh with its frame hierarchy,
// materials and skin on a recording device, then the
// same file as an animation set that is played for a few steps.
#include "Zandrift/scene/mesh9.h"
#include "fuzz_support.h"
#include "physics_support.h"
#include "platform/gfx/recording.h"

namespace {

// The application side of a mesh: no textures exist, physic objects are
// owned here.
class MeshHost final : public CMeshHost, public fuzz::PhysicsHost {
public:
    gfx::TexturePtr FindCachedTexture(const std::string&) override { return nullptr; }
    gfx::TexturePtr LoadTexture(const std::string&, std::string*) override { return nullptr; }
    void CacheTexture(const std::string&, const gfx::TexturePtr&) override {}
    void ReleaseCachedTexture(const gfx::TexturePtr&) override {}
    void DeletePhysicObject(CPhysicObject*) override {}
    void UpdateRenderLists() override {}
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char*** argv) {
    fuzz::EnterScratchFolder(*argv, {"skinning"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::SilentMessages messages;
    fuzz::WriteInput("models/input.x", fuzz::Bytes(data, size));
    MeshHost host;
    gfx::RecordingDevice device(64, 64);
    CMesh mesh;
    mesh.SetFileName(&host, "models/input.x");
    if (gfx::Failed(mesh.Load(&device, &device.GetCaps()))) return 0;
    if (gfx::Failed(mesh.LoadAnimation(0, "models/input.x"))) return 0;
    mesh.PlayAnimation(0);
    for (int step = 0; step < 4; ++step)
        mesh.AdvanceAnimation(0.25f);
    return 0;
}
