// make_tracks <course folder> <install folder>: writes the binary track file
// "tracks/<name>.tra" of every "<name>.gates" course design into the install
// folder.
#include <cstdio>
#include <string>

#include "tools/commandline.h"
#include "tools/trackgen/coursedesign.h"

constexpr char kUsage[] = "usage: make_tracks <course folder> <install folder>";

int main(int argc, char** argv) {
    std::string courses, folder;
    tools::COptionParser line(kUsage);
    if (const auto status = line.Parse(argc, argv,
                                       {{"<course folder>", tools::Text(courses, "a folder")},
                                        {"<install folder>", tools::Text(folder, "a folder")}},
                                       2))
        return *status;
    std::string error;
    if (!trackgen::WriteTrackFiles(courses, folder, error)) {
        std::fprintf(stderr, "make_tracks: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
