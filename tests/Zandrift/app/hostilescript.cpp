#include "hostilescript.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string_view>
#include <thread>

#include "Zandrift/app/zandrift.h"
#include "platform/core/rand.h"
#include "tests/support/spawn.h"

namespace fs = std::filesystem;

std::vector<std::string> RegisteredScriptFunctions() {
    lua_State* L = luaL_newstate();
    RegisterScriptApi(L);
    std::vector<std::string> names;
    lua_getglobal(L, "zd");
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        lua_pop(L, 1);
        names.push_back(lua_tostring(L, -1));
    }
    lua_close(L);
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

// ---- Generator ------------------------------------------------------------------------------

int Below(int count) {
    return platform::rand() % count;
}

bool Chance(int percent) {
    return Below(100) < percent;
}

template <std::size_t N>
std::string Pick(const char* const (&list)[N]) {
    return list[Below(static_cast<int>(N))];
}

std::string Int(int low, int high) {
    return std::to_string(low + Below(high - low + 1));
}

// A number of the range with three decimals, formatted the same everywhere.
std::string Decimal(int low, int high) {
    const int thousandths = (low + Below(high - low + 1)) * 1000 + Below(1000);
    char text[32];
    std::snprintf(text, sizeof text, "%s%d.%03d", thousandths < 0 ? "-" : "", std::abs(thousandths) / 1000,
                  std::abs(thousandths) % 1000);
    return text;
}

std::string Quote(const std::string& text) {
    return "\"" + text + "\"";
}

// Values no function expects. LONG is a text of 100,000 characters; Nop a
// function; H holds numbers earlier calls answered (handles made in this
// scene or in one since rebuilt by Recreate).
constexpr const char* kHostile[] = {
    "nil",
    "true",
    "false",
    "{}",
    "{1, 2}",
    "Nop",
    "0/0",
    "-(0/0)",
    "1/0",
    "-1/0",
    "1e300",
    "-1e300",
    "1e30",
    "-1e30",
    "1e9",
    "-1e9",
    "-1",
    "-2",
    "-2147483649",
    "2147483647",
    "2147483648",
    "4294967296",
    "9007199254740993",
    "-0.0",
    "5e-324",
    "0.5",
    "\"\"",
    "LONG",
    "\"%s%n%d\"",
    "\"nope\"",
    "\"\\0\"",
    "56",
};

// Frames of the scene's meshes: bikes, riders, camera; and some no mesh has.
constexpr const char* kFrames[] = {"Body",  "FrontWheel", "RearWheel", "Fork", "Seat",
                                   "Rider", "Pelvis",     "Torso",     "Head", "HandL",
                                   "FootR", "ShinL",      "Camera",    "Nope", ""};
constexpr const char* kNumbers[] = {"0",   "1",    "-1",    "0.5",  "0.2", "2",
                                    "100", "-981", "0.001", "1e-9", "3.14"};
constexpr const char* kTexts[] = {"a", "Bike", "[a//b]", "tracks/*.tra", "--x", "/*y", "0x1F", "ffff"};
// Files to read: the program's own, a missing one, files of another kind,
// a folder, a FIFO (made in the copy) that a reader must not wait on, and
// the files the script may have written (records, a training set) read back.
constexpr const char* kReadFiles[] = {"models/bikes/bike1.x",
                                      "models/riders/rider2.x",
                                      "models/camera/camera.x",
                                      "models/arrow/arrow.x",
                                      "tracks/short.tra",
                                      "tracks/nope.tra",
                                      "scripts/hostile.lua",
                                      "ai/Evolution.nn",
                                      "calls.txt",
                                      "ai/Evolution.release.so",
                                      "textures",
                                      "fifo",
                                      "nope.x",
                                      "w.rec",
                                      "TrainingSet/t.ts"};
// Files to write, all inside the scratch copy (or the run folder above it,
// "../"): new ones, a missing folder, a folder, a program file, the FIFO.
constexpr const char* kWriteFiles[] = {"w.rec",
                                       "TrainingSet/t.ts",
                                       "LapTimes/l.txt",
                                       "no/such/w.rec",
                                       "../above.rec",
                                       "scripts",
                                       "ai/Evolution.nn",
                                       "fifo",
                                       ""};
constexpr const char* kTracks[] = {"tracks/short.tra", "tracks/jumps.tra", "tracks/nope.tra",
                                   "scripts/hostile.lua", "fifo"};
// Recreate reloads this script (its frame count goes on) or fails to load
// another; the menus' script is left out, it would end the fuzzing.
constexpr const char* kScripts[] = {"scripts/hostile.lua", "scripts/nope.lua"};
constexpr const char* kPlugins[] = {"ai/Evolution.release.so", "ai/nope.release.so", "scripts/hostile.lua"};

std::string Handle() {
    return "H[" + Int(1, 16) + "]";
}

std::string Plausible(char kind) {
    switch (kind) {
        case 'm':  // mesh
            return Chance(10) ? "-1" : Chance(15) ? Handle() : Int(0, 12);
        case 'f':  // frame of the mesh, or an object's number after mesh -1
            return Chance(25) ? Int(-1, 40) : Quote(Pick(kFrames));
        case 'j':  // joint
            return Chance(15) ? Handle() : Int(-1, 70);
        case 'b':  // bike number
            return Chance(10) ? Handle() : Int(0, 4);
        case 'k':  // joint kind
            return Int(0, 11);
        case 'i':
            return Int(-1, 10);
        case 'n':
            return Chance(50) ? Pick(kNumbers) : Decimal(-1000, 1000);
        case 'p':  // position
            return Decimal(-3000, 3000);
        case 's':
            return Quote(Pick(kTexts));
        case 'r':
            return Quote(Pick(kReadFiles));
        case 'w':
            return Quote(Pick(kWriteFiles));
        case 't':
            return Quote(Pick(kTracks));
        case 'R':
            return Quote(Pick(kScripts));
        case 'P':
            return Quote(Pick(kPlugins));
        case 'c':  // a function the call hands a value to
            return Chance(50) ? "Nop" : "Poke";
        default:  // anything
            return Plausible("mfjbinsrc"[Below(9)]);
    }
}

std::string Hostile() {
    return Chance(15) ? Handle() : Pick(kHostile);
}

// The arguments the functions take, one letter each (see Plausible); a
// trailing '+' repeats the letter before it up to four more times. Functions
// not listed (added later) get anything, any number of times.
const std::map<std::string_view, const char*> kSignatures = {
    {"AmbientLightSetColor", "nnnnnnnnn"},
    {"BikeAIHelperCreate", ""},
    {"BikeAIHelperSetParameters", "nnnnnn"},
    {"BikeAddControlNoCollisionObjects", "bmf+"},
    {"BikeAddStop", "bjinn"},
    {"BikeCreate", "iis"},
    {"BikeGetCameraState", ""},
    {"BikeGetId", "iii"},
    {"BikeInit", "b"},
    {"BikeSaveTrainingSet", "ws"},
    {"BikeSetAnimatedCharacterJoint", "bjnnn"},
    {"BikeSetCameraTarget", "bmfmf"},
    {"BikeSetContactNoControlObjects", "bmf+"},
    {"BikeSetControlJoints", "bj+"},
    {"BikeSetControlNoCollisionObjects", "bmf+"},
    {"BikeSetMeshesAndFrames", "bmfmf"},
    {"BikeSetParametersControlModelA", "bnnnnnnnn"},
    {"BikeSetParametersControlModelB", "bnnnnnnnnnnnnnnnnnnnnnnnnnnjn"},
    {"BikeSetReferenceObjectAndJoints", "bmfjjjmfnmf"},
    {"BikeSetRespawnParameters", "bnn"},
    {"BikeSetTransform", "bpppnnnn"},
    {"BikeSetTransformDB", "bnnnnn"},
    {"BlendModeSet", "iii"},
    {"ButtonIsJustPressed", "i"},
    {"ButtonIsJustReleased", "i"},
    {"ButtonIsPressed", "i"},
    {"ButtonRecordIsStopped", ""},
    {"ButtonRecordStartPlaying", "r"},
    {"ButtonRecordStartRecording", "w"},
    {"ButtonSetRecord", "iiiiiiiii"},
    {"CameraSetFollowParameters", "nnnnnnnnnnnnnnnnnn"},
    {"CameraSetManualParameters", "nnnnnnnn"},
    {"CameraSetMode", "i"},
    {"CameraSetPhysicObjectAndJoints", "mfjj"},
    {"CameraSetProjection", "nnn"},
    {"CameraSetTowerParameters", "nn"},
    {"CameraSetTransform", "pppppp"},
    {"CameraSetTransformDB", "innn"},
    {"ComputerBikeCanBeOptimised", "b"},
    {"ComputerBikeCreateAI", "bri"},
    {"ComputerBikeGenerateFromTrainingSet", "rPw"},
    {"ComputerBikeGenerateAIFile", "rPwi"},
    {"DirectionalLightSetColor", "nnn"},
    {"DirectionalLightSetDirection", "nnn"},
    {"DirtBikeCreate", "i"},
    {"DirtBikeEnableClose", "i"},
    {"Exit", "i"},
    {"ForAllFiles", "sc"},
    {"FrameRotate", "mfnnn"},
    {"FrameTranslate", "mfppp"},
    {"FRand", ""},
    {"GACreate", ""},
    {"GAOptimizeForTracks", "t+"},
    {"GASetParameters", "iiinnnn"},
    {"GateSetGates", "m+"},
    {"Hex", "s"},
    {"JointCreate", "ikmmff"},
    {"JointEnable", "ji"},
    {"JointGetForce", "j"},
    {"JointGetPos", "jii"},
    {"JointSetAnchor", "jmfppp"},
    {"JointSetAxis", "jimfnnn"},
    {"JointSetParam", "jin"},
    {"JointTranslate", "jppp"},
    {"MapSetDispParameters", "innnniinni"},
    {"MeshCreate", "r"},
    {"MeshDumpHierarchy", "m"},
    {"MeshEnableRender", "mi"},
    {"MeshEnableRenderAsArrow", "mi"},
    {"MeshEnableRenderAsSky", "mi"},
    {"MeshEnableRenderShadow", "minii"},
    {"MeshForAllObjects", "mc"},
    {"MeshLoadAnimation", "mir"},
    {"MeshPlayAnimation", "mi"},
    {"MeshPreCreateObject", "mii"},
    {"MeshReplaceTexture", "msr"},
    {"MeshSetPriority", "mi"},
    {"MeshSetTransform", "mpppn"},
    {"MeshSetTransformDB", "mnnn"},
    {"Msg", "s"},
    {"ObjectEnableCollision", "mfi"},
    {"ObjectEnableCollisionAlways", "mfi"},
    {"ObjectEnableCollisionWithTerrain", "mfi"},
    {"ObjectEnableDynamic", "mfi"},
    {"ObjectEnableRender", "mfi"},
    {"ObjectGetAngularVel", "mf"},
    {"ObjectIsInContactWithTerrain", "mfi"},
    {"ObjectPreCreate", "imfi"},
    {"ObjectSetDensity", "mfn"},
    {"ObjectSetFriction", "mfn"},
    {"ObjectSetInitialVelocities", "mfnnnnnn"},
    {"ObjectSetLength", "mfnnn"},
    {"ObjectSetMassWheel", "mfnnn"},
    {"ObjectSetPosition", "mfppp"},
    {"ObjectSetTransform", "mfpppn"},
    {"ObjectsCreate", ""},
    {"ObjectsMerge", "mff+"},
    {"PaddleGetAnalogValue", "i"},
    {"PaddleIsButtonJustPressed", "i"},
    {"PaddleIsButtonJustReleased", "i"},
    {"PaddleIsButtonPressed", "i"},
    {"PaddleIsValid", ""},
    {"PhysicEnableCollisionBetweenObjects", "i"},
    {"PhysicRecordIsStopped", ""},
    {"PhysicRecordStartPlaying", "r"},
    {"PhysicRecordStartPlayingAndMakeVideo", "r"},
    {"PhysicRecordStartRecording", "w"},
    {"PhysicSetProperties", "nnninn"},
    {"Rand", ""},
    {"Recreate", "R"},
    {"ShowInfo", "iiiiiii"},
    {"SpriteDraw", "innnnnnnnn"},
    {"Srand", "i"},
    {"TerrainCreateDB", "t"},
    {"TerrainCreateFlat", ""},
    {"TerrainSetDetail", "n"},
    {"TextSet", "is"},
    {"TextSetColor", "innn"},
    {"TextSetPosition", "nn"},
    {"TextureCreate", "r"},
    {"TrainingSetCheck", "r"},
    {"UICreate", "i"},
};

// Functions that rebuild much of the scene or load big files: called a
// fifth as often as the others, so that a run of a few hundred frames stays
// short.
constexpr std::string_view kHeavy[] = {"Recreate",
                                       "TerrainCreateDB",
                                       "TerrainCreateFlat",
                                       "DirtBikeCreate",
                                       "MeshCreate",
                                       "UICreate",
                                       "ComputerBikeCreateAI",
                                       "ComputerBikeGenerateFromTrainingSet",
                                       "ComputerBikeGenerateAIFile",
                                       "GACreate",
                                       "PhysicRecordStartPlayingAndMakeVideo"};

// Exit ends the program: it is not called at random (a run would end after
// a few frames) but once, as the last call of the last frame.
constexpr std::string_view kLastOnly = "Exit";

std::vector<std::string> Arguments(const char* kinds) {
    std::vector<std::string> args;
    if (!kinds) {
        for (int i = Below(9); i > 0; --i)
            args.push_back(Chance(50) ? Hostile() : Plausible('x'));
        return args;
    }
    for (const char* at = kinds; *at; ++at) {
        if (*at == '+') {
            for (int more = Below(5); more > 0; --more)
                args.push_back(Chance(20) ? Hostile() : Plausible(at[-1]));
            continue;
        }
        args.push_back(Chance(20) ? Hostile() : Plausible(*at));
    }
    if (Chance(8))
        args.resize(static_cast<std::size_t>(Below(static_cast<int>(args.size()) + 1)));
    else if (Chance(4))
        for (int more = 1 + Below(3); more > 0; --more)
            args.push_back(Hostile());
    return args;
}

std::string CallOf(const std::string& name) {
    const auto signature = kSignatures.find(name);
    const std::vector<std::string> args =
        Arguments(signature == kSignatures.end() ? nullptr : signature->second);
    std::string text = "zd." + name + "(";
    for (std::size_t i = 0; i < args.size(); ++i)
        text += (i ? ", " : "") + args[i];
    return text + ")";
}

const std::string& RandomFunction(const std::vector<std::string>& names) {
    for (;;) {
        const std::string& name = names[static_cast<std::size_t>(Below(static_cast<int>(names.size())))];
        if (name == kLastOnly) continue;
        const bool heavy = std::find(std::begin(kHeavy), std::end(kHeavy), name) != std::end(kHeavy);
        if (!heavy || Chance(20)) return name;
    }
}

// The scene: the race scene's world, light, camera and three riders (the
// player and two computer riders) on the flat terrain or a small track;
// then one function per frame with that frame's calls. Every call goes
// through C, which logs its number first and catches the Lua error a bad
// argument raises (the program has reported it), so that the frame's other
// calls still run. Globals that must outlive Recreate keep their values
// when the script reloads.
constexpr const char* kPrologue = R"(g_bPlayer = 1
dofile("scripts/airace.lua")
NUM_COMPUTER_RIDERS = 2
LONG = string.rep("x", 100000)
H = H or {}
g_nHostileHandle = g_nHostileHandle or 0
g_nHostileFrame = g_nHostileFrame or 0
g_HostileLog = g_HostileLog or io.open("calls.txt", "w")

function Nop()
end

-- A callback that calls back into the table.
function Poke(...)
	pcall(zd.JointGetPos, 0)
	pcall(zd.ObjectsCreate)
	pcall(zd.MeshSetTransform, 0, 1/0, 0, 0, 0)
end

function C(id, name, ...)
	g_HostileLog:write(id, "\n")
	g_HostileLog:flush()
	local ok, result = pcall(zd[name], ...)
	if ok and type(result) == "number" then
		g_nHostileHandle = g_nHostileHandle % 16 + 1
		H[g_nHostileHandle] = result
	end
end

function UpdateScene(dt)
	g_nHostileFrame = g_nHostileFrame + 1
	local frame = Frames[g_nHostileFrame]
	if frame then frame() end
end

Frames = {}
)";

std::string LuaCall(int id, const std::string& text) {
    // zd.Name(args) becomes C(id, "Name", args).
    const std::size_t open = text.find('(');
    const std::string name = text.substr(3, open - 3);
    const std::string args = text.substr(open + 1, text.size() - open - 2);
    return "C(" + std::to_string(id) + ", \"" + name + "\"" + (args.empty() ? "" : ", " + args) + ")";
}

}  // namespace

SHostileScript GenerateHostileScript(unsigned int seed, int frames) {
    static const std::vector<std::string> names = RegisteredScriptFunctions();
    platform::srand(seed);
    SHostileScript script;
    std::ostringstream lua;
    lua << "-- Hostile scene script of seed " << seed << ".\n";
    lua << "g_pszTrackFilename = " << (seed % 2 ? "\"\"" : "\"tracks/short.tra\"") << "\n";
    lua << kPrologue;
    for (int frame = 1; frame <= frames; ++frame) {
        std::vector<std::string> texts;
        for (int count = 1 + Below(8); count > 0; --count)
            texts.push_back(CallOf(RandomFunction(names)));
        if (frame == frames) {
            const char* const exits[] = {"", "0", "1", "0/0", "nil", "\"x\"", "1e300", "-1e300"};
            texts.push_back("zd.Exit(" + Pick(exits) + ")");
        }
        lua << "Frames[" << frame << "] = function()\n";
        for (const std::string& text : texts) {
            lua << "\t" << LuaCall(static_cast<int>(script.calls.size()), text) << "\n";
            script.calls.push_back({frame, text});
        }
        lua << "end\n";
    }
    script.lua = lua.str();
    return script;
}

// ---- Runner ---------------------------------------------------------------------------------

namespace {

std::string ReadText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

struct SRun {
    unsigned int seed = 0;
    fs::path folder;
    SHostileScript script;
    pid_t pid = -1;
    std::chrono::steady_clock::time_point start;
};

// A fresh copy of the staged install folder with the script, a FIFO and a
// folder for the settings file, so that nothing the script does can touch
// the staged data, the source tree or the user's settings.
void MakeInstall(const SRun& run) {
    const fs::path install = run.folder / "install";
    fs::remove_all(run.folder);
    fs::create_directories(install / "LapTimes");
    fs::create_directories(install / "TrainingSet");
    fs::create_directories(run.folder / "config");
    for (const char* folder : {"scripts", "models", "skinning", "textures", "tracks", "UI", "sound", "ai"})
        fs::copy(fs::path(ZD_STAGE_DIR) / folder, install / folder, fs::copy_options::recursive);
    std::ofstream(install / "scripts/hostile.lua", std::ios::binary) << run.script.lua;
    mkfifo((install / "fifo").c_str(), 0644);
}

pid_t StartRun(const SRun& run, int frames) {
    SSpawnOptions options;
    options.variables = {{"ZANDRIFT_DIR", fs::absolute(run.folder / "install").string()},
                         {"XDG_CONFIG_HOME", fs::absolute(run.folder / "config").string()}};
    options.removed = {"DISPLAY", "WAYLAND_DISPLAY"};
    options.outputFile = (run.folder / "output.txt").string();
    // The script ends the program in its last frame; frames spent rebuilding
    // the scene call no script, so the frame limit lies well beyond.
    return SpawnProgram({ZD_ZANDRIFT_EXE, "-headless", "-constantframetime:0.01", "-width:160", "-height:120",
                         "-quitafterframe:" + std::to_string(frames * 3), "script=\"scripts/hostile.lua\""},
                        options);
}

// The line of the text that holds the marker, or "".
std::string FirstLine(const std::string& text, const std::string& marker) {
    const std::size_t at = text.find(marker);
    if (at == std::string::npos) return "";
    const std::size_t begin = text.rfind('\n', at) + 1;
    return text.substr(begin, text.find('\n', at) - begin);
}

// The first line of a sanitizer's report in the program's output, or "".
std::string SanitizerReport(const std::string& output) {
    for (const char* marker : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                               ": runtime error: ", "SUMMARY: UndefinedBehaviorSanitizer"})
        if (std::string line = FirstLine(output, marker); !line.empty()) return line;
    return "";
}

// The numbers the script logged, one a line.
std::vector<int> LoggedCalls(const fs::path& log) {
    std::vector<int> ids;
    std::istringstream lines(ReadText(log));
    for (int id = 0; lines >> id;)
        ids.push_back(id);
    return ids;
}

SHostileVerdict Judge(const SRun& run, int status, bool hung, int hangSeconds) {
    SHostileVerdict verdict;
    const std::vector<int> ids = LoggedCalls(run.folder / "install/calls.txt");
    verdict.reachedEnd = !ids.empty() && ids.back() + 1 == static_cast<int>(run.script.calls.size());
    const std::string output = ReadText(run.folder / "output.txt");
    const std::string report = SanitizerReport(output);
    if (hung)
        verdict.reason = "hung: still running after " + std::to_string(hangSeconds) + " s, killed";
    else if (WIFSIGNALED(status))
        verdict.reason = std::string("ended by signal ") + std::to_string(WTERMSIG(status)) + " (" +
                         strsignal(WTERMSIG(status)) + ")";
    else if (!report.empty())
        verdict.reason = "sanitizer report: " + report;
    else if (ids.empty())
        verdict.reason = "the scene never ran: " + FirstLine(output, "[LUA_ERR");
    verdict.passed = verdict.reason.empty();
    if (verdict.passed) return verdict;
    std::ostringstream text;
    text << "seed " << run.seed << ": " << verdict.reason << "\n  script and output kept in "
         << fs::absolute(run.folder).string() << "\n  last calls:";
    for (std::size_t i = ids.size() > 3 ? ids.size() - 3 : 0; i < ids.size(); ++i) {
        if (ids[i] < 0 || ids[i] >= static_cast<int>(run.script.calls.size())) continue;
        const SHostileCall& call = run.script.calls[static_cast<std::size_t>(ids[i])];
        text << "\n    frame " << call.frame << ", call " << ids[i] << ": " << call.text.substr(0, 300);
    }
    verdict.reason = text.str();
    return verdict;
}

}  // namespace

std::vector<SHostileVerdict> RunHostileScripts(const std::vector<unsigned int>& seeds,
                                               const SHostileRunOptions& options) {
    std::vector<SHostileVerdict> verdicts(seeds.size());
    std::vector<SRun> running;
    std::size_t next = 0;
    std::map<unsigned int, std::size_t> slot;
    while (next < seeds.size() || !running.empty()) {
        while (next < seeds.size() && static_cast<int>(running.size()) < std::max(1, options.jobs)) {
            SRun run;
            run.seed = seeds[next];
            run.folder = "seed" + std::to_string(run.seed);
            run.script = GenerateHostileScript(run.seed, options.frames);
            MakeInstall(run);
            run.pid = StartRun(run, options.frames);
            run.start = std::chrono::steady_clock::now();
            slot[run.seed] = next++;
            if (run.pid <= 0) {
                verdicts[slot[run.seed]].reason =
                    "seed " + std::to_string(run.seed) + ": cannot start the program";
                continue;
            }
            running.push_back(std::move(run));
        }
        for (auto it = running.begin(); it != running.end();) {
            int status = 0;
            const bool ended = waitpid(it->pid, &status, WNOHANG) == it->pid;
            const bool hung = !ended && std::chrono::steady_clock::now() - it->start >
                                            std::chrono::seconds(options.hangSeconds);
            if (!ended && !hung) {
                ++it;
                continue;
            }
            if (hung) {
                kill(it->pid, SIGKILL);
                waitpid(it->pid, &status, 0);
            }
            SHostileVerdict& verdict = verdicts[slot[it->seed]];
            verdict = Judge(*it, status, hung, options.hangSeconds);
            // A passed run's copy goes (many seeds would fill the disk); a
            // failed one stays for whoever reproduces it.
            if (verdict.passed) fs::remove_all(it->folder);
            it = running.erase(it);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return verdicts;
}
