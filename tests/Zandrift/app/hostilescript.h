// Hostile scene scripts: a seeded generator of scripts that build a small
// race scene and then, frame after frame, call the functions of the script
// table `zd` with hostile arguments (nil, wrong types, NaN, infinities, huge
// and negative numbers, handles never made or made before the scene was
// rebuilt, empty and long texts) and with plausible ones in odd orders; and
// a runner that plays one such script in the staged program, headless, in a
// scratch copy of the install folder, and judges how the program ended.
#pragma once

#include <string>
#include <vector>

struct SHostileCall {
    int frame = 0;
    std::string text;  // the Lua call, e.g. zd.JointGetPos(3, 0/0)
};

struct SHostileScript {
    std::string lua;                  // the whole scene script
    std::vector<SHostileCall> calls;  // numbered as the script logs them
};

// The names of the table `zd` as the program registers them, sorted.
std::vector<std::string> RegisteredScriptFunctions();

// The script of a seed: the same seed gives the same script on every
// machine. The script logs the number of each call into "calls.txt" of its
// current folder (the install folder) before it makes the call.
SHostileScript GenerateHostileScript(unsigned int seed, int frames);

struct SHostileVerdict {
    bool passed = false;
    std::string reason;  // why it failed: a signal, a sanitizer report, a hang
    bool reachedEnd = false;
};

struct SHostileRunOptions {
    int frames = 300;
    int hangSeconds = 300;  // a run still going after this long has hung
    int jobs = 1;           // runs side by side
};

// Runs the script of each seed in a fresh copy of the staged install folder
// (below the current folder, "seed<N>/") and judges each run: the program
// must end by itself (with any exit status the script may ask for), within
// the hang bound, with no signal and no sanitizer report. A failure's reason
// names the seed and the last calls made. One verdict per seed, in order.
std::vector<SHostileVerdict> RunHostileScripts(const std::vector<unsigned int>& seeds,
                                               const SHostileRunOptions& options);
