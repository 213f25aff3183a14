// What the test plug-in's AI objects record of the game's calls; the test
// reads it through the plug-in's extra export TestPluginAI.
#pragma once

#include <string>
#include <vector>

#include "Neural/AIInterface.h"

struct STestAI {
    std::string fileName;
    int load = 0;
    int updates = 0;
    int decisions = 0;
    int episodes = 0;
    int fitnessResets = 0;
    int renders = 0;
    std::vector<int> events;
    std::string trainingSet;
    // What the weight and fitness functions answer; a test may change them.
    std::vector<float> weights{1.0f, 2.0f};
    float fitness = 4.5f;
    int generation = 7;
    int optimisable = 1;
    int saves = 0;
    std::vector<float> savedWeights;  // the weights at the last save
};

using TestPluginAIFunction = STestAI* (*)(AIHandle);
