// The bike tuning experiment: rides the race scene's player bike headless
// on a ground plane, or on a shipped track's terrain, and prints
// acceleration, top speed, braking, turning, full lock with the throttle
// held, the rider's lean, a jump, a slide it must catch and a crash into a
// wall; on a track also a lap of the scripted rider (its jumps are the
// track's own).
//
//     bike_tuning [--dir folder] [-track tracks/long.tra] ['lua chunk' [trace file]]
//
// The chunk runs before the scene is built; a function TuneBike(t) defined
// there gets the tuning table (t.A[1..8], t.B[1..26], ...) to try other
// values, e.g. bike_tuning 'function TuneBike(t) t.B[18] = 80000 end'.
// With a trace file, each ride writes a line of its state every 0.1 s there.
// Runs in the install folder (--dir, else the current folder).
// Before any ride: a chunk that is not valid Lua is a usage error (status
// 2); a track that is not there, a trace file that cannot be written, and a
// chunk or scene that fails when the scene is first built (any message box)
// end the program with status 1. So does a lap on the track not finished.
#include <lua.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "bench/installfolder.h"
#include "bench/outcome.h"
#include "bench/scratch.h"
#include "platform/core/messages.h"
#include "platform/core/paths.h"
#include "tools/biketune/biketune.h"
#include "tools/biketune/laprider.h"
#include "tools/commandline.h"

namespace {

constexpr char kUsage[] =
    "usage: bike_tuning [--dir folder] [-track tracks/long.tra] ['lua chunk' [trace file]]";

int Fail(const std::string& reason) {
    std::fprintf(stderr, "bike_tuning: %s\n", reason.c_str());
    return bench::kFailed;
}

// Empty when the chunk is valid Lua; else Lua's complaint.
std::string CompileError(const std::string& chunk) {
    const std::unique_ptr<lua_State, decltype(&lua_close)> L(luaL_newstate(), &lua_close);
    if (!L) return "no Lua state";
    if (luaL_loadbuffer(L.get(), chunk.data(), chunk.size(), "=lua chunk") == 0) return "";
    const char* error = lua_tostring(L.get(), -1);
    return error ? error : "not valid Lua";
}

// The chunk as a word of the command line: any valid Lua, the empty text
// too (no chunk); else a usage error with Lua's complaint.
tools::ValueReader LuaChunk(std::string& into) {
    return [&into](std::string_view text) {
        into = text;
        const std::string error = CompileError(into);
        return error.empty() ? error : "valid Lua (" + error + ")";
    };
}

// Empty when the scene builds with the chunk without a message box (a Lua
// error in the chunk, in its TuneBike or in the scene shows one); else what
// went wrong.
std::string TrialRide(const std::string& chunk, const std::string& track) {
    const platform::MessageRecorder boxes;
    const biketune::Ride ride(chunk, track);
    if (!ride.Error().empty()) return ride.Error();
    if (boxes.Messages().empty()) return "";
    const platform::MessageRequest& box = boxes.Messages().front();
    return box.caption + ": " + box.text;
}

}  // namespace

int main(int argc, char** argv) {
    std::string track;  // none: the ground plane
    std::string chunk;
    std::string traceFile;  // none: no trace
    const std::filesystem::path start = std::filesystem::current_path();
    bench::CCommandLine line(kUsage);
    line.Value("-track", tools::Text(track, "a track file"));
    if (const auto status = line.Read(
            argc, argv, {{"lua chunk", LuaChunk(chunk)}, {"trace file", tools::Text(traceFile, "a file")}}, 0,
            bench::CCommandLine::Enter::Yes))
        return *status;
    std::string error;
    if (!track.empty() && !bench::HasTrack(track, &error)) return Fail(error);
    // The trace file is named from where the program was started.
    const std::string traceName = traceFile.empty() ? "" : (start / traceFile).string();
    if (!traceName.empty() && !bench::CanSaveFile(traceName, &error)) return Fail(error);
    error = TrialRide(chunk, track);
    if (!error.empty()) return Fail("no ride with the Lua chunk: " + error);
    const platform::FilePtr trace = traceName.empty() ? nullptr : platform::OpenFile(traceName, "w");
    if (!traceName.empty() && !trace) return Fail("cannot write the trace file " + traceName);

    const biketune::Figures figures = biketune::Measure(chunk, trace.get(), track);
    biketune::Print(figures, stdout);
    if (!figures.error.empty()) return bench::kFailed;
    if (track.empty()) return bench::kSucceeded;
    biketune::Ride ride(chunk, track);
    ride.SetTrace(trace.get(), "lap");
    const biketune::SLap lap = biketune::RideLap(ride, 300, biketune::SteerTowardWaypoints);
    biketune::PrintLap(lap, stdout);
    return lap.finished ? bench::kSucceeded : bench::kFailed;
}
