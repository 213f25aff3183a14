// The install folder a benchmark or tool works on: named on its command line
// with "--dir <folder>", else the current folder when it is one. Nothing is
// compiled in, so a copy of an install folder can be measured as well as the
// build's own.
#pragma once

#include <filesystem>
#include <string>

#include "tools/commandline.h"

namespace bench {

// The option that names the install folder, for the programs' option checks.
inline constexpr tools::SOption kDirOption{"--dir", true};

// True when the folder holds the game: the zandrift executable and scripts/.
bool IsInstallFolder(const std::filesystem::path& folder, std::string* error);

// Takes "--dir <folder>" out of the arguments (the others keep their order,
// so the program parses them as before) and sets `folder` to that folder, or
// to the current folder when there is no --dir, as an absolute path. False
// (with the reason and how to name one) when the folder is no install folder
// or --dir lacks its value.
bool TakeInstallFolder(int& argc, char** argv, std::filesystem::path& folder, std::string* error);

// The same for a program: false, after printing "<program>: <reason>" on
// the standard error, when that fails.
bool TakeInstallFolder(int& argc, char** argv, const char* program, std::filesystem::path& folder);

// For a program that works in the install folder itself: takes it from the
// arguments and makes it the current folder. False, after printing
// "<program>: <reason>" on the standard error, when that fails.
bool EnterInstallFolder(int& argc, char** argv, const char* program);

}  // namespace bench
