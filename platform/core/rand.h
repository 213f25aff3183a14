// The C runtime's linear congruential generator, reproduced exactly so that
// scripts, tracks and recordings give the same numbers on every platform.
// Each module (the game, each plug-in) links its own copy and so has its own
// state; the C library's rand() is never used.
#pragma once

namespace platform {

inline constexpr int kRandMax = 32767;
// The state a module's generator starts with.
inline constexpr unsigned int kInitialSeed = 1;

// Sets the state to the seed.
void srand(unsigned int seed);

// state = state * 214013 + 2531011; returns (state >> 16) & 0x7FFF.
int rand();

}  // namespace platform
