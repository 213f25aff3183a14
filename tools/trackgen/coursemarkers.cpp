#include "tools/trackgen/coursemarkers.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/math/matrix.h"
#include "platform/math/scalar.h"
#include "platform/math/vector.h"

namespace trackgen {

namespace {

// A point of the walk a distance along it.
struct AlongRoad {
    math::Vec2 position;
    math::Vec2 forward;
    float roadHalfWidth;
    int turn;
};

// Walks the samples' polyline, answering the point at a growing distance.
class RoadWalker {
public:
    explicit RoadWalker(const std::vector<CourseSample>& samples) : samples_(samples) {}

    float Length() const {
        float length = 0;
        for (std::size_t i = 1; i < samples_.size(); ++i)
            length += math::Vec2Length(samples_[i].position - samples_[i - 1].position);
        return length;
    }

    // `distance` never decreases from one call to the next.
    AlongRoad At(float distance) {
        while (next_ + 1 < samples_.size()) {
            const float step = math::Vec2Length(samples_[next_].position - samples_[next_ - 1].position);
            if (start_ + step >= distance) break;
            start_ += step;
            ++next_;
        }
        const CourseSample& a = samples_[next_ - 1];
        const CourseSample& b = samples_[next_];
        const float step = math::Vec2Length(b.position - a.position);
        const float t = step > 0 ? std::clamp((distance - start_) / step, 0.0f, 1.0f) : 1.0f;
        return {math::Vec2Lerp(a.position, b.position, t),
                math::Vec2Normalize(math::Vec2Lerp(a.forward, b.forward, t)),
                a.roadHalfWidth + (b.roadHalfWidth - a.roadHalfWidth) * t, b.turn};
    }

private:
    const std::vector<CourseSample>& samples_;
    std::size_t next_ = 1;  // the sample that ends the current piece
    float start_ = 0;       // distance along the walk to the piece's start
};

bool NearAnother(const math::Vec2& point, const std::vector<CourseMarker>& markers) {
    return std::any_of(markers.begin(), markers.end(), [&](const CourseMarker& marker) {
        return math::Vec2Length(marker.position - point) < kMarkerGap;
    });
}

}  // namespace

const char* MarkerMeshName(MarkerKind kind) {
    return kind == MarkerKind::EdgePost ? "models/course/post.x" : "models/course/tyres.x";
}

float DistanceFromRoad(const math::Vec2& point, const std::vector<CourseSample>& samples) {
    float nearest = std::numeric_limits<float>::max();
    const std::size_t n = samples.size();
    for (std::size_t i = 0; i < n; ++i) {
        const CourseSample& a = samples[i];
        const CourseSample& b = samples[(i + 1) % n];
        const math::Vec2 ab = b.position - a.position;
        const float lengthSq = math::Vec2LengthSq(ab);
        const float t =
            lengthSq > 0 ? std::clamp(math::Vec2Dot(point - a.position, ab) / lengthSq, 0.0f, 1.0f) : 0.0f;
        const float half = a.roadHalfWidth + (b.roadHalfWidth - a.roadHalfWidth) * t;
        nearest = std::min(nearest, math::Vec2Length(point - (a.position + ab * t)) - half);
    }
    return nearest;
}

std::vector<CourseMarker> PlaceCourseMarkers(const std::vector<CourseSample>& samples) {
    std::vector<CourseMarker> markers;
    if (samples.size() < 2) return markers;
    RoadWalker walker(samples);
    const float length = walker.Length();
    // The point at the road's end lies within the start's clearance, so the
    // walk below the length is the whole road's.
    constexpr int kMostMarkerSteps = 1 << 16;
    const math::StepWalk walk = math::WalkSteps(length, kMarkerStep, kMostMarkerSteps);
    for (int step = 0; step < walk.count; ++step) {
        const float distance = step * walk.spacing;
        if (distance < kStartClearance || length - distance < kStartClearance) continue;
        const AlongRoad at = walker.At(distance);
        const math::Vec2 right{at.forward.y, -at.forward.x};
        for (const int side : {1, -1}) {
            // A bend to the right has its outside on the left.
            const bool outside = at.turn != 0 && side == -at.turn;
            const bool inside = at.turn != 0 && side == at.turn;
            if (inside || (!outside && step % kStepsPerPost != 0)) continue;
            const float offset = outside ? kTyreStackOffset : kPostOffset;
            const math::Vec2 position =
                at.position + right * (static_cast<float>(side) * (at.roadHalfWidth + offset));
            if (DistanceFromRoad(position, samples) < kMarkerClearance || NearAnother(position, markers))
                continue;
            markers.push_back({outside ? MarkerKind::TyreStack : MarkerKind::EdgePost, position, at.forward});
        }
    }
    return markers;
}

std::vector<trackfile::SceneGroupRecord> MarkerSceneGroups(const std::vector<CourseMarker>& markers,
                                                           const math::Matrix& start) {
    std::vector<trackfile::SceneGroupRecord> groups;
    for (const MarkerKind kind : {MarkerKind::EdgePost, MarkerKind::TyreStack}) {
        trackfile::SceneGroupRecord group;
        group.meshName = MarkerMeshName(kind);
        group.priority = 1;
        // Markers show the course; bikes brush past them as past flexible
        // stakes rather than being thrown or caught on them.
        group.flags = trackfile::kSceneGroupPassable;
        for (const CourseMarker& marker : markers) {
            if (marker.kind != kind) continue;
            math::Matrix local = math::MatrixIdentity();
            local[0][0] = marker.forward.y, local[0][1] = -marker.forward.x;
            local[1][0] = marker.forward.x, local[1][1] = marker.forward.y;
            local[3][0] = marker.position.x, local[3][1] = marker.position.y;
            group.worlds.push_back(local * start);
        }
        if (!group.worlds.empty()) groups.push_back(std::move(group));
    }
    return groups;
}

}  // namespace trackgen
