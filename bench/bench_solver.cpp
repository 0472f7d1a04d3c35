// One whole time step (load, velocity and stress updates, damping, history
// row, exchange) of the product solver and of the straightforward reference,
// as point-steps per second (items_per_second = grid points x steps / s).

#include "driver/progress.h"
#include "driver/setup.h"
#include "model/fpenv.h"
#include "model/run.h"
#include "solver/timeloop.h"
#include "tests/reference_solver.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fcntl.h>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

// Steps of one timed iteration of the product, in one parallel region.
constexpr int stepsPerIteration = 2000;
// Steps run before timing, so that the waves fill the grid.
constexpr int warmUpSteps = 600;

// B = 2 m gives 201 x 141 points, B = 4 m gives 401 x 281 (dx = dz = 0.1 m).
std::unique_ptr<zapata::Run> makeRun(float B,
                                     zapata::Boundary boundary = zapata::Boundary::Damping) {
  auto run = std::make_unique<zapata::Run>();
  run->boundary = boundary;
  run->B = B;
  run->H_1 = 3.0f;
  run->dx = 0.1f;
  run->dz = 0.1f;
  run->ro_1 = 1800.0f;
  run->E_1 = 5.0e7f;
  run->v_1 = 0.3f;
  run->ro_2 = 2000.0f;
  run->E_2 = 1.0e8f;
  run->v_2 = 0.25f;
  run->Qe = 5000.0f;
  run->fr = 10.0f;
  run->Q0 = 50000.0f;
  zapata::computeDerivedConstants(*run);
  zapata::setUpModel(*run);
  return run;
}

// The step number cycles through the ramp and the oscillating load.
int nextStep(int nt) { return nt + 1 > zapata::ntDefault ? 2 : nt + 1; }

// Steps of the product solver on the grid of strip width range(0), on
// range(1) threads, with blocks of `block` steps between two looks at the
// neighbours (0: the program's own choice). With `progress`, the terminal progress line is told of
// every step, as when standard error is a terminal (it writes to /dev/null here).
void runProductSteps(benchmark::State &state, zapata::Boundary boundary, bool progress = false,
                     int block = 0) {
  zapata::setFloatingPointEnvironment();
  const float B = static_cast<float>(state.range(0));
  auto run = makeRun(B, boundary);
  const int devNull = ::open("/dev/null", O_WRONLY);
  zapata::TerminalProgress line(devNull, *run);
  // The display of the progress alone, without the console's records.
  struct LineOnly final : zapata::StepObserver {
    zapata::TerminalProgress &line;
    explicit LineOnly(zapata::TerminalProgress &l) : line(l) {}
    void stepDone(const zapata::StepSample &s) override { line.stepDone(s.nt); }
  } observer(line);
  zapata::StepObserver *told = progress ? &observer : nullptr;
  // 0: every core; -1: as many as the program itself takes for this grid.
  int threads = static_cast<int>(state.range(1));
  if (threads == 0) {
    threads = static_cast<int>(std::thread::hardware_concurrency());
  } else if (threads < 0) {
    threads = zapata::solverThreads(*run, *run, zapata::freeCpus());
  }
  zapata::SolverPlan plan = zapata::prepareSolver(*run, threads);
  if (block > 0) {
    plan.blockSteps = block;
  }
  if (plan.pml.cells > 0) {
    zapata::createPmlMemory(*run, *run, plan.pml);
  }
  zapata::advanceSteps(*run, plan, 1, warmUpSteps, threads, told);
  int nt = warmUpSteps + 1;
  for (auto _ : state) {
    if (nt + stepsPerIteration - 1 > zapata::ntDefault) {
      nt = 2;
    }
    zapata::advanceSteps(*run, plan, nt, nt + stepsPerIteration - 1, threads, told);
    nt += stepsPerIteration;
  }
  const std::int64_t points = static_cast<std::int64_t>(run->nx) * run->nz;
  state.SetItemsProcessed(state.iterations() * stepsPerIteration * points);
  state.counters["threads"] = threads;
  state.counters["block"] = plan.blockSteps;
  state.SetLabel(std::to_string(run->nx) + "x" + std::to_string(run->nz));
  ::close(devNull);
}

void BM_ProductStep(benchmark::State &state) { runProductSteps(state, zapata::Boundary::Damping); }
BENCHMARK(BM_ProductStep)
    ->ArgNames({"B", "threads"})
    ->ArgsProduct({{2, 4}, {1, 2, 4, 8, 0, -1}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The same step with the progress line told of every step: what showing the
// progress costs.
void BM_ProductStepWithProgress(benchmark::State &state) {
  runProductSteps(state, zapata::Boundary::Damping, true);
}
BENCHMARK(BM_ProductStepWithProgress)
    ->ArgNames({"B", "threads"})
    ->ArgsProduct({{2, 4}, {1, 2, 4, 8, 0, -1}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The same with blocks of several steps between two looks at the neighbours
// (the rows around each band recomputed privately): B = 2 and 8 m (201 x 141
// and 801 x 561).
void BM_BlockStep(benchmark::State &state) {
  runProductSteps(state, zapata::Boundary::Damping, false, static_cast<int>(state.range(2)));
}
BENCHMARK(BM_BlockStep)
    ->ArgNames({"B", "threads", "block"})
    ->ArgsProduct({{2, 8}, {6, 15}, {1, 2, 4}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The same step with the absorbing layer of the default width in place of
// the damping bands.
void BM_AbsorbingStep(benchmark::State &state) { runProductSteps(state, zapata::Boundary::Pml); }
BENCHMARK(BM_AbsorbingStep)
    ->ArgNames({"B", "threads"})
    ->ArgsProduct({{2, 4}, {1, 2, 4, 8, 0, -1}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_ReferenceStep(benchmark::State &state) {
  zapata::setFloatingPointEnvironment();
  auto run = makeRun(static_cast<float>(state.range(0)));
  int nt = 1;
  for (; nt <= warmUpSteps; ++nt) {
    zapata::reference::advanceStep(*run, nt);
    zapata::reference::exchangeTimeLevels(*run);
  }
  for (auto _ : state) {
    zapata::reference::advanceStep(*run, nt);
    zapata::reference::exchangeTimeLevels(*run);
    nt = nextStep(nt);
  }
  const std::int64_t points = static_cast<std::int64_t>(run->nx) * run->nz;
  state.SetItemsProcessed(state.iterations() * points);
  state.SetLabel(std::to_string(run->nx) + "x" + std::to_string(run->nz));
}
BENCHMARK(BM_ReferenceStep)->ArgNames({"B"})->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
