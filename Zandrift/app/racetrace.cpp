#include "racetrace.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Zandrift/app/luaglobals.h"
#include "Zandrift/app/zandrift.h"
#include "Zandrift/bikes/bike.h"
#include "Zandrift/scene/physicobject.h"
#include "platform/math/math.h"

namespace {

constexpr float kMovingSpeed = 100;   // 1 m/s: a bike faster than this takes part in the race
constexpr float kTerrainSample = 20;  // 20 cm between the tested points of the line of sight
// The last half metre before the bike is not tested: its own wheels stand on the ground there.
constexpr float kNearBike = 50;
// A longer line of sight (about 3 km and more) is tested at this many points.
constexpr int kMostTerrainSamples = 16384;

bool TraceWanted() {
    static const bool wanted = [] {
        const char* value = std::getenv("ZANDRIFT_TRACE_RACE");
        return value && value[0] != '\0' && std::strcmp(value, "0") != 0;
    }();
    return wanted;
}

bool TerrainHides(CDirtBike& track, const math::Vec3& eye, const math::Vec3& point) {
    const float length = math::Vec3Length(point - eye);
    const math::StepWalk walk = math::WalkSteps(length - kNearBike, kTerrainSample, kMostTerrainSamples);
    for (int i = 0; i < walk.count; ++i) {
        const math::Vec3 p = eye + (point - eye) * (i * walk.spacing / length);
        if (p.z < track.GetHeight(p.x, p.y)) return true;
    }
    return false;
}

// The keys the race's input read down at its last step.
int KeysDown(CZandrift& app) {
    int down = 0;
    for (int key = 0; key < 256; ++key)
        down += app.GetInput().IsPressed(key);
    return down;
}

}  // namespace

SFollowedBikeView LookAtFollowedBike(CZandrift& app) {
    SFollowedBikeView seen;
    const int bikes = app.m_pBike.GetSize();
    if (bikes <= 0 || app.m_nFollowedBike < 0 || app.m_nFollowedBike >= bikes) return seen;
    const CBike& bike = *app.m_pBike[app.m_nFollowedBike];
    if (!bike.m_pBikeObject) return seen;
    const math::Vec3 centre = math::MatrixRow(bike.m_pBikeObject->GetMatrix(), 3);
    const math::Vec3 eye = math::MatrixRow(app.m_Frustum.m_InverseView, 3);
    const math::Vec4 clip = math::Vec3Transform(centre, app.m_Frustum.m_View * app.m_Frustum.m_Projection);
    if (clip.w > 0) {
        const float x = clip.x / clip.w, y = clip.y / clip.w;
        seen.inMiddle = std::fabs(x) <= 0.5f && std::fabs(y) <= 0.5f;
    }
    seen.hidden = app.m_DirtBike.HasTerrain() && TerrainHides(app.m_DirtBike, eye, centre);
    return seen;
}

void TraceRaceFrame(CZandrift& app) {
    if (!TraceWanted() || app.m_nInterfaceKind != kInterfaceRace) return;
    const int bikes = app.m_pBike.GetSize();
    int riding = 0, moving = 0;
    for (int i = 0; i < bikes; ++i) {
        riding += app.m_pBike[i]->GetStateValue() == CBike::kRiding;
        moving += app.m_pBike[i]->GetSpeed() > kMovingSpeed;
    }
    float time = 0;
    LuaGetGlobalFloat(app.GetLua(), &time, "g_vTime");
    const SFollowedBikeView view = LookAtFollowedBike(app);
    std::printf(
        "race time=%.2f bikes=%d player=%d riding=%d moving=%d camera=%d map=%d followed=%d paused=%d "
        "seen=%d keys=%d pointer=%d,%d info=%d\n",
        time, bikes, app.m_pPlayerBike ? 1 : 0, riding, moving, app.m_Camera.GetMode(),
        app.m_bMapMode ? 1 : 0, app.m_nFollowedBike, app.m_bPaused ? 1 : 0,
        view.inMiddle && !view.hidden ? 1 : 0, KeysDown(app), app.m_Mouse.m_nX, app.m_Mouse.m_nY,
        app.m_bShowInfo[0] ? 1 : 0);
    std::fflush(stdout);
}
