// One program at a time in a folder: a lock on a file in the folder, held
// while the FolderLock lives. The kernel drops the lock when its holder
// ends in any way (also when it is killed), so a lock is never left behind.
//
// The lock is flock's exclusive lock on the file's open description: a
// second FolderLock on the same folder is refused, in this process too.
// The holder writes its process id into the file, so a refused one can name
// it. The file is kept: removing it could let a later program lock a new
// file while an earlier one still holds the old.
#pragma once

#include <string>
#include <string_view>

namespace platform {

class FolderLock {
public:
    enum class State {
        Held,         // this object holds the lock
        Busy,         // another holder has it
        Unavailable,  // the lock file cannot be opened (a read-only folder) or locked
    };

    // Tries to take the lock on the file `fileName` in the folder (made when
    // missing); never waits.
    FolderLock(std::string_view folder, std::string_view fileName);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    State GetState() const { return m_state; }
    // The lock file's path.
    const std::string& Path() const { return m_path; }
    // Busy: the holder's process id as it wrote it into the file; 0 when it
    // cannot be read.
    long Holder() const { return m_holder; }
    // Unavailable: why (errno's text).
    const std::string& Error() const { return m_error; }

private:
    int m_fd = -1;
    State m_state = State::Unavailable;
    std::string m_path;
    long m_holder = 0;
    std::string m_error;
};

}  // namespace platform
