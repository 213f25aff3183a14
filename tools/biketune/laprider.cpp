#include "tools/biketune/laprider.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <string>

#include "Zandrift/app/zandrift.h"
#include "Zandrift/bikes/bike.h"
#include "Zandrift/scene/physicobject.h"
#include "platform/core/stopsignals.h"
#include "platform/input/keycodes.h"
#include "system/input.h"

namespace biketune {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

float Angle(const math::Vec3& a) {
    return std::atan2(a.x, a.y);
}

float HorizontalDistance(const math::Vec3& a, const math::Vec3& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The waypoint nearest to the point among those around the bike's next
// checkpoint (the checkpoint may lag behind on the inside of a bend).
int NearestWaypoint(const CWayPoints& waypoints, int next, const math::Vec3& p) {
    int nearest = next;
    float best = std::numeric_limits<float>::max();
    for (int i = next - 10; i <= next + 30; ++i) {
        const float d = HorizontalDistance(waypoints.GetWayPointPosition(i, 0), p);
        if (d < best) best = d, nearest = i;
    }
    return nearest;
}

// The largest change of direction, in radians, over the waypoints from
// `from` to `from + count`.
float Bend(const CWayPoints& waypoints, int from, int count) {
    const float start = Angle(waypoints.GetWayPointDirection(from, 0));
    float bend = 0;
    for (int i = 1; i <= count; ++i)
        bend = std::max(bend, std::abs(std::remainder(
                                  Angle(waypoints.GetWayPointDirection(from + i, 0)) - start, 2 * kPi)));
    return bend;
}

// Seconds with two decimals, or `unmeasured` for a time not measured (-1).
std::string Seconds(float seconds, const char* unmeasured) {
    if (seconds < 0) return unmeasured;
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

// The speed the bends of the next 30 m allow, km/h.
float AllowedSpeed(float bend) {
    constexpr struct {
        float bend, kmh;  // up to this bend (degrees), this speed
    } kSpeeds[] = {{15, 55}, {45, 40}, {90, 32}};
    for (const auto& s : kSpeeds)
        if (bend <= s.bend * kPi / 180) return s.kmh;
    return 25;
}

}  // namespace

void SetArrowRecordKeys(CInput& input) {
    const int keys[] = {input::dik::kUp, input::dik::kDown, input::dik::kLeft, input::dik::kRight};
    for (int slot = 0; slot < 4; ++slot)
        input.SetRecordKey(slot, keys[slot]);
}

Keys SteerTowardWaypoints(Ride& ride) {
    const CWayPoints& waypoints = ride.App().m_WayPoints;
    CBike& bike = ride.Bike();
    const math::Vec3 p = bike.GetCheckpointPosition();
    const int nearest = NearestWaypoint(waypoints, bike.m_Checkpoint.m_nNextCheckpoint, p);
    // Aim 6 m plus half a second ahead: closer makes the bike weave.
    const int ahead = 6 + static_cast<int>(ride.Speed() / 200);
    const math::Vec3 target = waypoints.GetWayPointPosition(nearest + ahead, 0);
    const math::Matrix& m = bike.m_pBikeObject->GetMatrix();
    const float facing = Angle({-m[1][0], -m[1][1], 0});
    // The tyres turn the travel when the chassis points a little into the
    // turn: steer the chassis toward the travel turned by the way to the
    // target, but never more than kSlip, beyond which the tyres let go.
    const math::Vec3 v = ride.Velocity();
    const float travel = ride.Speed() > 100 ? Angle(v) : facing;
    constexpr float kDeadBand = 0.03f, kSlip = 0.3f;                          // radians
    const float error = std::remainder(Angle(target - p) - travel, 2 * kPi);  // positive: right
    const float wanted = travel + std::clamp(error, -kSlip, kSlip);
    const float turn = std::remainder(wanted - facing, 2 * kPi);
    const int steer = turn > kDeadBand ? 1 : turn < -kDeadBand ? -1 : 0;
    const float kmh = ride.Speed() * kKmh;
    const float allowed = AllowedSpeed(Bend(waypoints, nearest, 30));
    const bool slow = kmh < allowed;
    const bool fast = kmh > allowed + 8;
    return {.throttle = slow, .brake = fast, .steer = steer};
}

SLap RideLap(Ride& ride, float limit, Keys (*keys)(Ride&)) {
    SLap lap;
    // The list gets an entry each time waypoint 0 is passed, the last being
    // the lap under way: this lap is finished once it holds `done` entries.
    // A ride that has not yet passed waypoint 0 first starts its lap there.
    const std::vector<float>& laps = ride.Bike().m_Checkpoint.m_LapTimes;
    const std::size_t done = std::max<std::size_t>(laps.size(), 1) + 1;
    const float start = ride.Time();
    lap.fromRest = ride.Speed() * kKmh < 50;
    bool crashed = false;
    float takeOff = -1, speed = 0;
    math::Vec3 from{}, last = ride.Position();
    while (ride.Time() - start < limit && !platform::StopRequested()) {
        ride.Step(keys ? keys(ride) : Keys{});
        const float kmh = ride.Speed() * kKmh;
        if (lap.fromRest && lap.to50 < 0 && kmh >= 50) lap.to50 = ride.Time() - start;
        if (ride.State() == CBike::kCrashed && !crashed) ++lap.crashes;
        // Put back on the track when too long without passing a checkpoint.
        if (math::Vec3Length(ride.Position() - last) > 500) ++lap.respawns;
        last = ride.Position();
        crashed = ride.State() == CBike::kCrashed;
        const bool flying = ride.State() == CBike::kRiding && !ride.WheelsOnGround();
        if (flying && takeOff < 0) takeOff = ride.Time(), from = ride.Position(), speed = kmh;
        if (!flying && takeOff >= 0) {
            if (ride.Time() - takeOff > lap.longestAir) {
                lap.longestAir = ride.Time() - takeOff;
                lap.airSpeed = speed;
                lap.airLength = HorizontalDistance(ride.Position(), from) / 100;
            }
            takeOff = -1;
        }
        if (laps.size() < done) continue;
        lap.finished = true;
        lap.lapTime = laps[done - 2];
        lap.seconds = ride.Time() - start;
        lap.upright = ride.State() == CBike::kRiding && ride.Upright() > 0.8f;
        break;
    }
    return lap;
}

void PrintLap(const SLap& lap, std::FILE* out) {
    const std::string finish = lap.finished ? "yes in " + Seconds(lap.seconds, "?") + " (lap time " +
                                                  Seconds(lap.lapTime, "?") + "), upright " +
                                                  (lap.upright ? "yes" : "NO")
                                            : std::string("NO");
    const std::string to50 =
        Seconds(lap.to50, lap.fromRest ? "not reached" : "not timed (begun above 50 km/h)");
    std::fprintf(out, "lap           finished %s, 0-50 km/h %s, %d crashes, %d respawns\n", finish.c_str(),
                 to50.c_str(), lap.crashes, lap.respawns);
    if (lap.longestAir < 0)
        std::fprintf(out, "longest jump  none\n");
    else
        std::fprintf(out, "longest jump  %.2f s in the air from %.0f km/h, %.1f m\n", lap.longestAir,
                     lap.airSpeed, lap.airLength);
}

}  // namespace biketune
