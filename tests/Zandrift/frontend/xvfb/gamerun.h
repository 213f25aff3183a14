// The staged game as a child process on a given X display, with the
// listing of its menu layouts switched on: each layout prints its page, the
// window size and every control's rectangle on the standard output, which
// is read from the file "game.out" of the test's folder.
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace xvfbtest {

struct ControlRect {
    int type = 0;
    int x = 0, y = 0, width = 0, height = 0;
    bool visible = false;

    int CentreX() const { return x + width / 2; }
    int CentreY() const { return y + height / 2; }
};

// One layout of a page: its interface kind, the size it was laid out for
// and the controls by id.
struct PageLayout {
    int kind = -1;
    int width = 0, height = 0;
    std::map<int, ControlRect> controls;
};

class GameRun {
public:
    static constexpr int kAnyPage = -1;

    // Makes the install folder "install" in the current folder (the staged
    // data, the scripts copied so the settings file the game writes stays
    // here; an existing one is kept) and starts the game there with
    // `arguments`, and `variables` on top of its usual environment.
    GameRun(const std::string& displayName, const std::vector<std::string>& arguments = {},
            const std::map<std::string, std::string>& variables = {});
    ~GameRun();  // Stop()
    GameRun(const GameRun&) = delete;
    GameRun& operator=(const GameRun&) = delete;

    bool IsStarted() const { return m_pid > 0; }
    bool IsRunning();
    // Closes a game still running (SIGTERM arrives as a close message; a
    // game that does not end is killed): later waits return at once.
    void Stop();
    // Sends the signal to a game still running.
    void Signal(int signal);
    // The next layout of page `kind` (any page: kAnyPage) printed after the ones read so far
    // (other pages' layouts are passed over), laid out for width x height
    // when those are given. Nullopt when none comes within `seconds` or the
    // game ends first.
    std::optional<PageLayout> WaitForPage(int kind, double seconds, int width = 0, int height = 0);
    // The exit code once the game has ended, or nullopt after `seconds`.
    std::optional<int> WaitForExit(double seconds);

    std::string Output() const;  // what the game printed
    std::string Log() const;     // install/zandrift.log

private:
    std::optional<PageLayout> NextLayout();

    pid_t m_pid = -1;
    std::optional<int> m_exitCode;
    std::size_t m_readTo = 0;  // how much of the output the waits have read
};

}  // namespace xvfbtest
