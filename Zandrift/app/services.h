// The engine services the application object embeds and calls every frame:
// the camera, frustum, picker, bike and obstacle list from their own
// headers, the computer bike and the plug-in loader from theirs, and
// placeholders for the genetic algorithm, the banner, the menu dialog and the
// screensaver settings. Each placeholder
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

#include "Zandrift/bikes/BikeAIHelper.h"
#include "Zandrift/bikes/bike.h"
#include "Zandrift/bikes/computerbike.h"
#include "Zandrift/bikes/obstacles.h"
#include "Zandrift/scene/camera.h"
#include "Zandrift/scene/frustum.h"
#include "Zandrift/scene/pick.h"
#include "Zandrift/scene/renderable.h"
#include "Zandrift/track/waypoints.h"
#include "platform/core/rand.h"
#include "platform/gfx/device.h"
#include "platform/math/matrix.h"
#include "platform/math/plane.h"
#include "platform/math/types.h"
#include "platform/math/vector.h"

class CZandrift;
class CMesh;
class CPhysicObject;

// ---- Bikes and AI ---------------------------------------------------------------------

// The computer bike and the AI host: Zandrift/bikes/computerbike.h and
// Zandrift/bikes/BikeAIHelper.h.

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
