// The AI harnesses' clean plug-in for each input: the fake host installed,
// the random generator seeded, and the state every AI shares emptied.
#pragma once

#include "Evolution/Evolution.h"
#include "fake_host.h"
#include "platform/core/rand.h"

namespace fuzz {

inline void ResetPlugin() {
    ResetFakeHost();
    platform::srand(1);
    g_Evolution = SEvolutionState{};
    g_LapTimes.clear();
    FreeTrainingSet();
}

}  // namespace fuzz
