// The engine services the application object embeds and calls every frame:
// the camera, frustum, picker, bike and obstacle list from their own
// headers, the computer bike and the plug-in loader from theirs, the menu
// dialog, the banner and the screensaver from the front end, and a
// placeholder for the genetic algorithm. The placeholder offers exactly the
// operations the application object uses, with the behaviour of an empty
// scene (nothing created, nothing drawn); the issues that build each service
// replace its class with the real one.
#pragma once

#include "Zandrift/bikes/BikeAIHelper.h"
#include "Zandrift/bikes/bike.h"
#include "Zandrift/bikes/computerbike.h"
#include "Zandrift/bikes/obstacles.h"
#include "Zandrift/frontend/menudialog.h"
#include "Zandrift/frontend/screensaver.h"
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

// The computer bike and the AI host: Zandrift/bikes/computerbike.h and
// Zandrift/bikes/BikeAIHelper.h.

class CGenAlg {};

// ---- Front end ------------------------------------------------------------------------

// The screensaver's settings and mode: Zandrift/frontend/screensaver.h.
