#include "Zandrift/app/racesummary.h"

#include <algorithm>
#include <cmath>
#include <lua.hpp>
#include <numeric>
#include <string>
#include <tuple>

#include "Neural/diagnostics.h"
#include "Zandrift/app/riderranking.h"
#include "Zandrift/app/zandrift.h"
#include "Zandrift/bikes/bike.h"
#include "Zandrift/bikes/laptimes.h"

namespace {

std::span<const float> FinishedLaps(std::span<const float> lapTimes) {
    return lapTimes.empty() ? lapTimes : lapTimes.first(lapTimes.size() - 1);
}

float TotalOf(std::span<const float> laps) {
    return std::accumulate(laps.begin(), laps.end(), 0.0f);
}

// The best lap, or a time beyond any lap when there is none.
float BestOf(std::span<const float> laps) {
    return laps.empty() ? 1e30f : *std::min_element(laps.begin(), laps.end());
}

// The race's simulated time: the scene's g_vTime, 0 when it has none.
double SimulatedSeconds(lua_State* L) {
    if (!L) return 0;
    lua_getglobal(L, "g_vTime");
    const double seconds = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 0.0;
    lua_pop(L, 1);
    return seconds;
}

// A simulated time as mm:ss.hh rounded to the hundredth: the scene's clock
// adds up steps of 0.01 s that are not exact in binary.
std::string FormatSimulatedTime(double seconds) {
    const long long hundredths = std::llround(std::max(seconds, 0.0) * 100);
    char text[64];
    FormatString(text, sizeof text, "%02lld:%02lld.%02lld", hundredths / 6000, hundredths / 100 % 60,
                 hundredths % 100);
    return text;
}

}  // namespace

std::string FormatRaceSummaryLine(int place, int number, const std::string& name,
                                  std::span<const float> lapTimes, int crashes) {
    const std::span<const float> finished = FinishedLaps(lapTimes);
    const std::string total = finished.empty() ? "-" : FormatLapTime(TotalOf(finished));
    const std::string best = finished.empty() ? "-" : FormatLapTime(BestOf(finished));
    char head[64];
    FormatString(head, sizeof head, "%2d. Bike %2d  ", place, number);
    char tail[160];
    FormatString(tail, sizeof tail, "  laps %3d  total %8s  best lap %8s  crashes %d\n",
                 static_cast<int>(finished.size()), total.c_str(), best.c_str(), crashes);
    // The name is written whole: it may be longer than any fixed buffer.
    std::string padded = name;
    if (padded.size() < 12) padded.resize(12, ' ');
    return head + padded + tail;
}

std::vector<SRaceResult> RankRaceResults(std::vector<SRaceResult> results) {
    return RankRiders(std::move(results), [](const SRaceResult& r) {
        const int laps = static_cast<int>(FinishedLaps(r.lapTimes).size());
        return std::make_tuple(-laps, laps > 0 ? r.lapsEndedAt : 0.0, r.number);
    });
}

std::string FormatRaceSummary(const std::string& track, double seconds,
                              const std::vector<SRaceResult>& results, const std::string& folder,
                              bool lapTimesSaved) {
    if (results.empty()) return "";
    std::string text = "Race summary: " + (track.empty() ? std::string("flat terrain") : track) +
                       ", simulated time " + FormatSimulatedTime(seconds) + "\n";
    int place = 0;
    bool lapsFinished = false;
    for (const SRaceResult& r : results) {
        text += FormatRaceSummaryLine(++place, r.number, r.name, r.lapTimes, r.crashes);
        lapsFinished = lapsFinished || !FinishedLaps(r.lapTimes).empty();
    }
    if (lapsFinished && lapTimesSaved)
        text += "Lap times of finished laps: " + folder + "/LapTimes/Bike_<number>.txt\n";
    return text;
}

std::string FormatRaceSummary(CZandrift& app, const std::string& folder) {
    const double now = SimulatedSeconds(app.GetLua());
    std::vector<SRaceResult> results;
    bool lapTimesSaved = true;
    for (int i = 0; i < app.m_pBike.GetSize(); ++i) {
        const CBike* bike = app.m_pBike[i];
        if (!bike) continue;
        lapTimesSaved = lapTimesSaved && LapTimesFileSaved(bike->GetNumber());
        // The scene's time when the bike began the lap it rides: one clock
        // for every bike, also for one set up after the race began (each
        // bike's own clock starts when it is set up).
        const SCheckpointState& state = bike->m_Checkpoint;
        const double lapBegan = now - (state.m_fClock - state.m_fLapStartClock);
        results.push_back({bike->GetNumber(), bike->GetName(), state.m_LapTimes, bike->m_nCrashes, lapBegan});
    }
    const CDirtBike& dirtBike = app.m_DirtBike;
    const std::string track = dirtBike.IsCreated() && !dirtBike.m_bFlat ? dirtBike.m_TrackFileName : "";
    return FormatRaceSummary(track, now, RankRaceResults(std::move(results)), folder, lapTimesSaved);
}
