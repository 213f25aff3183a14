// Windows on SDL's offscreen video driver in tests. The driver's EGL display
// loads Mesa's DRI driver and unloads it again when the display closes; the
// driver keeps some allocations reachable only from its own globals, which
// the leak checker of a sanitized build would then see as lost, in a module
// it can no longer name (so no suppression can match them). Under the
// address sanitizer the DRI driver is therefore loaded once and kept.
#pragma once

#include <dlfcn.h>

#include <cstdlib>

inline void UseOffscreenVideo() {
#if defined(__SANITIZE_ADDRESS__)
    static void* const kept =
        dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
    (void)kept;
#endif
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
}
