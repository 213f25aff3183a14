// Temporary do-nothing definitions of the track operations still being
// written, so that every branch links meanwhile. Each block goes when its
// operations are implemented.
#include "Zandrift/track/dirtbike.h"

// trace, identifiers, editing
void CDirtBike::BuildTerrain() {}
void CDirtBike::AddGateSegment(SGate&) {}
void CDirtBike::AddCrossSection() {}
void CDirtBike::AddClosingSegment() {}
void CDirtBike::CenterTrack() {}
void CDirtBike::ResampleWayPoints() {}
void CDirtBike::EnlargeTerrain() {}
void CDirtBike::LoadLayerImages() {}
void CDirtBike::ReloadTerrainTextures() {}
void CDirtBike::ComputeUniqueIDs() {}
std::array<float, kNumCheckHeights> CDirtBike::ComputeCheckHeights() {
    return {};
}
void CDirtBike::CompareCheckHeights(const std::array<float, kNumCheckHeights>&) {}
void CDirtBike::FindSelectedGate() {}
void CDirtBike::DeselectAllGates() {}
void CDirtBike::SelectAllGates() {}
void CDirtBike::SelectNextGate() {}
void CDirtBike::SelectPreviousGate() {}
void CDirtBike::DeselectAllGateObjects() {}
void CDirtBike::SelectAllGateObjects() {}
void CDirtBike::SelectNextGateObject() {}
void CDirtBike::SelectPreviousGateObject() {}
void CDirtBike::DeselectAllSceneObjects() {}
void CDirtBike::SelectAllSceneObjects() {}
void CDirtBike::SelectNextSceneObject() {}
void CDirtBike::SelectPreviousSceneObject() {}
void CDirtBike::DuplicateGate() {}
void CDirtBike::DeleteSelectedGates() {}
void CDirtBike::CopyGateLength() {}
void CDirtBike::CopyGateHeight() {}
void CDirtBike::CopyGateWidth() {}
void CDirtBike::CopyGateRise() {}
void CDirtBike::CopyGateShoulder() {}
void CDirtBike::CopyGateKind() {}
void CDirtBike::ApplyFlagsToSelectedGateObjects(CMesh*) {}
void CDirtBike::ApplyToSceneObjectsOfFile(CMesh*) {}
void CDirtBike::ScatterSceneObjects() {}
gfx::Result CDirtBike::SaveTextureImage(const std::string&, gfx::Texture*) {
    return -1;
}
gfx::Result MakeProfileFromImage(gfx::Device*, const std::string&, int, int, int, int, int, float, int) {
    return -1;
}
gfx::Result MakeAllProfiles(gfx::Device*) {
    return -1;
}

// track files
int CDirtBike::Serialize(const std::string&, int, int) {
    return 0;
}
int CDirtBike::ReadTerrainData(int, std::FILE*, std::FILE*) {
    return 0;
}
void CDirtBike::WriteTerrainData(std::string*, std::string&) {}
int CDirtBike::LoadText(const std::string&) {
    return 0;
}
int CDirtBike::ExportText(const std::string&) {
    return 0;
}
int CDirtBike::SkipTerrainData(int, std::FILE*) {
    return 0;
}
void CDirtBike::ReadTextureName(std::string&, gfx::TexturePtr*, std::FILE*, int, int) {}
std::vector<SSceneGroup> CDirtBike::GroupSceneObjects() {
    return {};
}

// waypoints
void CDirtBike::BuildWayPoints(int) {}
