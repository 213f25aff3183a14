// make_engine_sounds <install folder>: writes the engine sounds into the
// folder's "sound" subfolder (each file atomically; the folder is made when
// missing).
#include <cstdio>
#include <string>

#include "platform/core/paths.h"
#include "tools/commandline.h"
#include "tools/enginesounds/enginesounds.h"

constexpr char kUsage[] = "usage: make_engine_sounds <install folder>";

int main(int argc, char** argv) {
    std::string folder;
    tools::COptionParser line(kUsage);
    if (const auto status =
            line.Parse(argc, argv, {{"<install folder>", tools::Text(folder, "a folder")}}, 1))
        return *status;
    if (!platform::MakeDirectories(folder + "/sound")) {
        std::fprintf(stderr, "make_engine_sounds: cannot create %s/sound\n", folder.c_str());
        return 1;
    }
    for (const tools::SEngineSoundFile& file : tools::MakeEngineSounds()) {
        const std::string path = folder + "/" + std::string(file.name);
        if (!platform::WriteFileAtomic(path, file.bytes)) {
            std::fprintf(stderr, "make_engine_sounds: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
