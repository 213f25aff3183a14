// CTerrain drawing: levels of detail, patches, stitching, batches.
#include "Zandrift/track/terrain.h"

gfx::Result CTerrain::Render() {
    return gfx::kOk;
}
void CTerrain::RenderMap() {}
void CTerrain::AddVertex(float x, float y, int step, float morphA, float morphB) {
    EmitVertex(x, y, step, morphA, morphB);
}
void CTerrain::EmitVertex(float, float, int, float, float) {}
gfx::Result CTerrain::LockVertexBuffer() {
    return gfx::kOk;
}
gfx::Result CTerrain::Flush(int) {
    return gfx::kOk;
}
gfx::Result CTerrain::BuildAndDraw() {
    return gfx::kOk;
}
float CTerrain::GetPatchLOD(STerrainPatch*, int, int, bool, bool* owned) {
    if (owned) *owned = false;
    return -1;
}
void CTerrain::GetVisibleRange(int* x0, int* y0, int* x1, int* y1) const {
    *x0 = *y0 = *x1 = *y1 = 0;
}
