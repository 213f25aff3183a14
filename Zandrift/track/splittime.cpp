#include "Zandrift/track/splittime.h"

void SplitTime(float time, int* minutes, int* seconds, int* hundredths) {
    *minutes = static_cast<int>(time / 60.0f);
    time -= static_cast<float>(*minutes) * 60.0f;
    *seconds = static_cast<int>(time);
    time -= static_cast<float>(*seconds);
    *hundredths = static_cast<int>(time * 100.0f);
}
