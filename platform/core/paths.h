// File names as the program writes them ("tracks\\long.tra", "TrainingSet/x")
// made to open on a case-sensitive file system with slash separators.
// Every file access of the program goes through these helpers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct FileCloser {
    void operator()(std::FILE* file) const;
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Backslashes become slashes. When the path does not exist as written, each
// component is matched case-insensitively against its folder's entries (an
// exact match wins over a case-insensitive one); components that match
// nothing are kept as written, so a new file can be created in a folder
// whose name differs only in case.
std::string ResolvePath(std::string_view name);

// fopen of the resolved path. A "t" in the mode selects text mode: reading
// turns CR LF into LF (so files written on other systems read the same);
// writing is plain. The stream supports fseek/ftell on its byte offsets.
// Every mode opens regular files only: a folder, a pipe, a socket or a
// device gives null (errno EISDIR for a folder, EINVAL otherwise), since
// none has a length a reader could trust, a pipe may never end (or never
// be read, and the open would block for ever), and a device is no place to
// save a file. The open never blocks; "w" truncates only a regular file.
FilePtr OpenFile(std::string_view name, const char* mode);

// The length in bytes of the regular file behind an open stream; the
// position is left where it was. -1 for null, for a stream on anything but
// a regular file, and for one that cannot seek. (The text readers OpenFile
// makes have no descriptor to look at; their file was checked when opened.)
long StreamLength(std::FILE* file);

bool FileExists(std::string_view name);
bool IsDirectory(std::string_view name);

// Names (without the folder) of the entries of a folder matching a pattern
// such as "tracks\\*.tra" or "ai/*.release.so" ('*' and '?' wildcards,
// matched case-insensitively), sorted by name so that search order is
// stable. Folders are listed only when asked for; "." and ".." never.
std::vector<std::string> ListDirectory(std::string_view pattern, bool includeFolders = false);

// The whole file as bytes, or its first `limit` bytes when it is longer;
// false (with `bytes` untouched) when it cannot be opened as a regular file
// or read. The length is never taken from the file: reading stops at its end.
bool ReadFileBytes(std::string_view name, std::string& bytes, std::size_t limit = SIZE_MAX);

// The same in text mode: CR LF reads as LF.
bool ReadFileText(std::string_view name, std::string& text);

// Writes the bytes to a temporary file beside the target and renames it over
// the target, so a crash never leaves a half-written file. False (with the
// target untouched) on any failure, and when the target is there but is not
// a regular file (a folder, a pipe, a device, also behind a symbolic link):
// such a target is never replaced. errno then tells why (EISDIR for a
// folder, ENOTDIR when a folder on the way is a file, EACCES or EROFS for a
// folder that cannot be written...).
bool WriteFileAtomic(std::string_view name, std::string_view bytes);

// Renames the entry (of any kind: a file, a folder, a pipe, a symbolic link
// itself) to the first free one of `name + suffix`, `name + suffix + ".2"`,
// ... `name + suffix + ".99"`, in one rename that never replaces what is
// there. Returns the new name, or "" when nothing was renamed; errno is
// then ENOENT when there is no such entry.
std::string MoveAside(std::string_view name, std::string_view suffix);

// Creates the folder and its parents; true when it exists afterwards.
bool MakeDirectories(std::string_view folder);

// Renames a regular file over the target (a file finished under another
// name takes the target's place at once). False, with both untouched, when
// the source is not a regular file or the target is there but is not one.
bool RenameFile(std::string_view from, std::string_view to);
// Removes a regular file; true when none is there afterwards.
bool RemoveFile(std::string_view name);

// The folder that holds the running executable (no trailing slash).
std::string ExecutableDirectory();

// The resolved name (ResolvePath), put under the current folder unless it
// is absolute already.
std::string AbsolutePath(std::string_view name);

// The current folder; empty when it cannot be told.
std::string CurrentFolder();

}  // namespace platform
