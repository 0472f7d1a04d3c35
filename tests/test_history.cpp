// The history table keeps the rows acelero2.txt prints and the last row: the
// same values there as a table of every row, whatever the run's length.

#include "driver/setup.h"
#include "model/fpenv.h"
#include "model/history.h"
#include "model/run.h"
#include "solver/kernels.h"
#include "solver/timeloop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace zapata {
namespace {

std::unique_ptr<zapata::Run> smallestGrid(int steps) {
  auto run = std::make_unique<zapata::Run>();
  run->B = 2.5f;
  run->H_1 = 3.0f;
  run->dx = 1.0f;
  run->dz = 0.4375f;
  run->ro_1 = 1800.0f;
  run->E_1 = 5.0e7f;
  run->v_1 = 0.3f;
  run->ro_2 = 2000.0f;
  run->E_2 = 1.0e8f;
  run->v_2 = 0.25f;
  run->Qe = 5000.0f;
  run->fr = 10.0f;
  run->Q0 = 5.0e7f; // a large dead load, so that the first steps move
  run->ntTotal = steps;
  computeDerivedConstants(*run);
  setUpModel(*run);
  return run;
}

TEST(History, KeptRowsAreThoseOfATableOfEveryRow) {
  setFloatingPointEnvironment();
  // Runs whose last step is a printed row (41, 101), one past it, and one
  // just before the next.
  for (int steps : {41, 42, 60, 101}) {
    SCOPED_TRACE(steps);
    auto kept = smallestGrid(steps);
    auto every = smallestGrid(steps);
    createHistory(every->Hist, steps, 1);
    // Stale values: step 1 clears them.
    kept->Hist(21, 3) = 9.0f;
    kept->Hist(steps, 2) = 9.0f;
    for (zapata::Run *run : {kept.get(), every.get()}) {
      const SolverPlan plan = prepareSolver(*run, 1);
      advanceSteps(*run, plan, 1, steps, 1);
    }
    for (int n = 1; n <= steps; ++n) {
      ASSERT_EQ(kept->Hist.keeps(n), (n - 1) % 20 == 0 || n == steps) << n;
      if (!kept->Hist.keeps(n)) {
        continue;
      }
      for (int c = 1; c <= 6; ++c) {
        EXPECT_EQ(kept->Hist(n, c), every->Hist(n, c)) << "row " << n << ", column " << c;
      }
    }
    EXPECT_EQ(kept->Hist(steps, 1), static_cast<float>(steps));
    EXPECT_NE(kept->Hist(steps, 4), 0.0f);
    EXPECT_EQ(kept->Hist(1, 1), 0.0f);
    EXPECT_EQ(kept->Hist.firstNonFinite, 0);
  }
}

TEST(History, MemoryFollowsThePrintedRows) {
  // One row of six singles in twenty steps, the last and the passing row,
  // in whole cache lines of 16 slots: the longest run the options take holds
  // 50000002 rows (1.2 GB) where a row a step took 24 GB.
  struct Case {
    int steps, apart;
    std::int64_t bytes;
  };
  const Case cases[] = {
      {100001, 20, 5008 * 24},
      {100001, 1, 100016 * 24},
      {1000000000, 20, std::int64_t{50000016} * 24},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(historyBytes(c.steps, c.apart), c.bytes) << c.steps << " / " << c.apart;
  }
  History h;
  createHistory(h, 100001);
  EXPECT_EQ(h.rows.n1, 5003);
  EXPECT_EQ(h.rows.size() * 4, historyBytes(100001));
  EXPECT_EQ(h.slot(1), 1);
  EXPECT_EQ(h.slot(100001), 5002);
  EXPECT_EQ(h.slot(99981), 5000);
  EXPECT_EQ(h.slot(2), 5003);
}

TEST(History, LongestRunTheOptionsTakeIsSetUp) {
  // 178956971 steps and more were refused with error 179 after the dialogue.
  for (int steps : {178956971, ntLimit}) {
    auto run = smallestGrid(steps);
    EXPECT_EQ(run->Hist.steps, steps);
    EXPECT_EQ(run->Hist.rows.n1, (steps - 1) / 20 + 3);
  }
}

TEST(History, FirstRowThatIsNotFiniteIsNotedAsItIsStored) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  History h;
  createHistory(h, 1000);
  h.store(2, {2.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f});
  EXPECT_EQ(h.firstNonFinite, 0);
  h.store(333, {333.0f, 0.0f, 0.0f, -inf, 0.0f, 0.0f});
  h.store(334, {334.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
  h.store(335, {335.0f, nan, 0.0f, 0.0f, 0.0f, 0.0f});
  EXPECT_EQ(h.firstNonFinite, 333);
  h.clear();
  EXPECT_EQ(h.firstNonFinite, 0);
  EXPECT_EQ(h(1000, 1), 0.0f);
}

} // namespace
} // namespace zapata
