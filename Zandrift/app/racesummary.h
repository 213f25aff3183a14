// The end-of-run race summary a headless run prints: the track and the
// simulated time, the riders ranked with their laps, times and crashes, then
// where the lap-time files are.
#pragma once

#include <span>
#include <string>
#include <vector>

class CZandrift;

// What the summary tells of one bike. The lap-time list's last entry is the
// lap being ridden and does not count.
struct SRaceResult {
    int number = 0;
    std::string name;
    std::vector<float> lapTimes;
    int crashes = 0;
    // The race time (s) at which the last finished lap ended, that is when
    // the lap being ridden began.
    double lapsEndedAt = 0;
};

// One rider's line: place, number, name, finished laps, their total and the
// best of them as mm:ss.hh ("-" when none) and the crashes.
std::string FormatRaceSummaryLine(int place, int number, const std::string& name,
                                  std::span<const float> lapTimes, int crashes);

// The results ranked: more finished laps first; among equal laps the one
// whose last lap ended sooner in the race (a rider who started later may
// have the smaller total and still have finished behind); riders still equal
// (no finished lap, or the same step) keep their numbers' order. A name that
// other riders share gets the rider's number after it ("Evolution 3").
std::vector<SRaceResult> RankRaceResults(std::vector<SRaceResult> results);

// The summary of ranked results on the track (empty: the flat terrain) after
// the simulated seconds; empty when there is no result. It ends with the
// lap-time files' place under the folder when they hold laps: some rider
// finished one, and every file was saved (lapTimesSaved).
std::string FormatRaceSummary(const std::string& track, double seconds,
                              const std::vector<SRaceResult>& results, const std::string& folder,
                              bool lapTimesSaved);

// The summary of every bike of the application on its track after the race's
// simulated time (the scene's g_vTime); empty when there is no bike. The
// lap-time files count as saved unless one is noted as unsaved.
std::string FormatRaceSummary(CZandrift& app, const std::string& folder);
