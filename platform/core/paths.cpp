#include "platform/core/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/text.h"

namespace platform {
namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
using DirPtr = std::unique_ptr<DIR, DirCloser>;

std::string WithSlashes(std::string_view name) {
    std::string out(name);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

// The entry is there at all (a dangling symbolic link counts).
bool EntryExists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

std::string JoinPath(const std::string& folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    if (folder.back() == '/') return folder + std::string(name);
    return folder + "/" + std::string(name);
}

std::vector<std::string> SplitComponents(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start) parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The entry of the folder whose name equals the component ignoring ASCII
// case; when several do, the first in byte order, so the choice does not
// depend on the order the file system lists them in.
std::optional<std::string> FindNoCase(const std::string& folder, const std::string& component) {
    DirPtr dir(opendir(folder.empty() ? "." : folder.c_str()));
    if (!dir) return std::nullopt;
    std::optional<std::string> best;
    while (const dirent* entry = readdir(dir.get())) {
        const std::string_view entryName = entry->d_name;
        if (!EqualsNoCase(entryName, component)) continue;
        if (!best || entryName < *best) best = std::string(entryName);
    }
    return best;
}

bool IsDirectoryEntry(const std::string& folder, const dirent& entry) {
    if (entry.d_type == DT_DIR) return true;
    if (entry.d_type != DT_UNKNOWN && entry.d_type != DT_LNK) return false;
    struct stat info {};
    return stat(JoinPath(folder, entry.d_name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Text-mode reading: a stream over the real file (the cookie) that turns
// CR LF into LF. The stream is unbuffered so that ftell and fseek always
// reach the real file's byte offsets (a buffer would hold translated bytes,
// which stdio would count as file bytes); the real file keeps its own buffer.
ssize_t TextRead(void* cookie, char* buffer, std::size_t size) {
    auto* file = static_cast<std::FILE*>(cookie);
    for (;;) {
        const std::size_t got = std::fread(buffer, 1, size, file);
        if (got == 0) return std::ferror(file) ? -1 : 0;
        std::size_t out = 0;
        for (std::size_t i = 0; i < got; ++i) {
            if (buffer[i] == '\r') {
                // A CR ending the chunk is settled by peeking at the next
                // byte of the real file and pushing it back.
                const bool last = i + 1 == got;
                const int next = last ? std::getc(file) : static_cast<unsigned char>(buffer[i + 1]);
                if (last && next != EOF) std::ungetc(next, file);
                if (next == '\n') continue;
            }
            buffer[out++] = buffer[i];
        }
        // A chunk holding only the CR of a CR LF pair produced nothing; read
        // on, since returning zero would mean end of file.
        if (out > 0) return static_cast<ssize_t>(out);
    }
}

// Seeking the real file also discards a byte pushed back while peeking.
int TextSeek(void* cookie, off64_t* offset, int whence) {
    auto* file = static_cast<std::FILE*>(cookie);
    if (fseeko(file, *offset, whence) != 0) return -1;
    const off_t position = ftello(file);
    if (position < 0) return -1;
    *offset = position;
    return 0;
}

int TextClose(void* cookie) {
    return std::fclose(static_cast<std::FILE*>(cookie)) == 0 ? 0 : EOF;
}

FilePtr OpenTextReader(FilePtr file) {
    const cookie_io_functions_t functions{TextRead, nullptr, TextSeek, TextClose};
    FilePtr stream(fopencookie(file.get(), "r", functions));
    if (!stream) return nullptr;
    file.release();  // closed by TextClose from now on
    std::setvbuf(stream.get(), nullptr, _IONBF, 0);
    return stream;
}

// Only pure reading modes translate: "r+t" would mix translated reads with
// plain writes on the same offsets, so it opens as a plain file.
bool IsTextReadMode(std::string_view mode) {
    return !mode.empty() && mode[0] == 'r' && mode.find('+') == std::string_view::npos;
}

// The open(2) flags of an fopen mode ("r", "w", "a", with "+", "b", "x").
// A "w" mode does not truncate here: that waits until the descriptor is
// known to be a regular file.
int OpenFlags(std::string_view mode) {
    const bool update = mode.find('+') != std::string_view::npos;
    int flags = update ? O_RDWR : mode[0] == 'r' ? O_RDONLY : O_WRONLY;
    if (mode[0] != 'r') flags |= O_CREAT;
    if (mode[0] == 'a') flags |= O_APPEND;
    if (mode.find('x') != std::string_view::npos) flags |= O_EXCL;
    return flags;
}

// Whether the entry is a regular file; otherwise errno tells why not.
bool IsRegular(const struct stat& info) {
    if (S_ISREG(info.st_mode)) return true;
    errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    return false;
}

// Opens a regular file only, for reading or writing. A folder, a pipe, a
// socket or a device gives null: none has a length a reader could trust,
// a pipe may never end (or, written, never be read), and a device must
// not be written by a program that means to save a file. The descriptor is
// opened without blocking (a pipe without a reader or writer would block
// the open for ever) and checked itself, so a name swapped meanwhile cannot
// slip through; only then is a "w" file truncated.
FilePtr OpenRegular(const std::string& path, const std::string& mode) {
    if (mode.empty() || std::string_view("rwa").find(mode[0]) == std::string_view::npos) {
        errno = EINVAL;
        return nullptr;
    }
    // An entry seen to be of another kind is not even opened (opening a
    // pipe that has a reader would end that reader's input).
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && !IsRegular(info)) return nullptr;
    const int fd = open(path.c_str(), OpenFlags(mode) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    const bool truncate = mode[0] == 'w';
    if (fstat(fd, &info) != 0 || !IsRegular(info) || (truncate && ftruncate(fd, 0) != 0)) {
        const int error = errno;
        close(fd);
        errno = error;
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const bool update = mode.find('+') != std::string::npos;
    FilePtr file(fdopen(fd, (std::string(1, mode[0]) + (update ? "+" : "")).c_str()));
    if (!file) close(fd);
    return file;
}

// The rest of the stream, at most `limit` bytes; false on a read error.
bool ReadStream(std::FILE* file, std::string& bytes, std::size_t limit) {
    std::string content;
    char chunk[65536];
    while (content.size() < limit) {
        const std::size_t wanted = std::min(sizeof chunk, limit - content.size());
        const std::size_t got = std::fread(chunk, 1, wanted, file);
        content.append(chunk, got);
        if (got < wanted) break;
    }
    if (std::ferror(file)) return false;
    bytes = std::move(content);
    return true;
}

// Removes the temporary file unless the rename has consumed it.
class TempFile {
public:
    explicit TempFile(std::string path) : m_path(std::move(path)) {}
    // errno keeps telling why the save failed (the unlink of a file that was
    // never made would set it to ENOENT).
    ~TempFile() {
        const int error = errno;
        if (!m_committed) unlink(m_path.c_str());
        errno = error;
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& Path() const { return m_path; }
    void Commit() { m_committed = true; }

private:
    std::string m_path;
    bool m_committed = false;
};

bool WriteAndSync(const std::string& path, std::string_view bytes) {
    FilePtr file = OpenRegular(path, "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size() &&
                         std::fflush(file.get()) == 0 && fsync(fileno(file.get())) == 0;
    // The first failure's errno, not the close's after it.
    const int error = errno;
    const bool closed = std::fclose(file.release()) == 0;
    if (!written) errno = error;
    return written && closed;
}

// Whether a file may be renamed over the target: nothing is there, or a
// regular file (also behind a symbolic link, which the rename then
// replaces). A device, a pipe, a socket or a folder is never replaced: run
// as root, a rename over the null device would make it an ordinary file.
// The name could still be swapped between this check and the rename, but
// only by someone who may change the folder anyway.
bool MayReplace(const std::string& target) {
    struct stat info {};
    if (stat(target.c_str(), &info) != 0) return errno == ENOENT;
    return IsRegular(info);
}

// A rename that fails with EEXIST instead of replacing an entry. A file
// system without the kernel's no-replace rename gets a check of the name
// and a plain rename.
bool RenameNoReplace(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (EntryExists(to)) {
        errno = EEXIST;
        return false;
    }
    return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

void FileCloser::operator()(std::FILE* file) const {
    if (file != nullptr) std::fclose(file);
}

std::string ResolvePath(std::string_view name) {
    const std::string path = WithSlashes(name);
    if (path.empty() || EntryExists(path)) return path;

    const bool absolute = path.front() == '/';
    const bool trailingSlash = path.back() == '/';
    const std::vector<std::string> parts = SplitComponents(path);
    std::string resolved = absolute ? "/" : "";

    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string exact = JoinPath(resolved, parts[i]);
        if (EntryExists(exact)) {
            resolved = exact;
            continue;
        }
        if (const std::optional<std::string> match = FindNoCase(resolved, parts[i])) {
            resolved = JoinPath(resolved, *match);
            continue;
        }
        // Nothing on disk matches: the rest is a name to be created.
        for (std::size_t rest = i; rest < parts.size(); ++rest) {
            resolved = JoinPath(resolved, parts[rest]);
        }
        break;
    }
    if (trailingSlash && resolved.back() != '/') resolved += '/';
    return resolved;
}

FilePtr OpenFile(std::string_view name, const char* mode) {
    if (mode == nullptr) return nullptr;
    const std::string requested = mode;
    std::string plainMode;
    std::copy_if(requested.begin(), requested.end(), std::back_inserter(plainMode),
                 [](char c) { return c != 't'; });

    const std::string path = ResolvePath(name);
    FilePtr file = OpenRegular(path, plainMode);
    if (!file) return nullptr;
    const bool textMode = plainMode.size() != requested.size();
    if (!textMode || !IsTextReadMode(requested)) return file;
    return OpenTextReader(std::move(file));
}

// Any entry counts, folders included, as with the access checks the game's
// file handling was written against.
bool FileExists(std::string_view name) {
    struct stat info {};
    return stat(ResolvePath(name).c_str(), &info) == 0;
}

bool IsDirectory(std::string_view name) {
    struct stat info {};
    return stat(ResolvePath(name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::vector<std::string> ListDirectory(std::string_view pattern, bool includeFolders) {
    const std::string path = WithSlashes(pattern);
    const std::size_t slash = path.rfind('/');
    const std::string wildcard = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string folder = ".";
    if (slash != std::string::npos) folder = slash == 0 ? "/" : ResolvePath(path.substr(0, slash));

    std::vector<std::string> names;
    DirPtr dir(opendir(folder.c_str()));
    if (!dir) return names;
    while (const dirent* entry = readdir(dir.get())) {
        const std::string_view entryName = entry->d_name;
        if (entryName == "." || entryName == "..") continue;
        if (!MatchWildcard(wildcard, entryName)) continue;
        if (!includeFolders && IsDirectoryEntry(folder, *entry)) continue;
        names.emplace_back(entryName);
    }
    std::sort(names.begin(), names.end());
    return names;
}

long StreamLength(std::FILE* file) {
    if (!file) return -1;
    const int fd = fileno(file);
    struct stat info {};
    if (fd >= 0 && (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) return -1;
    const long position = std::ftell(file);
    if (position < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
    const long length = std::ftell(file);
    std::fseek(file, position, SEEK_SET);
    return length;
}

bool ReadFileBytes(std::string_view name, std::string& bytes, std::size_t limit) {
    FilePtr file = OpenFile(name, "rb");
    return file && ReadStream(file.get(), bytes, limit);
}

bool ReadFileText(std::string_view name, std::string& text) {
    FilePtr file = OpenFile(name, "rt");
    return file && ReadStream(file.get(), text, SIZE_MAX);
}

bool WriteFileAtomic(std::string_view name, std::string_view bytes) {
    const std::string target = ResolvePath(name);
    if (target.empty()) {
        errno = ENOENT;
        return false;
    }
    if (!MayReplace(target)) return false;
    TempFile temp(target + ".tmp" + std::to_string(getpid()));
    if (!WriteAndSync(temp.Path(), bytes)) return false;
    // Checked again right before the rename: the target may have been
    // replaced while the bytes were written.
    if (!MayReplace(target)) return false;
    if (std::rename(temp.Path().c_str(), target.c_str()) != 0) return false;
    temp.Commit();
    return true;
}

std::string MoveAside(std::string_view name, std::string_view suffix) {
    const std::string from = ResolvePath(name);
    if (from.empty() || !EntryExists(from)) {
        errno = ENOENT;
        return "";
    }
    constexpr int kNames = 99;
    for (int n = 1; n <= kNames; ++n) {
        const std::string to = from + std::string(suffix) + (n > 1 ? "." + std::to_string(n) : "");
        if (RenameNoReplace(from, to)) return to;
        if (errno != EEXIST) return "";
    }
    return "";
}

bool RenameFile(std::string_view from, std::string_view to) {
    const std::string source = ResolvePath(from), target = ResolvePath(to);
    struct stat info {};
    if (source.empty() || target.empty() || lstat(source.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    return MayReplace(target) && std::rename(source.c_str(), target.c_str()) == 0;
}

bool RemoveFile(std::string_view name) {
    const std::string path = ResolvePath(name);
    struct stat info {};
    if (path.empty() || lstat(path.c_str(), &info) != 0) return errno == ENOENT;
    return S_ISREG(info.st_mode) && std::remove(path.c_str()) == 0;
}

bool MakeDirectories(std::string_view folder) {
    const std::string path = ResolvePath(folder);
    if (path.empty()) return false;
    std::string prefix = path.front() == '/' ? "/" : "";
    for (const std::string& part : SplitComponents(path)) {
        prefix = JoinPath(prefix, part);
        if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    return IsDirectory(path);
}

std::string AbsolutePath(std::string_view name) {
    const std::string path = ResolvePath(name);
    if (!path.empty() && path.front() == '/') return path;
    return JoinPath(CurrentFolder(), path);
}

std::string CurrentFolder() {
    std::error_code error;
    return std::filesystem::current_path(error).string();
}

std::string ExecutableDirectory() {
    std::string target(256, '\0');
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", target.data(), target.size());
        if (length < 0) return ".";
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            break;
        }
        target.resize(target.size() * 2);
    }
    const std::size_t slash = target.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : target.substr(0, slash);
}

}  // namespace platform
