// The twenty functions the game binds by name, over CPilot. The pilot has no
// weights, trains from nothing and ignores the reward events: the functions
// that deal with them do nothing.
#include <vector>

#include "Neural/Neural.h"
#include "Pilot/Pilot.h"

#define ZD_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The live pilots; the host functions are bound when the first is made.
int g_nPilots = 0;

CPilot* AI(AIHandle handle) {
    return static_cast<CPilot*>(handle);
}

}  // namespace

ZD_EXPORT AIHandle CreateAI(const char*, int) {
    if (g_nPilots == 0 && !BindHostFunctions()) return nullptr;
    ++g_nPilots;
    return new CPilot;
}

ZD_EXPORT void DestroyAI(AIHandle ai) {
    if (ai == nullptr) return;
    --g_nPilots;
    delete AI(ai);
}

ZD_EXPORT void DecisionMaking(AIHandle ai, SBikeState* state, const SAIMatrix* transform) {
    AI(ai)->DecisionMaking(*state, *transform);
}

ZD_EXPORT void RenderAI(AIHandle, int) {}
ZD_EXPORT void GenerateAIFromTrainingSet(AIHandle, const char*) {}
ZD_EXPORT void UpdateAI(AIHandle) {}
ZD_EXPORT int CanAIBeOptimisedUsingGA(AIHandle) {
    return 0;
}
ZD_EXPORT int GetNumberOfWeights(AIHandle) {
    return 0;
}
ZD_EXPORT void PutWeights(AIHandle, const std::vector<float>&, unsigned&) {}
ZD_EXPORT void GetWeights(AIHandle, std::vector<float>&) {}
ZD_EXPORT void SetGeneration(AIHandle, int) {}
ZD_EXPORT int GetGeneration(AIHandle) {
    return 0;
}
ZD_EXPORT void SaveWeights(AIHandle, int) {}
ZD_EXPORT float GetFitness(AIHandle) {
    return 0;
}
ZD_EXPORT const char* GetAIName() {
    return kPilotAIName;
}
ZD_EXPORT int GetAIVersion() {
    return kAIInterfaceVersion;
}
ZD_EXPORT int GetDebug() {
    return 0;
}
ZD_EXPORT void NewEvent(AIHandle, int, float) {}
ZD_EXPORT void NewEpisode(AIHandle ai) {
    AI(ai)->NewEpisode();
}
ZD_EXPORT void NewFitness(AIHandle) {}
