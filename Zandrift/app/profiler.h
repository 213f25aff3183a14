// The profiler: twenty timing slots that game code and plug-ins (through the
// host exports) fill, reported in "profile.txt" at exit and, in mode 1, on
// screen about once a second. Slot 0 times the plug-ins' UpdateAI calls and
// the stereogram computation, slot 1 their DecisionMaking calls.
#pragma once

#include <string>

inline constexpr int kProfilerSlots = 20;

// Mode 0: averages cover the whole run and go to the report only (the
// program's choice). Mode 1: averages are refreshed by ProfilerUpdate and
// can be drawn. Zeroes every slot's totals.
void ProfilerInit(int mode);
int ProfilerGetMode();

// Slot numbers outside 0..19 are ignored.
void ProfilerStartSlot(int slot);
void ProfilerStopSlot(int slot);

// Mode 1 only: average = total seconds x 1000 / count, then the totals
// restart.
void ProfilerUpdate();

// Mode 1 only: appends "Time %d: %f ms\n" for every slot with an average
// above 0 to the drawing layer's text.
void ProfilerDraw(std::string& drawText);

// Mode 0 only: switches to mode 1, averages over the whole run and writes
// the report ("Total Time %.3f s.\n", then the slot lines). False when
// nothing was written.
bool ProfilerWriteReport(const char* fileName = "profile.txt");

// The clock the slots read, in seconds since the program started. The
// frame timer installs itself; tests install their own. Null restores the
// built-in monotonic clock.
using ProfilerClock = double (*)();
void ProfilerSetClock(ProfilerClock clock);
