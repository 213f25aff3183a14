#include "platform/core/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/core/text.h"

namespace platform {
namespace {

LogWriter g_writer = nullptr;

constexpr std::size_t kTraceTextSize = 2048;

void WriteToDebugOutput(std::string_view text) {
    const char* enabled = std::getenv("ZANDRIFT_DEBUG_OUTPUT");
    if (!enabled || !*enabled) return;
    std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace

void SetLogWriter(LogWriter writer) {
    g_writer = writer;
}

void WriteLog(std::string_view text) {
    if (g_writer) g_writer(text);
}

void Trace(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    TraceV(format, arguments);
    va_end(arguments);
}

void TraceV(const char* format, va_list arguments) {
    char text[kTraceTextSize];
    const int length = FormatTextV(text, sizeof text, format, arguments);
    WriteLog(std::string_view(text, length));
    WriteToDebugOutput(std::string_view(text, length));
}

void Report(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
    WriteLog(text);
}

void OpenClosedStandardStreams() {
    for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
        if (fcntl(stream, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number: this stream's, as the ones below are open.
        const int opened = open("/dev/null", stream == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened < 0 || opened == stream) continue;
        dup2(opened, stream);
        close(opened);
    }
}

}  // namespace platform
