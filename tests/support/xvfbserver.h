// A private X server (Xvfb) for tests that need a display: started on a free
// display number it picks itself (-displayfd), stopped when the object goes.
// Its own messages go to "xvfb.log" in the test's folder. It ends with the
// test's process.
// Its fonts are its built-in ones and a small face the test writes (below),
// never the machine's: on every machine it can draw a message box, as any
// desktop can, so a test whose program would wait on a box fails everywhere,
// not only where X core fonts happen to be installed.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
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
        // The server ends with the test's process also when that crashes:
        // left behind, it would keep the test's output open, and the test
        // runner would wait for it.
        std::vector<std::string> words = {"setpriv",
                                          "--pdeathsig",
                                          "KILL",
                                          "Xvfb",
                                          "-displayfd",
                                          std::to_string(fds[1]),
                                          "-nolisten",
                                          "tcp",
                                          "-noreset",
                                          "-fp",
                                          WriteFonts() + ",built-ins"};
        for (std::size_t i = 0; i < screens.size(); ++i)
            words.insert(words.end(), {"-screen", std::to_string(i), screens[i]});
        SSpawnOptions options;
        options.outputFile = "xvfb.log";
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

    // One 8 x 13 face at 12 points (every printable character an outlined
    // cell) in the two encodings a message box asks for in the C and the
    // UTF-8 locales, as BDF files with their fonts.dir; the folder's path.
    static std::string WriteFonts() {
        const std::filesystem::path folder = std::filesystem::absolute("xvfb-fonts");
        std::filesystem::create_directories(folder);
        std::ofstream index(folder / "fonts.dir");
        const char* encodings[] = {"iso8859-1", "iso10646-1"};
        index << std::size(encodings) << "\n";
        for (const std::string encoding : encodings) {
            const std::string file = "cells-" + encoding + ".bdf";
            const std::string name = "-test-cells-medium-r-normal--13-120-75-75-c-80-" + encoding;
            index << file << " " << name << "\n";
            WriteFace(folder / file, name);
        }
        return folder.string();
    }

    static void WriteFace(const std::filesystem::path& path, const std::string& name) {
        std::ofstream bdf(path);
        bdf << "STARTFONT 2.1\nFONT " << name << "\nSIZE 12 75 75\nFONTBOUNDINGBOX 8 13 0 -2\n"
            << "STARTPROPERTIES 3\nFONT_ASCENT 11\nFONT_DESCENT 2\nDEFAULT_CHAR 32\nENDPROPERTIES\n"
            << "CHARS 95\n";
        for (int code = 32; code < 127; ++code) {
            bdf << "STARTCHAR c" << code << "\nENCODING " << code
                << "\nSWIDTH 480 0\nDWIDTH 8 0\nBBX 8 13 0 -2\nBITMAP\n";
            for (int row = 0; row < 13; ++row) {
                const bool edge = row == 1 || row == 10;
                const bool inside = row > 1 && row < 10;
                bdf << (code == ' ' || !(edge || inside) ? "00" : edge ? "7E" : "42") << "\n";
            }
            bdf << "ENDCHAR\n";
        }
        bdf << "ENDFONT\n";
    }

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
