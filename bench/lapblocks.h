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
    explicit CLapTally(int bikes)
        : m_Seen(static_cast<std::size_t>(std::max(bikes, 0)), 0),
          m_FirstLapAt(static_cast<std::size_t>(std::max(bikes, 0)), -1.0) {}

    // Adds to the block the laps the bike finished since the last call. The
    // lap-time list's last entry is the lap being ridden and does not count;
    // a list that was emptied (the bike released) starts the count over.
    // `now` (the time of the call, in seconds; negative when unknown) is kept
    // as the time of the bike's first finished lap.
    void Collect(int bike, std::span<const float> lapTimes, SLapBlock& block, double now = -1) {
        if (bike < 0 || static_cast<std::size_t>(bike) >= m_Seen.size()) return;
        const std::size_t finished = lapTimes.empty() ? 0 : lapTimes.size() - 1;
        std::size_t& seen = m_Seen[static_cast<std::size_t>(bike)];
        seen = std::min(seen, finished);
        double& first = m_FirstLapAt[static_cast<std::size_t>(bike)];
        if (finished > 0 && first < 0 && now >= 0) first = now;
        for (; seen < finished; ++seen) {
            block.m_fSum += lapTimes[seen];
            ++block.m_nLaps;
        }
    }

    // When each bike first finished a lap (-1: not yet, or never told the time).
    const std::vector<double>& FirstLapTimes() const { return m_FirstLapAt; }

private:
    std::vector<std::size_t> m_Seen;
    std::vector<double> m_FirstLapAt;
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
