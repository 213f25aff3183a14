#include "Zandrift/scene/pick.h"

#include <cstdlib>
#include <optional>

#include "Neural/diagnostics.h"
#include "Zandrift/app/zandrift.h"
#include "ode-ext/geomclasses.h"
#include "platform/math/math.h"

void CPickHelper::Init(CZandrift* app) {
    Release();
    m_pApp = app;
    m_vHitPoint = {};
    m_fWheelAngle = 0;
    m_nContacts = 0;
    m_Ray = dCreateRay(nullptr, kRayLength);
    m_bInitialised = 1;
}

void CPickHelper::Release() {
    if (!m_bInitialised) return;
    dGeomDestroy(m_Ray);
    m_Ray = nullptr;
    m_bInitialised = 0;
}

int CPickHelper::IsPickable(dGeomID geom) {
    const int geomClass = dGeomGetClass(geom);
    return geomClass == dPlaneClass || odeext::IsTerrainClass(geomClass) ? 1 : 0;
}

int CPickHelper::CompareDepth(const void* a, const void* b) {
    const dReal depthA = static_cast<const dContactGeom*>(a)->depth;
    const dReal depthB = static_cast<const dContactGeom*>(b)->depth;
    return depthA < depthB ? -1 : (depthA > depthB ? 1 : 0);
}

void CPickHelper::Update(float) {
    if (!m_bInitialised || !m_pApp) return;
    const CMouse& mouse = m_pApp->m_Mouse;
    m_fWheelAngle = static_cast<float>(mouse.m_nWheel) * math::kPi / 40;
    const float width = static_cast<float>(m_pApp->m_Draw.GetBackBufferWidth());
    const float height = static_cast<float>(m_pApp->m_Draw.GetBackBufferHeight());
    const CFrustum& frustum = m_pApp->m_Frustum;
    const std::optional<math::Matrix> unproject = math::MatrixInverse(frustum.m_View * frustum.m_Projection);
    // Without a screen or a view there is no ray to cast.
    if (!(width > 0 && height > 0) || !unproject) return;
    const math::Vec3 cursor{static_cast<float>(mouse.m_nX) / width * 2 - 1,
                            -(static_cast<float>(mouse.m_nY) / height) * 2 + 1, 0.99f};
    const math::Vec3 eye = frustum.GetEyePosition();
    const math::Vec3 direction = math::Vec3Normalize(math::Vec3TransformCoord(cursor, *unproject) - eye);

    dGeomRaySetLength(m_Ray, kRayLength);
    dGeomRaySet(m_Ray, eye.x, eye.y, eye.z, direction.x, direction.y, direction.z);

    dContactGeom contacts[kMaxContacts];
    constexpr int stride = sizeof(dContactGeom);
    m_nContacts = 0;
    const dSpaceID space = m_pApp->m_Physic.GetSpace();
    const int geoms = space ? dSpaceGetNumGeoms(space) : 0;
    for (int i = 0; i < geoms && m_nContacts < kMaxContacts; ++i) {
        const dGeomID geom = dSpaceGetGeom(space, i);
        if (!dGeomIsEnabled(geom)) continue;
        const int room = IsPickable(geom) ? 1 : kMaxContacts - m_nContacts;
        m_nContacts += dCollide(geom, m_Ray, room, &contacts[m_nContacts], stride);
    }
    if (m_nContacts == 0) {
        m_vHitPoint = eye + direction * kRayLength;
        return;
    }
    std::qsort(contacts, static_cast<std::size_t>(m_nContacts), stride, &CPickHelper::CompareDepth);
    const dReal* p = contacts[0].pos;
    m_vHitPoint = {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
}

void CPickHelper::Render() {
    if (!m_pApp) return;
    char text[128];
    FormatString(text, sizeof(text), "Helper %d (%d,%d,%d,%.3f)\n", m_nContacts,
                 static_cast<int>(m_vHitPoint.x), static_cast<int>(m_vHitPoint.y),
                 static_cast<int>(m_vHitPoint.z), m_fWheelAngle);
    m_pApp->m_Draw.AddText(text);
    m_pApp->m_Draw.DrawVertex(m_vHitPoint, 100.0f, 0xFFFFFFFF);
}
