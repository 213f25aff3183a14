// A small AI plug-in for the host's tests. Its AI objects record what the
// game calls; the test reads them through TestPluginAI. Built three ways: complete,
// without two of the twenty functions, and claiming a debug build.
#include <algorithm>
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
PLUGIN_EXPORT int CanAIBeOptimisedUsingGA(AIHandle ai) {
    return TestPluginAI(ai)->optimisable;
}
PLUGIN_EXPORT int GetNumberOfWeights(AIHandle ai) {
    return static_cast<int>(TestPluginAI(ai)->weights.size());
}
// Takes as many weights as the AI holds, when that many follow the index.
PLUGIN_EXPORT void PutWeights(AIHandle ai, const std::vector<float>& weights, unsigned& index) {
    std::vector<float>& own = TestPluginAI(ai)->weights;
    if (index <= weights.size() && weights.size() - index >= own.size())
        std::copy_n(weights.begin() + index, own.size(), own.begin());
    index += static_cast<unsigned>(own.size());
}
PLUGIN_EXPORT void GetWeights(AIHandle ai, std::vector<float>& weights) {
    const std::vector<float>& own = TestPluginAI(ai)->weights;
    weights.insert(weights.end(), own.begin(), own.end());
}
PLUGIN_EXPORT void SetGeneration(AIHandle ai, int generation) {
    TestPluginAI(ai)->generation = generation;
}
PLUGIN_EXPORT int GetGeneration(AIHandle ai) {
    return TestPluginAI(ai)->generation;
}
PLUGIN_EXPORT float GetFitness(AIHandle ai) {
    return TestPluginAI(ai)->fitness;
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
PLUGIN_EXPORT void SaveWeights(AIHandle ai, int) {
    ++TestPluginAI(ai)->saves;
    TestPluginAI(ai)->savedWeights = TestPluginAI(ai)->weights;
}
PLUGIN_EXPORT void NewFitness(AIHandle ai) {
    ++TestPluginAI(ai)->fitnessResets;
}
#endif
