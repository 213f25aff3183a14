// Fixtures of the training-set tests.
//
// State records of a made-up ride: every field differs from sample to sample
// and from its neighbours, so a record read back from the wrong place or
// with its fields shifted is noticed.
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <cstddef>

#include "Neural/BikeState.h"

inline SBikeState RideSample(int step) {
    const float t = static_cast<float>(step) * 0.01f;
    SBikeState state{};
    state.m_nNextWayPoint = step / 40;
    state.m_vPosition = {1000.0f + 800.0f * t, -250.0f + 3.0f * t, 12.5f + t};
    state.m_vXAxis = {0.8f, 0.6f - 0.001f * t, 0.01f};
    state.m_vYAxis = {-0.6f, 0.8f, 0.02f + 0.001f * t};
    state.m_vVelocity = {800.0f, 3.0f, 1.0f + t};
    state.m_vAngles = {0.1f * t, -0.05f, 3.1f + t};
    state.m_vAngleRates = {0.1f, 0.2f * t, -0.3f};
    state.m_fSteering = (step % 7 - 3) / 3.0f;
    state.m_fPitch = -0.25f;
    state.m_fLean = 0.5f - 0.001f * static_cast<float>(step % 13);
    state.m_fThrottle = step % 5 == 0 ? 1.0f : -1.0f;
    return state;
}

// While it lives, files of this process cannot grow beyond `bytes`: a write
// past the limit fails (EFBIG) as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(std::size_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        m_bSet = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_saved); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool IsSet() const { return m_bSet; }

private:
    rlimit m_saved{};
    bool m_bSet = false;
};
