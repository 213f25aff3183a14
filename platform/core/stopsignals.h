// SIGINT and SIGTERM as a request to stop. While a StopSignalScope lives,
// either signal only records itself: the main loop turns it into a close
// request and a message box on screen closes with its default answer, so the
// program ends through its own shutdown wherever the signal found it.
#pragma once

#include <signal.h>

namespace platform {

class StopSignalScope {
public:
    // PassOn::ToPrevious: a signal caught while this scope lived is raised
    // again once the previous handlers are back, so they see it too (a
    // message box of a plug-in, whose copy of this code is not the one the
    // game installed, hands the stop on to the game this way).
    enum class PassOn { No, ToPrevious };

    explicit StopSignalScope(PassOn passOn = PassOn::No);
    ~StopSignalScope();
    StopSignalScope(const StopSignalScope&) = delete;
    StopSignalScope& operator=(const StopSignalScope&) = delete;

private:
    PassOn m_passOn;
    int m_countBefore;
    struct sigaction m_previous[2];
};

// True once a stop signal was caught (until ClearStopRequest).
bool StopRequested();
// How many stop signals were caught so far: a new one changes it.
int StopSignalCount();
// Forgets the signals caught (tests that raise them).
void ClearStopRequest();

}  // namespace platform
