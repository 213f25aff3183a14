#include "shadowscene.h"

#include <lua.hpp>

#include <initializer_list>
#include <span>

#include "platform/core/paths.h"
#include "platform/gfx/gl_device.h"
#include "platform/math/matrix.h"

namespace {

constexpr const char* kSceneFiles[] = {"shadowscene.lua", "post.x", "ground.x"};
constexpr const char* kSkinningFiles[] = {"SkinnedMesh.fx", "skinmesh1.vsh", "skinmesh2.vsh", "skinmesh3.vsh",
                                          "skinmesh4.vsh"};

bool CopyFile(const std::string& from, const std::string& to, std::string* error) {
    std::string bytes;
    if (platform::ReadFileBytes(from, bytes) && platform::WriteFileAtomic(to, bytes)) return true;
    if (error) *error = "cannot copy " + from + " to " + to;
    return false;
}

bool CopyFiles(const std::string& from, const std::string& to, std::span<const char* const> names,
               std::string* error) {
    if (!platform::MakeDirectories(to)) {
        if (error) *error = "cannot make " + to;
        return false;
    }
    for (const char* name : names)
        if (!CopyFile(from + "/" + name, to + "/" + name, error)) return false;
    return true;
}

// A number of the Lua table `table` at `path` (names and array indices).
float TableNumber(lua_State* L, const char* table, std::initializer_list<const char*> names, int index = 0) {
    const int top = lua_gettop(L);
    lua_getglobal(L, table);
    for (const char* name : names)
        if (lua_istable(L, -1)) lua_getfield(L, -1, name);
    if (index > 0 && lua_istable(L, -1)) lua_rawgeti(L, -1, index);
    const float value = static_cast<float>(lua_tonumber(L, -1));
    lua_settop(L, top);
    return value;
}

math::Vec3 TableVector(lua_State* L, const char* table, const char* name) {
    return {TableNumber(L, table, {name}, 1), TableNumber(L, table, {name}, 2),
            TableNumber(L, table, {name}, 3)};
}

}  // namespace

bool StageShadowScene(const std::string& sceneFolder, const std::string& dataFolder, std::string* error) {
    return CopyFiles(sceneFolder, "scenes", kSceneFiles, error) &&
           CopyFiles(dataFolder + "/skinning", "skinning", kSkinningFiles, error);
}

CShadowScene::~CShadowScene() {
    if (!m_pApp) return;
    m_pApp->m_pShadowReceiver = nullptr;
    m_pApp->OnLostDevice();
    m_pApp->OnDestroyDevice();
    m_pApp.reset();  // before the device it drew with
}

bool CShadowScene::Start(int skinningMethod, std::string* error) {
    m_pDevice = gfx::CreateHeadlessDevice(kWidth, kHeight, error);
    if (!m_pDevice) return false;
    m_pApp = std::make_unique<CZandrift>();
    const std::string commandLine = "g_nSkinningMethod=" + std::to_string(skinningMethod);
    m_pApp->InitApp("scenes/shadowscene.lua", commandLine.c_str());
    m_pApp->OnCreateDevice(m_pDevice.get());
    m_pApp->OnResetDevice();

    lua_State* L = m_pApp->GetLua();
    m_pReceiver = std::make_unique<CGroundShadowReceiver>(
        *m_pApp, TableNumber(L, "g_Ground", {"z"}),
        math::Vec2{TableNumber(L, "g_Ground", {"x0"}), TableNumber(L, "g_Ground", {"y0"})},
        math::Vec2{TableNumber(L, "g_Ground", {"x1"}), TableNumber(L, "g_Ground", {"y1"})});
    m_pApp->m_pShadowReceiver = m_pReceiver.get();
    const math::Matrix view = math::MatrixLookAtRH(TableVector(L, "g_Camera", "eye"),
                                                   TableVector(L, "g_Camera", "target"), {0, 0, 1});
    // The camera holds this view through the frames.
    m_pApp->m_Camera.SetTransform(*math::MatrixInverse(view));
    m_pApp->m_Frustum.SetView(view);
    m_pApp->SetTransform(gfx::TransformType::View, view);
    m_pApp->SetTransform(gfx::TransformType::Projection, m_pApp->m_Frustum.m_Projection);

    lua_getglobal(L, "g_Posts");
    const int posts = lua_istable(L, -1) ? static_cast<int>(lua_objlen(L, -1)) : 0;
    lua_pop(L, 1);
    if (posts != 10) {
        if (error) *error = "the scene made " + std::to_string(posts) + " posts, not 10";
        return false;
    }
    return true;
}

void CShadowScene::Frame() {
    m_pApp->LoadingFrameMove(m_fTime, kFrameTime);
    m_pApp->LoadingFrameRender(m_fTime, kFrameTime);
    m_pDevice->Present();
    m_fTime += kFrameTime;
}

math::Matrix CShadowScene::ViewProjection() const {
    return m_pApp->m_Frustum.m_View * m_pApp->m_Frustum.m_Projection;
}
