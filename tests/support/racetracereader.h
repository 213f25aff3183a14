// Reads the race trace a game started with ZANDRIFT_TRACE_RACE=1 prints, a
// line per frame, from the file its output goes to, and waits for frames
// that meet a condition. Tests that drive the game's window wait on what the
// game has shown it saw (a key read down, a pointer move handled, a frame
// drawn after an event) instead of on wall time, so a slow machine only
// makes them take longer.
#pragma once

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// One frame of the race trace.
struct RaceFrame {
    double time = 0;
    int bikes = 0, player = 0, riding = 0, moving = 0, camera = 0, map = 0, followed = 0, paused = 0,
        seen = 0;
    int keys = 0;                    // keys the race read down at its last step
    int pointerX = 0, pointerY = 0;  // where the window last saw the pointer
    int info = 0;                    // the frame information shown
};

inline std::vector<RaceFrame> ParseRaceFrames(const std::string& output) {
    std::vector<RaceFrame> frames;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        RaceFrame f;
        if (std::sscanf(line.c_str(),
                        "race time=%lf bikes=%d player=%d riding=%d moving=%d camera=%d map=%d followed=%d "
                        "paused=%d seen=%d keys=%d pointer=%d,%d info=%d",
                        &f.time, &f.bikes, &f.player, &f.riding, &f.moving, &f.camera, &f.map, &f.followed,
                        &f.paused, &f.seen, &f.keys, &f.pointerX, &f.pointerY, &f.info) == 14)
            frames.push_back(f);
    }
    return frames;
}

class RaceTraceReader {
public:
    using Condition = std::function<bool(const RaceFrame&)>;

    // `outputFile`: where the game's standard output goes; `running`: whether
    // the game still runs (a wait ends early once it has ended).
    RaceTraceReader(std::string outputFile, std::function<bool()> running)
        : m_outputFile(std::move(outputFile)), m_running(std::move(running)) {}

    // The first frame after the ones already taken that meets the condition;
    // it and the frames before it are taken. Nullopt when none comes within
    // `seconds` of wall time or the game ends first.
    std::optional<RaceFrame> WaitFor(const Condition& met, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            const bool running = m_running();  // first: what it printed before it ended is read below
            Read();
            for (; m_taken < m_frames.size(); ++m_taken) {
                if (met(m_frames[m_taken])) return m_frames[m_taken++];
            }
            if (!running || std::chrono::steady_clock::now() >= end) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMilliseconds));
        }
    }

    // Waits for `count` frames after the ones already taken; the last of them.
    std::optional<RaceFrame> WaitForFrames(int count, double seconds) {
        int seen = 0;
        return WaitFor([&seen, count](const RaceFrame&) { return ++seen >= count; }, seconds);
    }

    // Takes every frame printed so far: a wait that follows looks only at
    // frames printed after this call. The last frame, nullopt when none.
    std::optional<RaceFrame> TakeAll() {
        Read();
        m_taken = m_frames.size();
        if (m_frames.empty()) return std::nullopt;
        return m_frames.back();
    }

    // Every frame read so far, and how many of them are taken.
    const std::vector<RaceFrame>& Frames() const { return m_frames; }
    std::size_t Taken() const { return m_taken; }

private:
    static constexpr int kPollMilliseconds = 50;

    void Read() {
        std::ifstream file(m_outputFile, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        // Whole lines only: the game may be writing the last one.
        const std::string output = text.str();
        m_frames = ParseRaceFrames(output.substr(0, output.rfind('\n') + 1));
    }

    std::string m_outputFile;
    std::function<bool()> m_running;
    std::vector<RaceFrame> m_frames;
    std::size_t m_taken = 0;
};
