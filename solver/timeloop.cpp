#include "solver/timeloop.h"

#include "solver/recorder.h"
#include "solver/schedule.h"
#include "threads/cpus.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace zapata {

float settlementIncrement(const Answers &answers, const Grid &grid, const Fields &fields,
                          float SzN_nD_41) {
  const float v = fields.v(grid.nD, historyRow);
  const float p = 1.0f + v;
  const float r = 1.0f - (2.0f * v);
  const float num = (p * r) * SzN_nD_41;
  const float den = (1.0f - v) * fields.E(grid.nD, historyRow);
  return (num / den) * answers.dz;
}

int solverThreads(const Grid &grid, const Settings &settings, int cpus) {
  // A thread needs a share of the grid large enough to outweigh the waits
  // for its neighbours; below that, extra threads only slow the run down.
  constexpr std::int64_t pointsPerThread = 4096;
  const std::int64_t points = static_cast<std::int64_t>(grid.nx) * grid.nz;
  std::int64_t threads = 0;
  if (settings.threads > 0) {
    threads = settings.threads;
  } else {
    threads = std::min<std::int64_t>(cpus, points / pointsPerThread);
  }
  // Every thread sweeps at least one row.
  threads = std::min<std::int64_t>(threads, grid.nz);
  return static_cast<int>(std::max<std::int64_t>(1, threads));
}

int freeCpus() { return idleCpus(usableCpus()); }

void copyToNewLevel(Fields &fields) {
  for (auto [to, from] : {std::pair{&fields.VxN, &fields.Vx}, std::pair{&fields.VzN, &fields.Vz},
                          std::pair{&fields.SxN, &fields.Sx}, std::pair{&fields.SzN, &fields.Sz},
                          std::pair{&fields.SxzN, &fields.Sxz}}) {
    std::copy(from->data(), from->data() + from->size(), to->data());
  }
}

void runTimeLoop(Run &run, int threads, StepObserver *observer) {
  if (usesRigidFooting(run)) {
    prepareFootingRecords(run, run);
  }
  const SolverPlan plan = prepareSolver(run, threads);
  if (usesPml(run)) {
    createPmlMemory(run, run, plan.pml);
  }
  if (plan.relaxation.on) {
    createSoilMemory(run, run);
  }
  advanceSteps(run, plan, 1, run.ntTotal, threads, observer);
  copyToNewLevel(run);
}

} // namespace zapata
