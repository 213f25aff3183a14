// The engine services the application object embeds and calls every frame,
// gathered in one include: the camera, frustum and picker, the bike, computer
// bike, obstacle list, AI host, genetic algorithm and results files, and the
// front end's menu dialog, banner and screensaver settings.
#pragma once

#include "Zandrift/bikes/BikeAIHelper.h"
#include "Zandrift/bikes/bike.h"
#include "Zandrift/bikes/computerbike.h"
#include "Zandrift/bikes/genalg.h"
#include "Zandrift/bikes/obstacles.h"
#include "Zandrift/bikes/results.h"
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

// The computer bike, the AI host, the genetic algorithm and the results
// file: Zandrift/bikes/computerbike.h, BikeAIHelper.h, genalg.h and results.h.

// ---- Front end ------------------------------------------------------------------------

// The screensaver's settings and mode: Zandrift/frontend/screensaver.h.
