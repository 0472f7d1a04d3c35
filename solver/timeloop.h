#pragma once
// The time loop: load, velocity and stress updates, boundary damping (or the
// absorbing layer), history row and exchange of time levels, 100001 steps,
// each step's sample handed to the loop's observer (model/steps.h). The
// loop is planned in solver/schedule.h, its bands run the protocol of
// solver/blocks.h and row 41 is recorded by solver/recorder.h.

#include "model/run.h"
#include "model/steps.h"
#include "solver/kernels.h"
#include "solver/schedule.h"

namespace zapata {

// The settlement increment of grid point (nD, 41) shown in the progress record
// and stored in the history, from the given SzN(nD, 41).
float settlementIncrement(const Answers &answers, const Grid &grid, const Fields &fields,
                          float SzN_nD_41);

// Number of threads the solver runs on: settings.threads when it is set (from
// OMP_NUM_THREADS); by default no more than `cpus` (the CPUs free for the
// run) and than the grid keeps busy.
int solverThreads(const Grid &grid, const Settings &settings, int cpus);

// The CPUs free for the run's threads as it starts (affinity mask, cgroup
// quota, other runnable tasks).
int freeCpus();

// Copies the level that the fields hold into the new-level fields VxN, VzN,
// SxN, SzN, SxzN, read after the run by the post-run reductions and the result
// files.
void copyToNewLevel(Fields &fields);

// Runs steps 1..run.ntTotal on `threads` threads (solverThreads), handing
// each step to `observer` when it is set and, with the rigid footing, keeping
// its records (prepareFootingRecords: FatalError 179 or 41), and copies the
// last level to the new-level fields for the post-run reductions. Rethrows,
// after the last step, what the observer threw first, and std::bad_alloc from
// the set-up of the steps.
void runTimeLoop(Run &run, int threads, StepObserver *observer);

} // namespace zapata
