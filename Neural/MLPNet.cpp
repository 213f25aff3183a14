#include "Neural/MLPNet.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "Neural/AIFileHeader.h"
#include "Neural/diagnostics.h"
#include "platform/core/messages.h"
#include "platform/core/paths.h"
#include "platform/core/unsaved.h"

namespace {

// Running mean of the summed output error, shared by every network of the
// module (only error-scaled training reads and moves it).
float g_fTrainErrorMean = 1.0f;

constexpr char kNetFileTag[4] = {'N', 'N', '!', '\0'};
constexpr int kSourceLine = 474;
constexpr const char* kWrongNetHeader = "This is not a valid NN file (wrong file header)";
constexpr const char* kWrongWeightCount = "Wrong number of weights";

int Refuse(const char* caption, const char* text) {
    platform::ShowMessage(caption, text);
    return 0;
}

std::size_t NonNegative(int count) {
    return static_cast<std::size_t>(std::max(count, 0));
}

// The floats after the weight count; false when one is not a number (NaN or
// infinite), since every one of them is computed with.
bool ReadNumbers(neural::ByteReader& in, std::vector<float>& weights, float* storedValue,
                 std::vector<Normalizer>& entries) {
    for (float& weight : weights)
        if (!in.FiniteFloat(weight)) return false;
    if (storedValue != nullptr && !in.FiniteFloat(*storedValue)) return false;
    for (Normalizer& entry : entries)
        if (!in.FiniteFloat(entry.m_fMin) || !in.FiniteFloat(entry.m_fMax)) return false;
    return true;
}

}  // namespace

float Activation(float x, float A, float B) {
    return A * std::tanh(x / B);
}

float ActivationDerivative(float y, float A, float B) {
    return (A - y * y / A) * (1.0f / B);
}

float GetTrainErrorMean() {
    return g_fTrainErrorMean;
}

SNeuron::SNeuron(int numInputs) : m_nNumInputs(std::max(numInputs, 0)) {
    m_Weights.reserve(NonNegative(m_nNumInputs));
    for (int i = 0; i < m_nNumInputs; ++i)
        m_Weights.push_back(RandomClamped());
    m_PreviousUpdates.assign(m_Weights.size(), 0.0f);
}

SNeuronLayer::SNeuronLayer(int numNeurons, int numInputsPerNeuron) : m_nNumNeurons(std::max(numNeurons, 0)) {
    m_Neurons.reserve(NonNegative(m_nNumNeurons));
    for (int i = 0; i < m_nNumNeurons; ++i)
        m_Neurons.emplace_back(numInputsPerNeuron);
}

int SNeuronLayer::WeightsPerNeuron() const {
    return m_Neurons.empty() ? 0 : static_cast<int>(m_Neurons.front().m_Weights.size());
}

CMLPNet::~CMLPNet() {
    CMLPNet::Destroy();
}

void CMLPNet::Create(int inputs, int outputs, int hidden, int perHidden, float A, float B) {
    m_nNumInputs = inputs;
    m_nNumOutputs = outputs;
    m_nNumHiddenLayers = hidden;
    m_nNeuronsPerHiddenLayer = perHidden;
    m_fA = A;
    m_fB = B;
    m_fStoredValue = 0.0f;
    m_Layers.clear();
    CreateNet();
    m_bLayersCreated = true;
    m_bCreated = true;
}

void CMLPNet::CreateNet() {
    m_Normalizer.resize(NonNegative(m_nNumInputs));
    if (m_nNumHiddenLayers <= 0) {
        m_Layers.emplace_back(m_nNumOutputs, m_nNumInputs);
        return;
    }
    m_Layers.emplace_back(m_nNeuronsPerHiddenLayer, m_nNumInputs);
    for (int i = 1; i < m_nNumHiddenLayers; ++i)
        m_Layers.emplace_back(m_nNeuronsPerHiddenLayer, m_nNeuronsPerHiddenLayer);
    m_Layers.emplace_back(m_nNumOutputs, m_nNeuronsPerHiddenLayer);
}

void CMLPNet::Destroy() {
    if (m_bLayersCreated) {
        m_Layers.clear();
        m_bLayersCreated = false;
    }
    CNeuralNet::Destroy();
}

void CMLPNet::RandomizeWeights() {
    for (SNeuronLayer& layer : m_Layers) {
        for (SNeuron& neuron : layer.m_Neurons) {
            for (std::size_t i = 0; i < neuron.m_Weights.size(); ++i) {
                neuron.m_Weights[i] = RandomClamped();
                neuron.m_PreviousUpdates[i] = 0.0f;
            }
        }
    }
}

void CMLPNet::ClearPreviousUpdates() {
    for (SNeuronLayer& layer : m_Layers)
        for (SNeuron& neuron : layer.m_Neurons)
            std::fill(neuron.m_PreviousUpdates.begin(), neuron.m_PreviousUpdates.end(), 0.0f);
}

void CMLPNet::SetActivation(float A, float B) {
    m_fA = A;
    m_fB = B;
}

int CMLPNet::GetNumberOfWeights(bool withNormalizer) const {
    int count = 0;
    for (const SNeuronLayer& layer : m_Layers)
        count += static_cast<int>(layer.m_Neurons.size()) * layer.WeightsPerNeuron();
    if (withNormalizer) count += 2 * static_cast<int>(m_Normalizer.size());
    return count;
}

void CMLPNet::GetWeights(std::vector<float>& weights, bool withNormalizer) const {
    weights.reserve(weights.size() + NonNegative(GetNumberOfWeights(withNormalizer)));
    for (const SNeuronLayer& layer : m_Layers)
        for (const SNeuron& neuron : layer.m_Neurons)
            weights.insert(weights.end(), neuron.m_Weights.begin(), neuron.m_Weights.end());
    if (!withNormalizer) return;
    for (const Normalizer& entry : m_Normalizer) {
        weights.push_back(entry.m_fMin);
        weights.push_back(entry.m_fMax);
    }
}

void CMLPNet::PutWeights(const std::vector<float>& weights, unsigned& index, bool withNormalizer) {
    const std::size_t needed = NonNegative(GetNumberOfWeights(withNormalizer));
    if (index > weights.size() || weights.size() - index < needed) {
        AssertFailed("weight vector holds fewer values than the network", __FILE__, __LINE__);
        return;
    }
    for (SNeuronLayer& layer : m_Layers)
        for (SNeuron& neuron : layer.m_Neurons)
            for (float& weight : neuron.m_Weights)
                weight = weights[index++];
    if (!withNormalizer) return;
    for (Normalizer& entry : m_Normalizer) {
        entry.m_fMin = weights[index++];
        entry.m_fMax = weights[index++];
    }
}

int CMLPNet::Update(std::vector<float>& outputs, const std::vector<float>& inputs) {
    m_Inputs = inputs;
    outputs.clear();
    if (m_nNumHiddenLayers < 0) return 0;
    int evaluated = 0;
    for (SNeuronLayer& layer : m_Layers) {
        if (evaluated > 0) {
            m_Inputs = outputs;
            outputs.clear();
        }
        const std::size_t count = NonNegative(layer.WeightsPerNeuron());
        if (m_Inputs.size() < count) {
            AssertFailed("input vector shorter than the layer's weights", __FILE__, __LINE__);
            return evaluated;
        }
        for (SNeuron& neuron : layer.m_Neurons) {
            float sum = 0.0f;
            for (std::size_t i = 0; i < count; ++i)
                sum = neuron.m_Weights[i] * m_Inputs[i] + sum;
            neuron.m_fOutput = Activation(sum, m_fA, m_fB);
            outputs.push_back(neuron.m_fOutput);
        }
        ++evaluated;
    }
    return evaluated;
}

void CMLPNet::Train(const std::vector<float>& targets, const std::vector<float>& inputs, float rate,
                    float momentum, float /*unused*/, float errorScale) {
    if (m_Layers.empty()) return;
    std::vector<SNeuron>& outputLayer = m_Layers.back().m_Neurons;
    if (targets.size() < outputLayer.size() ||
        inputs.size() < NonNegative(m_Layers.front().WeightsPerNeuron())) {
        AssertFailed("target or input vector shorter than the network", __FILE__, __LINE__);
        return;
    }

    float scale = 1.0f;
    if (errorScale != 0.0f) {
        float error = 0.0f;
        for (std::size_t i = 0; i < outputLayer.size(); ++i)
            error += std::fabs(targets[i] - outputLayer[i].m_fOutput);
        scale = std::exp(errorScale * error / g_fTrainErrorMean);
        g_fTrainErrorMean = 0.99f * g_fTrainErrorMean + 0.01f * error;
    }

    for (std::size_t i = 0; i < outputLayer.size(); ++i) {
        SNeuron& neuron = outputLayer[i];
        neuron.m_fDelta =
            scale * ActivationDerivative(neuron.m_fOutput, m_fA, m_fB) * (targets[i] - neuron.m_fOutput);
    }
    for (std::size_t l = m_Layers.size() - 1; l-- > 0;) {
        const std::vector<SNeuron>& next = m_Layers[l + 1].m_Neurons;
        std::vector<SNeuron>& neurons = m_Layers[l].m_Neurons;
        for (std::size_t k = 0; k < neurons.size(); ++k) {
            float sum = 0.0f;
            for (const SNeuron& reader : next)
                if (k < reader.m_Weights.size()) sum += reader.m_Weights[k] * reader.m_fDelta;
            neurons[k].m_fDelta = ActivationDerivative(neurons[k].m_fOutput, m_fA, m_fB) * sum;
        }
    }

    for (std::size_t l = 0; l < m_Layers.size(); ++l) {
        for (SNeuron& neuron : m_Layers[l].m_Neurons) {
            for (std::size_t m = 0; m < neuron.m_Weights.size(); ++m) {
                const float x = l == 0 ? inputs[m] : m_Layers[l - 1].m_Neurons[m].m_fOutput;
                const float change = rate * ((1.0f - momentum) * (x * neuron.m_fDelta)) +
                                     momentum * neuron.m_PreviousUpdates[m];
                neuron.m_Weights[m] += change;
                neuron.m_PreviousUpdates[m] = change;
            }
        }
    }
}

int CMLPNet::Serialize(std::string_view fileName, bool save, int /*unused*/) {
    DebugTrace("CMLPNet Serialize\n");
    return save ? Save(fileName) : Load(fileName);
}

int CMLPNet::WriteHeader(neural::ByteWriter& out) {
    WriteAIFileHeader(out, MakeAIFileHeader(kNeuralAIName, kAIFileVersion));
    return 1;
}

int CMLPNet::ReadHeader(neural::ByteReader& in) {
    SAIFileHeader header{};
    if (!ReadAIFileHeader(in, header) || AIFileHeaderName(header) != kNeuralAIName)
        return Refuse(m_Format.m_pszErrorCaption, "This is not a valid MLP file (wrong file header)");
    if (header.m_nAIVersion != kAIFileVersion)
        return Refuse(m_Format.m_pszErrorCaption, "This is not a valid MLP file (wrong AI Version)");
    return 1;
}

int CMLPNet::NumNormalizerPairs() const {
    return std::max(m_nNumInputs, 0);
}

std::size_t CMLPNet::MaxFileSize() const {
    const std::size_t header = (m_Format.m_bAIHeader ? kAIFileHeaderSize : 0) + 4 * sizeof(std::int32_t);
    return header + 4 * NonNegative(GetNumberOfWeights(false)) + 4 + 8 * NonNegative(NumNormalizerPairs());
}

int CMLPNet::Save(std::string_view fileName) {
    std::string bytes;
    neural::ByteWriter out(bytes);
    if (m_Format.m_bAIHeader) WriteHeader(out);
    out.Bytes(kNetFileTag, sizeof kNetFileTag);
    out.UInt32(kNetFileVersion);
    out.Int32(0);
    out.Int32(GetNumberOfWeights(false));
    std::vector<float> weights;
    GetWeights(weights, false);
    for (float weight : weights)
        out.Float(weight);
    out.Float(m_fStoredValue);
    for (std::size_t i = 0; i < NonNegative(NumNormalizerPairs()); ++i) {
        const Normalizer entry = i < m_Normalizer.size() ? m_Normalizer[i] : Normalizer();
        out.Float(entry.m_fMin);
        out.Float(entry.m_fMax);
    }
    const platform::SaveOutcome outcome = platform::SaveNotedFile(fileName, bytes);
    if (outcome.saved) return 1;
    // A file that keeps failing was reported when it first failed; the game
    // lists it at its end.
    if (outcome.newFailure.empty()) return 0;
    char text[1024];
    FormatString(text, sizeof text, "File %s could not be written: %s (%s: %d).\n",
                 std::string(fileName).c_str(), outcome.newFailure.c_str(), m_Format.m_pszSourceName,
                 kSourceLine);
    return Refuse("Error", text);
}

int CMLPNet::Load(std::string_view fileName) {
    // One byte past the largest acceptable file is enough to refuse a longer
    // one, however large it is.
    std::string bytes;
    if (!platform::ReadFileBytes(fileName, bytes, MaxFileSize() + 1)) {
        char text[1024];
        FormatString(text, sizeof text, "File %s not found (%s: %d).\n", std::string(fileName).c_str(),
                     m_Format.m_pszSourceName, kSourceLine);
        return Refuse("Error", text);
    }
    return LoadBytes(bytes, fileName);
}

int CMLPNet::LoadBytes(std::string_view bytes, std::string_view fileName) {
    neural::ByteReader in(bytes);
    if (m_Format.m_bAIHeader && !ReadHeader(in)) return 0;

    char tag[sizeof kNetFileTag] = {};
    std::uint32_t version = 0;
    std::uint32_t reserved = 0;
    std::int32_t count = 0;
    const bool headerRead = in.Bytes(tag, sizeof tag) && std::memcmp(tag, kNetFileTag, sizeof tag) == 0 &&
                            in.UInt32(version) && (version <= 3 || in.UInt32(reserved)) && in.Int32(count);
    if (!headerRead) return Refuse(m_Format.m_pszErrorCaption, kWrongNetHeader);

    const int expected = GetNumberOfWeights(false);
    if (count != expected) {
        DebugTrace("%d %d.\n", count, expected);
        return Refuse("Error", kWrongWeightCount);
    }
    // The rest must be exactly the weights, the stored value and one pair per
    // input as the version allows: a file of another shape with the same
    // weight count is refused rather than loaded mixed up.
    const std::size_t pairs = version >= 3 ? NonNegative(NumNormalizerPairs()) : 0;
    const std::size_t body = 4 * NonNegative(count) + (version >= 2 ? 4 : 0) + 8 * pairs;
    if (in.Remaining() != body) {
        DebugTrace("CMLPNet: %zu bytes after the weight count, %zu expected.\n", in.Remaining(), body);
        return Refuse("Error", kWrongWeightCount);
    }

    std::vector<float> weights(NonNegative(count));
    float storedValue = 0.0f;
    std::vector<Normalizer> entries(pairs);
    if (!ReadNumbers(in, weights, version >= 2 ? &storedValue : nullptr, entries)) {
        char text[1024];
        FormatString(text, sizeof text, "File %s is damaged: it holds a value that is not a number.\n",
                     std::string(fileName).c_str());
        return Refuse("Error", text);
    }

    unsigned index = 0;
    PutWeights(weights, index, false);
    m_fStoredValue = storedValue;
    if (m_Normalizer.size() < entries.size()) m_Normalizer.resize(entries.size());
    std::copy(entries.begin(), entries.end(), m_Normalizer.begin());
    return 1;
}

// Alignment of the first hidden layers of two networks of one shape.

namespace {

bool SameShape(const std::vector<SNeuronLayer>& a, const std::vector<SNeuronLayer>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t l = 0; l < a.size(); ++l) {
        if (a[l].m_Neurons.size() != b[l].m_Neurons.size()) return false;
        if (a[l].WeightsPerNeuron() != b[l].WeightsPerNeuron()) return false;
    }
    return true;
}

float SquaredDistance(const std::vector<float>& a, const std::vector<float>& b) {
    float sum = 0.0f;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    return sum;
}

float BestMatchDistance(const SNeuron& neuron) {
    return neuron.m_Matches.empty() ? HUGE_VALF : neuron.m_Matches.front().first;
}

}  // namespace

void CopyOutgoingWeights(std::vector<SNeuronLayer>& layers) {
    if (layers.size() < 2) return;
    std::vector<SNeuron>& first = layers[0].m_Neurons;
    const std::vector<SNeuron>& second = layers[1].m_Neurons;
    for (std::size_t a = 0; a < first.size(); ++a) {
        first[a].m_OutgoingWeights.clear();
        for (const SNeuron& reader : second)
            first[a].m_OutgoingWeights.push_back(a < reader.m_Weights.size() ? reader.m_Weights[a] : 0.0f);
    }
}

void RestoreOutgoingWeights(std::vector<SNeuronLayer>& layers) {
    if (layers.size() < 2) return;
    const std::vector<SNeuron>& first = layers[0].m_Neurons;
    std::vector<SNeuron>& second = layers[1].m_Neurons;
    for (std::size_t j = 0; j < second.size(); ++j) {
        for (std::size_t a = 0; a < first.size() && a < second[j].m_Weights.size(); ++a)
            if (j < first[a].m_OutgoingWeights.size()) second[j].m_Weights[a] = first[a].m_OutgoingWeights[j];
    }
}

bool SNeuronLess(const SNeuron& a, const SNeuron& b) {
    return BestMatchDistance(a) < BestMatchDistance(b);
}

void AlignHiddenNeurons(std::vector<SNeuronLayer>& net1, std::vector<SNeuronLayer>& net2) {
    if (net1.size() < 2 || !SameShape(net1, net2)) return;
    CopyOutgoingWeights(net1);
    CopyOutgoingWeights(net2);
    std::vector<SNeuron>& first1 = net1[0].m_Neurons;
    std::vector<SNeuron>& first2 = net2[0].m_Neurons;
    for (std::size_t a = 0; a < first1.size(); ++a) {
        SNeuron& neuron = first1[a];
        neuron.m_Matches.clear();
        first2[a].m_bMatched = false;
        for (std::size_t w = 0; w < first2.size(); ++w) {
            const float distance = SquaredDistance(neuron.m_Weights, first2[w].m_Weights) +
                                   SquaredDistance(neuron.m_OutgoingWeights, first2[w].m_OutgoingWeights);
            neuron.m_Matches.emplace_back(distance, static_cast<int>(w));
        }
        std::sort(neuron.m_Matches.begin(), neuron.m_Matches.end());
    }
    std::stable_sort(first1.begin(), first1.end(), SNeuronLess);

    std::vector<SNeuron> aligned;
    aligned.reserve(first2.size());
    for (const SNeuron& neuron : first1) {
        for (const auto& [distance, w] : neuron.m_Matches) {
            SNeuron& candidate = first2[static_cast<std::size_t>(w)];
            if (candidate.m_bMatched) continue;
            candidate.m_bMatched = true;
            aligned.push_back(candidate);
            break;
        }
    }
    first2 = std::move(aligned);
    RestoreOutgoingWeights(net1);
    RestoreOutgoingWeights(net2);
}
