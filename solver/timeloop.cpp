#include "solver/timeloop.h"

#include "output/record.h"
#include "output/resultfiles.h"
#include "solver/cpus.h"
#include "solver/postrun.h"
#include "solver/team.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <omp.h>
#include <optional>
#include <utility>
#include <vector>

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
  if (std::getenv("OMP_NUM_THREADS") != nullptr) {
    threads = omp_get_max_threads();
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

namespace {

// What the surface row gives the progress record and the history: SzD(nD, 1)
// as loaded in a step, and Vx(nD, 1), Vz(nD, 1) after it.
struct SurfaceSample {
  float SzD = 0.0f, Vx = 0.0f, Vz = 0.0f;
};

// Steps first..last on a team of threads, each sweeping its own bands. A band
// waits only for the bands next to it: it may begin step n once both have
// finished step n - 1, whose edge rows it reads (and whose older edge rows it
// then overwrites). With the absorbing layer a step has two phases, every
// row but the stresses of the band's first and last row and then those two,
// each reading the rows next to the band from the fields themselves: a band
// begins a phase once its neighbours have finished the one before. The work between two steps
// belongs to the bands that own its rows: the band of row 1 loads the surface and clears the load
// after its sweep, and samples the surface for the record; the band of row 41 samples Sz(nD, 41)
// and writes the progress records and history rows, in step order, as the samples of both bands
// come in.
struct StepTeam {
  Run &run;
  const SolverPlan &plan;
  int first, last;
  bool print;
  int bands;
  // Phases of a step: 1, or 2 with the absorbing layer.
  int phases;
  int recorderBand = 0;
  BandEdges edges;
  // By band: the phases it has finished, `phases` for every step.
  std::vector<Signal> done;
  // The last step whose progress record and history row are out.
  Signal recorded;
  // Samples by step modulo `ring`: of the surface, by the band of row 1, and
  // Sz(nD, 41), by the band of row 41. The slot of step n is free once the
  // record of step n + 1 is out.
  int ring;
  std::vector<SurfaceSample> surface;
  std::vector<float> Sz41;
  std::exception_ptr failure;

  StepTeam(Run &r, const SolverPlan &p, int from, int to, bool withRecords)
      : run(r), plan(p), first(from), last(to), print(withRecords),
        bands(static_cast<int>(p.bandFirst.size())), phases(p.pml.cells > 0 ? 2 : 1),
        done(static_cast<std::size_t>(bands)), ring(4 * bands + 16),
        surface(static_cast<std::size_t>(ring)), Sz41(static_cast<std::size_t>(ring)) {
    while (recorderBand + 1 < bands && plan.bandLast[recorderBand] < historyRow) {
      ++recorderBand;
    }
    edges = prepareEdges(plan, run.nx);
    for (int b = 0; b < bands; ++b) {
      saveBandEdges(run, plan, edges, b, (first - 1) & 1);
      done[b].value.store(phases * (first - 1), std::memory_order_relaxed);
    }
    recorded.value.store(first - 1, std::memory_order_relaxed);
    // The state before step `first`, which its progress record shows.
    SurfaceSample &before = surface[slot(first - 1)];
    before.Vx = run.Vx(run.nD, 1);
    before.Vz = run.Vz(run.nD, 1);
    Sz41[slot(first - 1)] = run.Sz(run.nD, historyRow);
  }

  std::size_t slot(int n) const { return static_cast<std::size_t>(n % ring); }
};

// History row of step nt; step 1 clears the table and stores nothing.
void recordHistoryRow(Run &run, int nt, const SurfaceSample &now, float Sz41, float dS) {
  if (nt == 1) {
    float *h = run.Hist.data();
    for (std::ptrdiff_t k = 0; k < run.Hist.size(); ++k) {
      h[k] = 0.0f;
    }
    return;
  }
  run.Hist(nt, 1) = static_cast<float>(nt);
  // Sign reversal as a subtraction from zero: a zero stress is stored as +0.0.
  run.Hist(nt, 2) = 0.0f - now.SzD;
  run.Hist(nt, 3) = now.Vx;
  run.Hist(nt, 4) = now.Vz;
  run.Hist(nt, 5) = 0.0f - Sz41;
  run.Hist(nt, 6) = dS;
}

// Progress records and history rows of the steps after the last one out up
// to `upTo`, waiting for the surface samples that have not come in. Runs on
// the thread of the band of row 41, which has sampled those steps itself.
void recordSteps(StepTeam &team, int upTo) {
  for (int nt = team.recorded.value.load(std::memory_order_relaxed) + 1; nt <= upTo; ++nt) {
    waitForSignal(team.done[0], team.phases * nt);
    const SurfaceSample &now = team.surface[team.slot(nt)];
    const SurfaceSample &before = team.surface[team.slot(nt - 1)];
    const float Sz41Before = team.Sz41[team.slot(nt - 1)];
    const float dS = settlementIncrement(team.run, Sz41Before);
    if (team.print) {
      try {
        writeRecord(Destination::Console,
                    {Item::num(nt), Item::num(now.SzD), Item::num(before.Vx), Item::num(before.Vz),
                     Item::num(Sz41Before), Item::num(dS)});
      } catch (...) {
        if (!team.failure) {
          team.failure = std::current_exception();
        }
      }
    }
    recordHistoryRow(team.run, nt, now, team.Sz41[team.slot(nt)], dS);
    if (team.run.progress != nullptr) {
      team.run.progress->stepDone(nt);
    }
    raiseSignal(team.recorded, nt);
  }
}

// Waits until the bands next to band b have finished `phase` phases.
void waitForNeighbours(StepTeam &team, int b, int phase) {
  if (b > 0) {
    waitForSignal(team.done[b - 1], phase);
  }
  if (b + 1 < team.bands) {
    waitForSignal(team.done[b + 1], phase);
  }
}

// The work of band b before its sweeps of step nt.
void beginBandStep(StepTeam &team, int b, int nt) {
  Run &run = team.run;
  if (b == 0) {
    // The sample slot this step fills must have been recorded.
    waitForSignal(team.recorded, nt - team.ring + 1);
    placeLoad(run.Sz.row(1), run, nt);
    run.SzD(run.nD, 1) = run.Sz(run.nD, 1);
  }
  if (b == team.recorderBand && nt - team.ring + 1 > team.recorded.value.load()) {
    recordSteps(team, nt - team.ring + 1);
  }
}

// Phase `phase` (0-based) of the sweeps of step nt over band b, once its
// neighbours have finished the phase before.
void sweepPhase(StepTeam &team, int b, int nt, int phase) {
  const int before = team.phases * (nt - 1) + phase;
  waitForNeighbours(team, b, before);
  if (team.phases == 1) {
    sweepBand(team.run, team.plan, team.edges, b, nt);
  } else if (phase == 0) {
    sweepBandAbsorbing(team.run, team.plan, b);
    raiseSignal(team.done[b], before + 1);
  } else {
    finishBandAbsorbing(team.run, team.plan, b);
  }
}

// The work of band b after its sweeps of step nt.
void endBandStep(StepTeam &team, int b, int nt) {
  Run &run = team.run;
  if (b == 0) {
    team.surface[team.slot(nt)] = {run.SzD(run.nD, 1), run.Vx(run.nD, 1), run.Vz(run.nD, 1)};
    // The exchange of time levels: the sweep has updated every row in place,
    // and row 1 of Sz, which it never computes, returns to zero.
    float *surface = run.Sz.row(1);
    for (int i = 0; i < run.nx; ++i) {
      surface[i] = 0.0f;
    }
  }
  if (b == team.recorderBand) {
    team.Sz41[team.slot(nt)] = run.Sz(run.nD, historyRow);
  }
  raiseSignal(team.done[b], team.phases * nt);
  if (b == team.recorderBand) {
    // What the band of row 1 has finished, without waiting for the rest;
    // the last step waits for everything.
    const int surfaceDone = team.done[0].value.load(std::memory_order_acquire) / team.phases;
    recordSteps(team, nt == team.last ? nt : std::min(nt, surfaceDone));
  }
}

// Steps first..last of bands from..to-1 on the calling thread: each phase of
// a step over all of them before the next phase, since a band's phase waits
// for the phase before of the band next to it.
void stepBands(StepTeam &team, int from, int to) {
  for (int nt = team.first; nt <= team.last; ++nt) {
    for (int b = from; b < to; ++b) {
      beginBandStep(team, b, nt);
    }
    for (int phase = 0; phase < team.phases; ++phase) {
      for (int b = from; b < to; ++b) {
        sweepPhase(team, b, nt, phase);
      }
    }
    for (int b = from; b < to; ++b) {
      endBandStep(team, b, nt);
    }
  }
}

// Steps first..last; `print` writes the progress records. Nothing may throw
// out of a thread: a failed record is kept in `failure`.
void runSteps(Run &run, const SolverPlan &plan, int first, int last, int threads, bool print,
              std::exception_ptr &failure) {
  if (first > last) {
    return;
  }
  StepTeam team(run, plan, first, last, print);
  // Each thread sweeps a run of neighbouring bands, the same ones in every
  // step, so that their rows stay in its core's caches.
  runTeam(std::clamp(threads, 1, team.bands), [&team](int t, int size) {
    stepBands(team, (t * team.bands) / size, ((t + 1) * team.bands) / size);
  });
  run.nt = last;
  failure = team.failure;
}

} // namespace

void advanceSteps(Run &run, const SolverPlan &plan, int first, int last, int threads) {
  std::exception_ptr failure;
  runSteps(run, plan, first, last, threads, false, failure);
}

void runTimeLoop(Run &run) {
  const int cpus = freeCpus();
  const int threads = solverThreads(run, cpus);
  const SolverPlan plan = prepareSolver(run, threads);
  if (plan.pml.cells > 0) {
    createPmlMemory(run, plan.pml);
  }
  std::exception_ptr failure;
  // Nothing may throw out of the steps: the work of the last step, which can
  // fail, runs after them.
  {
    // Where a core is left over, the progress records go out from a thread of
    // their own, so that the sweeps do not wait for the console; on a machine
    // the sweeps fill, that thread would only take turns with one of them.
    // A run on one thread is how many analyses share a machine, one per core,
    // so it writes its records itself.
    std::optional<ConsoleWriter> console;
    if (threads > 1 && threads < cpus) {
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
