// Runs the staged program headless, a few frames at a time, with a scene
// script that logs its calls, and reads what it left in its install folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/image.h"
#include "platform/gfx/imagefile.h"
#include "tests/support/spawn.h"

namespace {

namespace fs = std::filesystem;

const std::string kSceneScript = std::string(ZD_TEST_DIR) + "/scripts/startup.lua";

std::string ReadText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

struct RunResult {
    int exitCode = -1;
    std::string log;  // the install folder's zandrift.log
    std::string output;

    bool Has(const std::string& text) const { return log.find(text) != std::string::npos; }
    // True when each text appears in the log after the one before it.
    bool InOrder(const std::vector<std::string>& texts) const {
        std::size_t at = 0;
        for (const std::string& text : texts) {
            at = log.find(text, at);
            if (at == std::string::npos) return false;
            at += text.size();
        }
        return true;
    }
};

// How a test starts the program: the install folder is `install` (made,
// with the logging scene as its start script) unless the environment says
// otherwise. No display. With closedStreams the program starts with its
// standard input, output and error closed (and no output is read). With
// asUser it runs as an unprivileged user when the test runs as root, who
// may write anywhere, so that a read-only folder is read-only to it too.
struct RunOptions {
    std::map<std::string, std::string> environment;
    fs::path install = "install";
    bool closedStreams = false;
    std::string outputFile = "output.txt";
    bool asUser = false;
};

// Starts the program with the arguments; its process id.
pid_t StartProgram(const std::vector<std::string>& arguments, RunOptions run) {
    // (Not into a folder made read-only for the run.)
    std::error_code readOnly;
    fs::create_directories(run.install / "scripts", readOnly);
    fs::copy_file(kSceneScript, run.install / "scripts/zandrift.lua", fs::copy_options::overwrite_existing,
                  readOnly);
    run.environment.try_emplace("ZANDRIFT_DIR", fs::absolute(run.install).string());
    SSpawnOptions options;
    options.variables = run.environment;
    options.removed = {"DISPLAY", "WAYLAND_DISPLAY"};
    options.outputFile = run.outputFile;
    options.closeStandardStreams = run.closedStreams;
    fs::remove(run.outputFile);
    std::vector<std::string> words;
    if (run.asUser && geteuid() == 0) {
        words = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        options.searchPath = true;
    }
    for (const std::string& word :
         {std::string(ZD_ZANDRIFT_EXE), std::string("-headless"), std::string("-constantframetime:0.01")})
        words.push_back(word);
    words.insert(words.end(), arguments.begin(), arguments.end());
    const pid_t pid = SpawnProgram(words, options);
    EXPECT_GT(pid, 0) << words[0];
    return pid;
}

// Waits for the program to end; what it left.
RunResult FinishProgram(pid_t pid, const RunOptions& run) {
    RunResult result;
    if (pid <= 0) return result;
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = ExitCodeOf(status);
    result.output = ReadText(run.outputFile);
    const auto found = run.environment.find("ZANDRIFT_DEV_DIR");
    const fs::path logFolder = found != run.environment.end() ? fs::path(found->second) : run.install;
    if (fs::is_regular_file(logFolder / "zandrift.log")) result.log = ReadText(logFolder / "zandrift.log");
    return result;
}

RunResult RunProgram(const std::vector<std::string>& arguments, const RunOptions& run = {}) {
    return FinishProgram(StartProgram(arguments, run), run);
}

TEST(StartupRunTest, AHeadlessRunCallsTheSceneInOrderAndEnds) {
    const RunResult run =
        RunProgram({"-quitafterframe:5", "script=\"" + kSceneScript + "\"", "g_sTag=\"hello\""});
    ASSERT_EQ(run.exitCode, 0) << run.output << run.log;
    EXPECT_EQ(run.log.rfind("Zandrift Version 0.", 0), 0u) << run.log;
    EXPECT_TRUE(run.InOrder({"scene: InitApp 1", "scene: tag hello", "CZandrift::InitDeviceObjects",
                             "scene: InitScene 1", "CZandrift::RestoreDeviceObjects", "scene: UpdateScene 1",
                             "scene: PreRenderScene 1", "scene: RenderScene 1", "scene: UpdateScene 5",
                             "scene: g_vTime 0.05", "scene: RenderScene 5",
                             "CZandrift::InvalidateDeviceObjects", "CZandrift::DeleteDeviceObjects"}))
        << run.log;
    for (const char* absent : {"scene: InitApp 2", "scene: InitScene 2", "scene: UpdateScene 6",
                               "scene: RenderScene 6", "LUA_ERR"})
        EXPECT_FALSE(run.Has(absent)) << absent << "\n" << run.log;
    EXPECT_TRUE(fs::exists("install/profile.txt"));
    EXPECT_NE(run.output.find("zandrift.log"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Race summary"), std::string::npos) << run.output;  // no bikes
}

// The usage is printed whatever else the command line holds, without a
// display, and nothing else happens: no race, no file written (not even
// the log), status 0.
TEST(StartupRunTest, HelpPrintsTheUsageAndEndsWithoutWritingAFile) {
    const std::vector<std::vector<std::string>> commandLines = {
        {"--help"}, {"-h"}, {"-HELP"}, {"/?"}, {"g_a=1", "--help", "-width:800"}, {"/s", "-h"}};
    for (const std::vector<std::string>& arguments : commandLines) {
        SCOPED_TRACE(arguments.back());
        fs::remove_all("install");
        const RunResult run = RunProgram(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output.rfind("Usage: zandrift ", 0), 0u) << run.output;
        for (const char* part : {"-width:N -height:N", "-quitafterframe:N", "-headless", "/s ", "/c ",
                                 "/p <id>", "g_nInitialScreenWidth=", "script=", "ZANDRIFT_DIR"})
            EXPECT_NE(run.output.find(part), std::string::npos) << part << "\n" << run.output;
        EXPECT_EQ(run.output.find("zandrift: "), std::string::npos) << run.output;  // no run's last line
        std::vector<std::string> files;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator("install"))
            if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), "install").string());
        EXPECT_EQ(files, std::vector<std::string>{"scripts/zandrift.lua"});
    }
}

// The race of computer riders on the staged data ends after its race length
// with its summary: the track and simulated time, one line per rider (none
// has finished a lap, so they stand in their numbers' order, each named
// apart), the lap-time files, and then how the run ended. The frame limit
// is out of reach (fast motion would make its steps run for hours): only
// the race length ends it.
// The install folder "install" with the staged data a race needs; the
// named script of this folder's scripts/ appended to its race scene.
void MakeRaceInstall(const std::string& appendedToRace = "") {
    fs::remove_all("install");
    fs::create_directories("install/ai");
    fs::create_directories("install/LapTimes");
    for (const char* folder : {"scripts", "models", "skinning", "textures", "tracks", "UI", "sound"})
        fs::copy(fs::path(ZD_STAGE_DIR) / folder, fs::path("install") / folder, fs::copy_options::recursive);
    for (const char* file : {"Evolution.release.so", "Evolution.lua"})
        fs::copy(fs::path(ZD_STAGE_DIR) / "ai" / file, fs::path("install/ai") / file);
    if (appendedToRace.empty()) return;
    std::ofstream(fs::path("install/scripts/airace.lua"), std::ios::app)
        << ReadText(std::string(ZD_TEST_DIR) + "/scripts/" + appendedToRace);
}

// The copied plug-in's evaluation period of 240 s becomes 1 s.
void ShortenEvaluationPeriod() {
    const fs::path script = "install/ai/Evolution.lua";
    std::string text = ReadText(script);
    const std::string shipped = "0.3, 240, 20,";
    const std::size_t period = text.find(shipped);
    ASSERT_NE(period, std::string::npos) << "the period's place in Evolution.lua moved";
    text.replace(period, shipped.size(), "0.3, 1, 20,");
    std::ofstream(script, std::ios::binary | std::ios::trunc) << text;
}

// Ends a started program that a failed expectation left running.
class KillAtEnd {
public:
    explicit KillAtEnd(pid_t pid) : m_pid(pid) {}
    ~KillAtEnd() {
        if (m_pid <= 0 || waitpid(m_pid, nullptr, WNOHANG) != 0) return;
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    KillAtEnd(const KillAtEnd&) = delete;
    KillAtEnd& operator=(const KillAtEnd&) = delete;

private:
    pid_t m_pid;
};

// True once the game of that process holds the folder's lock (its id is in
// the lock file); false when it ended first or took a minute.
bool WaitForLockHolder(const fs::path& install, pid_t pid) {
    for (int poll = 0; poll < 1200; ++poll) {
        if (ReadText(install / "zandrift.lock") == std::to_string(pid) + "\n") return true;
        if (waitpid(pid, nullptr, WNOHANG) == pid) return false;
        usleep(50000);
    }
    return false;
}

// A race of ten minutes on the staged data whose scene has the named
// script of this folder's scripts/ appended: only that script ends it early.
RunResult RunAlteredRace(const std::string& appendedToRace) {
    MakeRaceInstall(appendedToRace);
    return RunProgram(
        {"-quitafterframe:100000", "script=\"scripts/airace.lua\"", "g_vRaceSeconds=600", "g_bFastMotion=1"});
}

TEST(StartupRunTest, AHeadlessRaceEndsAfterItsLengthWithASummaryLinePerRider) {
    MakeRaceInstall();
    const RunResult run = RunProgram(
        {"-quitafterframe:100000", "script=\"scripts/airace.lua\"", "g_vRaceSeconds=1", "g_bFastMotion=1"});
    ASSERT_EQ(run.exitCode, 0) << run.output << run.log;
    EXPECT_FALSE(run.Has("LUA_ERR")) << run.log;
    const std::size_t summary = run.output.find("Race summary: tracks/long.tra, simulated time 00:01.00\n");
    ASSERT_NE(summary, std::string::npos) << run.output;
    std::istringstream lines(run.output.substr(summary));
    std::string line;
    std::getline(lines, line);
    for (int number = 1; number <= 10; ++number) {
        ASSERT_TRUE(std::getline(lines, line)) << run.output;
        char head[64];
        std::snprintf(head, sizeof head, "%2d. Bike %2d  Evolution %d ", number, number, number);
        EXPECT_EQ(line.rfind(head, 0), 0u) << line;
        EXPECT_NE(line.find("laps   0  total        -  best lap        -  crashes "), std::string::npos)
            << line;
    }
    // No rider finished a lap, so there is no lap-time file to point at.
    const std::string folder = fs::canonical("install").string();
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "zandrift: done; log in " + folder + "/zandrift.log");
}

// The install folder's files of a race, each made unwritable in its own
// way. The race lasts five simulated seconds with an evaluation period of
// one, so the plug-in saves its population and statistics as well as the
// bikes their lap-time files. Every file that could not be saved is
// reported once with its path and why, listed at the end, and makes the
// run fail; the closing line points at the log only when it was written.
TEST(StartupRunTest, ARunThatCouldNotSaveItsFilesSaysWhatWasLostAndFails) {
    struct Case {
        const char* what;
        void (*spoil)();
        bool readOnly;                  // the game runs as a user who may not write there
        std::vector<std::string> lost;  // in the install folder
        const char* reason;
        bool logWritten;
    };
    std::vector<std::string> lapTimes;
    for (int number = 1; number <= 10; ++number)
        lapTimes.push_back("LapTimes/Bike_" + std::to_string(number) + ".txt");
    std::vector<std::string> everything = lapTimes;
    everything.insert(everything.end(), {"ai/Evolution_long.nn", "ai/Evolution1.txt"});
    const Case cases[] = {
        {"a read-only folder",
         [] {
             constexpr fs::perms kWrite =
                 fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
             for (const auto& entry : fs::recursive_directory_iterator("install"))
                 fs::permissions(entry.path(), kWrite, fs::perm_options::remove);
             fs::permissions("install", kWrite, fs::perm_options::remove);
         },
         true, everything, "Permission denied", false},
        {"LapTimes a file",
         [] {
             fs::remove_all("install/LapTimes");
             std::ofstream("install/LapTimes") << "in the way";
         },
         false, lapTimes, "Not a directory", true},
        {"zandrift.log a folder",
         [] { fs::create_directories("install/zandrift.log"); },
         false,
         {},
         "Is a directory",
         false},
        {"ai/Evolution1.txt a folder",
         [] { fs::create_directories("install/ai/Evolution1.txt"); },
         false,
         {"ai/Evolution1.txt"},
         "Is a directory",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeRaceInstall();
        ShortenEvaluationPeriod();
        const std::string folder = fs::canonical("install").string();
        c.spoil();
        RunOptions options;
        options.asUser = c.readOnly;
        const RunResult run =
            RunProgram({"-quitafterframe:100000", "-width:160", "-height:120",
                        "script=\"scripts/airace.lua\"", "g_vRaceSeconds=5", "g_bFastMotion=1"},
                       options);
        fs::permissions("install", fs::perms::owner_write, fs::perm_options::add);
        for (const auto& entry : fs::recursive_directory_iterator("install"))
            fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);

        EXPECT_EQ(run.exitCode, c.lost.empty() ? 0 : 1) << run.output;
        for (const std::string& name : c.lost) {
            const std::string path = folder + "/" + name;
            EXPECT_NE(run.output.find("Not saved: " + path + " (" + c.reason + ")\n"), std::string::npos)
                << name << "\n"
                << run.output;
            // Reported once when it failed, however often it was saved.
            std::istringstream lines(run.output);
            int reports = 0;
            for (std::string line; std::getline(lines, line);) {
                const bool named =
                    line.find(name + ":") != std::string::npos || line.find(name + " ") != std::string::npos;
                reports += named && line.find("could not") != std::string::npos;
            }
            EXPECT_EQ(reports, 1) << name << "\n" << run.output;
        }
        std::istringstream lines(run.output);
        int listed = 0;
        for (std::string line; std::getline(lines, line);)
            listed += line.starts_with("Not saved: ");
        EXPECT_EQ(listed, static_cast<int>(c.lost.size())) << run.output;
        EXPECT_EQ(run.output.find("Lap times of finished laps"), std::string::npos) << run.output;

        const std::string verdict = c.lost.empty()
                                        ? "done"
                                        : "failed: " + std::to_string(c.lost.size()) + " file" +
                                              (c.lost.size() > 1 ? "s" : "") + " could not be saved";
        const std::string log = folder + "/zandrift.log";
        const std::string place = c.logWritten
                                      ? "log in " + log
                                      : "no log (could not write " + log + ": " + std::string(c.reason) + ")";
        EXPECT_TRUE(run.output.ends_with("zandrift: " + verdict + "; " + place + "\n")) << run.output;
        EXPECT_EQ(fs::is_regular_file(log), c.logWritten);
    }
}

// One game at a time in an install folder: a second one started while the
// first runs is refused at once, naming the folder and the first game's
// process, and touches nothing there; the first runs on to its end with its
// log whole.
TEST(StartupRunTest, ASecondGameInTheSameFolderIsRefusedAndTheFirstRunsOn) {
    RunOptions first;
    first.outputFile = "first.txt";
    const pid_t holder = StartProgram(
        {"-quitafterframe:100000", "script=\"" + kSceneScript + "\"", "g_sReleaseFile=\"release\""}, first);
    const KillAtEnd guard(holder);
    ASSERT_TRUE(WaitForLockHolder("install", holder));
    const std::string folder = fs::canonical("install").string();

    RunOptions second;
    second.outputFile = "second.txt";
    const RunResult refused =
        RunProgram({"-quitafterframe:3", "script=\"" + kSceneScript + "\"", "g_sTag=\"second\""}, second);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.output, "zandrift: the install folder " + folder +
                                  " is in use by another game (process " + std::to_string(holder) +
                                  "); only one game runs in an install folder at a time\n");

    std::ofstream("install/release") << "";
    const RunResult run = FinishProgram(holder, first);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.output.ends_with("zandrift: done; log in " + folder + "/zandrift.log\n")) << run.output;
    EXPECT_TRUE(run.InOrder(
        {"Zandrift Version", "scene: tag nil", "scene: RenderScene 1", "CZandrift::DeleteDeviceObjects"}))
        << run.log;
    EXPECT_FALSE(run.Has("second")) << run.log;
}

// The kernel drops the lock of a game that is killed: the next game runs.
TEST(StartupRunTest, AKilledGamesFolderIsFreeForTheNext) {
    RunOptions killed;
    killed.outputFile = "killed.txt";
    const pid_t holder = StartProgram({"-quitafterframe:100000", "script=\"" + kSceneScript + "\""}, killed);
    const KillAtEnd guard(holder);
    ASSERT_TRUE(WaitForLockHolder("install", holder));
    ASSERT_EQ(kill(holder, SIGKILL), 0);
    EXPECT_EQ(FinishProgram(holder, killed).exitCode, 128 + SIGKILL);

    const RunResult next = RunProgram({"-quitafterframe:3", "script=\"" + kSceneScript + "\""});
    EXPECT_EQ(next.exitCode, 0) << next.output;
    EXPECT_TRUE(next.Has("scene: RenderScene 3")) << next.log;
}

// A scene ends the program with a status of its own from 1 to 125; another
// status (negative, or one the shell keeps for its own meanings and for
// signals) ends it as failed with 1.
TEST(StartupRunTest, ASceneEndsTheProgramWithItsOwnStatus) {
    const struct {
        const char* status;  // Lua; none: zd.Exit()
        int exitCode;
        const char* verdict;
    } cases[] = {
        {nullptr, 0, "done"},  // zd.Exit()
        {"0", 0, "done"},
        {"1", 1, "failed"},
        {"3", 3, "ended with the scene's status 3"},
        {"125", 125, "ended with the scene's status 125"},
        {"126", 1, "failed"},
        {"255", 1, "failed"},
        {"-1", 1, "failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status ? c.status : "none");
        std::vector<std::string> arguments = {"-quitafterframe:10", "script=\"" + kSceneScript + "\"",
                                              "g_nExitAtStep=2"};
        if (c.status) arguments.push_back(std::string("g_ExitStatus=") + c.status);
        const RunResult run = RunProgram(arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_FALSE(run.Has("scene: UpdateScene 3")) << run.log;
        EXPECT_TRUE(run.output.starts_with(std::string("zandrift: ") + c.verdict + "; log in "))
            << run.output;
    }
}

// Without a frame limit on the command line a headless run ends after 3000
// frames, unless its scene has a race length: then it runs its race.
TEST(StartupRunTest, AHeadlessRunWithARaceLengthRunsItsRaceWithoutAFrameLimit) {
    const RunResult run = RunProgram({"script=\"" + kSceneScript + "\"", "g_vRaceSeconds=31"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.Has("scene: race over at 31.00\n")) << run.log;
    EXPECT_TRUE(run.Has("scene: RenderScene 3100\n")) << run.log;
}

// A stop signal ends a headless run through its shutdown, but the run did
// not finish: its last line says it was stopped and it ends with the
// shell's status for the signal (a finished run ends "done" with 0, above).
TEST(StartupRunTest, AStopSignalEndsAHeadlessRunAsStopped) {
    for (const auto& [signal, name] : {std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGINT, "SIGINT"}}) {
        SCOPED_TRACE(name);
        const RunResult run =
            RunProgram({"-quitafterframe:100000", "script=\"" + kSceneScript + "\"", "g_nSignalAtStep=3",
                        "g_sSignal=\"" + std::string(name + 3) + "\""});
        EXPECT_EQ(run.exitCode, 128 + signal) << run.output << run.log;
        EXPECT_TRUE(run.InOrder({"scene: UpdateScene 3", "CZandrift::DeleteDeviceObjects"})) << run.log;
        EXPECT_FALSE(run.Has("scene: UpdateScene 100\n")) << run.log;
        const std::string last = "zandrift: stopped by " + std::string(name) + "; log in " +
                                 fs::canonical("install").string() + "/zandrift.log\n";
        EXPECT_TRUE(run.output.ends_with(last)) << run.output;
    }
}

// A race whose world halted (a scene set a gravity that throws the bikes
// beyond the world's bounds) would stand still to its end and look like a
// race that ran: it ends at once as failed, names why, prints no race
// summary and ends with status 1.
TEST(StartupRunTest, AHeadlessRaceWhoseWorldHaltedEndsAtOnceAsFailed) {
    const RunResult run = RunAlteredRace("pullapart.lua");
    EXPECT_EQ(run.exitCode, 1) << run.output << run.log;
    EXPECT_TRUE(run.Has("A body of the physics went beyond the world's bounds")) << run.log;
    EXPECT_EQ(run.output.find("Race summary"), std::string::npos) << run.output;
    const std::string last =
        "zandrift: failed: the physics of the scene halted (a body went beyond the "
        "world's bounds); log in " +
        fs::canonical("install").string() + "/zandrift.log\n";
    EXPECT_TRUE(run.output.ends_with(last)) << run.output;
}

// `exit` may come at any point of a run (from a library, an error handler,
// a script) with the scene loaded. The static objects then go in an order
// of their own, and nothing may release the scene through one that is
// already gone (the heap was corrupted: the skinned meshes' shared effect
// freed twice, the AI plug-in's registry of networks read after its end).
TEST(StartupRunTest, ExitCalledMidRaceEndsTheProgramWithItsStatus) {
    const RunResult run = RunAlteredRace("exitmidrace.lua");
    EXPECT_EQ(run.exitCode, 3) << run.output << run.log;
}

// A launcher may close standard input, output and error: the files and the
// stop pipe opened at start must not take their numbers, or a report
// written to standard error (here a refused script call) would reach the
// pipe as a stop request. The run goes on to its last frame and ends "done".
TEST(StartupRunTest, AHeadlessRunWithItsStandardStreamsClosedRunsToItsEnd) {
    fs::remove_all("install");
    RunOptions closed;
    closed.closedStreams = true;
    const RunResult run =
        RunProgram({"-quitafterframe:20", "script=\"" + kSceneScript + "\"", "g_nRefuseAtStep=2"}, closed);
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_TRUE(run.InOrder({"scene: UpdateScene 2", "PhysicSetProperties: ", "scene: RenderScene 20",
                             "CZandrift::DeleteDeviceObjects"}))
        << run.log;
}

// Bad input is reported in the log; the program still shuts down by itself.
TEST(StartupRunTest, BadInputIsReportedAndTheProgramEndsCleanly) {
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::vector<std::string> logged;  // in this order
        bool sceneRuns;
    };
    const Case cases[] = {
        // A command line that is not valid Lua: both of its runs are reported.
        {{"g_x="}, 0, {"[LUA_ERRSYNTAX]", "scene: InitApp 1", "[LUA_ERRSYNTAX]"}, true},
        // An out-of-range value and an unknown option are reported in one
        // box and kept out of the Lua text.
        {{"-width:-5", "-bogus", "g_sTag=1"},
         0,
         {"[Command line] These command-line options have a missing or bad value and are "
          "ignored:\n-width:-5\n\n"
          "These command-line options are unknown and are ignored:\n-bogus\n",
          "scene: tag 1"},
         true},
        // The screensaver's run races its own scene, not the start script
        // (which this install folder lacks).
        {{"/s"},
         1,
         {"Screensaver mode 3", "Screensaver run: script=\"scripts/trackdb.lua\"", "nothing to run"},
         false},
        // Headless, the start-up question takes its default answer.
        {{"g_nFullScreen=2", "g_nPaddle=3"}, 0, {"Full Screen ?", "Use Paddle ?"}, true},
        // No start script: nothing can run.
        {{"script=\"scripts/none.lua\""}, 1, {"scripts/none.lua not found", "nothing to run"}, false},
        // The device cannot be made: shutdown still runs.
        {{"g_nInitialScreenWidth=0"}, 1, {"scene: InitApp 1", "positive size"}, false},
        // A side longer than any back buffer the device is asked for: from
        // the scripts it is fatal, named with the reason; on the command
        // line it is a bad value like the others, and the run goes on.
        {{"g_nInitialScreenWidth=100000"},
         1,
         {"scene: InitApp 1",
          "The device cannot make a back buffer of 100000 x 768: it draws at most 16384 pixels a side."},
         false},
        {{"-width:100000", "g_sTag=1"},
         0,
         {"[Command line] These command-line options have a missing or bad value and are ignored:\n"
          "-width:100000 (the graphics device draws at most 16384 pixels a side)\n",
          "scene: tag 1"},
         true},
    };
    for (const Case& c : cases) {
        fs::remove_all("install");
        const RunResult run = RunProgram([&] {
            std::vector<std::string> arguments = c.arguments;
            arguments.push_back("-quitafterframe:3");
            return arguments;
        }());
        const std::string label = c.arguments.back();
        EXPECT_EQ(run.exitCode, c.exitCode) << label << "\n" << run.output << run.log;
        EXPECT_TRUE(run.InOrder(c.logged)) << label << "\n" << run.log;
        EXPECT_EQ(run.Has("scene: RenderScene 3"), c.sceneRuns) << label << "\n" << run.log;
        EXPECT_FALSE(run.Has("scene: RenderScene 4")) << label;
    }
}

TEST(StartupRunTest, DevDirSelectsTheDeveloperDataFolder) {
    fs::create_directories("dev/scripts");
    fs::copy_file(kSceneScript, "dev/scripts/zandrift.lua");
    const std::string dev = fs::absolute("dev").string();
    RunOptions options;
    options.environment = {{"ZANDRIFT_DEV_DIR", dev}};
    const RunResult run = RunProgram({"-quitafterframe:2", "DevDir=1"}, options);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.InOrder({"scene: tag nil DevDir 1", "scene: RenderScene 2"})) << run.log;
    EXPECT_FALSE(fs::exists("install/zandrift.log"));
}

TEST(StartupRunTest, AnInstallFolderThatCannotBeEnteredLeavesTheCurrentFolder) {
    RunOptions options;
    options.environment = {{"ZANDRIFT_DIR", "no/such/folder"}};
    options.install = ".";
    const RunResult run = RunProgram({"-quitafterframe:2"}, options);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.InOrder({"cannot enter the install folder", "scene: RenderScene 2"})) << run.log;
}

// A scene that draws the overlay text, a plain and a textured sprite, and
// presses P through a key recording: the capture shows all three.
TEST(StartupRunTest, TheScreenshotKeyCapturesWhatTheSceneDrew) {
    fs::create_directories("install/textures");
    gfx::Image blue(2, 2);
    for (std::size_t i = 0; i < blue.pixels.size(); i += 4)
        blue.pixels[i] = blue.pixels[i + 3] = 0xFF;  // B, G, R, A in memory
    ASSERT_TRUE(gfx::SaveImageToFile("install/textures/blue.bmp", blue, gfx::ImageFileType::Bmp));
    // P (record slot 0) is down in the third step only; 255 ends the recording.
    std::ofstream("install/keys.rec", std::ios::binary) << std::string("\0\0\1\xFF", 4);

    const std::string script = std::string(ZD_TEST_DIR) + "/scripts/drawing.lua";
    const RunResult run = RunProgram({"-quitafterframe:6", "script=\"" + script + "\""});
    ASSERT_EQ(run.exitCode, 0) << run.output << run.log;
    EXPECT_FALSE(run.Has("LUA_ERR")) << run.log;
    EXPECT_FALSE(run.Has("not created")) << run.log;
    EXPECT_FALSE(fs::exists("install/Captures/Capture00001.bmp"));  // one step with P: one capture
    gfx::Image shot;
    std::string error;
    ASSERT_TRUE(gfx::LoadImageFromFile("install/Captures/Capture00000.bmp", shot, &error))
        << error << run.log;
    const int w = shot.width, h = shot.height;
    ASSERT_GT(w, 100);
    auto at = [&](float fx, float fy) {
        const std::size_t offset = static_cast<std::size_t>(static_cast<int>(fy * h)) * shot.pitch +
                                   static_cast<std::size_t>(static_cast<int>(fx * w)) * 4;
        return std::array<int, 3>{shot.pixels[offset + 2], shot.pixels[offset + 1], shot.pixels[offset]};
    };
    struct Probe {
        const char* what;
        float x, y;
        std::array<int, 3> rgb;
    };
    for (const Probe& p : {Probe{"red sprite", 0.2f, 0.6f, {255, 0, 0}},
                           Probe{"blue textured sprite", 0.62f, 0.62f, {0, 0, 255}},
                           Probe{"background", 0.9f, 0.9f, {0, 0, 0}}}) {
        const auto rgb = at(p.x, p.y);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(rgb[c], p.rgb[c], 40) << p.what << " channel " << c;
    }
    // The overlay text ("OpenGL, headless") in the menu dialog's overlay
    // slot, which starts at 0.55 of the width along the top edge. The dialog
    // fades its controls in, so three frames in the text is still faint.
    int bright = 0;
    for (int y = 0; y < 40 && y < h; ++y)
        for (int x = w * 55 / 100; x < w * 95 / 100; ++x) {
            const auto rgb = at(static_cast<float>(x) / w, static_cast<float>(y) / h);
            if (rgb[0] > 5 && rgb[1] > 5) ++bright;
        }
    EXPECT_GT(bright, 50) << "overlay text pixels";
}

}  // namespace
