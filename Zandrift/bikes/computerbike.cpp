#include "Zandrift/bikes/computerbike.h"

#include <algorithm>
#include <cstring>

#include "Neural/AIFileHeader.h"
#include "Neural/diagnostics.h"
#include "Zandrift/app/luaglobals.h"
#include "Zandrift/app/profiler.h"
#include "Zandrift/app/progress.h"
#include "Zandrift/app/zandrift.h"
#include "Zandrift/bikes/trainingset.h"
#include "platform/core/paths.h"
#include "platform/core/rand.h"

namespace {

constexpr int kUpdateAISlot = 0;
constexpr int kDecisionSlot = 1;
constexpr int kComputerHarmonics = 4;

SAIMatrix ToAI(const math::Matrix& m) {
    SAIMatrix out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.m[r][c] = m[r][c];
    return out;
}

// The file name without folder and extension.
std::string BaseName(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The AI name at the head of an AI file; empty when the file is missing or
// shorter than the name field. The field need not be terminated.
constexpr std::size_t kAINameSize = sizeof(SAIFileHeader::m_szAIName);

std::string ReadAIName(const platform::FilePtr& file) {
    char name[kAINameSize] = {};
    if (std::fread(name, 1, kAINameSize, file.get()) != kAINameSize) return {};
    return std::string(name, strnlen(name, kAINameSize));
}

}  // namespace

CComputerBike::CComputerBike() {
    m_Fitness.reserve(kFitnessReserve);
}

CComputerBike::~CComputerBike() {
    Release();
}

float CComputerBike::Parameter(int number) const {
    return m_pApp ? m_pApp->m_BikeAIHelper.GetParameter(number) : 0.0f;
}

void CComputerBike::DrawStartDelay() {
    const float r = 1.0f - static_cast<float>(platform::rand()) / 32767.0f * 2.0f;
    m_fStartDelay = (1.0f + r) * Parameter(2);
}

void CComputerBike::SetState(int state) {
    if (state == kRiding && m_nState != kRiding) DrawStartDelay();
    CBike::SetState(state);
}

void CComputerBike::CreateRiderJoints() {
    DrawStartDelay();
    CBike::CreateRiderJoints();
}

void CComputerBike::PlaceOnTrack(int positionWayPoint, int directionWayPoint, int usePosition,
                                 int useDirection, float spread) {
    CBike::PlaceOnTrack(positionWayPoint, directionWayPoint, usePosition, useDirection, spread);
    if (m_pAI) m_BikeAIDll.m_NewEpisode(m_pAI);
}

void CComputerBike::Update(float dt) {
    UpdateAI();
    if (m_bGA && CanBeOptimised()) {
        // An evaluation that ran out is judged by the genetic algorithm.
        if (m_fEvaluationTimer > 0) {
            m_fEvaluationTimer -= dt;
        } else if (m_pApp) {
            m_pApp->UpdateGA(this);
        }
    }
    if (m_nState == kWaiting || m_nState == kCrashed) m_fStartDelay -= dt;
    WatchStanding(dt);
    CBike::Update(dt);
}

void CComputerBike::WatchStanding(float dt) {
    if (m_nState != kRiding || !m_pBikeObject) {
        m_fStanding = -1;
        return;
    }
    const math::Vec3 position = GetPosition();
    if (m_fStanding < 0 || math::Vec3Length(position - m_vStandingAt) > kStandingRadius) {
        m_vStandingAt = position;
        m_fStanding = 0;
        return;
    }
    m_fStanding += dt;
    if (m_fStanding < kStandingTimeOut) return;
    // The bike's next step takes the checkpoint time-out: the event and
    // the respawn at the last checkpoint passed.
    m_fCheckpointTimer = 0;
    m_fStanding = -1;
}

void CComputerBike::GetControls(SBikeState* state) {
    if (!m_pAI) return;
    ProfilerStartSlot(kDecisionSlot);
    const SAIMatrix forward = ToAI(m_ForwardTransform);
    m_BikeAIDll.m_DecisionMaking(m_pAI, state, &forward);
    ProfilerStopSlot(kDecisionSlot);
    for (int c = kSteering; c <= kThrottle; ++c)
        Control(*state, c) = ClampFloat(-1, Control(*state, c), 1);
}

int CComputerBike::WantsToStart(float /*dt*/) {
    return m_fStartDelay <= 0 ? 1 : 0;
}

float CComputerBike::GetRespawnSpread() const {
    return Parameter(4);
}

void CComputerBike::CreateSounds() {
    m_nHarmonics = kComputerHarmonics;
    CBike::CreateSounds();
}

void CComputerBike::DrawTelemetry() {
    CBike::DrawTelemetry();
    if (m_pApp) RenderAI(m_pApp->m_bDebugDisplay);
}

float CComputerBike::GetReferenceSpeed() const {
    return Parameter(5);
}

float CComputerBike::GetCheckpointTime() const {
    return Parameter(3);
}

void CComputerBike::Init(CZandrift* app) {
    CBike::Init(app);
    m_fStartDelay = 0;
    m_bActiveAI = 1;
    m_nEpisode = -1;
    m_fEvaluationTimer = 0;
    m_bGA = 0;
    m_pAI = nullptr;
    m_BikeAIDll = SBikeAIDll();
}

void CComputerBike::OnEvent(int kind, float value) {
    if (m_pAI) m_BikeAIDll.m_NewEvent(m_pAI, kind, value);
}

void CComputerBike::Release() {
    // Work under way is dropped with its part file: nothing half-made stays.
    if (!m_Generation.m_szTarget.empty()) {
        RemoveProgressBars(this);
        platform::RemoveFile(m_Generation.m_szPart);
        m_Generation = SAIFileGeneration();
    }
    if (m_bActiveAI) {
        DestroyAI();
        m_Fitness.clear();
        m_bActiveAI = 0;
    }
    // This Release hides the bike's own; both run.
    CBike::Release();
}

void CComputerBike::DestroyAI() {
    if (m_BikeAIDll.m_DestroyAI && m_pAI) m_BikeAIDll.m_DestroyAI(m_pAI);
    m_pAI = nullptr;
    m_BikeAIDll = SBikeAIDll();
}

const SBikeAIDll* CComputerBike::ChoosePlugin(const std::string& aiFile) const {
    const CBikeAIHelper& host = m_pApp->m_BikeAIHelper;
    const platform::FilePtr file = platform::OpenFile(aiFile, "rb");
    if (file) return host.FindByAIName(ReadAIName(file));
    // No AI file yet (a fresh installation): the first plug-in makes a new
    // AI for that file, reports the missing file and starts from scratch.
    return host.GetRecords().empty() ? nullptr : &host.GetRecords().front();
}

void CComputerBike::CreateAIFromFile(const std::string& aiFile, int load) {
    DestroyAI();
    if (load && m_pApp) {
        const SBikeAIDll* record = ChoosePlugin(aiFile);
        if (record) {
            m_BikeAIDll = *record;
            m_pAI = m_BikeAIDll.m_CreateAI(aiFile.c_str(), 1);
            if (!m_pAI) m_BikeAIDll = SBikeAIDll();
        } else {
            DebugTrace("No AI plug-in for the AI file %s.\n", aiFile.c_str());
        }
    }
    m_szAIFileName = aiFile.substr(0, kMaxName);
    // The name label exists only while the race interface is built.
    SetIndexAndName(m_nNumber, BaseName(aiFile));
}

bool CComputerBike::GenerateFromTrainingSet(const std::string& trainingSet, const std::string& pluginFile,
                                            const std::string& aiFile) {
    DestroyAI();
    const SBikeAIDll* record = m_pApp ? m_pApp->m_BikeAIHelper.FindByFileName(pluginFile) : nullptr;
    if (!record) {
        MessageBoxf("No AI plug-in %s to generate %s from.\n", pluginFile.c_str(), aiFile.c_str());
        return false;
    }
    m_BikeAIDll = *record;
    m_pAI = m_BikeAIDll.m_CreateAI(aiFile.c_str(), 0);
    if (!m_pAI) {
        m_BikeAIDll = SBikeAIDll();
        return false;
    }
    m_szAIFileName = aiFile.substr(0, kMaxName);
    m_BikeAIDll.m_GenerateAIFromTrainingSet(m_pAI, trainingSet.c_str());
    return true;
}

bool CComputerBike::GenerateAIFile(const std::string& trainingSet, const std::string& pluginFile,
                                   const std::string& aiFile, std::size_t minSamples, std::string* error) {
    const auto fail = [error](std::string line) {
        if (error) *error = std::move(line);
        return false;
    };
    if (!m_pApp || !m_Generation.m_szTarget.empty()) return fail("An AI file is being generated already.");
    if (aiFile.empty()) return fail("Type the name of the AI file to generate.");
    const STrainingSetCheck check = CheckTrainingSetForAI(trainingSet, minSamples);
    if (!check.m_Error.empty()) return fail(check.m_Error);
    if (!m_pApp->m_BikeAIHelper.FindByFileName(pluginFile))
        return fail("There is no AI plug-in " + pluginFile + " to generate " + aiFile + " with.");
    // A part file left by an earlier run would read as this one's result.
    const std::string part = aiFile + ".part";
    if (!platform::RemoveFile(part)) return fail(part + " is in the way: " + aiFile + " cannot be made.");
    if (!GenerateFromTrainingSet(trainingSet, pluginFile, part))
        return fail(pluginFile + " cannot make an AI for " + aiFile + ".");
    m_Generation = {aiFile,           part,
                    trainingSet,      pluginFile.substr(pluginFile.find_last_of("/\\") + 1),
                    check.m_nSamples, 0};
    // Behind the plug-in's own jobs: it runs once they are done.
    AddProgressBar(GenerateAIFileJob, this, 1, 1, this, StopGenerateAIFile);
    return true;
}

int CComputerBike::GenerateAIFileJob(void* data, char* text, float* /*progress*/, int steps) {
    return static_cast<CComputerBike*>(data)->StepGeneration(text, steps);
}

void CComputerBike::StopGenerateAIFile(void* data) {
    auto* bike = static_cast<CComputerBike*>(data);
    // The plug-in's jobs for this AI go with it.
    if (bike->m_pApp) RemoveProgressBars(&bike->m_pApp->m_BikeAIHelper);
    bike->EndGeneration(false, "Stopped: " + bike->m_Generation.m_szTarget + " was not written.");
}

int CComputerBike::StepGeneration(char* text, int steps) {
    const SAIFileGeneration& g = m_Generation;
    FormatString(text, kProgressTextBytes, "Generating %s\nfrom %s (%zu samples)\nwith %s: Escape stops it",
                 g.m_szTarget.c_str(), g.m_szTrainingSet.c_str(), g.m_nSamples, g.m_szPlugin.c_str());
    const auto saved = [&g] { return platform::FileExists(g.m_szPart); };
    if (!saved() && m_pAI) {
        const long long count = std::min<long long>(steps, kMaxGenerateUpdates - g.m_nUpdates);
        for (long long i = 0; i < count && m_pAI; ++i)
            UpdateAI();
        m_Generation.m_nUpdates += count;
    }
    if (saved()) {
        // The AI saved what it learnt: it is done with the file.
        DestroyAI();
        if (!platform::RenameFile(g.m_szPart, g.m_szTarget)) {
            EndGeneration(false, g.m_szTarget + " could not be written.");
            return 1;
        }
        char line[1024];
        FormatString(line, sizeof line, "Wrote %s: %s trained it on the %zu samples of %s.",
                     g.m_szTarget.c_str(), g.m_szPlugin.c_str(), g.m_nSamples, g.m_szTrainingSet.c_str());
        EndGeneration(true, line);
        return 1;
    }
    if (m_pAI && g.m_nUpdates < kMaxGenerateUpdates) return 0;
    EndGeneration(false, g.m_szPlugin + " saved no AI from " + g.m_szTrainingSet + ": " + g.m_szTarget +
                             " was not written.");
    return 1;
}

void CComputerBike::EndGeneration(bool written, const std::string& line) {
    DestroyAI();
    if (!written) platform::RemoveFile(m_Generation.m_szPart);
    m_Generation = SAIFileGeneration();
    if (!m_pApp || !m_pApp->GetLua()) return;
    LuaSetGlobalString(m_pApp->GetLua(), line.c_str(), "g_pszAdvancedAIMessage");
    LuaSetGlobalInt(m_pApp->GetLua(), written ? 1 : 0, "g_nAIFileGenerated");
}

void CComputerBike::UpdateAI() {
    if (!m_pAI) return;
    ProfilerStartSlot(kUpdateAISlot);
    m_BikeAIDll.m_UpdateAI(m_pAI);
    ProfilerStopSlot(kUpdateAISlot);
}

void CComputerBike::RenderAI(int drawSensors) {
    if (m_pAI) m_BikeAIDll.m_RenderAI(m_pAI, drawSensors);
}

void CComputerBike::PutWeights(const std::vector<float>& weights, unsigned& index) {
    if (m_pAI) m_BikeAIDll.m_PutWeights(m_pAI, weights, index);
}

void CComputerBike::GetWeights(std::vector<float>& weights) {
    if (m_pAI) m_BikeAIDll.m_GetWeights(m_pAI, weights);
}

void CComputerBike::SetGeneration(int generation) {
    if (m_pAI) m_BikeAIDll.m_SetGeneration(m_pAI, generation);
}

int CComputerBike::GetGeneration() {
    return m_pAI ? m_BikeAIDll.m_GetGeneration(m_pAI) : 0;
}

void CComputerBike::SaveWeights(int unused) {
    if (m_pAI) m_BikeAIDll.m_SaveWeights(m_pAI, unused);
}

int CComputerBike::GetNumberOfWeights() {
    return m_pAI ? m_BikeAIDll.m_GetNumberOfWeights(m_pAI) : 0;
}

int CComputerBike::CanAIBeOptimisedUsingGA() {
    return m_pAI ? m_BikeAIDll.m_CanAIBeOptimisedUsingGA(m_pAI) : 0;
}

float CComputerBike::GetFitness() {
    return m_pAI ? m_BikeAIDll.m_GetFitness(m_pAI) : 0.0f;
}

void CComputerBike::EndEpisode(int episode) {
    if (!m_pAI) return;
    m_nEpisode = episode;
    m_Fitness.push_back(GetFitness());
    m_fEvaluationTimer = Parameter(1);
    m_BikeAIDll.m_NewFitness(m_pAI);
    m_BikeAIDll.m_NewEpisode(m_pAI);
}
