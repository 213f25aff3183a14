// The bike's files: the lap-time file and the training-set recording.
#include "Zandrift/bikes/laptimes.h"

#include "Neural/diagnostics.h"
#include "Zandrift/track/waypoints.h"
#include "platform/core/paths.h"

std::string LapTimesFileName(int number) {
    char name[64];
    FormatString(name, sizeof name, "LapTimes/Bike_%d.txt", number);
    return name;
}

std::string FormatLapTimes(int number, std::span<const float> lapTimes) {
    char line[96];
    FormatString(line, sizeof line, "Bike %d, Laps %d.\n", number, static_cast<int>(lapTimes.size()));
    std::string text = line;
    for (std::size_t i = 0; i + 1 < lapTimes.size(); ++i) {
        int minutes = 0, seconds = 0, hundredths = 0;
        SplitTime(lapTimes[i], &minutes, &seconds, &hundredths);
        FormatString(line, sizeof line, "%02d:%02d.%02d\n", minutes, seconds, hundredths);
        text += line;
    }
    return text;
}

bool WriteLapTimesFile(int number, std::span<const float> lapTimes) {
    return platform::WriteFileAtomic(LapTimesFileName(number), FormatLapTimes(number, lapTimes));
}
