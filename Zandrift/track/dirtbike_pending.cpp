// Temporary do-nothing definitions of the track operations still being
// written, so that every branch links meanwhile. Each block goes when its
// operations are implemented.
#include "Zandrift/track/dirtbike.h"

// trace, identifiers, editing
void CDirtBike::ScatterSceneObjects() {}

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
