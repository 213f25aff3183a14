#include "platform/gfx/xanimation.h"

#include <algorithm>
#include <cmath>

#include "platform/math/matrix.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector.h"

namespace gfx {
namespace {

struct Parts {
    math::Vec3 scale{1, 1, 1};
    math::Quat rotation;
    math::Vec3 position;
};

// Parts of a transform; a degenerate (zero-scale) one keeps the identity
// rotation with its scale and position.
bool Split(const math::Matrix& m, Parts& parts) {
    return math::MatrixDecompose(m, &parts.scale, &parts.rotation, &parts.position);
}

math::Matrix Compose(const Parts& parts) {
    return math::MatrixScaling(parts.scale) * math::MatrixRotationQuaternion(parts.rotation) *
           math::MatrixTranslation(parts.position);
}

math::Matrix LerpElements(const math::Matrix& a, const math::Matrix& b, float t) {
    math::Matrix m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = a[r][c] + (b[r][c] - a[r][c]) * t;
    return m;
}

// Between two matrix keys: their parts interpolated, or (when one cannot be
// decomposed) the elements.
math::Matrix BlendMatrices(const math::Matrix& a, const math::Matrix& b, float t) {
    Parts pa, pb;
    if (!Split(a, pa) || !Split(b, pb)) return LerpElements(a, b, t);
    return Compose({math::Vec3Lerp(pa.scale, pb.scale, t), math::QuaternionSlerp(pa.rotation, pb.rotation, t),
                    math::Vec3Lerp(pa.position, pb.position, t)});
}

// The value of a sorted key track at `tick`, held at both ends.
template <typename Value, typename Blend>
Value SampleKeys(const std::vector<XKey<Value>>& keys, double tick, Blend blend) {
    if (tick <= keys.front().time) return keys.front().value;
    if (tick >= keys.back().time) return keys.back().value;
    const auto next = std::upper_bound(keys.begin(), keys.end(), tick,
                                       [](double t, const XKey<Value>& key) { return t < key.time; });
    const auto previous = next - 1;
    const double t = (tick - previous->time) / (static_cast<double>(next->time) - previous->time);
    return blend(previous->value, next->value, static_cast<float>(t));
}

template <typename Value>
double LastTime(const std::vector<XKey<Value>>& keys) {
    return keys.empty() ? 0.0 : keys.back().time;
}

}  // namespace

math::Matrix SampleAnimation(const XAnimation& animation, double tick, const math::Matrix& rest) {
    Parts parts;
    if (animation.matrixKeys.empty()) {
        Split(rest, parts);
    } else {
        const math::Matrix keyed = SampleKeys(animation.matrixKeys, tick, BlendMatrices);
        const bool otherKeys = !animation.scaleKeys.empty() || !animation.rotationKeys.empty() ||
                               !animation.positionKeys.empty();
        if (!otherKeys) return keyed;
        Split(keyed, parts);
    }
    if (!animation.scaleKeys.empty()) parts.scale = SampleKeys(animation.scaleKeys, tick, math::Vec3Lerp);
    if (!animation.rotationKeys.empty())
        parts.rotation = SampleKeys(animation.rotationKeys, tick, math::QuaternionSlerp);
    if (!animation.positionKeys.empty())
        parts.position = SampleKeys(animation.positionKeys, tick, math::Vec3Lerp);
    return Compose(parts);
}

double AnimationSetLength(const XAnimationSet& set) {
    double length = 0;
    for (const XAnimation& a : set.animations) {
        length = std::max({length, LastTime(a.rotationKeys), LastTime(a.scaleKeys), LastTime(a.positionKeys),
                           LastTime(a.matrixKeys)});
    }
    return length;
}

XAnimationController::XAnimationController(std::vector<XAnimationSet> sets, double ticksPerSecond)
    : sets_(std::move(sets)), ticksPerSecond_(ticksPerSecond > 0 ? ticksPerSecond : 4800) {}

bool XAnimationController::SetAnimationSet(std::size_t index) {
    if (index >= sets_.size()) return false;
    current_ = index;
    time_ = 0;
    for (Output& output : outputs_)
        Bind(output);
    return true;
}

bool XAnimationController::RegisterOutput(std::string_view frameName, math::Matrix* transform) {
    if (!transform) return false;
    Output output{std::string(frameName), transform, *transform, nullptr};
    Bind(output);
    outputs_.push_back(std::move(output));
    return std::any_of(sets_.begin(), sets_.end(), [&](const XAnimationSet& set) {
        return std::any_of(set.animations.begin(), set.animations.end(),
                           [&](const XAnimation& a) { return a.frameName == frameName; });
    });
}

void XAnimationController::Bind(Output& output) const {
    output.animation = nullptr;
    if (current_ >= sets_.size()) return;
    for (const XAnimation& a : sets_[current_].animations) {
        if (a.frameName == output.frameName) {
            output.animation = &a;
            return;
        }
    }
}

double XAnimationController::Tick() const {
    if (current_ >= sets_.size()) return 0;
    const double length = AnimationSetLength(sets_[current_]);
    if (length <= 0) return 0;
    const double tick = std::fmod(time_ * ticksPerSecond_, length);
    return tick < 0 ? tick + length : tick;
}

void XAnimationController::AdvanceTime(double seconds) {
    time_ += seconds;
    const double tick = Tick();
    for (const Output& output : outputs_) {
        if (output.animation) *output.transform = SampleAnimation(*output.animation, tick, output.rest);
    }
}

}  // namespace gfx
