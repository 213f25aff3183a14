// make_track_previews <install folder>: writes the menu's preview image
// "tracks/<name>.bmp" of every track file "tracks/<name>.tra".
#include <cstdio>
#include <string>

#include "tools/commandline.h"
#include "tools/trackpreview/trackpreview.h"

constexpr char kUsage[] = "usage: make_track_previews <install folder>";

int main(int argc, char** argv) {
    std::string folder;
    tools::COptionParser line(kUsage);
    if (const auto status =
            line.Parse(argc, argv, {{"<install folder>", tools::Text(folder, "a folder")}}, 1))
        return *status;
    std::string error;
    if (!trackpreview::WritePreviews(folder, error)) {
        std::fprintf(stderr, "make_track_previews: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
