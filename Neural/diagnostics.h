// Diagnostics and small helpers shared by the game and its AI plug-ins. Each
// module links its own copy with its own state (log file, version buffer).
// Texts are UTF-8.
#pragma once

#include <cstddef>
#include <cstdio>

struct lua_State;

namespace math {
struct Vec3;
struct Matrix;
}  // namespace math

// A broken precondition: shows "%s(%d) : error : Assertion failed (%s)\n" in a
// box captioned "Assertion failure", flushes the log, then ends the program
// with a breakpoint trap. With a fatal handler installed (tests) the handler
// is called instead of ending, and the function returns.
void AssertFailed(const char* expression, const char* file, int line);

// A failed result code: "%s(%d) : error : expression failed (%s)\n(%x)\n",
// captioned "Assertion failure"; ends the program like AssertFailed.
void ExpressionFailed(const char* expression, const char* file, int line, int result);

// Receives the box text of AssertFailed/ExpressionFailed instead of the
// program ending. Null restores the default (trap).
using FatalHandler = void (*)(const char* text);
void SetFatalHandler(FatalHandler handler);

#define ASSERT(expression) ((expression) ? (void)0 : AssertFailed(#expression, __FILE__, __LINE__))

// Formats a line (callers end it with "\n") and writes it verbatim to the log
// when the log is open, and to the debug output (standard error when the
// environment variable ZANDRIFT_DEBUG_OUTPUT is set). Texts longer than 2047
// bytes are cut.
void DebugTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Formats a text and shows it in a box captioned "Msg"; returns the answer.
int MessageBoxf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// printf into the caller's buffer of the given size; a text that does not fit
// is cut at a character boundary and always terminated. Returns the number of
// bytes written (without the terminator).
int FormatString(char* destination, std::size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Opens the log for writing (truncating it); closes an open one first. Null
// just closes. A file that cannot be opened leaves the log closed (false,
// errno telling why).
bool OpenLogFile(const char* fileName);
// Closes the log; returns fclose's result, 0 when none was open.
int CloseLogFile();
// Writes what the log has buffered (the program calls this before it ends).
void FlushLogFile();

// The text between the first two double quotes of the program's numbered
// text resource (resource 10 holds the version: "964"), in a static buffer
// overwritten by every call. The module argument is kept for callers that
// name one; only the program's own resources exist. Unknown numbers and
// resources without two quotes give "".
const char* GetResourceQuotedString(const void* module, int resourceNumber);

// The length of an open file; its position is left where it was. -1 for
// null, for anything but a regular file and for an unseekable stream.
long GetFileLength(std::FILE* file);

// 0 for null, for a range that is not mapped readable, or (with the writable
// flag) not mapped writable; else 1.
int IsValidPointer(const void* pointer, std::size_t bytes, int writable);

int MinInt(int a, int b);
unsigned MinUnsigned(unsigned a, unsigned b);
float MinFloat(float a, float b);
float MaxFloat(float a, float b);
float ClampFloat(float lo, float value, float hi);
void Clamp(float* value, float lo, float hi);
float Sign(float x);
int IsUnitVector(const math::Vec3& vector);
int IsRotationMatrix(const math::Matrix& matrix);

// Script runners: load a chunk, run it protected with all results kept on
// the stack, and on failure report the message through the global _ALERT
// (when it is a function) or on standard error; return the Lua status.
int lua_dofile(lua_State* L, const char* fileName);
int lua_dobuffer(lua_State* L, const char* buffer, std::size_t size, const char* chunkName);
int lua_dostring(lua_State* L, const char* text);
