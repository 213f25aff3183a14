// The framework's command-line options. Options start with '-' or '/', are
// matched case-insensitively and take their value after a colon:
//   -windowed -fullscreen -width:800 -height:600 -startx:10 -starty:10
//   -constantframetime:0.01 -quitafterframe:500 -noerrormsgboxes -headless
//   -adapter:N and -forcehal/-forceref/-forcepurehwvp/-forcehwvp/-forceswvp
//   (accepted and ignored: there is one OpenGL device)
// A value that is missing, not a number or out of range (a width or height
// below 1 or above kMaxBackBufferSide, a negative frame count or adapter, a
// frame time that is not positive) makes the option a problem: it is
// reported and ignored.
// Everything else (the game's key=value pairs, screensaver switches) is left
// in the remaining text, in order, for the game to read.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace framework {

// The longest side of a back buffer the framework asks a device for. The
// OpenGL renderbuffers and viewports of the software renderer and of common
// graphics cards stop at 16384 pixels; a larger window could not be drawn
// into (its back buffer would be an incomplete framebuffer).
inline constexpr int kMaxBackBufferSide = 16384;

struct Options {
    bool windowed = false;
    bool fullscreen = false;
    bool headless = false;
    bool noErrorMessageBoxes = false;
    std::optional<int> width;
    std::optional<int> height;
    std::optional<int> startX;
    std::optional<int> startY;
    std::optional<float> constantFrameTime;  // seconds per frame
    std::optional<int> quitAfterFrame;
    std::optional<int> adapter;

    std::string remaining;              // the command line without the framework's options
    std::vector<std::string> problems;  // options with missing, malformed or out-of-range values
    // Options the program found unknown in the remaining text; reported
    // together with the problems.
    std::vector<std::string> unknown;
};

// Splits a command line (one string, as the program receives it joined).
// Quoted text stays one word and is never taken for an option.
Options ParseOptions(std::string_view commandLine);

// Joins argv[1..] with single blanks, unchanged (a Lua string value keeps
// its quotes only when the shell passes them: 'script="scripts/x.lua"').
std::string JoinArguments(int argc, const char* const* argv);

}  // namespace framework
