#pragma once
// The time loop: load, progress record, velocity and stress updates, boundary
// damping, history row and exchange of time levels, 100001 steps; after the
// last step the post-run reductions and the three result files.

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
// of the last step, on the calling thread. The wave fields are updated in
// place: Vx, Vz, Sx, Sz, Sxz hold the new level afterwards, with the load
// still in row 1 of Sz until the exchange.
void advanceStep(Run &run, const SolverPlan &plan, int nt);

// The exchange of time levels. The sweeps update the fields in place, so the
// old level already holds the new values; only row 1 of Sz still holds the
// load, where the new level is zero (its surface row is never computed), and
// is cleared.
void exchangeTimeLevels(Run &run);

// Copies the level that the fields hold into the new-level fields VxN, VzN,
// SxN, SzN, SxzN, read after the run by the post-run reductions and the result
// files. Called after the exchange, so that row 1 of SzN is zero.
void copyToNewLevel(Run &run);

// Steps first..last, each followed by the exchange, in one parallel region of
// the given number of threads; no progress record, no last-step work.
void advanceSteps(Run &run, const SolverPlan &plan, int first, int last, int threads);

// Runs steps 1..run.ntTotal. Throws FatalError from the result files.
void runTimeLoop(Run &run);

} // namespace zapata
