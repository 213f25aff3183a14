// The `zd` functions of the camera: tying it to a body and two motors, its
// parameter sets, its mode and its transform.
#include <lua.hpp>

#include <algorithm>
#include <array>
#include <string_view>

#include "Zandrift/app/scriptapi.h"
#include "Zandrift/app/zandrift.h"
#include "platform/math/math.h"

namespace {

// Scripts give constraint-force mixing in units of 1e-9.
constexpr float kCfmUnit = 1e-9f;

CCamera::SSoftness ArgSoftness(lua_State* L, int erpArg) {
    return {ArgFloat(L, erpArg), ArgFloat(L, erpArg + 1) * kCfmUnit};
}

template <std::size_t N>
std::array<float, N> ArgNumbers(lua_State* L) {
    std::array<float, N> numbers{};
    for (std::size_t i = 0; i < N; ++i)
        numbers[i] = ArgFloat(L, static_cast<int>(i) + 1);
    return numbers;
}

// mesh, frame, linear motor, angular motor.
int CameraSetPhysicObjectAndJoints(lua_State* L) {
    CZandrift* app = CheckArgs(L, 4);
    CPhysicObject* object = app->GetObjectArg(L, 1);
    const dJointID linear = app->GetJoint(ArgInt(L, 3));
    const dJointID angular = app->GetJoint(ArgInt(L, 4));
    if (!object) return NoResult(L);
    app->m_Camera.SetPhysicObjectAndJoints(object, linear, angular);
    return NoResult(L);
}

// F1 .. F11, three (ERP, CFM) pairs, the camera-state threshold.
int CameraSetFollowParameters(lua_State* L) {
    CZandrift* app = CheckArgs(L, 18);
    app->m_Camera.SetFollowParameters(ArgNumbers<11>(L), ArgSoftness(L, 12), ArgSoftness(L, 14),
                                      ArgSoftness(L, 16), ArgFloat(L, 18));
    return NoResult(L);
}

// M1 .. M4, two (ERP, CFM) pairs.
int CameraSetManualParameters(lua_State* L) {
    CZandrift* app = CheckArgs(L, 8);
    app->m_Camera.SetManualParameters(ArgNumbers<4>(L), ArgSoftness(L, 5), ArgSoftness(L, 7));
    return NoResult(L);
}

int CameraSetTowerParameters(lua_State* L) {
    CZandrift* app = CheckArgs(L, 2);
    app->m_Camera.SetTowerParameters(ArgSoftness(L, 1));
    return NoResult(L);
}

int CameraSetMode(lua_State* L) {
    CZandrift* app = CheckArgs(L, 1);
    app->m_Camera.SetMode(ArgInt(L, 1));
    return NoResult(L);
}

// Eye x, y, z, target x, y, z. An eye below the terrain is raised onto it;
// without a terrain the eye stays where it is given.
int CameraSetTransform(lua_State* L) {
    CZandrift* app = CheckArgs(L, 6);
    math::Vec3 eye{ArgFloat(L, 1), ArgFloat(L, 2), ArgFloat(L, 3)};
    const math::Vec3 at{ArgFloat(L, 4), ArgFloat(L, 5), ArgFloat(L, 6)};
    CDirtBike& track = app->m_DirtBike;
    if (track.HasTerrain()) eye.z = std::max(eye.z, track.GetHeight(eye.x, eye.y));
    app->m_Camera.LookFrom(eye, at);
    return NoResult(L);
}

// Waypoint, offset (side, forward, up in the waypoint's frame): the camera
// at the offset looking at the waypoint.
int CameraSetTransformDB(lua_State* L) {
    CZandrift* app = CheckArgs(L, 4);
    const int waypoint = ArgInt(L, 1);
    const math::Vec3 offset{ArgFloat(L, 2), ArgFloat(L, 3), ArgFloat(L, 4)};
    math::Matrix frame;
    app->m_WayPoints.GetWayPointTransform(&frame, waypoint, 0);
    app->m_Camera.LookFrom(math::Vec3TransformCoord(offset, frame), {frame[3][0], frame[3][1], frame[3][2]});
    return NoResult(L);
}

constexpr luaL_Reg kCameraFunctions[] = {
    {"CameraSetPhysicObjectAndJoints", CameraSetPhysicObjectAndJoints},
    {"CameraSetFollowParameters", CameraSetFollowParameters},
    {"CameraSetManualParameters", CameraSetManualParameters},
    {"CameraSetTowerParameters", CameraSetTowerParameters},
    {"CameraSetMode", CameraSetMode},
    {"CameraSetTransform", CameraSetTransform},
    {"CameraSetTransformDB", CameraSetTransformDB},
};

}  // namespace

lua_CFunction FindCameraScriptFunction(const char* name) {
    for (const luaL_Reg& entry : kCameraFunctions)
        if (std::string_view(entry.name) == name) return entry.func;
    return nullptr;
}
