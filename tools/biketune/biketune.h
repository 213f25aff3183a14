// The bike tuning experiment: headless rides of the player's bike, built by
// the race scene on the flat terrain over a ground plane or on a shipped
// track's terrain, with fixed 0.01 s steps and keyboard controls, measuring
// acceleration, top speed, braking, turning, full lock at part throttle,
// the rider's lean, a jump and a crash into a wall.
// Runs in an install folder (the current folder): the scene script, the
// models and the tracks must be there.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/types.h"

class CBike;
class CZandrift;
struct dxGeom;
namespace gfx {
class RecordingDevice;
}

namespace biketune {

constexpr float kStep = 0.01f;  // seconds of one fixed step
constexpr float kKmh = 0.036f;  // cm/s to km/h

// The keys held during one step.
struct Keys {
    bool throttle = false;  // Up arrow: throttle, and the start request
    bool brake = false;     // Down arrow: brake and reverse
    int steer = 0;          // -1 left arrow, 1 right arrow
    int pitch = 0;          // -1 W (lean back), 1 S (lean forward)
    float stick = 0;        // the game controller's throttle stick, 0 .. 1 of full throttle
};

// The rider's spine (pelvis to shoulders) against the chassis, degrees:
// `roll` to the right of travel, `pitch` forward.
struct SPosture {
    float roll = 0, pitch = 0;
};

// One rider on one bike of the race scene: alone on a ground plane, or on
// a shipped track's terrain. Positions, headings and boxes are in the ride's
// frame: x to the right of the start direction, y along it, z above the
// ground at the start (on the flat terrain: the origin facing +y).
class Ride {
public:
    // `commandLine` is run before and after the scene script (key=value
    // Lua), e.g. to try other tuning values. An empty `track` is the flat
    // terrain with a ground plane, else a track file ("tracks/long.tra").
    explicit Ride(const std::string& commandLine = "", const std::string& track = "");
    ~Ride();
    Ride(const Ride&) = delete;
    Ride& operator=(const Ride&) = delete;

    // Empty when the scene built one player bike.
    const std::string& Error() const { return m_Error; }

    // A static box: centre (height above the ground), size and a tilt about x (a ramp rises towards +y
    // for a positive tilt).
    void AddBox(const math::Vec3& centre, const math::Vec3& size, float tilt = 0);
    // One fixed step with these keys held.
    void Step(const Keys& keys);

    float Time() const { return m_fTime; }
    math::Vec3 Position() const;  // of the chassis, its height above the ground
    math::Vec3 Velocity() const;  // over the last step
    float Speed() const;
    float ForwardSpeed() const;        // along the chassis' direction of travel
    float Heading() const;             // of the chassis' forward axis, radians from +y towards +x
    float Travel() const;              // the same of the velocity
    float Upright() const;             // z of the chassis' up axis
    int State() const;                 // the bike's CBike::EState
    float MotorAngle(int axis) const;  // the bike's angular motor: 0 pitch, 1 lean, 2 heading
    SPosture Posture() const;          // the rider against the chassis
    float Roll() const;                // the chassis' lean to the right of vertical, degrees
    float Pitch() const;               // the chassis' nose below level, degrees
    bool WheelsOnGround() const;
    CZandrift& App() { return *m_pApp; }
    CBike& Bike() { return *m_pBike; }
    // Every tenth step, a line of the ride's state goes to `trace` (null: none).
    void SetTrace(std::FILE* trace, const char* name) {
        m_pTrace = trace;
        m_szName = name;
    }

private:
    math::Vec3 ToWorld(const math::Vec3& p) const;   // a point of the ride's frame
    float Angle(const math::Vec3& direction) const;  // a world direction's heading

    std::unique_ptr<gfx::RecordingDevice> m_pDevice;
    std::unique_ptr<CZandrift> m_pApp;
    std::vector<dxGeom*> m_Geoms;
    CBike* m_pBike = nullptr;
    std::string m_Error;
    float m_fTime = 0;
    float m_fGround = 0;
    math::Vec3 m_Origin{};          // the start, in the world
    math::Vec3 m_Forward{0, 1, 0};  // the start direction, horizontal
    math::Vec3 m_Right{1, 0, 0};
    int m_nSteps = 0;
    float m_fStick = 0;
    std::FILE* m_pTrace = nullptr;
    const char* m_szName = "";
};

// Holding the right arrow at a steady speed: the speed, degrees per second
// (positive to the right) and the radius in metres; riding throughout.
// The chassis' rate gives `radius`; the path the bike rides, whose
// direction turns more slowly while the tyres slide, gives `travelRadius`.
struct STurn {
    float speed = -1, rate = -1, radius = -1, travelRadius = -1;
    bool upright = false;
};

// Off the end of a ramp: the speed at its foot, seconds in the air, metres
// flown beyond the ramp and the highest rise of the chassis; landed when
// riding and upright two seconds after touching down.
// Full lock to the right from a steady speed with the throttle stick held
// part way, for ten seconds: whether the bike stays up, the speed it
// settles at and its turn rate then (degrees per second).
struct SLockTurn {
    float from = -1, stick = -1, speed = -1, rate = -1;
    bool held = false;
};

// The rider's lean at a steady speed, degrees from the posture riding
// straight: against the chassis (`Posture`), and the chassis' own roll and
// pitch (`Roll`, `Pitch`).
struct SLean {
    float speed = -1;
    SPosture turn;       // full lock right
    float turnRoll = 0;  // the chassis' roll then
    SPosture back, forward;
    float backPitch = 0, forwardPitch = 0;  // the chassis' pitch with W and with S
};

// Knocked sideways at a steady speed: the motion of bike and rider turned
// `angle` degrees to the right of the heading, the left arrow held (the
// rider steering away from the motion, as into a spin). `recovered`
// when, riding, the heading is back within 30 degrees of the motion within
// `seconds` (the time it took, else -1), and the bike still rides upright
// two seconds later.
struct SSlide {
    float speed = -1, angle = -1, seconds = -1;
    bool recovered = false;
};

struct SJump {
    float speed = -1, air = -1, length = -1, height = -1;
    bool landed = false;
};

// What the experiment measures. Speeds in km/h, distances in metres, times
// in seconds, angles in degrees. A figure that was not reached is -1.
struct Figures {
    std::string error;          // the scene did not build
    float start = -1;           // time until riding after the throttle goes on
    float to50 = -1;            // 0 to 50 km/h
    float at4 = -1, at10 = -1;  // speed after 4 and after 10 s of throttle
    float at20 = -1, top = -1;  // after 20 s, and after 30 s: the top speed
    bool accelerationUpright = false;
    float brakeFrom = -1;  // speed when braking began
    float brakeDistance = -1, brakeTime = -1;
    bool brakeUpright = false;
    STurn slowTurn, fastTurn;      // at 30 and at 60 km/h
    SLockTurn halfLock, fullLock;  // half throttle from 40 km/h, full throttle from the start
    SLean lean;                    // at 30 km/h
    SJump smallJump, bigJump;      // 1 m ramp over 5 m at 50 km/h, 2 m over 6 m at 70 km/h
    SSlide slide;                  // 70 degrees at 40 km/h
    float crashSpeed = -1;
    bool crashed = false;       // crashed within two seconds of meeting the wall
    bool crashSettled = false;  // the bike at rest four seconds later, still crashed
};

// Each scenario on a new ride (on the track, when one is named); with a
// trace file, the rides' traces go there.
Figures Measure(const std::string& commandLine = "", std::FILE* trace = nullptr,
                const std::string& track = "");
void Print(const Figures& figures, std::FILE* out);

}  // namespace biketune
