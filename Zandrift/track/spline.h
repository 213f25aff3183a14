// Natural cubic splines: one value as a function of a parameter (CSpline),
// and a curve through 3-D points parameterised by its cumulative chord
// length (CSplinePath). The waypoints of a track are sampled from such a
// curve laid through its gates.
#pragma once

#include <vector>

#include "platform/math/types.h"

struct SSplineKey {
    float t = 0;      // parameter
    float value = 0;  // value at t
    float h = 0;      // t of the next key minus t of this key (0 for the last key)
    float m = 0;      // second derivative at the key
};

// c(a) = a^3 - a, the weight of a key's second derivative inside a segment.
inline float SplineCubicTerm(float a) {
    return a * a * a - a;
}

class CSpline {
public:
    // Keys are expected in increasing t; Compute must run after the last one.
    void AddKey(float t, float value);
    void Clear() { m_Keys.clear(); }
    // Second derivatives of the natural spline (zero at both ends).
    void Compute();
    // The value at x; x is clamped to the keys' range (a single key answers
    // its value, no key answers 0).
    float Evaluate(float x) const;
    float GetValue(int i) const { return m_Keys[i].value; }
    float GetParameter(int i) const { return m_Keys[i].t; }
    int GetNumKeys() const { return static_cast<int>(m_Keys.size()); }
    const std::vector<SSplineKey>& GetKeys() const { return m_Keys; }

private:
    std::vector<SSplineKey> m_Keys;
};

class CSplinePath {
public:
    // Points closer than this to the previous point are dropped: they would
    // give the splines a segment of zero length.
    static constexpr float kMinChord = 0.01f;

    // Appends a point keyed by the length of the polyline so far.
    void AddPoint(const math::Vec3& point);
    void Clear();
    void Compute();
    // The curve at a parameter (clamped to 0 .. total length).
    math::Vec3 Evaluate(float length) const;
    math::Vec3 GetPoint(int i) const;
    int GetNumPoints() const { return m_X.GetNumKeys(); }
    float GetParameter(int i) const { return m_X.GetParameter(i); }
    float GetLength() const { return m_fLength; }
    // Replaces the path by one through the points; the total length.
    float Build(const std::vector<math::Vec3>& points);

private:
    float m_fLength = 0;
    CSpline m_X, m_Y, m_Z;
};

// A computed path sampled at lengths 0, step, 2 step, ... up to and
// including its total length. No samples for a step that is not positive, a
// path without points or one of infinite length.
void SampleSplinePath(const CSplinePath& path, std::vector<math::Vec3>& samples, float step);
// The same for the path through the points; returns its total length.
float SampleSplinePath(const std::vector<math::Vec3>& points, std::vector<math::Vec3>& samples, float step);
