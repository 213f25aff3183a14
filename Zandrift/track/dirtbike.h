// CDirtBike, the track: the course a race is run on (not a bike). The
// application embeds exactly one and reloads it for every track. It holds
// the gate list that describes the course, the waypoints sampled along it,
// the terrain data and terrain pair, the meshes placed on the course (gate
// meshes, scene meshes, the sky), the track's own Lua script, the ten track
// identifiers and everything the track files store.
//
// The gate list and the two mesh lists are kept in course order (index 0
// first); each has a cursor, an index into its list (-1 = no entry). The
// meshes belong to the application's mesh table; the lists only point at
// them.
#pragma once

#include <ode/ode.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Zandrift/scene/physicobject.h"
#include "Zandrift/track/terrainpair.h"
#include "Zandrift/track/trackfile.h"
#include "Zandrift/track/trackid.h"
#include "Zandrift/track/waypoint.h"
#include "platform/gfx/device.h"
#include "platform/gfx/image.h"
#include "platform/math/types.h"

namespace gfx {
class SoftTarget;
}

class CZandrift;
class CMesh;

// A gate's physic object. A gate is copied member for member when it is
// inserted into the list, but its physic object is never copied: a copy
// starts without one.
class CGatePhysicObject {
public:
    CGatePhysicObject() = default;
    CGatePhysicObject(const CGatePhysicObject&) {}
    CGatePhysicObject& operator=(const CGatePhysicObject&) {
        m_pObject.reset();
        return *this;
    }
    CGatePhysicObject(CGatePhysicObject&&) noexcept = default;
    CGatePhysicObject& operator=(CGatePhysicObject&&) noexcept = default;

    CPhysicObject* Get() const { return m_pObject.get(); }
    // Destroys the physic object, if any.
    void Destroy() { m_pObject.reset(); }

    std::unique_ptr<CPhysicObject> m_pObject;
};

// One gate of the course.
struct SGate {
    static constexpr int kTurn = -1;            // profile kind of a turn gate
    static constexpr int kLinearRamp = 0;       // profile kind of a linear ramp
    static constexpr int kMaxProfileKind = 29;  // last row of the profile table
    static constexpr int kSelected = 2;         // flag bit: selected

    // -1 turn gate; 0 linear ramp; 1..29 a row of the profile table.
    std::int32_t m_nProfileKind = 0;
    CGatePhysicObject m_PhysicObject;
    std::int32_t m_nFlags = 0;
    // Length of the gate's stretch; for a turn gate the inner radius.
    std::int32_t m_nLength = 1000;
    // Amplitude of the profile; for a turn gate the angle in degrees
    // (positive turns right).
    std::int32_t m_nHeight = 100;
    std::int32_t m_nWidth = 2400;
    // Height added along the stretch.
    std::int32_t m_nRise = 0;
    // Shoulder width reached at the end of the stretch.
    std::int32_t m_nShoulder = 0;
    // The trace's frame where the gate's stretch begins.
    math::Matrix m_BuildFrame;

    bool IsSelected() const { return (m_nFlags & kSelected) != 0; }
};

// One vertex of the track batch (the ribbon): position, normal, ARGB colour.
struct STrackVertex {
    math::Vec3 m_Position;
    math::Vec3 m_Normal;
    std::uint32_t m_Color = 0;
};
static_assert(sizeof(STrackVertex) == 28);

// The scene meshes of one file, for the binary track writer: the first
// mesh (its flags and priority are written) and every mesh's world matrix.
struct SSceneGroup {
    CMesh* m_pMesh = nullptr;
    std::vector<math::Matrix> m_Matrices;
};

// A track file read whole and checked, before any track is touched: what a
// load applies to a track.
struct SCheckedTrackFile {
    std::string name;
    bool binary = false;
    // The binary file's record; of a text track only the gates.
    trackfile::TrackFileRecord record;
    // The key the track's side file must carry.
    trackfile::SideFileKey sideKey;
};

// Number of samples of a gate height profile.
inline constexpr int kProfileSamples = 28;
// Number of rows of the profile table (kinds 0 .. 29).
inline constexpr int kProfileRows = 30;
// Number of track identifiers.
inline constexpr int kNumUniqueIDs = 10;

// The built-in lighting script, run when a track has no script of its own
// or when its script fails.
extern const char* const kDefaultTrackScript;

class CDirtBike {
public:
    // Track kinds.
    static constexpr int kKindGates = 1;   // route and terrain generated from the gates
    static constexpr int kKindImages = 2;  // terrain from images, route through gate meshes
    // Mesh flags the track sets and clears.
    static constexpr std::uint32_t kMeshRender = 0x1;
    static constexpr std::uint32_t kMeshSelected = 0x2;
    static constexpr std::uint32_t kMeshTrackObject = 0x4;
    static constexpr std::uint32_t kMeshSky = 0x38;
    static constexpr std::uint32_t kMeshGate = 0x40;
    static constexpr std::uint32_t kMeshPhysics = 0x80;
    static constexpr std::uint32_t kMeshShowWayPoints = 0x400;
    static constexpr std::uint32_t kMeshDrawn = 0x800;

    CDirtBike();
    ~CDirtBike();
    CDirtBike(const CDirtBike&) = delete;
    CDirtBike& operator=(const CDirtBike&) = delete;

    // ---- Virtual operations (in this slot order) ----------------------------------------
    // Moves gates, waypoints and bounds so the course is centred in the terrain square.
    virtual void CenterTrack();
    // Terrain height at a world position; the start height (the level of the
    // ground plane) while the track has no terrain.
    virtual float GetHeight(float x, float y);
    // Reads the terrain data of a binary track file; 1 when the data was read,
    // 0 when only the names were.
    virtual int ReadTerrainData(int version, std::FILE* trackFile, std::FILE* sideFile);
    virtual int IsFixedTarget() { return 0; }
    // Stores the device and initialises the terrain pair's device objects.
    virtual int SetDevice(gfx::Device* device);
    virtual void FrameMove(float /*dt*/) {}
    // Renders the terrain images from the ribbon.
    virtual void CreateTerrainTextures();

    // ---- Lifecycle ---------------------------------------------------------------------
    // Makes a track with one default gate; a created track is destroyed first.
    void Create(CZandrift* app, int trackKind);
    void Reset();
    void Destroy();
    int IsCreated() const { return m_bCreated; }
    // True while the terrain pair exists.
    bool HasTerrain() const { return m_Terrain.IsCreated(); }

    // ---- Gates and waypoints -----------------------------------------------------------
    // Gate i mod n (mathematical modulo); a scratch default gate while the
    // list is empty.
    SGate& GetGate(int i);
    // Build frame of gate i, or the start transform with no gates. The
    // result lives in the track's scratch matrix: the next call overwrites it.
    const math::Matrix& GetGateTransform(int i);
    int GetNumGates() const { return static_cast<int>(m_Gates.size()); }
    float GetGateWidth(int i);
    // Gate mesh i mod m; null while there are none.
    CMesh* GetGateObject(int i) const;
    int GetNumGateObjects() const { return static_cast<int>(m_GateObjects.size()); }
    SWayPoint& GetWayPoint(int i) { return m_WayPointList.Get(i); }
    void AddWayPoint(const SWayPoint& waypoint) { m_WayPointList.Add(waypoint); }
    CWayPointList& GetWayPointList() { return m_WayPointList; }
    int GetNumWayPoints() const { return m_WayPointList.GetCount(); }
    // Height of a gate profile at one of its 28 samples: sample / 27 for
    // kind 0, 0 for a turn gate and for kinds outside the table; samples
    // outside 0..27 are taken at the nearer end.
    static float GetProfileHeight(int kind, int sample);

    // ---- Track script ------------------------------------------------------------------
    void SetScript(const std::string& text);
    const std::string& GetScript() const { return m_Script; }
    // Runs the track script in a restricted environment; on failure reports
    // it and runs the built-in lighting script instead.
    void RunTrackScript();

    // ---- Meshes on the course ----------------------------------------------------------
    void CreateSky();
    void AddGateObject(CMesh* source, const math::Matrix* transform, int withPhysics);
    void DeleteGateObjects(int all);
    void RebuildGateObjects();
    void AddSceneObject(CMesh* source, const math::Matrix* transform, const std::string& fileName,
                        std::uint32_t flags, float priority);
    void DeleteSceneObjects(int all);

    // ---- Device and drawing ------------------------------------------------------------
    int SetDevicePointer(gfx::Device* device);
    void RestoreDeviceObjects(int withTerrain);
    void InvalidateDeviceObjects();
    void DeleteDeviceObjects();
    void Render(int pass);
    void DrawWayPoints();

    // ---- Terrain queries ---------------------------------------------------------------
    // The light record under a world position (track grid inside the track,
    // perimeter grid outside); a zero record while no grid exists.
    STerrainLight& GetLightRecord(float x, float y);
    float GetLayerHeight(float x, float y);

    // ---- Texture functions (shared by the track code) ----------------------------------
    // An empty name gives no texture and success; a file that cannot be
    // loaded is reported and gives no texture. Without a device neither
    // makes a texture (logged, not reported).
    gfx::Result LoadTexture(const std::string& fileName, gfx::TexturePtr* texture, int width, int height);
    gfx::Result CreateEmptyTexture(gfx::TexturePtr* texture, int width, int height);
    static void FillTexture(gfx::Texture* texture, float red, float green, float blue, float alpha);

    // ---- Track trace, centring, resampling, layer images --------------------------------
    void BuildTerrain();
    void AddGateSegment(SGate& gate);
    void AddCrossSection();
    void AddClosingSegment();
    void ResampleWayPoints();
    void EnlargeTerrain();
    void LoadLayerImages();
    void ReloadTerrainTextures();
    // Hands the filled part of the track batch to its consumer (image,
    // editor view or gate collision mesh) and empties it. `gate` is the gate
    // whose stretch the batch holds (build mode 4), or null.
    void FlushTrackBatch(SGate* gate);

    // ---- Terrain images ----------------------------------------------------------------
    // Renders one terrain image in the current build mode on the software
    // target: the image in `slot` (if any) is the starting content, the
    // ribbon is drawn over it when `draw` is set and the track is of kind 1.
    // The N x N result goes to `pixels` and, when the track keeps textures,
    // to `slot` as a texture; otherwise the slot is left empty.
    void RenderTerrainImage(gfx::TexturePtr* slot, gfx::Image* pixels, int draw);
    // Every cell of layer 0 (track) or 1 (perimeter) at one height.
    void FillTerrainLayer(int layer, float height);
    // Decodes the two rendered height images into the cell grids, closes the
    // seams and releases the height images.
    void DecodeHeightImages();
    // True when the track makes textures: it has a device and loads graphics.
    bool KeepsTextures() const { return m_pd3dDevice && m_bLoadGraphics; }
    // Index of the cell of grid column `column` and row `row`.
    std::size_t CellIndex(int column, int row) const {
        return static_cast<std::size_t>(column & m_nGridMask) +
               (static_cast<std::size_t>(row & m_nGridMask) << m_nGridShift);
    }

    // ---- Waypoints from the gate meshes ------------------------------------------------
    void BuildWayPoints(int rebuild);

    // ---- Gate-list editing -------------------------------------------------------------
    void FindSelectedGate();
    void DeselectAllGates();
    void SelectAllGates();
    void SelectNextGate();
    void SelectPreviousGate();
    // The two mesh-list find operations are defined with the mesh lists
    // (dirtbike.cpp): DeleteGateObjects and DeleteSceneObjects use them.
    void FindSelectedGateObject();
    void DeselectAllGateObjects();
    void SelectAllGateObjects();
    void SelectNextGateObject();
    void SelectPreviousGateObject();
    void FindSelectedSceneObject();
    void DeselectAllSceneObjects();
    void SelectAllSceneObjects();
    void SelectNextSceneObject();
    void SelectPreviousSceneObject();
    void DuplicateGate();
    void DeleteSelectedGates();
    void CopyGateLength();
    void CopyGateHeight();
    void CopyGateWidth();
    void CopyGateRise();
    void CopyGateShoulder();
    void CopyGateKind();
    void ApplyFlagsToSelectedGateObjects(CMesh* source);
    void ApplyToSceneObjectsOfFile(CMesh* source);
    void ScatterSceneObjects();
    gfx::Result SaveTextureImage(const std::string& fileName, gfx::Texture* texture);

    // ---- Track files -------------------------------------------------------------------
    // Loads (save 0) or writes (save non-zero) the binary track file. A
    // load is CheckTrackFile, then LoadCheckedFile when the file passed.
    int Serialize(const std::string& fileName, int save, int loadGraphics);
    // Reads a track file (binary or text form) and checks all of it without
    // touching any track; a missing or refused file is reported (box and
    // log) and answers nullopt.
    static std::optional<SCheckedTrackFile> CheckTrackFile(const std::string& fileName);
    // Resets the track, applies the checked file and builds; answers 1.
    int LoadCheckedFile(const SCheckedTrackFile& file, int loadGraphics);
    // Appends the terrain names to the track file bytes (when given) and the
    // side-file body to `sideFile`; the caller writes them atomically.
    void WriteTerrainData(std::string* trackFile, std::string& sideFile);
    int LoadText(const std::string& fileName);
    int ExportText(const std::string& fileName);
    int SkipTerrainData(int version, std::FILE* trackFile);
    void ReadTextureName(std::string& name, gfx::TexturePtr* texture, std::FILE* file, int width, int height);
    std::vector<SSceneGroup> GroupSceneObjects();

    // ---- Identifiers -------------------------------------------------------------------
    void ComputeUniqueIDs();
    // The terrain heights at the 100 check points of this terrain side.
    std::array<float, kNumCheckHeights> ComputeCheckHeights();
    // Sets the terrain mismatch from a file's check heights.
    void CompareCheckHeights(const std::array<float, kNumCheckHeights>& stored);

    // ---- Build and terrain data --------------------------------------------------------
    void Build();
    int CreateFlat();
    void ReleaseTerrainData();
    void UpdateShadowData(int shadowMode);
    // Progress job: writes the side file, sets terrain-data-present; done after one call.
    static int SaveDatTask(void* track, char* text, float* progress, int steps);
    void CreateCollisionGeom(float* trackHeights, float* perimeterHeights, float side, int gridSize);
    void DestroyCollisionGeom();
    void RebuildRoute();
    void RebuildTerrain(int shadowMode = 0);
    int Reload(const std::string& fileName);
    void RebuildCollisionFromLayers();

    // ---- Members -----------------------------------------------------------------------
    // Device and owner.
    gfx::Device* m_pd3dDevice = nullptr;
    CZandrift* m_pApp = nullptr;

    // Course frame: the start transform, the trace's current frame, and the
    // second scratch matrix (trace start, GetGateTransform's result).
    math::Matrix m_StartTransform;
    math::Matrix m_CurrentTransform;
    math::Matrix m_GateTransform;

    // Track batch, filled by the trace.
    std::vector<STrackVertex> m_TrackVertices;
    std::vector<std::uint16_t> m_TrackIndices;
    int m_nVertexPos = 0;
    int m_nIndexPos = 0;
    int m_nTriangles = 0;
    gfx::VertexBufferPtr m_pTrackVB;
    gfx::IndexBufferPtr m_pTrackIB;
    // Called by FlushTrackBatch with the batch before it is emptied (tests
    // observe the flushed batches through it).
    std::function<void(CDirtBike&, SGate*)> m_OnFlushTrackBatch;
    // The software target that build modes 1 and 3 draw the batch into,
    // while RenderTerrainImage runs; null otherwise.
    gfx::SoftTarget* m_pImageTarget = nullptr;

    // Gate list and its cursor (-1 = no entry).
    std::vector<SGate> m_Gates;
    int m_nCurrentGate = -1;

    CWayPointList m_WayPointList;

    // Gate meshes, scene meshes, each with its cursor (-1 = no entry); the sky.
    std::vector<CMesh*> m_GateObjects;
    int m_nCurrentGateObject = -1;
    std::vector<CMesh*> m_SceneObjects;
    int m_nCurrentSceneObject = -1;
    CMesh* m_pSkyMesh = nullptr;

    // Flags.
    int m_bCreated = 0;
    int m_nTrackKind = 0;
    int m_nTerrainMode = 0;
    int m_bFlat = 0;
    int m_bLoadGraphics = 1;
    int m_nShadowMode = 0;
    int m_bTerrainDataPresent = 0;
    int m_bCenterTrack = 0;  // the track file had no start transform

    // Trace state.
    int m_nBuildMode = 0;
    int m_bGrowBox = 0;
    int m_bCloseLoop = 1;
    float m_fCurrentWidth = 0;
    float m_fCurrentShoulder = 0;
    math::Vec3 m_LastNormal{0, 0, 1};
    float m_fRibbonAlpha = 1.0f;
    int m_nRibbonAlpha = 255;

    // Colours, (red, green, blue, alpha) in 0..1.
    math::Vec4 m_RoadColor;
    math::Vec4 m_GateLineColor;
    math::Vec4 m_GroundColor;

    // Terrain geometry.
    float m_fTerrainSide = 51200;
    float m_fHeightRange = 1.0f;
    int m_nGridSize = 512;
    int m_nGridShift = 9;
    int m_nGridMask = 511;
    float m_fStartHeight = -100;
    float m_fHeightScale = 1000;
    int m_nImageSizeMode = 0;
    math::Vec3 m_BoxMin;
    math::Vec3 m_BoxMax;

    // File names (UTF-8).
    std::string m_TrackFileName;
    std::string m_ShortName;
    std::string m_SideFilePath;
    std::string m_LastLoadedName;
    // The key of the track file the side file is written for.
    trackfile::SideFileKey m_SideFileKey;

    // Resource names.
    std::string m_SkyMeshName;
    std::string m_GateMeshName;
    std::string m_SkyTextureName[2];
    std::string m_DetailTextureName;
    std::string m_ColorTextureName;
    std::string m_TrackHeightImageName;
    std::string m_GroundTextureName;
    std::string m_PerimeterHeightImageName;

    // Textures.
    gfx::TexturePtr m_pDetailTexture;
    gfx::TexturePtr m_pColorTexture;
    gfx::TexturePtr m_pGroundTexture;
    gfx::TexturePtr m_pTrackHeightImage;
    gfx::TexturePtr m_pPerimeterHeightImage;
    gfx::TexturePtr m_pSmallColorTexture;
    // The two height images as rendered (N x N), from CreateTerrainTextures
    // to the decoding; empty otherwise.
    gfx::Image m_TrackHeightPixels;
    gfx::Image m_PerimeterHeightPixels;

    // Terrain data (N x N each; empty = none).
    std::vector<STerrainCell> m_TrackCells;
    std::vector<STerrainCell> m_PerimeterCells;
    std::vector<STerrainLight> m_TrackLights;
    std::vector<STerrainLight> m_PerimeterLights;
    std::vector<float> m_TrackHeights;
    std::vector<float> m_PerimeterHeights;

    CTerrainTrackAndPerimeter m_Terrain;

    // Physics: the terrain collision geom and the ground plane.
    dGeomID m_TerrainGeom = nullptr;
    dGeomID m_GroundPlane = nullptr;

    std::array<std::int32_t, kNumUniqueIDs> m_UniqueIDs{};
    float m_fTerrainMismatch = 0;

    std::string m_Script;

private:
    // The terrain steps of a build, filled in by the terrain code: the
    // height cells from the terrain images when none were loaded, the
    // terrain pair from the cells, and the collision geom from the pair.
    // Until then a track has no terrain and its height is the start height.
    void MakeTerrainData();
    void CreateTerrainPair();
    void CreateTerrainCollision();
    // Grid shift and mask from the grid size.
    void UpdateGridShift();
    // Drops the gate meshes onto the terrain and registers their posts as
    // obstacles; the same for the scene meshes.
    void PlaceGateObjects();
    // Sets the mesh on the terrain under it, moves its frames and physic
    // objects there; its new world matrix.
    math::Matrix DropOntoTerrain(CMesh& mesh);
    void PlaceSceneObjects();
    // Waypoint heights from the terrain and horizontal directions.
    void PlaceWayPoints();
    void DeleteSky();
    // False (logged) while the track has no device to make textures with.
    bool HasDeviceFor(const char* what) const;
    // A new mesh from the source mesh's file or from the file name, at the
    // transform (else the source's matrix, else gate 0's frame); null when
    // none loads.
    CMesh* LoadCourseMesh(CMesh* source, const std::string& fileName, const math::Matrix* transform);
    // Static triangle-mesh physic objects on every frame of the mesh.
    void AttachStaticObjects(CMesh* mesh, std::uint32_t objectFlags);
    // Inserts a mesh after a list's cursor (first when none) and moves the cursor to it.
    static void InsertAfterCursor(std::vector<CMesh*>& list, int& cursor, CMesh* mesh);
    // Deletes the selected (or all) meshes of a list from the application.
    void DeleteMeshes(std::vector<CMesh*>& list, int all);
    void ForEachCourseMesh(const std::function<void(CMesh&)>& action);
    // Clears flag 0x800 on every gate mesh and, when asked, sets it again
    // on those with 0x400.
    void MarkGateMeshes(bool setShown);
    // The editor view of the course: the trace drawn as a lit ribbon.
    void DrawRibbon();

    SGate m_NoGate;           // answered by GetGate while there are no gates
    STerrainLight m_NoLight;  // answered by GetLightRecord where there is no record
};

// The box "File %s not found" naming this source file and a line.
void ShowTrackFileNotFound(const std::string& file, int line);

// Development tools making rows of the profile table from pictures.
gfx::Result MakeProfileFromImage(gfx::Device* device, const std::string& fileName, int width, int height,
                                 int firstColumn, int lastColumn, int bottomRow, float scale, int number);
gfx::Result MakeAllProfiles(gfx::Device* device);
