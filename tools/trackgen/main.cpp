// make_tracks <course folder> <install folder>: writes the binary track file
// "tracks/<name>.tra" of every "<name>.gates" course design into the install
// folder.
#include <cstdio>
#include <string>

#include "tools/trackgen/coursedesign.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <course folder> <install folder>\n",
                     argc > 0 ? argv[0] : "make_tracks");
        return 2;
    }
    std::string error;
    if (!trackgen::WriteTrackFiles(argv[1], argv[2], error)) {
        std::fprintf(stderr, "make_tracks: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
