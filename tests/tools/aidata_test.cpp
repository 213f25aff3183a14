// The AI data tools' race watch (when a rider counts as stuck, and the
// acceptance goals over the riders' reports), their scratch install folder
// and the shipped motion predictor in a race.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Zandrift/app/zandrift.h"
#include "Zandrift/bikes/bike.h"
#include "platform/core/paths.h"
#include "platform/core/rand.h"
#include "platform/math/vector.h"
#include "tools/aidata/airun.h"

namespace {
// Whether the sanitized build's leak check at the end of this process is
// skipped (see ShippedPredictor below).
bool g_bSkipLeakCheckAtExit = false;
}  // namespace

// Asked by the leak checker of the sanitized build before its check at the
// end of the process; never called in other builds.
extern "C" __attribute__((visibility("default"))) int __lsan_is_turned_off() {
    return g_bSkipLeakCheckAtExit ? 1 : 0;
}

namespace {

using airun::CRaceWatch;
using airun::SRiderReport;

constexpr double kStep = 0.01;

// A rider's path, one position per step: the longest stuck span seen.
struct SPathCase {
    const char* what;
    // Position (x, in units) at step n; `respawnAt` steps are placements;
    // the rider waits to start for the first `waitSteps` steps.
    double (*x)(int step);
    int steps;
    std::vector<int> respawnAt;
    int waitSteps;
    double longest;
    int respawns;
};

double StandStill(int) {
    return 500;
}
double Ride(int step) {
    return 20.0 * step;  // 2000 units per second
}
double Creep(int step) {
    return 0.05 * step;  // 5 units per second: 60 units in 12 s
}
double Shake(int step) {
    return step % 2 ? 45 : -45;  // back and forth, never 1 m from where it began
}
double StandThenRide(int step) {
    return step < 800 ? 0 : 20.0 * (step - 800);
}

TEST(RaceWatch, LongestStuckSpanOfARider) {
    const SPathCase cases[] = {
        {"standing still", StandStill, 1200, {}, 0, 12.0, 0},
        {"riding", Ride, 1200, {}, 0, 0.0, 0},
        {"creeping less than 1 m in total", Creep, 1200, {}, 0, 12.0, 0},
        {"shaking on one spot", Shake, 1200, {}, 0, 12.0, 0},
        {"standing, then riding off", StandThenRide, 1200, {}, 0, 8.05, 0},
        // A respawn ends the span even when the rider is put back where it was.
        {"standing, respawned in place twice", StandStill, 1200, {400, 800}, 0, 4.0, 2},
        // Waiting for the start is not being stuck.
        {"waiting 1 s, then standing", StandStill, 1200, {}, 100, 11.0, 0},
    };
    for (const SPathCase& c : cases) {
        CRaceWatch::SSpan span;
        double time = 0;
        for (int step = 0; step < c.steps; ++step) {
            time = step * kStep;
            const bool respawned =
                std::find(c.respawnAt.begin(), c.respawnAt.end(), step) != c.respawnAt.end();
            span.Observe({static_cast<float>(c.x(step)), 0, 0}, respawned, step < c.waitSteps, time,
                         CRaceWatch::kStuckRadius);
        }
        EXPECT_NEAR(span.Longest(time), c.longest, 0.1) << c.what;
        EXPECT_EQ(span.m_nRespawns, c.respawns) << c.what;
    }
}

SRiderReport Rider(int number, int laps, double stuck) {
    SRiderReport r;
    r.m_nNumber = number;
    r.m_szName = "Rider" + std::to_string(number);
    r.m_LapTimes.assign(static_cast<std::size_t>(laps), 100.0f);
    r.m_fLongestStuck = stuck;
    return r;
}

TEST(RaceWatch, GoalsNameEveryRiderThatMissesOne) {
    EXPECT_TRUE(airun::CheckGoals({Rider(1, 3, 4), Rider(2, 5, 10.0)}, 3, 10).empty())
        << "3 laps and exactly 10 s stuck meet the goals";

    const auto failures = airun::CheckGoals({Rider(1, 3, 4), Rider(2, 2, 1), Rider(3, 4, 10.5)}, 3, 10);
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_NE(failures[0].find("rider 2 (Rider2) finished 2 laps"), std::string::npos) << failures[0];
    EXPECT_NE(failures[1].find("rider 3 (Rider3) stayed stuck"), std::string::npos) << failures[1];

    EXPECT_EQ(airun::CheckGoals({}, 1, 10), std::vector<std::string>{"no rider"})
        << "a race without riders fails";
}

// The crash goal counts the crashes of the whole field against its limit;
// a negative limit is no goal.
TEST(RaceWatch, CrashGoalCountsTheField) {
    std::vector<SRiderReport> riders = {Rider(1, 3, 1), Rider(2, 3, 1), Rider(3, 3, 1)};
    riders[0].m_nCrashes = 3;
    riders[2].m_nCrashes = 2;
    struct Case {
        int maxCrashes;
        bool fails;
    };
    for (const Case c : {Case{5, false}, Case{4, true}, Case{0, true}, Case{-1, false}}) {
        SCOPED_TRACE(c.maxCrashes);
        const auto failures = airun::CheckGoals(riders, 3, 10, c.maxCrashes);
        ASSERT_EQ(failures.size(), c.fails ? 1u : 0u);
        if (!c.fails) continue;
        EXPECT_EQ(failures[0], "the riders crashed 5 times, more than " + std::to_string(c.maxCrashes));
    }
}

TEST(RaceWatch, TrackArguments) {
    EXPECT_EQ(airun::TrackPath("long"), "tracks/long.tra");
    EXPECT_EQ(airun::TrackPath("jumps.tra"), "tracks/jumps.tra");
    EXPECT_EQ(airun::TrackPath("other/my.tra"), "other/my.tra");
    EXPECT_EQ(airun::TrackShortName("tracks/hills.tra"), "hills");
}

// ---- Scratch install folder ----

std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// An experiment's parameter script replaces the staged one in the copy only;
// a relative name is found in the folder the program started in, and a
// missing script is an error that leaves the copy as it was.
TEST(ScratchInstall, ReplacesAFileInTheCopyOnly) {
    namespace fs = std::filesystem;
    const fs::path here = fs::current_path();
    WriteText("install/ai/Evolution.lua", "staged");
    WriteText("trial.lua", "trial");
    std::string error;
    {
        airun::CScratchInstall scratch;
        ASSERT_TRUE(scratch.Create(here / "install", "aidata_replace", &error)) << error;
        EXPECT_FALSE(scratch.ReplaceFile("missing.lua", "ai/Evolution.lua", &error));
        EXPECT_NE(error.find("missing.lua"), std::string::npos) << error;
        EXPECT_EQ(FileText("ai/Evolution.lua"), "staged");

        ASSERT_TRUE(scratch.ReplaceFile("trial.lua", "ai/Evolution.lua", &error)) << error;
        EXPECT_EQ(FileText("ai/Evolution.lua"), "trial");
        EXPECT_EQ(FileText(scratch.Path() / "ai/Evolution.lua"), "trial");
    }
    EXPECT_EQ(fs::current_path(), here);
    EXPECT_EQ(FileText("install/ai/Evolution.lua"), "staged");
}

// Every file reachable from `folder`, links followed: its path below the
// folder and its text.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry :
         fs::recursive_directory_iterator(folder, fs::directory_options::follow_directory_symlink))
        if (entry.is_regular_file())
            files[entry.path().lexically_relative(folder).string()] = FileText(entry);
    return files;
}

// The least an install folder needs, and the files of ai/ a run changes.
void MakeInstall(const std::filesystem::path& folder) {
    WriteText(folder / "zandrift", "game");
    WriteText(folder / "scripts/airace.lua", "race");
}
constexpr const char* kAIFiles[] = {"Evolution.nn", "Evolution_long.nn", "Evolution.lua"};
void MakeAIFiles(const std::filesystem::path& ai) {
    for (const char* name : kAIFiles)
        WriteText(ai / name, name);
}

// Install folders that reach their files through symbolic links: given as a
// link, with ai/ a link to a folder elsewhere, with the populations and the
// parameter script links to files elsewhere. The copy holds the files
// themselves: removing the populations a race would load and replacing the
// parameter script in the copy (what aidata train and evolution_bench do)
// leave the original as it was, and the copy holds its files, not links.
TEST(ScratchInstall, ChangesInTheCopyNeverReachTheOriginalThroughALink) {
    namespace fs = std::filesystem;
    WriteText("trial.lua", "trial");
    struct SCase {
        const char* what;
        void (*make)(const fs::path& root);  // makes root/given, the folder the run is given
    };
    const SCase cases[] = {
        {"the folder given is a link",
         [](const fs::path& root) {
             MakeInstall(root / "real");
             MakeAIFiles(root / "real/ai");
             fs::create_directory_symlink(root / "real", root / "given");
         }},
        {"ai/ is a link to a folder elsewhere",
         [](const fs::path& root) {
             MakeInstall(root / "given");
             MakeAIFiles(root / "elsewhere");
             fs::create_directory_symlink("../elsewhere", root / "given/ai");
         }},
        {"the files in ai/ are links to files elsewhere",
         [](const fs::path& root) {
             MakeInstall(root / "given");
             MakeAIFiles(root / "elsewhere");
             fs::create_directories(root / "given/ai");
             for (const char* name : kAIFiles)
                 fs::create_symlink(root / "elsewhere" / name, root / "given/ai" / name);
         }},
    };
    int n = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path root = fs::current_path() / ("links" + std::to_string(n++));
        fs::create_directories(root);
        c.make(root);
        const auto before = Snapshot(root);
        ASSERT_EQ(before.count("given/ai/Evolution_long.nn"), 1u);
        {
            airun::CScratchInstall scratch;
            std::string error;
            ASSERT_TRUE(scratch.Create(root / "given", "aidata_links", &error)) << error;
            std::vector<std::string> removed;
            ASSERT_TRUE(airun::RemoveLoadablePopulations("tracks/long.tra", &removed, &error)) << error;
            EXPECT_EQ(removed.size(), 2u);
            ASSERT_TRUE(scratch.ReplaceFile("trial.lua", "ai/Evolution.lua", &error)) << error;
            EXPECT_EQ(FileText("ai/Evolution.lua"), "trial");
            EXPECT_EQ(FileText("zandrift"), "game");
            for (const fs::directory_entry& entry : fs::recursive_directory_iterator("."))
                EXPECT_FALSE(entry.is_symlink()) << entry.path();
        }
        EXPECT_EQ(Snapshot(root), before);
    }
}

// Every entry below `folder` (links not followed) and, for a file, its size.
std::map<std::string, std::uintmax_t> Entries(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::map<std::string, std::uintmax_t> entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        entries[entry.path().lexically_relative(folder).string()] =
            entry.is_regular_file() ? entry.file_size() : 0;
    return entries;
}

// Sets TMPDIR (the system's temporary folder) for its lifetime.
class CTemporaryFolder {
public:
    explicit CTemporaryFolder(const std::filesystem::path& folder) {
        const char* previous = std::getenv("TMPDIR");
        if (previous) m_Saved = previous;
        m_bHad = previous != nullptr;
        std::filesystem::create_directories(folder);
        setenv("TMPDIR", folder.c_str(), 1);
    }
    ~CTemporaryFolder() {
        if (m_bHad)
            setenv("TMPDIR", m_Saved.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    CTemporaryFolder(const CTemporaryFolder&) = delete;
    CTemporaryFolder& operator=(const CTemporaryFolder&) = delete;

private:
    std::string m_Saved;
    bool m_bHad = false;
};

// A link to a folder that holds it would make the copy endless, and a
// temporary folder inside the install folder would put the copy into what
// it copies: both are refused, with the reason.
TEST(ScratchInstall, RefusesACopyThatWouldNeverEnd) {
    namespace fs = std::filesystem;
    WriteText("loop/zandrift", "game");
    fs::create_directory_symlink(".", "loop/self");
    WriteText("holder/zandrift", "game");
    fs::create_directories("holder/tmp");
    const fs::path here = fs::current_path();
    std::string error;
    {
        airun::CScratchInstall scratch;
        EXPECT_FALSE(scratch.Create(here / "loop", "aidata_loop", &error));
        EXPECT_NE(error.find("loop/self is a link to a folder that holds it"), std::string::npos) << error;
    }
    {
        CTemporaryFolder folder(here / "holder/tmp");
        airun::CScratchInstall scratch;
        EXPECT_FALSE(scratch.Create(here / "holder", "aidata_inside", &error));
        EXPECT_NE(error.find("lies inside it"), std::string::npos) << error;
    }
    EXPECT_EQ(fs::current_path(), here);
    EXPECT_TRUE(fs::is_empty("holder/tmp"));
}

// Whether a scratch copy tagged `tag` (of any process) is left in the
// system's temporary folder.
bool ScratchLeft(const std::string& tag) {
    namespace fs = std::filesystem;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::temp_directory_path()))
        if (entry.path().filename().string().rfind(tag + ".", 0) == 0) return true;
    return false;
}

// A folder reached by two ways is copied once: folders d0 to d3 with two
// links each to the next, and one file at the end, would make sixteen copies
// of it. The second way is refused, naming the link. A copy that would pass
// the size limit (a link to some large tree) stops at the file that would
// pass it. Either way the copy made so far goes.
TEST(ScratchInstall, CopiesEachFolderOnceAndStopsAtItsSizeLimit) {
    namespace fs = std::filesystem;
    const fs::path here = fs::current_path();
    WriteText("diamond/zandrift", "game");
    for (int level = 0; level < 4; ++level)
        for (const char* link : {"a", "b"}) {
            fs::create_directories(here / ("d" + std::to_string(level)));
            fs::create_directory_symlink(here / ("d" + std::to_string(level + 1)),
                                         here / ("d" + std::to_string(level)) / link);
        }
    WriteText("d4/file", std::string(65536, 'x'));
    fs::create_directory_symlink(here / "d0", "diamond/d0");
    WriteText("large/zandrift", "game");
    WriteText("large/one", std::string(600 << 10, 'x'));
    WriteText("large/two", std::string(600 << 10, 'x'));
    struct SCase {
        const char* folder;
        std::uintmax_t limit;
        const char* reason;
    };
    const SCase cases[] = {
        {"diamond", airun::CScratchInstall::kSizeLimit, "is a second way to the folder copied from "},
        {"large", 1 << 20, "the copy would exceed 1 MiB at "},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::string tag = std::string("aidata_once_") + c.folder;
        {
            airun::CScratchInstall scratch;
            scratch.SetSizeLimit(c.limit);
            std::string error;
            EXPECT_FALSE(scratch.Create(here / c.folder, tag, &error));
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
            EXPECT_NE(error.find(std::string(c.folder) + "/"), std::string::npos) << error;
        }
        EXPECT_EQ(fs::current_path(), here);
    }
    for (const SCase& c : cases)
        EXPECT_FALSE(ScratchLeft(std::string("aidata_once_") + c.folder));
}

// A link in the install folder that leads to the copy's own folder, into
// it, or to a folder that holds it (the temporary folder, a folder above
// it) would copy the copy into itself, each level a new folder, until the
// size limit or a path too long ends it. It is refused at once, naming the
// link, and the temporary folder is left as it was. An install folder inside
// the copy's folder (which is emptied before the copy) is refused before
// anything is removed.
TEST(ScratchInstall, NeverCopiesTheCopyIntoItself) {
    namespace fs = std::filesystem;
    const fs::path here = fs::current_path();
    const fs::path temporary = here / "tmp";
    const std::string tag = "aidata_self";
    const fs::path copy = temporary / (tag + "." + std::to_string(::getpid()));
    struct SCase {
        const char* what;
        const char* install;  // below `here`
        const char* link;     // in the install folder, made by `make`
        fs::path target;
        const char* reason;
    };
    const SCase cases[] = {
        {"the temporary folder", "install", "tmplink", temporary, "which holds the copy being made"},
        {"a folder above it", "install", "up", here, "which holds the copy being made"},
        {"the root", "install", "root", "/", "which holds the copy being made"},
        {"the copy itself", "install", "self", copy, "is a link into the copy being made"},
        {"a folder of the copy", "install", "ai/again", copy / "ai", "is a link into the copy being made"},
        {"the install folder inside the copy's folder",
         "tmp/aidata_self.%/install",
         nullptr,
         {},
         "lies inside the copy's destination"},
    };
    CTemporaryFolder folder(temporary);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string install = c.install;
        if (const std::size_t pid = install.find('%'); pid != std::string::npos)
            install.replace(pid, 1, std::to_string(::getpid()));
        const fs::path from = here / install;
        fs::remove_all(here / "install");
        MakeInstall(from);
        WriteText(from / "ai/Evolution.nn", std::string(65536, 'x'));
        if (c.link) fs::create_directory_symlink(c.target, from / c.link);
        const auto before = Entries(temporary);
        {
            airun::CScratchInstall scratch;
            scratch.SetSizeLimit(1 << 20);
            std::string error;
            EXPECT_FALSE(scratch.Create(from, tag, &error));
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
            if (c.link) {
                EXPECT_NE(error.find((from / c.link).string() + " is a link"), std::string::npos) << error;
            }
        }
        EXPECT_EQ(fs::current_path(), here);
        EXPECT_EQ(Entries(temporary), before);
        fs::remove_all(here / "install");
        fs::remove_all(copy);
    }
}

// An interrupt that comes while a copy is made stops it before its next
// file, and ends the process once the scratch installs are gone: the copy
// does not run on to its end first. (The first scratch install holds the
// interrupt, as a run's would while it copies.)
TEST(ScratchInstall, AnInterruptStopsTheCopyBeforeItsNextFile) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    namespace fs = std::filesystem;
    WriteText("many/zandrift", "game");
    for (int i = 0; i < 100; ++i)
        WriteText("many/files/" + std::to_string(i), "file");
    const fs::path from = fs::current_path() / "many";
    auto interruptedCopy = [&] {
        airun::CScratchInstall holder;
        std::string error;
        if (!holder.Create(from, "aidata_copy_holder", &error)) std::_Exit(3);
        std::raise(SIGINT);
        airun::CScratchInstall scratch;
        if (scratch.Create(from, "aidata_copy_interrupted", &error)) std::_Exit(4);
        if (error.find("interrupted") == std::string::npos) std::_Exit(5);
        int copied = 0;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(scratch.Path()))
            copied += entry.is_regular_file();
        if (copied > 1) std::_Exit(6);
    };
    EXPECT_EXIT(
        {
            interruptedCopy();
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGINT), "");
    EXPECT_FALSE(ScratchLeft("aidata_copy_holder"));
    EXPECT_FALSE(ScratchLeft("aidata_copy_interrupted"));
}

// Interrupted, a run stops at its next frame, its scratch copy is removed,
// and only then does the signal end the process. A signal the process
// ignores (a run under nohup) is not held: the run carries on.
TEST(ScratchInstall, AnInterruptEndsTheProcessOnlyAfterTheCopyIsRemoved) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    WriteText("small/ai/Evolution.lua", "staged");
    const std::filesystem::path from = std::filesystem::current_path() / "small";
    struct SCase {
        int signal;
        bool ignored;
    };
    for (const SCase c :
         {SCase{SIGINT, false}, SCase{SIGTERM, false}, SCase{SIGHUP, false}, SCase{SIGHUP, true}}) {
        const std::string tag =
            "aidata_interrupt_" + std::to_string(c.signal) + (c.ignored ? "_ignored" : "");
        auto interruptedRun = [&] {
            if (c.ignored) std::signal(c.signal, SIG_IGN);
            {
                airun::CScratchInstall scratch;
                std::string error;
                if (!scratch.Create(from, tag, &error)) std::_Exit(3);
                std::raise(c.signal);
                if (airun::InterruptHeld() == c.ignored) std::_Exit(4);
                if (!std::filesystem::exists(scratch.Path() / "ai/Evolution.lua")) std::_Exit(5);
            }
            std::_Exit(0);
        };
        if (c.ignored)
            EXPECT_EXIT(interruptedRun(), ::testing::ExitedWithCode(0), "") << c.signal;
        else
            EXPECT_EXIT(interruptedRun(), ::testing::KilledBySignal(c.signal), "") << c.signal;
        EXPECT_FALSE(ScratchLeft(tag)) << c.signal;
    }
}

// ---- Workers ----

// Whether process `pid` runs (a zombie no longer does).
bool Running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

// The workers' process ids, which each wrote into `folder` as the file of
// its job.
std::vector<pid_t> WorkerIds(const std::filesystem::path& folder) {
    std::vector<pid_t> ids;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder))
        ids.push_back(static_cast<pid_t>(std::stol(FileText(entry.path()))));
    return ids;
}

// A worker's job for the tests below, on a scratch copy of `from` tagged
// `tag`: once its copy is made it writes its process id into
// `ids`/<job>; the first worker then, once the second has written its id
// too, sends `signal` to the parent; every worker then waits for an
// interrupt as a race runs until one (at most a minute).
bool WaitingJob(int job, const std::filesystem::path& from, const std::string& tag,
                const std::filesystem::path& ids, int signal) {
    airun::CScratchInstall scratch;
    std::string error;
    if (!scratch.Create(from, tag, &error)) return false;
    WriteText(ids / std::to_string(job), std::to_string(::getpid()));
    constexpr int kTries = 60000;
    int tries = 0;
    if (job == 0) {
        while (!std::filesystem::exists(ids / "1") && ++tries < kTries)
            ::usleep(1000);
        ::kill(::getppid(), signal);
    }
    for (tries = 0; !airun::InterruptHeld() && tries < kTries; ++tries)
        ::usleep(1000);
    return true;
}

// A stop of the parent reaches every worker. An interrupt sent to the
// parent alone is passed on: each running worker stops, removes its scratch
// copy and ends by it, and the parent ends by the same signal once every
// worker has ended. A parent that dies with no chance to pass anything on
// (SIGKILL) still ends its workers: each gets SIGTERM, stops and removes
// its copy. Either way no worker starts after the stop.
TEST(Workers, AStopOfTheParentReachesEveryWorker) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    namespace fs = std::filesystem;
    const fs::path here = fs::current_path();
    WriteText("workers_install/zandrift", "game");
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGKILL}) {
        SCOPED_TRACE(signal);
        const std::string tag = "aidata_workers_" + std::to_string(signal);
        const fs::path ids = here / tag;
        fs::remove_all(ids);
        fs::create_directories(ids);
        auto run = [&] {
            airun::RunWorkers(
                3, 2, [&](int job) { return WaitingJob(job, here / "workers_install", tag, ids, signal); });
            std::_Exit(0);
        };
        EXPECT_EXIT(run(), ::testing::KilledBySignal(signal), "");
        const std::vector<pid_t> workers = WorkerIds(ids);
        EXPECT_EQ(workers.size(), 2u) << "a worker started after the stop, or one never did";
        // Orphans end by themselves, at their next look at the interrupts.
        for (int tries = 0; tries < 600 && std::any_of(workers.begin(), workers.end(), Running); ++tries)
            ::usleep(100000);
        for (const pid_t worker : workers)
            EXPECT_FALSE(Running(worker)) << "worker " << worker << " outlived its parent";
        EXPECT_FALSE(ScratchLeft(tag));
    }
}

// The jobs' statuses are counted: a job that fails or ends by a signal is a
// failure; with no interrupt every job runs, at most `jobs` at a time.
TEST(Workers, CountsTheJobsThatFailed) {
    EXPECT_EQ(airun::RunWorkers(5, 2, [](int job) { return job % 2 == 0; }), 2);
    EXPECT_EQ(airun::RunWorkers(3, 1,
                                [](int job) {
                                    if (job == 1) std::raise(SIGKILL);
                                    return true;
                                }),
              1);
    EXPECT_EQ(airun::RunWorkers(0, 4, [](int) { return false; }), 0);
}

}  // namespace

// ---- Races of the shipped riders ----

namespace {

math::Vec3 RecordPosition(const CBike& bike) {
    return {bike.m_State.m_vPosition.x, bike.m_State.m_vPosition.y, bike.m_State.m_vPosition.z};
}

// Starts a race of the hand-written pilots (or the populations) on
// short.tra in a scratch copy of the staged install folder, the game's
// generator seeded with `seed`; false (and a test failure) when it cannot.
bool StartShortRace(airun::CScratchInstall& scratch, airun::CAIRace& race, const std::string& aiFile,
                    unsigned int seed) {
    std::string error;
    race.SetSeed(seed);
    if (scratch.Create(ZD_STAGE_DIR, "aidata_tests", &error) &&
        (aiFile != airun::kPilotFile || airun::WritePilotFile()) &&
        race.Start("tracks/short.tra", false, &error, aiFile))
        return true;
    ADD_FAILURE() << error;
    return false;
}

// Where the riders of a race on short.tra are after `frames` frames.
std::vector<math::Vec3> RaceAndPlace(const std::string& aiFile, unsigned int seed, int frames) {
    airun::CScratchInstall scratch;
    airun::CAIRace race;
    if (!StartShortRace(scratch, race, aiFile, seed)) return {};
    for (int frame = 0; frame < frames; ++frame)
        race.Frame();
    std::vector<math::Vec3> places;
    for (int i = 0; i < race.App().m_pComputerBike.GetSize(); ++i)
        places.push_back(RecordPosition(*race.App().m_pComputerBike[i]));
    return places;
}

bool SamePlaces(const std::vector<math::Vec3>& a, const std::vector<math::Vec3>& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](const auto& p, const auto& q) { return p.x == q.x && p.y == q.y && p.z == q.z; });
}

// The pilots' race of a comparison runs after the evolved riders' in the
// same process: it must be the race its seed gives, whatever ran before it.
// Another seed gives another race (the riders start after other delays).
TEST(AIRace, ARaceDependsOnItsSeedAlone) {
    constexpr int kFrames = 300;
    const std::vector<math::Vec3> first = RaceAndPlace(airun::kPilotFile, 5, kFrames);
    ASSERT_EQ(first.size(), static_cast<std::size_t>(airun::kRiders));
    RaceAndPlace(airun::kAIFile, 5, kFrames);
    EXPECT_TRUE(SamePlaces(first, RaceAndPlace(airun::kPilotFile, 5, kFrames)));
    EXPECT_FALSE(SamePlaces(first, RaceAndPlace(airun::kPilotFile, 6, kFrames)));
}

// A crash counts as a collision when another bike is within 2 m of the
// rider at the step it happens. The fixture is a started race with every
// bike's recorded position set by hand: the first rider crashes with the
// second one the given distance away and the rest far off.
TEST(RaceWatch, ACrashBesideAnotherBikeIsACollision) {
    struct SCase {
        float metres;
        int collisions;
    };
    for (const SCase c : {SCase{0.7f, 1}, SCase{1.9f, 1}, SCase{2.1f, 0}, SCase{30.0f, 0}}) {
        airun::CScratchInstall scratch;
        airun::CAIRace race;
        ASSERT_TRUE(StartShortRace(scratch, race, airun::kPilotFile, platform::kInitialSeed));
        CZandrift& app = race.App();
        CRaceWatch watch;
        watch.Observe(app, 0);
        for (int i = 0; i < app.m_pBike.GetSize(); ++i)
            app.m_pBike[i]->m_State.m_vPosition = {10000.0f * static_cast<float>(i), 0, 0};
        app.m_pComputerBike[1]->m_State.m_vPosition = {100.0f * c.metres, 0, 0};
        ++app.m_pComputerBike[0]->m_nCrashes;
        watch.Observe(app, 0.01);
        watch.Observe(app, 0.02);  // the same crash is counted once
        const std::vector<SRiderReport> reports = watch.Reports(app, 0.02);
        ASSERT_EQ(reports.size(), static_cast<std::size_t>(airun::kRiders));
        EXPECT_EQ(reports[0].m_nCollisions, c.collisions) << c.metres << " m";
        EXPECT_EQ(reports[1].m_nCollisions, 0) << "the bike that did not crash";
    }
}

std::string Int32s(std::initializer_list<std::int32_t> values) {
    std::string bytes;
    for (const std::int32_t value : values)
        bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    return bytes;
}

// A population to start a run from is checked whole before the run: the
// staged one is good; one cut short, one with bytes beyond its end, a
// foreign file, one whose counts would need more bytes than any file holds,
// a missing file and a folder are refused with a line naming the file.
TEST(PopulationFile, IsCheckedWholeBeforeARun) {
    namespace fs = std::filesystem;
    std::string good;
    ASSERT_TRUE(platform::ReadFileBytes(std::string(ZD_STAGE_DIR) + "/ai/Evolution_long.nn", good));
    constexpr std::size_t kHeaderBytes = 36;  // the AI file header
    const std::string header = good.substr(0, kHeaderBytes);
    constexpr std::int32_t kMost = 0x7FFFFFFF;
    const std::pair<const char*, std::string> files[] = {
        {"good.nn", good},
        {"cut.nn", good.substr(0, good.size() - 10)},
        {"longer.nn", good + "x"},
        {"foreign.nn", "This is a note, not a population of the evolving riders."},
        // Version 3, generation 0, no track name, then the genome count,
        // weights and normalizer entries.
        {"huge.nn", header + Int32s({3, 0, 0, kMost, kMost, 0})},
        {"entries.nn", header + Int32s({3, 0, 0, 0, 0, kMost})},
    };
    for (const auto& [name, bytes] : files)
        WriteText(fs::path("population") / name, bytes);
    fs::create_directories("population/folder.nn");
    struct SCase {
        const char* name;
        const char* reason;  // empty: the file is good
    };
    const SCase cases[] = {
        {"good.nn", ""},
        {"cut.nn", "is damaged or was cut short"},
        {"longer.nn", "is damaged or was cut short"},
        {"foreign.nn", "wrong file header"},
        {"huge.nn", "is damaged or was cut short"},
        {"entries.nn", "is damaged or was cut short"},
        {"missing.nn", "no population file"},
        {"folder.nn", "no population file"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (fs::current_path() / "population" / c.name).string();
        std::string bytes, error;
        const bool read = airun::ReadPopulationFile(path, bytes, &error);
        EXPECT_EQ(read, *c.reason == '\0') << error;
        if (read) {
            EXPECT_EQ(bytes, good);
            continue;
        }
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// On long.tra with the staged populations and predictor files, the point
// where the predictor expects a riding bike 150 steps later lies much closer
// to where the bike gets than its present position does.
//
// The leak checker of the sanitized build (GCC 12's) crashed now and then
// in this test's process at its end, after the test had passed ("Tracer
// caught signal 11" while it walked the threads the headless OpenGL driver
// keeps): a fault of the checker, which failed the test. Its check is
// skipped for this process; the same race code runs under the leak check
// in the other AIData tests.
TEST(ShippedPredictor, ForeseesWhereTheRidersGo) {
    g_bSkipLeakCheckAtExit = true;
    airun::CScratchInstall scratch;
    airun::CAIRace race;
    std::string error;
    ASSERT_TRUE(scratch.Create(ZD_STAGE_DIR, "aidata_tests", &error)) << error;
    ASSERT_TRUE(race.Start("tracks/long.tra", false, &error)) << error;
    CZandrift& app = race.App();
    ASSERT_TRUE(app.m_BikeAIHelper.HasPredictor());
    for (int step = 0; step < 1000; ++step)
        race.Frame();

    constexpr int kHorizon = CBikeAIHelper::kPredictorHorizon;
    double predictedError = 0, stayError = 0;
    int samples = 0;
    for (int round = 0; round < 5; ++round) {
        std::vector<math::Vec3> predicted, now;
        std::vector<bool> usable;
        for (int i = 0; i < app.m_pComputerBike.GetSize(); ++i) {
            CComputerBike& bike = *app.m_pComputerBike[i];
            predicted.push_back(bike.PredictPosition());
            now.push_back(RecordPosition(bike));
            usable.push_back(bike.GetStateValue() == CBike::kRiding);
        }
        for (int step = 0; step < kHorizon; ++step) {
            race.Frame();
            // A respawn moves the bike where no prediction can follow.
            for (int i = 0; i < app.m_pComputerBike.GetSize(); ++i)
                if (app.m_pComputerBike[i]->m_bJustPlaced) usable[static_cast<std::size_t>(i)] = false;
        }
        for (int i = 0; i < app.m_pComputerBike.GetSize(); ++i) {
            const std::size_t k = static_cast<std::size_t>(i);
            if (!usable[k]) continue;
            const math::Vec3 later = RecordPosition(*app.m_pComputerBike[i]);
            predictedError += math::Vec3Length(later - predicted[k]);
            stayError += math::Vec3Length(later - now[k]);
            ++samples;
        }
    }
    ASSERT_GE(samples, 20);
    std::printf("mean distance after 1.5 s: predicted %.0f cm, present position %.0f cm (%d rides)\n",
                predictedError / samples, stayError / samples, samples);
    EXPECT_LT(predictedError, 0.4 * stayError);
}

}  // namespace
