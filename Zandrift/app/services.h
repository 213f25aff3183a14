// Placeholders for the engine services the application object embeds and
// calls every frame: the drawing layer and texture cache, the camera, frustum and picker,
// bikes, the obstacle list, the banner, the plug-in
// loader, the menu dialog and the screensaver settings. Each class here
// offers exactly the operations the application object uses, with the
// behaviour of an empty scene (nothing created, nothing drawn); the issues
// that build each service replace its class with the real one.
//
// The menu dialog keeps what it is given, because the frame loop's own
// behaviour is observed through it: the texts and visibility of its static
// controls.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Zandrift/scene/renderable.h"
#include "Zandrift/track/waypoints.h"
#include "platform/core/rand.h"
#include "platform/gfx/device.h"
#include "platform/math/matrix.h"
#include "platform/math/plane.h"
#include "platform/math/types.h"
#include "platform/math/vector.h"

class CZandrift;
class CBike;
class CMesh;

// ---- Rendering --------------------------------------------------------------------

// The view frustum: the view and projection, and after Update the world
// box around the frustum's eight corners, its six planes (inside positive)
// and the eye (the inverse view's translation).
class CFrustum {
public:
    enum { kInside = 0, kIntersecting = 1, kOutside = 2 };

    CFrustum() { Update(); }
    void SetProjection(const math::Matrix& projection) { m_Projection = projection; }
    void SetView(const math::Matrix& view) { m_View = view; }
    void Update() {
        m_InverseView = math::MatrixInverse(m_View).value_or(math::Matrix());
        const math::Matrix inverse =
            math::MatrixInverse(math::MatrixMultiply(m_View, m_Projection)).value_or(math::Matrix());
        // Near corners A0..A3 at depth 0, far corners B0..B3 at depth 1.
        constexpr float kCorner[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
        math::Vec3 a[4], b[4];
        m_BoxMin = {3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
        m_BoxMax = -m_BoxMin;
        for (int k = 0; k < 4; ++k) {
            a[k] = math::Vec3TransformCoord({kCorner[k][0], kCorner[k][1], 0}, inverse);
            b[k] = math::Vec3TransformCoord({kCorner[k][0], kCorner[k][1], 1}, inverse);
            m_BoxMin = math::Vec3Minimize(m_BoxMin, math::Vec3Minimize(a[k], b[k]));
            m_BoxMax = math::Vec3Maximize(m_BoxMax, math::Vec3Maximize(a[k], b[k]));
        }
        m_Planes[0] = math::PlaneFromPoints(a[0], a[1], a[2]);
        m_Planes[1] = math::PlaneFromPoints(b[2], b[1], b[0]);
        m_Planes[2] = math::PlaneFromPoints(a[0], b[0], b[1]);
        m_Planes[3] = math::PlaneFromPoints(a[1], b[1], b[2]);
        m_Planes[4] = math::PlaneFromPoints(a[2], b[2], b[3]);
        m_Planes[5] = math::PlaneFromPoints(a[3], b[3], b[0]);
    }
    math::Vec3 GetEyePosition() const { return {0, 0, 0}; }
    // kInside, kIntersecting or kOutside, from the planes of the last Update.
    int TestSphere(const math::Vec3& centre, float radius) const {
        int answer = kInside;
        for (const math::Plane& p : m_Planes) {
            const float d = math::PlaneDotCoord(p, centre);
            if (d < -radius) return kOutside;
            if (d < radius) answer = kIntersecting;
        }
        return answer;
    }
    // Distance from the eye of the last Update.
    float GetDistance(const math::Vec3& point) const {
        return math::Vec3Length(point -
                                math::Vec3{m_InverseView[3][0], m_InverseView[3][1], m_InverseView[3][2]});
    }

    math::Matrix m_View;
    math::Matrix m_Projection;
    math::Matrix m_InverseView;
    math::Plane m_Planes[6];
    math::Vec3 m_BoxMin{-3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
    math::Vec3 m_BoxMax{3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
};

class CCamera {
public:
    void Init(CZandrift*) {}
    void Release() { m_pTarget = nullptr; }
    void SetTarget(CBike* bike) { m_pTarget = bike; }
    CBike* GetTarget() const { return m_pTarget; }
    void Update(float) {}
    int GetMode() const { return m_nMode; }
    void SetMode(int mode) { m_nMode = mode; }
    // The camera's clearance above the terrain (the fourth manual parameter).
    float GetTerrainClearance() const { return 1.0f; }

private:
    CBike* m_pTarget = nullptr;
    int m_nMode = 0;
};

class CPickHelper {
public:
    void Init(CZandrift*) {}
    void Release() {}
    void Update(float) {}
    void Render() {}
};

// ---- Bikes and AI ---------------------------------------------------------------------

// The bike keeps its checkpoint state and lap times through the waypoint
// table's bookkeeping; until it has a physic object it stands at the origin
// and never rides.
class CBike : public CCheckpointRider {
public:
    virtual int IsComputer() const { return 0; }
    math::Vec3 GetCheckpointPosition() const override { return {}; }
    int GetNumber() const override { return m_nIndex; }
    std::string GetName() const override { return {}; }
    void DrawTelemetry() override {}
    float GetCheckpointTime() const override { return 0; }
    bool IsRiding() const override { return false; }
    virtual void Update(float) {}
    void Init(CZandrift*) {}
    void SetIndex(int index) { m_nIndex = index; }
    void RegisterObstacles() {}
    void MuteSounds() {}
    float GetShaking() const { return 0; }

    int m_nIndex = 0;
};

class CComputerBike : public CBike {
public:
    int IsComputer() const override { return 1; }
};

// One obstacle: a point the riders steer around, its radius, and the
// frame it moves with (or none).
struct SObstacle {
    math::Vec3 m_Position;
    float m_fRadius = 0;
    const void* m_pOwner = nullptr;
};

// Records the obstacles of the first list (the track's gate posts and
// scenery) until the riders' steering uses them.
class CObstacleList {
public:
    void SetApp(CZandrift*) {}
    void CopyList() {}
    void Clear() { m_First.clear(); }
    void AddToFirst(const math::Vec3& position, float radius, const void* owner) {
        m_First.push_back({position, radius, owner});
    }

    std::vector<SObstacle> m_First;
};

class CBikeAIHelper {
public:
    void Release() {}
};

class CGenAlg {};

// ---- Front end ------------------------------------------------------------------------

class CWebBanner {
public:
    void CreateTextureIfComplete(gfx::Device*) {}
    void Render(bool /*mapModeOff*/) {}
};

// The menu dialog: the static texts the frame loop writes (3 pause, 9 loading
// text, 34 fast-motion factor, 120 version) and the edit-box focus.
class CDialog {
public:
    void RemoveAllControls() { m_Statics.clear(); }
    void AddStatic(int id, const std::string& text = "") { m_Statics[id] = {text, true}; }
    // False when the dialog has no such control.
    bool SetText(int id, const std::string& text) {
        const auto found = m_Statics.find(id);
        if (found == m_Statics.end()) return false;
        found->second.text = text.substr(0, 2599);
        return true;
    }
    std::string GetText(int id) const {
        const auto found = m_Statics.find(id);
        return found == m_Statics.end() ? std::string() : found->second.text;
    }
    void SetVisible(int id, bool visible) {
        const auto found = m_Statics.find(id);
        if (found != m_Statics.end()) found->second.visible = visible;
    }
    bool IsVisible(int id) const {
        const auto found = m_Statics.find(id);
        return found != m_Statics.end() && found->second.visible;
    }
    bool HasEditFocus() const { return false; }
    int HandleMessage(std::uint32_t, std::uintptr_t, std::intptr_t) { return 0; }
    void Render() {}

private:
    struct Static {
        std::string text;
        bool visible = true;
    };
    std::map<int, Static> m_Statics;
};

// The screensaver's mode (0 game, 1 configuration, 2 preview, 3 full-screen
// run), its any-key flag and its close request.
class CScreenSaverSettings {
public:
    enum Mode { kGame = 0, kConfiguration = 1, kPreview = 2, kFullScreen = 3 };

    void RequestClose() { m_bCloseRequested = 1; }

    int m_nMode = kGame;
    int m_bAnyKey = 0;
    int m_bCloseRequested = 0;
};

extern CScreenSaverSettings g_ScreenSaver;
