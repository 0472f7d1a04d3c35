#include "solver/timeloop.h"

#include "driver/analysis.h"
#include "output/record.h"
#include "output/resultfiles.h"
#include "solver/postrun.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <omp.h>
#include <optional>
#include <utility>

namespace zapata {

float loadValue(int n, float Q0, float Qe, float fr) {
  const float fn = static_cast<float>(n);
  if (n <= 30000) {
    // Dead-load ramp.
    return (fn * Q0) / (0.0f - 30000.0f);
  }
  // The phase runs at the full frequency; the ramped frequency only scales the
  // amplitude, which reaches Qe at step 60000.
  const float fe = std::min(fr, ((0.5f * fn) * fr) / 30000.0f);
  const float A = (fe / fr) * Qe;
  const float c = std::cos((fn * 6.2831852e-5f) * fr);
  return -((A * c) + Q0);
}

float settlementIncrement(const Run &run, float SzN_nD_41) {
  const float v = run.v(run.nD, historyRow);
  const float p = 1.0f + v;
  const float r = 1.0f - (2.0f * v);
  const float num = (p * r) * SzN_nD_41;
  const float den = (1.0f - v) * run.E(run.nD, historyRow);
  return (num / den) * run.dz;
}

int solverThreads(const Run &run) {
  // A thread needs a share of the grid large enough to outweigh the two
  // barriers of every step; below that, extra threads only slow the run down.
  constexpr std::int64_t pointsPerThread = 4096;
  const std::int64_t points = static_cast<std::int64_t>(run.nx) * run.nz;
  std::int64_t threads = omp_get_max_threads();
  if (std::getenv("OMP_NUM_THREADS") == nullptr) {
    threads = std::min(threads, points / pointsPerThread);
  }
  // Every thread sweeps at least one row.
  threads = std::min<std::int64_t>(threads, run.nz);
  return static_cast<int>(std::max<std::int64_t>(1, threads));
}

namespace {

// What the progress record of a step shows, taken before its sweeps.
struct StepStart {
  float Sz1 = 0.0f, Vx1 = 0.0f, Vz1 = 0.0f, SzN41 = 0.0f, dS = 0.0f;
};

// Load of step nt into the strip of the surface row and the surface record.
StepStart beginStep(Run &run, int nt) {
  run.nt = nt;
  const float q = loadValue(nt, run.Q0, run.Qe, run.fr);
  float *surface = run.Sz.row(1);
  for (int i = run.nD - run.nB; i <= run.nD + run.nB - 1; ++i) {
    surface[i - 1] = q;
  }
  run.SzD(run.nD, 1) = run.Sz(run.nD, 1);
  // SzN(nD, 41) of the previous step: updated in place, it is in Sz, and
  // row 41 never receives the load.
  StepStart s;
  s.Sz1 = run.Sz(run.nD, 1);
  s.Vx1 = run.Vx(run.nD, 1);
  s.Vz1 = run.Vz(run.nD, 1);
  s.SzN41 = run.Sz(run.nD, historyRow);
  s.dS = settlementIncrement(run, s.SzN41);
  return s;
}

// Edge rows of every band as they stand before step nt, the set that step nt
// reads.
BandEdges startEdges(const Run &run, const SolverPlan &plan, int nt) {
  BandEdges edges = prepareEdges(plan, run.nx);
  for (int b = 0; b < static_cast<int>(plan.bandFirst.size()); ++b) {
    saveBandEdges(run, plan, edges, b, (nt - 1) & 1);
  }
  return edges;
}

// The sweeps of step nt over every band, shared among the threads of the
// enclosing parallel region (all on the calling thread outside one). With the
// absorbing layer, all velocities first and then all stresses.
void sweepStep(Run &run, const SolverPlan &plan, BandEdges &edges, int nt) {
  const int bands = static_cast<int>(plan.bandFirst.size());
  if (plan.pml.cells > 0) {
#pragma omp for schedule(static)
    for (int b = 0; b < bands; ++b) {
      sweepBandVelocities(run, plan, b);
    }
#pragma omp for schedule(static)
    for (int b = 0; b < bands; ++b) {
      sweepBandStresses(run, plan, b);
    }
    return;
  }
#pragma omp for schedule(static)
  for (int b = 0; b < bands; ++b) {
    sweepBand(run, plan, edges, b, nt);
  }
}

void writeProgressRecord(int nt, const StepStart &s) {
  writeRecord(Destination::Console, {Item::num(nt), Item::num(s.Sz1), Item::num(s.Vx1),
                                     Item::num(s.Vz1), Item::num(s.SzN41), Item::num(s.dS)});
}

// History row of step nt; step 1 clears the table and stores nothing. The
// sweeps have left the new level of the step, damped, in Vx, Vz and Sz.
void recordHistoryRow(Run &run, int nt, float dS) {
  if (nt == 1) {
    float *h = run.Hist.data();
    for (std::ptrdiff_t k = 0; k < run.Hist.size(); ++k) {
      h[k] = 0.0f;
    }
    return;
  }
  const int nD = run.nD;
  run.Hist(nt, 1) = static_cast<float>(nt);
  // Sign reversal as a subtraction from zero: a zero stress is stored as +0.0.
  run.Hist(nt, 2) = 0.0f - run.SzD(nD, 1);
  run.Hist(nt, 3) = run.Vx(nD, 1);
  run.Hist(nt, 4) = run.Vz(nD, 1);
  run.Hist(nt, 5) = 0.0f - run.Sz(nD, historyRow);
  run.Hist(nt, 6) = dS;
}

// Steps first..last in one parallel region: two barriers a step, one after
// the sweeps and one after the serial work between two steps (history row,
// exchange, load of the next step). With `print`, one thread writes the
// progress record of the step while the others begin its sweeps.
void runSteps(Run &run, const SolverPlan &plan, int first, int last, int threads, bool print,
              std::exception_ptr &failure) {
  if (first > last) {
    return;
  }
  BandEdges edges = startEdges(run, plan, first);
  StepStart start;
#pragma omp parallel num_threads(threads)
  {
    setFloatingPointEnvironment();
#pragma omp single
    start = beginStep(run, first);
    for (int nt = first; nt <= last; ++nt) {
      if (print) {
#pragma omp single nowait
        {
          try {
            writeProgressRecord(nt, start);
          } catch (...) {
            failure = std::current_exception();
          }
        }
      }
      sweepStep(run, plan, edges, nt);
#pragma omp single
      {
        recordHistoryRow(run, nt, start.dS);
        exchangeTimeLevels(run);
        if (nt < last) {
          start = beginStep(run, nt + 1);
        }
      }
    }
  }
}

} // namespace

void advanceStep(Run &run, const SolverPlan &plan, int nt) {
  const StepStart s = beginStep(run, nt);
  BandEdges edges = startEdges(run, plan, nt);
  sweepStep(run, plan, edges, nt);
  recordHistoryRow(run, nt, s.dS);
}

void exchangeTimeLevels(Run &run) {
  float *surface = run.Sz.row(1);
  for (int i = 0; i < run.nx; ++i) {
    surface[i] = 0.0f;
  }
}

void copyToNewLevel(Run &run) {
  for (auto [to, from] :
       {std::pair{&run.VxN, &run.Vx}, std::pair{&run.VzN, &run.Vz}, std::pair{&run.SxN, &run.Sx},
        std::pair{&run.SzN, &run.Sz}, std::pair{&run.SxzN, &run.Sxz}}) {
    std::copy(from->data(), from->data() + from->size(), to->data());
  }
}

void advanceSteps(Run &run, const SolverPlan &plan, int first, int last, int threads) {
  std::exception_ptr failure;
  runSteps(run, plan, first, last, threads, false, failure);
}

void runTimeLoop(Run &run) {
  const int threads = solverThreads(run);
  // One band per thread, always swept by the same thread, so that its rows
  // stay in that core's caches from step to step.
  const SolverPlan plan = prepareSolver(run, threads);
  if (plan.pml.cells > 0) {
    createPmlMemory(run, plan.pml);
  }
  std::exception_ptr failure;
  // Nothing may throw out of the parallel region: the work of the last step,
  // which can fail, runs after it. Its exchange, which only clears the load
  // from row 1 of Sz, comes first, so that the new level this work reads has
  // the zero surface row of SzN.
  {
    // Where a core is left over, the progress records go out from a thread of
    // their own, so that the sweeps do not wait for the console; on a machine
    // the sweeps fill, that thread would only take turns with one of them.
    // A run on one thread is how many analyses share a machine, one per core,
    // so it writes its records itself.
    std::optional<ConsoleWriter> console;
    if (threads > 1 && threads < omp_get_num_procs()) {
      console.emplace();
    }
    runSteps(run, plan, 1, run.ntTotal, threads, true, failure);
  }
  if (failure) {
    std::rethrow_exception(failure);
  }
  copyToNewLevel(run);
  runPostRunReductions(run);
  writeSettlementFile(run);
  writeHistoryFile(run);
  writePointsFile(run);
}

} // namespace zapata
