#include "platform/core/stopsignals.h"

namespace platform {
namespace {

constexpr int kStopSignals[2] = {SIGINT, SIGTERM};

volatile sig_atomic_t g_lastSignal = 0;
volatile sig_atomic_t g_count = 0;

void RecordStop(int signal) {
    g_lastSignal = signal;
    g_count = g_count + 1;
}

}  // namespace

StopSignalScope::StopSignalScope(PassOn passOn) : m_passOn(passOn), m_countBefore(g_count) {
    struct sigaction action {};
    action.sa_handler = RecordStop;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls resume; waits that must notice a stop poll.
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 2; ++i)
        sigaction(kStopSignals[i], &action, &m_previous[i]);
}

StopSignalScope::~StopSignalScope() {
    for (int i = 0; i < 2; ++i)
        sigaction(kStopSignals[i], &m_previous[i], nullptr);
    if (m_passOn == PassOn::ToPrevious && g_count != m_countBefore) raise(g_lastSignal);
}

bool StopRequested() {
    return g_count != 0;
}

int StopSignalCount() {
    return g_count;
}

void ClearStopRequest() {
    g_count = 0;
    g_lastSignal = 0;
}

}  // namespace platform
