// A private X server (Xvfb) for tests that need a display: started on a free
// display number it picks itself (-displayfd), stopped when the object goes.
// Its own messages go to "xvfb.log" in the test's folder.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/spawn.h"

class ScopedXvfbServer {
public:
    // `screens`: "WxHxD" per screen. Display() is empty when Xvfb cannot be
    // started; Error() then says why.
    explicit ScopedXvfbServer(const std::vector<std::string>& screens = {"640x480x24"}) {
        int fds[2];
        if (pipe(fds) != 0) {
            m_error = "pipe failed";
            return;
        }
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        std::vector<std::string> words = {"Xvfb",      "-displayfd", std::to_string(fds[1]),
                                          "-nolisten", "tcp",        "-noreset"};
        for (std::size_t i = 0; i < screens.size(); ++i)
            words.insert(words.end(), {"-screen", std::to_string(i), screens[i]});
        SSpawnOptions options;
        options.outputFile = "xvfb.log";
        options.errorsOnly = true;
        options.searchPath = true;
        m_pid = SpawnProgram(words, options);
        close(fds[1]);
        if (m_pid <= 0) {
            m_error = "cannot start Xvfb (scripts/install-deps installs it)";
        } else {
            ReadDisplay(fds[0]);
        }
        close(fds[0]);
    }
    ~ScopedXvfbServer() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
    ScopedXvfbServer(const ScopedXvfbServer&) = delete;
    ScopedXvfbServer& operator=(const ScopedXvfbServer&) = delete;

    // ":<number>", the value of DISPLAY for programs that should use it.
    const std::string& Display() const { return m_display; }
    const std::string& Error() const { return m_error; }

private:
    static constexpr int kStartMilliseconds = 15000;

    // Xvfb writes its display number and a line end once it accepts clients.
    void ReadDisplay(int fd) {
        std::string number;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartMilliseconds);
        char c = 0;
        while (true) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            pollfd wait{fd, POLLIN, 0};
            if (left <= 0 || poll(&wait, 1, static_cast<int>(left)) <= 0) {
                m_error = "Xvfb did not report its display in time (see xvfb.log)";
                return;
            }
            if (read(fd, &c, 1) != 1) {
                m_error = "Xvfb ended before it reported its display (see xvfb.log)";
                return;
            }
            if (c == '\n') break;
            number += c;
        }
        m_display = ":" + number;
    }

    pid_t m_pid = -1;
    std::string m_display;
    std::string m_error;
};
