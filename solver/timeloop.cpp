#include "solver/timeloop.h"

#include "solver/cpus.h"
#include "solver/recorder.h"
#include "solver/schedule.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace zapata {

float settlementIncrement(const Run &run, float SzN_nD_41) {
  const float v = run.v(run.nD, historyRow);
  const float p = 1.0f + v;
  const float r = 1.0f - (2.0f * v);
  const float num = (p * r) * SzN_nD_41;
  const float den = (1.0f - v) * run.E(run.nD, historyRow);
  return (num / den) * run.dz;
}

int solverThreads(const Run &run, int cpus) {
  // A thread needs a share of the grid large enough to outweigh the waits
  // for its neighbours; below that, extra threads only slow the run down.
  constexpr std::int64_t pointsPerThread = 4096;
  const std::int64_t points = static_cast<std::int64_t>(run.nx) * run.nz;
  std::int64_t threads = 0;
  if (run.threads > 0) {
    threads = run.threads;
  } else {
    threads = std::min<std::int64_t>(cpus, points / pointsPerThread);
  }
  // Every thread sweeps at least one row.
  threads = std::min<std::int64_t>(threads, run.nz);
  return static_cast<int>(std::max<std::int64_t>(1, threads));
}

int freeCpus() { return idleCpus(usableCpus()); }

void copyToNewLevel(Run &run) {
  for (auto [to, from] :
       {std::pair{&run.VxN, &run.Vx}, std::pair{&run.VzN, &run.Vz}, std::pair{&run.SxN, &run.Sx},
        std::pair{&run.SzN, &run.Sz}, std::pair{&run.SxzN, &run.Sxz}}) {
    std::copy(from->data(), from->data() + from->size(), to->data());
  }
}

void advanceSteps(Run &run, const SolverPlan &plan, int first, int last, int threads,
                  StepObserver *observer) {
  runSteps(run, plan, first, last, threads, observer);
}

void runTimeLoop(Run &run, int threads, StepObserver *observer) {
  if (usesRigidFooting(run)) {
    prepareFootingRecords(run, run);
  }
  const SolverPlan plan = prepareSolver(run, threads);
  if (usesPml(run)) {
    createPmlMemory(run, plan.pml);
  }
  if (plan.relaxation.on) {
    createSoilMemory(run);
  }
  runSteps(run, plan, 1, run.ntTotal, threads, observer);
  copyToNewLevel(run);
}

} // namespace zapata
