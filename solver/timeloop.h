#pragma once
// The time loop: load, progress record, velocity and stress updates, boundary
// damping, history row and exchange of time levels, 100001 steps; after the
// last step the post-run reductions and the three result files.

#include "model/run.h"
#include "solver/kernels.h"

namespace zapata {

// The settlement increment of grid point (nD, 41) shown in the progress record
// and stored in the history, from the given SzN(nD, 41).
float settlementIncrement(const Run &run, float SzN_nD_41);

// Number of threads the solver runs on: run.threads when it is set (from
// OMP_NUM_THREADS); by default no more than `cpus` (the CPUs free for the
// run) and than the grid keeps busy.
int solverThreads(const Run &run, int cpus);

// The CPUs free for the run's threads as it starts (affinity mask, cgroup
// quota, other runnable tasks).
int freeCpus();

// Copies the level that the fields hold into the new-level fields VxN, VzN,
// SxN, SzN, SxzN, read after the run by the post-run reductions and the result
// files.
void copyToNewLevel(Run &run);

// Steps first..last on the given number of threads (at most one per band of
// the plan), each step from the load to the history row and the exchange of
// time levels; no progress record, no work of the last step. The wave fields
// are updated in place: Vx, Vz, Sx, Sz, Sxz hold the level of step `last`
// afterwards (row 1 of Sz zero).
void advanceSteps(Run &run, const SolverPlan &plan, int first, int last, int threads);

// Runs steps 1..run.ntTotal. Throws FatalError from the result files.
void runTimeLoop(Run &run);

} // namespace zapata
