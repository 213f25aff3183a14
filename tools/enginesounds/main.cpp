// make_engine_sounds <install folder>: writes the engine sounds into the
// folder's "sound" subfolder (each file atomically; the folder is made when
// missing).
#include <cstdio>
#include <string>

#include "platform/core/paths.h"
#include "tools/enginesounds/enginesounds.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <install folder>\n", argc > 0 ? argv[0] : "make_engine_sounds");
        return 2;
    }
    const std::string folder = argv[1];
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
