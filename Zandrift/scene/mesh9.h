// A scene mesh loaded from a .x model file: a tree of frames carrying mesh
// containers (geometry, materials, textures, skin weights), up to ten
// animation controllers, a world matrix and the physic objects fitted to its
// frames. The geometry stays on the CPU; the skinning conversion and the
// drawing of the containers go through the hooks of meshskin.h.
//
// The mesh is also the physics' view of it (CPhysicMesh): its frames are the
// frames physic objects are bound to, its flags choose their debug colours,
// and the physics' `dynamic` member is the mesh's shadow pass.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Zandrift/scene/physicmesh.h"
#include "Zandrift/scene/renderable.h"
#include "platform/gfx/device.h"
#include "platform/gfx/xanimation.h"
#include "platform/gfx/xfile.h"
#include "platform/math/types.h"

class CPhysicObject;
struct SSkinnedMesh;

// Mesh flags.
namespace MeshFlags {
constexpr std::uint32_t kRender = 0x01;
constexpr std::uint32_t kDepthAlways = 0x08;  // drawn with the depth test always passing
constexpr std::uint32_t kNoDepthWrite = 0x10;
constexpr std::uint32_t kSky = 0x20;      // moved with the camera
constexpr std::uint32_t kSkyBits = 0x38;  // what a sky sets together
constexpr std::uint32_t kShadow = 0x80;   // casts a shadow
}  // namespace MeshFlags

// Material flag bit: the material is drawn without back-face culling.
constexpr std::uint16_t kMaterialNoCull = 0x0001;

// The template GUID of the per-material data (ambient colour and flags) that
// may follow a mesh inside a frame, one 16-byte block per material.
inline constexpr char kMaterialDataGuid[] = "3B9865CE-AD1A-7E9F-631A-79BD221C289B";

struct SMeshFrame;

// One mesh of a frame; a frame's containers are chained through `next`.
struct SMeshContainer {
    SMeshContainer();
    ~SMeshContainer();
    SMeshContainer(const SMeshContainer&) = delete;
    SMeshContainer& operator=(const SMeshContainer&) = delete;

    bool IsSkinned() const { return !mesh.skin.empty(); }

    std::string name;
    // The geometry as loaded (always with normals); for skinned containers
    // also the source of every skinning conversion.
    gfx::XMesh mesh;
    std::vector<gfx::Material> materials;      // at least one
    std::vector<std::string> textureNames;     // one per material, as written in the file
    std::vector<gfx::TexturePtr> textures;     // one per material; null for none
    std::vector<std::uint16_t> materialFlags;  // one per material
    std::vector<std::uint32_t> adjacency;      // three per triangle; 0xFFFFFFFF for an open edge

    // Bones (skinned containers): the offset matrix (mesh space to bone
    // space), the bone's frame and that frame's combined matrix.
    std::vector<math::Matrix> boneOffsets;
    std::vector<SMeshFrame*> boneFrames;
    std::vector<const math::Matrix*> boneMatrices;

    // Bounds of the vertices in the frame's space, computed when the
    // container gives its frame a physic object.
    float boundingRadius = 0;
    math::Vec3 centre{}, minimum{}, maximum{};

    // What the skinning conversion made of the container; null until then.
    std::unique_ptr<SSkinnedMesh> skinned;

    std::unique_ptr<SMeshContainer> next;
};

struct SMeshFrame : SPhysicFrame {
    SMeshFrame* Parent() const { return static_cast<SMeshFrame*>(parent); }

    math::Matrix transformation;  // local; for the driven frame, the mesh's world matrix
    std::unique_ptr<SMeshContainer> meshContainer;
    SMeshFrame* sibling = nullptr;
    SMeshFrame* firstChild = nullptr;
    int hasShape = 0;  // a container supplied at least two points for this frame's object
};

// What a mesh needs from the application that owns it.
class CMeshHost {
public:
    virtual ~CMeshHost() = default;
    // The texture cache: the texture cached under the name (a new use of
    // it), or null.
    virtual gfx::TexturePtr FindCachedTexture(const std::string& name) = 0;
    // A texture read from a file; null, with the reason in `error`, when the
    // file cannot be read as one. Reports nothing: a search tries several
    // paths and reports only when none of them gave a texture.
    virtual gfx::TexturePtr LoadTexture(const std::string& path, std::string* error) = 0;
    virtual void CacheTexture(const std::string& name, const gfx::TexturePtr& texture) = 0;
    // Gives up one use of a texture taken from the cache.
    virtual void ReleaseCachedTexture(const gfx::TexturePtr& texture) = 0;
    // Removes an object from the application's physic-object table and deletes it.
    virtual void DeletePhysicObject(CPhysicObject* object) = 0;
    virtual void UpdateRenderLists() = 0;
};

// A material's texture: the cached one of the name, else the file as named,
// else the name's file in the mesh file's folder, else in that folder's
// "textures" subfolder. Null for an empty name, and when nothing was found:
// then each path tried is logged with the reason it gave no texture, and the
// "File %s not found" box names the last one. A path that fails before one
// that works is not reported.
gfx::TexturePtr LoadMeshTexture(CMeshHost* host, const std::string& name, const std::string& meshFileName);
// The log line "Texture <path> not loaded: <reason>".
void ReportTextureNotLoaded(const std::string& path, const std::string& reason);

class CMesh : public CPhysicMesh, public CRenderable {
public:
    static constexpr int kAnimationSlots = 10;
    static constexpr std::size_t kMaxFileName = 259;

    CMesh();
    ~CMesh();
    CMesh(const CMesh&) = delete;
    CMesh& operator=(const CMesh&) = delete;

    void SetFileName(CMeshHost* application, std::string_view fileName);
    // Reads the file and builds the hierarchy. A file that cannot be read
    // shows "File %s not found (%s: %d).\n" and leaves the mesh without
    // hierarchy; a bone whose frame is missing fails the load. The device
    // may be null (the geometry is CPU-side).
    gfx::Result Load(gfx::Device* device, const gfx::Caps* caps);
    // Frees the hierarchy (the frames' physic objects lose their frame).
    gfx::Result Destroy();
    // Releases the animation controllers and the bone matrix buffer.
    void Release();
    void RestoreDeviceObjects();
    void InvalidateDeviceObjects();
    void DeleteDeviceObjects();

    void SetTransform(const math::Matrix& world) { m_World = world; }
    const math::Matrix& GetTransform() const { return m_World; }
    void SetTranslation(const math::Vec3& position);
    // The frame's transformation receives the world matrix from now on, and
    // the world matrix is copied from `matrix` (when not null) at each update.
    void Attach(SMeshFrame* frame, const math::Matrix* matrix, int keepPhysics);
    // Combined matrices from the driven frame down. keepPhysics 0 moves the
    // frames' physic objects to their frames; otherwise frames with objects
    // keep the combined matrix the physics wrote.
    gfx::Result UpdateFrameMatrices(int keepPhysics);
    void UpdateCenter() override;

    void AdvanceAnimation(float dt);
    void PlayAnimation(int slot);
    // The animation sets of another file, playing onto this mesh's frames of
    // the same names. Slots 0 to 9; an occupied slot is replaced.
    gfx::Result LoadAnimation(int slot, std::string_view fileName);

    void SetPriority(float priority);
    float GetPriority() const override { return m_fPriority; }
    void SetSkinningMethod(int method) override;

    SMeshFrame* GetRoot() const { return m_pRoot; }
    SMeshFrame* FindFrame(std::string_view name) const;
    // The first frame (pre-order) with a container that is not skinned.
    SMeshFrame* FindFirstPlainFrame() const;
    // Calls the callback for every frame in pre-order until it returns 0
    // (then 0), else 1.
    using FrameCallback = int (*)(SMeshFrame* frame, void* data);
    int ForAllFrames(FrameCallback callback, void* data) const;

    // Fits the physic objects script calls bound to frames, and deletes the
    // ones that could not be made.
    void CreatePhysicObjects();
    void FreePhysicObjects();
    void ReplaceTexture(const std::string& oldName, const std::string& newFile);
    void DumpHierarchy();
    void Render() override;

    // What the render lists and the shadow pass read.
    std::uint32_t GetFlags() const override { return flags; }
    void SetFlags(std::uint32_t newFlags) override { flags = newFlags; }
    math::Vec3 GetWorldPosition() const override { return {m_World[3][0], m_World[3][1], m_World[3][2]}; }
    float GetRadius() const override { return m_fRadius; }
    math::Vec3 GetWorldCenter() const override { return m_vWorldCenter; }
    SShadowSettings GetShadowSettings() const override { return {m_fShadowSize, m_nShadowGroup, dynamic}; }

    bool IsSky() const { return (flags & MeshFlags::kSky) != 0; }
    int& ShadowPass() { return dynamic; }
    const std::string& GetFileName() const override { return m_szFileName; }
    bool IsLoaded() const { return m_bLoaded != 0; }

    gfx::Device* m_pd3dDevice = nullptr;
    const gfx::Caps* m_pCaps = nullptr;
    SMeshFrame* m_pRoot = nullptr;
    SMeshFrame* m_pDrivenFrame = nullptr;
    const math::Matrix* m_pAttachment = nullptr;
    std::array<std::unique_ptr<gfx::XAnimationController>, kAnimationSlots> m_pAnimController;
    math::Vec3 m_vCenter{}, m_vWorldCenter{};
    float m_fRadius = 0;
    int m_nSkinningMethod = 0;
    std::vector<math::Matrix> m_BoneMatrices;  // skinning scratch, grown to the largest bone count
    math::Matrix m_World;
    float m_fPriority = 1.0f;
    int m_nAnimationSlot = -1;
    int m_bLoaded = 0;
    float m_fShadowSize = 2.0f;
    CMeshHost* m_pApplication = nullptr;
    int m_nShadowGroup = -1;

private:
    SMeshFrame* BuildFrame(const gfx::XFrame& source);
    std::unique_ptr<SMeshContainer> CreateMeshContainer(const gfx::XMesh& source);
    void DestroyMeshContainer(SMeshContainer& container);
    void NameFrames(SMeshFrame* frame, SMeshFrame* parent);
    bool NameInUse(const std::string& name) const;
    gfx::Result SetupBoneMatrixPointers();
    void CalculateBoundingSphere();
    void CreateContainerObjects(SMeshFrame& frame, SMeshContainer& container);
    void DetachPhysicObjects();
    void RegisterAnimationOutputs(gfx::XAnimationController& controller);
    void ReportFileNotFound(const std::string& file, int line) const;

    std::string m_szFileName;
    bool m_bHoldsSharedEffect = false;
};
