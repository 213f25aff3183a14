// SIGINT and SIGTERM as a request to stop. While a StopSignalScope lives,
// either signal only records itself: the main loop turns it into a close
// request and a message box on screen closes with its default answer, so the
// program ends through its own shutdown wherever the signal found it.
//
// Every plug-in carries its own copy of this code (and of the message
// boxes), whose variables never see a signal the game's copy caught. So the
// stop is also recorded in one process-wide marker that every copy reads: a
// pipe, made non-blocking and close-on-exec by the first scope of the
// process, with both descriptors at 3 or above (never a closed standard
// stream's number). Its descriptors are published in the environment variable
// ZANDRIFT_STOP_PIPE as "pid:read:write:inode" when the pipe is made (never
// in a handler); a copy takes the pipe only when the process id and the
// pipe's inode match, so a child that inherits the variable but not the
// descriptors makes its own. Each caught signal writes one byte into the
// pipe (write is async-signal-safe; a full pipe drops the byte), and the
// bytes waiting there are the stop count that every copy sees.
#pragma once

#include <signal.h>

namespace platform {

class StopSignalScope {
public:
    // PassOn::ToPrevious: a signal caught while this scope lived is raised
    // again once the previous handlers are back, so they see it too (a
    // message box of a plug-in hands the stop on to the game's own handler
    // this way, which may do more than record it).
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

// True once a stop signal was caught by any copy of this code in the
// process (until ClearStopRequest), also when this copy never installed a
// handler.
bool StopRequested();
// How many stop signals were caught so far: a new one changes it.
int StopSignalCount();
// The last stop signal this copy's handler caught; 0 when none.
int LastStopSignal();
// Forgets the signals caught, in every copy's view (tests that raise them).
void ClearStopRequest();

}  // namespace platform
