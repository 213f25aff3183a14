// Learning from a recorded training set: reading the file, the progress job
// that computes every sample's inputs and gathers their ranges, and the
// back-propagation iterations run from UpdateAI.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

#include "Neural/Neural.h"
#include "Neural/bytestream.h"
#include "Neural/diagnostics.h"
#include "platform/core/messages.h"
#include "platform/core/paths.h"
#include "platform/core/rand.h"

STrainingSet g_TrainingSet;

namespace {

constexpr std::size_t kSampleSize = sizeof(SBikeState);
constexpr std::size_t kMaxTrackName = 259;

std::vector<Normalizer> FreshStatistics() {
    return std::vector<Normalizer>(static_cast<std::size_t>(std::max(g_NeuralParameters.m_nNumInputs, 0)));
}

// A header chunk after its tag: the name bytes (with their zero), an int32
// that is not used and ten track identifiers. False when the file ends first.
bool ReadHeaderChunk(neural::ByteReader& in, std::int32_t nameBytes, STrainingSample& entry) {
    // The length comes from the file: never allocate more than it holds.
    if (static_cast<std::size_t>(nameBytes) > in.Remaining()) return false;
    std::string name(static_cast<std::size_t>(nameBytes), '\0');
    std::int32_t unused = 0;
    if (!in.Bytes(name.data(), name.size()) || !in.Int32(unused)) return false;
    for (std::int32_t& id : entry.m_UniqueIDs)
        if (!in.Int32(id)) return false;
    name.resize(std::min(::strnlen(name.c_str(), name.size()), kMaxTrackName));
    entry.m_TrackName = name;
    entry.m_nNumSamples = 0;
    return true;
}

// Bytes 4 to 96 of a sample are its 23 floats (position, axes, velocity,
// angles and rates, controls, reserved); all are computed with.
bool FloatsAreNumbers(const unsigned char (&raw)[kSampleSize]) {
    for (std::size_t at = offsetof(SBikeState, m_vPosition); at < offsetof(SBikeState, m_Reserved); at += 4) {
        float value = 0.0f;
        std::memcpy(&value, raw + at, sizeof value);
        if (!std::isfinite(value)) return false;
    }
    return true;
}

// Why the file is cut short: the chunk that starts at byte `start` (its
// `part`) runs past the end of the file.
std::string CutAt(std::size_t start, const char* part) {
    return "is cut off: the file ends inside the " + std::string(part) + " at byte " + std::to_string(start);
}

// Parses a whole training set into the shared state, chunk by chunk up to
// the end of the file. The reason it cannot be used, or empty: a chunk cut
// off by the end of the file (a recording that stopped half-way through a
// write, a file cut short when copied) or a sample holding a float that is
// not a number. Either means the file is not what was recorded, so none of
// it is used. Every sample chunk takes 104 bytes, so no more samples are
// reserved than the file could hold.
std::string ParseTrainingSet(std::string_view bytes) {
    STrainingSet& set = g_TrainingSet;
    set.m_Entries.clear();
    set.m_Samples.clear();
    set.m_Samples.reserve(bytes.size() / (4 + kSampleSize));
    neural::ByteReader in(bytes);
    STrainingSample current;
    while (in.Remaining() > 0) {
        const std::size_t start = in.Position();
        std::int32_t tag = 0;
        if (!in.Int32(tag)) return CutAt(start, "chunk tag");
        if (tag > 0) {
            if (current.m_nNumSamples > 0) set.m_Entries.push_back(current);
            if (!ReadHeaderChunk(in, tag, current)) return CutAt(start, "header");
            continue;
        }
        SBikeState sample{};
        unsigned char raw[kSampleSize];
        if (!in.Bytes(raw, sizeof raw)) return CutAt(start, "sample");
        if (!FloatsAreNumbers(raw)) return "is damaged: a sample holds a value that is not a number";
        std::memcpy(&sample, raw, sizeof sample);
        set.m_Samples.push_back(sample);
        ++current.m_nNumSamples;
    }
    if (current.m_nNumSamples > 0) set.m_Entries.push_back(current);
    set.m_Inputs.assign(set.m_Samples.size(), {});
    set.m_Statistics = FreshStatistics();
    if (set.Total() == 0) return "holds no samples";
    return "";
}

bool TrainingInProgress() {
    if (g_TrainingSet.m_nPendingJobs > 0) return true;
    return std::any_of(g_LiveAIs.begin(), g_LiveAIs.end(),
                       [](const SNeural* ai) { return ai->m_bTraining || ai->m_nQueuedJobs > 0; });
}

// Reads the training set into the shared state. When it cannot be used, a
// box names the file and says why (it cannot be opened or read, it is cut
// off or damaged, it holds no samples), and nothing of it is kept.
bool LoadTrainingSet(const std::string& fileName) {
    if (TrainingInProgress()) {
        platform::ShowMessage(
            "Error Dll", "Another Training Set is in use; wait until the running training has finished.");
        return false;
    }
    std::string bytes;
    errno = 0;
    if (!platform::ReadFileBytes(fileName, bytes)) {
        const std::string reason = errno != 0 ? std::strerror(errno) : "it cannot be read";
        FreeTrainingSet();
        platform::ShowMessage("Error Dll",
                              "Could not open Training Set file " + fileName + ": " + reason + ".");
        return false;
    }
    if (const std::string problem = ParseTrainingSet(bytes); !problem.empty()) {
        FreeTrainingSet();
        platform::ShowMessage("Error Dll", "The Training Set file " + fileName + " " + problem + ".");
        return false;
    }
    g_TrainingSet.m_FileName = fileName;
    return true;
}

// The entry holding sample index, and whether the sample is its first.
const STrainingSample* EntryOf(int index, bool* first) {
    int start = 0;
    for (const STrainingSample& entry : g_TrainingSet.m_Entries) {
        if (index < start + entry.m_nNumSamples) {
            if (first != nullptr) *first = index == start;
            return &entry;
        }
        start += entry.m_nNumSamples;
    }
    return nullptr;
}

void LoadEntryTrack(const STrainingSample& entry) {
    g_Host.TrackCreate(entry.m_TrackName.c_str(), 0);
    for (int i = 0; i < 10; ++i) {
        const int trackID = g_Host.TrackGetUniqueID(i);
        const std::int32_t fileID = entry.m_UniqueIDs[static_cast<std::size_t>(i)];
        if (trackID == fileID) continue;
        char text[256];
        FormatString(text, sizeof text, "GenerateNNFromTrainingSet, unique ID's %d do not match (%x %x).\n",
                     i, static_cast<unsigned>(fileID), static_cast<unsigned>(trackID));
        platform::ShowMessage("Warning", text);
    }
}

}  // namespace

void FreeTrainingSet() {
    g_TrainingSet = STrainingSet{};
}

int RandomSampleIndex(int count) {
    const long long draw = (static_cast<long long>(platform::rand()) << 15) + platform::rand();
    return count > 0 ? static_cast<int>(draw % count) : 0;
}

bool SNeural::ReadTrainingSetAndQueue(const char* fileName) {
    const std::string name = std::string(fileName != nullptr ? fileName : "").substr(0, 259);
    if (name != g_TrainingSet.m_FileName || g_TrainingSet.Total() == 0) {
        if (!LoadTrainingSet(name)) return false;
    }
    m_nTrainingSetPosition = 0;
    g_TrainingSet.m_Statistics = FreshStatistics();
    g_Host.AddProgressBar(GenerateNNFromTrainingSet, this, std::max(1, g_TrainingSet.Total() / 1000), 1);
    ++m_nQueuedJobs;
    ++m_nQueuedInputJobs;
    ++g_TrainingSet.m_nPendingJobs;
    return true;
}

void SNeural::GenerateAIFromTrainingSet(const char* fileName) {
    ReadTrainingSetAndQueue(fileName);
}

int SNeural::GenerateNNFromTrainingSet(void* data, char* text, float* progress, int steps) {
    SNeural* ai = FindJobOwner(data);
    STrainingSet& set = g_TrainingSet;
    if (ai == nullptr || set.Total() == 0) {
        if (text != nullptr) text[0] = '\0';
        return 1;
    }
    const int total = set.Total();
    const int begin = std::clamp(ai->m_nTrainingSetPosition, 0, total);
    const int end = std::min(begin + std::max(steps, 1), total);
    if (progress != nullptr) *progress = static_cast<float>(begin) / static_cast<float>(total);
    const STrainingSample* shown = EntryOf(std::min(begin, total - 1), nullptr);
    if (text != nullptr)
        FormatString(text, kProgressTextSize, "Processing Training Set...\n%s",
                     shown != nullptr ? shown->m_TrackName.c_str() : "");

    std::vector<float> copy;
    for (int i = begin; i < end; ++i) {
        bool first = false;
        const STrainingSample* entry = EntryOf(i, &first);
        if (entry != nullptr && first) LoadEntryTrack(*entry);
        const SBikeState& sample = set.m_Samples[static_cast<std::size_t>(i)];
        SAIMatrix forward;
        g_Host.GetForwardTransform(&forward, &sample.m_vYAxis, &sample.m_vVelocity, &sample.m_vPosition);
        std::vector<float>& inputs = set.m_Inputs[static_cast<std::size_t>(i)];
        inputs.clear();
        ai->ComputeInputs(inputs, ToMatrix(forward), sample, false);
        copy = inputs;
        NormalizeInputs(set.m_Statistics, copy, true);
    }
    ai->m_nTrainingSetPosition = end;
    if (end < total) return 0;

    if (text != nullptr) text[0] = '\0';
    --ai->m_nQueuedJobs;
    --ai->m_nQueuedInputJobs;
    set.m_nPendingJobs = std::max(0, set.m_nPendingJobs - 1);
    if (set.m_nPendingJobs == 0) g_Host.TrackCreate("", 1);
    ai->m_bTraining = 1;
    ai->m_nIterationsDone = 0;
    ai->m_pNet->SetNormalizer(set.m_Statistics);
    DebugTrace("normalizer:\n");
    ai->m_pNet->PrintNormalizer();
    ai->m_nTrainingSetPosition = 0;
    set.m_Statistics = FreshStatistics();
    return 1;
}

void SNeural::UpdateAI() {
    if (!m_bTraining) return;
    const STrainingParameters& t = g_TrainingParameters;
    const int total = g_TrainingSet.Total();
    if (total == 0 || t.m_nIterations <= 0) {
        m_bTraining = 0;
        return;
    }
    const float k = std::log(t.m_fRateEnd / t.m_fRateStart);
    std::vector<float> inputs;
    for (int i = m_nIterationsDone; i < m_nIterationsDone + t.m_nIterationsPerCall; ++i) {
        const float rate =
            t.m_fRateStart * std::exp(static_cast<float>(i) * k / static_cast<float>(t.m_nIterations));
        const int sample = RandomSampleIndex(total);
        inputs = g_TrainingSet.m_Inputs[static_cast<std::size_t>(sample)];
        m_pNet->Normalize(inputs, g_NeuralParameters.m_fR, false);
        ComputeTargets(m_Targets, g_TrainingSet.m_Samples[static_cast<std::size_t>(sample)]);
        m_pNet->Update(m_Outputs, inputs);
        m_pNet->Train(m_Targets, inputs, rate, 0.0f, 0.0f, 0.0f);
    }
    m_nIterationsDone += t.m_nIterationsPerCall;
    if (m_nIterationsDone < t.m_nIterations) return;
    SaveWeights(0);
    m_bTraining = 0;
}
