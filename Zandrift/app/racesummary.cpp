#include "Zandrift/app/racesummary.h"

#include <algorithm>

#include "Neural/diagnostics.h"
#include "Zandrift/app/zandrift.h"
#include "Zandrift/bikes/bike.h"
#include "Zandrift/bikes/laptimes.h"

std::string FormatRaceSummaryLine(int number, const std::string& name, std::span<const float> lapTimes,
                                  int crashes) {
    const std::span<const float> finished = lapTimes.empty() ? lapTimes : lapTimes.first(lapTimes.size() - 1);
    const std::string best =
        finished.empty() ? "-" : FormatLapTime(*std::min_element(finished.begin(), finished.end()));
    char head[64];
    FormatString(head, sizeof head, "Bike %2d  ", number);
    char tail[128];
    FormatString(tail, sizeof tail, "  laps %3d  best lap %8s  crashes %d\n",
                 static_cast<int>(finished.size()), best.c_str(), crashes);
    // The name is written whole: it may be longer than any fixed buffer.
    std::string padded = name;
    if (padded.size() < 12) padded.resize(12, ' ');
    return head + padded + tail;
}

std::string FormatRaceSummary(CZandrift& app, const std::string& folder) {
    const int bikes = app.m_pBike.GetSize();
    if (bikes <= 0) return "";
    std::string text = "Race summary:\n";
    for (int i = 0; i < bikes; ++i) {
        const CBike* bike = app.m_pBike[i];
        if (!bike) continue;
        text += FormatRaceSummaryLine(bike->GetNumber(), bike->GetName(), bike->m_Checkpoint.m_LapTimes,
                                      bike->m_nCrashes);
    }
    text += "Lap times of finished laps: " + folder + "/LapTimes/Bike_<number>.txt\n";
    return text;
}
