// Temporary do-nothing definitions of the bike operations that are built
// elsewhere; each block goes when its operations are implemented.
#include "Zandrift/bikes/bike.h"

// engine and sound
void CBike::CreateSounds() {}
void CBike::UpdateEngine(float) {}
void CBike::UpdateSound(float) {}
void CBike::MuteSounds() {}
void CBike::ReleaseSounds() {}
float LevelToVolume(float, float, float) {
    return 0;
}

// training sets and lap times
void CBike::StartTrainingSet(const char*, const char*) {}
void CBike::WriteLapTimes() {}
void CBike::WriteSample() {}
unsigned int CountTrainingSamples(const char*) {
    return 0;
}
