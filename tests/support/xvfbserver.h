// A private X server (Xvfb) for tests that need a display: started on a
// free display number it picks itself, stopped when the object goes.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

class ScopedXvfbServer {
public:
    // `screens`: "WxHxD" per screen. Display() is empty when Xvfb cannot be
    // started (not installed, or it did not report a display in time).
    explicit ScopedXvfbServer(const std::vector<std::string>& screens = {"640x480x24"}) {
        int fds[2];
        if (pipe(fds) != 0) return;
        std::vector<std::string> words = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp"};
        for (std::size_t i = 0; i < screens.size(); ++i) {
            words.insert(words.end(), {"-screen", std::to_string(i), screens[i]});
        }
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (spawned != 0) {
            m_pid = 0;
            close(fds[0]);
            return;
        }
        std::string number;
        pollfd wait{fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&wait, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty()) m_display = ":" + number;
    }
    ~ScopedXvfbServer() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
    ScopedXvfbServer(const ScopedXvfbServer&) = delete;
    ScopedXvfbServer& operator=(const ScopedXvfbServer&) = delete;

    const std::string& Display() const { return m_display; }

private:
    pid_t m_pid = 0;
    std::string m_display;
};
