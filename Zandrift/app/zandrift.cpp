#include "Zandrift/app/zandrift.h"

#include <sys/statvfs.h>

#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>

#include "Neural/diagnostics.h"
#include "Zandrift/app/lights.h"
#include "Zandrift/app/luaglobals.h"
#include "Zandrift/app/startup.h"
#include "Zandrift/frontend/configwriter.h"
#include "Zandrift/frontend/menus.h"
#include "platform/core/messages.h"
#include "platform/gfx/imagefile.h"
#include "platform/gfx/texturefile.h"
#include "platform/math/matrix.h"
#include "platform/math/vector.h"

CZandrift* g_pZandrift = nullptr;
// Created by the start-up; the bikes' engine sounds play through it.
std::unique_ptr<framework::SoundManager> g_pSoundManager;

namespace {

constexpr char kSourceName[] = "zandrift";
constexpr int kGrowStep = 2048;
constexpr int kComputerBikeGrowStep = 64;
// The registry key under which the application object is stored in its Lua
// state (the address of this variable is unique).
const char kRegistryKey = 0;

// Captions of the Lua statuses 2..6.
const char* LuaStatusCaption(int status) {
    static constexpr const char* kCaptions[] = {"LUA_ERRRUN", "LUA_ERRSYNTAX", "LUA_ERRMEM", "LUA_ERRERR",
                                                "LUA_ERRFILE"};
    return status >= 2 && status <= 6 ? kCaptions[status - 2] : "LUA Error";
}

// Instructions are counted in steps of this many while a run has allowance left.
constexpr int kInstructionCountStep = 1000;
constexpr int kScriptHookMask = LUA_MASKCALL | LUA_MASKRET | LUA_MASKLINE | LUA_MASKCOUNT;

void ScriptHook(lua_State* L, lua_Debug* ar) {
    CZandrift* app = CZandrift::FromLua(L);
    if (!app) return;
    if (ar->event == LUA_HOOKLINE) {
        app->m_LuaInclude.SetCurrentLine(ar->currentline);
        return;
    }
    if (ar->event != LUA_HOOKCOUNT || app->CountScriptInstructions(kInstructionCountStep)) return;
    // Used up: from now on every instruction fails, so the error also leaves
    // loops that catch it with pcall (the next instruction after the catch
    // fails again) and the run ends.
    lua_sethook(L, ScriptHook, kScriptHookMask, 1);
    // Lua's own formatting knows no 64-bit integers.
    char text[160];
    FormatString(text, sizeof text,
                 "the script ran more than %lld instructions without returning; it was stopped",
                 app->GetScriptInstructionLimit());
    luaL_error(L, "%s", text);
}

int ScriptPanic(lua_State* L) {
    const char* message = lua_tostring(L, -1);
    DebugTrace("PANIC: %s\n", message ? message : "");
    platform::ShowMessage("PANIC", message ? message : "");
    return 0;
}

// The script runners hand a failed chunk's message to _ALERT; the
// application keeps it for its error box.
int ScriptAlert(lua_State* L) {
    if (CZandrift* app = CZandrift::FromLua(L)) {
        const char* message = lua_tostring(L, 1);
        app->m_szLastLuaError = message ? message : "(error object is not a string)";
    }
    return 0;
}

// Restores the Lua stack top when a scope ends, so no script call leaves
// values behind, whatever happened inside it.
class StackGuard {
public:
    explicit StackGuard(lua_State* L) : m_L(L), m_top(L ? lua_gettop(L) : 0) {}
    ~StackGuard() {
        if (m_L) lua_settop(m_L, m_top);
    }
    StackGuard(const StackGuard&) = delete;
    StackGuard& operator=(const StackGuard&) = delete;

private:
    lua_State* m_L;
    int m_top;
};

}  // namespace

double CFrameworkLink::GetAbsoluteTime() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// ---- Construction ------------------------------------------------------------------------

CZandrift::CZandrift() {
    m_pLua = luaL_newstate();
    luaL_openlibs(m_pLua);
    lua_atpanic(m_pLua, ScriptPanic);
    lua_pushlightuserdata(m_pLua, const_cast<char*>(&kRegistryKey));
    lua_pushlightuserdata(m_pLua, this);
    lua_settable(m_pLua, LUA_REGISTRYINDEX);
    RegisterScriptApi(m_pLua);
    RegisterSettingsFunctions(m_pLua);
    lua_register(m_pLua, "_ALERT", ScriptAlert);
    g_pZandrift = this;
    lua_sethook(m_pLua, ScriptHook, kScriptHookMask, kInstructionCountStep);
    m_Light.type = gfx::LightType::Directional;
}

CZandrift::~CZandrift() {
    // The tables own their meshes, objects and bikes even when they were
    // added before InitApp, so they are released whether or not the scene
    // was ever initialised.
    ReleaseScene(1);
    if (m_pLua) {
        lua_sethook(m_pLua, nullptr, 0, 0);
        lua_close(m_pLua);
        m_pLua = nullptr;
    }
    if (g_pZandrift == this) g_pZandrift = nullptr;
}

CZandrift* CZandrift::FromLua(lua_State* L) {
    lua_pushlightuserdata(L, const_cast<char*>(&kRegistryKey));
    lua_gettable(L, LUA_REGISTRYINDEX);
    auto* app = static_cast<CZandrift*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return app;
}

// ---- Life cycle ----------------------------------------------------------------------------

void CZandrift::ResetForScene() {
    m_MissingScriptFunctions.clear();
    m_Light = gfx::Light();
    m_Light.type = gfx::LightType::Directional;
    m_Light.diffuse = {1, 1, 1, 1};
    m_Light.direction = math::Vec3Normalize({1, 1, 1});
    m_AmbientColor = {0.5f, 0.5f, 0.5f, 1};
    m_ShadowColor = {0.5f, 0.5f, 0.5f, 1};
    m_ProjectedShadowColor = {0.45f, 0.45f, 0.45f, 1};
    m_fFov = 0.785398163f, m_fNear = 10, m_fFar = 10000;

    m_TextureManager.Init();
    m_Physic.Create(this);
    m_Camera.Init(this);
    m_WayPoints.Init(this);
    m_ObstacleList.SetApp(this);
    m_PickHelper.Init(this);
    m_WayPoints.SetFixedTarget(m_DirtBike.IsFixedTarget());

    m_bShowInfo.fill(0);
    m_bSlowMotion = m_bFastMotion = m_bMapMode = 0;
    m_nFastMotionSteps = 1;
    m_fSpeedFactor = 1.0f;
    m_fTerrainDetail = 0;
    m_bCameraActive = 1;
    m_nFpsFrames = 0;
    m_fFps = 0;
    m_fFpsTime = GetFramework().GetAbsoluteTime();
    m_nFollowedBike = 0;
    m_pPlayerBike = nullptr;
    m_nGANextTest = m_nGARunningTests = m_nGARetests = 0;

    m_pComputerBike.m_nGrowBy = kComputerBikeGrowStep;
    m_pMesh.m_nGrowBy = m_SkyList.m_nGrowBy = m_SceneList.m_nGrowBy = kGrowStep;
    m_JointId.m_nGrowBy = m_JointRecord.m_nGrowBy = m_pPhysicObject.m_nGrowBy = m_pBike.m_nGrowBy = kGrowStep;
    m_pTexture.reserve(kGrowStep);
    m_GAAverageFitness.reserve(kGrowStep);

    m_pSplashTexture = nullptr;
    m_bSplashTried = false;
    m_pPreviewTexture.reset();
    m_nPreviewWidth = 400, m_nPreviewHeight = 300;
    for (SMapDisplay& map : m_MapDisplay)
        map.ResetDefaults();
    m_pGA.reset();
    m_pShadowTexture.reset();
    m_bDepthShading = 0;
}

int CZandrift::InitApp(const char* scriptPath, const char* commandLine) {
    if (!m_pLua) return 0;
    StackGuard guard(m_pLua);
    ResetForScene();
    if (scriptPath) {
        if (std::strlen(scriptPath) <= kMaxScriptPath) {
            m_szScript = scriptPath;
        } else {
            DebugTrace("Start script name too long (%d bytes), ignored: %.80s...\n",
                       static_cast<int>(std::strlen(scriptPath)), scriptPath);
        }
    }
    if (commandLine) {
        m_szCommandLine = commandLine;
        std::replace(m_szCommandLine.begin(), m_szCommandLine.end(), '\\', '/');
        RunChunk(m_szCommandLine);
        char script[kMaxScriptPath + 1];
        if (LuaGetGlobalString(m_pLua, script, sizeof(script), "script")) m_szScript = script;
    }
    char mat[2] = "";
    if (LuaGetGlobalString(m_pLua, mat, sizeof(mat), "mat") && mat[0] != '\0') {
        m_bInitialised = 1;
        return 0;
    }
    m_szLastLuaError.clear();
    int status = 0;
    {
        const CScriptRun run(*this);
        status = m_LuaInclude.Load(m_pLua, m_szScript.c_str());
    }
    lua_settop(m_pLua, 0);
    if (status > 0) {
        lua_pushstring(m_pLua, m_szLastLuaError.c_str());
        ReportLuaError(status);
        lua_settop(m_pLua, 0);
    }
    if (commandLine) {
        m_bDebugDisplay = 0;
        CallScript("InitApp");
        RunChunk(m_szCommandLine);
        LuaGetGlobalInt(m_pLua, &m_nWidth, "g_nInitialScreenWidth");
        LuaGetGlobalInt(m_pLua, &m_nHeight, "g_nInitialScreenHeight");
        LuaGetGlobalInt(m_pLua, &m_nFullScreen, "g_nFullScreen");
        LuaGetGlobalInt(m_pLua, &m_nPaddle, "g_nPaddle");
        LuaGetGlobalFloat(m_pLua, &m_fSoundVolume, "g_vInitialSoundVolume");
        LuaGetGlobalInt(m_pLua, &m_nSkinningMethod, "g_nSkinningMethod");
        LuaGetGlobalInt(m_pLua, &m_bFastMotion, "g_bFastMotion");
        LuaGetGlobalInt(m_pLua, &m_bMapMode, "g_bMapMode");
        AskStartOptions();
    }
    m_bInitialised = 1;
    return 0;
}

void CZandrift::ResetScriptAllowance() {
    m_nScriptInstructionsLeft = m_nScriptInstructionLimit;
    if (m_pLua) lua_sethook(m_pLua, ScriptHook, kScriptHookMask, kInstructionCountStep);
}

// Runs a chunk that is not the start script (the command line); a chunk
// that is not valid Lua is reported and changes nothing.
int CZandrift::RunChunk(const std::string& chunk) {
    StackGuard guard(m_pLua);
    const CScriptRun run(*this);
    m_szLastLuaError.clear();
    const int status = lua_dostring(m_pLua, chunk.c_str());
    if (status == 0) return 0;
    lua_pushstring(m_pLua, m_szLastLuaError.c_str());
    return ReportLuaError(status, chunk.c_str());
}

void CZandrift::AskStartOptions() {
    struct Question {
        int* value;
        const char* text;
    };
    for (const Question& q :
         {Question{&m_nFullScreen, "Full Screen ?"}, Question{&m_nPaddle, "Use Paddle ?"}}) {
        if (*q.value & 4) continue;
        if (*q.value == 2 || *q.value == 3) {
            const int answer = platform::ShowMessage(q.text, q.text, platform::MessageButtons::YesNo,
                                                     *q.value == 2 ? platform::kIdNo : platform::kIdYes);
            *q.value = answer == platform::kIdYes ? 1 : 0;
        }
        *q.value += 4;
    }
}

void CZandrift::DestroyScene(int closeLua) {
    if (!m_bInitialised) return;
    ReleaseScene(closeLua);
}

void CZandrift::ReleaseScene(int closeLua) {
    // The laps finished since the genetic algorithm's last generation ended
    // are kept too when the race is left.
    if (m_pGA) WriteResults();
    if (m_DirtBike.IsCreated()) m_DirtBike.Destroy();
    m_Paddle.Release();
    for (int i = 0; i < m_pMesh.GetSize(); ++i) {
        delete m_pMesh[i];
        m_pMesh[i] = nullptr;
    }
    for (int i = 0; i < m_pPhysicObject.GetSize(); ++i) {
        delete m_pPhysicObject[i];
        m_pPhysicObject[i] = nullptr;
    }
    m_pMesh.SetSize(0);
    m_SkyList.SetSize(0);
    m_SceneList.SetSize(0);
    m_pPhysicObject.SetSize(0);
    m_JointId.SetSize(0);
    m_JointRecord.SetSize(0);
    if (closeLua && m_pLua) {
        lua_sethook(m_pLua, nullptr, 0, 0);
        lua_close(m_pLua);
        m_pLua = nullptr;
    }
    m_Input.StopRecord();
    m_Physic.StopRecord();
    m_TextureManager.Release();
    m_PickHelper.Release();
    m_Physic.Destroy();
    m_Camera.Release();
    m_WayPoints.Release();
    for (int i = 0; i < m_pBike.GetSize(); ++i) {
        delete m_pBike[i];
        m_pBike[i] = nullptr;
    }
    m_pBike.SetSize(0);
    m_pComputerBike.SetSize(0);
    RemoveProgressBars(this);
    m_FindData.clear();
    m_BikeAIHelper.Release();
    m_pPlayerBike = nullptr;
    m_LuaInclude.ReleaseBuffer();
    m_pGA.reset();
    m_GAAverageFitness.clear();
    CreateMenus(kInterfaceNone);
    m_bInitialised = 0;
}

void CZandrift::RequestRecreate(const char* scriptPath) {
    if (m_nRecreateCountdown > 0) return;
    if (scriptPath) {
        if (std::strlen(scriptPath) > kMaxScriptPath) {
            DebugTrace("Recreate: script name too long, ignored: %.80s...\n", scriptPath);
            return;
        }
        m_szScript = scriptPath;
    }
    m_nRecreateCountdown = 2;
}

void CZandrift::Recreate() {
    gfx::Device* device = m_pd3dDevice;
    InvalidateDeviceObjects();
    DeleteDeviceObjects();
    DestroyScene(0);
    InitApp(nullptr, nullptr);
    if (!device) return;
    InitDeviceObjects(device);
    RestoreDeviceObjects();
}

// ---- Device objects ------------------------------------------------------------------------

void CZandrift::ApplyLight() {
    if (!m_pd3dDevice) return;
    m_pd3dDevice->SetLight(0, m_Light);
    m_pd3dDevice->LightEnable(0, true);
    m_pd3dDevice->SetRenderState(gfx::RenderState::Ambient, ColorFromValue(m_AmbientColor));
    m_pd3dDevice->SetRenderState(gfx::RenderState::Lighting, 1u);
}

int CZandrift::InitDeviceObjects(gfx::Device* device) {
    DebugTrace("CZandrift::InitDeviceObjects\n");
    m_pd3dDevice = device;
    m_pShadowTexture.reset();
    if (device) m_Caps = device->GetCaps();
    char mat[kMaxScriptPath + 1] = "";
    if (LuaGetGlobalString(m_pLua, mat, sizeof(mat), "mat") && mat[0] != '\0') {
        // The matting tool: the drawing layer writes the copy and asks the
        // program to close.
        m_Draw.RunMattingTool(mat);
        return 0;
    }
    m_Dialog.OnCreateDevice(device);
    CreateMenus(kInterfaceEmpty);
    ApplyLight();
    if (m_DirtBike.IsCreated()) m_DirtBike.SetDevice(device);
    CallScript("InitScene");
    if ((m_nPaddle & 1) && g_ScreenSaver.m_nMode == CScreenSaverSettings::kGame &&
        m_Paddle.Create(&m_Input) != kInputOk) {
        DebugTrace("No game controller found.\n");
    }
    return 0;
}

int CZandrift::RestoreDeviceObjects() {
    DebugTrace("CZandrift::RestoreDeviceObjects\n");
    if (!m_pd3dDevice) return 0;
    m_Dialog.OnResetDevice();
    LayoutMenus(BackBufferWidth(), BackBufferHeight());
    ApplyLight();
    m_pd3dDevice->CreateTexture(512, 512, 1, gfx::Usage::RenderTarget, gfx::Format::A8R8G8B8,
                                gfx::Pool::Default, &m_pShadowTexture);
    const float aspect = static_cast<float>(m_pd3dDevice->BackBufferWidth()) /
                         static_cast<float>(std::max(1, m_pd3dDevice->BackBufferHeight()));
    m_ProjectionMatrix = math::MatrixPerspectiveFovRH(m_fFov, aspect, m_fNear, m_fFar);
    m_Frustum.SetProjection(m_ProjectionMatrix);
    m_pd3dDevice->SetTransform(gfx::TransformType::Projection, m_ProjectionMatrix);
    if (m_DirtBike.IsCreated()) m_DirtBike.RestoreDeviceObjects(1);
    for (int i = 0; i < m_pMesh.GetSize(); ++i)
        if (m_pMesh[i]) m_pMesh[i]->RestoreDeviceObjects();
    return 0;
}

int CZandrift::InvalidateDeviceObjects() {
    DebugTrace("CZandrift::InvalidateDeviceObjects\n");
    if (m_DirtBike.IsCreated()) m_DirtBike.InvalidateDeviceObjects();
    for (int i = 0; i < m_pMesh.GetSize(); ++i)
        if (m_pMesh[i]) m_pMesh[i]->InvalidateDeviceObjects();
    m_pShadowTexture.reset();
    m_Dialog.OnLostDevice();
    return 0;
}

int CZandrift::DeleteDeviceObjects() {
    DebugTrace("CZandrift::DeleteDeviceObjects\n");
    m_pPreviewTexture.reset();
    m_pSplashTexture = nullptr;
    m_bSplashTried = false;
    m_Draw.ClearCommands();
    DumpResources();
    for (gfx::TexturePtr& texture : m_pTexture) {
        m_TextureManager.ReleaseTexture(texture.get());
        texture.reset();
    }
    m_pTexture.clear();
    if (m_DirtBike.IsCreated()) m_DirtBike.DeleteDeviceObjects();
    for (int i = 0; i < m_pMesh.GetSize(); ++i)
        if (m_pMesh[i]) m_pMesh[i]->DeleteDeviceObjects();
    m_Dialog.OnDestroyDevice();
    m_pd3dDevice = nullptr;
    return 0;
}

// ---- Framework callbacks -------------------------------------------------------------------

// The drawing layer's device objects are made before the scene's and
// released after them, so the scene may draw through it at any time.
int CZandrift::OnCreateDevice(gfx::Device* device) {
    if (!m_bInitialised) return 0;
    // The menus are laid out to fit windows down to this size.
    if (g_ScreenSaver.m_nMode == CScreenSaverSettings::kGame)
        GetFramework().SetMinimumWindowSize(kMenuMinWidth, kMenuMinHeight);
    m_Draw.CreateDeviceObjects(device);
    m_WebBanner.SetDevice(device);
    return InitDeviceObjects(device);
}

int CZandrift::OnResetDevice() {
    if (!m_bInitialised) return 0;
    OnLostDevice();
    m_Draw.RestoreDeviceObjects();
    return RestoreDeviceObjects();
}

int CZandrift::OnLostDevice() {
    if (!m_bInitialised) return 0;
    m_Draw.InvalidateDeviceObjects();
    return InvalidateDeviceObjects();
}

int CZandrift::OnDestroyDevice() {
    if (!m_bInitialised) return 0;
    // The choices are saved while the device and the scripts still exist.
    if (g_ScreenSaver.m_nMode == CScreenSaverSettings::kGame) WriteConfig();
    m_WebBanner.Release();
    m_Draw.DeleteDeviceObjects();
    DeleteDeviceObjects();
    m_Draw.ReleaseBuffers();
    DestroyScene(1);
    return 0;
}

bool CZandrift::IsDeviceAcceptable(const gfx::Caps& caps) {
    return caps.maxVertexIndex != 0 && caps.maxPrimitiveCount != 0;
}

int CZandrift::MsgProc(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam, bool* noFurther) {
    m_Mouse.HandleMessage(message, wParam, lParam);
    const int handled = m_Dialog.HandleMessage(message, wParam, lParam);
    if (noFurther && handled) *noFurther = true;
    return 0;
}

// ---- Scene tables ----------------------------------------------------------------------------

int CZandrift::CreateMesh(const char* fileName) {
    auto mesh = std::make_unique<CMesh>();
    mesh->SetFileName(this, fileName ? fileName : "");
    if (gfx::Failed(mesh->Load(m_pd3dDevice, &m_Caps))) return -1;
    mesh->RestoreDeviceObjects();
    const int index = AddMesh(mesh.get());
    if (index >= 0) mesh.release();
    return index;
}

std::uint32_t GetVolumeSerial() {
    struct statvfs info {};
    if (statvfs(".", &info) != 0) return 0;
    return static_cast<std::uint32_t>(info.f_fsid ^ (info.f_fsid >> 32));
}

int CZandrift::CloneMesh(const CMesh* mesh) {
    return mesh ? CreateMesh(mesh->GetFileName().c_str()) : -1;
}

int CZandrift::AddMesh(CMesh* mesh) {
    int index = 0;
    while (index < m_pMesh.GetSize() && m_pMesh[index])
        ++index;
    if (index == m_pMesh.GetSize() && !m_pMesh.SetSize(index + 1)) return -1;
    m_pMesh[index] = mesh;
    UpdateRenderLists();
    return index;
}

void CZandrift::DeleteMesh(CMesh* mesh) {
    if (!mesh) return;
    // The mesh's physic objects go with it: left behind they would stay in
    // the physics space as invisible colliders.
    for (int i = 0; i < m_pPhysicObject.GetSize(); ++i) {
        CPhysicObject* object = m_pPhysicObject[i];
        if (object && object->m_pMesh == mesh) DeletePhysicObject(object);
    }
    ReleaseMeshHolders(*mesh);
    mesh->InvalidateDeviceObjects();
    for (int i = 0; i < m_pMesh.GetSize(); ++i) {
        if (m_pMesh[i] != mesh) continue;
        m_pMesh[i] = nullptr;
        break;
    }
    delete mesh;
    UpdateRenderLists();
}

void CZandrift::ReleaseMeshHolders(const CMesh& mesh) {
    for (int i = 0; i < m_pBike.GetSize(); ++i)
        if (m_pBike[i]) m_pBike[i]->ForgetMesh(&mesh);
    // The arrow is moved every frame: a deleted one is no arrow any more.
    if (m_WayPoints.m_pArrowMesh == &mesh) m_WayPoints.m_pArrowMesh = nullptr;
    for (const std::unique_ptr<SPhysicFrame>& frame : mesh.frames) {
        m_ObstacleList.RemoveOwner(frame.get());
        // A mesh riding one of the frames (a rider on its bike) stays where it is.
        for (int i = 0; i < m_pMesh.GetSize(); ++i)
            if (m_pMesh[i] && m_pMesh[i]->m_pAttachment == &frame->combined)
                m_pMesh[i]->m_pAttachment = nullptr;
    }
}

int CZandrift::AddPhysicObject(CPhysicObject* object) {
    int index = 0;
    while (index < m_pPhysicObject.GetSize() && m_pPhysicObject[index])
        ++index;
    if (index == m_pPhysicObject.GetSize() && !m_pPhysicObject.SetSize(index + 1)) return -1;
    m_pPhysicObject[index] = object;
    return index;
}

void CZandrift::DeletePhysicObject(CPhysicObject* object) {
    if (!object) return;
    // Whatever holds the object lets go of it first.
    if (object->m_pFrame && object->m_pFrame->physicObject == object)
        object->m_pFrame->physicObject = nullptr;
    m_Camera.ForgetObject(object);
    for (int i = 0; i < m_pBike.GetSize(); ++i)
        if (m_pBike[i]) m_pBike[i]->ForgetObject(object);
    for (int i = 0; i < m_pPhysicObject.GetSize(); ++i) {
        if (m_pPhysicObject[i] != object) continue;
        m_pPhysicObject[i] = nullptr;
        break;
    }
    delete object;
}

void CZandrift::CreatePhysicObjects() {
    for (int i = 0; i < m_pMesh.GetSize(); ++i) {
        if (!m_pMesh[i]) continue;
        m_pMesh[i]->UpdateFrameMatrices(0);
        m_pMesh[i]->CreatePhysicObjects();
    }
    // Objects made before (by an earlier call) stay as they are.
    for (int i = 0; i < m_pPhysicObject.GetSize(); ++i) {
        CPhysicObject* object = m_pPhysicObject[i];
        if (object && !object->m_bCreated) object->CreateFromFrame(m_pd3dDevice);
    }
    for (int i = 0; i < m_pMesh.GetSize(); ++i)
        if (m_pMesh[i]) m_pMesh[i]->SetSkinningMethod(m_nSkinningMethod);
}

int CZandrift::AddJoint(dJointID joint, odeext::JointKind kind) {
    const int index = m_JointId.GetSize();
    if (!m_JointId.InsertAt(index, joint)) return -1;
    SJointRecord record;
    record.m_Body0 = dJointGetBody(joint, 0);
    record.m_Body1 = dJointGetBody(joint, 1);
    record.m_Kind = kind;
    m_JointRecord.InsertAt(index, record);
    // The joint's user data is its index, except for an emulated joint,
    // whose user data is its emulation state.
    if (!odeext::IsEmulated(joint))
        dJointSetData(joint, reinterpret_cast<void*>(static_cast<std::intptr_t>(index)));
    // Appending may have moved the records: point every joint at its own.
    for (int i = 0; i < m_JointId.GetSize(); ++i)
        dJointSetFeedback(m_JointId[i], &m_JointRecord[i].m_Feedback);
    return index;
}

gfx::TexturePtr CZandrift::LoadTexture(const std::string& path, std::string* error) {
    if (!m_pd3dDevice) {
        if (error) *error = "no graphics device";
        return nullptr;
    }
    gfx::TexturePtr texture;
    if (gfx::Failed(gfx::CreateTextureFromFile(*m_pd3dDevice, path, &texture, error))) return nullptr;
    return texture;
}

gfx::TexturePtr CZandrift::CreateTextureFromFile(const std::string& path) {
    std::string error;
    gfx::TexturePtr texture = LoadTexture(path, &error);
    if (!texture && m_pd3dDevice) ReportTextureNotLoaded(path, error);
    return texture;
}

// A texture found in the cache is one more use of it.
gfx::TexturePtr CZandrift::FindCachedTexture(const std::string& name) {
    gfx::TexturePtr texture = m_TextureManager.GetTexture(name);
    if (texture) m_TextureManager.AddRef(texture.get());
    return texture;
}

void CZandrift::CacheTexture(const std::string& name, const gfx::TexturePtr& texture) {
    m_TextureManager.AddTexture(name, texture);
}

void CZandrift::ReleaseCachedTexture(const gfx::TexturePtr& texture) {
    m_TextureManager.ReleaseTexture(texture.get());
}

int CZandrift::CreateTexture(const char* fileName) {
    const std::string name = fileName ? fileName : "";
    gfx::TexturePtr texture = FindCachedTexture(name);
    if (!texture) {
        texture = CreateTextureFromFile(name);
        if (texture) CacheTexture(name, texture);
    }
    if (!texture) NotCreatedBox("pTexture", __LINE__);
    m_pTexture.push_back(texture);
    return static_cast<int>(m_pTexture.size()) - 1;
}

void CZandrift::EnableJoint(int index, int on) {
    dJointID joint = GetJoint(index);
    if (!joint) return;
    SJointRecord& record = m_JointRecord[index];
    if (on) {
        dJointAttach(joint, record.m_Body0, record.m_Body1);
        return;
    }
    dJointAttach(joint, nullptr, nullptr);
    record.m_Feedback = dJointFeedback{};
}

int CZandrift::CreateBike(int kind) {
    if (kind != 0 && kind != 1) {
        NotCreatedBox("pBike", __LINE__);
        return -1;
    }
    CBike* bike = kind == 0 ? new CBike : new CComputerBike;
    bike->Init(this);
    return AddBike(bike);
}

int CZandrift::AddBike(CBike* bike) {
    const int index = m_pBike.GetSize();
    m_pBike.InsertAt(index, bike);
    if (bike->IsComputer()) {
        m_pComputerBike.SetAtGrow(m_pComputerBike.GetSize(), static_cast<CComputerBike*>(bike));
    } else {
        m_pPlayerBike = bike;
        m_nFollowedBike = index;
    }
    bike->SetIndex(index);
    return index;
}

// Reports a lookup outside its table; the lookup then yields null.
void CZandrift::ClampLookup(bool inRange, const char* condition, int line, bool* ok) {
    *ok = inRange;
    if (!inRange) AssertBox(condition, line);
}

CMesh* CZandrift::GetMesh(int index) {
    bool ok;
    ClampLookup(index >= -1 && index < m_pMesh.GetSize(), "(nMesh >= -1) && (nMesh < m_pMesh.GetSize())",
                __LINE__, &ok);
    return ok && index >= 0 ? m_pMesh[index] : nullptr;
}

gfx::TexturePtr CZandrift::GetTexture(int index) {
    if (index < 0) return nullptr;
    bool ok;
    ClampLookup(index < static_cast<int>(m_pTexture.size()), "nTexture < m_pTexture.GetSize()", __LINE__,
                &ok);
    if (!ok) return nullptr;
    if (!m_pTexture[index]) NotFoundBox("m_pTexture[nTexture]", __LINE__);
    return m_pTexture[index];
}

CPhysicObject* CZandrift::GetPhysicObject(int index) {
    bool ok;
    ClampLookup(index >= 0 && index < m_pPhysicObject.GetSize(),
                "(nPhysicObject >= 0) && (nPhysicObject < m_pPhysicObject.GetSize())", __LINE__, &ok);
    return ok ? m_pPhysicObject[index] : nullptr;
}

CBike* CZandrift::GetBike(int index) {
    bool ok;
    ClampLookup(index >= 0 && index < m_pBike.GetSize(), "(nBike >= 0) && (nBike < m_pBike.GetSize())",
                __LINE__, &ok);
    return ok ? m_pBike[index] : nullptr;
}

dJointID CZandrift::GetJoint(int index) {
    bool ok;
    ClampLookup(index >= 0 && index < m_JointId.GetSize(), "(nJoint >= 0) && (nJoint < m_JointId.GetSize())",
                __LINE__, &ok);
    return ok ? m_JointId[index] : nullptr;
}

SJointRecord* CZandrift::GetJointRecord(int index) {
    bool ok;
    ClampLookup(index >= 0 && index < m_JointId.GetSize(), "(nJoint >= 0) && (nJoint < m_JointId.GetSize())",
                __LINE__, &ok);
    return ok ? &m_JointRecord[index] : nullptr;
}

void CZandrift::PauseBikes() {
    for (int i = 0; i < m_pBike.GetSize(); ++i)
        if (m_pBike[i]) m_pBike[i]->MuteSounds();
}

int CZandrift::Rand() {
    return m_Physic.Rand();
}

float CZandrift::FRand() {
    return 1.0f - static_cast<float>(Rand()) / 32767.0f * 2.0f;
}

int CZandrift::GetDebugAI() {
    int value = 0;
    LuaGetGlobalInt(m_pLua, &value, "DebugAI");
    return value;
}

void CZandrift::DumpResources() {
    DebugTrace("\nMeshes:\n");
    for (int i = 0; i < m_pMesh.GetSize(); ++i)
        if (m_pMesh[i]) DebugTrace("%s\n", m_pMesh[i]->GetFileName().c_str());
    DebugTrace("\nTextures:\n");
    m_TextureManager.DumpNames();
}

void CZandrift::RequestScreenshot(const char* prefix, bool numbered, int width, int height) {
    m_Draw.RequestScreenshot(prefix ? prefix : "", numbered, width, height);
}

void CZandrift::DrawLine(const math::Vec3& from, const math::Vec3& to, gfx::Color color) {
    m_Draw.DrawLine(from, to, color);
}

void CZandrift::OnBodiesMerged(std::span<const dBodyID> oldBodies, dBodyID shared) {
    const auto merged = [&](dBodyID body) {
        return std::find(oldBodies.begin(), oldBodies.end(), body) != oldBodies.end();
    };
    for (int i = 0; i < m_JointRecord.GetSize(); ++i) {
        SJointRecord& record = m_JointRecord[i];
        for (dBodyID* body : {&record.m_Body0, &record.m_Body1})
            if (merged(*body)) *body = shared;
        // A joint inside the merged group now joins the shared body to
        // itself: the physics has detached it; the record forgets the bodies
        // so enabling it never attaches a body to itself.
        if (record.m_Body0 == record.m_Body1) record.m_Body0 = record.m_Body1 = nullptr;
    }
}

// ---- Boxes -------------------------------------------------------------------------------------

void CZandrift::AssertBox(const char* condition, int line) {
    char text[1024];
    FormatString(text, sizeof(text), "%s Assertion failed:\n%s.\n(%s(%d))(%s)", GetScriptLine(), condition,
                 kSourceName, line, platform::CurrentFolder().c_str());
    DebugTrace("%s\n", text);
    platform::ShowMessage("ASSERT", text);
}

void CZandrift::NotFoundBox(const char* what, int line) {
    char text[1024];
    FormatString(text, sizeof(text), "%s %s not found.\n(%s(%d)(%s))", GetScriptLine(), what, kSourceName,
                 line, platform::CurrentFolder().c_str());
    DebugTrace("%s\n", text);
    platform::ShowMessage("ASSERT", text);
}

void CZandrift::NotCreatedBox(const char* what, int line) {
    char text[1024];
    FormatString(text, sizeof(text), "%s %s not created.\n(%s(%d)(%s))", GetScriptLine(), what, kSourceName,
                 line, platform::CurrentFolder().c_str());
    DebugTrace("%s\n", text);
    platform::ShowMessage("ASSERT", text);
}

// ---- Scripts -------------------------------------------------------------------------------------

bool CZandrift::PushScriptFunction(const char* name) {
    lua_getglobal(m_pLua, name);
    if (lua_isfunction(m_pLua, -1)) return true;
    lua_pop(m_pLua, 1);
    if (!m_MissingScriptFunctions.insert(name).second) return false;
    char text[512];
    FormatString(text, sizeof(text), "The script defines no function %s.\n", name);
    DebugTrace("%s", text);
    platform::ShowMessage(LuaStatusCaption(LUA_ERRRUN), text);
    return false;
}

int CZandrift::CallScript(const char* name) {
    if (!m_pLua) return 0;
    StackGuard guard(m_pLua);
    if (!PushScriptFunction(name)) return gfx::kFail;
    const CScriptRun run(*this);
    return ReportLuaError(lua_pcall(m_pLua, 0, 0, 0));
}

int CZandrift::CallScriptWithNumber(const char* name, double number) {
    if (!m_pLua) return 0;
    StackGuard guard(m_pLua);
    if (!PushScriptFunction(name)) return gfx::kFail;
    lua_pushnumber(m_pLua, number);
    const CScriptRun run(*this);
    return ReportLuaError(lua_pcall(m_pLua, 1, 0, 0));
}

int CZandrift::ReportLuaError(int status, const char* chunkText) {
    if (status == 0 || status == 1) return 0;
    const char* message = m_pLua ? lua_tostring(m_pLua, -1) : nullptr;
    if (!message) message = "(error object is not a string)";
    // A message about the start script names its chunk line; mapped, it shows
    // that line with its file-and-line marker. Other chunks (the command
    // line) are reported as they are.
    const std::string text = std::string(chunkText ? message : m_LuaInclude.MapErrorMessage(message));
    char formatted[2048];
    FormatString(formatted, sizeof(formatted), "%s\n", text.c_str());
    DebugTrace("%s", formatted);
    platform::ShowMessage(LuaStatusCaption(status), formatted);
    return gfx::kFail;
}

// ---- The drawing layer's host --------------------------------------------------------------

bool CZandrift::ProjectPoint(const math::Vec3& point, math::Vec3* projected) const {
    if (!m_bInitialised) return false;
    const math::Matrix viewProjection = math::MatrixMultiply(m_Frustum.m_View, m_Frustum.m_Projection);
    *projected = math::Vec3TransformCoord(point, viewProjection);
    return true;
}
