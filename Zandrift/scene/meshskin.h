// The seam between the meshes and their skinning and drawing: the effect
// shared by all meshes, the conversion of a skinned container for the
// chosen skinning method, and the drawing of a mesh.
//
// These versions keep a container's geometry as it was loaded and draw
// nothing; the skinned drawing replaces their bodies without changing the
// meshes. The shared effect is counted per loaded mesh, so it lives from the
// first load to the last mesh's destruction, whatever the order.
#pragma once

#include "platform/gfx/device.h"

class CMesh;
struct SMeshContainer;

// What a skinning conversion made of a container.
struct SSkinnedMesh {
    int method = -1;
};

// Takes one use of the shared effect, creating it with the first.
gfx::Result AcquireSkinningEffect(gfx::Device* device);
// Gives one use back; the last releases it.
void ReleaseSkinningEffect();
int SkinningEffectUsers();

// Converts a skinned container for the mesh's skinning method. A failure
// discards the container.
gfx::Result GenerateSkinnedMesh(CMesh& mesh, SMeshContainer& container);

// Draws the mesh's containers with its world and frame matrices.
void RenderMesh(CMesh& mesh);
