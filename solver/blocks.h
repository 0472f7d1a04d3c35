#pragma once
// The block protocol of the time loop: how the bands of a team of threads
// advance their rows a block of steps at a time, each waiting only for the
// bands next to it (solver/blocks.cpp).
//
// | who              | waits for                         | then                                  |
// |------------------|-----------------------------------|---------------------------------------|
// | band b, begin    | nothing                           | copies its own rows and the first     |
// |                  |                                   | set of copies around them             |
// | band b, block k  | its sources' `done` >= k          | sweeps its window for each step,      |
// |                  |                                   | one row narrower a side a step        |
// | band b, then     | its readers' `done` >= k - 1      | writes its edge rows into their       |
// |                  |                                   | copies (k + 1) mod 3, `done` = k + 1  |
// | band b, last     | its readers' `copied` >= 1        | returns its own rows to the fields    |
// | band of row 1    | row 41's record of step n - ring  | loads, samples, clears the surface    |
// | band of row 41   | row 1's sample of the step        | history row, observer (recorder.h)    |
//
// Why every copy of a row has the same bits as the row itself. A band's
// window holds its own rows and, above and below them, `blockSteps` rows of
// its neighbours. Every update of the scheme reads, of the level before, only
// the rows next to its own (a velocity row reads the stresses of its row and
// of the rows above and below, a stress row the new velocities likewise), and
// every element is computed by the same operations in the same order
// wherever it is computed (the same kernels; a row's memory variables of the
// absorbing layer travel with its fields, so a copy advances its own copies
// of them). So, by induction on the steps of a block: at the start of a block
// every row of the window is, bit for bit, its owner's row at the end of the
// block before (the owner wrote it there, or the fields hold it); a step that
// sweeps rows a..z computes them from rows a-1..z+1 of the level before,
// which are exact, and so rows a..z of the new level are exact; the next step
// sweeps a+1..z-1, which needs only those. After blockSteps steps the band's
// own rows are exact, whatever its neighbours did meanwhile, and rows
// outside a..z are never read again in the block. A row is advanced in every
// window that holds it, once per step in each, and only its owner's result
// goes back to the fields; the copies are dropped.
//
// The rigid footing keeps no state of its own: its velocity is Vz of row 1
// on the strip, and its update reads only what row 1's Vz update reads (the
// old Vz, Sxz and Sz of row 1 and the old Sz of row 2), in a fixed order. It
// is part of row 1's velocity update, so it advances exactly once per step in
// every window that holds row 1, and the private velocity row a sweep from
// row 2 computes above itself takes it too; the argument above holds as it
// stands, and no row needs keeping out of the copies. The reaction is formed
// once, by the recorder, from the samples of consecutive steps.

#include "model/run.h"
#include "model/steps.h"
#include "solver/kernels.h"
#include "solver/recorder.h"
#include "threads/team.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace zapata {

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

// A band's storage of rows, made for its team by the thread that sets the
// team up.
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

// A team's bands for one segment of steps (the protocol above).
struct StepTeam {
  Run &run;
  const SolverPlan &plan;
  int first, last;
  // Band b sweeps rows bandFirst[b]..bandLast[b].
  std::vector<int> bandFirst, bandLast;
  int bands;
  int blockSteps;
  int recorderBand = 0;
  // The threads that sweep the bands, the first `threads` of the team.
  int threads = 1;
  WaveRows fields;
  std::vector<BandWindow> windows;
  // By band: the blocks it has finished, its edge rows written into the
  // windows that copy them.
  std::vector<Signal> done;
  // By band: 1 once it has taken its rows and the copies around them from
  // the fields.
  std::vector<Signal> copied;
  // The samples of the bands of row 1 and row 41, put together in step order.
  Recorder recorder;
  // By band: the clock ticks its thread spent sweeping and writing for it,
  // and the cost of the rows it swept (its own and those recomputed around
  // it); rowCosts[j] is the cost of rows 1..j.
  std::vector<BandTally> tally;
  std::vector<std::int64_t> rowCosts;

  // Bands firstRows[b]..lastRows[b] for steps from..to, each step handed to
  // `observer` when it is set.
  StepTeam(Run &r, const SolverPlan &p, std::vector<int> firstRows, std::vector<int> lastRows,
           int from, int to, StepObserver *observer);

  // The memory variables of row j, with the absorbing layer, from one set of
  // rows to another: they go with the row's fields wherever those go.
  static void copyLayerRow(const WaveRows &to, const WaveRows &from, int j);

  // Band b's rows that the windows of others copy, into their set of copies
  // `set`.
  void writeRowsAround(int b, int set);

  // The copies of the rows around band b that its first block sweeps with,
  // as the fields hold them, on the band's own thread: on the thread that sets
  // up the team, while the others waited, they took 0.08 s of a run of 801 x
  // 561 on 15 threads. Every band has returned its rows to the fields by then,
  // and returns them again only once the bands that copy them have done so
  // (`copied`); the bands those rows belong to write this set of copies only
  // once band b has finished its second block.
  void takeRowsAround(int b);

  // Band b's own rows between the fields and its private storage, each
  // field's row whole: the padding of the rows as well.
  void takeOwnRows(int b) { moveOwnRows(b, true); }
  void returnOwnRows(int b) { moveOwnRows(b, false); }
  void moveOwnRows(int b, bool in);

  // What every band's `done` reaches once it has finished the team's steps.
  int finalCount() const;

  int bandOfRow(int j) const;

  void prepareWindow(int b);
};

// The most one team's storage takes, in bytes, for `bands` bands of a grid
// of nx x nz whose field rows are `stride` floats, with blocks of up to
// `blockSteps` steps, an absorbing layer of `layerCells` cells (0: none) and
// `soilRows` rows of the soil's memory variables a grid row (0: none),
// whatever the split of the rows among the bands: the bands' own rows and
// the three sets of copies around them, as prepareWindow makes them, and the
// team's counts and recorder ring.
std::int64_t teamStorageBound(int nx, int nz, int stride, int bands, int blockSteps, int layerCells,
                              int soilRows = 0);

// Waits until the bands low..high but b have raised `signals` to `target`;
// true when a wait had to sleep.
bool waitForBands(std::vector<Signal> &signals, int low, int high, int b, int target,
                  std::uint64_t spinTicks = defaultSpinTicks);

// The steps of bands from..to-1 of a team on the calling thread, a block at a
// time: the waits for the rows around every band of the thread come first,
// then the sweeps, each followed by the band's writing of its edge rows.
//
// A wait spins for up to about 230 us and then sleeps, leaving its core to
// the neighbour it waits for where that one has none. A wait that sleeps
// costs its wake-up and the neighbour a wake call (waits that slept lasted 50
// to 100 us on the development machine, a virtual one), and makes the next
// band late in turn: spins bounded by twice the block's sweeps (under 40 us
// on 201 x 141 with six threads) sent runs into chains of sleeps that doubled
// their time (bench/README.md). Waits that had to sleep anyway say that the threads
// outnumber the cores: each halves the thread's spin, down to about 10 us,
// which grows back by an eighth with every block whose waits all ended while
// spinning. One a thread, on a line of its own.
inline constexpr std::uint64_t longestSpinTicks = 20 * defaultSpinTicks;
struct alignas(64) Spin {
  std::uint64_t ticks = longestSpinTicks;
};

void stepBlocks(StepTeam &team, int from, int to, Spin &spin, SweepScratch &scratch);

} // namespace zapata
