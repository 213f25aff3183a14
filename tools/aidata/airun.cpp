#include "tools/aidata/airun.h"

#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <lua.hpp>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <map>
#include <numeric>

#include "Evolution/Evolution.h"
#include "Pilot/Pilot.h"
#include "Zandrift/app/zandrift.h"
#include "Zandrift/bikes/bike.h"
#include "Zandrift/bikes/laptimes.h"
#include "platform/core/paths.h"
#include "platform/gfx/gl_device.h"
#include "platform/math/vector.h"

namespace fs = std::filesystem;

namespace airun {

// ---- Scratch install folder ----------------------------------------------------------------

namespace {

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

// The interrupts the process does not ignore: an ignored signal that is
// blocked would stay pending instead of being dropped.
sigset_t InterruptsNotIgnored() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kInterrupts) {
        struct sigaction action {};
        if (sigaction(signal, nullptr, &action) == 0 && action.sa_handler != SIG_IGN) sigaddset(&set, signal);
    }
    return set;
}

}  // namespace

bool InterruptHeld() {
    sigset_t pending;
    if (sigpending(&pending) != 0) return false;
    for (const int signal : kInterrupts)
        if (sigismember(&pending, signal) == 1) return true;
    return false;
}

CScratchInstall::~CScratchInstall() {
    if (!m_Path.empty()) {
        std::error_code ec;
        fs::current_path(m_Previous, ec);
        if (!m_bKeep) fs::remove_all(m_Path, ec);
    }
    // A held interrupt is delivered here and ends the process.
    if (m_bHolding) pthread_sigmask(SIG_SETMASK, &m_OldMask, nullptr);
}

namespace {

// A folder by device and inode: the same folder whichever way it is reached.
struct SFolder {
    dev_t device;
    ino_t inode;
    auto operator<=>(const SFolder&) const = default;
};

// The folder `path` leads to (links followed); the reason when there is none.
std::string Identify(const fs::path& path, SFolder* folder) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return path.string() + ": " + std::strerror(errno);
    *folder = SFolder{info.st_dev, info.st_ino};
    return "";
}

// The resolved folder `path` and every folder that holds it, up to the root.
std::map<SFolder, fs::path> FolderAndHolders(const fs::path& path) {
    std::map<SFolder, fs::path> folders;
    for (fs::path folder = path;; folder = folder.parent_path()) {
        SFolder id{};
        if (Identify(folder, &id).empty()) folders.try_emplace(id, folder);
        if (folder == folder.parent_path() || !folder.has_relative_path()) break;
    }
    return folders;
}

// True when `path` is `folder` or lies inside it (both resolved).
bool Inside(const fs::path& path, const fs::path& folder) {
    const fs::path relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

// The copy of an install folder, entry by entry. Symbolic links are followed
// and what they point at is copied, so that nothing done in the copy can
// reach the original through a link. Each folder (by device and inode) is
// copied once: a second way to it (a link back to a folder that holds it, or
// two links to one folder) is refused, naming the link, as the copy could
// otherwise grow without end or double with each level. A link to the copy
// itself, to a folder inside it or to a folder that holds it (the temporary
// folder, the root) is refused too: each level copied there would be a new
// folder of the copy, so the copy would go on copying itself. The copy also
// stops at a size no install folder reaches (a link to some large tree), and
// at an interrupt held between two files. Anything but files and folders (a
// pipe, a device, a broken link) is refused too.
class CTreeCopy {
public:
    CTreeCopy(std::uintmax_t limit, const fs::path& destination)
        : m_nLimit(limit), m_Destination(destination), m_Made(FolderAndHolders(destination)) {}

    // Copies the entries of the folder `from` into the destination, an
    // existing folder; empty, or the reason it stopped.
    std::string Copy(const fs::path& from) {
        if (std::string reason = Enter(from, from); !reason.empty()) return reason;
        return CopyEntries(from, m_Destination);
    }

private:
    // Marks the folder `path` (reached as `way`) as copied; the reason when
    // it was reached before, or is part of the copy or holds it.
    std::string Enter(const fs::path& path, const fs::path& way) {
        SFolder id{};
        if (std::string reason = Identify(path, &id); !reason.empty()) return reason;
        if (const auto made = m_Made.find(id); made != m_Made.end()) {
            if (Inside(made->second, m_Destination))
                return way.string() + " is a link into the copy being made (" + made->second.string() + ")";
            return way.string() + " is a link to " + made->second.string() +
                   ", which holds the copy being made";
        }
        const auto [it, first] = m_Copied.try_emplace(id, way);
        if (first) return "";
        if (std::find(m_Open.begin(), m_Open.end(), it->second) != m_Open.end())
            return way.string() + " is a link to a folder that holds it";
        return way.string() + " is a second way to the folder copied from " + it->second.string();
    }

    std::string CopyFile(const fs::path& from, const fs::path& to) {
        if (InterruptHeld()) return "interrupted";
        std::error_code ec;
        const std::uintmax_t size = fs::file_size(from, ec);
        if (ec) return from.string() + ": " + ec.message();
        m_nBytes += size;
        if (m_nBytes > m_nLimit)
            return "the copy would exceed " + std::to_string(m_nLimit >> 20) + " MiB at " + from.string() +
                   ", far more than an install folder holds";
        fs::copy_file(from, to, ec);
        return ec ? from.string() + ": " + ec.message() : "";
    }

    std::string CopyFolder(const fs::path& from, const fs::path& to) {
        if (std::string reason = Enter(from, from); !reason.empty()) return reason;
        std::error_code ec;
        if (!fs::create_directory(to, ec)) return to.string() + ": " + (ec ? ec.message() : "exists");
        SFolder made{};
        if (std::string reason = Identify(to, &made); !reason.empty()) return reason;
        m_Made.try_emplace(made, to);
        return CopyEntries(from, to);
    }

    std::string CopyEntries(const fs::path& from, const fs::path& to) {
        m_Open.push_back(from);
        std::error_code ec;
        for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path entry = it->path();
            const fs::path target = to / entry.filename();
            const fs::file_status status = fs::status(entry, ec);
            if (!fs::status_known(status)) break;
            std::string reason;
            if (fs::is_regular_file(status))
                reason = CopyFile(entry, target);
            else if (fs::is_directory(status))
                reason = CopyFolder(entry, target);
            else
                reason = entry.string() +
                         (fs::exists(status) ? " is neither a file nor a folder" : " is a link to nothing");
            if (!reason.empty()) return reason;
        }
        m_Open.pop_back();
        return ec ? from.string() + ": " + ec.message() : "";
    }

    std::uintmax_t m_nLimit;
    std::uintmax_t m_nBytes = 0;
    fs::path m_Destination;
    std::map<SFolder, fs::path> m_Made;    // the copy's folders and the folders holding it
    std::map<SFolder, fs::path> m_Copied;  // the way each folder was first reached
    std::vector<fs::path> m_Open;          // the folders being copied, outermost first
};

// The reason `source` cannot be copied to `destination` (both resolved): the
// destination lies inside it (the copy would copy itself), or it lies inside
// the destination (which is emptied first). Compared by device and inode, so
// that no other way to the same folder hides it.
std::string Overlap(const fs::path& source, const fs::path& temporary, const fs::path& destination) {
    const std::map<SFolder, fs::path> holders = FolderAndHolders(temporary);
    SFolder id{};
    if (!Identify(source, &id).empty()) return "";
    if (holders.count(id)) return "the temporary folder " + temporary.string() + " lies inside it";
    struct stat info {};
    if (::lstat(destination.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return "";
    if (FolderAndHolders(source).count(SFolder{info.st_dev, info.st_ino}))
        return "it lies inside the copy's destination " + destination.string();
    return "";
}

}  // namespace

bool CScratchInstall::Create(const fs::path& from, const std::string& tag, std::string* error) {
    if (!m_bHolding) {
        const sigset_t interrupts = InterruptsNotIgnored();
        m_bHolding = pthread_sigmask(SIG_BLOCK, &interrupts, &m_OldMask) == 0;
    }
    std::error_code ec;
    m_Previous = fs::current_path(ec);
    const fs::path name = tag + "." + std::to_string(::getpid());
    std::string reason = CopyInstall(from, name);
    if (reason.empty()) fs::current_path(m_Path, ec);
    if (ec) reason = ec.message();
    if (reason.empty()) return true;
    *error =
        "cannot copy " + from.string() + " to " + (m_Path.empty() ? name : m_Path).string() + ": " + reason;
    return false;
}

std::string CScratchInstall::CopyInstall(const fs::path& from, const fs::path& name) {
    // The folder a link names is the one copied, and the copy holds real
    // files only: a run never changes the folder it copies.
    std::error_code ec;
    const fs::path source = fs::canonical(from, ec);
    if (ec) return ec.message();
    const fs::path temporary = fs::canonical(fs::temp_directory_path(ec), ec);
    if (ec) return "no temporary folder: " + ec.message();
    const fs::path destination = temporary / name;
    // Checked before anything is removed or made: nothing of the install
    // folder is touched when it is refused.
    if (std::string reason = Overlap(source, temporary, destination); !reason.empty()) return reason;
    m_Path = destination;
    fs::remove_all(m_Path, ec);
    if (!ec) fs::create_directory(m_Path, ec);
    if (ec) return ec.message();
    return CTreeCopy(m_nSizeLimit, m_Path).Copy(source);
}

bool CScratchInstall::ReplaceFile(const fs::path& file, const fs::path& target, std::string* error) const {
    const fs::path from = file.is_absolute() ? file : m_Previous / file;
    std::error_code ec;
    if (!fs::is_regular_file(from, ec)) {
        *error = "no file " + from.string();
        return false;
    }
    fs::copy_file(from, m_Path / target, fs::copy_options::overwrite_existing, ec);
    if (ec)
        *error = "cannot copy " + from.string() + " to " + (m_Path / target).string() + ": " + ec.message();
    return !ec;
}

std::string TrackPath(const std::string& argument) {
    std::string track = argument.empty() ? "long" : argument;
    if (track.find('/') != std::string::npos) return track;
    if (fs::path(track).extension() != ".tra") track += ".tra";
    return "tracks/" + track;
}

std::string TrackShortName(const std::string& trackPath) {
    return fs::path(trackPath).stem().string();
}

std::string TrackPopulationFile(const std::string& trackPath) {
    return PerTrackFileName(kAIFile, TrackShortName(trackPath));
}

bool RemoveLoadablePopulations(const std::string& trackPath, std::vector<std::string>* removed,
                               std::string* error) {
    const std::string names[] = {TrackPopulationFile(trackPath), kAIFile};
    for (const std::string& name : names) {
        // The path helper prefers the exact spelling, then any other: remove
        // until it finds none.
        while (platform::FileExists(name)) {
            const std::string path = platform::ResolvePath(name);
            if (std::remove(path.c_str()) != 0) {
                *error = "cannot remove " + path + ": " + std::strerror(errno);
                return false;
            }
            if (removed) removed->push_back(path);
        }
    }
    return true;
}

// ---- Workers ----------------------------------------------------------------------------------

namespace {

// In a new worker, before anything else: the worker gets SIGTERM when the
// process that started it ends, and ends at once if that happened already.
void FollowParent(pid_t parent) {
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != parent) std::_Exit(1);
}

// A worker's status: true when it ended with 0.
bool Succeeded(int status) {
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int RunWorkers(int count, int jobs, const std::function<bool(int)>& job) {
    // Interrupts and the ends of workers are taken one at a time, in order.
    sigset_t awaited = InterruptsNotIgnored();
    sigaddset(&awaited, SIGCHLD);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &awaited, &previous);
    const pid_t parent = ::getpid();
    std::vector<pid_t> running;
    int failed = 0, next = 0, stop = 0;
    for (;;) {
        while (stop == 0 && next < count && static_cast<int>(running.size()) < jobs) {
            std::fflush(nullptr);  // nothing buffered is written twice
            const pid_t worker = ::fork();
            if (worker == 0) {
                FollowParent(parent);
                pthread_sigmask(SIG_SETMASK, &previous, nullptr);
                std::_Exit(job(next) ? 0 : 1);
            }
            ++next;
            if (worker < 0)
                ++failed;
            else
                running.push_back(worker);
        }
        if (running.empty()) break;
        siginfo_t info{};
        const int signal = ::sigwaitinfo(&awaited, &info);
        if (signal == SIGCHLD) {
            int status = 0;
            for (pid_t ended; (ended = ::waitpid(-1, &status, WNOHANG)) > 0;) {
                std::erase(running, ended);
                if (!Succeeded(status)) ++failed;
            }
        } else if (signal > 0 && stop == 0) {
            stop = signal;
            for (const pid_t worker : running)
                ::kill(worker, signal);
        }
    }
    // The interrupt taken from the pending ones is raised again: it ends the
    // process once the mask no longer holds it.
    if (stop != 0) {
        std::fprintf(stderr, "%s: interrupted\n", program_invocation_short_name);
        ::raise(stop);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return failed;
}

bool ReadPopulationFile(const std::string& file, std::string& bytes, std::string* error) {
    if (!platform::FileExists(file) || platform::IsDirectory(file)) {
        *error = "no population file " + file;
        return false;
    }
    if (!platform::ReadFileBytes(file, bytes)) {
        *error = "cannot read the population file " + file;
        return false;
    }
    const std::string problem = CheckPopulationFile(bytes, file);
    if (!problem.empty()) *error = "the population file " + file + " cannot be used: " + problem;
    return problem.empty();
}

// ---- The race ------------------------------------------------------------------------------

CAIRace::CAIRace() = default;

CAIRace::~CAIRace() {
    if (!m_pApp) return;
    m_pApp->OnLostDevice();
    m_pApp->OnDestroyDevice();
    m_pApp.reset();  // before the device it drew with
}

bool WritePilotFile() {
    std::string bytes;
    neural::ByteWriter out(bytes);
    WriteAIFileHeader(out, MakeAIFileHeader(kPilotAIName));
    return platform::WriteFileAtomic(kPilotFile, bytes);
}

bool CAIRace::Start(const std::string& track, bool fastMotion, std::string* error, const std::string& aiFile,
                    const std::string& trainingSet) {
    m_pDevice = gfx::CreateHeadlessDevice(64, 64, error);
    if (!m_pDevice) return false;
    platform::srand(m_nSeed);
    m_pApp = std::make_unique<CZandrift>();
    CZandrift& app = *m_pApp;
    app.GetInput().Create(input::Keyboard::Source::Manual);
    app.m_Draw.Init(&app, CZandrift::kDrawLineVertices, CZandrift::kDrawCommandBytes);
    std::string globals = std::string("g_bFastMotion=") + (fastMotion ? "1" : "0") +
                          " g_vRaceSeconds=0 g_pszTrackFilename=[[" + track + "]] g_pszAIFile=[[" + aiFile +
                          "]]";
    if (!trainingSet.empty()) globals += " g_pszTrainingSet=[[" + trainingSet + "]]";
    app.InitApp("scripts/airace.lua", globals.c_str());
    app.OnCreateDevice(m_pDevice.get());
    app.OnResetDevice();
    if (app.m_pComputerBike.GetSize() != kRiders || app.m_WayPoints.GetNumWayPoints() <= 0) {
        *error = "the scene made " + std::to_string(app.m_pComputerBike.GetSize()) + " computer riders on " +
                 std::to_string(app.m_WayPoints.GetNumWayPoints()) + " waypoints";
        return false;
    }
    return true;
}

void CAIRace::Frame() {
    m_pApp->LoadingFrameMove(m_fTime, kStepTime);
    m_fTime += kStepTime;
}

void CAIRace::Step() {
    // The step takes its time off the frames' unconsumed time, as a frame would.
    m_pApp->m_fAccumulator += CZandrift::kStepTime;
    m_pApp->Step(1);
}

double CAIRace::SimulatedSeconds() const {
    lua_State* L = m_pApp->GetLua();
    lua_getglobal(L, "g_vTime");
    const double time = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return time;
}

bool CAIRace::Quit() const {
    return m_pApp->m_bQuit != 0 || InterruptHeld();
}

void CollectLaps(const CZandrift& app, CLapTally& tally, SLapBlock& block, double now) {
    for (int i = 0; i < app.m_pBike.GetSize(); ++i)
        if (const CBike* bike = app.m_pBike[i]) tally.Collect(i, bike->m_Checkpoint.m_LapTimes, block, now);
}

// ---- Watching the riders ---------------------------------------------------------------------

float SRiderReport::BestLap() const {
    return m_LapTimes.empty() ? 0.0f : *std::min_element(m_LapTimes.begin(), m_LapTimes.end());
}

float SRiderReport::MeanLap() const {
    if (m_LapTimes.empty()) return 0.0f;
    return std::accumulate(m_LapTimes.begin(), m_LapTimes.end(), 0.0f) /
           static_cast<float>(m_LapTimes.size());
}

void CRaceWatch::SSpan::Observe(const math::Vec3& position, bool respawned, bool waiting, double time,
                                float radius) {
    const bool moved = math::Vec3Length(position - m_Anchor) > radius;
    if (m_bStarted && !moved && !respawned && !waiting) return;
    if (m_bStarted) m_fLongest = std::max(m_fLongest, time - m_fStart);
    if (respawned) ++m_nRespawns;
    m_Anchor = position;
    m_fStart = time;
    m_bStarted = true;
}

double CRaceWatch::SSpan::Longest(double now) const {
    return m_bStarted ? std::max(m_fLongest, now - m_fStart) : 0.0;
}

namespace {

// The distance from the bike's centre to the nearest other bike's.
float NearestOtherBike(const CZandrift& app, const CBike& bike) {
    float nearest = FLT_MAX;
    for (int i = 0; i < app.m_pBike.GetSize(); ++i) {
        const CBike* other = app.m_pBike[i];
        if (!other || other == &bike || other->MissingPart()) continue;
        nearest = std::min(nearest, math::Vec3Length(other->GetPosition() - bike.GetPosition()));
    }
    return nearest;
}

}  // namespace

void CRaceWatch::Observe(const CZandrift& app, double time) {
    const int count = app.m_pComputerBike.GetSize();
    m_Riders.resize(static_cast<std::size_t>(std::max(count, 0)));
    m_Crashes.resize(m_Riders.size());
    for (int i = 0; i < count; ++i) {
        const CComputerBike* bike = app.m_pComputerBike[i];
        if (!bike) continue;
        // The bike counts as just placed from its placement on the grid until
        // it starts: only placements after the start are respawns.
        SSpan& rider = m_Riders[static_cast<std::size_t>(i)];
        const bool waiting = bike->GetStateValue() == CBike::kWaiting;
        rider.Observe(bike->GetPosition(), !waiting && bike->m_bJustPlaced, waiting, time, kStuckRadius);
        SCrashes& crashes = m_Crashes[static_cast<std::size_t>(i)];
        if (bike->m_nCrashes > crashes.m_nSeen && NearestOtherBike(app, *bike) <= kCollisionRadius)
            ++crashes.m_nCollisions;
        crashes.m_nSeen = bike->m_nCrashes;
    }
}

std::vector<SRiderReport> CRaceWatch::Reports(const CZandrift& app, double time) const {
    std::vector<SRiderReport> reports;
    for (int i = 0; i < app.m_pComputerBike.GetSize(); ++i) {
        const CComputerBike* bike = app.m_pComputerBike[i];
        if (!bike) continue;
        SRiderReport report;
        report.m_nNumber = bike->GetNumber();
        report.m_szName = bike->GetName();
        const std::vector<float>& laps = bike->m_Checkpoint.m_LapTimes;
        // The last entry is the lap being ridden.
        if (!laps.empty()) report.m_LapTimes.assign(laps.begin(), laps.end() - 1);
        report.m_nCrashes = bike->m_nCrashes;
        report.m_nPassesInside = bike->m_Checkpoint.m_nPassesInside;
        report.m_nPassesOutside = bike->m_Checkpoint.m_nPassesOutside;
        if (static_cast<std::size_t>(i) < m_Riders.size()) {
            const SSpan& rider = m_Riders[static_cast<std::size_t>(i)];
            report.m_nRespawns = rider.m_nRespawns;
            report.m_fLongestStuck = rider.Longest(time);
            report.m_nCollisions = m_Crashes[static_cast<std::size_t>(i)].m_nCollisions;
        }
        reports.push_back(std::move(report));
    }
    return reports;
}

std::vector<std::string> CheckGoals(const std::vector<SRiderReport>& riders, int minLaps, double maxStuck,
                                    int maxCrashes) {
    std::vector<std::string> failures;
    if (riders.empty()) failures.push_back("no rider");
    int crashes = 0;
    for (const SRiderReport& rider : riders) {
        crashes += rider.m_nCrashes;
        const std::string who = "rider " + std::to_string(rider.m_nNumber) + " (" + rider.m_szName + ")";
        if (static_cast<int>(rider.m_LapTimes.size()) < minLaps)
            failures.push_back(who + " finished " + std::to_string(rider.m_LapTimes.size()) +
                               " laps, fewer than " + std::to_string(minLaps));
        if (rider.m_fLongestStuck > maxStuck)
            failures.push_back(who + " stayed stuck for " +
                               FormatLapTime(static_cast<float>(rider.m_fLongestStuck)) +
                               " without a respawn");
    }
    if (maxCrashes >= 0 && crashes > maxCrashes)
        failures.push_back("the riders crashed " + std::to_string(crashes) + " times, more than " +
                           std::to_string(maxCrashes));
    return failures;
}

}  // namespace airun
