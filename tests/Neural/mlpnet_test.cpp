#include "Neural/MLPNet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Neural/diagnostics.h"
#include "platform/core/messages.h"
#include "platform/core/rand.h"

namespace {

int g_fatalCount = 0;
void CountFatal(const char*) {
    ++g_fatalCount;
}

// Catches broken-precondition reports instead of ending the test program.
class PreconditionTest : public testing::Test {
protected:
    void SetUp() override {
        g_fatalCount = 0;
        SetFatalHandler(CountFatal);
    }
    void TearDown() override { SetFatalHandler(nullptr); }
    platform::MessageRecorder recorder;
};

std::vector<float> Weights(const CMLPNet& net, bool withNormalizer = false) {
    std::vector<float> weights;
    net.GetWeights(weights, withNormalizer);
    return weights;
}

void Put(CMLPNet& net, const std::vector<float>& weights, bool withNormalizer = false) {
    unsigned index = 0;
    net.PutWeights(weights, index, withNormalizer);
    ASSERT_EQ(index, weights.size());
}

float HalfSquaredError(CMLPNet& net, const std::vector<float>& inputs, const std::vector<float>& targets) {
    std::vector<float> outputs;
    net.Update(outputs, inputs);
    double error = 0.0;
    for (std::size_t i = 0; i < targets.size(); ++i)
        error += 0.5 * (targets[i] - outputs[i]) * (targets[i] - outputs[i]);
    return static_cast<float>(error);
}

std::vector<float> Difference(const std::vector<float>& after, const std::vector<float>& before) {
    std::vector<float> change(after.size());
    for (std::size_t i = 0; i < after.size(); ++i)
        change[i] = after[i] - before[i];
    return change;
}

TEST(RandomHelpers, FollowTheRuntimeGeneratorInDrawOrder) {
    platform::srand(1);
    const int first = platform::rand();
    const int second = platform::rand();
    const int third = platform::rand();
    platform::srand(1);
    EXPECT_FLOAT_EQ(RandomClamped(), first / 32768.0f - second / 32768.0f);
    EXPECT_FLOAT_EQ(RandomFloat(), third / 32768.0f);
    for (int i = 0; i < 1000; ++i) {
        const float clamped = RandomClamped();
        EXPECT_GT(clamped, -1.0f);
        EXPECT_LT(clamped, 1.0f);
    }
}

struct ShapeCase {
    int inputs, outputs, hidden, perHidden;
    std::vector<int> neurons;  // per layer
    std::vector<int> weightsPerNeuron;
    int weights;
    int layersEvaluated;
};

TEST(MLPNetShape, LayersWeightCountsAndEvaluatedLayers) {
    const ShapeCase cases[] = {
        {12, 2, 0, 0, {2}, {12}, 24, 1},
        {3, 1, 2, 4, {4, 4, 1}, {3, 4, 4}, 32, 3},
        {2, 3, -1, 5, {3}, {2}, 6, 0},       // built, but never evaluated
        {2, 2, 1, 0, {0, 2}, {0, 0}, 0, 2},  // an empty hidden layer feeds zeros
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.inputs << "-" << c.hidden << "x" << c.perHidden << "-" << c.outputs);
        CMLPNet net;
        net.Create(c.inputs, c.outputs, c.hidden, c.perHidden, 1.5f, 2.0f);
        ASSERT_EQ(net.GetLayers().size(), c.neurons.size());
        for (std::size_t l = 0; l < c.neurons.size(); ++l) {
            EXPECT_EQ(static_cast<int>(net.GetLayers()[l].m_Neurons.size()), c.neurons[l]);
            EXPECT_EQ(net.GetLayers()[l].WeightsPerNeuron(), c.weightsPerNeuron[l]);
        }
        EXPECT_EQ(net.GetNumberOfWeights(false), c.weights);
        EXPECT_EQ(net.GetNumberOfWeights(true), c.weights + 2 * c.inputs);
        EXPECT_TRUE(net.IsCreated());

        std::vector<float> outputs{42.0f};
        EXPECT_EQ(net.Update(outputs, std::vector<float>(c.inputs, 0.5f)), c.layersEvaluated);
        EXPECT_EQ(outputs.size(), c.layersEvaluated ? static_cast<std::size_t>(c.outputs) : 0u);
    }
}

TEST(MLPNetShape, WeightsAreDrawnNeuronByNeuronInWeightOrder) {
    platform::srand(77);
    CMLPNet net;
    net.Create(3, 2, 1, 4, 1.0f, 1.0f);
    platform::srand(77);
    std::vector<float> expected;
    for (int i = 0; i < net.GetNumberOfWeights(false); ++i)
        expected.push_back(RandomClamped());
    EXPECT_EQ(Weights(net), expected);

    platform::srand(78);
    net.RandomizeWeights();
    platform::srand(78);
    for (float& weight : expected)
        weight = RandomClamped();
    EXPECT_EQ(Weights(net), expected);
}

TEST(MLPNetShape, CreatingAgainRebuildsAndDestroyEmpties) {
    CMLPNet net;
    net.Create(3, 1, 2, 4, 1.0f, 1.0f);
    net.Create(2, 2, 0, 0, 1.0f, 1.0f);
    EXPECT_EQ(net.GetLayers().size(), 1u);
    EXPECT_EQ(net.GetNumberOfWeights(true), 4 + 4);
    std::vector<float> outputs;
    EXPECT_EQ(net.Update(outputs, {1.0f, 1.0f}), 1);
    EXPECT_EQ(outputs.size(), 2u);

    net.Destroy();
    EXPECT_FALSE(net.IsCreated());
    EXPECT_EQ(net.GetNumberOfWeights(true), 0);
    EXPECT_TRUE(net.GetNormalizer().empty());
}

// 2-2-2 network with A = 2, B = 4 and inputs (1, 0.5):
// hidden: s0 = 0.5*1 - 1*0.5 = 0 -> 0;  s1 = 1*1 + 2*0.5 = 2 -> 2 tanh(0.5)
// output: o0 = 2 tanh((0.3*h0 + 0.5*h1) / 4);  o1 = 2 tanh((-h0 + h1) / 4)
TEST(MLPNetForward, MatchesHandComputedNetwork) {
    CMLPNet net;
    net.Create(2, 2, 1, 2, 2.0f, 4.0f);
    Put(net, {0.5f, -1.0f, 1.0f, 2.0f, 0.3f, 0.5f, -1.0f, 1.0f});
    std::vector<float> outputs;
    EXPECT_EQ(net.Update(outputs, {1.0f, 0.5f}), 2);
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_NEAR(outputs[0], 0.23003605642984476, 1e-6);
    EXPECT_NEAR(outputs[1], 0.4540652174349086, 1e-6);
    EXPECT_NEAR(net.GetLayers()[0].m_Neurons[1].m_fOutput, 0.9242343145200195, 1e-6);
}

class MLPNetTraining : public testing::Test {
protected:
    void SetUp() override {
        platform::srand(2024);
        net.Create(3, 2, 1, 4, 1.5f, 2.0f);
    }
    // One training step with rate 1 from the net's current state; the weight
    // changes it made.
    std::vector<float> Step(CMLPNet& trained, float momentum, float errorScale = 0.0f) {
        const std::vector<float> before = Weights(trained);
        std::vector<float> outputs;
        trained.Update(outputs, inputs);
        trained.Train(targets, inputs, 1.0f, momentum, 0.0f, errorScale);
        return Difference(Weights(trained), before);
    }
    CMLPNet net;
    const std::vector<float> inputs{0.7f, -0.4f, 1.0f};
    const std::vector<float> targets{0.9f, -0.6f};
};

TEST_F(MLPNetTraining, OneStepWithoutMomentumDescendsTheSquaredErrorGradient) {
    CMLPNet trained = net;
    const std::vector<float> change = Step(trained, 0.0f);
    const std::vector<float> weights = Weights(net);
    const float eps = 1e-2f;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        CMLPNet probe = net;
        std::vector<float> shifted = weights;
        shifted[i] = weights[i] + eps;
        Put(probe, shifted);
        const float up = HalfSquaredError(probe, inputs, targets);
        shifted[i] = weights[i] - eps;
        Put(probe, shifted);
        const float down = HalfSquaredError(probe, inputs, targets);
        EXPECT_NEAR(change[i], -(up - down) / (2 * eps), 2e-4) << "weight " << i;
    }
}

TEST_F(MLPNetTraining, MomentumBlendsThePreviousChange) {
    const float momentum = 0.25f;
    CMLPNet plain = net;
    CMLPNet blended = net;
    const std::vector<float> plainFirst = Step(plain, 0.0f);
    const std::vector<float> blendedFirst = Step(blended, momentum);
    for (std::size_t i = 0; i < plainFirst.size(); ++i)
        EXPECT_NEAR(blendedFirst[i], (1 - momentum) * plainFirst[i], 1e-6);

    CMLPNet withoutMomentum = blended;
    const std::vector<float> gradientStep = Step(withoutMomentum, 0.0f);
    const std::vector<float> blendedSecond = Step(blended, momentum);
    for (std::size_t i = 0; i < plainFirst.size(); ++i)
        EXPECT_NEAR(blendedSecond[i], (1 - momentum) * gradientStep[i] + momentum * blendedFirst[i], 1e-6);
}

TEST_F(MLPNetTraining, ErrorScalingMultipliesTheOutputDeltasAndMovesTheRunningMean) {
    CMLPNet plain = net;
    const float meanBefore = GetTrainErrorMean();
    const std::vector<float> plainChange = Step(plain, 0.0f);
    EXPECT_EQ(GetTrainErrorMean(), meanBefore);

    std::vector<float> outputs;
    CMLPNet scaled = net;
    scaled.Update(outputs, inputs);
    const float error = std::fabs(targets[0] - outputs[0]) + std::fabs(targets[1] - outputs[1]);
    const std::vector<float> scaledChange = Step(scaled, 0.0f, 0.5f);
    EXPECT_NEAR(GetTrainErrorMean(), 0.99f * meanBefore + 0.01f * error, 1e-6);

    // Output-layer weights come after the 3 x 4 first-layer weights.
    const float factor = std::exp(0.5f * error / meanBefore);
    for (std::size_t i = 12; i < plainChange.size(); ++i)
        EXPECT_NEAR(scaledChange[i], factor * plainChange[i], 1e-6) << "weight " << i;
}

TEST(MLPNetLearning, LearnsXorFromRandomSamples) {
    platform::srand(12345);
    CMLPNet net;
    net.Create(3, 1, 1, 12, 1.5f, 2.0f);
    std::vector<float> outputs;
    for (int step = 0; step < 100000; ++step) {
        const int a = platform::rand() & 1;
        const int b = platform::rand() & 1;
        const std::vector<float> inputs{static_cast<float>(a), static_cast<float>(b), 1.0f};
        net.Update(outputs, inputs);
        net.Train({static_cast<float>(a ^ b)}, inputs, 0.5f, 0.0f, 0.0f, 0.0f);
    }
    for (int a = 0; a < 2; ++a) {
        for (int b = 0; b < 2; ++b) {
            net.Update(outputs, {static_cast<float>(a), static_cast<float>(b), 1.0f});
            EXPECT_NEAR(outputs[0], a ^ b, 0.1) << a << " XOR " << b;
        }
    }
}

TEST_F(PreconditionTest, ShortVectorsAreRefusedWithoutTouchingTheNetwork) {
    CMLPNet net;
    net.Create(3, 2, 1, 4, 1.0f, 1.0f);
    const std::vector<float> before = Weights(net, true);

    std::vector<float> shortWeights(before.size() - 1, 0.0f);
    unsigned index = 0;
    net.PutWeights(shortWeights, index, true);
    EXPECT_EQ(index, 0u);
    index = 5;  // enough values in total, but not from this index on
    net.PutWeights(std::vector<float>(before.size() + 4, 0.0f), index, true);
    EXPECT_EQ(index, 5u);
    index = 1000;
    net.PutWeights(shortWeights, index, false);

    std::vector<float> outputs;
    EXPECT_EQ(net.Update(outputs, {1.0f, 2.0f}), 0);
    net.Train({1.0f}, {1.0f, 2.0f, 3.0f}, 0.5f, 0.0f, 0.0f, 0.0f);
    net.Train({1.0f, 1.0f}, {1.0f}, 0.5f, 0.0f, 0.0f, 0.0f);

    EXPECT_EQ(g_fatalCount, 6);
    EXPECT_EQ(Weights(net, true), before);
}

TEST(MLPNetWeights, FlatVectorAppendsAdvancesAndCarriesTheNormalizer) {
    platform::srand(5);
    CMLPNet first, second;
    first.Create(2, 1, 1, 3, 1.0f, 1.0f);
    second.Create(3, 2, 0, 0, 1.0f, 1.0f);
    first.SetNormalizer({{-1.0f, 1.0f}, {0.0f, 10.0f}});
    second.SetNormalizer({{1.0f, 2.0f}, {3.0f, 4.0f}, {5.0f, 6.0f}});

    std::vector<float> all{99.0f};
    first.GetWeights(all, true);
    second.GetWeights(all, true);
    ASSERT_EQ(all.size(), 1u + 9 + 4 + 6 + 6);
    EXPECT_EQ(all[0], 99.0f);
    EXPECT_EQ(std::vector<float>(all.begin() + 10, all.begin() + 14), (std::vector<float>{-1, 1, 0, 10}));

    CMLPNet firstCopy, secondCopy;
    firstCopy.Create(2, 1, 1, 3, 1.0f, 1.0f);
    secondCopy.Create(3, 2, 0, 0, 1.0f, 1.0f);
    unsigned index = 1;
    firstCopy.PutWeights(all, index, true);
    EXPECT_EQ(index, 14u);
    secondCopy.PutWeights(all, index, true);
    EXPECT_EQ(index, all.size());
    EXPECT_EQ(Weights(firstCopy, true), Weights(first, true));
    EXPECT_EQ(Weights(secondCopy, true), Weights(second, true));
}

TEST(Normalizer, MapsRunningRangeIntoPlusMinusRange) {
    struct Case {
        std::vector<float> seen;  // values that widen the range first
        float value, range, expected;
    };
    const Case cases[] = {
        {{}, 123.0f, 10.0f, 10.0f},  // fresh entry: no spread yet
        {{4.0f}, 4.0f, 1.0f, 1.0f},  // one distinct value: still none
        {{0.0f, 10.0f}, 5.0f, 1.0f, 0.0f},
        {{0.0f, 10.0f}, 10.0f, 2.0f, 2.0f},
        {{0.0f, 10.0f}, 0.0f, 2.0f, -2.0f},
        {{-2.0f, 2.0f}, 4.0f, 1.0f, 2.0f},  // outside the seen range is not clamped
    };
    for (const Case& c : cases) {
        Normalizer entry;
        for (float v : c.seen)
            entry.Map(v, c.range, true);
        EXPECT_FLOAT_EQ(entry.Map(c.value, c.range, false), c.expected);
        if (c.seen.size() > 1) {
            EXPECT_FLOAT_EQ(entry.Unmap(c.expected, c.range), c.value);
        }
    }
}

TEST(Normalizer, NetworkMapsOnlyAsManyValuesAsItHasEntries) {
    CMLPNet net;
    net.Create(2, 1, 0, 0, 1.0f, 1.0f);
    std::vector<float> low{0.0f, -5.0f, 7.0f};
    std::vector<float> high{10.0f, 5.0f};
    EXPECT_EQ(net.Normalize(low, 1.0f, true), 2);
    EXPECT_EQ(low, (std::vector<float>{1.0f, 1.0f, 7.0f}));  // no spread yet, third untouched
    EXPECT_EQ(net.Normalize(high, 1.0f, true), 2);
    EXPECT_EQ(high, (std::vector<float>{1.0f, 1.0f}));
    std::vector<float> single{5.0f};
    EXPECT_EQ(net.Normalize(single, 1.0f, false), 1);
    EXPECT_FLOAT_EQ(single[0], 0.0f);
    const std::vector<Normalizer> table = net.GetNormalizer();
    EXPECT_EQ(table[0].m_fMin, 0.0f);
    EXPECT_EQ(table[0].m_fMax, 10.0f);
    EXPECT_EQ(table[1].m_fMin, -5.0f);
    EXPECT_EQ(table[1].m_fMax, 5.0f);
}

TEST(AlignHiddenNeurons, PutsLikeNeuronsAtLikePositionsWithoutChangingWhatNetsCompute) {
    platform::srand(9);
    CMLPNet net1;
    net1.Create(3, 2, 1, 4, 1.5f, 2.0f);
    // net2: net1 with its hidden neurons in another order and slightly moved.
    CMLPNet net2 = net1;
    std::vector<SNeuronLayer>& layers2 = net2.GetLayers();
    const int order[] = {2, 0, 3, 1};
    for (int a = 0; a < 4; ++a) {
        layers2[0].m_Neurons[a] = net1.GetLayers()[0].m_Neurons[order[a]];
        for (float& w : layers2[0].m_Neurons[a].m_Weights)
            w += 0.01f;
        for (int j = 0; j < 2; ++j)
            layers2[1].m_Neurons[j].m_Weights[a] = net1.GetLayers()[1].m_Neurons[j].m_Weights[order[a]];
    }
    const std::vector<float> inputs{0.3f, -0.8f, 1.0f};
    std::vector<float> before1, before2, after1, after2;
    net1.Update(before1, inputs);
    net2.Update(before2, inputs);

    AlignHiddenNeurons(net1.GetLayers(), net2.GetLayers());

    net1.Update(after1, inputs);
    net2.Update(after2, inputs);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(after1[i], before1[i], 1e-6);
        EXPECT_NEAR(after2[i], before2[i], 1e-6);
    }
    for (int a = 0; a < 4; ++a) {
        const std::vector<float>& w1 = net1.GetLayers()[0].m_Neurons[a].m_Weights;
        const std::vector<float>& w2 = net2.GetLayers()[0].m_Neurons[a].m_Weights;
        for (std::size_t i = 0; i < w1.size(); ++i)
            EXPECT_NEAR(w2[i], w1[i] + 0.01f, 1e-6);
        for (int j = 0; j < 2; ++j)
            EXPECT_EQ(net1.GetLayers()[1].m_Neurons[j].m_Weights[a],
                      net2.GetLayers()[1].m_Neurons[j].m_Weights[a]);
    }
}

}  // namespace
