#include "Zandrift/track/trackid.h"

#include "platform/core/rand.h"

namespace {

using CrcTable = std::array<std::uint32_t, 256>;

constexpr CrcTable MakeCrcTable() {
    CrcTable table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr CrcTable kCrcTable = MakeCrcTable();

// Runs visit(i, x, y) for the check points of a terrain of edge `side`,
// keeping the shared generator's sequence as described in the header.
template <typename Visit>
void ForEachCheckPoint(float side, Visit visit) {
    const int resume = platform::rand();
    platform::srand(2);
    for (int i = 0; i < kNumCheckHeights; ++i) {
        const float x = static_cast<float>(platform::rand()) * side / static_cast<float>(platform::kRandMax);
        const float y = static_cast<float>(platform::rand()) * side / static_cast<float>(platform::kRandMax);
        visit(i, x, y);
    }
    platform::srand(static_cast<unsigned int>(resume));
}

}  // namespace

std::uint32_t ComputeCRC32(const void* bytes, std::size_t length) {
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < length; ++i)
        crc = kCrcTable[(crc ^ p[i]) & 0xFFu] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

CheckHeights ComputeCheckHeights(float side, const HeightFunction& height) {
    CheckHeights heights{};
    ForEachCheckPoint(side, [&](int i, float x, float y) { heights[i] = height(x, y); });
    return heights;
}

float ComputeTerrainMismatch(float side, const CheckHeights& stored, const HeightFunction& height) {
    float mismatch = 0;
    ForEachCheckPoint(side, [&](int i, float x, float y) {
        const float d = stored[i] - height(x, y);
        mismatch += d * d;
    });
    return mismatch;
}
