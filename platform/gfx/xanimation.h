// Key-frame animation of .x animation sets: the local transform of a frame
// at a time, and a controller that plays one set onto frame transforms
// registered by name (an animation read from one file can drive the frames
// of another model with the same frame names).
//
// A local transform is S * R * T in the row-vector convention (scale, then
// rotation, then translation). Rotations are interpolated spherically along
// the shorter arc, scale and position linearly; matrix keys are decomposed
// into those parts, interpolated the same way and put together again.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/xfile.h"
#include "platform/math/types.h"

namespace gfx {

// The frame's local transform at `tick` (not looped here). Before a track's
// first key it holds that key's value, after its last key the last value.
// Parts the animation has no keys for (say, only rotation keys) come from
// its matrix keys when it has any, else from `rest`, the frame's own
// transform.
math::Matrix SampleAnimation(const XAnimation& animation, double tick, const math::Matrix& rest);

// The length of a set in ticks: the time of its latest key (0 without keys).
double AnimationSetLength(const XAnimationSet& set);

// Plays one animation set at a time, looping over the set's length.
class XAnimationController {
public:
    XAnimationController(std::vector<XAnimationSet> sets, double ticksPerSecond);

    std::size_t SetCount() const { return sets_.size(); }
    const XAnimationSet& Set(std::size_t index) const { return sets_[index]; }

    // Selects the set that plays (the first one of the file initially) and
    // starts its time over. False, changing nothing, for an index out of range.
    bool SetAnimationSet(std::size_t index);
    std::size_t CurrentSet() const { return current_; }

    // Makes `transform` the output for the frame of this name. Its value now
    // is the frame's rest transform, which supplies the parts the animation
    // has no keys for. The matrix must outlive the controller. True when
    // some set of the controller animates that frame.
    bool RegisterOutput(std::string_view frameName, math::Matrix* transform);

    // Moves the time on (seconds; negative goes back) and writes every
    // output the current set animates. Outputs of frames without keys in the
    // set are left untouched.
    void AdvanceTime(double seconds);

    double Time() const { return time_; }  // seconds since the set started
    double Tick() const;                   // position in the set, in ticks, in [0, length)

private:
    struct Output {
        std::string frameName;
        math::Matrix* transform;
        math::Matrix rest;
        const XAnimation* animation;  // in the current set; null when it has none for the frame
    };

    void Bind(Output& output) const;

    std::vector<XAnimationSet> sets_;
    double ticksPerSecond_;
    std::size_t current_ = 0;
    double time_ = 0;
    std::vector<Output> outputs_;
};

}  // namespace gfx
