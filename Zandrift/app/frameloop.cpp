// The frame loop: frame move with fixed 0.01 s steps, the key bindings, the
// render pass, progress jobs and the loading screen.
#include <lua.hpp>

#include <algorithm>
#include <cmath>

#include "Neural/diagnostics.h"
#include "Zandrift/app/helpers.h"
#include "Zandrift/app/profiler.h"
#include "Zandrift/app/racetrace.h"
#include "Zandrift/app/zandrift.h"
#include "Zandrift/frontend/menus.h"
#include "platform/core/paths.h"
#include "platform/input/keycodes.h"

std::vector<SProgressBar> g_ProgressBars;
float g_fLoadingProgress = 0;

namespace {

namespace dik = input::dik;

// A step is due once this much less than 0.01 s remains: frame times arrive
// as floats (0.01f is slightly below 0.01), and a frame of exactly the step
// time must run its step.
constexpr double kStepTolerance = 1e-6;
// Job step counts double while frames are fast; they stop growing here.
constexpr int kMaxJobSteps = 1 << 24;

unsigned g_nNextJobSerial = 1;

// The simulated time of a fast-motion frame: the counted steps, but never
// less than the frame's real time. On slow frames the count falls to one
// step, and fast motion would otherwise run slower than real time.
double FastMotionSeconds(int steps, float dt) {
    return std::max(steps * static_cast<double>(CZandrift::kStepTime), static_cast<double>(dt));
}

}  // namespace

// ---- Progress jobs ------------------------------------------------------------------------

void AddProgressBar(ProgressCallback callback, void* data, int steps, int show, const void* owner,
                    ProgressStop stop) {
    if (!callback) {
        if (!g_ProgressBars.empty()) g_ProgressBars.pop_back();
        return;
    }
    g_ProgressBars.push_back({callback, std::max(steps, 1), data, show, owner, g_nNextJobSerial++, stop});
}

bool StopProgressJobs() {
    std::vector<SProgressBar> stopped;
    std::erase_if(g_ProgressBars, [&stopped](const SProgressBar& job) {
        if (job.stop) stopped.push_back(job);
        return job.stop != nullptr;
    });
    // A stop may drop other jobs: each runs on its own copy.
    for (const SProgressBar& job : stopped)
        job.stop(job.data);
    if (!stopped.empty()) g_fLoadingProgress = 0;
    return !stopped.empty();
}

void RemoveProgressBars(const void* owner) {
    if (!owner) return;
    std::erase_if(g_ProgressBars, [owner](const SProgressBar& job) { return job.owner == owner; });
}

void CZandrift::RunProgressJob(float elapsed) {
    SProgressBar& front = g_ProgressBars.front();
    if (elapsed > 0.05f) {
        front.steps /= 2;
    } else if (elapsed < 0.025f) {
        front.steps = std::min(front.steps, kMaxJobSteps / 2) * 2;
    }
    front.steps = MaxInt(front.steps, 1);
    // The callback may queue or remove jobs, which moves the entries: work on
    // a copy and find the job again by its serial number.
    const SProgressBar job = front;
    NoteKeys();
    PauseBikes();
    if (m_Input.IsNotedPress(dik::kEscape) && StopProgressJobs()) return;
    float progress = g_fLoadingProgress;
    const int finished = job.callback(job.data, m_szProgressText.data(), &progress, job.steps);
    m_szProgressText.back() = '\0';
    if (job.show) {
        g_fLoadingProgress = progress;
        m_Dialog.SetText(kStaticLoading, m_szProgressText.data());
    }
    if (!finished) return;
    g_fLoadingProgress = 0;
    std::erase_if(g_ProgressBars, [&job](const SProgressBar& entry) { return entry.serial == job.serial; });
}

int CZandrift::LoadingFrameMove(double time, float elapsed) {
    if (g_ProgressBars.empty()) return OnFrameMove(time, elapsed);
    RunProgressJob(elapsed);
    return 0;
}

int CZandrift::LoadingFrameRender(double time, float elapsed) {
    if (g_ProgressBars.empty()) return OnFrameRender(time, elapsed);
    if (!m_pd3dDevice) return 0;
    return DrawLoadingScreen(elapsed);
}

gfx::Result CZandrift::DrawLoadingScreen(float elapsed) {
    gfx::Device* device = m_pd3dDevice;
    device->Clear(gfx::ClearFlags::Target | gfx::ClearFlags::ZBuffer, 0xFF000000, 1.0f, 0);
    SetDefaultRenderStates();
    m_Draw.ResetText();
    if (!m_pSplashTexture && !m_bSplashTried) {
        // Tried once per scene: a missing image is reported once, not every frame.
        m_bSplashTried = true;
        m_pSplashTexture = m_pTexture[CreateTexture("textures/zandrift1.jpg")];
    }
    device->SetRenderState(gfx::RenderState::ZFunc, gfx::Cmp::LessEqual);
    device->SetRenderState(gfx::RenderState::ZWriteEnable, 1u);
    m_Draw.ClearCommands();
    // Without a scene nothing is recorded either: what is recorded now would
    // be drawn at the end of some later frame's scene.
    const gfx::Result begun = device->BeginScene();
    if (gfx::Failed(begun)) return begun;
    // Recorded now (outside the drawing layer's scene), drawn when it ends.
    m_Draw.DrawRectangle(0, 0, 1, 1, 0.999f, 0xFF7F7F7F, m_pSplashTexture, false, true);
    // One frame around the bar while any job shows its progress, however
    // many do: the bar is the front job's, and a panel per queued job only
    // stood out as stray rectangles beside it.
    const bool shown = std::any_of(g_ProgressBars.begin(), g_ProgressBars.end(),
                                   [](const SProgressBar& job) { return job.show != 0; });
    if (shown)
        m_Draw.DrawRectangle(0.1f, 0.45f, 0.8f, 0.1f, 0.2f, gfx::ColorArgb(191, 255, 255, 255), nullptr,
                             false, true);
    m_Draw.DrawRectangle(0.11f, 0.46f, 0.78f * g_fLoadingProgress, 0.08f, 0.1f, 0xFFFF0000, nullptr, false,
                         true);
    RenderGAStatus();
    m_Draw.BeginScene();
    m_Draw.EndScene();
    // The frame's time fades the job's text in (a page built right before
    // its jobs has had no other frame to do it).
    RenderMenuOverlay(elapsed);
    return device->EndScene();
}

// ---- Frame move ---------------------------------------------------------------------------

int CZandrift::OnFrameMove(double, float elapsed) {
    return m_bInitialised ? FrameMove(elapsed) : 0;
}

int CZandrift::FrameMove(float elapsed) {
    m_WebBanner.CreateTexture();
    const float dt = std::min(m_Physic.GetTimeStep(elapsed), kMaxFrameTime);
    if (m_bQuit) {
        if (g_ScreenSaver.m_nMode == CScreenSaverSettings::kFullScreen) {
            g_ScreenSaver.RequestClose();
        } else {
            GetFramework().RequestClose();
        }
        return gfx::kFail;
    }
    if (m_nFullScreen & 1) {
        GetFramework().ToggleFullScreen();
        m_nFullScreen &= ~1;
    }
    if (m_DirtBike.IsCreated()) m_DirtBike.FrameMove(dt);
    if (m_bFastMotion) {
        // The count adapts to the frame rate; it never falls below one step
        // (the simulation would stop for good) and stands still while paused
        // (paused frames are cheap and would let it climb without end).
        if (!m_bPaused) m_nFastMotionSteps = MaxInt(m_nFastMotionSteps + (dt < 0.05f ? 1 : -1), 1);
        m_fAccumulator += FastMotionSeconds(m_nFastMotionSteps, dt);
    } else {
        m_fAccumulator += m_bSlowMotion ? dt / 10.0 : static_cast<double>(dt);
    }
    // A step that asks to quit is the frame's last (fast motion would
    // otherwise run its remaining steps past the end).
    int steps = 0;
    for (; !m_bQuit && m_fAccumulator >= kStepTime - kStepTolerance; ++steps)
        Step(1);
    // A frame too short for a step notes the keys as a loading frame does,
    // so a press it saw reaches the next step.
    if (steps == 0) NoteKeys();

    m_WayPoints.UpdateArrow();
    for (int i = 0; i < m_pMesh.GetSize(); ++i) {
        CMesh* mesh = m_pMesh[i];
        if (!mesh) continue;
        if (mesh->IsSky()) mesh->SetTranslation(m_Frustum.GetEyePosition());
        mesh->UpdateFrameMatrices(1);
    }
    if (m_nRecreateCountdown > 0) {
        m_bShowInfo.fill(0);
        // The count ends before the scene is built again, so that a scene
        // that leaves at once (from its InitScene) is built in its turn.
        if (--m_nRecreateCountdown == 0) Recreate();
    }
    GetFramework().ShowCursor(!(m_nInterfaceKind == kInterfaceRace && m_Camera.GetMode() != 0));
    UpdateFramesPerSecond(dt);
    TraceRaceFrame(*this);
    if (g_ScreenSaver.m_nMode == CScreenSaverSettings::kPreview) GetFramework().Sleep(20);
    return 0;
}

void CZandrift::UpdateFramesPerSecond(float dt) {
    ++m_nFpsFrames;
    const double now = GetFramework().GetAbsoluteTime();
    if (now - m_fFpsTime <= 1.0) return;
    m_fFps = static_cast<float>(m_nFpsFrames / (now - m_fFpsTime));
    m_fFpsTime = now;
    m_nFpsFrames = 0;
    ProfilerUpdate();
    if (dt > 0) m_fSpeedFactor = static_cast<float>(FastMotionSeconds(m_nFastMotionSteps, dt) / dt);
}

void CZandrift::Step([[maybe_unused]] int flag) {
    const bool wasPaused = m_bPaused != 0;
    HandleKeys();
    const int bikes = m_pBike.GetSize();
    if (bikes > 0) {
        m_nFollowedBike = ((m_nFollowedBike % bikes) + bikes) % bikes;
        m_Camera.SetTarget(m_pBike[m_nFollowedBike]);
    }
    m_WayPoints.SetFollowedBike(bikes > 0 ? m_pBike[m_nFollowedBike] : nullptr);
    if (m_bPaused) {
        PauseBikes();
        // The camera flies meanwhile; a press of Up or Escape made during
        // the pause goes on (Space's binding does too). A key held from
        // before does not, so a rider on the throttle can pause; nor does a
        // press read by the step that pauses.
        if (wasPaused && (m_Input.IsJustPressed(dik::kUp) || m_Input.IsJustPressed(dik::kEscape))) {
            m_bPaused = 0;
            m_Camera.SetMode(m_nSavedCameraMode);
        }
        m_fAccumulator = 0;
    } else {
        m_ObstacleList.CopyList();
        for (int i = 0; i < bikes; ++i)
            m_pBike[i]->RegisterObstacles();
        for (int i = 0; i < m_pMesh.GetSize(); ++i)
            if (m_pMesh[i]) m_pMesh[i]->AdvanceAnimation(kStepTime);
        if (m_pLua) {
            // g_vTime is kept as a Lua number (double): a float would stop
            // advancing after some days of simulated time.
            lua_getglobal(m_pLua, "g_vTime");
            const double time = lua_isnumber(m_pLua, -1) ? lua_tonumber(m_pLua, -1) : 0.0;
            lua_pop(m_pLua, 1);
            lua_pushnumber(m_pLua, time + kStepTime);
            lua_setglobal(m_pLua, "g_vTime");
        }
        CallScriptWithNumber("UpdateScene", kStepTime);
        if (m_pPlayerBike) m_pPlayerBike->Update(kStepTime);
        for (int i = 0; i < m_pComputerBike.GetSize(); ++i)
            if (m_pComputerBike[i]) m_pComputerBike[i]->Update(kStepTime);
        m_Physic.Step(kStepTime);
        m_fAccumulator -= kStepTime;
    }
    if (m_bCameraActive) {
        m_Camera.Update(kStepTime);
    } else {
        m_PickHelper.Update(kStepTime);
    }
    m_Frustum.Update();
}

// ---- Key bindings ---------------------------------------------------------------------------

namespace {

enum class Trigger { Pressed, Held };

struct SKeyBinding {
    int key;
    bool ctrlShift;  // Left Ctrl and Left Shift held as well
    Trigger trigger;
    bool raceOnly;      // only in the race interface
    bool clearsAnyKey;  // the key counts as claimed for the screensaver
    void (*action)(CZandrift& app);
};

void ToggleFlag(int& flag) {
    flag = flag ? 0 : 1;
}

void TakeScreenshots(CZandrift& app) {
    if (app.m_fCaptureTimer <= 0) {
        app.m_Draw.RequestScreenshot("Captures\\Capture", true, -1, -1);
        app.m_fCaptureTimer += 0.1f;
    }
    app.m_fCaptureTimer -= 0.01f;
}

void TogglePause(CZandrift& app) {
    ToggleFlag(app.m_bPaused);
    if (app.m_bPaused) {
        app.m_nSavedCameraMode = app.m_Camera.GetMode();
        app.m_Camera.SetMode(0);
    } else {
        app.m_Camera.SetMode(app.m_nSavedCameraMode);
    }
}

void ChangeVolume(CZandrift& app, float delta) {
    app.m_fSoundVolume = std::clamp(app.m_fSoundVolume + delta, 0.0f, 1.0f);
}

constexpr SKeyBinding kKeyBindings[] = {
    {dik::kR, true, Trigger::Pressed, false, true,
     [](CZandrift& app) { app.m_nRenderDebugMode = (app.m_nRenderDebugMode + 1) % 3; }},
    {dik::kP, false, Trigger::Held, false, true, TakeScreenshots},
    {dik::kF3, false, Trigger::Pressed, false, false, [](CZandrift& app) { app.m_nRecreateCountdown = 2; }},
    {dik::kC, false, Trigger::Pressed, true, true,
     [](CZandrift& app) { app.m_Camera.SetMode((app.m_Camera.GetMode() + 1) % 3); }},
    {dik::kV, false, Trigger::Pressed, true, true, [](CZandrift& app) { ToggleFlag(app.m_bMapMode); }},
    {dik::kSpace, false, Trigger::Pressed, true, false, TogglePause},
    {dik::kTab, false, Trigger::Pressed, true, true, [](CZandrift& app) { ++app.m_nFollowedBike; }},
    {dik::kF5, true, Trigger::Pressed, true, true, [](CZandrift& app) { ToggleFlag(app.m_bSlowMotion); }},
    {dik::kB, false, Trigger::Pressed, true, true, [](CZandrift& app) { ToggleFlag(app.m_bFastMotion); }},
    {dik::kF8, true, Trigger::Pressed, false, true, [](CZandrift& app) { ToggleFlag(app.m_bWireframe); }},
    {dik::kF, true, Trigger::Pressed, false, true, [](CZandrift& app) { ToggleFlag(app.m_bShowInfo[0]); }},
    {dik::kD, true, Trigger::Pressed, false, true, [](CZandrift& app) { ToggleFlag(app.m_bDebugDisplay); }},
    {dik::kAdd, false, Trigger::Held, false, true, [](CZandrift& app) { ChangeVolume(app, 0.002f); }},
    {dik::kSubtract, false, Trigger::Held, false, true, [](CZandrift& app) { ChangeVolume(app, -0.002f); }},
    {dik::kF9, true, Trigger::Pressed, false, true,
     [](CZandrift& app) {
         ToggleFlag(app.m_bDepthShading);
         app.SetDepthShading();
     }},
};

// How a pass over the bindings reads the keys: the key states of this step,
// or the keys noted since the last step as the next step will read them.
struct SKeyReading {
    int (CInput::*held)(int) const;
    int (CInput::*pressed)(int) const;
};
constexpr SKeyReading kStepKeys{&CInput::IsPressed, &CInput::IsJustPressed};
constexpr SKeyReading kNotedKeys{&CInput::IsNoted, &CInput::IsNotedPress};

// Calls `fire` with each binding that applies (in a race or not) and whose
// key fired, in the table's order.
template <typename Fire>
void ForEachFiredBinding(const CInput& input, const SKeyReading& reading, bool race, Fire fire) {
    const bool ctrlShift = (input.*reading.held)(dik::kLControl) && (input.*reading.held)(dik::kLShift);
    for (const SKeyBinding& binding : kKeyBindings) {
        if (binding.ctrlShift && !ctrlShift) continue;
        if (binding.raceOnly && !race) continue;
        const auto query = binding.trigger == Trigger::Pressed ? reading.pressed : reading.held;
        if ((input.*query)(binding.key)) fire(binding);
    }
}

void ClaimAnyKey(const SKeyBinding& binding) {
    if (binding.clearsAnyKey) g_ScreenSaver.m_bAnyKey = 0;
}

}  // namespace

void CZandrift::HandleKeys() {
    ReadKeys(true);
}

void CZandrift::NoteKeys() {
    ReadKeys(false);
}

// A step moves every device's states on and runs the bindings. A frame
// without a step changes no state (so the scene script, the bindings and a
// key recording all see a press made meanwhile at the next step, once); it
// only notes what is down. The full-screen screensaver still closes on such
// a frame for a key no binding claims, as a step would.
void CZandrift::ReadKeys(bool step) {
    const bool fullScreenSaver = g_ScreenSaver.m_nMode == CScreenSaverSettings::kFullScreen;
    m_Input.SetAnyKeyFlag(fullScreenSaver ? &g_ScreenSaver.m_bAnyKey : nullptr);
    const int keysFlag = m_Dialog.HasEditFocus() ? 0 : 1;
    if (step) {
        m_Paddle.Update();
        m_Input.Update(keysFlag);
        m_Mouse.Update();
        ApplyKeyBindings();
    } else {
        m_Paddle.NoteButtons();
        m_Input.NoteKeys(keysFlag);
        ForEachFiredBinding(m_Input, kNotedKeys, m_nInterfaceKind == kInterfaceRace, ClaimAnyKey);
    }
    if (fullScreenSaver && g_ScreenSaver.m_bAnyKey) g_ScreenSaver.RequestClose();
}

void CZandrift::ApplyKeyBindings() {
    ForEachFiredBinding(m_Input, kStepKeys, m_nInterfaceKind == kInterfaceRace,
                        [this](const SKeyBinding& binding) {
                            binding.action(*this);
                            ClaimAnyKey(binding);
                        });
    if (!m_Input.IsPressed(dik::kP)) m_fCaptureTimer = 0;
}

// ---- Render -----------------------------------------------------------------------------------

int CZandrift::OnFrameRender(double, float elapsed) {
    if (!m_bInitialised || !m_pd3dDevice) return 0;
    gfx::Device* device = m_pd3dDevice;
    device->Clear(gfx::ClearFlags::Target | gfx::ClearFlags::ZBuffer, 0xFF000000, 1.0f, 0);
    m_Draw.ResetText();
    const gfx::Result begun = device->BeginScene();
    if (gfx::Failed(begun)) return begun;
    m_Draw.BeginScene();
    Render(elapsed);
    if (m_bShowInfo[0]) {
        m_Draw.AddText(GetFramework().GetDeviceStats() + "\n" + GetFramework().GetFrameStats() + "\n");
        std::string lines;
        ProfilerDraw(lines);
        m_Draw.AddText(lines);
    }
    if (m_bShowInfo[1]) m_Draw.AddText(GetFramework().GetDeviceStats() + "\n");
    m_Draw.EndScene();
    RenderMenuOverlay(elapsed);
    device->EndScene();
    m_Draw.TakeScreenshot();
    return 0;
}

void CZandrift::Render(float elapsed) {
    gfx::Device* device = m_pd3dDevice;
    const bool race = m_nInterfaceKind == kInterfaceRace;
    if (m_bWireframe) device->SetRenderState(gfx::RenderState::FillMode, gfx::Fill::Wireframe);
    SetDefaultRenderStates();
    char text[256];
    if (!m_bMapMode) {
        CallScript("PreRenderScene");
        if (m_nRenderDebugMode == 0)
            for (int i = 0; i < m_SkyList.GetSize(); ++i)
                m_SkyList[i]->Render();
        if (m_DirtBike.IsCreated()) {
            m_DirtBike.Render(m_nTrackRenderMode);
            SetDefaultRenderStates();
        }
        if (m_nRenderDebugMode == 0) {
            RenderScene(1);
            SetDefaultRenderStates();
            for (int i = 0; i < m_SceneList.GetSize(); ++i)
                m_SceneList[i]->Render();
        }
        for (int i = 0; i < m_pPhysicObject.GetSize(); ++i)
            if (m_pPhysicObject[i]) m_pPhysicObject[i]->Render(m_nRenderDebugMode);
        if (m_nRecreateCountdown <= 0) CallScript("RenderScene");
        if (m_bDebugDisplay && !IsMenuPage(m_nInterfaceKind)) {  // the race screen's, not the menus'
            FormatString(text, sizeof(text), "Skinning using %s.\n",
                         GetSkinningMethodName(m_nSkinningMethod));
            m_Draw.AddText(text);
        }
        if (m_bShowInfo[4] && m_Camera.GetTarget()) {
            FormatString(text, sizeof(text), "Shaking %f\n", m_Camera.GetTarget()->GetShaking());
            m_Draw.AddText(text);
        }
        if (m_bShowInfo[2] && m_DirtBike.HasTerrain()) {
            const CTerrainTrackAndPerimeter& terrain = m_DirtBike.m_Terrain;
            FormatString(text, sizeof(text), "P (%d %d) U (%d %d)\n", terrain.GetNumDrawCalls(),
                         terrain.GetNumTriangles(), terrain.GetNumPatchesTested(),
                         terrain.GetNumPatchesDrawn());
            m_Draw.AddText(text);
        }
    }
    // The race screen never shows the version; map mode shows the map alone
    // (the key help is in the README), with the standings beside it.
    if (race) m_Dialog.SetVisible(kStaticVersion, false);
    if (race) {
        FormatString(text, sizeof(text), " X %.1f\n", m_fSpeedFactor);
        m_Dialog.SetText(kStaticSpeedFactor, m_bFastMotion ? text : "");
    }
    m_WayPoints.UpdateHud();
    RenderHud(elapsed);
    if (race) m_WebBanner.Render(elapsed, m_bMapMode ? 0 : 1);
    RenderGAStatus();
    if (!m_bCameraActive) m_PickHelper.Render();
    m_Dialog.SetText(kStaticPaused, m_bPaused ? "PAUSED\n" : "");
    SetDefaultRenderStates();
    device->SetRenderState(gfx::RenderState::FillMode, gfx::Fill::Solid);
}

// ---- Rebuild all tracks -------------------------------------------------------------------------

void CZandrift::LoadTrackForRebuild(const std::string& name) {
    if (!m_DirtBike.Serialize("tracks/" + name, 0, 1))
        DebugTrace("Rebuild All: track %s not loaded.\n", name.c_str());
}

void CZandrift::RecreateAllTracks() {
    m_FindData = platform::ListDirectory("tracks/*.tra");
    m_nFindIndex = 0;
    if (m_FindData.empty()) return;
    CreateMenus(kInterfaceEmpty);
    m_Dialog.SetText(kStaticLoading, "Recreate All Tracks...");
    if (!m_DirtBike.IsCreated()) {
        m_DirtBike.Create(this, 1);
        m_DirtBike.SetDevice(m_pd3dDevice);
    }
    LoadTrackForRebuild(m_FindData[0]);
    AddProgressBar(RecreateTrackTask, this, 1, 0, this);
}

int CZandrift::RecreateTrackTask(void* data, char*, float*, int) {
    auto* app = static_cast<CZandrift*>(data);
    if (++app->m_nFindIndex >= app->m_FindData.size()) {
        app->m_FindData.clear();
        app->m_nFindIndex = 0;
        // The last rebuilt track goes before the page comes back: the frames
        // until the scene is built again would draw its map over the page
        // (its jobs are done: they were queued before this one).
        app->m_DirtBike.Destroy();
        app->CreateMenus(kInterfaceAdvancedAI);
        // The scene is built again: its sky and lighting are not the scene's
        // own either.
        app->RequestRecreate(nullptr);
        return 1;
    }
    app->LoadTrackForRebuild(app->m_FindData[app->m_nFindIndex]);
    AddProgressBar(RecreateTrackTask, app, 1, 0, app);
    return 1;
}
