// Training the motion predictor from a training set: examples are built
// once, then a progress job runs the training iterations a few at a time
// between frames and saves the network and its output ranges at the end.
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "Neural/diagnostics.h"
#include "Zandrift/app/progress.h"
#include "Zandrift/app/zandrift.h"
#include "Zandrift/bikes/BikeAIHelper.h"
#include "platform/core/messages.h"
#include "platform/core/paths.h"
#include "platform/core/rand.h"
#include "platform/math/matrix.h"
#include "platform/math/vector.h"

namespace {

constexpr int kIterationsPerStep = 100;

math::Vec3 ToVec3(const SAIVector3& v) {
    return {v.x, v.y, v.z};
}

math::Matrix ForwardOf(const SBikeState& state) {
    math::Matrix forward;
    MakeForwardTransform(&forward, ToVec3(state.m_vYAxis), ToVec3(state.m_vVelocity),
                         ToVec3(state.m_vPosition), nullptr);
    return forward;
}

// A formatted box captioned "Warning": the training goes on after it.
__attribute__((format(printf, 1, 2))) void ShowWarning(const char* format, ...) {
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    platform::ShowMessage("Warning", text);
}

}  // namespace

void CBikeAIHelper::LoadSectionTrack(const STrainingSetSection& section) {
    // Loaded as a race loads it, gates, scenery and textures included: the
    // scene shows the track whose samples are being read. A track that does
    // not load has been reported by the loader, and the track still in the
    // scene has nothing to compare with.
    if (!LoadTrack(section.m_TrackName, 1)) return;
    const std::array<std::int32_t, kNumUniqueIDs>& trackIDs = m_pApp->m_DirtBike.m_UniqueIDs;
    for (std::size_t i = 0; i < trackIDs.size(); ++i) {
        const std::int32_t fileID = section.m_UniqueIDs[i];
        if (fileID == trackIDs[i]) continue;
        ShowWarning("GeneratePredictorBrainFromTrainingSet, unique ID's %d do not match (%x %x).\n",
                    static_cast<int>(i), static_cast<unsigned>(fileID), static_cast<unsigned>(trackIDs[i]));
    }
}

CBikeAIHelper::SPredictorRows CBikeAIHelper::BuildPredictorRows(
    const std::vector<STrainingSetSection>& sections, int horizon) {
    SPredictorRows result;
    const float dt = m_pApp ? m_pApp->m_Physic.GetLastStepTime() : CPhysic::kFixedStep;
    const float speed = GetParameter(5) > 0 ? GetParameter(5) : kDefaultReferenceSpeed;
    const float jumpLimit = 4 * speed;
    std::vector<float> inputs;
    for (const STrainingSetSection& section : sections) {
        if (m_pApp) LoadSectionTrack(section);
        const std::vector<SBikeState>& samples = section.m_Samples;
        std::size_t runStart = 0;
        for (std::size_t i = 0; i <= samples.size(); ++i) {
            const bool end = i == samples.size();
            const bool jump =
                !end && i > runStart &&
                math::Vec3Length(ToVec3(samples[i].m_vPosition) - ToVec3(samples[i - 1].m_vPosition)) / dt >
                    jumpLimit;
            if (!end && !jump) continue;
            result.crashes += jump ? 1 : 0;
            // The run [runStart, i): each sample with one `horizon` later.
            for (std::size_t k = runStart; k + static_cast<std::size_t>(horizon) < i; ++k) {
                const SBikeState& now = samples[k];
                const math::Matrix forward = ForwardOf(now);
                inputs.clear();
                BuildPredictorInputs(inputs, forward, now);
                const std::optional<math::Matrix> back = math::MatrixInverse(forward);
                const math::Vec3 later = math::Vec3TransformCoord(
                    ToVec3(samples[k + static_cast<std::size_t>(horizon)].m_vPosition),
                    back ? *back : math::Matrix());
                SPredictorRow row{};
                std::copy(inputs.begin(), inputs.end(), row.begin());
                row[kPredictorInputs] = later.x;
                row[kPredictorInputs + 1] = later.y;
                row[kPredictorInputs + 2] = later.z;
                result.rows.push_back(row);
            }
            runStart = i;
        }
    }
    return result;
}

bool CBikeAIHelper::GeneratePredictorBrainFromTrainingSet(const std::string& trainingSet, int iterations,
                                                          float learningRate, int horizon) {
    std::vector<STrainingSetSection> sections;
    std::string error;
    if (!ReadTrainingSet(trainingSet, sections, &error)) {
        DebugTrace("No motion predictor training: %s: %s\n", trainingSet.c_str(), error.c_str());
        return false;
    }
    SPredictorRows examples = BuildPredictorRows(sections, horizon);
    if (m_pApp) LoadTrack("", 1);  // back to the race's track, which the sections replaced
    DebugTrace("Removed %d crashes.\n", examples.crashes);
    ShowWarning("GeneratePredictorBrainFromTrainingSet, Removed %d crashes.\n", examples.crashes);
    if (examples.rows.empty() || iterations <= 0) {
        DebugTrace("No motion predictor training: %s holds no run longer than %d samples.\n",
                   trainingSet.c_str(), horizon);
        return false;
    }

    // Gather the input and output ranges, then store the rows mapped.
    std::vector<float> inputs(kPredictorInputs);
    for (const SPredictorRow& row : examples.rows) {
        inputs.assign(row.begin(), row.begin() + kPredictorInputs);
        m_Predictor.Normalize(inputs, kPredictorRange, true);
        for (int o = 0; o < kPredictorOutputs; ++o)
            m_OutputRanges[static_cast<std::size_t>(o)].Map(
                row[static_cast<std::size_t>(kPredictorInputs + o)], 1, true);
    }
    for (SPredictorRow& row : examples.rows) {
        inputs.assign(row.begin(), row.begin() + kPredictorInputs);
        m_Predictor.Normalize(inputs, kPredictorRange, false);
        std::copy(inputs.begin(), inputs.end(), row.begin());
        for (int o = 0; o < kPredictorOutputs; ++o) {
            float& target = row[static_cast<std::size_t>(kPredictorInputs + o)];
            target = m_OutputRanges[static_cast<std::size_t>(o)].Map(target, 1, false);
        }
    }
    m_Training.rows = std::move(examples.rows);
    m_Training.iterations = iterations;
    m_Training.iterationsLeft = iterations;
    m_Training.learningRate = learningRate;
    AddProgressBar(TrainingJob, this, 1, 1, this);
    return true;
}

int CBikeAIHelper::TrainingJob(void* data, char* text, float* progress, int steps) {
    auto* self = static_cast<CBikeAIHelper*>(data);
    STraining& t = self->m_Training;
    const auto n = static_cast<unsigned>(t.rows.size());
    std::vector<float> inputs(kPredictorInputs), targets(kPredictorOutputs), outputs;
    for (int i = 0; i < steps * kIterationsPerStep && t.iterationsLeft > 0; ++i, --t.iterationsLeft) {
        const unsigned draw =
            static_cast<unsigned>(platform::rand()) * 32768u + static_cast<unsigned>(platform::rand());
        const SPredictorRow& row = t.rows[draw % n];
        inputs.assign(row.begin(), row.begin() + kPredictorInputs);
        targets.assign(row.begin() + kPredictorInputs, row.end());
        self->m_Predictor.Update(outputs, inputs);
        self->m_Predictor.Train(targets, inputs, t.learningRate, 0, 0, 0);
    }
    const float done = 1.0f - static_cast<float>(t.iterationsLeft) / static_cast<float>(t.iterations);
    if (progress) *progress = done;
    if (text)
        std::snprintf(text, kProgressTextBytes, "Training the motion predictor (%d%%).",
                      static_cast<int>(done * 100));
    if (t.iterationsLeft > 0) return 0;
    self->SavePredictor();
    t = STraining();
    return 1;
}

void CBikeAIHelper::SavePredictor() {
    platform::MakeDirectories("ai/predictor");
    m_Predictor.Serialize(kPredictorFile, true, 0);
    std::string bytes;
    for (const Normalizer& range : m_OutputRanges) {
        bytes.append(reinterpret_cast<const char*>(&range.m_fMin), sizeof(float));
        bytes.append(reinterpret_cast<const char*>(&range.m_fMax), sizeof(float));
    }
    platform::WriteFileAtomic(kOutputRangeFile, bytes);
    m_bPredictorLoaded = true;
}
