// The install folder a benchmark or tool works on: named on its command line
// with "--dir <folder>" wherever it stands, else the current folder when it
// is one. Nothing is compiled in, so a copy of an install folder can be
// measured as well as the build's own.
#pragma once

#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "tools/commandline.h"

namespace bench {

// The option that names the install folder.
inline constexpr tools::SOption kDirOption{"--dir", true};

// Adds "--dir <folder>" to a program's options: the folder's name goes to
// `dir`, which stays empty when the option is not given.
inline tools::COptionParser& AddDirOption(tools::COptionParser& line, std::string& dir) {
    return line.Value(kDirOption.name, tools::Text(dir, "an install folder"));
}

// True when the folder holds the game: the zandrift executable and scripts/.
bool IsInstallFolder(const std::filesystem::path& folder, std::string* error);

// Sets `folder` to the install folder `dir` names (--dir's value, absolute
// or relative to the current folder), or to the current folder when `dir`
// is empty, as an absolute path. False (with the reason and how to name
// one) when that is no install folder.
bool FindInstallFolder(const std::string& dir, std::filesystem::path& folder, std::string* error);

// True when `track` names a track file of the current folder (the install
// folder a program entered); else false, with "no track <track> in <folder>".
bool HasTrack(const std::string& track, std::string* error);

// A bench program's command line: "--dir <folder>" and the program's own
// options (added with Flag and Value) wherever they stand, then its plain
// words; a tools::COptionParser that also finds the install folder.
class CCommandLine : public tools::COptionParser {
public:
    explicit CCommandLine(std::string_view usage);
    CCommandLine(const CCommandLine&) = delete;
    CCommandLine& operator=(const CCommandLine&) = delete;

    // Whether the program works in the install folder itself.
    enum class Enter { No, Yes };
    // Reads argv[1..argc) with `words` as COptionParser::Parse does, then
    // finds the install folder and, with Enter::Yes, makes it the current
    // folder. Nothing when all went well; else the exit status: kUsage for
    // a wrong command line (the usage printed), kFailed after printing
    // "<program>: <reason>" when there is no install folder.
    std::optional<int> Read(int argc, char** argv, std::initializer_list<SWord> words, std::size_t required,
                            Enter enter = Enter::No);
    // The install folder, as an absolute path, once read.
    const std::filesystem::path& Folder() const { return m_Folder; }

private:
    std::string m_Dir;
    std::filesystem::path m_Folder;
};

}  // namespace bench
