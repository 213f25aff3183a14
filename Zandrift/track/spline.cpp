#include "Zandrift/track/spline.h"

#include <algorithm>
#include <cmath>

#include "platform/math/vector.h"

// ---- CSpline ---------------------------------------------------------------------------

void CSpline::AddKey(float t, float value) {
    // A key that does not advance the parameter would make a segment of zero
    // length, whose slope is a division by zero.
    if (!m_Keys.empty() && !(t > m_Keys.back().t)) return;
    m_Keys.push_back({t, value, 0, 0});
}

void CSpline::Compute() {
    const int k = GetNumKeys();
    for (SSplineKey& key : m_Keys)
        key.h = key.m = 0;
    if (k < 2) return;
    std::vector<float> d(k, 0), r(k, 0);
    for (int j = 0; j + 1 < k; ++j)
        m_Keys[j].h = m_Keys[j + 1].t - m_Keys[j].t;
    for (int j = 1; j <= k - 2; ++j) {
        const SSplineKey& prev = m_Keys[j - 1];
        const SSplineKey& key = m_Keys[j];
        const SSplineKey& next = m_Keys[j + 1];
        d[j] = 2 * (next.t - prev.t);
        r[j] = 6 * ((next.value - key.value) / key.h - (key.value - prev.value) / prev.h);
    }
    // Tridiagonal system with the natural end conditions m[0] = m[k-1] = 0.
    for (int j = 1; j <= k - 3; ++j) {
        const float h = m_Keys[j].h;
        r[j + 1] -= r[j] * h / d[j];
        d[j + 1] -= h * h / d[j];
    }
    for (int j = k - 2; j >= 1; --j)
        m_Keys[j].m = (r[j] - m_Keys[j].h * m_Keys[j + 1].m) / d[j];
}

float CSpline::Evaluate(float x) const {
    const int k = GetNumKeys();
    if (k == 0) return 0;
    if (k == 1) return m_Keys[0].value;
    x = std::clamp(x, m_Keys.front().t, m_Keys.back().t);
    // The segment whose end is the first key at or beyond x; the index is
    // tested before the next key is read.
    int i = 0;
    while (i < k - 2 && m_Keys[i + 1].t < x)
        ++i;
    const SSplineKey& a = m_Keys[i];
    const SSplineKey& b = m_Keys[i + 1];
    const float u = (x - a.t) / a.h;
    return (SplineCubicTerm(1 - u) * a.m + SplineCubicTerm(u) * b.m) * a.h * a.h / 6 + u * b.value +
           (1 - u) * a.value;
}

// ---- CSplinePath -------------------------------------------------------------------------

void CSplinePath::AddPoint(const math::Vec3& point) {
    if (GetNumPoints() == 0) {
        m_fLength = 0;
    } else {
        const float chord = math::Vec3Length(point - GetPoint(GetNumPoints() - 1));
        if (!(chord >= kMinChord)) return;
        m_fLength += chord;
    }
    m_X.AddKey(m_fLength, point.x);
    m_Y.AddKey(m_fLength, point.y);
    m_Z.AddKey(m_fLength, point.z);
}

void CSplinePath::Clear() {
    m_fLength = 0;
    m_X.Clear();
    m_Y.Clear();
    m_Z.Clear();
}

void CSplinePath::Compute() {
    m_X.Compute();
    m_Y.Compute();
    m_Z.Compute();
}

math::Vec3 CSplinePath::Evaluate(float length) const {
    return {m_X.Evaluate(length), m_Y.Evaluate(length), m_Z.Evaluate(length)};
}

math::Vec3 CSplinePath::GetPoint(int i) const {
    return {m_X.GetValue(i), m_Y.GetValue(i), m_Z.GetValue(i)};
}

float CSplinePath::Build(const std::vector<math::Vec3>& points) {
    Clear();
    for (const math::Vec3& point : points)
        AddPoint(point);
    Compute();
    return m_fLength;
}

// ---- Sampling ----------------------------------------------------------------------------

void SampleSplinePath(const CSplinePath& path, std::vector<math::Vec3>& samples, float step) {
    samples.clear();
    // A path through a non-finite point has no end to stop at.
    if (!(step > 0) || path.GetNumPoints() == 0 || !std::isfinite(path.GetLength())) return;
    // Lengths as multiples of the step, so no rounding error accumulates.
    for (int i = 0;; ++i) {
        const float length = static_cast<float>(i) * step;
        if (length > path.GetLength()) break;
        samples.push_back(path.Evaluate(length));
    }
}

float SampleSplinePath(const std::vector<math::Vec3>& points, std::vector<math::Vec3>& samples, float step) {
    CSplinePath path;
    const float length = path.Build(points);
    SampleSplinePath(path, samples, step);
    return length;
}
