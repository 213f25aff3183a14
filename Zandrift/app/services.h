// The engine services the application object embeds and calls every frame:
// the camera, frustum, picker, bike and obstacle list from their own
// headers, the computer bike and the plug-in loader from theirs, the menu
// dialog and the banner from the front end, the genetic algorithm, and a
// placeholder for the screensaver settings. Each placeholder offers exactly the
// operations the application object uses, with the behaviour of an empty
// scene (nothing created, nothing drawn); the issues that build each service
// replace its class with the real one.
#pragma once

#include "Zandrift/bikes/BikeAIHelper.h"
#include "Zandrift/bikes/bike.h"
#include "Zandrift/bikes/computerbike.h"
#include "Zandrift/bikes/genalg.h"
#include "Zandrift/bikes/obstacles.h"
#include "Zandrift/bikes/results.h"
#include "Zandrift/frontend/menudialog.h"
#include "Zandrift/frontend/webbanner.h"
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

// The computer bike, the AI host, the genetic algorithm and the results
// file: Zandrift/bikes/computerbike.h, BikeAIHelper.h, genalg.h and results.h.

// ---- Front end ------------------------------------------------------------------------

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
