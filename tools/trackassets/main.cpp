// make_track_assets <install folder>: writes the start gate, course marker,
// sky dome and next-gate arrow models and their textures, the detail
// texture and the loading picture into the folder.
#include <cstdio>
#include <string>

#include "tools/commandline.h"
#include "tools/trackassets/trackassets.h"

constexpr char kUsage[] = "usage: make_track_assets <install folder>";

int main(int argc, char** argv) {
    if (const auto status = tools::CheckNames(argc, argv, kUsage, 1)) return *status;
    std::string error;
    if (!tools::WriteTrackAssets(argv[1], error)) {
        std::fprintf(stderr, "make_track_assets: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
