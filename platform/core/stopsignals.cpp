#include "platform/core/stopsignals.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {

constexpr int kStopSignals[2] = {SIGINT, SIGTERM};
constexpr const char* kPipeVariable = "ZANDRIFT_STOP_PIPE";

volatile sig_atomic_t g_lastSignal = 0;
volatile sig_atomic_t g_count = 0;

// This copy's view of the process-wide pipe; -1 while it has none. Lock-free
// atomics, so the handler may read them.
std::atomic<int> g_readFd{-1};
std::atomic<int> g_writeFd{-1};
std::atomic<pid_t> g_pipeOwner{0};  // the process the descriptors belong to (a fork keeps them)

bool IsPipe(int fd, ino_t inode) {
    struct stat info {};
    return fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode) && info.st_ino == inode;
}

// Takes the pipe the environment names when it belongs to this process.
bool AdoptPublishedPipe() {
    const char* value = std::getenv(kPipeVariable);
    if (!value) return false;
    long pid = 0;
    int readFd = -1, writeFd = -1;
    std::uintmax_t inode = 0;
    if (std::sscanf(value, "%ld:%d:%d:%ju", &pid, &readFd, &writeFd, &inode) != 4) return false;
    if (pid != getpid() || !IsPipe(readFd, inode) || !IsPipe(writeFd, inode)) return false;
    g_readFd = readFd;
    g_writeFd = writeFd;
    g_pipeOwner = getpid();
    return true;
}

// This copy's pipe, looked up again when it has none yet (a plug-in loaded
// after the game made it) or the process has forked since.
int SharedPipe() {
    if (g_readFd >= 0 && g_pipeOwner == getpid()) return g_readFd;
    g_readFd = -1;
    g_writeFd = -1;
    return AdoptPublishedPipe() ? g_readFd.load() : -1;
}

// A descriptor of the pipe moved to 3 or above: one that took the number of
// a closed standard stream would receive whatever is written to that stream
// as stop requests. -1 when it cannot be moved (and is closed).
int AboveStandardStreams(int fd) {
    if (fd > STDERR_FILENO) return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    close(fd);
    return moved;
}

// Makes the pipe and publishes it, unless the process has one already.
void MakeSharedPipe() {
    if (SharedPipe() >= 0) return;
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return;
    fds[0] = AboveStandardStreams(fds[0]);
    fds[1] = AboveStandardStreams(fds[1]);
    if (fds[0] < 0 || fds[1] < 0) {
        if (fds[0] >= 0) close(fds[0]);
        if (fds[1] >= 0) close(fds[1]);
        return;
    }
    struct stat info {};
    fstat(fds[0], &info);
    char value[96];
    std::snprintf(value, sizeof value, "%ld:%d:%d:%ju", static_cast<long>(getpid()), fds[0], fds[1],
                  static_cast<std::uintmax_t>(info.st_ino));
    if (setenv(kPipeVariable, value, 1) != 0) {
        close(fds[0]);
        close(fds[1]);
        return;
    }
    g_readFd = fds[0];
    g_writeFd = fds[1];
    g_pipeOwner = getpid();
}

// The bytes waiting in the pipe; -1 without one.
int SharedCount(int readFd) {
    int waiting = 0;
    if (readFd < 0 || ioctl(readFd, FIONREAD, &waiting) != 0) return -1;
    return waiting;
}

void RecordStop(int signal) {
    const int savedErrno = errno;
    g_lastSignal = signal;
    g_count = g_count + 1;
    const int writeFd = g_writeFd;
    if (writeFd >= 0 && g_pipeOwner == getpid()) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = write(writeFd, &byte, 1);
    }
    errno = savedErrno;
}

}  // namespace

StopSignalScope::StopSignalScope(PassOn passOn) : m_passOn(passOn), m_countBefore(g_count) {
    MakeSharedPipe();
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
    return g_count != 0 || SharedCount(SharedPipe()) > 0;
}

int StopSignalCount() {
    const int shared = SharedCount(SharedPipe());
    return shared >= 0 ? shared : g_count;
}

int LastStopSignal() {
    return g_lastSignal;
}

void ClearStopRequest() {
    g_count = 0;
    g_lastSignal = 0;
    const int readFd = SharedPipe();
    if (readFd < 0) return;
    char drained[256];
    while (read(readFd, drained, sizeof drained) > 0) {
    }
}

}  // namespace platform
