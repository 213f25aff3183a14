// Races of the evolving computer riders, run headless by the AI data tools
// and benchmarks: a scratch copy of an install folder, the race scene of ten
// riders (scripts/airace.lua) on one track, and a watch that follows every
// rider step by step: its laps, crashes, respawns and the longest time it
// stayed on one spot.
#pragma once

#include <signal.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/lapblocks.h"
#include "platform/core/rand.h"
#include "platform/math/types.h"

class CZandrift;
namespace gfx {
class Device;
}

namespace airun {

inline constexpr int kRiders = 10;
inline constexpr float kStepTime = 0.01f;
// The AI file the race gives its riders; the evolving plug-in keeps each
// track's population beside it.
inline constexpr const char* kAIFile = "ai/Evolution.nn";
// The AI file of the hand-written rider (ai/Pilot.release.so): its header
// alone, which names the plug-in.
inline constexpr const char* kPilotFile = "ai/Pilot.nn";

// Writes the pilot's AI file into the current folder; false when it cannot.
bool WritePilotFile();

// A copy of an install folder, made the current folder while it exists; the
// copy is removed (unless kept) and the previous current folder restored at
// the end. While it exists an interrupt (SIGINT, SIGTERM, SIGHUP, unless the
// process ignores it) is held instead of ending the process at once: races
// end at their next frame (CAIRace::Quit, InterruptHeld), the copy is
// removed, and the held signal then ends the process as it would have.
class CScratchInstall {
public:
    CScratchInstall() = default;
    CScratchInstall(const CScratchInstall&) = delete;
    CScratchInstall& operator=(const CScratchInstall&) = delete;
    ~CScratchInstall();

    // The most a copy may hold: far more than an install folder does.
    static constexpr std::uintmax_t kSizeLimit = std::uintmax_t{8} << 30;

    // Copies `from` into a new folder under the system's temporary folder,
    // named after `tag` and the process. Symbolic links (`from` itself, or
    // any folder or file inside it) are followed: the copy holds the files
    // they point at, so nothing done in the copy reaches the original. Each
    // folder is copied once: a second way to one (a link to a folder that
    // holds it, two links to one folder) is refused, naming the link, as is
    // a link to the copy itself, into it or to a folder that holds it (such
    // as the temporary folder), a link to nothing and anything but files and
    // folders. So are a temporary folder inside `from`, a `from` inside the
    // copy's folder (nothing is removed or made then) and a copy that would
    // exceed the size limit. An interrupt held meanwhile stops the copy
    // before its next file ("interrupted"); it ends the process when the
    // scratch install goes. What a refused copy made so far goes with the
    // scratch install.
    bool Create(const std::filesystem::path& from, const std::string& tag, std::string* error);
    // Another size limit for the copies Create makes (bytes of files).
    void SetSizeLimit(std::uintmax_t bytes) { m_nSizeLimit = bytes; }
    const std::filesystem::path& Path() const { return m_Path; }
    // The copy stays behind at the end (to look into after a failure).
    void Keep() { m_bKeep = true; }
    // Copies `file` over `target` (relative to the copy), e.g. another
    // parameter script for an experiment. A relative `file` is taken from the
    // folder that was current before the copy was made.
    bool ReplaceFile(const std::filesystem::path& file, const std::filesystem::path& target,
                     std::string* error) const;

private:
    // Copies `from` into the folder `name` of the temporary folder, which
    // becomes m_Path; empty, or the reason it cannot.
    std::string CopyInstall(const std::filesystem::path& from, const std::filesystem::path& name);

    std::filesystem::path m_Path;
    std::filesystem::path m_Previous;
    std::uintmax_t m_nSizeLimit = kSizeLimit;
    bool m_bKeep = false;
    bool m_bHolding = false;
    sigset_t m_OldMask{};
};

// True when an interrupt held by a scratch install is waiting: the run
// should stop and write no result.
bool InterruptHeld();

// Runs job(0) to job(count - 1), each in a process of its own (a worker),
// at most `jobs` at a time; the number of jobs that failed (ended with a
// status other than 0, or could not start). An interrupt (SIGINT, SIGTERM,
// SIGHUP, unless the process ignores it) that reaches this process while
// workers run is passed on to each of them, and no worker starts after it;
// once every worker has ended, "<program>: interrupted" is printed on the
// standard error and the interrupt ends this process as it would have
// (held while a scratch install of the caller holds interrupts; the count
// is then returned). A worker ends with this process however it ends:
// should it die otherwise (SIGKILL), each worker gets SIGTERM, which its
// scratch install holds until the copy is removed.
int RunWorkers(int count, int jobs, const std::function<bool(int)>& job);

// The bytes of the population file `file` of the evolving plug-in, checked
// whole before a run starts from them; false (with a line naming the file
// and the reason) when it cannot be read or the plug-in would not use it.
bool ReadPopulationFile(const std::string& file, std::string& bytes, std::string* error);

// "long.tra" and "long" stand for "tracks/long.tra"; a path is kept.
std::string TrackPath(const std::string& argument);
// The track's short name: "tracks/long.tra" gives "long".
std::string TrackShortName(const std::string& trackPath);

// The file the evolving plug-in keeps the track's population in, beside the
// race's AI file: "tracks/long.tra" gives "ai/Evolution_long.nn".
std::string TrackPopulationFile(const std::string& trackPath);

// Removes from the current folder every file the evolving plug-in could load
// a population from when the race's riders ride `trackPath`: the track's own
// population and the AI file itself, which the plug-in falls back to, in
// every spelling its file access would find them by (names match
// case-insensitively). The riders then start from random weights. The
// removed paths are added to `removed` (may be null); false (with the reason)
// when one cannot be removed.
bool RemoveLoadablePopulations(const std::string& trackPath, std::vector<std::string>* removed,
                               std::string* error);

// The race scene of the current folder (an install folder) on one track,
// without a window. The script's own end of the race is switched off: the
// caller decides how long it runs.
class CAIRace {
public:
    CAIRace();
    CAIRace(const CAIRace&) = delete;
    CAIRace& operator=(const CAIRace&) = delete;
    ~CAIRace();

    // The seed the game's generator gets before the scene is built (start
    // delays, respawn spreads): a race depends on it alone, not on what ran
    // before it in the process. The generator's own first state by default,
    // so the first race of a process is the one it always was.
    void SetSeed(unsigned int seed) { m_nSeed = seed; }

    // Builds the scene with every rider on `aiFile` (its header names the
    // plug-in); false (with the reason) unless it made ten computer riders on
    // a track with waypoints. Fast motion makes each frame run one step more
    // than the one before; without it a frame is one step. With a training
    // set the evolving plug-in first trains the AI file's population from it
    // (in the first frames) and every rider then races that population.
    bool Start(const std::string& track, bool fastMotion, std::string* error,
               const std::string& aiFile = kAIFile, const std::string& trainingSet = "");
    // One frame of the game's frame loop with a frame time of 0.01 s: it
    // runs a queued progress job, or the race's steps.
    void Frame();
    // One fixed step of the race alone (physics, bikes, AI decisions,
    // waypoints), without the frame's work around it.
    void Step();
    // Simulated seconds: the steps the race has run.
    double SimulatedSeconds() const;
    // The application quit, or an interrupt is held.
    bool Quit() const;
    CZandrift& App() { return *m_pApp; }
    const CZandrift& App() const { return *m_pApp; }

private:
    std::unique_ptr<gfx::Device> m_pDevice;
    std::unique_ptr<CZandrift> m_pApp;
    double m_fTime = 0;
    unsigned int m_nSeed = platform::kInitialSeed;
};

// Adds the laps every bike of the application finished since the last call
// to the block; `now` (simulated seconds) dates each bike's first lap.
void CollectLaps(const CZandrift& app, CLapTally& tally, SLapBlock& block, double now = -1);

// What one rider did during a watched race.
struct SRiderReport {
    int m_nNumber = 0;
    std::string m_szName;
    std::vector<float> m_LapTimes;  // finished laps, seconds
    int m_nCrashes = 0;
    int m_nCollisions = 0;  // crashes with another bike within 2 m: riders running into each other
    int m_nRespawns = 0;
    double m_fLongestStuck = 0;  // seconds within one spot without a respawn
    int m_nPassesInside = 0;     // checkpoints passed inside their central band
    int m_nPassesOutside = 0;    // and outside it

    float BestLap() const;
    float MeanLap() const;
};

// Follows every computer rider of a race, one observation per step. A rider
// is "stuck" while it stays within `radius` units (1 m) of the point where
// the span began, is not respawned and is not waiting to start; the longest
// such span counts. A crash counts as a collision when, at the step it
// happens, another bike's centre lies within kCollisionRadius (2 m) of the
// rider's: two riders touching at speed both crash in the same step.
class CRaceWatch {
public:
    static constexpr float kStuckRadius = 100.0f;
    static constexpr float kCollisionRadius = 200.0f;

    // Once after every step, with the simulated time after it.
    void Observe(const CZandrift& app, double time);
    // One report per computer rider, in the application's order.
    std::vector<SRiderReport> Reports(const CZandrift& app, double time) const;

    // The same for one rider, for callers that follow positions themselves.
    struct SSpan {
        math::Vec3 m_Anchor{};
        double m_fStart = 0;
        double m_fLongest = 0;
        int m_nRespawns = 0;
        bool m_bStarted = false;
        // A respawn ends the span and is counted; waiting to start ends it too.
        void Observe(const math::Vec3& position, bool respawned, bool waiting, double time, float radius);
        double Longest(double now) const;
    };

private:
    struct SCrashes {
        int m_nSeen = 0;  // the bike's crash count at the last observation
        int m_nCollisions = 0;
    };
    std::vector<SSpan> m_Riders;
    std::vector<SCrashes> m_Crashes;
};

// The acceptance goals of a track's race: every rider finished at least
// `minLaps` laps, none stayed stuck longer than `maxStuck` seconds and,
// unless `maxCrashes` is negative, the riders crashed at most that many
// times together. The failures, one line each; empty when every goal holds.
std::vector<std::string> CheckGoals(const std::vector<SRiderReport>& riders, int minLaps, double maxStuck,
                                    int maxCrashes = -1);

}  // namespace airun
