// Fingerprints of a track: the CRC-32 its identifiers are made of, and the
// terrain check that ties a saved track file to the terrain built from it.
// Pure code without the application, so tools can use it too.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

// The standard CRC-32 of IEEE 802.3 and zlib (reflected, polynomial
// 0xEDB88320, initial value and final complement 0xFFFFFFFF) of `length`
// bytes.
std::uint32_t ComputeCRC32(const void* bytes, std::size_t length);

// CRC-32 of a value's in-memory bytes (ints and floats of the track).
template <typename T>
std::uint32_t ComputeCRC32Of(const T& value) {
    return ComputeCRC32(&value, sizeof value);
}

// The terrain check samples the terrain at this many points.
inline constexpr int kNumCheckHeights = 100;
using CheckHeights = std::array<float, kNumCheckHeights>;

// Terrain height at world (x, y).
using HeightFunction = std::function<float(float x, float y)>;

// The check heights of a terrain of edge length `side`: the generator is
// seeded with 2 and point i is (rand() x side / 32767, rand() x side / 32767),
// x drawn first. The game's generator is shared, so a value r is drawn before
// and the generator reseeded with r afterwards: the caller's sequence goes on
// from a value of its own sequence, the same for the same calls.
CheckHeights ComputeCheckHeights(float side, const HeightFunction& height);

// The sum over the same points of (stored height - terrain height) squared,
// with the same seeding around it.
float ComputeTerrainMismatch(float side, const CheckHeights& stored, const HeightFunction& height);
