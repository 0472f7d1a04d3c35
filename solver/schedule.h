#pragma once
// The schedule of the time loop: its steps in segments of about a thousand,
// each a team of the block protocol (solver/blocks.h) on the same threads,
// the rows split anew between segments by the speed each thread has shown,
// and threads given up while their cores are taken by other work.

#include "model/run.h"
#include "model/steps.h"
#include "solver/kernels.h"

namespace zapata {

// Steps first..last on up to `threads` threads (at most one per band of the
// plan), each step from the load to the history row and the exchange of time
// levels, each step handed to `observer` when it is set; no work of the last
// step. The wave fields are updated in place: Vx, Vz, Sx, Sz, Sxz hold the
// level of step `last` afterwards (row 1 of Sz zero). Rethrows, once every
// thread is done, what the observer threw or the set-up of a segment met (out
// of memory).
void advanceSteps(Run &run, const SolverPlan &plan, int first, int last, int threads,
                  StepObserver *observer = nullptr);

// The most the steps of a run take beside its fields on up to `threads`
// threads, in bytes: the teams of two segments, which live side by side (a
// team goes only once every thread has begun the segment after it), each at
// the most bands and the longest blocks the plan can give them, and every
// thread's private rows. Counted by the memory check before the fields are
// made, so that no segment's team fails for want of memory after it.
std::int64_t stepsStorageBound(const Grid &grid, const Settings &settings, int threads);

} // namespace zapata
