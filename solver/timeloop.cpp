#include "solver/timeloop.h"

#include "output/record.h"
#include "output/resultfiles.h"
#include "solver/cpus.h"
#include "solver/postrun.h"
#include "solver/team.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <immintrin.h>
#include <memory>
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

// The rows one band sweeps in a block of steps: its own rows, and the
// `blockSteps` rows above and below it (as far as the grid goes) in private
// copies, which the band advances with its own rows, one row fewer on each
// side in every step of the block, so that its own rows need nothing from
// outside until the block ends. The bands those rows belong to write them
// into the copies when they finish a block; there are three sets of copies,
// taken in turn block by block, so that a band can write the set of the
// block after next while its neighbour still sweeps with another.
//
// Where several bands share the fields, a band also sweeps its own rows in
// private storage, taken from the fields when its team begins and returned to
// them when the team ends: rows of different bands that lie next to each
// other in memory slow both bands down, even though no core reads the
// other's rows, since the hardware prefetcher of one core fetches the lines
// beyond the rows it sweeps, and the core that owns them must take them back
// before it writes them (bench/bench_rows_apart.cpp: six bands of 201 x 141
// took 1.26 times as long side by side as with two rows between them, and
// the slowest band of a stand-alone program up to 1.8 times).
inline constexpr int copySets = 3;

// A band's storage of rows, left uninitialised: its pages are first touched,
// and so faulted in, by the band's own thread as it takes its rows, not by
// the thread that sets up the team while the others wait (0.03 s of a run of
// 801 x 561 on 15 threads for the storage of the first two teams), and the
// room around the rows is never touched at all.
struct RowStorage {
  std::unique_ptr<float[]> data;
  std::size_t size = 0;
};

struct BandWindow {
  // The rows of each set of copies; the band's own rows are the same in
  // every set.
  std::array<WaveRows, copySets> sets;
  RowStorage storage;
  // True when the band's own rows are in `storage` rather than the fields.
  bool ownRowsPrivate = false;
  // The bands whose rows the copies come from (sources) and the bands that
  // copy rows of this one (readers), as index ranges.
  int sourceLow = 0, sourceHigh = 0, readerLow = 0, readerHigh = 0;

  const WaveRows &own() const { return sets[0]; }
};

// What a band's thread counts as it goes, on a cache line of its own: counts
// of different threads on one line would send the line from core to core at
// every update.
struct alignas(64) BandTally {
  std::uint64_t busy = 0;
  std::int64_t swept = 0;
};

// `storage` made to hold `count` floats on a cache-line boundary with `room`
// floats more at either end; returns the first of the count. Storage that is
// large enough is kept as it is, not cleared: a team is set up every 1024
// steps on one thread while the others wait, and clearing the rows of every
// band took 0.15 s of a 6 s run on 801 x 561. Every row is written before it
// is read: its own rows and the first set of copies around them when its team
// begins, the other copies by the bands they belong to.
float *lineAligned(RowStorage &storage, std::size_t count, std::size_t room) {
  constexpr std::size_t line = 16; // floats
  const std::size_t need = count + 2 * room + line;
  if (storage.size < need) {
    // A quarter more, for the band to grow into at the splits that follow.
    storage.size = need + need / 4;
    storage.data = std::make_unique_for_overwrite<float[]>(storage.size);
  }
  const auto misfit = (reinterpret_cast<std::uintptr_t>(storage.data.get()) / sizeof(float)) % line;
  return storage.data.get() + (line - misfit) % line + room;
}

// Copies n floats (a multiple of 4, both rows on 16-byte boundaries) with
// streaming stores, which do not fetch the lines they write: the band's own
// rows are then never read by another core, so its sweeps never wait for a
// line to come back, and the copies' lines are not pulled out of the
// reader's cache first. Measured about a tenth off a step on six and on
// fifteen threads.
void streamRow(float *to, const float *from, int n) {
  for (int i = 0; i < n; i += 4) {
    _mm_stream_ps(to + i, _mm_load_ps(from + i));
  }
}

// Steps first..last on a team of threads, each sweeping its own bands. A band
// waits only for the bands around it. It advances a block of `blockSteps`
// steps at a time: once the bands it copies from have finished the block
// before, and so written their rows next to its own into its window, it
// sweeps its window for every step of the block; then, once the bands that
// copy from it are done with the set of copies of the block after next, it
// writes its own edge rows there. Only a band itself touches its rows in the
// fields.
// With the absorbing layer a step has two phases, every row but the stresses
// of the band's first and last row and then those two, each reading the rows
// next to the band from the fields themselves: a band begins a phase once its
// neighbours have finished the one before (no private rows, so that every
// memory variable of the layer is advanced once). The work between two steps
// belongs to the bands that own its rows: the band of row 1 loads the surface
// and clears the load after its sweep, and samples the surface for the
// record; the band of row 41 samples Sz(nD, 41) and writes the progress
// records and history rows, in step order, as the samples of both bands come
// in.
struct StepTeam {
  Run &run;
  const SolverPlan &plan;
  int first, last;
  bool print;
  // Band b sweeps rows bandFirst[b]..bandLast[b].
  std::vector<int> bandFirst, bandLast;
  int bands;
  // Phases of a step: 1, or 2 with the absorbing layer.
  int phases;
  int blockSteps;
  int recorderBand = 0;
  // The threads that sweep the bands, the first `threads` of the team.
  int threads = 1;
  WaveRows fields;
  std::vector<BandWindow> windows;
  // By band: the blocks it has finished (with the absorbing layer, the
  // phases), its edge rows written into the windows that copy them.
  std::vector<Signal> done;
  // By band: 1 once it has taken its rows and the copies around them from
  // the fields.
  std::vector<Signal> copied;
  // The last step whose surface sample is in, and the last step whose
  // progress record and history row are out.
  Signal surfaced, recorded;
  // Samples by step modulo `ring`: of the surface, by the band of row 1, and
  // Sz(nD, 41), by the band of row 41. The slot of step n is free once the
  // record of step n + 1 is out.
  int ring;
  std::vector<SurfaceSample> surface;
  std::vector<float> Sz41;
  // By band: the clock ticks its thread spent sweeping and writing for it,
  // and the cost of the rows it swept (its own and those recomputed around
  // it); rowCosts[j] is the cost of rows 1..j.
  std::vector<BandTally> tally;
  std::vector<std::int64_t> rowCosts;
  std::exception_ptr failure;

  // Storage of a team that has finished, for this one to reuse: a team is set
  // up every 1024 steps, and fresh pages for its rows cost their faults, and
  // their return to the system a pause of every core the run is on.
  std::vector<RowStorage> spare;

  StepTeam(Run &r, const SolverPlan &p, std::vector<int> firstRows, std::vector<int> lastRows,
           int from, int to, bool withRecords, std::vector<RowStorage> reusable)
      : run(r), plan(p), first(from), last(to), print(withRecords), bandFirst(std::move(firstRows)),
        bandLast(std::move(lastRows)), bands(static_cast<int>(bandFirst.size())),
        phases(p.pml.cells > 0 ? 2 : 1), blockSteps(phases == 1 ? std::max(1, p.blockSteps) : 1),
        fields(fieldRows(r)), windows(static_cast<std::size_t>(bands)),
        done(static_cast<std::size_t>(bands)), copied(static_cast<std::size_t>(bands)),
        ring(4 * blockSteps * (bands + 4)), surface(static_cast<std::size_t>(ring)),
        Sz41(static_cast<std::size_t>(ring)), tally(static_cast<std::size_t>(bands)),
        rowCosts(cumulativeRowCosts(p, r.nz)), spare(std::move(reusable)) {
    while (recorderBand + 1 < bands && bandLast[recorderBand] < historyRow) {
      ++recorderBand;
    }
    for (int b = 0; b < bands; ++b) {
      prepareWindow(b);
    }
    surfaced.value.store(first - 1, std::memory_order_relaxed);
    recorded.value.store(first - 1, std::memory_order_relaxed);
    // The state before step `first`, which its progress record shows.
    SurfaceSample &before = surface[slot(first - 1)];
    before.Vx = run.Vx(run.nD, 1);
    before.Vz = run.Vz(run.nD, 1);
    Sz41[slot(first - 1)] = run.Sz(run.nD, historyRow);
  }

  std::size_t slot(int n) const { return static_cast<std::size_t>(n % ring); }

  RowStorage spareStorage() {
    RowStorage v;
    if (!spare.empty()) {
      v = std::move(spare.back());
      spare.pop_back();
    }
    return v;
  }

  // The team's storage of rows, once it has finished, for the next team: last
  // band first, so that each band of the next team takes the storage of the
  // band of its own index, which the split by speed seldom makes much smaller.
  // Taken the other way round, the thin bands of the damped rows at the
  // bottom left their storage to the first bands, which then had to allocate
  // theirs anew on the thread that sets up the team.
  std::vector<RowStorage> releaseStorage() {
    std::vector<RowStorage> all;
    for (auto w = windows.rbegin(); w != windows.rend(); ++w) {
      all.push_back(std::move(w->storage));
    }
    return all;
  }

  // Band b's rows that the windows of others copy, into their set of copies
  // `set`.
  void writeRowsAround(int b, int set) {
    const WaveRows &from = windows[b].own();
    const int stride = run.Vx.stride;
    for (int r = windows[b].readerLow; r <= windows[b].readerHigh; ++r) {
      if (r == b) {
        continue;
      }
      const WaveRows &to = windows[r].sets[set];
      const int bottom = to.top + static_cast<int>(to.Vx.size()) - 1;
      for (int j = std::max(bandFirst[b], to.top); j <= std::min(bandLast[b], bottom); ++j) {
        const std::array<float *, 5> copy = to.at(j), own = from.at(j);
        for (int k = 0; k < 5; ++k) {
          streamRow(copy[k], own[k], stride);
        }
      }
    }
    // The streamed stores are weakly ordered: all of them before the signal
    // that the copies are in.
    _mm_sfence();
  }

  // The copies of the rows around band b that its first block sweeps with,
  // as the fields hold them, on the band's own thread: on the thread that sets
  // up the team, while the others waited, they took 0.08 s of a run of 801 x
  // 561 on 15 threads. Every band has returned its rows to the fields by then,
  // and returns them again only once the bands that copy them have done so
  // (`copied`); the bands those rows belong to write this set of copies only
  // once band b has finished its second block.
  void takeRowsAround(int b) {
    const WaveRows &w = windows[b].sets[0];
    const auto bytes = static_cast<std::size_t>(run.Vx.stride) * sizeof(float);
    const int bottom = w.top + static_cast<int>(w.Vx.size()) - 1;
    for (int j = w.top; j <= bottom; ++j) {
      if (j >= bandFirst[b] && j <= bandLast[b]) {
        continue;
      }
      const std::array<float *, 5> copy = w.at(j), field = fields.at(j);
      for (int k = 0; k < 5; ++k) {
        std::memcpy(copy[k], field[k], bytes);
      }
    }
  }

  // Band b's own rows between the fields and its private storage, each
  // field's row whole: the padding of the rows as well.
  void takeOwnRows(int b) { moveOwnRows(b, true); }
  void returnOwnRows(int b) { moveOwnRows(b, false); }
  void moveOwnRows(int b, bool in) {
    if (!windows[b].ownRowsPrivate) {
      return;
    }
    const WaveRows &w = windows[b].own();
    const auto bytes = static_cast<std::size_t>(run.Vx.stride) * sizeof(float);
    for (int j = bandFirst[b]; j <= bandLast[b]; ++j) {
      const std::array<float *, 5> own = w.at(j), field = fields.at(j);
      for (int k = 0; k < 5; ++k) {
        if (in) {
          std::memcpy(own[k], field[k], bytes);
        } else {
          std::memcpy(field[k], own[k], bytes);
        }
      }
    }
  }

  // What every band's `done` reaches once it has finished the team's steps.
  int finalCount() const {
    const int steps = last - first + 1;
    return phases == 1 ? (steps + blockSteps - 1) / blockSteps : 2 * steps;
  }

  int bandOfRow(int j) const {
    int b = 0;
    while (bandLast[b] < j) {
      ++b;
    }
    return b;
  }

  void prepareWindow(int b) {
    BandWindow &w = windows[b];
    const int f = bandFirst[b], l = bandLast[b];
    const int top = phases == 1 ? std::max(1, f - blockSteps) : f;
    const int bottom = phases == 1 ? std::min(run.nz, l + blockSteps) : l;
    w.ownRowsPrivate = phases == 1 && bands > 1;
    const int ownPrivate = w.ownRowsPrivate ? l - f + 1 : 0;
    const int copies = (f - top) + (bottom - l);
    // Rows on cache-line boundaries, with a page of room at either end so
    // that no other band's storage lies next to them.
    constexpr std::size_t room = 1024; // floats
    const auto stride = static_cast<std::size_t>(run.Vx.stride);
    w.storage = spareStorage();
    float *next = lineAligned(
        w.storage, static_cast<std::size_t>(ownPrivate + copySets * copies) * 5 * stride, room);
    for (WaveRows &rows : w.sets) {
      rows = WaveRows{};
      rows.nx = run.nx;
      rows.nz = run.nz;
      rows.top = top;
    }
    // The five rows of the next row of the storage.
    const auto storageRow = [&next, stride] {
      std::array<float *, 5> rows{};
      for (float *&row : rows) {
        row = next;
        next += stride;
      }
      return rows;
    };
    for (int j = top; j <= bottom; ++j) {
      if (j >= f && j <= l) {
        // The band's own rows, the same in every set.
        const std::array<float *, 5> own = w.ownRowsPrivate ? storageRow() : fields.at(j);
        for (WaveRows &rows : w.sets) {
          rows.append(own);
        }
        continue;
      }
      for (WaveRows &rows : w.sets) {
        rows.append(storageRow());
      }
    }
    w.sourceLow = bandOfRow(top);
    w.sourceHigh = bandOfRow(bottom);
    // The readers of band b are the bands whose windows reach into its rows;
    // windows grow with the band index, so they are one range.
    w.readerLow = b;
    while (w.readerLow > 0 && bandLast[w.readerLow - 1] + blockSteps >= f) {
      --w.readerLow;
    }
    w.readerHigh = b;
    while (w.readerHigh + 1 < bands && bandFirst[w.readerHigh + 1] - blockSteps <= l) {
      ++w.readerHigh;
    }
  }
};

// History row of step nt; step 1 clears the table and stores nothing.
void recordHistoryRow(Run &run, int nt, const SurfaceSample &now, float Sz41, float dS) {
  if (nt == 1) {
    run.Hist.clear();
    return;
  }
  // Sign reversal as a subtraction from zero: a zero stress is stored as +0.0.
  run.Hist.store(nt, {static_cast<float>(nt), 0.0f - now.SzD, now.Vx, now.Vz, 0.0f - Sz41, dS});
}

// Progress records and history rows of the steps after the last one out up
// to `upTo`, waiting for the surface samples that have not come in. Runs on
// the thread of the band of row 41, which has sampled those steps itself.
void recordSteps(StepTeam &team, int upTo) {
  for (int nt = team.recorded.value.load(std::memory_order_relaxed) + 1; nt <= upTo; ++nt) {
    waitForSignal(team.surfaced, nt);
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

// Waits until the bands low..high but b have raised `signals` to `target`;
// true when a wait had to sleep.
bool waitForBands(std::vector<Signal> &signals, int low, int high, int b, int target,
                  std::uint64_t spinTicks = defaultSpinTicks) {
  bool slept = false;
  for (int c = low; c <= high; ++c) {
    if (c != b) {
      slept = waitForSignal(signals[c], target, spinTicks) || slept;
    }
  }
  return slept;
}

// The work of band b before its sweep of step nt.
void beginBandStep(StepTeam &team, int b, int nt) {
  Run &run = team.run;
  if (b == 0) {
    // The sample slot this step fills must have been recorded.
    waitForSignal(team.recorded, nt - team.ring + 1);
    float *surface = team.windows[0].own().sz(1);
    placeLoad(surface, run, nt);
    run.SzD(run.nD, 1) = surface[run.nD - 1];
  }
  if (b == team.recorderBand && nt - team.ring + 1 > team.recorded.value.load()) {
    recordSteps(team, nt - team.ring + 1);
  }
}

// The work of band b after its sweep of step nt, on the rows where the band
// keeps them (team.windows), which need not be the fields themselves.
void endBandStep(StepTeam &team, int b, int nt) {
  Run &run = team.run;
  const WaveRows &own = team.windows[b].own();
  const int i = run.nD - 1;
  if (b == 0) {
    team.surface[team.slot(nt)] = {run.SzD(run.nD, 1), own.vx(1)[i], own.vz(1)[i]};
    // The exchange of time levels: the sweep has updated every row in place,
    // and row 1 of Sz, which it never computes, returns to zero.
    std::fill(own.sz(1), own.sz(1) + run.nx, 0.0f);
    raiseSignal(team.surfaced, nt);
  }
  if (b == team.recorderBand) {
    team.Sz41[team.slot(nt)] = own.sz(historyRow)[i];
    // What the band of row 1 has sampled, without waiting for the rest; the
    // last step waits for everything.
    const int sampled = team.surfaced.value.load(std::memory_order_acquire);
    recordSteps(team, nt == team.last ? nt : std::min(nt, sampled));
  }
}

// Steps from..to of band b, a block, on the rows `w` of its window: every
// step sweeps the window one row narrower on each side than the step before,
// down to the band's own rows.
void sweepBlock(StepTeam &team, int b, const WaveRows &w, int from, int to) {
  const int f = team.bandFirst[b], l = team.bandLast[b];
  const int bottom = w.top + static_cast<int>(w.Vx.size()) - 1;
  for (int nt = from; nt <= to; ++nt) {
    beginBandStep(team, b, nt);
    if (w.top == 1 && f > 1) {
      // The copy of the surface row holds the load of the step, like the
      // row itself.
      std::fill(w.sz(1), w.sz(1) + w.nx, 0.0f);
      placeLoad(w.sz(1), team.run, nt);
    }
    const int reach = to - nt;
    const int a = std::max(w.top, f - reach), z = std::min(bottom, l + reach);
    sweepRows(w, team.plan, a, z);
    team.tally[b].swept += team.rowCosts[z] - team.rowCosts[a - 1];
    endBandStep(team, b, nt);
  }
}

// Steps first..last of bands from..to-1 on the calling thread, a block at a
// time: the waits for the rows around every band of the thread come first,
// then the sweeps, each followed by the band's writing of its edge rows.
//
// A wait spins for up to twice the time that the thread's sweeps of the
// block before took: a neighbour that is merely slower arrives within that,
// and one whose thread has no core would not, so the waiting thread then
// sleeps and leaves its core to it. Shorter spins measured slower on a busy
// machine: a wait that sleeps costs its wake-up, some 10 us here. Waits that
// had to sleep anyway say that the threads outnumber the cores: each halves
// the thread's longest spin, which grows back by an eighth with every block
// whose waits all ended while spinning. One a thread, on a line of its own.
struct alignas(64) Spin {
  std::uint64_t ticks = defaultSpinTicks, limit = 20 * defaultSpinTicks;
};

void stepBlocks(StepTeam &team, int from, int to, Spin &spin) {
  constexpr std::uint64_t longestSpin = 20 * defaultSpinTicks;
  for (int b = from; b < to; ++b) {
    team.takeRowsAround(b);
    team.takeOwnRows(b);
    raiseSignal(team.copied[b], 1);
  }
  for (int block = 0, start = team.first; start <= team.last; ++block, start += team.blockSteps) {
    const int end = std::min(team.last, start + team.blockSteps - 1);
    bool slept = false;
    std::uint64_t work = 0;
    for (int b = from; b < to; ++b) {
      const BandWindow &w = team.windows[b];
      slept = waitForBands(team.done, w.sourceLow, w.sourceHigh, b, block, spin.ticks) || slept;
    }
    for (int b = from; b < to; ++b) {
      const BandWindow &w = team.windows[b];
      const std::uint64_t began = clockTicks();
      sweepBlock(team, b, w.sets[block % copySets], start, end);
      std::uint64_t sweeping = clockTicks() - began;
      // The copies of the block after next are the ones the readers swept
      // the block before last with.
      slept =
          waitForBands(team.done, w.readerLow, w.readerHigh, b, block + 2 - copySets, spin.ticks) ||
          slept;
      const std::uint64_t writing = clockTicks();
      team.writeRowsAround(b, (block + 1) % copySets);
      sweeping += clockTicks() - writing;
      team.tally[b].busy += sweeping;
      work += sweeping;
      if (end == team.last) {
        // The bands that copy rows of this one must have taken them from the
        // fields first; in a team of more than one block they have.
        waitForBands(team.copied, w.readerLow, w.readerHigh, b, 1, spin.ticks);
        team.returnOwnRows(b);
      }
      raiseSignal(team.done[b], block + 1);
    }
    spin.limit = slept ? std::max(defaultSpinTicks, spin.limit / 2)
                       : std::min(longestSpin, spin.limit + spin.limit / 8);
    spin.ticks = std::clamp(2 * work, defaultSpinTicks, spin.limit);
  }
}

// The same with the absorbing layer: each phase of a step over all bands of
// the thread before the next phase, since a band's phase waits for the phase
// before of the bands next to it.
void stepPhases(StepTeam &team, int from, int to) {
  for (int nt = team.first; nt <= team.last; ++nt) {
    for (int b = from; b < to; ++b) {
      beginBandStep(team, b, nt);
    }
    for (int phase = 0; phase < 2; ++phase) {
      for (int b = from; b < to; ++b) {
        const int before = 2 * (nt - team.first) + phase;
        waitForBands(team.done, std::max(b - 1, 0), std::min(b + 1, team.bands - 1), b, before);
        if (phase == 0) {
          sweepBandAbsorbing(team.run, team.fields, team.plan, team.bandFirst[b], team.bandLast[b]);
        } else {
          finishBandAbsorbing(team.run, team.fields, team.plan, team.bandFirst[b],
                              team.bandLast[b]);
        }
        raiseSignal(team.done[b], before + 1);
      }
    }
    for (int b = from; b < to; ++b) {
      endBandStep(team, b, nt);
    }
  }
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
  int first, last;
  bool print;
  std::int64_t length;
  int size = 1;
  // The teams of even and odd segments: a team is set up anew two segments
  // later, once every thread has begun the segment between and so left it.
  std::array<std::optional<StepTeam>, 2> teams;
  // Raised to k + 1 once segment k is set up; entered[t] to k + 1 once
  // thread t has taken its bands of segment k (and so left segment k - 1).
  Signal ready;
  std::vector<Signal> entered;
  // By thread: its speed, in cost of rows per tick, its waits' spin, and the
  // time it waited for a core in the last segment it swept.
  std::vector<double> speed;
  std::vector<Spin> spins;
  struct alignas(64) CoreWait {
    std::atomic<long long> ns{0};
  };
  std::vector<CoreWait> coreWaits;
  // How many segments in a row the sweeping threads hardly waited for a
  // core, and when the last segment was set up.
  int calm = 0;
  std::chrono::steady_clock::time_point lastSetUp;
  std::exception_ptr failure;

  Segments(Run &r, const SolverPlan &p, int from, int to, bool withRecords, int threads)
      : run(r), plan(p), first(from), last(to), print(withRecords),
        length(p.rebalanceSteps > 0 && threads > 1 ? p.rebalanceSteps
                                                   : std::int64_t{to} - from + 1),
        entered(static_cast<std::size_t>(threads)), speed(static_cast<std::size_t>(threads), 0.0),
        spins(static_cast<std::size_t>(threads)), coreWaits(static_cast<std::size_t>(threads)) {}

  std::int64_t start(int k) const { return first + k * length; }

  // The first of the bands of thread t when `threads` threads share `bands`;
  // none for the threads beyond.
  static int firstBand(int t, int bands, int threads) {
    return t >= threads ? bands : (t * bands) / threads;
  }

  // What each thread showed in the team just finished.
  void measureSpeeds(const StepTeam &team) {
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

  // On thread 0: segment k's team, after segment k - 1 has finished.
  void setUp(int k) {
    int threads = size;
    if (k > 0) {
      StepTeam &before = *teams[(k - 1) % 2];
      waitForBands(before.done, 0, before.bands - 1, -1, before.finalCount(), spins[0].ticks);
      if (before.failure && !failure) {
        failure = before.failure;
      }
      measureSpeeds(before);
      threads = nextActive(k, before.threads);
    } else {
      lastSetUp = std::chrono::steady_clock::now();
    }
    if (start(k) <= last) {
      const int from = static_cast<int>(start(k));
      const int to = static_cast<int>(std::min<std::int64_t>(last, start(k) + length - 1));
      std::vector<int> f = plan.bandFirst, l = plan.bandLast;
      if (k > 0) {
        // A thread that has not swept yet takes the mean of the speeds
        // shown, and with none shown every thread takes the same share.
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
        splitRowsByShare(plan, run.nz, shares, f, l);
      }
      // Team k - 2 finished before team k - 1 began, and every thread has
      // left it once it has taken its bands of segment k - 1.
      std::vector<RowStorage> spare;
      if (teams[k % 2]) {
        for (int t = 1; t < size; ++t) {
          waitForSignal(entered[t], k);
        }
        spare = teams[k % 2]->releaseStorage();
      }
      teams[k % 2].emplace(run, plan, std::move(f), std::move(l), from, to, print,
                           std::move(spare));
      teams[k % 2]->threads = threads;
    }
    raiseSignal(ready, k + 1);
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
      if (start(k) > last) {
        return;
      }
      StepTeam &team = *teams[k % 2];
      const int from = firstBand(t, team.bands, team.threads);
      const int to = firstBand(t + 1, team.bands, team.threads);
      const int phases = team.phases;
      raiseSignal(entered[t], k + 1);
      idleBefore = from == to;
      if (idleBefore) {
        continue;
      }
      // The time this thread waits for a core while it sweeps the segment.
      const long long waitedBefore = threadCoreWaitNs();
      if (phases == 1) {
        stepBlocks(team, from, to, spins[t]);
      } else {
        stepPhases(team, from, to);
      }
      const long long waited = threadCoreWaitNs();
      if (waited >= 0 && waitedBefore >= 0) {
        coreWaits[t].ns.store(waited - waitedBefore, std::memory_order_relaxed);
      }
    }
  }
};

// Steps first..last; `print` writes the progress records. Nothing may throw
// out of a thread: a failed record is kept in `failure`.
void runSteps(Run &run, const SolverPlan &plan, int first, int last, int threads, bool print,
              std::exception_ptr &failure) {
  if (first > last) {
    return;
  }
  const int bands = static_cast<int>(plan.bandFirst.size());
  Segments segments(run, plan, first, last, print, std::clamp(threads, 1, bands));
  // Each thread sweeps a run of neighbouring bands, the same ones in every
  // step of a segment, so that their rows stay in its core's caches.
  runTeam(std::clamp(threads, 1, bands), [&segments](int t, int size) {
    if (t == 0) {
      segments.size = size;
    }
    segments.work(t);
  });
  run.nt = last;
  failure = segments.failure;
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
  // The work after the steps writes a console record or two for every grid
  // point, laid out on the threads the sweeps had and handed to the OS many
  // records to a write.
  runPostRunReductions(run, threads);
  writeResultFiles(run, threads);
}

} // namespace zapata
