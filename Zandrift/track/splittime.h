// Splitting seconds into the parts of a lap time.
#pragma once

// Splits seconds into whole minutes, whole seconds and hundredths, each
// truncated toward zero, in single precision (75.5 gives 1, 15, 50).
void SplitTime(float time, int* minutes, int* seconds, int* hundredths);
