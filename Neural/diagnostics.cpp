#include "Neural/diagnostics.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/core/log.h"
#include "platform/core/messages.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "platform/math/types.h"

namespace {

platform::FilePtr g_logFile;
FatalHandler g_fatalHandler = nullptr;

constexpr std::size_t kFatalTextSize = 4096;
constexpr std::size_t kTraceTextSize = 2048;
constexpr std::size_t kVersionBufferSize = 256;

void WriteToLog(std::string_view text) {
    if (!g_logFile) return;
    std::fwrite(text.data(), 1, text.size(), g_logFile.get());
}

// The box is shown, then the program ends with a breakpoint trap (a debugger
// stops here); the log is flushed first so its last lines survive.
void ReportFatal(const char* text) {
    platform::ShowMessage("Assertion failure", text);
    if (g_fatalHandler) {
        g_fatalHandler(text);
        return;
    }
    FlushLogFile();
    std::raise(SIGTRAP);
    std::_Exit(3);
}

// The program's numbered text resources.
struct TextResource {
    int number;
    std::string_view bytes;
};
constexpr TextResource kResources[] = {
    {10, std::string_view("!define VERSION \"964\"", 21)},
};

}  // namespace

void AssertFailed(const char* expression, const char* file, int line) {
    char text[kFatalTextSize];
    FormatString(text, sizeof text, "%s(%d) : error : Assertion failed (%s)\n", file, line, expression);
    ReportFatal(text);
}

void ExpressionFailed(const char* expression, const char* file, int line, int result) {
    char text[kFatalTextSize];
    FormatString(text, sizeof text, "%s(%d) : error : expression failed (%s)\n(%x)\n", file, line, expression,
                 static_cast<unsigned>(result));
    ReportFatal(text);
}

void SetFatalHandler(FatalHandler handler) {
    g_fatalHandler = handler;
}

void DebugTrace(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    platform::TraceV(format, arguments);
    va_end(arguments);
}

int MessageBoxf(const char* format, ...) {
    char text[kTraceTextSize];
    va_list arguments;
    va_start(arguments, format);
    platform::FormatTextV(text, sizeof text, format, arguments);
    va_end(arguments);
    return platform::ShowMessage("Msg", text);
}

int FormatString(char* destination, std::size_t size, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int length = platform::FormatTextV(destination, size, format, arguments);
    va_end(arguments);
    return length;
}

bool OpenLogFile(const char* fileName) {
    CloseLogFile();
    if (!fileName) return false;
    g_logFile = platform::OpenFile(fileName, "wt");
    if (!g_logFile) return false;
    platform::SetLogWriter(WriteToLog);
    return true;
}

int CloseLogFile() {
    if (!g_logFile) return 0;
    platform::SetLogWriter(nullptr);
    return std::fclose(g_logFile.release());
}

void FlushLogFile() {
    if (g_logFile) std::fflush(g_logFile.get());
}

const char* GetResourceQuotedString(const void* /*module*/, int resourceNumber) {
    static char buffer[kVersionBufferSize];
    buffer[0] = '\0';
    for (const TextResource& resource : kResources) {
        if (resource.number != resourceNumber) continue;
        const std::size_t open = resource.bytes.find('"');
        if (open == std::string_view::npos) break;
        const std::size_t close = resource.bytes.find('"', open + 1);
        if (close == std::string_view::npos) break;
        const std::size_t length = std::min(close - open - 1, kVersionBufferSize - 1);
        std::memcpy(buffer, resource.bytes.data() + open + 1, length);
        buffer[length] = '\0';
        break;
    }
    return buffer;
}

long GetFileLength(std::FILE* file) {
    return platform::StreamLength(file);
}

// The mapping table of the process tells which address ranges can be read
// and written; the range must be covered without a gap.
int IsValidPointer(const void* pointer, std::size_t bytes, int writable) {
    if (!pointer) return 0;
    std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(pointer);
    const std::uintptr_t end = begin + bytes;
    if (end < begin) return 0;
    if (bytes == 0) return 1;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        unsigned long low = 0, high = 0;
        char permissions[5] = {};
        if (std::sscanf(line.c_str(), "%lx-%lx %4s", &low, &high, permissions) != 3) continue;
        if (begin < low || begin >= high) continue;
        if (permissions[0] != 'r' || (writable && permissions[1] != 'w')) return 0;
        if (end <= high) return 1;
        begin = high;
    }
    return 0;
}

int MinInt(int a, int b) {
    return a < b ? a : b;
}

unsigned MinUnsigned(unsigned a, unsigned b) {
    return a < b ? a : b;
}

float MinFloat(float a, float b) {
    return a < b ? a : b;
}

float MaxFloat(float a, float b) {
    return a > b ? a : b;
}

float ClampFloat(float lo, float value, float hi) {
    if (lo > value) return lo;
    if (hi < value) return hi;
    return value;
}

void Clamp(float* value, float lo, float hi) {
    if (lo > *value) *value = lo;
    if (hi < *value) *value = hi;
}

float Sign(float x) {
    return x < 0 ? -1.0f : 1.0f;
}

int IsUnitVector(const math::Vec3& vector) {
    const float length = std::sqrt(vector.x * vector.x + vector.y * vector.y + vector.z * vector.z);
    return 0.99f < length && length < 1.01f ? 1 : 0;
}

int IsRotationMatrix(const math::Matrix& matrix) {
    const math::Vec3 rows[3] = {{matrix[0][0], matrix[0][1], matrix[0][2]},
                                {matrix[1][0], matrix[1][1], matrix[1][2]},
                                {matrix[2][0], matrix[2][1], matrix[2][2]}};
    for (const math::Vec3& row : rows) {
        if (!IsUnitVector(row)) return 0;
    }
    const math::Vec3 cross = {rows[0].y * rows[1].z - rows[0].z * rows[1].y,
                              rows[0].z * rows[1].x - rows[0].x * rows[1].z,
                              rows[0].x * rows[1].y - rows[0].y * rows[1].x};
    const float determinant = cross.x * rows[2].x + cross.y * rows[2].y + cross.z * rows[2].z;
    return determinant > 0.99f ? 1 : 0;
}
