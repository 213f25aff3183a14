// Network files, read by both sides: an AI plug-in's AI of the game's
// network parameters ("ai/neural.lua") created from the file, and the
// game's motion predictor loaded from it.
#include "Neural/MLPNet.h"
#include "Neural/Neural.h"
#include "Zandrift/bikes/BikeAIHelper.h"
#include "fuzz_support.h"
#include "plugin_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char*** argv) {
    fuzz::EnterScratchFolder(*argv, {"ai/neural.lua"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::SilentMessages messages;
    fuzz::WriteInput("ai/input.nn", fuzz::Bytes(data, size));
    fuzz::ResetPlugin();
    SNeural ai;
    if (ai.CreateAI("ai/input.nn", 1)) ai.Release();

    CMLPNet predictor{kGameNetFile};
    predictor.Create(CBikeAIHelper::kPredictorInputs, CBikeAIHelper::kPredictorOutputs, 1,
                     CBikeAIHelper::kPredictorHidden, 2.0f, 4.0f);
    predictor.Serialize("ai/input.nn", false, 0);
    return 0;
}
