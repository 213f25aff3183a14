// CZandrift, the application object. It owns the Lua state with the script
// API table `zd`, every scene table (meshes, joints and their records,
// physic objects, textures, render lists, bikes), embeds one instance of each
// engine service, runs the scene's start script and calls the script's
// functions InitApp, InitScene, UpdateScene, PreRenderScene and RenderScene.
// The frame loop advances the simulation in fixed steps of 0.01 s; while a
// progress job is queued it runs the job and draws the loading screen.
//
// The window framework calls the device and frame callbacks (OnCreateDevice
// ... OnFrameRender, MsgProc, KeyboardProc) and is told, through a
// CFrameworkLink, what the application asks of it (closing the window,
// toggling full screen, the cursor, the timer and the statistics texts).
#pragma once

#include <ode/ode.h>

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Zandrift/app/growarray.h"
#include "Zandrift/app/luainclude.h"
#include "Zandrift/app/progress.h"
#include "Zandrift/app/services.h"
#include "Zandrift/scene/immediatedraw.h"
#include "Zandrift/scene/mesh9.h"
#include "Zandrift/scene/meshskin.h"
#include "Zandrift/scene/physic.h"
#include "Zandrift/scene/physicobject.h"
#include "Zandrift/scene/renderable.h"
#include "Zandrift/scene/shadow.h"
#include "Zandrift/scene/texturemanager.h"
#include "Zandrift/track/dirtbike.h"
#include "ode-ext/jointext.h"
#include "platform/gfx/device.h"
#include "system/input.h"

struct lua_State;

// What the application asks of the window framework. The framework installs
// its own; the default one (headless tests) counts close and full-screen
// requests and reads a monotonic clock.
class CFrameworkLink {
public:
    virtual ~CFrameworkLink() = default;
    virtual void RequestClose() { ++m_nCloseRequests; }
    virtual void ToggleFullScreen() { ++m_nFullScreenToggles; }
    // Resizes the window and its back buffer (the default one records it).
    virtual void SetWindowSize(int width, int height) { m_WindowSize = {width, height}; }
    // The smallest size the user can give the window (the default one
    // records it).
    virtual void SetMinimumWindowSize(int width, int height) { m_MinimumWindowSize = {width, height}; }
    // Whether the present device runs full screen.
    virtual bool IsFullScreen() const { return false; }
    // The size of the display that shows the window; 0 x 0 when not known
    // (the default one returns what was stored).
    virtual std::array<int, 2> GetDisplaySize() const { return m_DisplaySize; }
    virtual void ShowCursor(bool show) { m_bCursorShown = show; }
    // The cursor's look: 0 the arrow, 1 the four-way move cursor.
    virtual void SetCursorShape(int shape) { m_nCursorShape = shape; }
    virtual double GetAbsoluteTime() const;
    virtual std::string GetDeviceStats() const { return {}; }
    virtual std::string GetFrameStats() const { return {}; }
    virtual void Sleep(int /*milliseconds*/) {}
    // Stops (true) or restarts the frame timer and the rendering; the
    // default one counts the stops still in force.
    virtual void Pause(bool pauseTime, bool pauseRendering) {
        m_nPauses += (pauseTime || pauseRendering) ? 1 : -1;
    }

    int m_nPauses = 0;
    int m_nCloseRequests = 0;
    int m_nFullScreenToggles = 0;
    std::array<int, 2> m_WindowSize{};
    std::array<int, 2> m_MinimumWindowSize{};
    std::array<int, 2> m_DisplaySize{};
    bool m_bCursorShown = true;
    int m_nCursorShape = 0;
};

// One record per joint, parallel to the joint table: the joint's two bodies,
// the force feedback the physics library writes during each step, and the
// script's joint kind (the library cannot tell the emulated kinds apart).
struct SJointRecord {
    dBodyID m_Body0 = nullptr;
    dBodyID m_Body1 = nullptr;
    dJointFeedback m_Feedback{};
    odeext::JointKind m_Kind = odeext::JointKind::Null;
};

// Placement and look of the map overlay and its bike dots.
struct SMapDisplay {
    float x = 0.6f, y = 0.0f, width = 0.4f, height = 0.4f;  // fractions of the screen
    int dotSize = 3;
    gfx::Color color = 0x7FFFFFFF;
    gfx::Color colorKind2 = 0;  // the map image's colour for a track of kind 2
    int enabled = 1;
    int lastDrawFlag = 1;

    void ResetDefaults() {
        const gfx::Color kept = colorKind2;
        *this = SMapDisplay();
        colorKind2 = kept;
    }
};

// Interface kinds of the menu dialog.
enum EInterfaceKind { kInterfaceNone = 0, kInterfaceRace = 1, kInterfaceEmpty = 2, kInterfaceAdvancedAI = 7 };

// Static controls of the menu dialog the frame loop and the drawing layer write.
enum EStaticControl {
    kStaticPaused = 3,
    kStaticLoading = 9,
    kStaticSpeedFactor = 34,
    kStaticOverlay = CImmediateDraw::kOverlayControlId,
    kStaticVersion = 120
};

// The serial number of the file system holding the current folder (0 when
// it cannot be read).
std::uint32_t GetVolumeSerial();

class CZandrift final : public CPhysicHost,
                        public CMeshHost,
                        public CMeshDrawHost,
                        public CImmediateDrawHost,
                        public CRenderContext {
public:
    static constexpr float kStepTime = 0.01f;
    static constexpr float kMaxFrameTime = 0.2f;
    static constexpr std::size_t kMaxScriptPath = 259;
    // The drawing layer's room: line vertices and bytes of recorded commands.
    static constexpr int kDrawLineVertices = 20000;
    static constexpr int kDrawCommandBytes = 20000;

    CZandrift();
    ~CZandrift() override;
    CZandrift(const CZandrift&) = delete;
    CZandrift& operator=(const CZandrift&) = delete;

    // The application object the script API and host exports act on.
    static CZandrift* FromLua(lua_State* L);

    // ---- Life cycle ---------------------------------------------------------------
    // Any argument may be null (Recreate passes none). Returns 0.
    int InitApp(const char* scriptPath, const char* commandLine);
    // Releases the scene (and, with closeLua, the Lua state); nothing
    // happens before InitApp.
    void DestroyScene(int closeLua);
    void RequestRecreate(const char* scriptPath);
    void Recreate();
    int InitDeviceObjects(gfx::Device* device);
    int RestoreDeviceObjects();
    int InvalidateDeviceObjects();
    int DeleteDeviceObjects();
    void AskStartOptions();

    // ---- Framework callbacks (each does nothing while not initialised) ----------
    int OnCreateDevice(gfx::Device* device);
    int OnResetDevice();
    int OnLostDevice();
    int OnDestroyDevice();
    static bool IsDeviceAcceptable(const gfx::Caps& caps);
    // The message procedure: the mouse, then the menu dialog; *noFurther is
    // set when the dialog handled the message.
    int MsgProc(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam, bool* noFurther);
    void KeyboardProc(int /*key*/, bool /*down*/, bool /*alt*/) {}
    // The framework's frame callbacks: a queued progress job runs instead of
    // the scene and the loading screen is drawn. Rendering returns the
    // device's failure when its scene could not begin; then nothing is drawn.
    int LoadingFrameMove(double time, float elapsed);
    int LoadingFrameRender(double time, float elapsed);
    int OnFrameMove(double time, float elapsed);
    int OnFrameRender(double time, float elapsed);

    // ---- Frame loop -----------------------------------------------------------------
    // Returns 0, or kFail when the quit request ends the frame.
    int FrameMove(float elapsed);
    void Step(int flag);
    // A step's read of the keyboard, controller and mouse, then the key
    // bindings.
    void HandleKeys();
    // A frame that runs no step only notes the keys and buttons found down:
    // the next step reads them, so the scene script and the bindings act on
    // a press made meanwhile at that step, once.
    void NoteKeys();
    void Render(float elapsed);
    void RecreateAllTracks();
    static int RecreateTrackTask(void* data, char* text, float* progress, int steps);

    // ---- Scene tables ---------------------------------------------------------------
    // Loads a mesh and lists it; -1 (after the loader's box) when it fails.
    int CreateMesh(const char* fileName);
    // A new mesh loaded from the file of an existing one; -1 when there is
    // no such mesh or the load fails.
    int CloneMesh(const CMesh* mesh);
    int AddMesh(CMesh* mesh);
    // Deletes the mesh with its physic objects; whatever held them (the
    // camera, bikes, the arrow, obstacles, a mesh riding one of its frames)
    // lets go first.
    void DeleteMesh(CMesh* mesh);
    int AddPhysicObject(CPhysicObject* object);
    // Deletes the object after its frame, the camera and the bikes let go
    // of it.
    void DeletePhysicObject(CPhysicObject* object) override;
    // The frame objects of every mesh, then the body and geom of every
    // listed object not created yet.
    void CreatePhysicObjects();
    // Lists a joint with its two bodies and kind; its index.
    int AddJoint(dJointID joint, odeext::JointKind kind = odeext::JointKind::Null);
    // Attaches a listed joint to the bodies of its record, or (off) to none,
    // clearing its force feedback.
    void EnableJoint(int index, int on);
    int CreateTexture(const char* fileName);
    int CreateBike(int kind);
    int AddBike(CBike* bike);
    CMesh* GetMesh(int index);
    gfx::TexturePtr GetTexture(int index);
    CPhysicObject* GetPhysicObject(int index);
    CBike* GetBike(int index);
    dJointID GetJoint(int index);
    SJointRecord* GetJointRecord(int index);
    // The physic object named by a (mesh, frame) argument pair of a script
    // function: see the script API.
    CPhysicObject* GetObjectArg(lua_State* L, int meshArg);
    // The same with the two arguments anywhere.
    CPhysicObject* GetObjectArg(lua_State* L, int meshArg, int frameArg);
    SMeshFrame* FindFrame(lua_State* L, CMesh* mesh, int meshIndex, int frameArg);
    void PauseBikes();
    int Rand();
    float FRand();
    int GetDebugAI();
    static int GetBikeIdValue(int a, [[maybe_unused]] int b, int c) { return c <= 0 ? a : 4; }
    void DumpResources();
    // The drawn meshes (render flag set) in drawing order: priority 2 and
    // above into the sky list, the others into the scene list.
    void UpdateRenderLists() override;

    // ---- What the physics world and the meshes ask of the application -----------
    CPhysic& GetPhysic() override { return m_Physic; }
    void RequestScreenshot(const char* prefix, bool numbered, int width, int height) override;
    void DrawLine(const math::Vec3& from, const math::Vec3& to, gfx::Color color) override;
    // The light and ambient colour the skinning shaders light meshes with
    // (the depth light while depth shading is on; no light and black
    // ambient while the shadow pass draws its casters).
    gfx::Light GetDirectionalLight() const override;
    gfx::ColorValue GetAmbientColor() const override;
    // Joint records that named a merged-away body name the shared body.
    void OnBodiesMerged(std::span<const dBodyID> oldBodies, dBodyID shared) override;
    gfx::TexturePtr FindCachedTexture(const std::string& name) override;
    gfx::TexturePtr LoadTexture(const std::string& path, std::string* error) override;
    // LoadTexture for a single path: a failure is logged with its reason.
    gfx::TexturePtr CreateTextureFromFile(const std::string& path);
    void CacheTexture(const std::string& name, const gfx::TexturePtr& texture) override;
    void ReleaseCachedTexture(const gfx::TexturePtr& texture) override;

    // ---- Lights and render states ---------------------------------------------------
    void SetAmbientLight(float r1, float g1, float b1, float r2, float g2, float b2, float r3, float g3,
                         float b3);
    void SetDirectionalLightColor(float r, float g, float b);
    // Zero-length directions are ignored.
    void SetDirectionalLightDirection(float x, float y, float z);
    void SetDefaultRenderStates() override;
    // Applies m_bDepthShading: white shapes in black linear fog (fitted to
    // the one drawn mesh, else 400 to 1400), or the normal light again.
    void SetDepthShading();
    // The drawing wrappers: while depth shading is on, no texture is set and
    // every material is the white depth material.
    void SetTexture(int stage, const gfx::TexturePtr& texture) override;
    void SetMaterial(const gfx::Material& material) override;
    void SetTransform(gfx::TransformType kind, const math::Matrix& matrix) override;
    const math::Matrix* GetTransform(gfx::TransformType kind) const override;
    int GetMaxSkinningMethod() const;
    // Stores the method clamped to 0 .. GetMaxSkinningMethod() and gives it
    // to every mesh.
    void SetSkinningMethod(int method);
    static const char* GetSkinningMethodName(int method);
    // The projected-shadow pass: the shadow casters of the scene list whose
    // shadow pass is `shadowPass`, cluster by cluster, into m_pShadowTexture,
    // each cluster's shadow then drawn by m_pShadowReceiver. Nothing while
    // depth shading is on.
    void RenderScene(int shadowPass);
    // The bikes' dots on the map overlay of the present map mode: red for
    // the followed bike, white for the others.
    void RenderHud(float elapsed);

    // ---- The drawing layer's host ---------------------------------------------------
    // Projects through the frustum's view and projection (the camera's, once
    // the camera sets them); false while no scene is initialised.
    bool ProjectPoint(const math::Vec3& point, math::Vec3* projected) const override;
    bool IsDepthShading() const override { return m_bDepthShading != 0; }
    void PauseFramework(bool pauseTime, bool pauseRendering) override {
        GetFramework().Pause(pauseTime, pauseRendering);
    }
    void SetDialogStaticText(int controlId, std::string_view text) override {
        m_Dialog.SetText(controlId, std::string(text));
    }
    void RequestClose() override { GetFramework().RequestClose(); }

    // ---- Menus ------------------------------------------------------------------------
    // Builds the page of an interface kind on the dialog (Zandrift/frontend).
    void CreateMenus(int interfaceKind);
    // Places the present page's controls at fractions of the window size.
    void LayoutMenus(int width, int height);
    // With ZANDRIFT_LIST_CONTROLS set: the page and its control rectangles
    // on the standard output (called by every layout).
    void PrintControlListing(int width, int height) const;
    void RenderMenuOverlay(float elapsed = 0.0f);
    void UpdateTrackPreview(int index, const std::string& trackPath);
    void UpdateMenuCamera();
    // The dialog's event callback: a user's choice becomes Lua globals and
    // application state. The builder calls it with event 0 to apply a
    // control's present state.
    void OnMenuEvent(std::uint32_t event, int controlId, framework::Control* control);
    // Saves the menu and start-up choices as "scripts/config.lua".
    void WriteConfig();
    // The back buffer's size (the window size without a device).
    int BackBufferWidth() const;
    int BackBufferHeight() const;

    // ---- Genetic algorithm over the computer bikes' AI weights --------------------
    // Starts the algorithm with the GASetParameters values: the first
    // generation is bred from the computer bikes' present weights and handed
    // out to the bikes that can be optimised. Nothing without a computer
    // bike, without weights, or when the algorithm already runs.
    void CreateGA();
    // A bike ended an evaluation (or asks for its first genome): records the
    // genome's fitness, repeats an evaluation that earned too little, ends
    // the generation once every genome is judged, and hands out the next
    // genome.
    void UpdateGA(CComputerBike* bike);
    // The algorithm's status (and with the debug display the bikes' recent
    // fitness and every generation's average) as overlay text.
    void RenderGAStatus();
    // Rewrites "LapTimes/Results.txt"; a file that cannot be written is
    // reported once and noted as unsaved.
    void WriteResults();
    // Appends the lap times of "LapTimes/OldResults.txt" to the bikes' lists
    // and writes the results file.
    void ReadOldResults();
    // Seconds the optimisable bikes take to evaluate the whole population;
    // 0 while no bike can be optimised.
    float GetGenerationTime();

    // ---- Scripts ----------------------------------------------------------------------
    // Calls a script function protected (with one number argument when
    // given); errors are reported. The Lua stack is as it was afterwards.
    int CallScript(const char* name);
    int CallScriptWithNumber(const char* name, double number);
    // Pushes the script's global function of that name. A name that is not a
    // function is reported once per scene (not once per frame) and nothing
    // is pushed.
    bool PushScriptFunction(const char* name);
    int ReportLuaError(int status, const char* chunkText = nullptr);

    // Every run of script code the program starts (the start script, the
    // command line, a script function, a track's script) may execute at most
    // this many Lua instructions before it returns: one that runs longer (an
    // endless loop, also in "scripts/config.lua") is stopped with a Lua error,
    // reported like any other, instead of hanging the game. Runs started from
    // inside a run (a script function that runs a track's script) share the
    // outer run's allowance.
    static constexpr long long kDefaultScriptInstructionLimit = 100'000'000;
    void SetScriptInstructionLimit(long long limit) { m_nScriptInstructionLimit = limit; }
    // Held while the program runs script code. The outermost one starts with
    // a fresh allowance and leaves one behind (so a used-up allowance slows
    // no script code that runs outside any run).
    class CScriptRun {
    public:
        explicit CScriptRun(CZandrift& app) : m_App(app) {
            if (m_App.m_nScriptRunDepth++ == 0) m_App.ResetScriptAllowance();
        }
        ~CScriptRun() {
            if (--m_App.m_nScriptRunDepth == 0) m_App.ResetScriptAllowance();
        }
        CScriptRun(const CScriptRun&) = delete;
        CScriptRun& operator=(const CScriptRun&) = delete;

    private:
        CZandrift& m_App;
    };
    // Counts executed instructions against the running allowance (see the
    // script hook); false once it is used up. Outside a run nothing is counted.
    bool CountScriptInstructions(int count) {
        if (m_nScriptRunDepth == 0) return true;
        m_nScriptInstructionsLeft -= count;
        return m_nScriptInstructionsLeft >= 0;
    }
    long long GetScriptInstructionLimit() const { return m_nScriptInstructionLimit; }

    // The text of the script line being executed (its file-and-line marker
    // at the end), for error boxes.
    const char* GetScriptLine() { return m_LuaInclude.GetChunkLine(); }
    // The "ASSERT" boxes of failed lookups.
    void AssertBox(const char* condition, int line);
    void NotFoundBox(const char* what, int line);
    void NotCreatedBox(const char* what, int line);

    void SetFramework(CFrameworkLink* framework) {
        m_pFramework = framework ? framework : &m_DefaultFramework;
    }
    CFrameworkLink& GetFramework() { return *m_pFramework; }
    CInput& GetInput() { return m_Input; }
    lua_State* GetLua() const { return m_pLua; }
    bool IsInitialised() const { return m_bInitialised != 0; }

    // ---- Members ------------------------------------------------------------------------
    gfx::Device* m_pd3dDevice = nullptr;
    gfx::Caps m_Caps;
    CFrustum m_Frustum;
    CGrowArray<CMesh*> m_pMesh;
    CGrowArray<dJointID> m_JointId;
    CGrowArray<SJointRecord> m_JointRecord;
    CGrowArray<CPhysicObject*> m_pPhysicObject;
    std::vector<gfx::TexturePtr> m_pTexture;  // append only; null entries for failed loads
    CGrowArray<CRenderable*> m_SkyList;
    CGrowArray<CRenderable*> m_SceneList;
    CGrowArray<CBike*> m_pBike;
    int m_bInitialised = 0;
    std::string m_szScript;
    CPaddle m_Paddle;
    lua_State* m_pLua = nullptr;
    int m_nRecreateCountdown = 0;
    float m_fCaptureTimer = 0;
    float m_fFov = 0.785398163f, m_fNear = 10, m_fFar = 10000;
    // Unconsumed simulation time. Kept in double: summing float frame times
    // would leave 0.00999... after a 0.01 s frame and defer its step.
    double m_fAccumulator = 0;
    int m_bWireframe = 0;
    int m_nRenderDebugMode = 0;
    double m_fFpsTime = 0;
    int m_nFpsFrames = 0;
    float m_fFps = 0;
    gfx::Light m_Light;
    gfx::Light m_DepthLight;
    gfx::Material m_DepthMaterial;
    gfx::ColorValue m_AmbientColor{0.5f, 0.5f, 0.5f, 1}, m_ShadowColor{0.5f, 0.5f, 0.5f, 1},
        m_ProjectedShadowColor{0.45f, 0.45f, 0.45f, 1};
    std::array<int, 5> m_bShowInfo{};
    int m_bPaused = 0;
    int m_bSlowMotion = 0;
    int m_nFullScreen = 0;
    int m_nPaddle = 0;
    int m_bQuit = 0;
    // The program's exit status a script asked for (zd.Exit with a status:
    // 1 to 125, any other but 0 as 1); 0 while none did.
    int m_nExitStatus = 0;
    int m_nTrackRenderMode = 0;
    void SetTrackRenderMode(int mode) { m_nTrackRenderMode = ((mode % 3) + 3) % 3; }
    int GetTrackRenderMode() const { return m_nTrackRenderMode; }
    float m_fTerrainDetail = 0;
    CLuaInclude m_LuaInclude;
    int m_nSavedCameraMode = 0;
    int m_bCameraActive = 1;
    // Turning the camera on again makes it take the mouse afresh, so that
    // the picker's mouse motion does not fly it.
    void SetCameraActive(int active) {
        if (!m_bCameraActive && active) m_Camera.UpdateTarget();
        m_bCameraActive = active;
    }
    int IsCameraActive() const { return m_bCameraActive; }
    CInput m_Input;
    CPhysic m_Physic;
    CImmediateDraw m_Draw;
    CTextureManager m_TextureManager;
    CCamera m_Camera;
    CWayPoints m_WayPoints;
    CMouse m_Mouse;
    CWebBanner m_WebBanner;
    CDirtBike m_DirtBike;
    CPickHelper m_PickHelper;
    int m_nFollowedBike = 0;
    std::unique_ptr<CGenAlg<float>> m_pGA;
    // The genomes handed to the bikes; a bike's episode index points into it.
    std::vector<SWeightGenome> m_GAPopulation;
    int m_nGANextTest = 0;      // the next genome to hand out
    int m_nGARunningTests = 0;  // handed out and not judged yet
    int m_nGARetests = 0;       // evaluations repeated in this generation
    CGrowArray<CComputerBike*> m_pComputerBike;
    CBike* m_pPlayerBike = nullptr;
    int m_bDebugDisplay = 0;
    std::vector<float> m_GAAverageFitness;
    float m_fSoundVolume = 1.0f;
    int m_nEngineSoundState = 0;
    std::vector<std::string> m_GATracks;
    // GASetParameters: decay span, population size, elite count; mutation
    // rate, crossover rate, maximum perturbation, average-crossover rate.
    std::array<int, 3> m_GAParametersInt{};
    std::array<float, 4> m_GAParametersFloat{};
    gfx::TexturePtr m_pShadowTexture;
    // What receives the projected shadows: the track's terrain (which draws
    // nothing while it is not created), or null for none.
    CShadowReceiver* m_pShadowReceiver = &m_DirtBike.m_Terrain;
    // Set while the shadow pass draws casters into m_pShadowTexture.
    bool m_bDrawingShadowCasters = false;
    std::array<SMapDisplay, 2> m_MapDisplay;
    int m_bDepthShading = 0;
    int m_nWidth = 1024, m_nHeight = 768;
    CObstacleList m_ObstacleList;
    CMenuDialog m_Dialog;
    int m_nInterfaceKind = kInterfaceNone;
    // The layout switches of the present page: Back, GO and camera sliders.
    bool m_bMenuBack = false, m_bMenuGo = false, m_bMenuCameraSliders = false;
    gfx::TexturePtr m_pSplashTexture;
    bool m_bSplashTried = false;  // the splash is loaded once per scene, even when it fails
    gfx::TexturePtr m_pPreviewTexture;
    int m_nPreviewWidth = 400, m_nPreviewHeight = 300;
    CBikeAIHelper m_BikeAIHelper;
    std::vector<std::string> m_FindData;  // the tracks still to rebuild
    std::size_t m_nFindIndex = 0;
    int m_nSkinningMethod = 1;
    math::Matrix m_ViewMatrix, m_ProjectionMatrix;
    int m_bFastMotion = 0, m_bMapMode = 0;
    int m_nFastMotionSteps = 1;
    float m_fSpeedFactor = 1.0f;

    // The command line of the start (framework options removed), run again
    // after the script's InitApp.
    std::string m_szCommandLine;
    // The message of the last failed chunk, which the script runners have
    // already taken off the Lua stack when the caller reports it.
    std::string m_szLastLuaError;
    // The text buffer handed to progress jobs (not cleared between calls).
    std::array<char, kProgressTextBytes> m_szProgressText{};

private:
    // What DestroyScene releases, done whether or not the scene was initialised.
    void ReleaseScene(int closeLua);
    // Everything that names the mesh or its frames lets go of them.
    void ReleaseMeshHolders(const CMesh& mesh);
    void BuildTrackPage();
    void SelectTrackPreset();
    bool ComputerBikesHoldAIs() const;
    void RestoreNameLabels();
    void BuildDetailsPage();
    void BuildAdvancedAIPage();
    // The Advanced AI page's actions: its two GO buttons and "Rebuild All".
    void OnGenerateAI();
    void OnOptimizeAI();
    void OnRebuildAll();
    // The page's line for what its last action did, or why nothing was done.
    void ShowAdvancedAIMessage(const std::string& line);
    void BuildOptionsPage();
    void OnCameraAngle();
    void OnTrackChoice(int id);
    void ResetForScene();
    int RunChunk(const std::string& chunk);
    // A fresh allowance, counted in the hook's usual steps.
    void ResetScriptAllowance();
    void ApplyLight();
    void RenderShadowCluster(const SShadowCluster& cluster, int shadowPass,
                             const gfx::SurfacePtr& frameTarget, const gfx::SurfacePtr& frameDepth);
    void ClampLookup(bool inRange, const char* condition, int line, bool* ok);
    void RunProgressJob(float elapsed);
    void ReadKeys(bool step);
    void ApplyKeyBindings();
    gfx::Result DrawLoadingScreen(float elapsed);
    void UpdateFramesPerSecond(float dt);
    void LoadTrackForRebuild(const std::string& name);
    void HandOutGenome(CComputerBike* bike);
    void EndGeneration();
    void SwitchGATrack();
    static void RestartLap(SCheckpointState& state);
    SResults CollectResults();

    long long m_nScriptInstructionLimit = kDefaultScriptInstructionLimit;
    long long m_nScriptInstructionsLeft = 0;
    int m_nScriptRunDepth = 0;
    CFrameworkLink m_DefaultFramework;
    std::set<std::string> m_MissingScriptFunctions;  // reported in this scene
    CFrameworkLink* m_pFramework = &m_DefaultFramework;
};

// The one application object of the program (part of the executable), and
// the pointer the host exports and the menus read: the application object
// constructed last.
extern CZandrift& g_Zandrift;
extern CZandrift* g_pZandrift;

// Registers the script API table `zd` (124 functions) in a Lua state.
void RegisterScriptApi(lua_State* L);
// The number of functions in `zd`.
int ScriptApiFunctionCount();
