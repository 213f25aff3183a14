// Lap times of a race gathered into blocks of simulated time: each bike's
// laps are counted once, in the block in which they were finished, so the
// blocks show how the field's lap time changes as the race goes on.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

// The laps finished within one block and their summed time (seconds).
struct SLapBlock {
    double m_fSum = 0;
    int m_nLaps = 0;
    double Mean() const { return m_nLaps > 0 ? m_fSum / m_nLaps : 0.0; }
};

class CLapTally {
public:
    explicit CLapTally(int bikes) : m_Seen(static_cast<std::size_t>(std::max(bikes, 0)), 0) {}

    // Adds to the block the laps the bike finished since the last call. The
    // lap-time list's last entry is the lap being ridden and does not count;
    // a list that was emptied (the bike released) starts the count over.
    void Collect(int bike, std::span<const float> lapTimes, SLapBlock& block) {
        if (bike < 0 || static_cast<std::size_t>(bike) >= m_Seen.size()) return;
        const std::size_t finished = lapTimes.empty() ? 0 : lapTimes.size() - 1;
        std::size_t& seen = m_Seen[static_cast<std::size_t>(bike)];
        seen = std::min(seen, finished);
        for (; seen < finished; ++seen) {
            block.m_fSum += lapTimes[seen];
            ++block.m_nLaps;
        }
    }

private:
    std::vector<std::size_t> m_Seen;
};

// The indices of the first and the last block with laps; {-1, -1} when no
// block has any.
inline std::pair<int, int> FirstAndLastWithLaps(std::span<const SLapBlock> blocks) {
    int first = -1, last = -1;
    for (int i = 0; i < static_cast<int>(blocks.size()); ++i) {
        if (blocks[static_cast<std::size_t>(i)].m_nLaps == 0) continue;
        if (first < 0) first = i;
        last = i;
    }
    return {first, last};
}
