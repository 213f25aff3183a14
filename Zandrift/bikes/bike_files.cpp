// The bike's files: the lap-time file and the training-set recording.
#include <algorithm>

#include "Neural/diagnostics.h"
#include "Zandrift/app/zandrift.h"
#include "Zandrift/bikes/bike.h"
#include "Zandrift/bikes/laptimes.h"
#include "Zandrift/track/waypoints.h"
#include "platform/core/messages.h"
#include "platform/core/paths.h"
#include "platform/core/unsaved.h"

std::string LapTimesFileName(int number) {
    char name[64];
    FormatString(name, sizeof name, "LapTimes/Bike_%d.txt", number);
    return name;
}

std::string FormatLapTime(float seconds) {
    int minutes = 0, wholeSeconds = 0, hundredths = 0;
    SplitTime(seconds, &minutes, &wholeSeconds, &hundredths);
    char text[48];
    FormatString(text, sizeof text, "%02d:%02d.%02d", minutes, wholeSeconds, hundredths);
    return text;
}

std::string FormatLapTimes(int number, std::span<const float> lapTimes) {
    char line[96];
    FormatString(line, sizeof line, "Bike %d, Laps %d.\n", number, static_cast<int>(lapTimes.size()));
    std::string text = line;
    for (std::size_t i = 0; i + 1 < lapTimes.size(); ++i)
        text += FormatLapTime(lapTimes[i]) + "\n";
    return text;
}

bool WriteLapTimesFile(int number, std::span<const float> lapTimes) {
    return platform::SaveResultFile(LapTimesFileName(number), FormatLapTimes(number, lapTimes));
}

bool LapTimesFileSaved(int number) {
    return !platform::IsFileUnsaved(LapTimesFileName(number));
}

void CBike::WriteLapTimes() {
    WriteLapTimesFile(m_nNumber, m_Checkpoint.m_LapTimes);
}

void CBike::StartTrainingSet(const char* fileName, const char* trackName) {
    // A recording still running ends first, so two streams never append to
    // one file.
    m_pTrainingSet.reset();
    m_bRecording = 0;
    m_nSamples = 0;
    TrackIDs ids{};
    if (m_pApp)
        std::copy(m_pApp->m_DirtBike.m_UniqueIDs.begin(), m_pApp->m_DirtBike.m_UniqueIDs.end(), ids.begin());
    m_pTrainingSet = OpenTrainingSet(fileName, trackName, ids);
    if (!m_pTrainingSet) {
        char text[512];
        FormatString(text, sizeof text, "Could not open training set %s.", fileName);
        platform::ShowMessage("Error", text);
        return;
    }
    m_bRecording = 1;
}

void CBike::WriteSample() {
    if (!m_bRecording) return;
    if (!AppendTrainingSample(m_pTrainingSet.get(), m_State)) {
        char text[128];
        FormatString(text, sizeof text, "Could not write sample into training set (pos %d)(%d)(%d).",
                     m_nSamples, 0, 0);
        platform::ShowMessage("Error", text);
        m_bRecording = 0;
        m_pTrainingSet.reset();
    }
    ++m_nSamples;
}
