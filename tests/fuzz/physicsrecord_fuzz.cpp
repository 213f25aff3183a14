// Physics records played back into a scene of two bodies: the poses of the
// first steps set on the bodies, the recorded random numbers drawn.
#include <memory>

#include "Zandrift/scene/physicobject.h"
#include "fuzz_support.h"
#include "physics_support.h"
#include "platform/math/math.h"

namespace {

std::unique_ptr<CPhysicObject> Box(fuzz::PhysicsHost& host, math::Vec3 at) {
    auto object = std::make_unique<CPhysicObject>();
    object->Init(&host, nullptr, nullptr, kShapeBox, PhysicFlags::kKeepFit);
    object->SetLength(20, 20, 20);
    object->m_World = math::MatrixTranslation(at);
    object->Create(nullptr, nullptr, 0, nullptr, nullptr, 0);
    return object;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char*** argv) {
    fuzz::EnterScratchFolder(*argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::SilentMessages messages;
    fuzz::WriteInput("run.rec", fuzz::Bytes(data, size));
    fuzz::PhysicsHost host;
    const std::unique_ptr<CPhysicObject> a = Box(host, {0, 0, 1000});
    const std::unique_ptr<CPhysicObject> b = Box(host, {300, 0, 1000});
    if (host.physic.StartPlaying("run.rec")) {
        for (int step = 0; step < 64 && host.physic.IsPlaying(); ++step) {
            host.physic.Step(0.01f);
            host.physic.Rand();
        }
    }
    host.physic.StopRecord();
    return 0;
}
