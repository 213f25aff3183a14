#include "tools/biketune/biketune.h"

#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "Zandrift/app/zandrift.h"
#include "Zandrift/bikes/bike.h"
#include "Zandrift/scene/physicobject.h"
#include "ode-ext/jointext.h"
#include "platform/gfx/recording.h"
#include "platform/input/controller.h"
#include "platform/input/keycodes.h"

namespace biketune {

namespace {

math::Vec3 Row(const math::Matrix& m, int row) {
    return {m[row][0], m[row][1], m[row][2]};
}

CPhysicObject* SecondObject(CZandrift& app, int joint) {
    dJointID id = joint >= 0 ? app.GetJoint(joint) : nullptr;
    dBodyID body = id ? dJointGetBody(id, 1) : nullptr;
    return body ? static_cast<CPhysicObject*>(dBodyGetData(body)) : nullptr;
}

// The change of heading from a to b, in (-pi, pi].
float Turned(float a, float b) {
    return std::remainder(b - a, 2 * std::numbers::pi_v<float>);
}

float Degrees(float radians) {
    return radians * 180 / std::numbers::pi_v<float>;
}

// The game controller with its throttle stick held this far (0 .. 1).
void HoldStick(CZandrift& app, float stick) {
    input::ControllerState state;
    state.rz = static_cast<std::int32_t>(-stick * static_cast<float>(input::ControllerState::kAxisRange));
    app.m_Paddle.GetController().Inject(state);
}

}  // namespace

Ride::Ride(const std::string& commandLine, const std::string& track)
    : m_pDevice(std::make_unique<gfx::RecordingDevice>(640, 480)), m_pApp(std::make_unique<CZandrift>()) {
    CZandrift& app = *m_pApp;
    app.GetInput().Create(input::Keyboard::Source::Manual);
    app.m_Draw.Init(&app, CZandrift::kDrawLineVertices, CZandrift::kDrawCommandBytes);
    app.InitApp("scripts/race.lua", ("g_pszTrackFilename = '" + track + "' " + commandLine).c_str());
    app.OnCreateDevice(m_pDevice.get());
    app.OnResetDevice();
    // A game controller with its sticks centred, for part throttle.
    HoldStick(app, 0);
    app.m_Paddle.Create(&app.GetInput());
    m_pBike = app.m_pPlayerBike;
    if (!m_pBike || !m_pBike->m_pBikeObject || !m_pBike->m_pRiderObject) {
        m_Error = "the race scene made no player bike";
        return;
    }
    const math::Matrix& start = m_pBike->m_pBikeObject->GetMatrix();
    if (!track.empty()) {
        const math::Vec3 forward = -Row(start, 1);
        m_Forward = math::Vec3Normalize(math::Vec3{forward.x, forward.y, 0});
        m_Right = {m_Forward.y, -m_Forward.x, 0};
        m_Origin = {start[3][0], start[3][1], 0};
    }
    m_fGround = app.m_DirtBike.GetHeight(m_Origin.x, m_Origin.y);
    // The flat terrain does not collide: the ground is a plane at its height.
    if (track.empty()) m_Geoms.push_back(dCreatePlane(app.m_Physic.GetSpace(), 0, 0, 1, m_fGround));
}

Ride::~Ride() {
    for (dGeomID geom : m_Geoms)
        dGeomDestroy(geom);
}

math::Vec3 Ride::ToWorld(const math::Vec3& p) const {
    const math::Vec3 at = m_Origin + m_Right * p.x + m_Forward * p.y;
    return {at.x, at.y, p.z + m_fGround};
}

void Ride::AddBox(const math::Vec3& centre, const math::Vec3& size, float tilt) {
    dGeomID box = dCreateBox(m_pApp->m_Physic.GetSpace(), size.x, size.y, size.z);
    // Tilted about the ride's x, then turned from +y to the start direction.
    dMatrix3 tilted, turned, rotation;
    dRFromAxisAndAngle(tilted, 1, 0, 0, tilt);
    dRFromAxisAndAngle(turned, 0, 0, 1, -std::atan2(m_Forward.x, m_Forward.y));
    dMultiply0_333(rotation, turned, tilted);
    dGeomSetRotation(box, rotation);
    const math::Vec3 at = ToWorld(centre);
    dGeomSetPosition(box, at.x, at.y, at.z);
    m_Geoms.push_back(box);
}

void Ride::Step(const Keys& keys) {
    input::Keyboard& keyboard = m_pApp->GetInput().GetKeyboard();
    keyboard.SetKey(input::dik::kUp, keys.throttle);
    keyboard.SetKey(input::dik::kDown, keys.brake);
    keyboard.SetKey(input::dik::kLeft, keys.steer < 0);
    keyboard.SetKey(input::dik::kRight, keys.steer > 0);
    keyboard.SetKey(input::dik::kW, keys.pitch < 0);
    keyboard.SetKey(input::dik::kS, keys.pitch > 0);
    if (keys.stick != m_fStick) HoldStick(*m_pApp, m_fStick = keys.stick);
    m_pApp->Step(1);
    m_fTime += kStep;
    if (m_pTrace && ++m_nSteps % 10 == 0) {
        const math::Vec3 p = Position();
        const math::Matrix& m = m_pBike->m_pBikeObject->GetMatrix();
        std::fprintf(m_pTrace,
                     "%-12s t %5.2f state %d keys %c%c%+d at %7.0f %7.0f %5.0f km/h %5.1f fwd %5.1f heading "
                     "%6.1f travel %6.1f "
                     "up %5.2f side-z %+5.2f fwd-z %+5.2f wheels %d motor %+6.3f %+6.3f %+6.3f\n",
                     m_szName, m_fTime, State(), keys.throttle ? 'T' : '-', keys.brake ? 'B' : '-',
                     keys.steer, p.x, p.y, p.z, Speed() * kKmh, ForwardSpeed() * kKmh,
                     Heading() * 180 / std::numbers::pi_v<float>, Travel() * 180 / std::numbers::pi_v<float>,
                     Upright(), m[0][2], -m[1][2], WheelsOnGround() ? 1 : 0, MotorAngle(0), MotorAngle(1),
                     MotorAngle(2));
    }
}

math::Vec3 Ride::Position() const {
    const math::Vec3 p = Row(m_pBike->m_pBikeObject->GetMatrix(), 3) - m_Origin;
    return {math::Vec3Dot(p, m_Right), math::Vec3Dot(p, m_Forward), p.z - m_fGround};
}

math::Vec3 Ride::Velocity() const {
    float v[3];
    m_pBike->m_pBikeObject->GetVelocity(v, 1);
    return {v[0], v[1], v[2]};
}

float Ride::Speed() const {
    return math::Vec3Length(Velocity());
}

float Ride::ForwardSpeed() const {
    return -math::Vec3Dot(Row(m_pBike->m_pBikeObject->GetMatrix(), 1), Velocity());
}

float Ride::Heading() const {
    return Angle(-Row(m_pBike->m_pBikeObject->GetMatrix(), 1));
}

float Ride::Travel() const {
    return Angle(Velocity());
}

float Ride::Angle(const math::Vec3& direction) const {
    return std::atan2(math::Vec3Dot(direction, m_Right), math::Vec3Dot(direction, m_Forward));
}

float Ride::MotorAngle(int axis) const {
    dJointID motor = m_pBike->m_nAngularMotor >= 0 ? m_pApp->GetJoint(m_pBike->m_nAngularMotor) : nullptr;
    return motor ? static_cast<float>(odeext::GetAMotorAngle(motor, axis)) : 0;
}

SPosture Ride::Posture() const {
    const math::Matrix& chassis = m_pBike->m_pBikeObject->GetMatrix();
    const math::Vec3 forward = -Row(chassis, 1), up = Row(chassis, 2);
    const math::Vec3 right = math::Vec3Cross(forward, up);
    // The torso is modelled along its local z, from the waist up.
    const math::Vec3 spine = Row(m_pBike->m_pRiderObject->GetMatrix(), 2);
    const float along = math::Vec3Dot(spine, up);
    return {Degrees(std::atan2(math::Vec3Dot(spine, right), along)),
            Degrees(std::atan2(math::Vec3Dot(spine, forward), along))};
}

float Ride::Roll() const {
    const math::Matrix& chassis = m_pBike->m_pBikeObject->GetMatrix();
    const math::Vec3 forward = -Row(chassis, 1);
    const math::Vec3 right = math::Vec3Normalize(math::Vec3{forward.y, -forward.x, 0});
    return Degrees(std::asin(std::clamp(math::Vec3Dot(Row(chassis, 2), right), -1.0f, 1.0f)));
}

float Ride::Pitch() const {
    // The direction of travel is the chassis' -y: its z is negative nose down.
    const float noseDown = Row(m_pBike->m_pBikeObject->GetMatrix(), 1).z;
    return Degrees(std::asin(std::clamp(noseDown, -1.0f, 1.0f)));
}

float Ride::Upright() const {
    return m_pBike->m_pBikeObject->GetMatrix()[2][2];
}

int Ride::State() const {
    return m_pBike->GetStateValue();
}

bool Ride::WheelsOnGround() const {
    for (int joint : {m_pBike->m_nFrontWheelJoint, m_pBike->m_nRearWheelJoint}) {
        const CPhysicObject* wheel = SecondObject(*m_pApp, joint);
        if (wheel && (wheel->m_bInContact || wheel->m_bTerrainContact)) return true;
    }
    return false;
}

namespace {

// Holds the throttle until the speed is reached (at most `limit` seconds);
// answers whether it was.
bool SpeedUp(Ride& ride, float kmh, float limit) {
    for (float t = 0; t < limit; t += kStep) {
        if (ride.State() == CBike::kRiding && ride.Speed() * kKmh >= kmh) return true;
        ride.Step({.throttle = true});
    }
    return false;
}

// Keeps the speed near `kmh` with the throttle on and off, the other keys
// held as given.
void Cruise(Ride& ride, float kmh, Keys keys, float seconds, const std::function<void()>& each = {}) {
    for (float t = 0; t < seconds; t += kStep) {
        keys.throttle = ride.Speed() * kKmh < kmh;
        ride.Step(keys);
        if (each) each();
    }
}

void Acceleration(Ride& ride, Figures& f) {
    float riding = -1;
    float lowest = 1;
    while (ride.Time() < 35) {
        ride.Step({.throttle = true});
        if (ride.State() != CBike::kRiding) continue;
        if (riding < 0) riding = ride.Time(), f.start = riding;
        const float t = ride.Time() - riding, kmh = ride.Speed() * kKmh;
        lowest = std::min(lowest, ride.Upright());
        if (f.to50 < 0 && kmh >= 50) f.to50 = t;
        if (f.at4 < 0 && t >= 4) f.at4 = kmh;
        if (f.at10 < 0 && t >= 10) f.at10 = kmh;
        if (f.at20 < 0 && t >= 20) f.at20 = kmh;
        if (t >= 30) {
            f.top = kmh;
            break;
        }
    }
    f.accelerationUpright = ride.State() == CBike::kRiding && lowest > 0.8f;
}

void Braking(Ride& ride, Figures& f) {
    if (!SpeedUp(ride, 60, 15)) return;
    f.brakeFrom = ride.Speed() * kKmh;
    const math::Vec3 from = ride.Position();
    const float start = ride.Time();
    float lowest = 1;
    while (ride.Time() - start < 15 && ride.ForwardSpeed() * kKmh > 1) {
        ride.Step({.brake = true});
        lowest = std::min(lowest, ride.Upright());
    }
    if (ride.ForwardSpeed() * kKmh > 1) return;
    f.brakeTime = ride.Time() - start;
    f.brakeDistance = math::Vec3Length(ride.Position() - from) / 100;
    f.brakeUpright = ride.State() == CBike::kRiding && lowest > 0.8f;
}

// Full lock to the right at a steady speed: the turn rates of the chassis
// and of the direction of travel over the second two seconds of the turn
// (they differ while the tyres slide).
void Turn(Ride& ride, float kmh, STurn& turn) {
    if (!SpeedUp(ride, kmh, 10)) return;
    Cruise(ride, kmh, {}, 1);
    bool upright = true;
    auto watch = [&] { upright = upright && ride.State() == CBike::kRiding; };
    Cruise(ride, kmh, {.steer = 1}, 2, watch);  // into the turn
    const float heading = ride.Heading(), travel = ride.Travel();
    float speed = 0;
    int steps = 0;
    Cruise(ride, kmh, {.steer = 1}, 2, [&] {
        watch();
        speed += ride.Speed();
        ++steps;
    });
    const float rate = Turned(heading, ride.Heading()) / 2;  // right turns are positive
    const float travelRate = Turned(travel, ride.Travel()) / 2;
    turn.speed = speed / static_cast<float>(steps) * kKmh;
    turn.rate = rate * 180 / std::numbers::pi_v<float>;
    turn.radius = rate != 0 ? speed / static_cast<float>(steps) / std::abs(rate) / 100 : -1;
    turn.travelRadius = travelRate != 0 ? speed / static_cast<float>(steps) / std::abs(travelRate) / 100 : -1;
    turn.upright = upright && ride.State() == CBike::kRiding;
}

void SlowTurn(Ride& ride, Figures& f) {
    Turn(ride, 30, f.slowTurn);
}

void FastTurn(Ride& ride, Figures& f) {
    Turn(ride, 60, f.fastTurn);
}

// Full lock to the right with the throttle stick held, for ten seconds from
// a steady speed (or from the start): the speed and turn rate over the last
// two.
void LockTurn(Ride& ride, float kmh, float stick, SLockTurn& turn) {
    if (kmh > 0 && !SpeedUp(ride, kmh, 10)) return;
    if (kmh > 0) Cruise(ride, kmh, {}, 1);
    turn.from = ride.Speed() * kKmh;
    turn.stick = stick;
    bool held = true;
    float heading = 0, speed = 0;
    constexpr int kSteps = 1000, kMeasured = 200;
    for (int step = 0; step < kSteps; ++step) {
        if (step == kSteps - kMeasured) heading = ride.Heading();
        ride.Step({.steer = 1, .stick = stick});
        held = held && ride.State() == CBike::kRiding && ride.Upright() > 0.5f;
        if (step >= kSteps - kMeasured) speed += ride.Speed() / kMeasured;
    }
    turn.speed = speed * kKmh;
    turn.rate = Degrees(Turned(heading, ride.Heading())) / 2;
    turn.held = held;
}

void HalfLock(Ride& ride, Figures& f) {
    LockTurn(ride, 40, 0.5f, f.halfLock);
}

void FullLock(Ride& ride, Figures& f) {
    LockTurn(ride, 0, 1, f.fullLock);
}

// The rider's posture and the chassis' roll and pitch averaged over the
// last half of `seconds` at 30 km/h with these keys held.
struct SPose {
    SPosture rider;
    float roll = 0, pitch = 0;
};

SPose HoldPose(Ride& ride, Keys keys, float seconds) {
    Cruise(ride, 30, keys, seconds / 2);
    SPose pose;
    const float n = seconds / 2 / kStep;
    Cruise(ride, 30, keys, seconds / 2, [&] {
        const SPosture p = ride.Posture();
        pose.rider.roll += p.roll / n;
        pose.rider.pitch += p.pitch / n;
        pose.roll += ride.Roll() / n;
        pose.pitch += ride.Pitch() / n;
    });
    return pose;
}

void Lean(Ride& ride, Figures& f) {
    if (!SpeedUp(ride, 30, 10)) return;
    const SPose straight = HoldPose(ride, {}, 2);
    f.lean.speed = ride.Speed() * kKmh;
    const SPose turn = HoldPose(ride, {.steer = 1}, 2);
    HoldPose(ride, {}, 2);
    const SPose back = HoldPose(ride, {.pitch = -1}, 2);
    HoldPose(ride, {}, 2);
    const SPose forward = HoldPose(ride, {.pitch = 1}, 2);
    auto from = [&](const SPose& p) {
        return SPosture{p.rider.roll - straight.rider.roll, p.rider.pitch - straight.rider.pitch};
    };
    f.lean.turn = from(turn);
    f.lean.turnRoll = turn.roll - straight.roll;
    f.lean.back = from(back);
    f.lean.backPitch = back.pitch - straight.pitch;
    f.lean.forward = from(forward);
    f.lean.forwardPitch = forward.pitch - straight.pitch;
}

// Ramps rise towards +y from y = 10000; the bike rides them at a steady
// speed and flies off their end onto the flat ground.
constexpr float kRampStart = 10000;

void Jump(Ride& ride, float rise, float length, float kmh, SJump& jump) {
    const float tilt = std::atan2(rise, length);
    const float slope = std::hypot(length, rise), thickness = 40;
    ride.AddBox({0, kRampStart + length / 2 + thickness / 2 * std::sin(tilt),
                 rise / 2 - thickness / 2 * std::cos(tilt)},
                {600, slope, thickness}, tilt);
    if (!SpeedUp(ride, kmh, 15)) return;
    while (ride.Position().y < kRampStart && ride.Time() < 30)
        Cruise(ride, kmh, {}, kStep);
    jump.speed = ride.Speed() * kKmh;
    while (ride.Position().y < kRampStart + length && ride.Time() < 30)
        Cruise(ride, kmh, {}, kStep);
    // In the air from the ramp's end until a wheel touches the ground.
    const float rest = 62;
    float takeOff = ride.Time(), highest = 0;
    ride.Step({});
    while (!ride.WheelsOnGround() && ride.Time() - takeOff < 5) {
        highest = std::max(highest, ride.Position().z - rest);
        ride.Step({});
    }
    jump.air = ride.Time() - takeOff;
    jump.length = (ride.Position().y - kRampStart - length) / 100;
    jump.height = highest / 100;
    Cruise(ride, 30, {}, 2);
    jump.landed = ride.State() == CBike::kRiding && ride.Upright() > 0.8f;
}

void SmallJump(Ride& ride, Figures& f) {
    Jump(ride, 100, 500, 50, f.smallJump);
}

void BigJump(Ride& ride, Figures& f) {
    Jump(ride, 200, 600, 70, f.bigJump);
}

// Turns the motion of every body of the bike and rider by `angle` about
// the vertical, to the right for a positive angle.
void TurnMotion(Ride& ride, float angle) {
    CZandrift& app = ride.App();
    const CBike& bike = ride.Bike();
    const float c = std::cos(angle), s = std::sin(angle);
    for (int i = 0; i < app.m_pPhysicObject.GetSize(); ++i) {
        const CPhysicObject* object = app.m_pPhysicObject[i];
        if (!object || !object->m_Body || !bike.OwnsObject(*object)) continue;
        const dReal* v = dBodyGetLinearVel(object->m_Body);
        dBodySetLinearVel(object->m_Body, c * v[0] + s * v[1], -s * v[0] + c * v[1], v[2]);
    }
}

void Slide(Ride& ride, Figures& f) {
    SSlide& slide = f.slide;
    if (!SpeedUp(ride, 40, 15)) return;
    Cruise(ride, 40, {}, 1);
    slide.speed = ride.Speed() * kKmh;
    slide.angle = 70;
    // The left arrow held: the rider steers away from the motion.
    const Keys held{.steer = -1};
    TurnMotion(ride, slide.angle * std::numbers::pi_v<float> / 180);
    const float knocked = ride.Time();
    const float within = 30 * std::numbers::pi_v<float> / 180;
    // The travel direction is measured over the last step: one step first.
    ride.Step(held);
    while (ride.State() == CBike::kRiding && ride.Time() - knocked < 2) {
        if (std::fabs(Turned(ride.Heading(), ride.Travel())) < within) {
            slide.seconds = ride.Time() - knocked;
            break;
        }
        ride.Step(held);
    }
    for (float t = 0; t < 2; t += kStep)
        ride.Step(held);
    slide.recovered = slide.seconds >= 0 && ride.State() == CBike::kRiding && ride.Upright() > 0.8f;
}

constexpr float kWall = 5000;

void Crash(Ride& ride, Figures& f) {
    ride.AddBox({0, kWall + 50, 150}, {1500, 100, 300});
    while (ride.Position().y < kWall - 130 && ride.Time() < 20)
        ride.Step({.throttle = true});
    f.crashSpeed = ride.Speed() * kKmh;
    const float met = ride.Time();
    while (ride.State() != CBike::kCrashed && ride.Time() - met < 2)
        ride.Step({});
    f.crashed = ride.State() == CBike::kCrashed;
    // Thrown off, bike and rider come to rest in one piece.
    for (int i = 0; i < 400; ++i)
        ride.Step({});
    const math::Vec3 p = ride.Position();
    f.crashSettled =
        f.crashed && std::isfinite(p.x + p.y + p.z) && ride.Speed() < 100 && ride.State() == CBike::kCrashed;
}

}  // namespace

Figures Measure(const std::string& commandLine, std::FILE* trace, const std::string& track) {
    Figures f;
    const struct {
        const char* name;
        void (*run)(Ride&, Figures&);
    } scenarios[] = {{"accelerate", Acceleration},
                     {"brake", Braking},
                     {"slow turn", SlowTurn},
                     {"fast turn", FastTurn},
                     {"half lock", HalfLock},
                     {"full lock", FullLock},
                     {"lean", Lean},
                     {"small jump", SmallJump},
                     {"big jump", BigJump},
                     {"slide", Slide},
                     {"crash", Crash}};
    for (const auto& scenario : scenarios) {
        Ride ride(commandLine, track);
        ride.SetTrace(trace, scenario.name);
        if (!ride.Error().empty()) {
            f.error = ride.Error();
            return f;
        }
        scenario.run(ride, f);
    }
    return f;
}

void Print(const Figures& f, std::FILE* out) {
    if (!f.error.empty()) {
        std::fprintf(out, "no ride: %s\n", f.error.c_str());
        return;
    }
    auto yes = [](bool b) { return b ? "yes" : "NO"; };
    std::fprintf(
        out,
        "acceleration  start %.2f s, 0-50 km/h %.2f s, %.0f km/h after 4 s, %.0f after 10 s, upright %s\n",
        f.start, f.to50, f.at4, f.at10, yes(f.accelerationUpright));
    std::fprintf(out, "top speed     %.0f km/h after 20 s, %.0f after 30 s\n", f.at20, f.top);
    std::fprintf(out, "braking       from %.0f km/h: %.1f m in %.2f s, upright %s\n", f.brakeFrom,
                 f.brakeDistance, f.brakeTime, yes(f.brakeUpright));
    for (const STurn* turn : {&f.slowTurn, &f.fastTurn})
        std::fprintf(out,
                     "turning       at %.0f km/h full lock right: %.0f deg/s, radius %.1f m (ridden %.1f m), "
                     "upright %s\n",
                     turn->speed, turn->rate, turn->radius, turn->travelRadius, yes(turn->upright));
    for (const SLockTurn* turn : {&f.halfLock, &f.fullLock})
        std::fprintf(out,
                     "full lock     right from %.0f km/h, throttle %.1f: %.0f km/h, %.0f deg/s after 8 s, "
                     "held %s\n",
                     turn->from, turn->stick, turn->speed, turn->rate, yes(turn->held));
    const SLean& l = f.lean;
    std::fprintf(out,
                 "lean          at %.0f km/h, rider against the chassis (chassis): full lock right %+.0f deg "
                 "right (%+.0f), W %+.0f deg forward (nose %+.0f down), S %+.0f (%+.0f)\n",
                 l.speed, l.turn.roll, l.turnRoll, l.back.pitch, l.backPitch, l.forward.pitch,
                 l.forwardPitch);
    const struct {
        const char* ramp;
        const SJump& jump;
    } jumps[] = {{"1 m over 5 m", f.smallJump}, {"2 m over 6 m", f.bigJump}};
    for (const auto& [ramp, jump] : jumps)
        std::fprintf(
            out,
            "jump          %s ramp at %.0f km/h: %.2f s in the air, %.1f m long, %.2f m high, landed %s\n",
            ramp, jump.speed, jump.air, jump.length, jump.height, yes(jump.landed));
    std::fprintf(
        out,
        "slide         knocked %.0f deg right at %.0f km/h, steering left: back within 30 deg after %.2f s, "
        "riding %s\n",
        f.slide.angle, f.slide.speed, f.slide.seconds, yes(f.slide.recovered));
    std::fprintf(out, "crash         wall at %.0f km/h: crashed %s, at rest 4 s later %s\n", f.crashSpeed,
                 yes(f.crashed), yes(f.crashSettled));
}

}  // namespace biketune
