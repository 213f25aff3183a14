// Multilayer perceptron without bias terms: each neuron computes
// y = A * tanh(s / B) of the weighted sum s of its inputs. Created with random
// weights, run forward, trained by back-propagation with momentum, exported
// and imported as a flat weight vector, saved to and loaded from network
// files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Neural/NeuralNet.h"
#include "Neural/bytestream.h"

float Activation(float x, float A, float B);
// The derivative of Activation written in terms of its output y.
float ActivationDerivative(float y, float A, float B);

struct SNeuron {
    // Draws the weights with RandomClamped, input by input.
    explicit SNeuron(int numInputs);

    int m_nNumInputs;
    std::vector<float> m_Weights;
    std::vector<float> m_PreviousUpdates;          // last change per weight (momentum)
    std::vector<float> m_OutgoingWeights;          // scratch of AlignHiddenNeurons
    std::vector<std::pair<float, int>> m_Matches;  // scratch of AlignHiddenNeurons: (distance, index)
    float m_fOutput = -1.0f;
    float m_fDelta = -1.0f;
    bool m_bMatched = false;
};

struct SNeuronLayer {
    // Constructs the neurons one after the other, so random weights are
    // drawn neuron by neuron.
    SNeuronLayer(int numNeurons, int numInputsPerNeuron);

    // Weights of each neuron of the layer; 0 for a layer without neurons.
    int WeightsPerNeuron() const;

    int m_nNumNeurons;
    std::vector<SNeuron> m_Neurons;
};

// How a network's file looks and how its failures are reported. The plug-in's
// file starts with the AI file header; the game's predictor file has none.
struct SNetFileFormat {
    bool m_bAIHeader;
    const char* m_pszErrorCaption;  // caption of the bad-header boxes
    const char* m_pszSourceName;    // named in the file-not-found box
};
inline constexpr SNetFileFormat kPluginNetFile{true, "Error Dll", "..\\Neural\\CMLPNet"};
inline constexpr SNetFileFormat kGameNetFile{false, "Error Exe", ".\\Neural\\CMLPNet"};

inline constexpr char kNeuralAIName[] = "NEURAL!";
inline constexpr std::uint32_t kNetFileVersion = 4;

class CMLPNet : public CNeuralNet {
public:
    explicit CMLPNet(const SNetFileFormat& format = kPluginNetFile) : m_Format(format) {}
    ~CMLPNet() override;
    CMLPNet(const CMLPNet&) = default;
    CMLPNet& operator=(const CMLPNet&) = default;

    void Destroy() override;
    void GetWeights(std::vector<float>& weights, bool withNormalizer) const override;
    int GetNumberOfWeights(bool withNormalizer) const override;
    void PutWeights(const std::vector<float>& weights, unsigned& index, bool withNormalizer) override;
    int Update(std::vector<float>& outputs, const std::vector<float>& inputs) override;
    int Serialize(std::string_view fileName, bool save, int unused) override;
    void Train(const std::vector<float>& targets, const std::vector<float>& inputs, float rate,
               float momentum, float unused, float errorScale) override;

    // The AI file header "NEURAL!" version 3. Reading shows the failure box
    // itself and answers 0 for a short, foreign or wrong-version header.
    virtual int WriteHeader(neural::ByteWriter& out);
    virtual int ReadHeader(neural::ByteReader& in);

    // hidden <= 0: one layer of outputs neurons reading the inputs; otherwise
    // hidden layers of perHidden neurons and then the output layer. Creating
    // a created network rebuilds its layers with the new shape.
    void Create(int inputs, int outputs, int hidden, int perHidden, float A, float B);
    // One normalizer entry per input (existing entries stay) and the layers.
    void CreateNet();
    void RandomizeWeights();
    void ClearPreviousUpdates();
    void SetActivation(float A, float B);

    int GetNumInputs() const { return m_nNumInputs; }
    int GetNumOutputs() const { return m_nNumOutputs; }
    int GetNumHiddenLayers() const { return m_nNumHiddenLayers; }
    int GetNeuronsPerHiddenLayer() const { return m_nNeuronsPerHiddenLayer; }
    float GetA() const { return m_fA; }
    float GetB() const { return m_fB; }
    float GetStoredValue() const { return m_fStoredValue; }
    const SNetFileFormat& GetFileFormat() const { return m_Format; }
    std::vector<SNeuronLayer>& GetLayers() { return m_Layers; }
    const std::vector<SNeuronLayer>& GetLayers() const { return m_Layers; }

private:
    int Save(std::string_view fileName);
    int Load(std::string_view fileName);
    int LoadBytes(std::string_view bytes, std::string_view fileName);
    // Largest file this network can accept; longer files are refused unread.
    std::size_t MaxFileSize() const;
    int NumNormalizerPairs() const;

    SNetFileFormat m_Format;
    bool m_bLayersCreated = false;
    int m_nNumInputs = 0;
    int m_nNumOutputs = 0;
    int m_nNumHiddenLayers = 0;
    int m_nNeuronsPerHiddenLayer = 0;
    float m_fA = 1.0f;
    float m_fB = 1.0f;
    float m_fStoredValue = 0.0f;
    std::vector<SNeuronLayer> m_Layers;
};

// The running mean of the output error used by Train's error scaling; one per
// module, starting at 1.
float GetTrainErrorMean();

// Reorders the first hidden layer of net 2 (and of net 1) so that like neurons
// share positions; both networks compute what they computed before. Acts on
// the first layer and the weights of the second layer that read it; networks
// of different shapes, or with fewer than two layers, are left alone.
void CopyOutgoingWeights(std::vector<SNeuronLayer>& layers);
void RestoreOutgoingWeights(std::vector<SNeuronLayer>& layers);
bool SNeuronLess(const SNeuron& a, const SNeuron& b);
void AlignHiddenNeurons(std::vector<SNeuronLayer>& net1, std::vector<SNeuronLayer>& net2);
