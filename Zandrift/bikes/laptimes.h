// A bike's lap-time file "LapTimes/Bike_<number>.txt", rewritten at every
// finished lap: a line "Bike <number>, Laps <count>." with the count of the
// lap-time list (the lap being ridden included), then one line mm:ss.hh per
// finished lap, oldest first.
#pragma once

#include <span>
#include <string>

std::string LapTimesFileName(int number);
// A lap time as mm:ss.hh (SplitTime's truncated parts).
std::string FormatLapTime(float seconds);
// The file's text for a lap-time list whose last entry is the running lap.
std::string FormatLapTimes(int number, std::span<const float> lapTimes);
// Replaces the file atomically; false (nothing written) when it cannot be
// written, for example when the folder "LapTimes" is missing. Such a file is
// reported the first time and noted as unsaved (platform/core/unsaved.h)
// until a later lap's write succeeds.
bool WriteLapTimesFile(int number, std::span<const float> lapTimes);
// False while the bike's lap-time file is noted as unsaved.
bool LapTimesFileSaved(int number);
