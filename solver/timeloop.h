#pragma once
// The time loop: load, progress record, velocity and stress updates, boundary
// damping, history row and exchange of time levels, 100001 steps; in the last
// step the post-run reductions and the three result files.

#include "model/run.h"

namespace zapata {

// Surface load of step n (n >= 1): the dead-load ramp, then the ramped
// oscillating force added to the dead load.
float loadValue(int n, float Q0, float Qe, float fr);

// The settlement increment of grid point (nD, 41) shown in the progress record
// and stored in the history, from the given SzN(nD, 41).
float settlementIncrement(const Run &run, float SzN_nD_41);

// Runs steps 1..ntTotal. Throws FatalError from the result files.
void runTimeLoop(Run &run);

} // namespace zapata
