#include "bench/installfolder.h"

#include <cstdio>

#include "bench/outcome.h"
#include "platform/core/paths.h"

namespace fs = std::filesystem;

namespace bench {

bool IsInstallFolder(const fs::path& folder, std::string* error) {
    std::error_code ec;
    const char* missing = nullptr;
    if (!fs::is_directory(folder, ec))
        missing = "it is no folder";
    else if (!fs::is_regular_file(folder / "zandrift", ec))
        missing = "it holds no zandrift executable";
    else if (!fs::is_directory(folder / "scripts", ec))
        missing = "it holds no scripts folder";
    if (missing == nullptr) return true;
    *error = folder.string() + " is not an install folder: " + missing;
    return false;
}

bool FindInstallFolder(const std::string& dir, fs::path& folder, std::string* error) {
    std::error_code ec;
    const fs::path current = fs::current_path(ec);
    folder = dir.empty() ? current : (current / dir).lexically_normal();
    if (IsInstallFolder(folder, error)) return true;
    if (dir.empty())
        *error +=
            " (run the program from an install folder such as build/stage, or name one with --dir <folder>)";
    return false;
}

bool HasTrack(const std::string& track, std::string* error) {
    if (platform::FileExists(track) && !platform::IsDirectory(track)) return true;
    *error = "no track " + track + " in " + platform::CurrentFolder();
    return false;
}

CCommandLine::CCommandLine(std::string_view usage) : COptionParser(usage) {
    AddDirOption(*this, m_Dir);
}

std::optional<int> CCommandLine::Read(int argc, char** argv, std::initializer_list<SWord> words,
                                      std::size_t required, Enter enter) {
    if (const std::optional<int> status = Parse(argc, argv, words, required)) return status;
    std::string error;
    std::error_code ec;
    if (FindInstallFolder(m_Dir, m_Folder, &error) && enter == Enter::Yes) {
        fs::current_path(m_Folder, ec);
        if (ec) error = "cannot enter " + m_Folder.string() + ": " + ec.message();
    }
    if (error.empty()) return std::nullopt;
    const std::string program = tools::detail::ProgramName(argc > 0 ? argv[0] : nullptr);
    std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
    return kFailed;
}

}  // namespace bench
