// Files and folders a bench program makes for itself and removes on every
// ending: when it returns, when it fails, and when SIGINT or SIGTERM stops
// it. While one exists those signals are only recorded: the program's loops
// ask platform::StopRequested(), end early, the scratch goes, and the signal
// then ends the program as it would have.
#pragma once

#include <filesystem>
#include <string>

#include "platform/core/stopsignals.h"

namespace bench {

// A new folder of the program's own under the system's temporary folder
// (TMPDIR), named after a tag and made unique.
class CScratchFolder {
public:
    CScratchFolder() = default;
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;
    ~CScratchFolder();

    // False, with the reason, when the folder cannot be made.
    bool Create(const std::string& tag, std::string* error);
    // Makes the folder the current folder; the one current before comes back
    // at the end.
    bool Enter(std::string* error);
    const std::filesystem::path& Path() const { return m_Path; }

private:
    platform::StopSignalScope m_Stop{platform::StopSignalScope::PassOn::ToPrevious};
    std::filesystem::path m_Path;
    std::filesystem::path m_Previous;
};

// A file of the program's own beside `target`, for a result written over a
// long run: it takes the target's place only when finished (Commit) and is
// removed on every other ending. Its name is the target's with
// ".part<process id>" added, so two runs never share one, and a listing of
// the target's kind ("TrainingSet/*.sav") never shows it.
class CPartFile {
public:
    CPartFile() = default;
    CPartFile(const CPartFile&) = delete;
    CPartFile& operator=(const CPartFile&) = delete;
    ~CPartFile();

    // Makes the file, empty. False, with the reason naming the target, when
    // the target's folder takes no new file or something other than a
    // regular file stands in the target's place.
    bool Create(const std::string& target, std::string* error);
    // Where the result is written meanwhile (through the path helper).
    const std::string& Path() const { return m_Path; }
    // Renames the file over the target; false, with the reason, when it
    // cannot (the file is removed then).
    bool Commit(std::string* error);

private:
    platform::StopSignalScope m_Stop{platform::StopSignalScope::PassOn::ToPrevious};
    std::string m_Target;
    std::string m_Path;
};

// True when a file can be saved as `target`: a part file made beside it and
// removed at once, so that a program learns before any work that its result
// would be lost. False, with the reason naming the target.
bool CanSaveFile(const std::string& target, std::string* error);

}  // namespace bench
