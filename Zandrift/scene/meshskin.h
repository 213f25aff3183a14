// The skinning and drawing of meshes: the effect and vertex shaders shared by
// all meshes, the conversion of a skinned container for the mesh's skinning
// method, and the drawing of every container with the render states around
// a mesh.
//
// Skinning methods:
//   0  software: the bones are blended on the processor into a copy of the
//      container every draw;
//   1  fixed-function vertex blending, one world matrix per palette bone;
//      groups needing more matrices than the device offers are drawn with
//      software vertex processing;
//   2  indexed palettes of up to 26 bones drawn with the vertex shaders
//      "skinning/skinmesh1.vsh" to "skinmesh4.vsh" (by influences per vertex);
//   3  the same palettes drawn with the effect "skinning/SkinnedMesh.fx".
//
// The shared effect is counted per loaded mesh: it is created by the first
// load (with a device) and released with the last mesh, whatever the order.
#pragma once

#include <memory>
#include <vector>

#include "Zandrift/scene/skinconvert.h"
#include "platform/gfx/device.h"
#include "platform/gfx/effect.h"
#include "platform/math/types.h"

class CMesh;
struct SMeshContainer;
struct SMeshFrame;

namespace SkinningMethod {
constexpr int kSoftware = 0, kFixedFunction = 1, kVertexShader = 2, kEffect = 3;
}  // namespace SkinningMethod

// What a skinning conversion made of a container (or, for a container that
// is not skinned, its drawable geometry, made at its first draw).
struct SSkinnedMesh {
    static constexpr int kPlain = -1;
    int method = kPlain;
    // The drawable mesh: the blended or indexed mesh (methods 1 to 3), the
    // copy the bones are blended into (method 0), the geometry (plain).
    SDrawGeometry mesh;
    // Method 0: the geometry's subsets by material.
    std::vector<SAttributeRange> attributeTable;
    // Methods 1 to 3.
    int influences = 0;  // bones per face (method 1) or per vertex (2, 3)
    std::vector<SBoneCombination> boneCombinations;
    int paletteEntries = 0;                  // methods 2 and 3
    int softwareProcessing = 0;              // methods 2 and 3: the device cannot run the shaders
    std::size_t firstSoftwareAttribute = 0;  // method 1: first group needing more blend matrices
    // Methods 0: each vertex's bones and weights.
    std::vector<std::vector<SInfluence>> vertexInfluences;
    // The vertices' largest distance from their centre, in the container's space.
    float boundingRadius = 0;
    // A note was written that the container cannot be drawn on this device.
    bool reportedUndrawable = false;
};

// Whether a point is lit along the light; the terrain answers once it exists.
class CTerrainShadowQuery {
public:
    virtual ~CTerrainShadowQuery() = default;
    virtual float CellSize() const = 0;
    // `lightDirection` is the direction the light travels.
    virtual bool IsLit(const math::Vec3& point, const math::Vec3& lightDirection) const = 0;
};

// What the drawing takes from the application that owns the meshes. The
// application's mesh host (CMeshHost) offers it by also deriving from this
// class; without it, the drawing uses the device's light 0, its ambient
// colour and sets materials and textures on the device directly.
class CMeshDrawHost {
public:
    virtual ~CMeshDrawHost() = default;
    virtual void SetMaterial(const gfx::Material& material) = 0;
    virtual void SetTexture(int stage, const gfx::TexturePtr& texture) = 0;
    virtual gfx::Light GetDirectionalLight() const = 0;
    virtual gfx::ColorValue GetAmbientColor() const = 0;
    // The terrain's shadow test; null while there is no terrain (nothing is
    // then in its shadow).
    virtual const CTerrainShadowQuery* GetTerrainShadow() const { return nullptr; }
};

// Takes one use of the shared effect, creating it with the first use that
// has a device; a missing or broken effect file fails (and counts no use).
gfx::Result AcquireSkinningEffect(gfx::Device* device);
// Gives one use back; the last releases the effect and the shaders.
void ReleaseSkinningEffect();
int SkinningEffectUsers();
gfx::Effect* SkinningEffect();
// The four vertex shaders exist (between the restore and the invalidation).
bool SkinningShadersCreated();

// Builds the four vertex shaders when the effect exists and they do not;
// the first failure is returned (and the shaders stay missing).
gfx::Result RestoreSkinningDeviceObjects();
// Releases the four vertex shaders.
void InvalidateSkinningDeviceObjects();

// Converts a skinned container for the mesh's skinning method, replacing
// what an earlier conversion made. On failure the container has nothing to
// draw and the reason is written to the log.
gfx::Result GenerateSkinnedMesh(CMesh& mesh, SMeshContainer& container);

// Draws the mesh's containers with its frame matrices (the caller checks
// the mesh's render flag).
void RenderMesh(CMesh& mesh);
void DrawFrame(CMesh& mesh, SMeshFrame* frame);
void DrawMeshContainer(CMesh& mesh, SMeshContainer& container, SMeshFrame& frame);

// Material flag bit 0 turns back-face culling off; otherwise clockwise
// triangles are culled.
void SetCullModeFromMaterialFlags(std::uint16_t flags, gfx::Device& device);

// A frame callback (CMesh::ForAllFrames) drawing the frame's physic object
// in the render mode passed as `data` (an int*).
int RenderFrameObject(SMeshFrame* frame, void* data);
