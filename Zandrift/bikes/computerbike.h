// CComputerBike: a bike ridden by an AI object of a plug-in. Every fixed
// step the plug-in updates its AI and, while the bike waits or rides, sets
// the four controls from the bike's state record and forward transform. The
// bike starts and respawns after random delays, reports its events to the
// AI and takes part in the genetic algorithm's timed evaluations. Its tuning
// comes from the AI host's parameters P1 .. P5.
#pragma once

#include <string>
#include <vector>

#include "Zandrift/bikes/BikeAIHelper.h"
#include "Zandrift/bikes/bike.h"

class CComputerBike : public CBike {
public:
    static constexpr int kFitnessReserve = 2048;

    CComputerBike();
    ~CComputerBike() override;

    // ---- Replaced operations of the bike ------------------------------------------------
    void SetState(int state) override;
    void CreateRiderJoints() override;
    void PlaceOnTrack(int positionWayPoint, int directionWayPoint, int usePosition, int useDirection,
                      float spread) override;
    void Update(float dt) override;
    void GetControls(SBikeState* state) override;
    int WantsToStart(float dt) override;
    float GetRespawnSpread() const override;
    void CreateSounds() override;
    void DrawTelemetry() override;
    float GetReferenceSpeed() const override;
    void Init(CZandrift* app) override;
    int IsComputer() const override { return 1; }
    float GetCheckpointTime() const override;
    void OnEvent(int kind, float value) override;

    // ---- The AI ---------------------------------------------------------------------------
    // Destroys the AI, forgets the fitness values, then releases the bike.
    void Release();
    // Destroys the present AI, then creates one from the AI file: the plug-in
    // is the one answering the AI name at the head of the file; a file that
    // does not exist yet goes to the first plug-in, which starts a new AI.
    // With an unknown AI name or with load 0 the bike has no AI.
    void CreateAIFromFile(const std::string& aiFile, int load);
    // Gives the bike an AI of the plug-in with that file name, created for
    // the AI file without loading it, and has the plug-in generate it from
    // the training set. False (reported) for an unknown plug-in or an AI the
    // plug-in cannot make.
    bool GenerateFromTrainingSet(const std::string& trainingSet, const std::string& pluginFile,
                                 const std::string& aiFile);
    // Makes an AI file from a training set behind the loading screen, for
    // the menus: the set is checked first (CheckTrainingSetForAI, at least
    // minSamples samples); then the plug-in trains a new AI of this bike,
    // which saves itself beside the AI file (aiFile + ".part"), and a job
    // queued after the plug-in's own runs the AI's updates until that file
    // is there and renames it to aiFile. Escape stops the work, and nothing
    // is written. When it has ended, the scene's globals
    // g_pszAdvancedAIMessage (one line: what was written, or why nothing
    // was) and g_nAIFileGenerated (1 written, 0 not) say how. False, with
    // the line in *error, when it cannot start.
    bool GenerateAIFile(const std::string& trainingSet, const std::string& pluginFile,
                        const std::string& aiFile, std::size_t minSamples, std::string* error);
    // Updates an AI may take to save what it learnt before it counts as
    // having failed.
    static constexpr long long kMaxGenerateUpdates = 10'000'000;
    void DestroyAI();
    void UpdateAI();
    void RenderAI(int drawSensors);

    // Wrappers of the plug-in's weight and fitness functions; without an AI
    // they do nothing and answer 0.
    void PutWeights(const std::vector<float>& weights, unsigned& index);
    void GetWeights(std::vector<float>& weights);
    void SetGeneration(int generation);
    int GetGeneration();
    void SaveWeights(int unused);
    int GetNumberOfWeights();
    int CanAIBeOptimisedUsingGA();
    int CanBeOptimised() { return CanAIBeOptimisedUsingGA(); }
    float GetFitness();
    // Ends a genetic-algorithm evaluation: keeps the fitness, restarts the
    // timer at P1 and starts the AI's next episode.
    void EndEpisode(int episode);
    int GetEpisodeIndex() const { return m_nEpisode; }

    float m_fStartDelay = 0;
    int m_bActiveAI = 0;
    int m_nEpisode = -1;
    float m_fEvaluationTimer = 0;
    int m_bGA = 0;
    AIHandle m_pAI = nullptr;
    SBikeAIDll m_BikeAIDll;
    std::vector<float> m_Fitness;
    std::string m_szAIFileName;

    // A computer rider that stays within kStandingRadius of one spot for
    // kStandingTimeOut while riding is put back on the track as on a
    // checkpoint time-out. Its AI gets the first chance to free itself; this
    // catches what it cannot, such as two bikes caught on each other.
    static constexpr float kStandingTimeOut = 4.0f;   // seconds
    static constexpr float kStandingRadius = 100.0f;  // 1 m

private:
    // The AI file under way; m_szTarget is empty when none is.
    struct SAIFileGeneration {
        std::string m_szTarget;
        std::string m_szPart;
        std::string m_szTrainingSet;
        std::string m_szPlugin;
        std::size_t m_nSamples = 0;
        long long m_nUpdates = 0;
    };
    SAIFileGeneration m_Generation;
    static int GenerateAIFileJob(void* data, char* text, float* progress, int steps);
    static void StopGenerateAIFile(void* data);
    int StepGeneration(char* text, int steps);
    // Ends the work: the AI goes, the part file too unless it became the AI
    // file, and the scene's globals get the line.
    void EndGeneration(bool written, const std::string& line);

    float Parameter(int number) const;
    void WatchStanding(float dt);
    float m_fStanding = -1;  // seconds at m_vStandingAt while riding; negative: not watching
    math::Vec3 m_vStandingAt{};
    // The plug-in for an AI file: the one answering the file's AI name, or
    // the first one when the file does not exist yet; null for none.
    const SBikeAIDll* ChoosePlugin(const std::string& aiFile) const;
    void DrawStartDelay();
};
