// The host functions for running plug-in code inside a test program: the
// oval track (or one fixed point ahead), flat ground, a track with ten
// identifiers, and progress jobs and debug drawing that are recorded.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "Neural/Neural.h"

struct SFakeJob {
    AIProgressJob job;
    void* data;
    int steps;
};

struct SFakeHostState {
    bool m_bFixedPoint = false;  // every waypoint query answers this point
    SAIVector3 m_vFixedPoint{0, 0, 0};
    float m_fGroundHeight = 0;
    std::vector<std::array<float, 2>> m_GroundQueries;  // (x, y) of every TerrainGetHeight
    std::string m_ShortName = "long";
    std::array<int, 10> m_UniqueIDs{};
    std::vector<std::string> m_TrackCreates;  // "name:graphics"
    std::vector<SFakeJob> m_Jobs;
    std::vector<std::string> m_Texts;
    std::vector<SOtherBikeInfo> m_OtherBikes;  // what GetOtherBikesInfo reports
    int m_nOtherBikeQueries = 0;
    int m_nVertices = 0;
    int m_nLines = 0;
};

extern SFakeHostState g_Fake;

// The fake host's function table (install with SetHostFunctionsForTesting).
const SHostFunctions& FakeHostFunctions();

// Resets the recorded state and installs the fake host.
void ResetFakeHost();

// Runs the queued jobs in order, each until it finishes, with the given steps
// per call; returns every non-empty text the jobs wrote.
std::vector<std::string> RunFakeJobs(int steps);
