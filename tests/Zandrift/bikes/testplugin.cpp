// A small AI plug-in for the host's tests. Its AI objects record what the
// game calls; the test reads them through TestPluginAI. Built three ways: complete,
// without two of the twenty functions, and claiming a debug build.
#include <cmath>

#include "testplugin.h"

#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

PLUGIN_EXPORT STestAI* TestPluginAI(AIHandle ai) {
    return static_cast<STestAI*>(ai);
}

PLUGIN_EXPORT AIHandle CreateAI(const char* fileName, int load) {
    auto* ai = new STestAI;
    ai->fileName = fileName;
    ai->load = load;
    return ai;
}
PLUGIN_EXPORT void DestroyAI(AIHandle ai) {
    delete TestPluginAI(ai);
}
// Out-of-range controls: the game clamps them.
PLUGIN_EXPORT void DecisionMaking(AIHandle ai, SBikeState* state, const SAIMatrix*) {
    ++TestPluginAI(ai)->decisions;
    state->m_fSteering = 3.0f;
    state->m_fPitch = 0.25f;
    state->m_fLean = -0.5f;
    state->m_fThrottle = -7.0f;
}
PLUGIN_EXPORT void RenderAI(AIHandle ai, int) {
    ++TestPluginAI(ai)->renders;
}
PLUGIN_EXPORT void GenerateAIFromTrainingSet(AIHandle ai, const char* trainingSet) {
    TestPluginAI(ai)->trainingSet = trainingSet;
}
PLUGIN_EXPORT void UpdateAI(AIHandle ai) {
    ++TestPluginAI(ai)->updates;
}
PLUGIN_EXPORT int CanAIBeOptimisedUsingGA(AIHandle) {
    return 1;
}
PLUGIN_EXPORT int GetNumberOfWeights(AIHandle) {
    return 2;
}
PLUGIN_EXPORT void PutWeights(AIHandle, const std::vector<float>&, unsigned& index) {
    index += 2;
}
PLUGIN_EXPORT void GetWeights(AIHandle, std::vector<float>& weights) {
    weights.insert(weights.end(), {1.0f, 2.0f});
}
PLUGIN_EXPORT void SetGeneration(AIHandle, int) {}
PLUGIN_EXPORT int GetGeneration(AIHandle) {
    return 7;
}
PLUGIN_EXPORT float GetFitness(AIHandle) {
    return 4.5f;
}
PLUGIN_EXPORT const char* GetAIName() {
    return "TESTAI";
}
PLUGIN_EXPORT int GetAIVersion() {
    return 3;
}
PLUGIN_EXPORT int GetDebug() {
#ifdef TEST_PLUGIN_DEBUG
    return 1;
#else
    return 0;
#endif
}
PLUGIN_EXPORT void NewEvent(AIHandle ai, int kind, float) {
    TestPluginAI(ai)->events.push_back(kind);
}
PLUGIN_EXPORT void NewEpisode(AIHandle ai) {
    ++TestPluginAI(ai)->episodes;
}
#ifndef TEST_PLUGIN_MISSING
PLUGIN_EXPORT void SaveWeights(AIHandle, int) {}
PLUGIN_EXPORT void NewFitness(AIHandle ai) {
    ++TestPluginAI(ai)->fitnessResets;
}
#endif
