// The `zd` functions of the camera: tying it to a body and two motors, its
// parameter sets, its mode and its transform.
#include <lua.hpp>

#include <algorithm>
#include <array>
#include <string_view>

#include "Neural/diagnostics.h"
#include "Zandrift/app/scriptapi.h"
#include "Zandrift/app/zandrift.h"
#include "platform/math/math.h"

namespace {

// Scripts give constraint-force mixing in units of 1e-9.
constexpr float kCfmUnit = 1e-9f;

// The motors' stop ERP from 0 to 1 and their CFM not negative: the camera's
// body flies off otherwise.
CCamera::SSoftness ArgSoftness(CCheckedArgs& args, int erpArg) {
    const float erp = args.InRange(erpArg, 0, 1);
    return {erp, args.NonNegative(erpArg + 1) * kCfmUnit};
}

// The mode parameters place the camera's body and scale the forces on it:
// each is Bounded.
template <std::size_t N>
std::array<float, N> ArgNumbers(CCheckedArgs& args) {
    std::array<float, N> numbers{};
    for (std::size_t i = 0; i < N; ++i)
        numbers[i] = args.Bounded(static_cast<int>(i) + 1);
    return numbers;
}

// The joint of the argument when it is of the kind the camera drives with
// it; null when the table has no such joint (after the lookup box). A joint
// of another kind refuses the call.
dJointID MotorArg(CZandrift* app, CCheckedArgs& args, lua_State* L, int arg, odeext::JointKind kind,
                  const char* name) {
    const int index = ArgInt(L, arg);
    const dJointID joint = app->GetJoint(index);
    if (!joint || app->m_JointRecord[index].m_Kind == kind) return joint;
    char reason[96];
    FormatString(reason, sizeof reason, "joint %d (argument %d) is not %s", index, arg, name);
    args.Refuse(reason);
    return nullptr;
}

// mesh, frame, linear motor, angular motor.
int CameraSetPhysicObjectAndJoints(lua_State* L) {
    CZandrift* app = CheckArgs(L, 4);
    CPhysicObject* object = app->GetObjectArg(L, 1);
    CCheckedArgs args(L);
    const dJointID linear = MotorArg(app, args, L, 3, odeext::JointKind::LinearMotor, "a linear motor");
    const dJointID angular = MotorArg(app, args, L, 4, odeext::JointKind::AngularMotor, "an angular motor");
    if (!object || !args.Ok()) return NoResult(L);
    app->m_Camera.SetPhysicObjectAndJoints(object, linear, angular);
    return NoResult(L);
}

// F1 .. F11, three (ERP, CFM) pairs, the camera-state threshold.
int CameraSetFollowParameters(lua_State* L) {
    CZandrift* app = CheckArgs(L, 18);
    CCheckedArgs args(L);
    const std::array<float, 11> numbers = ArgNumbers<11>(args);
    const CCamera::SSoftness axis1 = ArgSoftness(args, 12);
    const CCamera::SSoftness axes23 = ArgSoftness(args, 14);
    const CCamera::SSoftness linear = ArgSoftness(args, 16);
    const float threshold = args.Finite(18);
    if (args.Ok()) app->m_Camera.SetFollowParameters(numbers, axis1, axes23, linear, threshold);
    return NoResult(L);
}

// M1 .. M4, two (ERP, CFM) pairs.
int CameraSetManualParameters(lua_State* L) {
    CZandrift* app = CheckArgs(L, 8);
    CCheckedArgs args(L);
    const std::array<float, 4> numbers = ArgNumbers<4>(args);
    const CCamera::SSoftness angular = ArgSoftness(args, 5);
    const CCamera::SSoftness linear = ArgSoftness(args, 7);
    if (args.Ok()) app->m_Camera.SetManualParameters(numbers, angular, linear);
    return NoResult(L);
}

int CameraSetTowerParameters(lua_State* L) {
    CZandrift* app = CheckArgs(L, 2);
    CCheckedArgs args(L);
    const CCamera::SSoftness angular = ArgSoftness(args, 1);
    if (args.Ok()) app->m_Camera.SetTowerParameters(angular);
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
    CCheckedArgs args(L);
    math::Vec3 eye = args.Vector(1);
    const math::Vec3 at = args.Vector(4);
    if (!args.Ok()) return NoResult(L);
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
    CCheckedArgs args(L);
    const math::Vec3 offset = args.Vector(2);
    if (!args.Ok()) return NoResult(L);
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
