// Placeholders for the engine services the application object embeds and
// calls every frame: the drawing layer and texture cache, the camera, frustum and picker, the
// waypoint table, bikes, the obstacle list, the banner, the plug-in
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
#include "platform/core/rand.h"
#include "platform/gfx/device.h"
#include "platform/math/types.h"

class CZandrift;
class CBike;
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

// ---- Track ----------------------------------------------------------------------------

class CWayPoints {
public:
    void Init(CZandrift*) {}
    void Release() {}
    void SetFixedTarget(bool) {}
    void SetHudBike(int bike) { m_nHudBike = bike; }
    void UpdateArrow() {}
    void UpdateHud() {}
    // Hands a mesh to the table as a gate mesh.
    void SetGates(CMesh*) {}
    // The track frame at a distance along the track from a waypoint.
    void GetWayPointTransform(math::Matrix* out, int /*index*/, float /*distance*/) const {
        *out = math::Matrix{};
    }

    int m_nHudBike = 0;
    CMesh* m_pArrowMesh = nullptr;  // the next-gate arrow
};

// ---- Bikes and AI ---------------------------------------------------------------------

class CBike {
public:
    virtual ~CBike() = default;
    virtual int IsComputer() const { return 0; }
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
