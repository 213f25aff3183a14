#include "Zandrift/track/spline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/math/vector.h"

namespace {

struct Key {
    float t, v;
};

CSpline MakeSpline(const std::vector<Key>& keys) {
    CSpline spline;
    for (const Key& key : keys)
        spline.AddKey(key.t, key.v);
    spline.Compute();
    return spline;
}

// The natural spline's second derivatives solved independently: the full
// (k-2) x (k-2) system h[j-1] m[j-1] + 2 (h[j-1] + h[j]) m[j] + h[j] m[j+1] =
// 6 (slope[j] - slope[j-1]) by Gaussian elimination with pivoting, in double.
std::vector<double> SolveSecondDerivatives(const std::vector<Key>& keys) {
    const int k = static_cast<int>(keys.size());
    const int n = k - 2;
    std::vector<std::vector<double>> a(n, std::vector<double>(n + 1, 0.0));
    auto h = [&](int j) { return static_cast<double>(keys[j + 1].t) - keys[j].t; };
    auto slope = [&](int j) { return (static_cast<double>(keys[j + 1].v) - keys[j].v) / h(j); };
    for (int row = 0; row < n; ++row) {
        const int j = row + 1;
        if (row > 0) a[row][row - 1] = h(j - 1);
        a[row][row] = 2 * (h(j - 1) + h(j));
        if (row + 1 < n) a[row][row + 1] = h(j);
        a[row][n] = 6 * (slope(j) - slope(j - 1));
    }
    for (int col = 0; col < n; ++col) {
        int pivot = col;
        for (int row = col + 1; row < n; ++row)
            if (std::fabs(a[row][col]) > std::fabs(a[pivot][col])) pivot = row;
        std::swap(a[col], a[pivot]);
        for (int row = 0; row < n; ++row) {
            if (row == col) continue;
            const double f = a[row][col] / a[col][col];
            for (int c = col; c <= n; ++c)
                a[row][c] -= f * a[col][c];
        }
    }
    std::vector<double> m(k, 0.0);
    for (int row = 0; row < n; ++row)
        m[row + 1] = a[row][n] / a[row][row];
    return m;
}

const std::vector<Key> kIrregular = {{0, 3},  {1.5f, -2},    {2, 4}, {4.5f, 4.5f},
                                     {7, -1}, {7.25f, 0.5f}, {10, 2}};

TEST(Spline, PassesThroughEveryKeyWithNaturalEnds) {
    const CSpline spline = MakeSpline(kIrregular);
    for (const Key& key : kIrregular)
        EXPECT_NEAR(spline.Evaluate(key.t), key.v, 1e-5f) << "t = " << key.t;
    EXPECT_EQ(spline.GetKeys().front().m, 0.0f);
    EXPECT_EQ(spline.GetKeys().back().m, 0.0f);
    // Natural ends: the curve is straight at both ends, so its second
    // difference there is (nearly) zero.
    const float e = 1e-2f;
    const float front = spline.Evaluate(0) - 2 * spline.Evaluate(e) + spline.Evaluate(2 * e);
    EXPECT_NEAR(front / (e * e), 0.0f, 0.6f);
}

TEST(Spline, SecondDerivativesMatchAnIndependentSolve) {
    const CSpline spline = MakeSpline(kIrregular);
    const std::vector<double> expected = SolveSecondDerivatives(kIrregular);
    ASSERT_EQ(spline.GetNumKeys(), static_cast<int>(expected.size()));
    for (int i = 0; i < spline.GetNumKeys(); ++i)
        EXPECT_NEAR(spline.GetKeys()[i].m, expected[i], 1e-4) << "key " << i;
}

TEST(Spline, CollinearKeysGiveAStraightLine) {
    std::vector<Key> keys;
    for (float t : {-3.0f, -1.0f, 0.5f, 4.0f, 4.5f, 9.0f})
        keys.push_back({t, 2.5f * t - 7});
    const CSpline spline = MakeSpline(keys);
    for (float x = -3; x <= 9; x += 0.25f)
        EXPECT_NEAR(spline.Evaluate(x), 2.5f * x - 7, 1e-4f) << "x = " << x;
}

TEST(Spline, EvaluationOutsideTheKeysIsClampedToTheEnds) {
    const CSpline spline = MakeSpline(kIrregular);
    EXPECT_FLOAT_EQ(spline.Evaluate(10.0001f), 2.0f);
    EXPECT_FLOAT_EQ(spline.Evaluate(1e9f), 2.0f);
    EXPECT_FLOAT_EQ(spline.Evaluate(-5), 3.0f);

    EXPECT_EQ(MakeSpline({}).Evaluate(1), 0.0f);
    EXPECT_EQ(MakeSpline({{2, 7}}).Evaluate(5), 7.0f);
    EXPECT_FLOAT_EQ(MakeSpline({{0, 1}, {2, 5}}).Evaluate(1), 3.0f);
}

TEST(Spline, AKeyThatDoesNotAdvanceTheParameterIsDropped) {
    const CSpline spline = MakeSpline({{0, 0}, {1, 1}, {1, 9}, {0.5f, 4}, {2, 0}});
    ASSERT_EQ(spline.GetNumKeys(), 3);
    for (float x = 0; x <= 2; x += 0.125f)
        EXPECT_TRUE(std::isfinite(spline.Evaluate(x))) << "x = " << x;
    EXPECT_FLOAT_EQ(spline.Evaluate(1), 1.0f);
}

TEST(SplinePath, IsKeyedByTheCumulativeChordLength) {
    CSplinePath path;
    const std::vector<math::Vec3> points = {{0, 0, 0}, {3, 4, 0}, {3, 4, 12}, {0, 0, 12}};
    EXPECT_FLOAT_EQ(path.Build(points), 22.0f);
    ASSERT_EQ(path.GetNumPoints(), 4);
    const float expected[] = {0, 5, 17, 22};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(path.GetParameter(i), expected[i]);
        EXPECT_TRUE(path.GetPoint(i) == points[i]);
        const math::Vec3 at = path.Evaluate(expected[i]);
        EXPECT_NEAR(math::Vec3Length(at - points[i]), 0.0f, 1e-4f) << "point " << i;
    }
}

TEST(SplinePath, PointsOnThePreviousOneAreDropped) {
    CSplinePath path;
    // A duplicated control point (two gates sharing an end) would give a
    // zero-length segment and NaN samples.
    const float length = path.Build({{0, 0, 0}, {100, 0, 0}, {100, 0.001f, 0}, {100, 0, 0}, {200, 50, 0}});
    ASSERT_EQ(path.GetNumPoints(), 3);
    EXPECT_NEAR(length, 100 + std::sqrt(100.0f * 100 + 50 * 50), 1e-3f);
    std::vector<math::Vec3> samples;
    SampleSplinePath(path, samples, 10);
    for (const math::Vec3& s : samples)
        ASSERT_TRUE(std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z));
}

TEST(SplinePath, SamplesEveryStepUpToAndIncludingTheEnd) {
    struct Case {
        float length, step;
        int samples;
    };
    for (const Case& c : {Case{5050, 100, 51}, Case{5000, 100, 51}, Case{99, 100, 1}, Case{5000, 0, 0},
                          Case{5000, -100, 0}}) {
        std::vector<math::Vec3> samples;
        const float total =
            SampleSplinePath({{0, 0, 0}, {c.length / 2, 0, 0}, {c.length, 0, 0}}, samples, c.step);
        EXPECT_FLOAT_EQ(total, c.length);
        ASSERT_EQ(static_cast<int>(samples.size()), c.samples) << c.length << " by " << c.step;
        for (int i = 0; i < c.samples; ++i)
            EXPECT_NEAR(samples[i].x, i * c.step, 1e-3f);
    }
    std::vector<math::Vec3> samples{{1, 2, 3}};
    SampleSplinePath(std::vector<math::Vec3>{}, samples, 100);
    EXPECT_TRUE(samples.empty());
    // A point at infinity (a broken gate matrix) ends the sampling at once.
    SampleSplinePath({{INFINITY, 0, 0}, {0, 0, 0}, {0, 100, 0}}, samples, 100);
    EXPECT_TRUE(samples.empty());
}

}  // namespace
