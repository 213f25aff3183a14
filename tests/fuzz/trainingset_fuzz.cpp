// Training sets, read by both sides: the game's reader of its recordings,
// and an AI plug-in reading the file and running the first calls of the
// progress jobs it queues (the samples fed through the network).
#include <vector>

#include "Neural/Neural.h"
#include "Zandrift/bikes/trainingset.h"
#include "fuzz_support.h"
#include "plugin_support.h"

namespace {

// Each queued job (also those queued by jobs) runs a few calls at most: the
// training itself would run for minutes.
void RunQueuedJobs() {
    for (int job = 0; job < 8 && !g_Fake.m_Jobs.empty(); ++job) {
        const SFakeJob next = g_Fake.m_Jobs.front();
        g_Fake.m_Jobs.erase(g_Fake.m_Jobs.begin());
        for (int call = 0; call < 4; ++call) {
            char text[kProgressTextSize] = {};
            float progress = 0;
            if (next.job(next.data, text, &progress, 500)) break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char*** argv) {
    fuzz::EnterScratchFolder(*argv, {"ai/neural.lua"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::SilentMessages messages;
    fuzz::WriteInput("TrainingSet/input.sav", fuzz::Bytes(data, size));
    std::vector<STrainingSetSection> sections;
    ReadTrainingSet("TrainingSet/input.sav", sections);
    CountTrainingSamples("TrainingSet/input.sav");

    fuzz::ResetPlugin();
    SNeural ai;
    if (!ai.CreateAI("ai/input.nn", 0)) return 0;
    if (ai.ReadTrainingSetAndQueue("TrainingSet/input.sav")) RunQueuedJobs();
    ai.Release();
    return 0;
}
