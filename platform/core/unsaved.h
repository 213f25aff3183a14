// The files a run could not save. A run that loses one of its results (a
// lap-time file, the genetic algorithm's results, an AI's population,
// network or statistics) must not end as if it had saved it: each writer
// notes the failure here, and the program's end lists what was lost and
// ends as failed.
//
// The game and every plug-in carry their own copy of this code, so the list
// lives in the one store all copies share: the process's environment, in
// the variable ZANDRIFT_UNSAVED_FILES (one "path TAB reason" line per file,
// backslash, tab and newline escaped). The program empties it at its start,
// before any other thread runs (ForgetUnsavedFiles): the variable then
// exists, and every later note only replaces its value.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct UnsavedFile {
    std::string path;  // absolute
    std::string reason;
};

// Notes that the file could not be written and why (errno's text, say); the
// name is made absolute against the current folder. True when the file was
// not noted yet: the caller reports it then, so a file whose every save
// fails is reported once.
bool NoteUnsavedFile(std::string_view name, std::string_view reason);
// The file was written whole after all: an earlier failure no longer counts.
// Only for files rewritten whole at every save; a file that is appended to
// has lost what failed to reach it, and stays noted.
void NoteSavedFile(std::string_view name);
bool IsFileUnsaved(std::string_view name);
// The noted files in the order they were first noted.
std::vector<UnsavedFile> UnsavedFiles();
void ForgetUnsavedFiles();

// What a noted save did: whether the file was written, and the reason of a
// failure that was noted for the first time (empty when written, or when the
// file had failed before and was reported then).
struct SaveOutcome {
    bool saved = false;
    std::string newFailure;
};
// Replaces the file with the bytes (WriteFileAtomic) and notes the outcome:
// a failure, or a success that forgets an earlier failure.
SaveOutcome SaveNotedFile(std::string_view name, std::string_view bytes);
// Appends the bytes to the file (made when missing); a failure is noted.
SaveOutcome AppendNotedFile(std::string_view name, std::string_view bytes);

// SaveNotedFile, reporting a new failure on standard error and in the log
// ("zandrift: could not save <path>: <reason>"). True when written.
bool SaveResultFile(std::string_view name, std::string_view bytes);

}  // namespace platform
