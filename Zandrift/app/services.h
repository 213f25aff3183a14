// Placeholders for the engine services the application object embeds and
// calls every frame: the physics world, meshes and physic objects, the
// drawing layer and texture cache, the camera, frustum and picker, the
// track and waypoint table, bikes, the obstacle list, the banner, the plug-in
// loader, the menu dialog and the screensaver settings. Each class here
// offers exactly the operations the application object uses, with the
// behaviour of an empty scene (nothing created, nothing drawn); the issues
// that build each service replace its class with the real one.
//
// Two of them keep what they are given, because the frame loop's own
// behaviour is observed through them: the drawing layer records its text,
// rectangles and screenshot requests, and the menu dialog keeps the texts
// and visibility of its static controls.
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

// A named frame of a mesh's hierarchy and the physic object bound to it.
class CPhysicObject;
struct CFrame {
    std::string m_Name;
    CPhysicObject* m_pPhysicObject = nullptr;
};

class CMesh : public CRenderable {
public:
    void AdvanceAnimation(float) {}
    void UpdateFrameMatrices() {}
    bool IsSky() const { return false; }
    void SetTranslation(const math::Vec3&) {}
    void Render() override {}
    void RestoreDeviceObjects() {}
    void InvalidateDeviceObjects() {}
    void DeleteDeviceObjects() {}
    const std::string& GetFileName() const override { return m_FileName; }
    CFrame* FindFrame(const std::string&) { return nullptr; }
    CFrame* FindFirstPlainFrame() { return nullptr; }
    std::uint32_t GetFlags() const override { return m_nFlags; }
    void SetFlags(std::uint32_t flags) override { m_nFlags = flags; }
    float GetPriority() const override { return 1.0f; }
    math::Vec3 GetWorldPosition() const override { return {}; }
    float GetRadius() const override { return 0; }
    void UpdateCenter() override {}
    math::Vec3 GetWorldCenter() const override { return {}; }
    SShadowSettings GetShadowSettings() const override { return {}; }
    void SetSkinningMethod(int) override {}

private:
    std::string m_FileName;
    std::uint32_t m_nFlags = RenderFlags::kRender;
};

class CPhysicObject {
public:
    void Render(int /*renderDebugMode*/) {}
};

// The drawing layer: screen text, rectangles and screenshots.
class CImmediateDraw {
public:
    struct Rectangle {
        float x, y, width, height, z;
        gfx::Color color;
        gfx::Texture* texture;
        bool scaled;  // position and size are fractions of the back buffer
    };

    void SetFrustum(CFrustum* frustum) { m_pFrustum = frustum; }
    void ResetText() { m_Text.clear(); }
    void AddText(const std::string& text) { m_Text += text; }
    const std::string& GetText() const { return m_Text; }
    void SetTextColor(gfx::Color color) { m_TextColor = color; }
    void SetTextPosition(float x, float y) { m_TextX = m_LineStartX = x, m_TextY = y; }
    void SetBlendMode(int on, int source, int destination) {
        m_BlendOn = on, m_BlendSource = source, m_BlendDestination = destination;
    }
    void DrawRectangle(const Rectangle& rectangle) { m_Commands.push_back(rectangle); }
    void BeginScene() {}
    // Draws the recorded commands; they stay readable until the next frame.
    void EndScene() { m_Drawn = std::move(m_Commands), m_Commands.clear(); }
    void ClearCommands() { m_Commands.clear(); }
    void RequestScreenshot(const std::string& prefix, int, int) { m_ScreenshotRequests.push_back(prefix); }
    void TakeScreenshot() {}
    void SetDepthShading(bool on) { m_bDepthShading = on; }

    CFrustum* m_pFrustum = nullptr;
    std::string m_Text;
    gfx::Color m_TextColor = 0xFFFFFFFF;
    float m_TextX = 0, m_TextY = 0, m_LineStartX = 0;
    int m_BlendOn = 0, m_BlendSource = 0, m_BlendDestination = 0;
    std::vector<Rectangle> m_Commands;
    std::vector<Rectangle> m_Drawn;
    std::vector<std::string> m_ScreenshotRequests;
    bool m_bDepthShading = false;
};

// The texture cache: one texture per file name, shared by every user.
class CTextureManager {
public:
    void Init(CZandrift*) {}
    void Release() { m_Entries.clear(); }
    gfx::TexturePtr Find(const std::string& name) const {
        for (const Entry& entry : m_Entries)
            if (entry.name == name) return entry.texture;
        return nullptr;
    }
    void Add(const std::string& name, gfx::TexturePtr texture) {
        m_Entries.push_back({name, std::move(texture)});
    }
    void Remove(const gfx::Texture* texture) {
        std::erase_if(m_Entries, [texture](const Entry& entry) { return entry.texture.get() == texture; });
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const Entry& entry : m_Entries)
            names.push_back(entry.name);
        return names;
    }

private:
    struct Entry {
        std::string name;
        gfx::TexturePtr texture;
    };
    std::vector<Entry> m_Entries;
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

// ---- Physics ------------------------------------------------------------------------

class CPhysic {
public:
    void Create(CZandrift*) {}
    void Destroy() {}
    void StopRecord() {}
    // The frame's time step: the frame time (a fixed value while a recording
    // plays back as video).
    float GetTimeStep(float elapsed) const { return elapsed; }
    void Step(float /*dt*/, int /*flag*/) {}
    int Rand() { return platform::rand(); }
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

    int m_nHudBike = 0;
};

class CDirtBike {
public:
    bool IsCreated() const { return false; }
    bool IsFixedTarget() const { return false; }
    void Create(CZandrift*, int) {}
    void SetDevice(gfx::Device*) {}
    void Destroy() {}
    void FrameMove(float) {}
    void Render(int) {}
    void RestoreDeviceObjects() {}
    void InvalidateDeviceObjects() {}
    void DeleteDeviceObjects() {}
    // Loads a track file (and its graphics); may queue progress jobs.
    bool Serialize(const std::string&, int /*save*/, int /*loadGraphics*/) { return false; }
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

class CObstacleList {
public:
    void SetApp(CZandrift*) {}
    void CopyList() {}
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
