// The AI host: finds, loads and checks the AI plug-ins "ai/*.release.so",
// keeps one record per accepted plug-in for the computer bikes, holds the
// six AI parameters the scene script sets, and owns the motion predictor
// that tells the camera where a bike will be 150 fixed steps from now.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Neural/AIInterface.h"
#include "Neural/MLPNet.h"
#include "Neural/NeuralNet.h"
#include "Zandrift/bikes/trainingset.h"
#include "platform/core/dynlib.h"
#include "platform/math/types.h"

class CZandrift;

// One accepted plug-in: its library and its twenty entry points. Computer
// bikes keep copies; the entry points stay valid while the host keeps the
// library loaded.
struct SBikeAIDll {
    const platform::DynamicLibrary* m_hDll = nullptr;  // owned by the host
    std::string m_szName;                              // file name without folder, lower-cased
    aiplugin::CreateAI m_CreateAI = nullptr;
    aiplugin::DestroyAI m_DestroyAI = nullptr;
    aiplugin::DecisionMaking m_DecisionMaking = nullptr;
    aiplugin::RenderAI m_RenderAI = nullptr;
    aiplugin::GenerateAIFromTrainingSet m_GenerateAIFromTrainingSet = nullptr;
    aiplugin::UpdateAI m_UpdateAI = nullptr;
    aiplugin::CanAIBeOptimisedUsingGA m_CanAIBeOptimisedUsingGA = nullptr;
    aiplugin::GetNumberOfWeights m_GetNumberOfWeights = nullptr;
    aiplugin::PutWeights m_PutWeights = nullptr;
    aiplugin::GetWeights m_GetWeights = nullptr;
    aiplugin::SetGeneration m_SetGeneration = nullptr;
    aiplugin::GetGeneration m_GetGeneration = nullptr;
    aiplugin::SaveWeights m_SaveWeights = nullptr;
    aiplugin::GetFitness m_GetFitness = nullptr;
    aiplugin::GetAIName m_GetAIName = nullptr;
    aiplugin::GetAIVersion m_GetAIVersion = nullptr;
    aiplugin::GetDebug m_GetDebug = nullptr;
    aiplugin::NewEvent m_NewEvent = nullptr;
    aiplugin::NewEpisode m_NewEpisode = nullptr;
    aiplugin::NewFitness m_NewFitness = nullptr;
};

// 1 when the file starts with a 32-byte AI name followed by the 32-bit AI
// version 3; the name goes into `name` when given.
int IsValidNNFile(std::string_view fileName, std::string* name = nullptr);
// The valid AI files of "ai/*.nn" in search order, as "ai/<lower-case name>":
// the one spelling the menus list, the settings save and the menus find
// again, whatever the case of the name on disk (it opens through the path
// helper's case-insensitive match).
std::vector<std::string> ListValidAIFiles();
// The n-th (from 1) of those files; the first one when n is beyond the
// count or below 1; empty for none.
std::string FindAIFile(int n);

class CBikeAIHelper {
public:
    static constexpr int kPredictorInputs = 12;
    static constexpr int kPredictorOutputs = 3;
    static constexpr int kPredictorHidden = 20;
    static constexpr float kPredictorRange = 10.0f;  // inputs are normalized to [-10, 10]
    static constexpr int kParameters = 6;
    static constexpr const char* kPredictorFile = "ai/predictor/predictor.nn";
    static constexpr const char* kOutputRangeFile = "ai/predictor/predictor.bin";
    static constexpr const char* kPluginPattern = "ai/*.release.so";
    static constexpr const char* kPredictorTrainingSet = "trainingset/predictor.sav";
    static constexpr int kPredictorHorizon = 150;  // fixed steps predicted ahead
    static constexpr int kPredictorIterations = 1000000;
    static constexpr float kPredictorLearningRate = 0.001f;
    // The reference speed the respawn test assumes while P5 is not set.
    static constexpr float kDefaultReferenceSpeed = 1000.0f;

    // One training example: the 12 inputs and the 3 target coordinates.
    using SPredictorRow = std::array<float, kPredictorInputs + kPredictorOutputs>;
    struct SPredictorRows {
        std::vector<SPredictorRow> rows;  // raw inputs and targets
        int crashes = 0;                  // respawns found in the samples
    };

    CBikeAIHelper();
    ~CBikeAIHelper();
    CBikeAIHelper(const CBikeAIHelper&) = delete;
    CBikeAIHelper& operator=(const CBikeAIHelper&) = delete;

    // Loads the predictor and every plug-in of the folder "ai". A created
    // host is released first, so nothing is listed twice.
    void Create(CZandrift* app);
    // Destroys the AI objects the computer bikes hold in its plug-ins, drops
    // the plug-ins' queued progress jobs, unloads every plug-in and destroys
    // the predictor. Nothing is left that calls into unloaded code.
    void Release();
    int IsCreated() const { return m_bCreated; }

    // The first record whose plug-in answers exactly this AI name; null for none.
    const SBikeAIDll* FindByAIName(std::string_view aiName) const;
    // The first record whose file name equals the path's file name
    // (folder dropped; case-sensitive against the lower-cased names).
    const SBikeAIDll* FindByFileName(std::string_view path) const;
    const std::vector<SBikeAIDll>& GetRecords() const { return m_BikeAIDll; }

    // Why the genetic algorithm cannot tune the AI file: one line naming the
    // file and what is wrong with it (missing, a folder, unreadable, empty,
    // damaged, no plug-in of its AI, or a plug-in that offers no weights);
    // empty when it can. The file's plug-in reads it into an AI object made
    // for the question alone; nothing is written.
    std::string CheckAIFileForGA(const std::string& aiFile) const;

    // The six AI parameters P1 .. P6 (index 1 .. 6); 0 until set.
    void SetParameters(const std::array<float, kParameters>& values) { m_fParameters = values; }
    float GetParameter(int number) const { return m_fParameters[static_cast<std::size_t>(number - 1)]; }

    // Appends the twelve predictor inputs of a state record seen from a
    // forward transform.
    void BuildPredictorInputs(std::vector<float>& inputs, const math::Matrix& forward,
                              const SBikeState& state) const;
    // Where the bike will be 150 fixed steps from now, in world space; empty
    // while no predictor is loaded.
    std::optional<math::Vec3> PredictPosition(const math::Matrix& forward, const SBikeState& state);
    bool HasPredictor() const { return m_bPredictorLoaded; }

    // Loads a track for a plug-in. The first load remembers the race track;
    // an empty name reloads it (with graphics as asked), so a plug-in that
    // reads training sets over other tracks leaves the race as it was.
    int LoadTrack(const std::string& trackFile, int loadGraphics);

    // The training examples of a training set: every sample followed by
    // `horizon` samples of the same run gets the later position, carried into
    // its forward transform, as target. A run ends at a track header and at a
    // respawn (a move faster than 4 x P5 per second from the previous
    // sample). Each section's track is loaded as a race loads it, graphics
    // included, with a "Warning" box for each of its identifiers that
    // differs from the recorded one.
    SPredictorRows BuildPredictorRows(const std::vector<STrainingSetSection>& sections, int horizon);
    // Reads the training set and queues a progress job that trains the
    // predictor with that many iterations and then saves it. The number of
    // respawns taken out of the runs is shown in a "Warning" box. False (with
    // one log line) when the set is missing, damaged or too short. The
    // scene's track is loaded again afterwards.
    bool GeneratePredictorBrainFromTrainingSet(const std::string& trainingSet, int iterations,
                                               float learningRate, int horizon);
    // True while a training job is queued.
    bool IsTrainingPredictor() const { return m_Training.iterationsLeft > 0; }

    CMLPNet& GetPredictor() { return m_Predictor; }
    std::array<Normalizer, kPredictorOutputs>& GetOutputRanges() { return m_OutputRanges; }

private:
    void LoadPredictor();
    // Loads a training-set section's track and warns of every identifier
    // that differs from the one recorded with the samples (they were then
    // recorded on another version of the track).
    void LoadSectionTrack(const STrainingSetSection& section);
    void LoadPlugins();
    // Binds and checks one library; the record when the plug-in is accepted.
    std::optional<SBikeAIDll> LoadPlugin(const std::string& fileName,
                                         const platform::DynamicLibrary& library);
    void DestroyLiveAIs();
    static int TrainingJob(void* data, char* text, float* progress, int steps);
    void SavePredictor();

    struct STraining {
        std::vector<SPredictorRow> rows;  // normalized inputs and mapped targets
        int iterations = 0;
        int iterationsLeft = 0;
        float learningRate = 0;
    };

    CZandrift* m_pApp = nullptr;
    CMLPNet m_Predictor{kGameNetFile};
    std::array<Normalizer, kPredictorOutputs> m_OutputRanges;
    std::array<float, kParameters> m_fParameters{};
    int m_bCreated = 0;
    bool m_bPredictorLoaded = false;
    std::vector<SBikeAIDll> m_BikeAIDll;
    std::vector<std::unique_ptr<platform::DynamicLibrary>> m_Libraries;
    std::string m_szRaceTrack;  // the track to return to; empty while none was replaced
    STraining m_Training;
    std::vector<float> m_Inputs;
    std::vector<float> m_Outputs;
};
