// A frameless physic object of a shape and size at a position, created in
// the application's physics world and listed (owned) in its object table.
#pragma once

#include "Zandrift/app/zandrift.h"
#include "platform/math/math.h"

inline CPhysicObject* AddAppObject(CZandrift& app, int shape, float size, const math::Vec3& at,
                                   int* index = nullptr) {
    auto* object = new CPhysicObject();
    object->Init(&app, nullptr, nullptr, shape, PhysicFlags::kKeepFit);
    object->SetLength(size, size, size);
    object->m_World = math::MatrixTranslation(at);
    object->Create(nullptr, nullptr, 0, nullptr, nullptr, 0);
    const int listed = app.AddPhysicObject(object);
    if (index) *index = listed;
    return object;
}
