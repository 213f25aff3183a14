// The twenty functions the game binds by name. Each AI handle is an
// SEvolution seen through its SNeural base; built with ZD_PLAIN_NETWORK,
// the plug-in's AIs are the plain network base itself (one network per AI,
// whose weights the game's genetic algorithm can tune).
#include "Evolution/Evolution.h"

#define ZD_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

#ifdef ZD_PLAIN_NETWORK
using PluginAI = SNeural;
constexpr const char* kPluginAIName = kNeuralAIName;
}  // namespace

// The evolving AI's code (not linked into this build) names its files itself.
const char* PluginAIName() {
    return kPluginAIName;
}

namespace {
#else
using PluginAI = SEvolution;
constexpr const char* kPluginAIName = kEvolutionAIName;
#endif

SNeural* AI(AIHandle handle) {
    return static_cast<SNeural*>(handle);
}

}  // namespace

ZD_EXPORT AIHandle CreateAI(const char* fileName, int load) {
    auto* ai = new PluginAI;
    if (ai->CreateAI(fileName, load)) return static_cast<SNeural*>(ai);
    ai->Release();
    delete ai;
    return nullptr;
}

ZD_EXPORT void DestroyAI(AIHandle ai) {
    if (ai == nullptr) return;
    AI(ai)->Release();
    delete AI(ai);
}

ZD_EXPORT void DecisionMaking(AIHandle ai, SBikeState* state, const SAIMatrix* transform) {
    AI(ai)->DecisionMaking(state, ToMatrix(*transform));
}

ZD_EXPORT void RenderAI(AIHandle ai, int drawSensors) {
    AI(ai)->RenderAI(drawSensors);
}

ZD_EXPORT void GenerateAIFromTrainingSet(AIHandle ai, const char* fileName) {
    AI(ai)->GenerateAIFromTrainingSet(fileName);
}

ZD_EXPORT void UpdateAI(AIHandle ai) {
    AI(ai)->UpdateAI();
}

ZD_EXPORT int CanAIBeOptimisedUsingGA(AIHandle ai) {
    return AI(ai)->CanAIBeOptimisedUsingGA();
}

ZD_EXPORT int GetNumberOfWeights(AIHandle ai) {
    return AI(ai)->GetNumberOfWeights();
}

ZD_EXPORT void PutWeights(AIHandle ai, const std::vector<float>& weights, unsigned& index) {
    AI(ai)->PutWeights(weights, index);
}

ZD_EXPORT void GetWeights(AIHandle ai, std::vector<float>& weights) {
    AI(ai)->GetWeights(weights);
}

ZD_EXPORT void SetGeneration(AIHandle ai, int generation) {
    AI(ai)->SetGeneration(generation);
}

ZD_EXPORT int GetGeneration(AIHandle ai) {
    return AI(ai)->GetGeneration();
}

ZD_EXPORT void SaveWeights(AIHandle ai, int unused) {
    AI(ai)->SaveWeights(unused);
}

ZD_EXPORT float GetFitness(AIHandle ai) {
    return AI(ai)->GetFitness();
}

ZD_EXPORT const char* GetAIName() {
    return kPluginAIName;
}

ZD_EXPORT int GetAIVersion() {
    return kAIInterfaceVersion;
}

ZD_EXPORT int GetDebug() {
    return 0;
}

ZD_EXPORT void NewEvent(AIHandle ai, int kind, float value) {
    AI(ai)->NewEvent(kind, value);
}

ZD_EXPORT void NewEpisode(AIHandle ai) {
    AI(ai)->NewEpisode();
}

ZD_EXPORT void NewFitness(AIHandle ai) {
    AI(ai)->NewFitness();
}
