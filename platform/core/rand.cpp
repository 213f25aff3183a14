#include "platform/core/rand.h"

#include <cstdint>

namespace platform {
namespace {
std::uint32_t g_state = kInitialSeed;
}

void srand(unsigned int seed) {
    g_state = seed;
}

int rand() {
    g_state = g_state * 214013u + 2531011u;
    return static_cast<int>((g_state >> 16) & 0x7FFFu);
}

}  // namespace platform
