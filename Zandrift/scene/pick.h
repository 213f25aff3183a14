// The mouse picker: casts a ray from the eye through the mouse cursor into
// the physics world's collision space and finds the nearest thing it hits.
// The application runs it instead of the camera while the camera is off.
#pragma once

#include <ode/ode.h>

#include "platform/math/types.h"

class CZandrift;

class CPickHelper {
public:
    static constexpr int kMaxContacts = 20;
    static constexpr float kRayLength = 100000;

    CPickHelper() = default;
    ~CPickHelper() { Release(); }
    CPickHelper(const CPickHelper&) = delete;
    CPickHelper& operator=(const CPickHelper&) = delete;

    // Clears the members and creates the ray (in no space, so that the
    // space's own collisions never see it).
    void Init(CZandrift* app);
    void Release();
    // Casts the ray through the cursor; the hit point becomes the nearest
    // contact, or the ray's far end when nothing is hit.
    void Update(float dt);
    // The overlay line with the contact count, hit point and wheel angle,
    // and a marker at the hit point.
    void Render();

    // Planes and terrains give at most one contact each.
    static int IsPickable(dGeomID geom);
    // Orders contacts by depth (distance along the ray), smaller first.
    static int CompareDepth(const void* a, const void* b);

    CZandrift* m_pApp = nullptr;
    math::Vec3 m_vHitPoint;
    float m_fWheelAngle = 0;
    int m_nContacts = 0;
    int m_bInitialised = 0;
    dGeomID m_Ray = nullptr;
};
