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
};

using TestPluginAIFunction = STestAI* (*)(AIHandle);
