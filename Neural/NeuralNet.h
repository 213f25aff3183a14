// The abstract feed-forward network with its per-input normalizers, and the
// random helpers every weight of the library is drawn with.
#pragma once

#include <string_view>
#include <vector>

// Running minimum/maximum of one network input; maps raw values into
// [-range, range]. 8 bytes, which is also its form in network files.
struct Normalizer {
    Normalizer() = default;
    Normalizer(float min, float max) : m_fMin(min), m_fMax(max) {}

    // With update set, widens the range with the value first. An entry that
    // has seen no spread yet (fresh, or one distinct value) maps to +range.
    float Map(float value, float range, bool update);
    // The inverse of Map; +range while there is no spread.
    float Unmap(float value, float range) const;

    float m_fMin = 1e10f;
    float m_fMax = -1e10f;
};
static_assert(sizeof(Normalizer) == 8, "a normalizer is two floats on disk");

// rand()/32768 - rand()/32768, the first drawn value minus the second: in (-1, 1).
float RandomClamped();
// rand()/32768: in [0, 1).
float RandomFloat();

class CNeuralNet {
public:
    CNeuralNet() = default;
    virtual ~CNeuralNet() = default;

    // Frees what creation built: empties the normalizer table and clears the
    // created flag.
    virtual void Destroy();

    // The flat weight vector: layer by layer, neuron by neuron, weight by
    // weight, then (when asked) min and max of each normalizer entry.
    // GetWeights appends to what the vector already holds.
    virtual void GetWeights(std::vector<float>& weights, bool withNormalizer) const = 0;
    virtual int GetNumberOfWeights(bool withNormalizer) const = 0;
    // Reads from weights[index] on in the same order and advances index past
    // what it read.
    virtual void PutWeights(const std::vector<float>& weights, unsigned& index, bool withNormalizer) = 0;
    // Runs the network forward; returns the number of layers evaluated.
    virtual int Update(std::vector<float>& outputs, const std::vector<float>& inputs) = 0;
    // Saves or loads the network file; 1 done, 0 failed (after a message box).
    virtual int Serialize(std::string_view fileName, bool save, int unused) = 0;
    // One back-propagation step towards the targets; the outputs stored by the
    // last Update with the same inputs are used.
    virtual void Train(const std::vector<float>& targets, const std::vector<float>& inputs, float rate,
                       float momentum, float unused, float errorScale) = 0;

    virtual void SetGeneration(int generation) { m_nGeneration = generation; }
    virtual int GetGeneration() const { return m_nGeneration; }

    // Maps the first min(values, entries) values through their normalizer
    // entries; returns how many were mapped.
    virtual int Normalize(std::vector<float>& values, float range, bool update);
    virtual std::vector<Normalizer> GetNormalizer() const { return m_Normalizer; }
    virtual void SetNormalizer(std::vector<Normalizer> normalizer) { m_Normalizer = std::move(normalizer); }
    // Traces "Normalizer %d (%f %f).\n" per entry, then an empty line.
    virtual void PrintNormalizer() const;
    virtual bool IsCreated() const { return m_bCreated; }

protected:
    CNeuralNet(const CNeuralNet&) = default;
    CNeuralNet& operator=(const CNeuralNet&) = default;

    int m_nGeneration = 0;
    bool m_bCreated = false;
    std::vector<float> m_Inputs;
    std::vector<Normalizer> m_Normalizer;
};
