// The solver: load value, first-step predictions of the updates, damping
// factors and bands, history rules, and the product step against the
// straightforward reference step, bit for bit. The product updates the wave
// fields in place: after a step Vx, Vz, Sx, Sz, Sxz hold its new level (with
// the load in row 1 of Sz until the exchange), and copyToNewLevel puts that
// level into VxN..SxzN for the work after the run.

#include "driver/setup.h"
#include "model/fpenv.h"
#include "model/run.h"
#include "solver/bands.h"
#include "solver/kernels.h"
#include "solver/load.h"
#include "solver/timeloop.h"
#include "tests/band_plan.h"
#include "tests/reference_solver.h"
#include "threads/cpus.h"
#include "threads/teamsize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace zapata {
namespace {

using testing_support::planWithBands;

// A hand-built run: two strata (rows below `interfaceRow` in stratum 2), the
// strip of 2 * nB columns left of and at the centre column, every field of the
// solver created and zeroed.
struct GridCase {
  int nx, nz, nD, nB;
  float dx, dz;
  int interfaceRow;
  float Q0, Qe, fr;
};

void fillRow(Run &run, int j, float ro, float E, float v) {
  const float lambda = (E * v) / (((1.0f - v) - v) * (v + 1.0f));
  const float mu = E / ((v + 1.0f) * 2.0f);
  fillStratum(run, j, ro, lambda, mu, v, E);
}

void buildRun(Run &run, const GridCase &g) {
  run.nx = g.nx;
  run.nz = g.nz;
  run.nD = g.nD;
  run.nB = g.nB;
  run.dx = g.dx;
  run.dz = g.dz;
  run.Q0 = g.Q0;
  run.Qe = g.Qe;
  run.fr = g.fr;
  for (Field *f : {&run.Vx, &run.VxN, &run.Vz, &run.VzN, &run.Sx, &run.SxN, &run.Sz, &run.SzN,
                   &run.Sxz, &run.SxzN, &run.SzD, &run.ro, &run.lambda, &run.mu, &run.v, &run.E}) {
    createField(*f, g.nx, g.nz);
  }
  // Every row of the history, so that each step can be compared.
  createHistory(run.Hist, run.ntTotal, 1);
  for (int j = 1; j <= g.nz; ++j) {
    if (j < g.interfaceRow) {
      fillRow(run, j, 2000.0f, 2.0e9f, 0.3f);
    } else {
      fillRow(run, j, 2200.0f, 4.0e9f, 0.25f);
    }
  }
}

int countNonZero(const Field &f) {
  int n = 0;
  for (std::ptrdiff_t k = 0; k < f.size(); ++k) {
    n += f.data()[k] != 0.0f ? 1 : 0;
  }
  return n;
}

// A field the run does not use (the damped soil's memory without damping)
// is empty, and memcmp must not be given its null data even for 0 bytes.
bool sameBits(const Field &a, const Field &b) {
  return a.size() == b.size() &&
         (a.size() == 0 ||
          std::memcmp(a.data(), b.data(), static_cast<std::size_t>(a.size()) * sizeof(float)) == 0);
}

// Every field the solver writes or reads, by name, for the messages.
struct NamedField {
  const char *name;
  Field Run::*field;
};
constexpr NamedField solverFields[] = {{"Vx", &Run::Vx},     {"VxN", &Run::VxN}, {"Vz", &Run::Vz},
                                       {"VzN", &Run::VzN},   {"Sx", &Run::Sx},   {"SxN", &Run::SxN},
                                       {"Sz", &Run::Sz},     {"SzN", &Run::SzN}, {"Sxz", &Run::Sxz},
                                       {"SxzN", &Run::SxzN}, {"SzD", &Run::SzD}};
constexpr NamedField oldLevelFields[] = {{"Vx", &Run::Vx}, {"Vz", &Run::Vz},   {"Sx", &Run::Sx},
                                         {"Sz", &Run::Sz}, {"Sxz", &Run::Sxz}, {"SzD", &Run::SzD}};
// A wave field of the product, updated in place, and the reference field that
// holds the same level after a step.
struct InPlacePair {
  const char *name;
  Field Run::*product;
  Field Run::*reference;
};
constexpr InPlacePair newLevelPairs[] = {
    {"Vx", &Run::Vx, &Run::VxN}, {"Vz", &Run::Vz, &Run::VzN},    {"Sx", &Run::Sx, &Run::SxN},
    {"Sz", &Run::Sz, &Run::SzN}, {"Sxz", &Run::Sxz, &Run::SxzN}, {"SzD", &Run::SzD, &Run::SzD}};

// Every test steps under the run's floating-point environment (flush-to-zero).
class Solver : public testing::Test {
protected:
  void SetUp() override { setFloatingPointEnvironment(); }
};

// ---- Load value ----

TEST_F(Solver, LoadRampIsLinearFromZeroToMinusQ0) {
  // Q0 = 30000 makes every ramp value an exact integer.
  EXPECT_EQ(loadValue(1, 30000.0f, 1000.0f, 1.0f), -1.0f);
  EXPECT_EQ(loadValue(2, 30000.0f, 1000.0f, 1.0f), -2.0f);
  EXPECT_EQ(loadValue(2, 7.0f, 0.0f, 1.0f), 2.0f * loadValue(1, 7.0f, 0.0f, 1.0f));
  EXPECT_EQ(loadValue(30000, 30000.0f, 1000.0f, 1.0f), -30000.0f);
  EXPECT_EQ(loadValue(30000, 123.5f, 1000.0f, 1.0f), -123.5f);
}

TEST_F(Solver, LoadAfterRampAddsHalfAmplitudeThenFull) {
  struct Case {
    int n;
    double amplitudeShare; // fe / fr
  };
  const float Q0 = 30000.0f, Qe = 1000.0f, fr = 3.0f;
  for (const Case c :
       {Case{30001, 30001.0 / 60000.0}, Case{45000, 0.75}, Case{60001, 1.0}, Case{100001, 1.0}}) {
    const double expected =
        -(Qe * c.amplitudeShare * std::cos(2.0 * M_PI * 1.0e-5 * c.n * fr) + Q0);
    EXPECT_NEAR(loadValue(c.n, Q0, Qe, fr), expected, 0.02) << "step " << c.n;
  }
}

TEST_F(Solver, AmplitudeIsExactlyQeBeyondStep60000) {
  // A power-of-two Qe makes A * c exact: q = -(Qe * cos(phase)) bit for bit.
  const float fr = 7.5f;
  for (int n : {60001, 77777, 100001}) {
    const float c = std::cos((static_cast<float>(n) * 6.2831852e-5f) * fr);
    EXPECT_EQ(loadValue(n, 0.0f, 1024.0f, fr), -(1024.0f * c)) << "step " << n;
  }
}

// ---- First step ----

const GridCase firstStepGrid{81, 57, 40, 5, 0.1f, 0.1f, 1000, 3.0e6f, 0.0f, 10.0f};

TEST_F(Solver, FirstStepLoadsTheStripAndDrivesOnlyItsSurfaceVelocity) {
  zapata::Run run;
  buildRun(run, firstStepGrid);
  const SolverPlan plan = prepareSolver(run, 1);
  advanceSteps(run, plan, 1, 1, 1);

  const float q1 = 3.0e6f / (0.0f - 30000.0f);
  const float az = (dt / 2000.0f) / 0.1f;
  EXPECT_EQ(run.SzD(40, 1), q1);
  copyToNewLevel(run);
  // The exchange has cleared the load from the surface row, and only the
  // strip of 2 nB = 10 columns left of and at the centre has moved.
  for (int i = 1; i <= 81; ++i) {
    EXPECT_EQ(run.SzN(i, 1), 0.0f) << "column " << i;
  }
  EXPECT_EQ(countNonZero(run.VxN), 0);
  EXPECT_EQ(countNonZero(run.VzN), 10);
  for (int i = 35; i <= 44; ++i) {
    EXPECT_EQ(run.VzN(i, 1), az * (0.0f - q1)) << "column " << i;
  }

  // Stresses: SxN and SzN in row 2 under the strip, SxzN at the two strip
  // edges in row 1; the surface SxN stays zero (no horizontal velocity).
  EXPECT_EQ(countNonZero(run.SxN), 10);
  EXPECT_EQ(countNonZero(run.SzN), 10);
  EXPECT_EQ(countNonZero(run.SxzN), 2);
  const float lambda = run.lambda(1, 2), mu = run.mu(1, 2);
  const float kz = ((mu * 2.0f + lambda) * dt) / 0.1f;
  for (int i = 35; i <= 44; ++i) {
    EXPECT_NE(run.SxN(i, 2), 0.0f);
    EXPECT_EQ(run.SzN(i, 2), kz * (0.0f - run.VzN(i, 1))) << "column " << i;
    EXPECT_EQ(run.SxN(i, 1), 0.0f);
  }
  EXPECT_NE(run.SxzN(35, 1), 0.0f);
  EXPECT_NE(run.SxzN(45, 1), 0.0f);
  // Step 1 clears the history and stores no row.
  EXPECT_EQ(countNonZero(run.Hist.rows), 0);
}

TEST_F(Solver, SurfaceRowOfSzNAndTheUnwrittenEdgesStayZero) {
  zapata::Run run;
  buildRun(run, {61, 50, 30, 3, 0.05f, 0.04f, 12, 1.0e7f, 5.0e6f, 25.0f});
  const SolverPlan plan = prepareSolver(run, 3);
  advanceSteps(run, plan, 1, 201, 3);
  copyToNewLevel(run);
  const int nx = run.nx, nz = run.nz;
  ASSERT_NE(countNonZero(run.VxN), 0);
  for (int i = 1; i <= nx; ++i) {
    EXPECT_EQ(run.SzN(i, 1), 0.0f) << i;
    EXPECT_EQ(run.SxzN(i, nz), 0.0f) << i;
    EXPECT_EQ(run.VzN(i, nz), 0.0f) << i;
  }
  EXPECT_EQ(run.VxN(nx, 1), 0.0f);
  EXPECT_NE(run.VxN(nx, 2), 0.0f);
  for (int j = 1; j <= nz; ++j) {
    EXPECT_EQ(run.SxN(nx, j), 0.0f) << j;
    EXPECT_EQ(run.SzN(nx, j), 0.0f) << j;
    EXPECT_EQ(run.SxzN(1, j), 0.0f) << j;
    EXPECT_EQ(run.VxN(1, j), 0.0f) << j;
    EXPECT_EQ(run.VzN(nx, j), 0.0f) << j;
  }
}

// ---- Damping ----

TEST_F(Solver, DampingFactorsHaveTheirTellingValues) {
  const auto G = dampingFactors();
  EXPECT_EQ(G[0], 1.0f);
  EXPECT_NEAR(G[1], 0.9926302f, 6e-8);
  EXPECT_NEAR(G[12], 0.3446649f, 3e-8);
  EXPECT_NEAR(G[24], 0.01411199f, 5e-9);
  // G(25) is where c = 0.007397101 and c = 0.0073971 part: seven units apart.
  EXPECT_NEAR(G[25], 0.009821435f, 2e-9);
  for (int m = 1; m < dampingWidth; ++m) {
    EXPECT_LT(G[m], G[m - 1]) << m;
    EXPECT_EQ(G[m], reference::dampingFactor(m)) << m;
  }
}

struct DampedGrid {
  zapata::Run run;
  SolverPlan plan;
  DampedGrid(int nx, int nz, float value) {
    buildRun(run, {nx, nz, nx / 2, 0, 0.1f, 0.1f, 1000, 0.0f, 0.0f, 1.0f});
    plan = prepareSolver(run, 1);
    for (std::ptrdiff_t k = 0; k < run.Vx.size(); ++k) {
      run.Vx.data()[k] = value;
      run.Vz.data()[k] = value;
    }
    applyBoundaryDamping(run, run, plan);
  }
};

TEST_F(Solver, DampingBandsOfAn81By57Grid) {
  DampedGrid d(81, 57, 1.0f);
  const zapata::Run &run = d.run;
  const auto &G = d.plan.G;
  struct Cell {
    int i, j;
    float expected;
  };
  std::vector<Cell> cells;
  for (int j = 1; j <= 31; ++j) {
    cells.push_back({25, j, 1.0f});
    cells.push_back({56, j, 1.0f});
    cells.push_back({1, j, G[24]});
    cells.push_back({81, j, G[25]});
    for (int i = 26; i <= 55; ++i) {
      cells.push_back({i, j, 1.0f});
    }
  }
  for (int i = 26; i <= 55; ++i) {
    cells.push_back({i, 57, G[25]});
    cells.push_back({i, 32, 1.0f});
  }
  cells.push_back({1, 57, G[24] * G[25]});
  cells.push_back({81, 57, G[25] * G[25]});
  cells.push_back({24, 40, G[1] * G[8]});
  for (const Cell &c : cells) {
    EXPECT_EQ(run.Vx(c.i, c.j), c.expected) << "Vx(" << c.i << "," << c.j << ")";
    EXPECT_EQ(run.Vz(c.i, c.j), c.expected) << "Vz(" << c.i << "," << c.j << ")";
  }
  EXPECT_NEAR(run.Vx(1, 57), 0.0001386f, 5e-8);
  EXPECT_NEAR(run.Vx(81, 57), 0.00009646f, 5e-9);
  // Nothing else is touched: no stress field.
  EXPECT_EQ(countNonZero(run.Sx) + countNonZero(run.Sz) + countNonZero(run.Sxz), 0);
}

TEST_F(Solver, DampingKeepsSignsAndOrdersSharedColumnsLeftThenRight) {
  // nx = 40: columns 15..25 lie in both side bands.
  DampedGrid d(40, 45, -1.0f);
  const auto &G = d.plan.G;
  EXPECT_EQ(d.run.Vx(20, 1), -1.0f * G[5] * G[5]);
  EXPECT_EQ(d.run.Vz(15, 10), -1.0f * G[10] * G[0]);
  EXPECT_EQ(d.run.Vx(1, 45), -1.0f * G[24] * G[25]);
  EXPECT_EQ(d.run.Vx(40, 45), -1.0f * G[25] * G[25]);
  DampedGrid zero(40, 45, 0.0f);
  EXPECT_EQ(countNonZero(zero.run.Vx), 0);
  EXPECT_FALSE(std::signbit(zero.run.Vx(1, 1)));
}

// ---- History ----

TEST_F(Solver, HistoryRowsFollowTheirRules) {
  zapata::Run run;
  buildRun(run, {61, 50, 30, 3, 0.05f, 0.04f, 12, 1.0e7f, 5.0e6f, 25.0f});
  const SolverPlan plan = prepareSolver(run, 1);
  // Leave stale values in Hist: step 1 clears them.
  run.Hist(1, 1) = 9.0f;
  run.Hist(500, 3) = 9.0f;
  const int steps = 300;
  advanceSteps(run, plan, 1, steps, 1);
  for (int c = 1; c <= 6; ++c) {
    EXPECT_EQ(run.Hist(1, c), 0.0f);
    EXPECT_FALSE(std::signbit(run.Hist(1, c)));
  }
  EXPECT_EQ(run.Hist(500, 3), 0.0f);
  EXPECT_EQ(run.Hist(2, 1), 2.0f);
  bool reached41 = false;
  for (int n = 2; n <= steps; ++n) {
    EXPECT_EQ(run.Hist(n, 1), static_cast<float>(n));
    EXPECT_EQ(run.Hist(n, 2), 0.0f - loadValue(n, run.Q0, run.Qe, run.fr)) << n;
    // Column 6 comes from the SzN(nD, 41) of the step before, with its sign.
    const float previous = n == 2 ? 0.0f : 0.0f - run.Hist(n - 1, 5);
    EXPECT_EQ(run.Hist(n, 6), settlementIncrement(run, run, run, previous)) << n;
    if (run.Hist(n, 5) == 0.0f) {
      EXPECT_FALSE(std::signbit(run.Hist(n, 5))) << n;
    } else if (n < steps) {
      reached41 = true;
      EXPECT_NE(std::signbit(run.Hist(n, 5)), std::signbit(run.Hist(n + 1, 6))) << n;
    }
  }
  EXPECT_TRUE(reached41) << "the wave never reached row 41: the lag is untested";
  // Columns 3 and 4 are the damped velocities of the last step stored.
  EXPECT_EQ(run.Hist(steps, 3), run.Vx(run.nD, 1));
  EXPECT_EQ(run.Hist(steps, 4), run.Vz(run.nD, 1));
}

// ---- Product step against the reference step ----

// The steps run: the ramp from step 1, then across step 60000 where the
// oscillating force reaches its full amplitude.
std::vector<int> identitySteps() {
  std::vector<int> steps;
  for (int n = 1; n <= 150; ++n) {
    steps.push_back(n);
  }
  for (int n = 59901; n <= 60050; ++n) {
    steps.push_back(n);
  }
  return steps;
}

struct IdentityCase {
  const char *name;
  GridCase grid;
  int bands;
  Footing footing = Footing::Flexible;
  float mass = 0.0f;
  LoadShape (*load)() = nullptr; // the harmonic load when null
  Motion motion = Motion::Vertical;
  float inertia = 0.0f;
  // The soil's damping ratios of the strata (0: elastic).
  float xi_1 = 0.0f, xi_2 = 0.0f;
};

// A history with a point every seven steps through the steps the table runs,
// so that most steps take a value between two points, and a pulse that peaks
// at step 60000 (centre frequency 5 Hz, 0.3 s after the ramp).
LoadShape historyThroughTheSteps() {
  LoadShape load;
  load.kind = LoadKind::History;
  for (int from : {-6, 59890}) {
    for (int n = from; n <= from + 170; n += 7) {
      load.history.t.push_back(n / 100000.0);
      load.history.q.push_back(static_cast<float>((n % 13) - 6) * 1.7e5f);
    }
  }
  return load;
}
LoadShape pulseAtStep60000() {
  LoadShape load;
  load.kind = LoadKind::Pulse;
  load.fc = 5.0f;
  return load;
}

// Loaded strip, two strata, dx != dz, waves in every damping band after a few
// dozen steps; a narrow grid where the side bands overlap; bands of one row.
// The rigid footing, massless and with a block some thirty times the soil of
// row 1 under it (2000 kg/m3 x 6 x 0.05 m x 0.04 m = 24 kg/m), on the first
// grid and on the narrow one, whose side bands reach into the strip.
const IdentityCase identityCases[] = {
    {"grid60x50", {60, 50, 30, 3, 0.05f, 0.04f, 12, 1.0e7f, 5.0e6f, 25.0f}, 1},
    {"grid60x50bands", {60, 50, 30, 3, 0.05f, 0.04f, 12, 1.0e7f, 5.0e6f, 25.0f}, 7},
    {"narrow43x45", {43, 45, 21, 4, 0.04f, 0.05f, 20, 2.0e7f, 1.0e7f, 40.0f}, 45},
    {"rigidMassless60x50",
     {60, 50, 30, 3, 0.05f, 0.04f, 12, 1.0e7f, 5.0e6f, 25.0f},
     3,
     Footing::Rigid,
     0.0f},
    {"rigidBlock60x50",
     {60, 50, 30, 3, 0.05f, 0.04f, 12, 1.0e7f, 5.0e6f, 25.0f},
     7,
     Footing::Rigid,
     750.0f},
    {"rigidBlockNarrow43x45",
     {43, 45, 21, 4, 0.04f, 0.05f, 20, 2.0e7f, 1.0e7f, 40.0f},
     45,
     Footing::Rigid,
     300.0f},
    {"history60x50bands",
     {60, 50, 30, 3, 0.05f, 0.04f, 12, 1.0e7f, 5.0e6f, 25.0f},
     7,
     Footing::Flexible,
     0.0f,
     historyThroughTheSteps},
    {"historyRigidBlockNarrow43x45",
     {43, 45, 21, 4, 0.04f, 0.05f, 20, 2.0e7f, 1.0e7f, 40.0f},
     45,
     Footing::Rigid,
     300.0f,
     historyThroughTheSteps},
    {"pulseRigidBlock60x50",
     {60, 50, 30, 3, 0.05f, 0.04f, 12, 1.0e7f, 5.0e6f, 25.0f},
     7,
     Footing::Rigid,
     750.0f,
     pulseAtStep60000},
    // The block sliding and rocking, massless and with a mass and an inertia
    // some thirty times the soil's under it (2000 x 0.05 x 0.04 x 0.04375 m2
    // = 0.175 kg m), on the first grid and the narrow one; and rocked by a
    // pulse.
    {"slidingMassless60x50",
     {60, 50, 30, 3, 0.05f, 0.04f, 12, 1.0e7f, 5.0e6f, 25.0f},
     3,
     Footing::Rigid,
     0.0f,
     nullptr,
     Motion::Horizontal},
    {"slidingBlockNarrow43x45",
     {43, 45, 21, 4, 0.04f, 0.05f, 20, 2.0e7f, 1.0e7f, 40.0f},
     45,
     Footing::Rigid,
     300.0f,
     nullptr,
     Motion::Horizontal},
    {"rockingMassless60x50",
     {60, 50, 30, 3, 0.05f, 0.04f, 12, 1.0e7f, 5.0e6f, 25.0f},
     7,
     Footing::Rigid,
     0.0f,
     nullptr,
     Motion::Rocking},
    {"rockingBlock60x50",
     {60, 50, 30, 3, 0.05f, 0.04f, 12, 1.0e7f, 5.0e6f, 25.0f},
     3,
     Footing::Rigid,
     750.0f,
     nullptr,
     Motion::Rocking,
     5.0f},
    {"rockingBlockNarrow43x45",
     {43, 45, 21, 4, 0.04f, 0.05f, 20, 2.0e7f, 1.0e7f, 40.0f},
     45,
     Footing::Rigid,
     300.0f,
     nullptr,
     Motion::Rocking,
     2.0f},
    {"pulseRockingBlock60x50",
     {60, 50, 30, 3, 0.05f, 0.04f, 12, 1.0e7f, 5.0e6f, 25.0f},
     7,
     Footing::Rigid,
     750.0f,
     pulseAtStep60000,
     Motion::Rocking,
     5.0f},
    // The damped soil, one ratio for both strata and one for each, with bands
    // of one row, the rigid footing under a load history and the block rocked.
    {"soil60x50",
     {60, 50, 30, 3, 0.05f, 0.04f, 12, 1.0e7f, 5.0e6f, 25.0f},
     3,
     Footing::Flexible,
     0.0f,
     nullptr,
     Motion::Vertical,
     0.0f,
     0.05f,
     0.05f},
    {"soilStrata43x45",
     {43, 45, 21, 4, 0.04f, 0.05f, 20, 2.0e7f, 1.0e7f, 40.0f},
     45,
     Footing::Flexible,
     0.0f,
     nullptr,
     Motion::Vertical,
     0.0f,
     0.2f,
     0.01f},
    {"soilRigidBlock60x50",
     {60, 50, 30, 3, 0.05f, 0.04f, 12, 1.0e7f, 5.0e6f, 25.0f},
     7,
     Footing::Rigid,
     750.0f,
     historyThroughTheSteps,
     Motion::Vertical,
     0.0f,
     0.0f,
     0.03f},
    {"soilRockingBlock60x50",
     {60, 50, 30, 3, 0.05f, 0.04f, 12, 1.0e7f, 5.0e6f, 25.0f},
     3,
     Footing::Rigid,
     750.0f,
     nullptr,
     Motion::Rocking,
     5.0f,
     0.05f,
     0.05f},
};

void buildCase(Run &run, const IdentityCase &c) {
  run.footing = c.footing;
  run.mass = c.mass;
  run.xi_1 = c.xi_1;
  run.xi_2 = c.xi_2;
  run.motion = c.motion;
  run.motionGiven = c.motion != Motion::Vertical;
  run.inertia = c.inertia;
  run.height = 0.5f;
  if (c.load != nullptr) {
    run.load = c.load();
  }
  buildRun(run, c.grid);
  if (usesSoilDamping(run)) {
    // Rows above interfaceRow in stratum 1, half a row clear of the test.
    run.H_1 = (static_cast<float>(c.grid.interfaceRow) - 1.5f) * c.grid.dz;
    createSoilMemory(run, run);
  }
}

void PrintTo(const IdentityCase &c, std::ostream *os) { *os << c.name; }

class StepIdentity : public testing::TestWithParam<IdentityCase> {
protected:
  void SetUp() override { setFloatingPointEnvironment(); }
};

TEST_P(StepIdentity, EveryFieldBitForBitAfterEveryStep) {
  const IdentityCase &c = GetParam();
  zapata::Run product, ref;
  buildCase(product, c);
  buildCase(ref, c);
  const SolverPlan plan = prepareSolver(product, c.bands);
  for (int nt : identitySteps()) {
    advanceSteps(product, plan, nt, nt, 1);
    reference::advanceStep(ref, nt);
    for (const InPlacePair &f : newLevelPairs) {
      ASSERT_TRUE(sameBits(product.*f.product, ref.*f.reference))
          << f.name << " differs in step " << nt;
    }
    ASSERT_TRUE(sameBits(product.Hist.rows, ref.Hist.rows)) << "Hist differs in step " << nt;
    ASSERT_TRUE(sameBits(product.soilMemory, ref.soilMemory))
        << "the soil's memory variables differ in step " << nt;
    reference::exchangeTimeLevels(ref);
  }
  // What the work after the run reads: the new level of every wave field.
  copyToNewLevel(product);
  for (const NamedField &f : solverFields) {
    EXPECT_TRUE(sameBits(product.*f.field, ref.*f.field)) << f.name << " differs after the run";
  }
  EXPECT_TRUE(sameBits(product.Hist.rows, ref.Hist.rows)) << "Hist differs after the run";
  EXPECT_NE(countNonZero(ref.Vx), 0);
  if (usesSoilDamping(ref)) {
    EXPECT_NE(countNonZero(ref.soilMemory), 0) << "the memory variables never moved";
  }
  EXPECT_NE(ref.Vz(1, 10), 0.0f) << "no wave in the left band";
  EXPECT_NE(ref.Vz(c.grid.nx - 1, 10), 0.0f) << "no wave in the right band";
  EXPECT_NE(ref.Vz(c.grid.nD, c.grid.nz - 1), 0.0f) << "no wave in the bottom band";
}

TEST_P(StepIdentity, ThreadedStepsBitForBit) {
  const IdentityCase &c = GetParam();
  zapata::Run ref;
  buildCase(ref, c);
  for (int nt : identitySteps()) {
    reference::advanceStep(ref, nt);
    reference::exchangeTimeLevels(ref);
  }
  const int nz = c.grid.nz;
  for (int threads : {1, 2, 3, 4, 7}) {
    struct Split {
      const char *name;
      SolverPlan plan;
      // Steps between two splits by the threads' speeds; 0: never.
      int rebalance = 0;
      // The threads that sweep each segment in turn; empty: all of them.
      std::vector<int> teamSizes = {};
    };
    // Bands balanced by cost; several bands to a thread; and uneven bands:
    // one of row 1 alone (its neighbour below forms the load itself), one
    // of row 41 alone (the history row apart from the surface) and one of
    // the last row. Split anew by the speeds the threads show every few
    // steps, starting from several bands a thread or from the uneven ones:
    // whatever the split the timing gives, the bits stay the same.
    const std::vector<int> uneven = {1, 3, 20, 40, 41, nz - 1, nz};
    const Split splits[] = {
        {"balanced", prepareSolver(ref, threads)},
        {"several to a thread", prepareSolver(ref, threads * c.bands)},
        {"uneven", planWithBands(ref, uneven)},
        {"split anew every 7 steps", prepareSolver(ref, threads * c.bands), 7},
        {"uneven, split anew every 16 steps", planWithBands(ref, uneven), 16},
        // Threads giving up their bands and taking them back between
        // segments, as they do on a loaded machine: a thread that sits a
        // segment out must not hold up the team, nor find its rows gone.
        {"team shrinking and growing every 9 steps",
         prepareSolver(ref, threads),
         9,
         {threads, 1, std::max(1, threads - 1), threads, std::max(1, threads / 2)}},
    };
    for (const Split &split : splits) {
      // Blocks of several steps between two looks at the neighbours, with
      // the rows around each band recomputed privately: shorter and longer
      // than the bands, and not dividing the 150 steps of each run.
      for (int block : {1, 2, 3, 5}) {
        SolverPlan plan = split.plan;
        plan.blockSteps = block;
        plan.rebalanceSteps = split.rebalance;
        plan.teamSizes = split.teamSizes;
        zapata::Run product;
        buildCase(product, c);
        advanceSteps(product, plan, 1, 150, threads);
        advanceSteps(product, plan, 59901, 60050, threads);
        const std::string where = std::to_string(threads) + " threads, bands " + split.name +
                                  ", blocks of " + std::to_string(block);
        for (const NamedField &f : oldLevelFields) {
          EXPECT_TRUE(sameBits(product.*f.field, ref.*f.field))
              << f.name << " differs with " << where;
        }
        // The history rows, written by the band of row 41 as the band of
        // row 1 samples the surface.
        EXPECT_TRUE(sameBits(product.Hist.rows, ref.Hist.rows))
            << "the history differs with " << where;
        EXPECT_TRUE(sameBits(product.soilMemory, ref.soilMemory))
            << "the soil's memory variables differ with " << where;
      }
    }
  }
}

// A team of up to 8 threads gives up as many as waited for a core on average
// (at least one, once a quarter of a thread waited), down to one; it takes one
// back after twice as many calm segments as it has threads (at least four),
// only with two CPUs idle and below its size.
TEST(ResizeTeam, ShedsWaitingThreadsAndTakesOneBackWhenCalm) {
  struct Case {
    int active;
    double waiting;
    int idle, calmBefore, expected, calmAfter;
  };
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {8, 0.0, 0, 0, 8, 1},  {8, 0.2, 5, 3, 8, 0},   {8, 0.3, 5, 3, 7, 0},    {8, 1.3, 0, 0, 7, 0},
      {8, 3.0, 0, 0, 5, 0},  {3, 20.0, 0, 0, 1, 0},  {1, 2.0, 0, 0, 1, 0},    {5, 0.01, 2, 9, 6, 0},
      {5, 0.01, 2, 8, 5, 9}, {5, 0.01, 1, 9, 5, 10}, {8, 0.01, 9, 20, 8, 21}, {5, nan, 3, 9, 6, 0},
      {2, 0.0, 3, 3, 3, 0},  {1, 0.0, 3, 3, 2, 0},
  };
  for (const Case &c : cases) {
    int calm = c.calmBefore;
    EXPECT_EQ(zapata::resizeTeam(c.active, 8, c.waiting, c.idle, calm), c.expected)
        << c.active << " threads, " << c.waiting << " waiting, calm " << c.calmBefore;
    EXPECT_EQ(calm, c.calmAfter) << c.active << " threads, " << c.waiting << " waiting";
  }
}

// Splits of 50 rows by share: rows 1..24 cost 4, the 26 rows of the bottom
// damping band 5 each (226 in all); a band ends where the running cost comes
// nearest to its share, and every band keeps at least one row.
TEST(SplitRowsByShare, BandsFollowTheShares) {
  struct Case {
    std::vector<double> shares;
    std::vector<int> last;
  };
  const Case cases[] = {
      // Half of 226 is 113: row 27 ends at 111, row 28 at 116.
      {{1.0, 1.0}, {27, 50}},
      // A quarter is 56.5: row 14 ends at 56.
      {{1.0, 3.0}, {14, 50}},
      {{3.0, 1.0}, {39, 50}},
      // A thread that shows next to no speed still gets a row.
      {{1.0, 1e-9, 1.0}, {27, 28, 50}},
      {{1e-9, 1.0}, {1, 50}},
  };
  const SolverPlan plan;
  for (const Case &c : cases) {
    std::vector<int> first, last;
    splitRowsByShare(plan, 50, c.shares, first, last);
    EXPECT_EQ(last, c.last);
    ASSERT_EQ(first.size(), last.size());
    for (std::size_t b = 0; b < first.size(); ++b) {
      EXPECT_EQ(first[b], b == 0 ? 1 : last[b - 1] + 1);
    }
  }
  // As many shares as rows: a row each.
  std::vector<int> first, last;
  splitRowsByShare(plan, 50, std::vector<double>(50, 1.0), first, last);
  for (int b = 0; b < 50; ++b) {
    EXPECT_EQ(first[b], b + 1);
    EXPECT_EQ(last[b], b + 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Solver, StepIdentity, testing::ValuesIn(identityCases),
                         [](const testing::TestParamInfo<IdentityCase> &info) {
                           return std::string(info.param.name);
                         });

} // namespace
} // namespace zapata
