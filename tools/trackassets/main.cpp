// make_track_assets <install folder>: writes the start gate, course marker,
// sky dome and next-gate arrow models and their textures, the detail
// texture and the loading picture into the folder.
#include <cstdio>
#include <string>

#include "tools/commandline.h"
#include "tools/trackassets/trackassets.h"

constexpr char kUsage[] = "usage: make_track_assets <install folder>";

int main(int argc, char** argv) {
    std::string folder;
    tools::COptionParser line(kUsage);
    if (const auto status =
            line.Parse(argc, argv, {{"<install folder>", tools::Text(folder, "a folder")}}, 1))
        return *status;
    std::string error;
    if (!tools::WriteTrackAssets(folder, error)) {
        std::fprintf(stderr, "make_track_assets: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
