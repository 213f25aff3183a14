#include "Zandrift/bikes/BikeAIHelper.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Neural/AIFileHeader.h"
#include "Neural/diagnostics.h"
#include "Zandrift/app/progress.h"
#include "Zandrift/app/zandrift.h"
#include "platform/core/paths.h"
#include "platform/math/matrix.h"
#include "platform/math/vector.h"

namespace {

math::Vec3 ToVec3(const SAIVector3& v) {
    return {v.x, v.y, v.z};
}

std::string LowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string_view FileNameOf(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Looks one plug-in function up; a missing one is reported with its name.
template <typename F>
void Bind(const platform::DynamicLibrary& library, int index, const std::string& recordName, F& out,
          bool& ok) {
    const char* name = kPluginFunctionNames[index];
    out = library.Function<F>(name);
    if (out) return;
    MessageBoxf("Function %s missing in DLL (%s).\n", name, recordName.c_str());
    ok = false;
}

}  // namespace

CBikeAIHelper::CBikeAIHelper() {
    m_OutputRanges.fill(Normalizer(1e10f, -1e10f));
}

CBikeAIHelper::~CBikeAIHelper() {
    Release();
}

void CBikeAIHelper::Create(CZandrift* app) {
    Release();
    m_pApp = app;
    m_Predictor.Create(kPredictorInputs, kPredictorOutputs, 1, kPredictorHidden, 2.0f, 4.0f);
    LoadPredictor();
    m_bCreated = 1;
    m_BikeAIDll.reserve(10);
    LoadPlugins();
}

void CBikeAIHelper::LoadPredictor() {
    m_bPredictorLoaded = false;
    if (!platform::FileExists(kPredictorFile)) {
        if (platform::FileExists(kPredictorTrainingSet) &&
            GeneratePredictorBrainFromTrainingSet(kPredictorTrainingSet, kPredictorIterations,
                                                  kPredictorLearningRate, kPredictorHorizon))
            return;
        DebugTrace("No motion predictor (%s): bikes are expected where they are.\n", kPredictorFile);
        return;
    }
    m_bPredictorLoaded = m_Predictor.Serialize(kPredictorFile, false, 0) != 0;
    if (!m_bPredictorLoaded) return;
    const platform::FilePtr ranges = platform::OpenFile(kOutputRangeFile, "rb");
    if (!ranges) return;
    std::array<float, 2 * kPredictorOutputs> values{};
    if (std::fread(values.data(), sizeof(float), values.size(), ranges.get()) != values.size()) return;
    for (int i = 0; i < kPredictorOutputs; ++i)
        m_OutputRanges[static_cast<std::size_t>(i)] = Normalizer(values[2 * i], values[2 * i + 1]);
}

void CBikeAIHelper::LoadPlugins() {
    for (const std::string& found : platform::ListDirectory(kPluginPattern)) {
        auto library = std::make_unique<platform::DynamicLibrary>();
        if (!library->Open("ai/" + found)) {
            // Never looked into: a failed load has no symbols of its own.
            MessageBoxf("Cannot load AI plug-in %s:\n%s\n", found.c_str(), library->Error().c_str());
            DebugTrace("Failed to add bikeAIDll %s ().\n", found.c_str());
            continue;
        }
        std::optional<SBikeAIDll> record = LoadPlugin(found, *library);
        if (!record) continue;
        record->m_hDll = library.get();
        m_Libraries.push_back(std::move(library));
        m_BikeAIDll.push_back(*record);
    }
}

std::optional<SBikeAIDll> CBikeAIHelper::LoadPlugin(const std::string& fileName,
                                                    const platform::DynamicLibrary& library) {
    SBikeAIDll r;
    r.m_szName = LowerCase(fileName);
    bool ok = true;
    Bind(library, 0, r.m_szName, r.m_CreateAI, ok);
    Bind(library, 1, r.m_szName, r.m_DestroyAI, ok);
    Bind(library, 2, r.m_szName, r.m_DecisionMaking, ok);
    Bind(library, 3, r.m_szName, r.m_RenderAI, ok);
    Bind(library, 4, r.m_szName, r.m_GenerateAIFromTrainingSet, ok);
    Bind(library, 5, r.m_szName, r.m_UpdateAI, ok);
    Bind(library, 6, r.m_szName, r.m_CanAIBeOptimisedUsingGA, ok);
    Bind(library, 7, r.m_szName, r.m_GetNumberOfWeights, ok);
    Bind(library, 8, r.m_szName, r.m_PutWeights, ok);
    Bind(library, 9, r.m_szName, r.m_GetWeights, ok);
    Bind(library, 10, r.m_szName, r.m_SetGeneration, ok);
    Bind(library, 11, r.m_szName, r.m_GetGeneration, ok);
    Bind(library, 12, r.m_szName, r.m_SaveWeights, ok);
    Bind(library, 13, r.m_szName, r.m_GetFitness, ok);
    Bind(library, 14, r.m_szName, r.m_GetAIName, ok);
    Bind(library, 15, r.m_szName, r.m_GetAIVersion, ok);
    Bind(library, 16, r.m_szName, r.m_GetDebug, ok);
    Bind(library, 17, r.m_szName, r.m_NewEvent, ok);
    Bind(library, 18, r.m_szName, r.m_NewEpisode, ok);
    Bind(library, 19, r.m_szName, r.m_NewFitness, ok);

    const int debugAI = m_pApp ? m_pApp->GetDebugAI() : 0;
    if (ok && r.m_GetDebug() != debugAI) {
        MessageBoxf("RunTimes do not match or corrupted AI DLL\n%s\n(release exe with debug AI DLL).\n",
                    r.m_szName.c_str());
        ok = false;
    }
    const char* aiName = r.m_GetAIName ? r.m_GetAIName() : nullptr;
    if (!ok) {
        DebugTrace("Failed to add bikeAIDll %s (%s).\n", fileName.c_str(), aiName ? aiName : "");
        return std::nullopt;
    }
    DebugTrace("Adding bikeAIDll %s (%s).\n", fileName.c_str(), aiName ? aiName : "");
    return r;
}

void CBikeAIHelper::DestroyLiveAIs() {
    if (!m_pApp) return;
    for (int i = 0; i < m_pApp->m_pComputerBike.GetSize(); ++i) {
        CComputerBike* bike = m_pApp->m_pComputerBike[i];
        if (bike && bike->m_BikeAIDll.m_hDll) bike->DestroyAI();
    }
}

void CBikeAIHelper::Release() {
    if (!m_bCreated) return;
    DestroyLiveAIs();
    RemoveProgressBars(this);
    m_Training = STraining();
    m_Predictor.Destroy();
    m_bPredictorLoaded = false;
    m_BikeAIDll.clear();
    m_Libraries.clear();  // unloads in list order
    m_bCreated = 0;
}

const SBikeAIDll* CBikeAIHelper::FindByAIName(std::string_view aiName) const {
    for (const SBikeAIDll& record : m_BikeAIDll) {
        const char* name = record.m_GetAIName();
        if (name && aiName == name) return &record;
    }
    return nullptr;
}

const SBikeAIDll* CBikeAIHelper::FindByFileName(std::string_view path) const {
    const std::string_view name = FileNameOf(path);
    for (const SBikeAIDll& record : m_BikeAIDll)
        if (record.m_szName == name) return &record;
    return nullptr;
}

namespace {

// An AI object made only to be asked about its file; destroyed on leaving.
struct SQuestionedAI {
    const SBikeAIDll& record;
    AIHandle ai;
    SQuestionedAI(const SBikeAIDll& r, const std::string& aiFile)
        : record(r), ai(r.m_CreateAI(aiFile.c_str(), 1)) {}
    ~SQuestionedAI() {
        if (ai) record.m_DestroyAI(ai);
    }
    SQuestionedAI(const SQuestionedAI&) = delete;
    SQuestionedAI& operator=(const SQuestionedAI&) = delete;
};

// Whether the AI holds weights its file holds, stored one after the other
// as 32-bit floats, as the plug-ins that offer their weights keep them. A
// plug-in that could not read its file starts from fresh weights instead
// (and says why in its own box): those are nowhere in the file.
bool WeightsComeFromFile(const SQuestionedAI& question, std::string_view bytes) {
    static_assert(std::endian::native == std::endian::little, "AI files store little-endian floats");
    std::vector<float> weights;
    question.record.m_GetWeights(question.ai, weights);
    if (weights.empty()) return false;
    const std::string_view stored(reinterpret_cast<const char*>(weights.data()),
                                  weights.size() * sizeof(float));
    return bytes.find(stored) != std::string_view::npos;
}

}  // namespace

std::string CBikeAIHelper::CheckAIFileForGA(const std::string& aiFile) const {
    if (!platform::FileExists(aiFile)) return aiFile + " does not exist.";
    const std::string refused = aiFile + " cannot be optimized: ";
    if (platform::IsDirectory(aiFile)) return refused + "it is a folder, not an AI file.";
    std::string bytes;
    errno = 0;
    if (!platform::ReadFileBytes(aiFile, bytes))
        return refused + "it cannot be read (" + std::strerror(errno) + ").";
    if (bytes.empty()) return refused + "it is empty.";
    neural::ByteReader in(bytes);
    SAIFileHeader header{};
    if (!ReadAIFileHeader(in, header)) return refused + "it is damaged (shorter than an AI file's header).";
    if (header.m_nAIVersion != kAIFileVersion)
        return refused + "it is an AI file of version " + std::to_string(header.m_nAIVersion) +
               ", which the game does not read.";
    const std::string name(AIFileHeaderName(header));
    const SBikeAIDll* record = FindByAIName(name);
    if (!record) return refused + "no AI plug-in reads its AI \"" + name + "\".";
    const SQuestionedAI question(*record, aiFile);
    if (!question.ai) return refused + record->m_szName + " could not make an AI of it.";
    if (!record->m_CanAIBeOptimisedUsingGA(question.ai) || record->m_GetNumberOfWeights(question.ai) <= 0)
        return refused +
               "its plug-in offers no weights (it evolves itself). Choose garace.nn or another network file.";
    if (!WeightsComeFromFile(question, bytes))
        return refused + "it is damaged (" + record->m_szName + " could not read its weights from it).";
    return {};
}

void CBikeAIHelper::BuildPredictorInputs(std::vector<float>& inputs, const math::Matrix& forward,
                                         const SBikeState& state) const {
    const std::optional<math::Matrix> inverse = math::MatrixInverse(forward);
    const math::Matrix toForward = inverse ? *inverse : math::Matrix();
    const math::Vec3 x = math::Vec3TransformNormal(ToVec3(state.m_vXAxis), toForward);
    const math::Vec3 y = math::Vec3TransformNormal(ToVec3(state.m_vYAxis), toForward);
    const math::Vec3 rates = ToVec3(state.m_vAngleRates);
    float ground = 0;
    if (m_pApp) ground = m_pApp->m_DirtBike.GetHeight(forward[3][0], forward[3][1]);
    const float values[kPredictorInputs] = {x.x,
                                            x.y,
                                            x.z,
                                            y.x,
                                            y.y,
                                            y.z,
                                            rates.x,
                                            rates.y,
                                            rates.z,
                                            state.m_vPosition.z - ground,
                                            math::Vec3Length(ToVec3(state.m_vVelocity)),
                                            10.0f};
    inputs.insert(inputs.end(), std::begin(values), std::end(values));
}

std::optional<math::Vec3> CBikeAIHelper::PredictPosition(const math::Matrix& forward,
                                                         const SBikeState& state) {
    if (!m_bPredictorLoaded || !m_Predictor.IsCreated()) return std::nullopt;
    m_Inputs.clear();
    m_Outputs.clear();
    BuildPredictorInputs(m_Inputs, forward, state);
    m_Predictor.Normalize(m_Inputs, kPredictorRange, false);
    m_Predictor.Update(m_Outputs, m_Inputs);
    if (m_Outputs.size() < kPredictorOutputs) return std::nullopt;
    float local[kPredictorOutputs];
    for (int i = 0; i < kPredictorOutputs; ++i) {
        const Normalizer& range = m_OutputRanges[static_cast<std::size_t>(i)];
        const float o = m_Outputs[static_cast<std::size_t>(i)];
        local[i] =
            range.m_fMin < range.m_fMax ? (range.m_fMax - range.m_fMin) * (o + 1) / 2 + range.m_fMin : 1.0f;
    }
    return math::Vec3TransformCoord({local[0], local[1], local[2]}, forward);
}

int CBikeAIHelper::LoadTrack(const std::string& trackFile, int loadGraphics) {
    if (!m_pApp) return 0;
    CDirtBike& track = m_pApp->m_DirtBike;
    if (trackFile.empty()) {
        if (m_szRaceTrack.empty()) return 0;
        const std::string race = std::move(m_szRaceTrack);
        m_szRaceTrack.clear();
        return track.Serialize(race, 0, loadGraphics);
    }
    if (m_szRaceTrack.empty()) m_szRaceTrack = track.m_TrackFileName;
    return track.Serialize(trackFile, 0, loadGraphics);
}

int IsValidNNFile(std::string_view fileName, std::string* name) {
    std::string bytes;
    if (!platform::ReadFileBytes(fileName, bytes, kAIFileHeaderSize)) return 0;
    neural::ByteReader in(bytes);
    SAIFileHeader header{};
    if (!ReadAIFileHeader(in, header)) return 0;
    if (name) *name = std::string(AIFileHeaderName(header));
    return header.m_nAIVersion == kAIFileVersion ? 1 : 0;
}

std::vector<std::string> ListValidAIFiles() {
    std::vector<std::string> files;
    for (const std::string& entry : platform::ListDirectory("ai/*.nn")) {
        const std::string path = "ai/" + LowerCase(entry);
        if (IsValidNNFile(path)) files.push_back(path);
    }
    return files;
}

std::string FindAIFile(int n) {
    const std::vector<std::string> valid = ListValidAIFiles();
    if (valid.empty()) return {};
    return n >= 1 && n <= static_cast<int>(valid.size()) ? valid[static_cast<std::size_t>(n - 1)]
                                                         : valid.front();
}
