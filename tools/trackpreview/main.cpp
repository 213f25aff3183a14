// make_track_previews <install folder>: writes the menu's preview image
// "tracks/<name>.bmp" of every track file "tracks/<name>.tra".
#include <cstdio>
#include <string>

#include "tools/trackpreview/trackpreview.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <install folder>\n", argc > 0 ? argv[0] : "make_track_previews");
        return 2;
    }
    std::string error;
    if (!trackpreview::WritePreviews(argv[1], error)) {
        std::fprintf(stderr, "make_track_previews: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
