#include "platform/framework/timer.h"

#include <chrono>

namespace framework {
namespace {

double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

Timer::Timer(Clock clock) : m_clock(clock ? clock : SteadySeconds) {
    Reset();
}

double Timer::Now() const {
    return m_clock();
}

void Timer::Reset() {
    const double now = Now();
    m_baseTime = now;
    m_stopTime = now;
    m_lastElapsed = now;
    m_constantTime = 0;
}

void Timer::Start() {
    if (!m_stopped) return;
    const double now = Now();
    m_baseTime += now - m_stopTime;
    m_lastElapsed = now;
    m_stopped = false;
}

void Timer::Stop() {
    if (m_stopped) return;
    m_stopTime = Now();
    m_stopped = true;
}

double Timer::GetAbsoluteTime() const {
    return Now();
}

double Timer::GetTime() const {
    if (m_constantFrameTime > 0) return m_constantTime;
    return (m_stopped ? m_stopTime : Now()) - m_baseTime;
}

double Timer::GetElapsedTime() {
    if (m_stopped) return 0;
    if (m_constantFrameTime > 0) {
        m_constantTime += m_constantFrameTime;
        return m_constantFrameTime;
    }
    const double now = Now();
    const double elapsed = now - m_lastElapsed;
    m_lastElapsed = now;
    return elapsed > 0 ? elapsed : 0;
}

void Timer::SetConstantFrameTime(double seconds) {
    if (seconds > 0 && m_constantFrameTime <= 0) m_constantTime = GetTime();
    m_constantFrameTime = seconds > 0 ? seconds : 0;
}

}  // namespace framework
