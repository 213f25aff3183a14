// The program's log and debug output. Lines from every layer (platform
// services, game, plug-ins) go through here; whoever owns the log file
// installs a writer while the file is open. Each module that links this
// library has its own writer.
#pragma once

#include <cstdarg>
#include <string_view>

namespace platform {

// Receives every logged text verbatim. Null: nothing is logged.
using LogWriter = void (*)(std::string_view text);
void SetLogWriter(LogWriter writer);

// Passes the text to the installed writer, if any.
void WriteLog(std::string_view text);

// Formats a line (callers end it with "\n") and writes it verbatim to the
// log, and to standard error when the environment variable
// ZANDRIFT_DEBUG_OUTPUT is set and not empty. Texts longer than 2047 bytes
// are cut at a character boundary.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void TraceV(const char* format, va_list arguments);

// A report the user must see whatever the debug output: the text goes to
// standard error and verbatim to the log.
void Report(std::string_view text);

// Opens the null device on each of standard input, output and error that is
// closed. A launcher may start the program with them closed; the files and
// pipes opened next would then take their numbers, and every report meant
// for standard error would land in one of them.
void OpenClosedStandardStreams();

}  // namespace platform
