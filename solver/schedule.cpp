#include "solver/schedule.h"

#include "solver/bands.h"

#include "solver/blocks.h"
#include "threads/cpus.h"
#include "threads/team.h"
#include "threads/teamsize.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

namespace zapata {

namespace {

// The first of the bands of thread t when `threads` threads share `bands`;
// none for the threads beyond.
int firstBand(int t, int bands, int threads) {
  return t >= threads ? bands : (t * bands) / threads;
}

// What each thread showed in the team just finished, into its speed.
void measureSpeeds(const StepTeam &team, std::vector<double> &speed) {
  for (int t = 0; t < team.threads; ++t) {
    std::int64_t cost = 0;
    std::uint64_t ticks = 0;
    for (int b = firstBand(t, team.bands, team.threads);
         b < firstBand(t + 1, team.bands, team.threads); ++b) {
      cost += team.tally[b].swept;
      ticks += team.tally[b].busy;
    }
    if (ticks == 0 || cost == 0) {
      continue;
    }
    const double shown = static_cast<double>(cost) / static_cast<double>(ticks);
    // Half the weight on what came before, so that one segment's hiccup
    // moves the split only half-way.
    speed[t] = speed[t] > 0.0 ? 0.5 * (speed[t] + shown) : shown;
  }
}

// The shares of the rows of the first `threads` threads: a thread that has
// not swept yet takes the mean of the speeds shown, and with none shown
// every thread takes the same share.
std::vector<double> sharesOf(const std::vector<double> &speed, int threads) {
  std::vector<double> shares(speed.begin(), speed.begin() + threads);
  double sum = 0.0;
  int known = 0;
  for (double v : shares) {
    sum += v;
    known += v > 0.0 ? 1 : 0;
  }
  for (double &v : shares) {
    v = v > 0.0 ? v : known > 0 ? sum / known : 1.0;
  }
  return shares;
}

// Steps first..last in segments of plan.rebalanceSteps steps (one segment
// when that is 0 or the team is one thread), each a team of its own on the
// same threads. Once every band has finished a segment, thread 0 splits the
// rows anew, one band a thread, each thread taking a share of the cost in
// proportion to the speed it showed in the segments before: the cost of its
// rows over the ticks it spent on them. Any split gives the same bits; this
// one lets the bands finish their blocks together on cores of different and
// changing speeds.
//
// Thread 0 also decides how many of the threads sweep the next segment
// (resizeTeam): the others sleep through it. Analyses started together each
// see the machine idle and take threads for all of it; once their threads
// are seen waiting for cores, each team gives up as many as waited.
struct Segments {
  Run &run;
  const SolverPlan &plan;
  StepObserver *observer;
  int first, last;
  std::int64_t length;
  int size = 1;
  // The teams of even and odd segments: a team is set up anew two segments
  // later, once every thread has begun the segment between and so left it.
  std::array<std::optional<StepTeam>, 2> teams;
  // Raised to k + 1 once segment k is set up; entered[t] to k + 1 once
  // thread t has taken its bands of segment k (and so left segment k - 1).
  Signal ready;
  std::atomic<bool> stopped{false};
  std::vector<Signal> entered;
  // By thread: its speed, in cost of rows per tick, its waits' spin, and the
  // time it waited for a core in the last segment it swept.
  std::vector<double> speed;
  std::vector<Spin> spins;
  // By thread: the private rows of its sweeps.
  std::vector<SweepScratch> scratch;
  struct alignas(64) CoreWait {
    std::atomic<long long> ns{0};
  };
  std::vector<CoreWait> coreWaits;
  // How many segments in a row the sweeping threads hardly waited for a
  // core, and when the last segment was set up.
  int calm = 0;
  std::chrono::steady_clock::time_point lastSetUp;
  std::exception_ptr failure;

  Segments(Run &r, const SolverPlan &p, StepObserver *o, int from, int to, int threads)
      : run(r), plan(p), observer(o), first(from), last(to),
        length(p.rebalanceSteps > 0 && threads > 1 ? p.rebalanceSteps
                                                   : std::int64_t{to} - from + 1),
        entered(static_cast<std::size_t>(threads)), speed(static_cast<std::size_t>(threads), 0.0),
        spins(static_cast<std::size_t>(threads)),
        scratch(static_cast<std::size_t>(threads), SweepScratch(r.nx, p.pml.cells)),
        coreWaits(static_cast<std::size_t>(threads)) {}

  std::int64_t start(int k) const { return first + k * length; }

  // The threads to sweep segment k, from how long the threads of segment
  // k - 1 waited for cores over the time it took (as far as they have told).
  int nextActive(int k, int before) {
    if (!plan.teamSizes.empty()) {
      return std::clamp(plan.teamSizes[static_cast<std::size_t>(k) % plan.teamSizes.size()], 1,
                        size);
    }
    const auto now = std::chrono::steady_clock::now();
    const double elapsed = std::chrono::duration<double, std::nano>(now - lastSetUp).count();
    lastSetUp = now;
    if (k < 2 || elapsed <= 0.0) {
      return before;
    }
    double waited = 0.0;
    for (int t = 0; t < before; ++t) {
      waited += static_cast<double>(coreWaits[t].ns.load(std::memory_order_relaxed));
    }
    const int idle = calm + 1 >= calmToGrow(before) && before < size ? idleCpusNow() : 0;
    return resizeTeam(before, size, waited / elapsed, idle, calm);
  }

  // On thread 0: segment k's team, after segment k - 1 has finished. A
  // failure to set it up (out of memory) stops every thread before segment k,
  // when none of them waits for another, and is carried back to the caller.
  void setUp(int k) {
    try {
      prepareSegment(k);
    } catch (...) {
      if (!failure) {
        failure = std::current_exception();
      }
      stopped.store(true, std::memory_order_relaxed);
    }
    raiseSignal(ready, k + 1);
  }

  void prepareSegment(int k) {
    int threads = size;
    if (k > 0) {
      StepTeam &before = *teams[(k - 1) % 2];
      waitForBands(before.done, 0, before.bands - 1, -1, before.finalCount(), spins[0].ticks);
      if (before.recorder.failure && !failure) {
        failure = before.recorder.failure;
      }
      measureSpeeds(before, speed);
      threads = nextActive(k, before.threads);
    } else {
      lastSetUp = std::chrono::steady_clock::now();
    }
    if (start(k) <= last) {
      const int from = static_cast<int>(start(k));
      const int to = static_cast<int>(std::min<std::int64_t>(last, start(k) + length - 1));
      std::vector<int> f = plan.bandFirst, l = plan.bandLast;
      if (k > 0) {
        splitRowsByShare(plan, run.nz, sharesOf(speed, threads), f, l);
      }
      // Team k - 2 finished before team k - 1 began, and every thread has
      // left it once it has taken its bands of segment k - 1.
      if (teams[k % 2]) {
        for (int t = 1; t < size; ++t) {
          waitForSignal(entered[t], k);
        }
        teams[k % 2].reset();
      }
      teams[k % 2].emplace(run, plan, std::move(f), std::move(l), from, to, observer);
      teams[k % 2]->threads = threads;
    }
  }

  void work(int t) {
    bool idleBefore = false;
    for (int k = 0;; ++k) {
      if (t == 0) {
        setUp(k);
      } else {
        // A thread that sat the last segment out sleeps at once.
        waitForSignal(ready, k + 1, idleBefore ? 0 : spins[t].ticks);
      }
      if (stopped.load(std::memory_order_relaxed) || start(k) > last) {
        return;
      }
      StepTeam &team = *teams[k % 2];
      const int from = firstBand(t, team.bands, team.threads);
      const int to = firstBand(t + 1, team.bands, team.threads);
      raiseSignal(entered[t], k + 1);
      idleBefore = from == to;
      if (idleBefore) {
        continue;
      }
      // The time this thread waits for a core while it sweeps the segment.
      const long long waitedBefore = threadCoreWaitNs();
      stepBlocks(team, from, to, spins[t], scratch[t]);
      const long long waited = threadCoreWaitNs();
      if (waited >= 0 && waitedBefore >= 0) {
        coreWaits[t].ns.store(waited - waitedBefore, std::memory_order_relaxed);
      }
    }
  }
};

} // namespace

std::int64_t stepsStorageBound(const Grid &grid, const Settings &settings, int threads) {
  const int bands = std::clamp(threads, 1, std::max(grid.nz, 1));
  if (grid.nz < 1) {
    return 0;
  }
  // prepareSolver's blocks: a quarter of the fewest rows of a band, which
  // are at most the mean, from one to four steps.
  const int longestBlock = std::clamp(grid.nz / bands / 4, 1, 4);
  const int stride = (grid.nx + 15) / 16 * 16;
  const int cells = usesPml(settings) ? settings.pmlCells : 0;
  const std::int64_t team = teamStorageBound(grid.nx, grid.nz, stride, bands, longestBlock, cells,
                                             usesSoilDamping(settings) ? memoryPerCell : 0);
  // One thread runs one segment, one team.
  const std::int64_t teams = bands > 1 ? 2 : 1;
  const std::int64_t scratch = static_cast<std::int64_t>(bands) * 4 *
                               (2 * grid.nx + (cells > 0 ? 2 * cells + grid.nx + 3 * grid.nx : 0));
  return teams * team + scratch;
}

void advanceSteps(Run &run, const SolverPlan &plan, int first, int last, int threads,
                  StepObserver *observer) {
  if (first > last) {
    return;
  }
  const int bands = static_cast<int>(plan.bandFirst.size());
  Segments segments(run, plan, observer, first, last, std::clamp(threads, 1, bands));
  // Each thread sweeps a run of neighbouring bands, the same ones in every
  // step of a segment, so that their rows stay in its core's caches.
  runTeam(std::clamp(threads, 1, bands), [&segments](int t, int size) {
    if (t == 0) {
      segments.size = size;
    }
    segments.work(t);
  });
  run.nt = last;
  if (segments.failure) {
    std::rethrow_exception(segments.failure);
  }
}

} // namespace zapata
