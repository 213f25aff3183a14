// A physics world for the harnesses whose readers need one: the host the
// world reports to, with the world made and closed with it.
#pragma once

#include "Zandrift/scene/physic.h"

namespace fuzz {

class PhysicsHost : public CPhysicHost {
public:
    PhysicsHost() { physic.Create(this); }
    ~PhysicsHost() override { physic.Destroy(); }
    PhysicsHost(const PhysicsHost&) = delete;
    PhysicsHost& operator=(const PhysicsHost&) = delete;

    CPhysic& GetPhysic() override { return physic; }
    void RequestScreenshot(const char*, bool, int, int) override {}
    void DrawLine(const math::Vec3&, const math::Vec3&, gfx::Color) override {}

    CPhysic physic;
};

}  // namespace fuzz
