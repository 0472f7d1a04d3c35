#include "solver/blocks.h"

#include "solver/bands.h"
#include "solver/load.h"

#include <algorithm>
#include <cstring>
#include <immintrin.h>
#include <utility>

namespace zapata {

namespace {

// A cache line, in floats, and the room a band's storage keeps at either end
// so that no other band's storage lies next to its rows (a page).
constexpr std::size_t lineFloats = 16;
constexpr std::size_t windowRoomFloats = 1024;

// `storage` made to hold `count` floats on a cache-line boundary with `room`
// floats more at either end, zeroed; returns the first of the count.
float *lineAligned(RowStorage &storage, std::size_t count, std::size_t room) {
  constexpr std::size_t line = lineFloats;
  storage.size = count + 2 * room + line;
  storage.data = std::make_unique<float[]>(storage.size);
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

} // namespace

// A team steps first..last, each thread sweeping its own bands. A band
// waits only for the bands around it. It advances a block of `blockSteps`
// steps at a time: once the bands it copies from have finished the block
// before, and so written their rows next to its own into its window, it
// sweeps its window for every step of the block; then, once the bands that
// copy from it are done with the set of copies of the block after next, it
// writes its own edge rows there. Only a band itself touches its rows in the
// fields. With the absorbing layer the memory variables of a row travel with
// its fields. The work between two steps
// belongs to the bands that own its rows: the band of row 1 loads the surface
// and clears the load after its sweep, and samples the surface for the
// record; the band of row 41 samples Sz(nD, 41) and writes the progress
// records and history rows, in step order, as the samples of both bands come
// in.
StepTeam::StepTeam(Run &r, const SolverPlan &p, std::vector<int> firstRows,
                   std::vector<int> lastRows, int from, int to, StepObserver *observer)
    : run(r), plan(p), first(from), last(to), bandFirst(std::move(firstRows)),
      bandLast(std::move(lastRows)), bands(static_cast<int>(bandFirst.size())),
      blockSteps(std::max(1, p.blockSteps)), fields(fieldRows(r, r, p)),
      windows(static_cast<std::size_t>(bands)), done(static_cast<std::size_t>(bands)),
      copied(static_cast<std::size_t>(bands)),
      recorder(r, r, r, r, r, from, to, 4 * blockSteps * (bands + 4), observer),
      tally(static_cast<std::size_t>(bands)), rowCosts(cumulativeRowCosts(p, r.nz)) {
  while (recorderBand + 1 < bands && bandLast[recorderBand] < historyRow) {
    ++recorderBand;
  }
  for (int b = 0; b < bands; ++b) {
    prepareWindow(b);
  }
}

void StepTeam::copyLayerRow(const WaveRows &to, const WaveRows &from, int j) {
  for (int k = 0; k < 8; ++k) {
    const int n = from.layerLength(j, k);
    if (n > 0) {
      std::memcpy(to.psi(j)[k], from.psi(j)[k], static_cast<std::size_t>(n) * sizeof(float));
    }
  }
  if (from.memoryStride > 0) {
    std::memcpy(to.mem(j), from.mem(j), from.memoryFloats() * sizeof(float));
  }
}

void StepTeam::writeRowsAround(int b, int set) {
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
      copyLayerRow(to, from, j);
    }
  }
  // The streamed stores are weakly ordered: all of them before the signal
  // that the copies are in.
  _mm_sfence();
}

void StepTeam::takeRowsAround(int b) {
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
    copyLayerRow(w, fields, j);
  }
}

void StepTeam::moveOwnRows(int b, bool in) {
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
    if (in) {
      copyLayerRow(w, fields, j);
    } else {
      copyLayerRow(fields, w, j);
    }
  }
}

std::int64_t teamStorageBound(int nx, int nz, int stride, int bands, int blockSteps, int layerCells,
                              int soilRows) {
  constexpr auto line = static_cast<std::int64_t>(lineFloats);
  constexpr auto room = static_cast<std::int64_t>(windowRoomFloats);
  const auto lines = [](std::int64_t n) { return (n + line - 1) / line * line; };
  const std::int64_t B = std::max(bands, 1), s = std::max(blockSteps, 1);
  // Rows held: every row once as its band's own (in the fields for a band
  // alone), and up to blockSteps rows on either inner side of each band three
  // times over; of those, the bottom layer's at most 3 N copies beyond its N.
  const std::int64_t copies = 3 * 2 * s * (B - 1);
  const std::int64_t rows = (B > 1 ? nz : 0) + copies;
  std::int64_t floats = rows * (5 + soilRows) * static_cast<std::int64_t>(stride);
  if (layerCells > 0) {
    const std::int64_t N = layerCells;
    floats +=
        rows * 4 * lines(2 * N) + ((B > 1 ? N : 0) + std::min(copies, 3 * 2 * N)) * 4 * lines(nx);
  }
  floats += B * (2 * room + line);
  // The windows, signals, tallies and row costs, and the recorder's ring of
  // 4 blockSteps (bands + 4) samples: a page a band is more than they take.
  const std::int64_t counts = B * 4096 + (nz + 1) * 8 + 4 * s * (B + 4) * 64;
  return floats * 4 + counts;
}

int StepTeam::finalCount() const {
  const int steps = last - first + 1;
  return (steps + blockSteps - 1) / blockSteps;
}

int StepTeam::bandOfRow(int j) const {
  int b = 0;
  while (bandLast[b] < j) {
    ++b;
  }
  return b;
}

void StepTeam::prepareWindow(int b) {
  BandWindow &w = windows[b];
  const int f = bandFirst[b], l = bandLast[b];
  const int top = std::max(1, f - blockSteps);
  const int bottom = std::min(run.nz, l + blockSteps);
  w.ownRowsPrivate = bands > 1;
  // Rows on cache-line boundaries, with a page of room at either end so
  // that no other band's storage lies next to them; each row's memory
  // variables of the layer after its fields, on a line of their own.
  constexpr std::size_t room = windowRoomFloats;
  constexpr std::size_t line = lineFloats;
  const auto stride = static_cast<std::size_t>(run.Vx.stride);
  const auto lines = [](std::size_t n) { return (n + line - 1) / line * line; };
  const auto rowFloats = [&](int j) {
    std::size_t n = 5 * stride + fields.memoryFloats();
    for (int k = 0; k < 8; ++k) {
      n += lines(static_cast<std::size_t>(fields.layerLength(j, k)));
    }
    return n;
  };
  std::size_t count = 0;
  for (int j = top; j <= bottom; ++j) {
    const bool own = j >= f && j <= l;
    count += own ? (w.ownRowsPrivate ? rowFloats(j) : 0) : copySets * rowFloats(j);
  }
  float *next = lineAligned(w.storage, count, room);
  for (WaveRows &rows : w.sets) {
    rows = WaveRows{};
    rows.nx = run.nx;
    rows.nz = run.nz;
    rows.top = top;
    rows.layerCells = fields.layerCells;
    rows.memoryStride = fields.memoryStride;
  }
  // The five rows of the next row of the storage, and its memory variables.
  struct StorageRow {
    std::array<float *, 5> fields;
    std::array<float *, 8> layer;
    float *soil;
  };
  const auto storageRow = [&](int j) {
    StorageRow rows{};
    for (float *&row : rows.fields) {
      row = next;
      next += stride;
    }
    for (int k = 0; k < 8; ++k) {
      const auto n = static_cast<std::size_t>(fields.layerLength(j, k));
      if (n > 0) {
        rows.layer[k] = next;
        next += lines(n);
      }
    }
    if (fields.memoryStride > 0) {
      rows.soil = next;
      next += fields.memoryFloats();
    }
    return rows;
  };
  for (int j = top; j <= bottom; ++j) {
    if (j >= f && j <= l) {
      // The band's own rows, the same in every set.
      const StorageRow own =
          w.ownRowsPrivate
              ? storageRow(j)
              : StorageRow{fields.at(j),
                           fields.layer.empty() ? std::array<float *, 8>{} : fields.layer[j - 1],
                           fields.memory.empty() ? nullptr : fields.memory[j - 1]};
      for (WaveRows &rows : w.sets) {
        rows.append(own.fields, own.layer, own.soil);
      }
      continue;
    }
    for (WaveRows &rows : w.sets) {
      const StorageRow copy = storageRow(j);
      rows.append(copy.fields, copy.layer, copy.soil);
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

// Waits until the bands low..high but b have raised `signals` to `target`;
// true when a wait had to sleep.
bool waitForBands(std::vector<Signal> &signals, int low, int high, int b, int target,
                  std::uint64_t spinTicks) {
  bool slept = false;
  for (int c = low; c <= high; ++c) {
    if (c != b) {
      slept = waitForSignal(signals[c], target, spinTicks) || slept;
    }
  }
  return slept;
}

namespace {

// The work of band b before its sweep of step nt.
void beginBandStep(StepTeam &team, int b, int nt) {
  Run &run = team.run;
  if (b == 0) {
    team.recorder.awaitSlot(nt);
    float *surface = team.windows[0].own().sz(1);
    placeLoad(surface, run, run, run, nt);
    // The load of the step, which the progress record and the history show
    // whatever part of it the block takes.
    run.SzD(run.nD, 1) = surface[run.nD - 1];
    placeFootingLoad(surface, team.plan.rigid, run, run, run, nt);
  }
  if (b == team.recorderBand) {
    team.recorder.catchUp(nt);
  }
}

// The work of band b after its sweep of step nt, on the rows where the band
// keeps them (team.windows), which need not be the fields themselves.
void endBandStep(StepTeam &team, int b, int nt) {
  Run &run = team.run;
  const WaveRows &own = team.windows[b].own();
  const int i = run.nD - 1;
  if (b == 0) {
    SurfaceSample sample;
    sample.SzD = run.SzD(run.nD, 1);
    sample.Vx = own.vx(1)[i];
    sample.Vz = own.vz(1)[i];
    const RigidFooting &footing = team.plan.rigid;
    if (footing.on) {
      sample.block = blockVelocities(footing, own.vx(1), own.vz(1), own.sx(1));
      sample.oscillating = own.sz(1)[footing.spare];
      sample.strip = own.sz(1)[footing.first];
    }
    // The exchange of time levels: the sweep has updated every row in place,
    // and row 1 of Sz, which it never computes, returns to zero.
    std::fill(own.sz(1), own.sz(1) + run.nx, 0.0f);
    team.recorder.surfaceDone(nt, sample);
  }
  if (b == team.recorderBand) {
    team.recorder.historyRowDone(nt, own.sz(historyRow)[i]);
  }
}

// Steps from..to of band b, a block, on the rows `w` of its window: every
// step sweeps the window one row narrower on each side than the step before,
// down to the band's own rows.
void sweepBlock(StepTeam &team, int b, const WaveRows &w, int from, int to, SweepScratch &scratch) {
  const int f = team.bandFirst[b], l = team.bandLast[b];
  const int bottom = w.top + static_cast<int>(w.Vx.size()) - 1;
  for (int nt = from; nt <= to; ++nt) {
    beginBandStep(team, b, nt);
    if (w.top == 1 && f > 1) {
      // The copy of the surface row holds the load of the step, like the
      // row itself. Its Sz comes in as the row was after the block before
      // (or as the fields hold it), so that only the later steps of the
      // block clear it, as the band of row 1 does after each step.
      if (nt > from) {
        std::fill(w.sz(1), w.sz(1) + w.nx, 0.0f);
      }
      placeLoad(w.sz(1), team.run, team.run, team.run, nt);
      placeFootingLoad(w.sz(1), team.plan.rigid, team.run, team.run, team.run, nt);
    }
    const int reach = to - nt;
    const int a = std::max(w.top, f - reach), z = std::min(bottom, l + reach);
    sweepRows(w, team.plan, a, z, scratch);
    team.tally[b].swept += team.rowCosts[z] - team.rowCosts[a - 1];
    endBandStep(team, b, nt);
  }
}

} // namespace

void stepBlocks(StepTeam &team, int from, int to, Spin &spin, SweepScratch &scratch) {
  for (int b = from; b < to; ++b) {
    team.takeRowsAround(b);
    team.takeOwnRows(b);
    raiseSignal(team.copied[b], 1);
  }
  for (int block = 0, start = team.first; start <= team.last; ++block, start += team.blockSteps) {
    const int end = std::min(team.last, start + team.blockSteps - 1);
    bool slept = false;
    for (int b = from; b < to; ++b) {
      const BandWindow &w = team.windows[b];
      slept = waitForBands(team.done, w.sourceLow, w.sourceHigh, b, block, spin.ticks) || slept;
    }
    for (int b = from; b < to; ++b) {
      const BandWindow &w = team.windows[b];
      const std::uint64_t began = clockTicks();
      sweepBlock(team, b, w.sets[block % copySets], start, end, scratch);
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
      if (end == team.last) {
        // The bands that copy rows of this one must have taken them from the
        // fields first; in a team of more than one block they have.
        waitForBands(team.copied, w.readerLow, w.readerHigh, b, 1, spin.ticks);
        team.returnOwnRows(b);
      }
      raiseSignal(team.done[b], block + 1);
    }
    spin.ticks = slept ? std::max(defaultSpinTicks, spin.ticks / 2)
                       : std::min(longestSpinTicks, spin.ticks + spin.ticks / 8);
  }
}

} // namespace zapata
