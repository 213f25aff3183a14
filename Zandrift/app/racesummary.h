// The end-of-run race summary a headless run prints: one line per bike with
// its laps, best lap and crashes, then where the lap-time files are.
#pragma once

#include <span>
#include <string>

class CZandrift;

// One bike's line: number, name, finished laps (the lap-time list's last
// entry is the lap being ridden and does not count), the best finished lap
// as mm:ss.hh ("-" when none) and the crashes.
std::string FormatRaceSummaryLine(int number, const std::string& name, std::span<const float> lapTimes,
                                  int crashes);

// Every bike of the application, in table order, and the lap-time files'
// place under the folder; empty when there is no bike.
std::string FormatRaceSummary(CZandrift& app, const std::string& folder);
