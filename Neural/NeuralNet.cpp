#include "Neural/NeuralNet.h"

#include <algorithm>
#include <cstddef>

#include "Neural/diagnostics.h"
#include "platform/core/rand.h"

float Normalizer::Map(float value, float range, bool update) {
    if (update) {
        if (value < m_fMin) m_fMin = value;
        if (value > m_fMax) m_fMax = value;
    }
    if (!(m_fMin < m_fMax)) return range;
    return 2.0f * range * (value - m_fMin) / (m_fMax - m_fMin) - range;
}

float Normalizer::Unmap(float value, float range) const {
    if (!(m_fMin < m_fMax)) return range;
    return m_fMin + (m_fMax - m_fMin) * (value + range) / (2.0f * range);
}

float RandomClamped() {
    // Two statements: the first draw must be the minuend.
    const float first = static_cast<float>(platform::rand()) / 32768.0f;
    const float second = static_cast<float>(platform::rand()) / 32768.0f;
    return first - second;
}

float RandomFloat() {
    return static_cast<float>(platform::rand()) / 32768.0f;
}

void CNeuralNet::Destroy() {
    if (!m_bCreated) return;
    m_Normalizer.clear();
    m_bCreated = false;
}

int CNeuralNet::Normalize(std::vector<float>& values, float range, bool update) {
    const std::size_t count = std::min(values.size(), m_Normalizer.size());
    for (std::size_t i = 0; i < count; ++i)
        values[i] = m_Normalizer[i].Map(values[i], range, update);
    return static_cast<int>(count);
}

void CNeuralNet::PrintNormalizer() const {
    for (std::size_t i = 0; i < m_Normalizer.size(); ++i)
        DebugTrace("Normalizer %d (%f %f).\n", static_cast<int>(i), m_Normalizer[i].m_fMin,
                   m_Normalizer[i].m_fMax);
    DebugTrace("\n");
}
