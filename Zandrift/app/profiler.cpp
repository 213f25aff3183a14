#include "Zandrift/app/profiler.h"

#include <chrono>

#include "Neural/diagnostics.h"
#include "platform/core/paths.h"

namespace {

// Times are kept in double: a float "seconds since start" loses sub-millisecond
// resolution after a few hours, and training runs last a day.
struct SProfilerSlot {
    double start = 0;
    double accumulated = 0;
    int count = 0;
    float average = 0;
};

SProfilerSlot g_slots[kProfilerSlots];
int g_mode = 0;
ProfilerClock g_clock = nullptr;

const std::chrono::steady_clock::time_point g_programStart = std::chrono::steady_clock::now();

double Now() {
    if (g_clock) return g_clock();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - g_programStart).count();
}

SProfilerSlot* Slot(int slot) {
    return slot >= 0 && slot < kProfilerSlots ? &g_slots[slot] : nullptr;
}

void AppendSlotLines(std::string& text) {
    char line[64];
    for (int i = 0; i < kProfilerSlots; ++i) {
        if (g_slots[i].average <= 0) continue;
        FormatString(line, sizeof line, "Time %d: %f ms\n", i, static_cast<double>(g_slots[i].average));
        text += line;
    }
}

}  // namespace

void ProfilerInit(int mode) {
    g_mode = mode;
    for (SProfilerSlot& slot : g_slots) {
        slot.accumulated = 0;
        slot.count = 0;
        slot.average = 0;
    }
}

int ProfilerGetMode() {
    return g_mode;
}

void ProfilerStartSlot(int slot) {
    if (SProfilerSlot* s = Slot(slot)) s->start = Now();
}

void ProfilerStopSlot(int slot) {
    SProfilerSlot* s = Slot(slot);
    if (!s) return;
    s->accumulated += Now() - s->start;
    s->count++;
}

void ProfilerUpdate() {
    if (g_mode != 1) return;
    for (SProfilerSlot& slot : g_slots) {
        slot.average = slot.count > 0 ? static_cast<float>(slot.accumulated * 1000 / slot.count) : 0.0f;
        slot.accumulated = 0;
        slot.count = 0;
    }
}

void ProfilerDraw(std::string& drawText) {
    if (g_mode != 1) return;
    AppendSlotLines(drawText);
}

bool ProfilerWriteReport(const char* fileName) {
    if (g_mode != 0) return false;
    g_mode = 1;
    ProfilerUpdate();
    char total[64];
    FormatString(total, sizeof total, "Total Time %.3f s.\n", Now());
    std::string report = total;
    AppendSlotLines(report);
    return platform::WriteFileAtomic(fileName, report);
}

void ProfilerSetClock(ProfilerClock clock) {
    g_clock = clock;
}
