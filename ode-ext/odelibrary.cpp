#include "ode-ext/odelibrary.h"

#include <ode/ode.h>

#include <cstdarg>
#include <cstdio>

#include "Neural/diagnostics.h"
#include "ode-ext/cone.h"
#include "ode-ext/geomclasses.h"
#include "ode-ext/terrain.h"

namespace odeext {
namespace {

void FormatOdeText(char* text, std::size_t size, const char* format, va_list args) {
    std::vsnprintf(text, size, format, args);
}

// ODE ends the program after an error or a failed internal check; report it
// first so the reason reaches the log and the user.
void ReportFatal(const char* kind, int number, const char* format, va_list args) {
    char text[1024];
    FormatOdeText(text, sizeof text, format, args);
    char expression[1200];
    FormatString(expression, sizeof expression, "%s %d: %s", kind, number, text);
    DebugTrace("%s\n", expression);
    AssertFailed(expression, "ode", number);
    FlushLogFile();
}

void OnOdeError(int number, const char* format, va_list args) {
    ReportFatal("ODE error", number, format, args);
}

void OnOdeDebug(int number, const char* format, va_list args) {
    ReportFatal("ODE internal error", number, format, args);
}

void OnOdeMessage(int number, const char* format, va_list args) {
    char text[1024];
    FormatOdeText(text, sizeof text, format, args);
    DebugTrace("ODE message %d: %s\n", number, text);
}

}  // namespace

void InitLibrary() {
    static bool initialised = false;
    if (initialised) return;
    initialised = true;
    dSetErrorHandler(&OnOdeError);
    dSetDebugHandler(&OnOdeDebug);
    dSetMessageHandler(&OnOdeMessage);
    dInitODE2(0);
    dAllocateODEDataForThread(dAllocateMaskAll);
    // The program's geom classes take their slots in a fixed order, once.
    ConeClass();
    RegisterTerrainClasses();
    InstallTerrainGeoms();
}

}  // namespace odeext
