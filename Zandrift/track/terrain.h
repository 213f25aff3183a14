// CTerrain: one square height grid of N x N nodes that tiles the whole plane
// (every index is wrapped with N - 1). It answers height, normal and
// light queries, bakes lighting and self-shadowing into its colour texture,
// marks the ground under scene objects as shadowed, draws soft projected
// shadows of objects, draws the map overlay, and renders itself in square
// patches, each at a level of detail chosen from its distance to the eye:
// a patch is drawn at a power-of-two node step, vertices that vanish at the
// next coarser step are blended towards it (geomorphing), and the seams
// between patches of different steps are closed by fans of triangles
// (stitching).
//
// Two terrains always work together (CTerrainTrackAndPerimeter): the track
// (kind 0) owns the patches inside its grid, the perimeter (kind 1) the
// patches outside it; a terrain asked about a patch it does not own defers
// to its partner, so the two meshes meet without cracks.
//
// Coordinates: world x, y on the ground, z up; grid node (i, j) lies at
// (i s, j s) with s = S / N, the node length. Light directions are the
// direction the light travels; terrain normals point down into the ground.
#pragma once

#include <ode/ode.h>

#include <cstdint>
#include <vector>

#include "Zandrift/track/terraindata.h"
#include "platform/gfx/device.h"
#include "platform/math/types.h"

class CZandrift;
class CFrustum;

// What a terrain is made from. The track fills it (both terrains from the
// same record); the kind picks the track or the perimeter entries.
struct STerrainParams {
    float m_fSide = 51200;                  // side length S in world units
    float m_fHeightRange = 1;               // kept, never read
    int m_nReserved = 0;                    // kept, never read
    int m_nNumNodesPerSide = 512;           // N, a power of two
    int m_nPatchSize = 32;                  // P nodes per patch side, a power of two
    int m_nBatchSize = 10;                  // patches per draw batch
    math::Vec3 m_LightDirection{0, 0, -1};  // the direction the light travels
    gfx::ColorValue m_Diffuse{1, 1, 1, 1};
    gfx::ColorValue m_Ambient{0.5f, 0.5f, 0.5f, 1};
    CFrustum* m_pFrustum = nullptr;  // the view the levels of detail are chosen for
    float m_fLODDistance = 20000;    // twice the camera's far-plane distance
    float m_fLODDetail = 0;          // 0 draws every patch at full detail
    int m_nKind = 0;                 // 0 track, 1 perimeter
    gfx::TexturePtr m_pDetailTexture;
    gfx::TexturePtr m_pTrackColorTexture;
    gfx::TexturePtr m_pPerimeterColorTexture;
    STerrainCell* m_pTrackCells = nullptr;  // N x N each, index x + y N
    STerrainCell* m_pPerimeterCells = nullptr;
    STerrainLight* m_pTrackLights = nullptr;  // N x N each, or null: the terrain keeps its own
    STerrainLight* m_pPerimeterLights = nullptr;
    void* m_pReserved = nullptr;  // kept, never read
};

class CTerrain;

// One entry of the patch table: the level of detail cached for the frame
// it was computed in, and the patch's bounding sphere.
struct STerrainPatch {
    int m_nFrame = -1;
    float m_fLOD = -1;
    float m_fCenterHeight = 0;
    float m_fRadius = 0;
    CTerrain* m_pOwner = nullptr;

    // Bounds the (P + 1) x (P + 1) nodes from (px P, py P), wrapped.
    void Init(CTerrain* owner, int px, int py);
};

// Vertex layouts of the two dynamic buffers.
struct STerrainVertex {
    float x, y, z;
    float u0, v0;  // colour texture: (x / N, -y / N)
    float u1, v1;  // detail texture: 70 times the colour coordinates
};
static_assert(sizeof(STerrainVertex) == 28);
struct STerrainShadowVertex {
    float x, y, z;
    gfx::Color color;
    float u, v;
};
static_assert(sizeof(STerrainShadowVertex) == 24);

class CTerrain {
public:
    static constexpr std::uint32_t kVertexFvf = gfx::FVF::XYZ | gfx::FVF::Tex2;
    static constexpr std::uint32_t kShadowVertexFvf = gfx::FVF::XYZ | gfx::FVF::Diffuse | gfx::FVF::Tex1;
    // The detail texture repeats this many times over the side.
    static constexpr float kDetailRepeat = 70;
    // The patch table never grows past this side (patches farther apart
    // share entries through the wrapped lookup).
    static constexpr int kMaxPatchTableSide = 256;

    CTerrain();
    virtual ~CTerrain();
    CTerrain(const CTerrain&) = delete;
    CTerrain& operator=(const CTerrain&) = delete;

    // Makes the terrain usable. Answers 0 and stays not created when the
    // parameters cannot make a grid (N or P not a power of two, P > N, no
    // cells, a side that is not a positive number).
    int Create(CZandrift* app, const STerrainParams& params);
    // Frees the patch table and the ray and drops a queued lighting job.
    virtual void Destroy();
    bool IsCreated() const { return m_bCreated != 0; }
    // The partner links used when a patch's level of detail is deferred.
    void SetNeighbours(CTerrain* track, CTerrain* perimeter);

    // ---- Device objects -----------------------------------------------------------
    // Keeps the device and sets the batch limits from the capabilities.
    virtual gfx::Result InitDeviceObjects(gfx::Device* device, const gfx::Caps& caps);
    // Creates the index buffer and the two vertex buffers (once).
    gfx::Result RestoreDeviceObjects();
    virtual gfx::Result InvalidateDeviceObjects();
    // Forgets the device.
    gfx::Result DeleteDeviceObjects();
    bool AreDeviceObjectsReady() const { return m_bDeviceObjectsReady != 0; }

    // ---- Drawing --------------------------------------------------------------
    // Draws the patches this terrain owns within the frustum's box.
    virtual gfx::Result Render();
    // The colour texture as the map overlay (the track terrain only).
    virtual void RenderMap();
    // The soft shadow of an object at (x, y, z) with radius r: the ground
    // beneath it, textured with the shadow texture through the shadow
    // matrix. With `lod` the ground takes the level of detail of the
    // patches drawn this frame; without, it is the object-shadow pass and
    // raises the object shadow heights of the nodes it covers.
    virtual void RenderProjectedShadow(const math::Matrix& shadowMatrix, const gfx::TexturePtr& texture,
                                       float x, float y, float z, float radius,
                                       const math::Vec3& lightDirection, int lod, int twoSided);

    // Statistics of the last frame.
    int GetNumDrawCalls() const { return m_nNumDrawCalls; }
    int GetNumTriangles() const { return m_nNumTriangles; }
    int GetNumPatchesTested() const { return m_nNumPatchesTested; }
    int GetNumPatchesDrawn() const { return m_nNumPatchesDrawn; }

    // ---- Queries --------------------------------------------------------------
    // Height at a world position, interpolated over the two triangles of
    // the cell (split along the diagonal from (i + 1, j) to (i, j + 1)).
    virtual float GetHeight(float x, float y) const;
    // The downward normal at grid node (i, j), from central differences.
    virtual void GetNormal(math::Vec3* out, int i, int j) const;
    // The downward normal of the node at or below-left of (x, y).
    virtual void GetNormalAt(math::Vec3* out, float x, float y) const;
    // Whether the point (x, y, z) is lit by light travelling along
    // `direction`: 1 lit, 0 in the shadow of the terrain or of an object.
    virtual int IsLit(float x, float y, float z, const math::Vec3& direction) const;
    // Copies the N x N heights (index x + y N).
    void GetHeights(float* out) const;
    // Marches from node (i, j) towards the light; 1 when nothing occludes it.
    // Records the occluder's height in the node's shadow height.
    virtual int ComputeShadowAt(int i, int j, const math::Vec3& lightDirection);

    bool OwnsPosition(float x, float y) const;
    bool OwnsPatch(int px, int py) const;
    bool IsInGrid(int px, int py) const;

    // ---- Shadows ----------------------------------------------------------------
    // Queues the lighting job (mode 2 also marches terrain shadows and, on
    // the track terrain, marks the ground under objects). A second call
    // while the job is queued restarts that job instead of queueing another.
    virtual void GenerateShadowData(int mode);
    // The lighting job: `data` is the terrain. Returns 1 when finished.
    static int ShadowDataProgress(void* data, char* text, float* progress, int steps);
    // Renders the scene from above and marks every node under an object as
    // shadowed.
    virtual void GenerateObjectShadows();
    // Whether this terrain's lighting job waits in the job queue.
    bool IsShadowJobQueued() const;

    // ---- Sizes and records --------------------------------------------------------
    int GetKind() const { return m_nKind; }
    int GetNumNodesPerSide() const { return m_nNumNodesPerSide; }
    int GetPatchSize() const { return m_nPatchSize; }
    int GetPatchTableSide() const { return m_nPatchTableSide; }
    float GetSide() const { return m_fSide; }
    float GetNodeLength() const { return m_fNodeLength; }
    float GetPatchLength() const { return m_fPatchLength; }
    float GetMinHeight() const { return m_fMinHeight; }
    float GetMaxHeight() const { return m_fMaxHeight; }
    int GetMaxVertices() const { return m_nMaxVertices; }
    int GetMaxTriangles() const { return m_nMaxTriangles; }
    int GetFrame() const { return m_nFrame; }
    // Wrapped node access.
    STerrainCell& Cell(int i, int j) const { return m_pCells[Index(i, j)]; }
    STerrainLight& Light(int i, int j) const { return m_pLights[Index(i, j)]; }
    float NodeHeight(int i, int j) const { return m_pCells[Index(i, j)].m_fHeight; }

    // The vertex of grid node (x, y) drawn at `step`: a node that vanishes
    // at step 2 step is moved towards the mean of its coarser neighbours by
    // the morph factors.
    STerrainVertex MakeVertex(int x, int y, int step, float morphA, float morphB) const;

    // ---- Patches and levels of detail ---------------------------------------
    STerrainPatch* GetPatch(int px, int py);
    // The patch's level of detail this frame (-1 outside the frustum or, with
    // `owned` given, not owned). With `defer` a patch owned by the partner
    // answers the partner's level.
    float GetPatchLOD(STerrainPatch* patch, int px, int py, bool defer, bool* owned);
    // Patch range [x0, x1) x [y0, y1) under the frustum's box.
    void GetVisibleRange(int* x0, int* y0, int* x1, int* y1) const;
    // Flag for tests and tools: draw the whole grid instead of the visible range.
    void SetWholeGrid(int on) { m_bWholeGrid = on; }

protected:
    // Appends the vertex of grid node (x, y) to the batch (dropped when the
    // batch is full or not locked).
    virtual void AddVertex(int x, int y, int step, float morphA, float morphB);
    virtual void EmitVertex(int x, int y, int step, float morphA, float morphB);
    virtual int GetNumVertices() const { return m_nNumVertices; }
    virtual gfx::Result CreateVertexBuffer();
    virtual gfx::Result LockVertexBuffer();
    virtual gfx::Result Flush(int relock);
    virtual gfx::Result BuildAndDraw();

private:
    int Index(int i, int j) const {
        return (i & m_nNumNodesPerSideMask) + ((j & m_nNumNodesPerSideMask) << m_nNumNodesPerSideShift);
    }
    void EmitPatch(STerrainPatch* patch, int px, int py);
    void StitchPatch(float lod, int px, int py);
    void StitchEdge(float lod, int px, int py, bool secondEdge);
    void SetTexture(int stage, const gfx::TexturePtr& texture);
    gfx::Result LockBuffers();
    void AddTriangle(int a, int b, int c);
    bool HasRoom(int vertices, int triangles) const;
    int ShadowDataStep(char* text, float* progress, int steps);
    void BakeLight();
    void ReleaseBuffers();
    void SetPatchRenderStates();
    bool CastShadowRay(const math::Vec3& start, const math::Vec3& direction, float length, math::Vec3* hit);

    CZandrift* m_pApp = nullptr;
    gfx::TexturePtr m_pColorTexture;
    gfx::TexturePtr m_pDetailTexture;
    gfx::Device* m_pDevice = nullptr;
    gfx::Caps m_Caps;
    gfx::VertexBufferPtr m_pVertexBuffer;
    gfx::IndexBufferPtr m_pIndexBuffer;
    gfx::VertexBufferPtr m_pShadowVertexBuffer;
    STerrainVertex* m_pVertices = nullptr;  // locked vertex cursor base
    std::uint16_t* m_pIndices = nullptr;    // locked index cursor base
    int m_nNumVertices = 0;
    int m_nNumIndices = 0;
    math::Matrix m_World;

    int m_nNumDrawCalls = 0;
    int m_nNumTriangles = 0;
    int m_nNumPatchesTested = 0;
    int m_nNumPatchesDrawn = 0;

    float m_fSide = 0;
    float m_fMinHeight = 1e10f;
    float m_fMaxHeight = -1e10f;
    int m_nNumNodesPerSide = 0;
    int m_nPatchSize = 0;
    float m_fLODDistance = 0;
    int m_nPatchesPerSide = 0;
    float m_fNodeLength = 0;
    float m_fPatchLength = 0;
    float m_fColorStep = 0;
    float m_fDetailStep = 0;
    int m_nPatchTableSide = 0;
    int m_nMaxVertices = 0;
    int m_nMaxTriangles = 0;
    int m_nNumNodesPerSideShift = 0;
    int m_nNumNodesPerSideMask = 0;
    STerrainCell* m_pCells = nullptr;
    STerrainLight* m_pLights = nullptr;
    std::vector<STerrainLight> m_OwnLights;  // when the parameters give no light records
    std::vector<STerrainPatch> m_Patches;
    int m_nMaxLOD = 0;
    int m_bWholeGrid = 0;
    int m_bStitching = 1;
    int m_nFrame = 0;
    float m_fLODScale = 0;
    math::Vec3 m_LightDirection;
    gfx::ColorValue m_Diffuse, m_Ambient;
    int m_nBatchSize = 0;
    int m_nKind = 0;
    CTerrain* m_pTrack = nullptr;
    CTerrain* m_pPerimeter = nullptr;
    CFrustum* m_pFrustum = nullptr;
    int m_bCreated = 0;
    int m_bDeviceObjectsReady = 0;
    int m_nNextColumn = 0;
    int m_nShadowMode = 0;
    dGeomID m_Ray = nullptr;
};
