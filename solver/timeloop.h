#pragma once
// The time loop: load, progress record, velocity and stress updates, boundary
// damping, history row and exchange of time levels, 100001 steps; in the last
// step the post-run reductions and the three result files.

#include "model/run.h"
#include "solver/kernels.h"

namespace zapata {

// Surface load of step n (n >= 1): the dead-load ramp, then the ramped
// oscillating force added to the dead load.
float loadValue(int n, float Q0, float Qe, float fr);

// The settlement increment of grid point (nD, 41) shown in the progress record
// and stored in the history, from the given SzN(nD, 41).
float settlementIncrement(const Run &run, float SzN_nD_41);

// Number of threads the solver runs on: OMP_NUM_THREADS when it is set, by
// default every core, but no more than the grid keeps busy.
int solverThreads(const Run &run);

// One step from the load to the history row (load, velocity and stress
// updates, damping, history), without the progress record and without the work
// of the last step. Called outside a parallel region it runs on one thread;
// called by every thread of a region it shares the rows among them.
void advanceStep(Run &run, const SolverPlan &plan, int nt);

// The exchange of time levels, as a rotation of the storage: every old level
// takes the values of its new level. The new levels then hold the old values,
// which every sweep overwrites before reading, except the elements that no
// sweep writes: those are zero in both levels, the load in row 1 of Sz
// included, which is cleared before the rotation.
void exchangeTimeLevels(Run &run);

// Steps first..last, each followed by the exchange, in one parallel region of
// the given number of threads; no progress record, no last-step work.
void advanceSteps(Run &run, const SolverPlan &plan, int first, int last, int threads);

// Runs steps 1..ntTotal. Throws FatalError from the result files.
void runTimeLoop(Run &run);

} // namespace zapata
