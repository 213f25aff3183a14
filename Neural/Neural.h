// The AI base of the plug-ins: SNeural turns a bike's state record into
// network inputs (its axes and velocity, waypoints ahead and ground heights,
// obtained through the host functions), runs a CMLPNet and writes the four
// controls back. It keeps a fitness fed by reward events, draws its sensors
// for debugging, reads its parameters from a Lua script (library "Neural")
// and can learn from a recorded training set.
//
// The parameter block, the live-AI list, the lap-time list, the host
// functions, the reward table and the training set are per plug-in (module
// globals); everything runs on the game's main thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Neural/AIInterface.h"
#include "Neural/MLPNet.h"
#include "platform/math/types.h"

struct lua_State;

// ---- Host functions ---------------------------------------------------------

struct SHostFunctions {
    aihost::GetWayPointTransform GetWayPointTransform = nullptr;
    aihost::GetWayPointPosition GetWayPointPosition = nullptr;
    aihost::GetWayPointDirection GetWayPointDirection = nullptr;
    aihost::GetWayPointWidth GetWayPointWidth = nullptr;
    aihost::ImmediateDrawVertex ImmediateDrawVertex = nullptr;
    aihost::ImmediateDrawLine ImmediateDrawLine = nullptr;
    aihost::ImmediateDrawText ImmediateDrawText = nullptr;
    aihost::ImmediateDrawRectangle ImmediateDrawRectangle = nullptr;
    aihost::TerrainGetHeight TerrainGetHeight = nullptr;
    aihost::TrackCreate TrackCreate = nullptr;
    aihost::TrackGetUniqueID TrackGetUniqueID = nullptr;
    aihost::TrackGetShortName TrackGetShortName = nullptr;
    aihost::TrackGetFileName TrackGetFileName = nullptr;
    aihost::GetForwardTransform GetForwardTransform = nullptr;
    aihost::GetAIVersion GetAIVersion = nullptr;
    aihost::AddProgressBar AddProgressBar = nullptr;
    aihost::ProfilerStart ProfilerStart = nullptr;
    aihost::ProfilerStop ProfilerStop = nullptr;
    aihost::GetOtherBikesInfo GetOtherBikesInfo = nullptr;
};

extern SHostFunctions g_Host;

// Looks the nineteen names up in the main program, in interface order. A
// missing one gets a box naming it ("s_<name>") and false; the functions
// bound before stay bound.
bool BindHostFunctions();
// Makes BindHostFunctions install these instead of looking names up (unit
// tests and benchmarks that run the plug-in code inside their own program).
// Null returns to the lookup.
void SetHostFunctionsForTesting(const SHostFunctions* host);

// ---- Parameters ---------------------------------------------------------------

inline constexpr int kMaxGroundSamples = 100;
// How far (units) from a point of list B another bike is still sensed: its
// nearness falls from 1 at the point to 0 at this distance.
inline constexpr float kOtherBikeReach = 300.0f;

// The nearness of the nearest of `others` to a point (horizontal distance):
// 1 on the point, 0 at kOtherBikeReach and beyond (and with no bikes).
float OtherBikeNearness(const math::Vec3& point, std::span<const SOtherBikeInfo> others);
inline constexpr int kMaxLookAheadDistances = 33;

struct SNeuralParameters {
    int m_nHiddenLayers = 0;
    int m_nHiddenNeurons = 0;
    float m_fB = 0;  // activation divisor
    float m_fR = 0;  // input range, also the last constant input
    float m_fH = 0;  // ground-height input limit
    float m_fS = 0;  // speed band of the throttle mapping
    float m_fG = 0;  // throttle gain
    float m_fD = 0;  // pitch control with two outputs
    float m_fA = 0;  // activation amplitude
    float m_fU = 0;  // speed unit
    int m_bFourOutputs = 1;
    int m_bForwardFrame = 1;
    std::array<math::Vec3, kMaxGroundSamples> m_GroundSamplesA{};
    int m_nNumGroundSamplesA = 0;
    std::array<math::Vec3, kMaxGroundSamples> m_GroundSamplesB{};
    int m_nNumGroundSamplesB = 0;
    std::array<float, kMaxLookAheadDistances> m_LookAhead{};
    int m_nNumLookAhead = 0;
    int m_nNumInputs = 9;
    int m_nNumOutputs = 4;
};

struct STrainingParameters {
    int m_nIterations = 0;         // N
    int m_nIterationsPerCall = 0;  // K
    float m_fRateStart = 0;        // r0
    float m_fRateEnd = 0;          // r1
};

extern SNeuralParameters g_NeuralParameters;
extern STrainingParameters g_TrainingParameters;
extern std::array<float, 6> g_Rewards;

// The parameters a broken or missing parameter script leaves in force: the
// values the shipped script sets, so the AI still rides.
void SetDefaultNeuralParameters();
// Input count from the forward-frame flag and the lists; output count from
// the four-output flag.
void RecomputeInputOutputCounts();

// ---- Lua ------------------------------------------------------------------------

// Current line of the parameter script (kept by the line hook).
extern int g_nCurrentLine;

// Shows "(Line %d): function does not take %d parameters." captioned
// "LUA Error" when the argument count is outside [min, max] (max -1: min).
// Returns the argument count.
int CheckLuaArgs(lua_State* L, int min, int max);
// A "LUA Error" box with the current script line before the text.
void LuaError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Reads the first count arguments as numbers (a missing or non-numeric one
// raises the Lua error). When one is NaN, infinite or beyond
// +-kMaxScriptNumber, shows a "LUA Error" box naming the function and
// returns false: nothing may then be cast, clamped or stored.
inline constexpr double kMaxScriptNumber = 1e9;
bool ReadScriptNumbers(lua_State* L, const char* function, int count, double* out);

void RegisterNeuralLibrary(lua_State* L);

using LuaLibraryRegistrar = void (*)(lua_State*);
// Runs a parameter script in a fresh Lua state with the standard libraries
// and the given library registrars, then its global SetParameters (both
// protected). A failure gets a "LUA Error" box with Lua's message and false.
bool RunParameterScript(const char* fileName, const std::vector<LuaLibraryRegistrar>& libraries);

// ---- The AI base ------------------------------------------------------------------

struct SNeural;

// The AIs of this plug-in, in creation order.
extern std::vector<SNeural*> g_LiveAIs;
// Completed lap times of every AI since the last period end.
extern std::vector<float> g_LapTimes;
// The AI whose parameter script runs.
extern SNeural* g_pLoadingAI;

// The name at the head of the plug-in's AI files (defined by the plug-in).
const char* PluginAIName();

math::Vec3 ToVec3(const SAIVector3& v);
SAIVector3 ToAIVector(const math::Vec3& v);
math::Matrix ToMatrix(const SAIMatrix& m);

// Frees a rider that stays on one spot. Pressed against the start gate or
// another bike, a bike at a standstill cannot steer (the host steers only
// above its minimum speed), so the network alone would push on until the
// host's checkpoint time puts it back; a network can also come to rest
// asking for no drive at all, and then stays at rest. After
// `kStandingDecisions` decisions in a row within `kStandingRadius` of where
// they began (a pinned bike rocks, so its speed alone does not tell), a
// rider that drives forward backs off straight (a push below the brake
// hold, so the wheels roll back) and then, like a rider that does not
// drive, rides off turned towards the track; then the network rides again.
// A bike that has not yet ridden faster than the minimum speed is waiting
// on the grid with its wheels held, not pinned: it is left alone however
// long the start takes.
struct SRecovery {
    static constexpr int kStandingDecisions = 100;  // 1 s at the host's 100 decisions a second
    static constexpr int kBackOffDecisions = 250;
    static constexpr int kRejoinDecisions = 100;
    static constexpr float kStandingRadius = 100;  // units (1 m): closer to where standing began
    static constexpr float kBackOffThrottle = 0.45f;
    static constexpr float kRejoinThrottle = -0.6f;
    static constexpr float kRidingSpeed = 100;  // units a second: the host's minimum speed

    int m_nStanding = 0;
    math::Vec3 m_vStandingAt{};
    int m_nBackingOff = 0;
    int m_nRejoining = 0;
    bool m_bHasRidden = false;  // kept over respawns: a respawned bike rides at once

    // Called with every decision; `towardTrack` is the steering (+1 or -1)
    // that turns the bike towards the track ahead. True when the controls
    // were replaced.
    bool Override(SBikeState& state, float towardTrack);
    void Reset() { m_nStanding = m_nBackingOff = m_nRejoining = 0; }
};

// Keeps a rider from running into another bike. Most crashes are two
// riders meeting: one catching another from behind, or two riding side by
// side into a bend where one turns across the other's line. The bike
// sensors see the other bike only a few metres away, and a collision costs
// both riders alike, so selection learns little from it. The guard follows
// both bikes straight on at their present velocities for `kHorizon`; when
// a bike that is ahead of the rider now (along its heading) would come
// within `kReachAlong` along and `kReachAside` across the heading, the rider
// brakes and lets it go first. The bike ahead keeps its line, so of two
// riders meeting only one gives way. A bike that stands (crashed,
// respawning) is left to the network: braking for it would only park the
// rider behind it.
struct SCollisionGuard {
    static constexpr float kHorizon = 1.0f;     // seconds
    static constexpr int kSteps = 10;           // checks along the horizon
    static constexpr float kReachAlong = 250;   // units (2.5 m): centres closer count as contact ...
    static constexpr float kReachAside = 120;   // ... when also closer than 1.2 m across
    static constexpr float kMovingSpeed = 300;  // units a second: slower bikes are left alone
    static constexpr float kBrake = 1.0f;       // the throttle of a rider that gives way

    // Seconds until the rider comes into contact with a moving bike that is
    // ahead of it now; infinite when none does within the horizon.
    static float TimeToContact(const SBikeState& state, std::span<const SOtherBikeInfo> others);
    // Brakes when a contact lies within the horizon; true when it did.
    static bool Override(SBikeState& state, std::span<const SOtherBikeInfo> others);
};

struct SNeural {
    SNeural();
    virtual ~SNeural();
    SNeural(const SNeural&) = delete;
    SNeural& operator=(const SNeural&) = delete;

    virtual bool LoadParameters();
    virtual void GenerateAIFromTrainingSet(const char* fileName);
    virtual void UpdateAI();
    // False when the AI cannot work (the host lacks a function); a box says why.
    virtual bool CreateAI(const char* fileName, int load);
    virtual void Release();
    virtual void DecisionMaking(SBikeState* state, const math::Matrix& transform);
    virtual void RenderAI(int drawSensors);
    virtual void PutWeights(const std::vector<float>& weights, unsigned& index);
    virtual void GetWeights(std::vector<float>& weights);
    virtual void SetGeneration(int generation);
    virtual int GetGeneration();
    virtual void SaveWeights(int unused);
    virtual int GetNumberOfWeights();
    virtual float GetFitness();
    virtual void NewFitness();
    virtual void NewEvent(int kind, float value);
    virtual void NewEpisode();
    virtual float GetReward(int kind, float value);
    virtual int CanAIBeOptimisedUsingGA();

    // Appends the sensor values of a record seen with forward transform F;
    // with draw set also draws the sensor points. `others` are the other
    // bikes list B senses (none for a recorded sample: its race is gone).
    void ComputeInputs(std::vector<float>& inputs, const math::Matrix& F, const SBikeState& state, bool draw,
                       std::span<const SOtherBikeInfo> others = {});
    // The other bikes of the race as the host reports them now (none when
    // the host cannot tell).
    std::span<const SOtherBikeInfo> OtherBikes();
    void OutputsToControls(const std::vector<float>& outputs, SBikeState& state) const;
    // The network targets that would reproduce a recorded record's controls.
    void ComputeTargets(std::vector<float>& targets, const SBikeState& state) const;
    static void NormalizeInputs(std::vector<Normalizer>& table, std::vector<float>& values, bool update);

    // Reads the training set (unless it is the one in memory) and queues the
    // input job. False, with nothing queued, when it cannot be used.
    bool ReadTrainingSetAndQueue(const char* fileName);
    // The progress job that computes every sample's inputs.
    static int GenerateNNFromTrainingSet(void* data, char* text, float* progress, int steps);
    // The live AI a job was queued for, or null when it was destroyed since.
    static SNeural* FindJobOwner(void* data);

    // Creates the network with the parameter block's shape.
    void CreateNetwork();
    bool IsFirstLive() const { return !g_LiveAIs.empty() && g_LiveAIs.front() == this; }

    std::unique_ptr<CMLPNet> m_pNet;
    std::string m_FileName;
    int m_bTraining = 0;
    int m_nIterationsDone = 0;
    SBikeState m_LastState{};
    math::Matrix m_LastTransform;
    SRecovery m_Recovery;
    std::vector<SOtherBikeInfo> m_OtherBikes;  // filled by OtherBikes()
    float m_fFitness = 0;
    std::vector<float> m_Inputs;
    std::vector<float> m_Outputs;
    std::vector<float> m_Targets;
    int m_nTrainingSetPosition = 0;
    // Progress jobs queued for this AI and not finished yet, and how many of
    // them are input jobs (counted in the training set's pending jobs too).
    int m_nQueuedJobs = 0;
    int m_nQueuedInputJobs = 0;
};

// ---- Training set -------------------------------------------------------------

struct STrainingSample {
    std::string m_TrackName;
    int m_nNumSamples = 0;
    std::array<std::int32_t, 10> m_UniqueIDs{};
};

struct STrainingSet {
    std::string m_FileName;  // the set in memory; empty when none
    std::vector<STrainingSample> m_Entries;
    std::vector<SBikeState> m_Samples;
    std::vector<std::vector<float>> m_Inputs;  // one input vector per sample
    int m_nPendingJobs = 0;                    // input jobs of every AI not finished yet
    std::vector<Normalizer> m_Statistics;

    int Total() const { return static_cast<int>(m_Samples.size()); }
};

extern STrainingSet g_TrainingSet;

void FreeTrainingSet();
// ((rand() << 15) + rand()) modulo count: a sample index over large sets.
int RandomSampleIndex(int count);
