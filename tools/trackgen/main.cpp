// make_tracks <course folder> <install folder>: writes the binary track file
// "tracks/<name>.tra" of every "<name>.gates" course design into the install
// folder.
#include <cstdio>
#include <string>

#include "tools/commandline.h"
#include "tools/trackgen/coursedesign.h"

constexpr char kUsage[] = "usage: make_tracks <course folder> <install folder>";

int main(int argc, char** argv) {
    if (const auto status = tools::CheckNames(argc, argv, kUsage, 2)) return *status;
    std::string error;
    if (!trackgen::WriteTrackFiles(argv[1], argv[2], error)) {
        std::fprintf(stderr, "make_tracks: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
