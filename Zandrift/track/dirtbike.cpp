// The track object: creation, reset and teardown, gate access, the track
// script, the meshes placed on the course, device objects, drawing, terrain
// queries and the texture helpers the track code shares.
#include "Zandrift/track/dirtbike.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Neural/diagnostics.h"
#include "Zandrift/app/progress.h"
#include "Zandrift/app/scriptapi.h"
#include "Zandrift/app/zandrift.h"
#include "Zandrift/track/trackcolor.h"
#include "Zandrift/track/trackfile.h"
#include "platform/core/messages.h"
#include "platform/gfx/texturefile.h"

const char* const kDefaultTrackScript =
    "--default lighting\r\n"
    "zd.AmbientLightSetColor(0.5,0.5,0.5,\t0.5,0.5,0.5,\t0.95,0.95,0.95)\r\n"
    "zd.DirectionalLightSetColor(1.2,1.2,1.2)\r\n"
    "zd.DirectionalLightSetDirection(1,2,-1)";

namespace {

constexpr char kSourceName[] = "dirtbike";

// Gate height profiles: 30 rows of 28 samples, in units of 1/50.
constexpr float kProfileTable[kProfileRows][kProfileSamples] = {
    {},
    {0,    1.3,  3.3,  6,    9.5, 14,   19,   23.8, 28.3, 33,  37.8, 41.8, 44.5, 45.8,
     45.8, 44.5, 41.8, 37.8, 33,  28.3, 23.8, 19,   14,   9.5, 6,    3.3,  1.3,  0},
    {0,  0.3,  1.5,  4,  7.5, 12.3, 18.8, 27, 35.3, 41.3, 44.3, 45.3, 45.8, 45.8,
     45, 43.8, 41.8, 39, 36,  33,   30,   27, 24.3, 21.8, 19,   16,   13,   10},
    {0,  1.3,  4,    8.8, 15.3, 24,   33.3, 40.3, 44.3, 45.8, 46,  46,  46, 46,
     45, 42.3, 38.8, 35,  31.3, 27.8, 24.3, 20.8, 17,   13.3, 9.8, 6.3, 3,  0},
    {0,    0.3,  1,    2,    2.8,  3.5,  5,    6.8,  8.3,  10,   12,   14, 16,   18.3,
     20.8, 23.3, 25.8, 28.3, 30.8, 33.3, 35.8, 38.3, 40.8, 42.5, 43.3, 44, 44.8, 45},
    {0,  0.3,  0.8, 1.5, 2.8, 4,    5.3,  7.3, 9.8, 13, 18, 23.3, 27, 30,
     33, 35.8, 38,  40,  42,  43.8, 44.8, 45,  45,  45, 45, 45,   45, 45},
    {0,    0.3, 0.8,  1.3, 1.8, 2.3,  3,  4,  5,    6.3,  7.8,  9,    10, 11.5,
     13.8, 16,  18.3, 21,  24,  27.3, 31, 35, 38.8, 41.8, 43.8, 44.8, 45, 45},
    {0,   0,   0.3, 0.8, 1,    1.3, 1.8,  2.3,  2.8,  3,  3.3,  4,  5,  6.3,
     7.8, 9.3, 11,  13,  15.5, 19,  23.5, 29.5, 35.8, 40, 42.5, 44, 45, 46},
    {0,   0,   0,   0.3,  0.8,  1,  1,    1.3,  1.8,  2.3,  3,  3.8, 4.3, 5,
     6.3, 7.8, 9.3, 10.8, 12.3, 14, 16.3, 18.8, 21.3, 24.5, 29, 34,  39,  44},
    {0,    4.3,  9.3,  14.8, 19.8, 23.5, 26.3, 28.8, 31, 33, 34.8, 36.3, 37.8, 39.3,
     40.8, 41.8, 42.3, 42.8, 43.3, 43.8, 44.3, 44.8, 45, 45, 45,   45,   45,   45},
    {0,   0, 0.3, 0.8,  1,    1.3,  1.8, 2,  2.3,  3,  4,    4.8,  5.3,  6,
     7.3, 9, 11,  13.3, 15.8, 18.3, 21,  24, 27.3, 31, 35.5, 40.3, 43.8, 46},
    {0,    0.3, 1.3,  2.8,  4.3, 6,  8,    10.3, 12.8, 15, 17.3, 19.8, 22, 24.3,
     26.8, 29,  31.3, 33.8, 36,  38, 40.3, 42.5, 44,   45, 45.8, 46,   46, 46},
    {0,    0,  0.3,  0.8,  1,    1.3, 2,  3,    4,    5,    6.3,  8,    10.3, 13,
     16.5, 21, 25.8, 30.3, 34.3, 37,  39, 40.8, 42.3, 43.8, 44.8, 45.3, 45.8, 46},
    {0,    1,  2.5, 5,  8.5,  12.8, 18.3, 25.8, 33.3, 38.8, 42.3, 44,  45, 45.8,
     45.8, 45, 44,  42, 38.3, 32.8, 25.3, 17.8, 12.3, 8.3,  5,    2.5, 1,  0},
    {0,    1.3, 3,  5.3,  8.3,  12.5, 18, 24, 30,   35.8, 40.5, 43.8, 45.5, 45.5,
     43.5, 40,  36, 32.3, 28.8, 25,   21, 17, 13.3, 9.8,  6.5,  3.8,  1.5,  0},
    {0,    0,  0.3,  0.8,  1,    1.3, 2,  2.8, 3.5, 5,    7.3,  10,   13,   16.3,
     19.8, 23, 26.3, 29.8, 32.8, 35,  37, 39,  41,  42.8, 43.8, 44.3, 44.8, 45},
    {},
    {},
    {},
    {},
    {0,   2.9, 8.9,  18.5, 29.7, 39.2, 44.3, 45.2, 42,   34.4, 23.9, 13.5, 5.4, 1.1,
     0.9, 5,   12.9, 23.5, 34.3, 41.8, 45,   44.4, 39.6, 30.3, 19,   9.3,  3,   0},
    {0,    0.5,  2.1,  5,    8.7,  13.2, 18.3, 24.3, 30.9, 36.6, 40.5, 43.1, 44.8, 45.9,
     45.9, 44.8, 43.2, 40.7, 36.3, 30.8, 24.9, 18.9, 13.4, 8.7,  5,    2.1,  0.5,  0},
    {0,    0,    0.2,  0.6,  1.5, 2.9,  4.4,  6,    8,    10.2, 12.6, 15.2, 17.9, 20.7,
     23.9, 27.2, 30.5, 33.5, 36,  38.3, 40.2, 41.8, 43.1, 44,   44.9, 45.6, 46.1, 46.2},
    {0,     -0.2,  -0.6,  -1.4,  -2.3, -3.2,  -4.2,  -5.6,  -7.5,  -10.1, -12.8, -15.6, -18.8, -22.1,
     -25.2, -28.2, -31.1, -33.6, -36,  -38.3, -40.2, -41.8, -43.3, -44.7, -45.6, -46.1, -46.2, -46.2},
    {0,    0,    0.2,  0.6,  1.2,  1.8,  2.6,  3.6,  4.8,  6.2,  7.7,  9.1,  10.6, 12.3,
     14.3, 16.4, 18.5, 20.6, 22.8, 25.2, 27.8, 30.5, 33.2, 35.8, 38.6, 41.4, 44.4, 47.4},
    {0,    3,    6,    9,    11.9, 14.6, 17.3, 19.8, 22.2, 24.5, 26.4, 28.2, 30, 31.7,
     32.8, 33.8, 34.7, 35.6, 36.5, 37.3, 38.3, 39,   39.6, 40.2, 40.7, 40.8, 41, 41.4},
    {0,    -0.5,  -0.6,  -0.8,  -1.2,  -1.8,  -2.4,  -3.2,  -4.1,  -4.8,  -5.6,  -6.5,  -7.4,  -8.4,
     -9.8, -11.4, -13.1, -14.7, -16.8, -19.1, -21.3, -23.9, -26.6, -29.3, -32.1, -35.3, -38.4, -41.4},
    {0,     -2.8,  -5.7,  -8.7,  -11.6, -14.3, -17,   -19.7, -22.2, -24.6, -26.9, -28.8, -30.6, -32.6,
     -34.7, -36.6, -38.3, -39.8, -41.3, -42.6, -43.8, -44.9, -45.6, -46.2, -46.8, -47.3, -47.4, -47.4},
    {0,    3.9,  8.4,  12.8, 16.5, 19.8, 22.5, 24.8, 26.6, 27.9, 29,   30,  30.9, 31.2,
     31.2, 31.1, 30.6, 29.7, 28.2, 26.7, 25.2, 23,   20.1, 16.7, 12.8, 8.9, 4.5,  -0.6},
    {0,    7.2,  19.7, 34.3, 43,  43.2, 34.8, 20.1, 7.4,  2.4,  6.3,  18.5, 33.3, 42.6,
     43.7, 35.8, 21.3, 8.3,  2.6, 5.7,  17.4, 32.4, 42.3, 43.7, 35.8, 21.3, 8.3,  0},
};

constexpr float kProfileUnit = 0.02f;

const math::Vec4 kDefaultRoadColor{223 / 255.0f, 208 / 255.0f, 181 / 255.0f, 1};
const math::Vec4 kDefaultGateLineColor{1, 1, 1, 1};
const math::Vec4 kDefaultGroundColor{181 / 255.0f, 150 / 255.0f, 95 / 255.0f, 1};

constexpr int kTrackBatchSize = 10000;
// Physic objects of gate meshes fit by minimum and maximum, pad, and write
// the mesh's extent (the posts of a gate); scene meshes do not need it.
constexpr std::uint32_t kGateObjectFlags = 0x61;
constexpr std::uint32_t kSceneObjectFlags = 0x21;
constexpr float kSkyPriority = 2.5f;
// The names under which the sky mesh's material textures are cached.
constexpr char kSkyCacheName0[] = "models/sky/textures/sky41.png";
constexpr char kSkyCacheName1[] = "models/sky/textures/sky40.png";

// The globals a track script may use besides the game's `zd` table. The
// tables among them are copied, so a script cannot change them for the
// game's own scripts.
constexpr const char* kSafeGlobals[] = {"assert", "error",  "ipairs", "next",     "pairs",
                                        "pcall",  "print",  "select", "tonumber", "tostring",
                                        "type",   "unpack", "xpcall", "_VERSION"};
constexpr const char* kSafeTables[] = {"zd", "string", "table", "math"};
// Game functions a track script does not get: those that write files, end
// or reload the scene, or create, load or change the track while it is
// being built.
constexpr const char* kTrackScriptDenied[] = {"Exit",
                                              "Recreate",
                                              "DirtBikeCreate",
                                              "TerrainCreateDB",
                                              "TerrainCreateFlat",
                                              "ButtonRecordStartRecording",
                                              "PhysicRecordStartRecording",
                                              "PhysicRecordStartPlayingAndMakeVideo",
                                              "BikeSaveTrainingSet",
                                              "ComputerBikeGenerateFromTrainingSet",
                                              "ComputerBikeGenerateAIFile",
                                              "GACreate",
                                              "GAOptimizeForTracks"};

// Pushes a shallow copy of the table at `index`.
void PushTableCopy(lua_State* L, int index) {
    index = index < 0 ? lua_gettop(L) + index + 1 : index;
    lua_newtable(L);
    lua_pushnil(L);
    while (lua_next(L, index)) {
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_settable(L, -4);
    }
}

// Pushes the environment a track script runs in: the safe base functions,
// copies of the safe libraries and of `zd` (without the denied functions),
// and nothing that reaches files, processes, modules or the loader.
void PushTrackEnvironment(lua_State* L) {
    lua_newtable(L);
    for (const char* name : kSafeGlobals) {
        lua_getglobal(L, name);
        lua_setfield(L, -2, name);
    }
    for (const char* name : kSafeTables) {
        lua_getglobal(L, name);
        if (lua_istable(L, -1))
            PushTableCopy(L, -1);
        else
            lua_pushnil(L);
        lua_setfield(L, -3, name);
        lua_pop(L, 1);
    }
    lua_getfield(L, -1, "zd");
    if (lua_istable(L, -1)) {
        for (const char* name : kTrackScriptDenied) {
            lua_pushnil(L);
            lua_setfield(L, -2, name);
        }
    }
    lua_pop(L, 1);
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "_G");
}

// Runs a chunk in its own restricted environment, as a script run of the
// application (bounded in instructions); the Lua status. On failure the
// error message is left on top of the stack.
int RunRestricted(CZandrift& app, const std::string& text) {
    lua_State* L = app.GetLua();
    const CZandrift::CScriptRun run(app);
    int status = luaL_loadbuffer(L, text.data(), text.size(), text.c_str());
    if (status != 0) return status;
    PushTrackEnvironment(L);
    lua_setfenv(L, -2);
    return lua_pcall(L, 0, 0, 0);
}

// Selects the first selected mesh of a list (the first one when none is).
void FindSelectedIn(const std::vector<CMesh*>& list, int& cursor) {
    if (list.empty()) {
        cursor = -1;
        return;
    }
    const auto found = std::find_if(
        list.begin(), list.end(), [](const CMesh* m) { return (m->flags & CDirtBike::kMeshSelected) != 0; });
    cursor = found == list.end() ? 0 : static_cast<int>(found - list.begin());
}

void SetMeshFlag(CMesh& mesh, std::uint32_t flag, bool on) {
    mesh.flags = on ? (mesh.flags | flag) : (mesh.flags & ~flag);
}

}  // namespace

void ShowTrackFileNotFound(const std::string& file, int line) {
    char text[1024];
    FormatString(text, sizeof text, "File %s not found (%s: %d).\n", file.c_str(), kSourceName, line);
    DebugTrace("%s", text);
    platform::ShowMessage("Error", text);
}

// ---- Construction ---------------------------------------------------------------------

CDirtBike::CDirtBike() = default;

CDirtBike::~CDirtBike() {
    Destroy();
    RemoveProgressBars(this);
}

// ---- Lifecycle --------------------------------------------------------------------------

void CDirtBike::Create(CZandrift* app, int trackKind) {
    // A second creation releases what the first one made before starting over.
    if (m_bCreated) {
        Reset();
        Destroy();
    }
    m_pApp = app;
    m_nTrackKind = trackKind;
    m_pTrackVB.reset();
    m_pTrackIB.reset();
    m_TrackFileName.clear();
    m_ShortName.clear();
    m_SideFilePath.clear();
    m_SideFileKey = {};
    m_LastLoadedName.clear();
    m_pSkyMesh = nullptr;
    Reset();

    SGate gate;
    gate.m_BuildFrame = m_StartTransform;
    gate.m_nFlags |= SGate::kSelected;
    m_Gates.push_back(gate);
    m_nCurrentGate = static_cast<int>(m_Gates.size()) - 1;
    m_bCreated = 1;

    // The ground plane under the track: disabled, so it never collides;
    // the trace moves it to the start height.
    m_GroundPlane = dCreatePlane(app ? app->m_Physic.GetSpace() : nullptr, 0, 0, 1, 0);
    dGeomSetData(m_GroundPlane, nullptr);
    dGeomDisable(m_GroundPlane);
}

void CDirtBike::Reset() {
    m_fTerrainSide = 51200;
    m_nGridSize = 512;
    m_fHeightRange = 1.0f;
    m_nTerrainMode = 0;
    m_nImageSizeMode = 0;

    m_TrackVertices.assign(kTrackBatchSize, STrackVertex{});
    m_TrackIndices.assign(kTrackBatchSize, 0);
    m_nVertexPos = 0;
    m_nIndexPos = 0;
    m_nTriangles = 0;

    m_StartTransform = math::Matrix{};
    m_StartTransform[3][0] = m_fTerrainSide / 2;
    m_StartTransform[3][1] = m_fTerrainSide / 2;
    m_BoxMin = {1e10f, 1e10f, 1e10f};
    m_BoxMax = {-1e10f, -1e10f, -1e10f};
    m_CurrentTransform = m_StartTransform;
    m_GateTransform = m_StartTransform;

    m_fStartHeight = -100;
    m_fHeightScale = 1000;
    m_RoadColor = kDefaultRoadColor;
    m_GateLineColor = kDefaultGateLineColor;
    m_GroundColor = kDefaultGroundColor;

    m_SkyMeshName = "models/sky/sky.x";
    m_GateMeshName = "models/gates/gatelarge.x";
    m_SkyTextureName[0] = "models/sky/textures/sky00.jpg";
    m_SkyTextureName[1] = "models/sky/textures/sky01.jpg";
    m_DetailTextureName = "textures/detail.jpg";
    m_ColorTextureName.clear();
    m_TrackHeightImageName.clear();
    m_GroundTextureName.clear();
    m_PerimeterHeightImageName.clear();

    DeleteGateObjects(1);
    DeleteSceneObjects(1);
    m_nCurrentGateObject = -1;
    m_nCurrentSceneObject = -1;

    m_bCenterTrack = 0;
    m_bFlat = 0;
    SetScript(kDefaultTrackScript);
    DeleteSky();

    ReleaseTerrainData();
    m_bTerrainDataPresent = 0;
    m_UniqueIDs.fill(0);

    if (m_Terrain.IsCreated()) {
        m_Terrain.InvalidateDeviceObjects();
        m_Terrain.DeleteDeviceObjects();
        DestroyCollisionGeom();
        m_Terrain.Destroy();
    }
    m_bLoadGraphics = 1;
    m_nShadowMode = 0;
    m_fTerrainMismatch = 0;
}

void CDirtBike::Destroy() {
    if (!m_bCreated) return;
    RemoveProgressBars(this);
    if (m_Terrain.IsCreated()) m_Terrain.Destroy();
    DestroyCollisionGeom();
    if (m_GroundPlane) dGeomDestroy(m_GroundPlane);
    m_GroundPlane = nullptr;
    m_TrackVertices.clear();
    m_TrackIndices.clear();
    m_pTrackVB.reset();
    m_pTrackIB.reset();
    m_WayPointList.Clear();
    // The meshes stay in the application's table, which frees them.
    m_GateObjects.clear();
    m_SceneObjects.clear();
    m_nCurrentGateObject = -1;
    m_nCurrentSceneObject = -1;
    m_pSkyMesh = nullptr;
    m_Gates.clear();
    m_nCurrentGate = -1;
    m_Script.clear();
    m_bCreated = 0;
}

// ---- Gates --------------------------------------------------------------------------------

SGate& CDirtBike::GetGate(int i) {
    if (m_Gates.empty()) return m_NoGate = SGate{};
    return m_Gates[WrapIndex(i, GetNumGates())];
}

const math::Matrix& CDirtBike::GetGateTransform(int i) {
    m_GateTransform = m_Gates.empty() ? m_StartTransform : GetGate(i).m_BuildFrame;
    return m_GateTransform;
}

float CDirtBike::GetGateWidth(int i) {
    return static_cast<float>(GetGate(i).m_nWidth);
}

CMesh* CDirtBike::GetGateObject(int i) const {
    if (m_GateObjects.empty()) return nullptr;
    return m_GateObjects[WrapIndex(i, GetNumGateObjects())];
}

float CDirtBike::GetProfileHeight(int kind, int sample) {
    sample = std::clamp(sample, 0, kProfileSamples - 1);
    if (kind == SGate::kLinearRamp) return static_cast<float>(sample) / (kProfileSamples - 1);
    if (kind < 1 || kind > SGate::kMaxProfileKind) return 0;
    return kProfileTable[kind][sample] * kProfileUnit;
}

// ---- Track script ---------------------------------------------------------------------

void CDirtBike::SetScript(const std::string& text) {
    m_Script = text;
}

void CDirtBike::RunTrackScript() {
    lua_State* L = m_pApp ? m_pApp->GetLua() : nullptr;
    if (!L) return;
    const int top = lua_gettop(L);
    const int status = RunRestricted(*m_pApp, m_Script);
    if (status != 0) {
        m_pApp->ReportLuaError(status, m_Script.c_str());
        lua_settop(L, top);
        RunRestricted(*m_pApp, kDefaultTrackScript);
    }
    lua_settop(L, top);
}

// ---- Meshes on the course ---------------------------------------------------------------

void CDirtBike::DeleteSky() {
    if (m_pSkyMesh && m_pApp) m_pApp->DeleteMesh(m_pSkyMesh);
    m_pSkyMesh = nullptr;
}

void CDirtBike::CreateSky() {
    DeleteSky();
    if (!m_bLoadGraphics || m_SkyTextureName[0].empty() || !m_pApp) return;
    if (m_SkyTextureName[1].empty()) return;
    // The sky mesh names its two textures by fixed names; the track's own
    // sky textures are cached under them while the mesh loads.
    const gfx::TexturePtr texture0 = m_pApp->CreateTextureFromFile(m_SkyTextureName[0]);
    const gfx::TexturePtr texture1 = m_pApp->CreateTextureFromFile(m_SkyTextureName[1]);
    m_pApp->CacheTexture(kSkyCacheName0, texture0);
    m_pApp->CacheTexture(kSkyCacheName1, texture1);
    m_pSkyMesh = m_pApp->GetMesh(m_pApp->CreateMesh(m_SkyMeshName.c_str()));
    if (m_pSkyMesh) {
        SetMeshFlag(*m_pSkyMesh, kMeshSky, true);
        SetMeshFlag(*m_pSkyMesh, kMeshPhysics, false);
        m_pSkyMesh->SetPriority(kSkyPriority);
    }
    if (texture0) m_pApp->ReleaseCachedTexture(texture0);
    if (texture1) m_pApp->ReleaseCachedTexture(texture1);
}

CMesh* CDirtBike::LoadCourseMesh(CMesh* source, const std::string& fileName, const math::Matrix* transform) {
    CMesh* mesh = nullptr;
    if (source)
        mesh = m_pApp->GetMesh(m_pApp->CloneMesh(source));
    else if (!fileName.empty())
        mesh = m_pApp->GetMesh(m_pApp->CreateMesh(fileName.c_str()));
    if (!mesh) return nullptr;
    if (transform)
        mesh->SetTransform(*transform);
    else
        mesh->SetTransform(source ? source->GetTransform() : GetGateTransform(0));
    return mesh;
}

void CDirtBike::AttachStaticObjects(CMesh* mesh, std::uint32_t objectFlags) {
    SFrameObjectContext context{mesh, kShapeTriMesh, objectFlags, m_pApp};
    mesh->ForAllFrames(FrameCreateObject, &context);
    mesh->ForAllFrames(FrameDisableDynamic, nullptr);
    mesh->UpdateFrameMatrices(0);
    mesh->CreatePhysicObjects();
    SetMeshFlag(*mesh, kMeshPhysics, true);
}

void CDirtBike::InsertAfterCursor(std::vector<CMesh*>& list, int& cursor, CMesh* mesh) {
    const int at = cursor < 0 ? 0 : std::min(cursor + 1, static_cast<int>(list.size()));
    list.insert(list.begin() + at, mesh);
    cursor = at;
}

void CDirtBike::AddGateObject(CMesh* source, const math::Matrix* transform, int withPhysics) {
    if (!m_bLoadGraphics || !m_pApp) return;
    CMesh* mesh = LoadCourseMesh(source, source ? std::string() : m_GateMeshName, transform);
    if (!mesh) return;
    SetMeshFlag(*mesh, kMeshGate, true);
    if (m_nTrackKind == kKindImages) SetMeshFlag(*mesh, kMeshTrackObject, true);
    InsertAfterCursor(m_GateObjects, m_nCurrentGateObject, mesh);
    if (!withPhysics) {
        // Kept for the course's order, but not drawn.
        SetMeshFlag(*mesh, kMeshRender, false);
        return;
    }
    AttachStaticObjects(mesh, kGateObjectFlags);
    SetMeshFlag(*mesh, kMeshSelected, false);
}

void CDirtBike::AddSceneObject(CMesh* source, const math::Matrix* transform, const std::string& fileName,
                               std::uint32_t flags, float priority) {
    if (!m_bLoadGraphics || !m_pApp) return;
    CMesh* mesh = LoadCourseMesh(source, fileName, transform);
    if (!mesh) return;
    if (source) {
        mesh->SetPriority(source->GetPriority());
        mesh->flags |= source->flags;
    } else {
        mesh->SetPriority(priority);
        mesh->flags |= flags;
    }
    SetMeshFlag(*mesh, kMeshTrackObject, true);
    AttachStaticObjects(mesh, kSceneObjectFlags);
    if (mesh->flags & trackfile::kSceneGroupPassable) {
        int off = 0;
        mesh->ForAllFrames(FrameEnableCollision, &off);
    }
    InsertAfterCursor(m_SceneObjects, m_nCurrentSceneObject, mesh);
    SetMeshFlag(*m_SceneObjects[m_nCurrentSceneObject], kMeshSelected, false);
}

void CDirtBike::DeleteMeshes(std::vector<CMesh*>& list, int all) {
    std::erase_if(list, [&](CMesh* mesh) {
        if (!all && !(mesh->flags & kMeshSelected)) return false;
        if (m_pApp) m_pApp->DeleteMesh(mesh);
        return true;
    });
}

void CDirtBike::DeleteGateObjects(int all) {
    DeleteMeshes(m_GateObjects, all);
    FindSelectedGateObject();
}

void CDirtBike::DeleteSceneObjects(int all) {
    DeleteMeshes(m_SceneObjects, all);
    FindSelectedSceneObject();
}

void CDirtBike::FindSelectedGateObject() {
    FindSelectedIn(m_GateObjects, m_nCurrentGateObject);
}

void CDirtBike::FindSelectedSceneObject() {
    FindSelectedIn(m_SceneObjects, m_nCurrentSceneObject);
}

void CDirtBike::RebuildGateObjects() {
    // Rebuilt in the list's own order: the order is the course.
    std::vector<math::Matrix> matrices;
    for (const CMesh* mesh : m_GateObjects)
        matrices.push_back(mesh->GetTransform());
    DeleteGateObjects(1);
    for (const math::Matrix& matrix : matrices)
        AddGateObject(nullptr, &matrix, 1);
}

// ---- Device and drawing -------------------------------------------------------------------

int CDirtBike::SetDevice(gfx::Device* device) {
    m_pd3dDevice = device;
    if (m_Terrain.IsCreated()) m_Terrain.InitDeviceObjects(device);
    return 0;
}

int CDirtBike::SetDevicePointer(gfx::Device* device) {
    m_pd3dDevice = device;
    return 0;
}

void CDirtBike::ForEachCourseMesh(const std::function<void(CMesh&)>& action) {
    for (CMesh* mesh : m_GateObjects)
        action(*mesh);
    for (CMesh* mesh : m_SceneObjects)
        action(*mesh);
}

void CDirtBike::RestoreDeviceObjects(int withTerrain) {
    if (m_Terrain.IsCreated() && withTerrain) m_Terrain.RestoreDeviceObjects();
    if (m_pd3dDevice && !m_TrackVertices.empty() && !m_TrackIndices.empty() && !m_pTrackVB && !m_pTrackIB) {
        constexpr std::uint32_t usage = gfx::Usage::Dynamic | gfx::Usage::WriteOnly;
        m_pd3dDevice->CreateVertexBuffer(static_cast<int>(sizeof(STrackVertex) * m_TrackVertices.size()),
                                         usage, gfx::FVF::XYZ | gfx::FVF::Normal | gfx::FVF::Diffuse,
                                         gfx::Pool::Default, &m_pTrackVB);
        m_pd3dDevice->CreateIndexBuffer(static_cast<int>(sizeof(std::uint16_t) * m_TrackIndices.size()),
                                        usage, gfx::Format::Index16, gfx::Pool::Default, &m_pTrackIB);
    }
    ForEachCourseMesh([](CMesh& mesh) { mesh.RestoreDeviceObjects(); });
}

void CDirtBike::InvalidateDeviceObjects() {
    m_Terrain.InvalidateDeviceObjects();
    m_pTrackVB.reset();
    m_pTrackIB.reset();
    ForEachCourseMesh([](CMesh& mesh) { mesh.InvalidateDeviceObjects(); });
}

void CDirtBike::DeleteDeviceObjects() {
    // The terrain pair draws and answers heights from the cell grids freed
    // here, so it goes with them, and the collision geom with it: until the
    // next build the track has no terrain.
    if (m_Terrain.IsCreated()) {
        m_Terrain.DeleteDeviceObjects();
        m_Terrain.Destroy();
    }
    DestroyCollisionGeom();
    ReleaseTerrainData();
    m_bTerrainDataPresent = 0;
    ForEachCourseMesh([](CMesh& mesh) { mesh.Destroy(); });
    m_pd3dDevice = nullptr;
}

void CDirtBike::MarkGateMeshes(bool setShown) {
    for (CMesh* mesh : m_GateObjects)
        SetMeshFlag(*mesh, kMeshDrawn, setShown && (mesh->flags & kMeshShowWayPoints));
}

void CDirtBike::Render(int pass) {
    if (m_bFlat) return;
    if (!m_Terrain.IsCreated() && pass == 0) pass = 1;
    switch (pass) {
        case 0:
            m_Terrain.Render();
            if (m_nTrackKind == kKindImages) MarkGateMeshes(false);
            return;
        case 1:
            m_Terrain.Render();
            if (m_nTrackKind != kKindImages) return;
            MarkGateMeshes(true);
            DrawWayPoints();
            return;
        case 2:
            m_Terrain.RenderTrackOnly();
            if (m_pApp) m_pApp->SetDefaultRenderStates();
            if (m_nTrackKind == kKindGates) {
                DrawRibbon();
                return;
            }
            MarkGateMeshes(true);
            DrawWayPoints();
            return;
        default:
            return;
    }
}

void CDirtBike::DrawRibbon() {
    m_fRibbonAlpha = 1.0f;
    m_nRibbonAlpha = 255;
    m_RoadColor.w = m_GateLineColor.w = m_GroundColor.w = 1.0f;
    m_nBuildMode = 2;
    m_bGrowBox = 0;
    m_bCloseLoop = 0;
    BuildTerrain();
}

void CDirtBike::DrawWayPoints() {
    if (!m_pApp) return;
    m_pApp->SetDefaultRenderStates();
    gfx::Device* device = m_pApp->m_pd3dDevice;
    if (device) device->SetRenderState(gfx::RenderState::ZFunc, static_cast<std::uint32_t>(gfx::Cmp::Always));
    for (int i = 0; i + 1 < GetNumWayPoints(); ++i)
        m_pApp->m_Draw.DrawLine(GetWayPoint(i).m_Position, GetWayPoint(i + 1).m_Position, 0xFFFFFFFF);
    m_pApp->m_Draw.Flush();
    if (device)
        device->SetRenderState(gfx::RenderState::ZFunc, static_cast<std::uint32_t>(gfx::Cmp::LessEqual));
}

// ---- Terrain queries ----------------------------------------------------------------------

float CDirtBike::GetHeight(float x, float y) {
    // Without a terrain the ground is the level the course starts at.
    return m_Terrain.IsCreated() ? m_Terrain.GetHeight(x, y) : m_fStartHeight;
}

STerrainLight& CDirtBike::GetLightRecord(float x, float y) {
    std::vector<STerrainLight>& grid = m_Terrain.IsInTrack(x, y) ? m_TrackLights : m_PerimeterLights;
    const float cell = m_Terrain.GetCellSize();
    const float fx = std::floor(x / cell), fy = std::floor(y / cell);
    // Positions outside the int range (or NaN) have no record.
    constexpr float kLimit = 2147483520.0f;
    if (!(std::fabs(fx) < kLimit && std::fabs(fy) < kLimit)) return m_NoLight = STerrainLight{};
    const std::size_t index = static_cast<std::size_t>(static_cast<int>(fx) & m_nGridMask) +
                              (static_cast<std::size_t>(static_cast<int>(fy) & m_nGridMask) << m_nGridShift);
    if (index >= grid.size()) return m_NoLight = STerrainLight{};
    return grid[index];
}

float CDirtBike::GetLayerHeight(float x, float y) {
    return GetLightRecord(x, y).m_fLayer * m_fHeightScale;
}

// ---- Texture functions ------------------------------------------------------------------

// Without a device (a track loaded by a tool) no texture can be made; that
// is no fault of the file, so it is only logged.
bool CDirtBike::HasDeviceFor(const char* what) const {
    if (m_pd3dDevice) return true;
    DebugTrace("No device: no texture for %s.\n", what);
    return false;
}

gfx::Result CDirtBike::LoadTexture(const std::string& fileName, gfx::TexturePtr* texture, int width,
                                   int height) {
    texture->reset();
    if (fileName.empty()) return gfx::kOk;
    if (!HasDeviceFor(fileName.c_str())) return gfx::kFail;
    gfx::TextureLoadParams params;
    params.width = width > 0 ? width : gfx::kDefault;
    params.height = height > 0 ? height : gfx::kDefault;
    params.format = gfx::Format::A8R8G8B8;
    params.pool = gfx::Pool::Managed;
    std::string error;
    if (m_pd3dDevice && gfx::Succeeded(gfx::CreateTextureFromFileEx(*m_pd3dDevice, fileName, params, texture,
                                                                    nullptr, &error)))
        return gfx::kOk;
    if (!error.empty()) DebugTrace("Texture %s: %s\n", fileName.c_str(), error.c_str());
    texture->reset();
    ShowTrackFileNotFound(fileName, __LINE__);
    return gfx::kFail;
}

gfx::Result CDirtBike::CreateEmptyTexture(gfx::TexturePtr* texture, int width, int height) {
    texture->reset();
    if (!HasDeviceFor("an empty texture")) return gfx::kFail;
    if (gfx::Succeeded(m_pd3dDevice->CreateTexture(width, height, 0, 0, gfx::Format::A8R8G8B8,
                                                   gfx::Pool::Managed, texture)))
        return gfx::kOk;
    texture->reset();
    char text[256];
    FormatString(text, sizeof text, "Could not create empty texture (%d %d).\n", width, height);
    DebugTrace("%s", text);
    platform::ShowMessage("Error", text);
    return gfx::kFail;
}

void CDirtBike::FillTexture(gfx::Texture* texture, float red, float green, float blue, float alpha) {
    if (!texture) return;
    const std::uint32_t color = PackARGB(red, green, blue, alpha);
    for (int level = 0; level < texture->LevelCount(); ++level) {
        gfx::SurfaceDesc desc;
        gfx::LockedRect locked;
        if (gfx::Failed(texture->GetLevelDesc(level, &desc)) ||
            gfx::Failed(texture->LockRect(level, &locked, nullptr, 0)))
            continue;
        auto* bits = static_cast<std::uint8_t*>(locked.bits);
        for (int y = 0; y < desc.height; ++y) {
            auto* row =
                reinterpret_cast<std::uint32_t*>(bits + static_cast<std::ptrdiff_t>(y) * locked.pitch);
            std::fill(row, row + desc.width, color);
        }
        texture->UnlockRect(level);
    }
}
