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

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "Zandrift/bikes/bike.h"
#include "Zandrift/scene/renderable.h"
#include "Zandrift/track/waypoints.h"
#include "platform/core/rand.h"
#include "platform/gfx/device.h"
#include "platform/math/types.h"

class CZandrift;
class CMesh;

// ---- Rendering --------------------------------------------------------------------

class CFrustum {
public:
    void SetProjection(const math::Matrix& projection) { m_Projection = projection; }
    void SetView(const math::Matrix& view) { m_View = view; }
    void Update() {}
    math::Vec3 GetEyePosition() const { return {0, 0, 0}; }

    math::Matrix m_View;
    math::Matrix m_Projection;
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

// The computer bike: a bike whose controls will come from its AI plug-in.
// Until it has one it leaves its controls at 0 and waits: the keyboard and
// the paddle are the player's.
class CComputerBike : public CBike {
public:
    int IsComputer() const override { return 1; }
    void GetControls(SBikeState*) override {}
    int WantsToStart(float) override { return 0; }
};

// One obstacle: a point the riders steer around, its radius, and the
// frame it moves with (or none).
struct SObstacle {
    math::Vec3 m_Position;
    float m_fRadius = 0;
    const void* m_pOwner = nullptr;
};

// One answer of a query: the obstacle, its offset from the query point and
// the offset's length.
struct SObstacleHit {
    math::Vec3 m_vPosition;
    math::Vec3 m_vOffset;
    float m_fDistance = 0;
    float m_fRadius = 0;
    const void* m_pOwner = nullptr;
};

// The fixed obstacles (the track's gate posts and scenery) and, rebuilt
// every step, the slow obstacles (the fixed ones and the bikes at most 100
// units per second fast) and the fast ones; the respawn search asks for the
// slow ones around a point.
class CObstacleList {
public:
    void SetApp(CZandrift*) {}
    void CopyList() {
        m_Slow = m_First;
        m_Fast.clear();
    }
    void Clear() {
        m_First.clear();
        m_Slow.clear();
        m_Fast.clear();
    }
    void AddToFirst(const math::Vec3& position, float radius, const void* owner) {
        m_First.push_back({position, radius, owner});
    }
    void Add(const math::Vec3& position, float speed, float radius, const void* owner) {
        (speed > 100 ? m_Fast : m_Slow).push_back({position, radius, owner});
    }
    // Every slow obstacle, nearest first.
    std::vector<SObstacleHit> QueryNear(const math::Vec3& point) const {
        std::vector<SObstacleHit> hits;
        for (const SObstacle& o : m_Slow) {
            const math::Vec3 d{o.m_Position.x - point.x, o.m_Position.y - point.y, o.m_Position.z - point.z};
            hits.push_back(
                {o.m_Position, d, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), o.m_fRadius, o.m_pOwner});
        }
        std::sort(hits.begin(), hits.end(),
                  [](const SObstacleHit& a, const SObstacleHit& b) { return a.m_fDistance < b.m_fDistance; });
        return hits;
    }

    std::vector<SObstacle> m_First;
    std::vector<SObstacle> m_Slow;
    std::vector<SObstacle> m_Fast;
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
