#pragma once
// The surface load: the dead-load ramp, then the oscillating load over it
// with its amplitude ramped (model/run.h loadRampSteps, fullAmplitudeStep).

#include "model/run.h"

namespace zapata {

// Surface load of step n (n >= 1): the dead-load ramp, then the ramped
// oscillating force added to the dead load.
float loadValue(int n, float Q0, float Qe, float fr);

// Puts the load of step nt into the strip of a surface row that is zero.
void placeLoad(float *row, const Answers &answers, const Grid &grid, int nt);

} // namespace zapata
