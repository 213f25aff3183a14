// The frame timer: time since start (paused time excluded), the time of
// each frame, and a constant frame time for reproducible runs.
#pragma once

namespace framework {

class Timer {
public:
    using Clock = double (*)();  // seconds, monotonic

    explicit Timer(Clock clock = nullptr);

    void Reset();  // time since start becomes 0; keeps the paused state
    void Start();  // resumes after Stop
    void Stop();   // pauses: time stands still until Start
    bool IsStopped() const { return m_stopped; }

    // Seconds from an arbitrary origin, running even while paused.
    double GetAbsoluteTime() const;
    // Seconds since Reset, without the paused intervals.
    double GetTime() const;

    // Seconds since the previous call (0 while paused, the constant when one
    // is set); never negative.
    double GetElapsedTime();

    // A frame time used instead of the clock (0 switches it off). Each call
    // of GetElapsedTime then advances GetTime by exactly this much.
    void SetConstantFrameTime(double seconds);
    double GetConstantFrameTime() const { return m_constantFrameTime; }

private:
    double Now() const;

    Clock m_clock;
    bool m_stopped = false;
    double m_baseTime = 0;     // clock time of Reset, shifted by paused spans
    double m_stopTime = 0;     // clock time of Stop while paused
    double m_lastElapsed = 0;  // clock time of the previous GetElapsedTime
    double m_constantFrameTime = 0;
    double m_constantTime = 0;  // time since start in constant mode
};

}  // namespace framework
