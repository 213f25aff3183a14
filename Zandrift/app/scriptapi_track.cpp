// The `zd` functions that create the track and its terrain, choose the gate
// meshes of the waypoint table, and place meshes on the track.
#include <lua.hpp>

#include <algorithm>

#include "Zandrift/app/scriptapi.h"
#include "Zandrift/app/zandrift.h"
#include "platform/math/math.h"

namespace {

// Creates the track of a kind and hands it the application's device.
CDirtBike& CreateTrack(CZandrift* app, int kind) {
    app->m_DirtBike.Create(app, kind);
    app->m_DirtBike.SetDevice(app->m_pd3dDevice);
    return app->m_DirtBike;
}

int DirtBikeCreate(lua_State* L) {
    CZandrift* app = CheckArgs(L, 1);
    CreateTrack(app, ArgInt(L, 1));
    return NoResult(L);
}

int DirtBikeEnableClose(lua_State* L) {
    CZandrift* app = CheckArgs(L, 1);
    app->m_DirtBike.m_bCloseLoop = ArgInt(L, 1);
    return NoResult(L);
}

int TerrainCreateDB(lua_State* L) {
    CZandrift* app = CheckArgs(L, 1);
    const char* fileName = luaL_checkstring(L, 1);
    CreateTrack(app, CDirtBike::kKindGates).Serialize(fileName, 0, 1);
    return NoResult(L);
}

int TerrainCreateFlat(lua_State* L) {
    CZandrift* app = CheckArgs(L, 0);
    CreateTrack(app, CDirtBike::kKindGates).CreateFlat();
    return NoResult(L);
}

// Any number of mesh indices, each handed to the waypoint table in order; a
// mesh that does not exist is reported and skipped.
int GateSetGates(lua_State* L) {
    CZandrift* app = CZandrift::FromLua(L);
    const int count = lua_gettop(L);
    for (int i = 1; i <= count; ++i) {
        CMesh* mesh = app->GetMesh(ArgInt(L, i));
        if (!mesh) {
            app->NotFoundBox("pMesh", __LINE__);
            continue;
        }
        app->m_WayPoints.SetGates(mesh);
    }
    return NoResult(L);
}

math::Vec3 Origin(const math::Matrix& m) {
    return {m[3][0], m[3][1], m[3][2]};
}

// Turns the frame about the vertical so that it faces the point; a point
// straight above or below leaves it as it is.
void FaceHorizontally(math::Matrix& frame, const math::Vec3& point) {
    math::Vec3 d = point - Origin(frame);
    d.z = 0;
    const float length = math::Vec3Length(d);
    if (!(length > 0)) return;
    d = d / length;
    const math::Vec3 axes[3] = {{d.y, -d.x, 0}, d, {0, 0, 1}};
    for (int row = 0; row < 3; ++row) {
        frame[row][0] = axes[row].x;
        frame[row][1] = axes[row].y;
        frame[row][2] = axes[row].z;
        frame[row][3] = 0;
    }
}

// mesh, waypoint, height[, face start]: the mesh at the waypoint's frame,
// lifted by the height above the ground there, optionally turned to face
// waypoint 0.
int MeshSetTransformDB(lua_State* L) {
    CZandrift* app = CheckArgs(L, 3, 4);
    CMesh* mesh = app->GetMesh(ArgInt(L, 1));
    const int waypoint = ArgInt(L, 2);
    const float height = ArgFloat(L, 3);
    const bool faceStart = lua_gettop(L) == 4 && ArgInt(L, 4) != 0;
    if (!mesh) return NoResult(L);
    math::Matrix frame;
    app->m_WayPoints.GetWayPointTransform(&frame, waypoint, 0);
    CDirtBike& track = app->m_DirtBike;
    float z = frame[3][2];
    if (track.HasTerrain())
        z = std::max(track.GetHeight(frame[3][0], frame[3][1]) - app->m_Camera.GetTerrainClearance(),
                     -track.m_fHeightRange);
    if (faceStart) {
        math::Matrix start;
        app->m_WayPoints.GetWayPointTransform(&start, 0, 0);
        FaceHorizontally(frame, Origin(start));
    }
    frame[3][2] = z + height;
    mesh->SetTransform(frame);
    return NoResult(L);
}

constexpr luaL_Reg kTrackFunctions[] = {
    {"DirtBikeCreate", DirtBikeCreate},   {"DirtBikeEnableClose", DirtBikeEnableClose},
    {"TerrainCreateDB", TerrainCreateDB}, {"TerrainCreateFlat", TerrainCreateFlat},
    {"GateSetGates", GateSetGates},       {"MeshSetTransformDB", MeshSetTransformDB},
};

}  // namespace

lua_CFunction FindTrackScriptFunction(const char* name) {
    for (const luaL_Reg& entry : kTrackFunctions)
        if (std::string_view(entry.name) == name) return entry.func;
    return nullptr;
}
