// make_track_assets <install folder>: writes the start gate, course marker,
// sky dome and next-gate arrow models and their textures, the detail
// texture and the loading picture into the folder.
#include <cstdio>
#include <string>

#include "tools/trackassets/trackassets.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <install folder>\n", argc > 0 ? argv[0] : "make_track_assets");
        return 2;
    }
    std::string error;
    if (!tools::WriteTrackAssets(argv[1], error)) {
        std::fprintf(stderr, "make_track_assets: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
