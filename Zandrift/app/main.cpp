// The game's entry point. The install folder (the executable's folder, or
// ZANDRIFT_DIR) becomes the current folder, the log "zandrift.log" is opened
// there, and the version is reported.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Neural/diagnostics.h"
#include "platform/core/paths.h"

namespace {

std::string InstallFolder() {
    const char* overridden = std::getenv("ZANDRIFT_DIR");
    if (overridden && *overridden) return overridden;
    return platform::ExecutableDirectory();
}

}  // namespace

int main() {
    const std::string folder = InstallFolder();
    if (chdir(folder.c_str()) != 0) {
        std::fprintf(stderr, "zandrift: cannot enter the install folder %s\n", folder.c_str());
        return 1;
    }
    OpenLogFile("zandrift.log");
    const char* version = GetResourceQuotedString(nullptr, 10);
    DebugTrace("Zandrift Version 0.%s\n", version);
    std::printf("Zandrift Version 0.%s (log: %s/zandrift.log)\n", version, folder.c_str());
    CloseLogFile();
    return 0;
}
