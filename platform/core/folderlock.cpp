#include "platform/core/folderlock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/core/paths.h"

namespace platform {
namespace {

constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// The lock file for writing (made when missing), else for reading: an
// existing file in a folder that cannot be written still takes the lock.
// -1, with errno of the first attempt, when neither opens.
int OpenLockFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | kOpenFlags, 0644);
    if (fd >= 0) return fd;
    const int error = errno;
    const int readOnly = open(path.c_str(), O_RDONLY | kOpenFlags);
    if (readOnly < 0) errno = error;
    return readOnly;
}

long ReadHolder(int fd) {
    char text[32] = {};
    const ssize_t length = pread(fd, text, sizeof text - 1, 0);
    return length > 0 ? std::strtol(text, nullptr, 10) : 0;
}

// Best effort: the id only lets a refused program name the holder, and a
// file opened for reading keeps what it holds.
void WriteHolder(int fd) {
    if (ftruncate(fd, 0) != 0) return;
    const std::string text = std::to_string(getpid()) + "\n";
    [[maybe_unused]] const ssize_t written = pwrite(fd, text.data(), text.size(), 0);
}

}  // namespace

FolderLock::FolderLock(std::string_view folder, std::string_view fileName)
    : m_path(ResolvePath(folder.empty() ? std::string(fileName)
                                        : std::string(folder) + "/" + std::string(fileName))) {
    m_fd = OpenLockFile(m_path);
    struct stat info {};
    if (m_fd >= 0 && fstat(m_fd, &info) == 0 && !S_ISREG(info.st_mode)) {
        close(m_fd);
        m_fd = -1;
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    }
    if (m_fd < 0) {
        m_error = std::strerror(errno);
        return;
    }
    if (flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
        m_state = State::Held;
        WriteHolder(m_fd);
        return;
    }
    if (errno == EWOULDBLOCK) {
        m_state = State::Busy;
        m_holder = ReadHolder(m_fd);
    } else {
        m_error = std::strerror(errno);
    }
    close(m_fd);
    m_fd = -1;
}

FolderLock::~FolderLock() {
    if (m_fd >= 0) close(m_fd);
}

}  // namespace platform
