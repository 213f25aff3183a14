#include "gamerun.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "tests/support/spawn.h"

namespace xvfbtest {
namespace {

namespace fs = std::filesystem;

constexpr double kPollSeconds = 0.05;
constexpr double kCloseSeconds = 10.0;

// Read only by the game: linked, not copied.
const std::set<std::string> kSharedFolders = {"models", "textures", "tracks", "UI", "sound", "skinning"};

std::string ReadText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A later run of the same test goes on in the folder the first one made,
// with the files it wrote.
void MakeInstallFolder(const fs::path& install) {
    if (fs::exists(install)) return;
    fs::create_directories(install);
    for (const fs::directory_entry& entry : fs::directory_iterator(ZD_STAGE_DIR)) {
        const fs::path target = install / entry.path().filename();
        if (kSharedFolders.count(entry.path().filename().string()))
            fs::create_directory_symlink(entry.path(), target);
        else
            fs::copy(entry.path(), target, fs::copy_options::recursive);
    }
}

// "menu <kind> <w>x<h>" then "control <id> <type> <x> <y> <w> <h> <visible>"
// lines up to "end menu".
PageLayout ParseLayout(const std::string& block) {
    std::istringstream lines(block);
    std::string line;
    PageLayout page;
    std::getline(lines, line);
    std::sscanf(line.c_str(), "menu %d %dx%d", &page.kind, &page.width, &page.height);
    while (std::getline(lines, line)) {
        int id = 0, visible = 0;
        ControlRect rect;
        if (std::sscanf(line.c_str(), "control %d %d %d %d %d %d %d", &id, &rect.type, &rect.x, &rect.y,
                        &rect.width, &rect.height, &visible) != 7)
            continue;
        rect.visible = visible != 0;
        page.controls[id] = rect;
    }
    return page;
}

class Deadline {
public:
    explicit Deadline(double seconds)
        : m_end(std::chrono::steady_clock::now() +
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                    std::chrono::duration<double>(seconds))) {}
    bool Passed() const { return std::chrono::steady_clock::now() >= m_end; }

private:
    std::chrono::steady_clock::time_point m_end;
};

void Pause() {
    std::this_thread::sleep_for(std::chrono::duration<double>(kPollSeconds));
}

}  // namespace

GameRun::GameRun(const std::string& displayName, const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& variables) {
    const fs::path install = fs::absolute("install");
    MakeInstallFolder(install);
    SSpawnOptions options;
    options.variables = {{"DISPLAY", displayName},
                         {"ZANDRIFT_DIR", install.string()},
                         {"ZANDRIFT_LIST_CONTROLS", "1"},
                         {"SDL_VIDEODRIVER", "x11"}};
    for (const auto& [name, value] : variables)
        options.variables[name] = value;
    AddNoLeakCheck(options.variables);
    options.removed = {"WAYLAND_DISPLAY"};
    options.outputFile = "game.out";
    std::vector<std::string> words = {ZD_ZANDRIFT_EXE};
    words.insert(words.end(), arguments.begin(), arguments.end());
    m_pid = SpawnProgram(words, options);
}

GameRun::~GameRun() {
    Stop();
}

void GameRun::Stop() {
    if (!IsRunning()) return;
    kill(m_pid, SIGTERM);
    if (WaitForExit(kCloseSeconds)) return;
    kill(m_pid, SIGKILL);
    int status = 0;
    waitpid(m_pid, &status, 0);
}

void GameRun::Signal(int signal) {
    if (IsRunning()) kill(m_pid, signal);
}

bool GameRun::IsRunning() {
    if (m_pid <= 0 || m_exitCode) return false;
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) != m_pid) return true;
    m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
}

std::optional<PageLayout> GameRun::NextLayout() {
    const std::string output = Output();
    const std::size_t start = output.find("menu ", m_readTo);
    if (start == std::string::npos) return std::nullopt;
    const std::string end = "end menu\n";
    const std::size_t stop = output.find(end, start);
    if (stop == std::string::npos) return std::nullopt;
    m_readTo = stop + end.size();
    return ParseLayout(output.substr(start, stop - start));
}

std::optional<PageLayout> GameRun::WaitForPage(int kind, double seconds, int width, int height) {
    const Deadline deadline(seconds);
    for (;;) {
        const bool running = IsRunning();  // first: what it printed before it ended is read below
        while (std::optional<PageLayout> page = NextLayout()) {
            const bool sized = width == 0 || (page->width == width && page->height == height);
            if ((kind == kAnyPage || page->kind == kind) && sized) return page;
        }
        if (!running || deadline.Passed()) return std::nullopt;
        Pause();
    }
}

std::optional<int> GameRun::WaitForExit(double seconds) {
    const Deadline deadline(seconds);
    while (IsRunning() && !deadline.Passed())
        Pause();
    return m_exitCode;
}

std::string GameRun::Output() const {
    return ReadText("game.out");
}

std::string GameRun::Log() const {
    return ReadText("install/zandrift.log");
}

}  // namespace xvfbtest
