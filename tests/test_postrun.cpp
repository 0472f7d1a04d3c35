// Post-run reductions on small hand-made final states.

#include "model/run.h"
#include "output/console.h"
#include "output/reports.h"
#include "solver/postrun.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace zapata {
namespace {

// A 7 x 5 grid (centre column 3) whose material makes every contribution
// exact: v = 0, E = 1, B = 2, dz = 0.5 and qRef = 4 give, by the earlier
// formula, term = ((2 * 4) / 4 * 0.5) * (SzN / 4) = SzN / 4, and as the
// elastic strain over the row SzN * 0.5.
struct SmallGrid : testing::Test {
  zapata::Run run;
  std::string console;

  void SetUp() override {
    run.nx = 7;
    run.nz = 5;
    run.nD = 3;
    run.B = 2.0f;
    run.dx = 0.25f;
    run.dz = 0.5f;
    for (Field *f : {&run.SzN, &run.SxN, &run.VzN, &run.v, &run.E}) {
      createField(*f, run.nx, run.nz);
    }
    createHistory(run.Hist, run.ntTotal);
    createField(run.Pts, (run.nx - 2) * (run.nz - 2), 3);
    createField(run.AsentCol, run.nx, 2);
    for (int j = 1; j <= run.nz; ++j) {
      for (int i = 1; i <= run.nx; ++i) {
        run.E(i, j) = 1.0f;
      }
    }
    run.Hist(run.ntTotal, 2) = 4.0f;
    captureConsole(&console);
  }
  void TearDown() override { captureConsole(nullptr); }

  std::vector<std::string> consoleLines() const {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = console.find("\r\n", start)) != std::string::npos;
         start = end + 2) {
      lines.push_back(console.substr(start, end - start));
    }
    EXPECT_EQ(start, console.size()) << "console output not ending in CR LF";
    return lines;
  }
};

TEST_F(SmallGrid, PointsInColumnOrderWithPercentages) {
  run.SzN(2, 2) = -4.0f; // equal to -qRef: 100 %
  run.SzN(6, 4) = 2.0f;  // -50 %
  writePostRunRecords(run, run, runPostRunReductions(run), 1);

  EXPECT_EQ(run.qRef, 4.0f);
  EXPECT_EQ(run.nPts, 5 * 3 + 1);
  // First point (2, 2) at X = dx, Z = dz; then down the column; last (6, 4).
  EXPECT_EQ(run.Pts(1, 1), 0.25f);
  EXPECT_EQ(run.Pts(1, 2), 0.5f);
  EXPECT_EQ(run.Pts(1, 3), 100.0f);
  EXPECT_EQ(run.Pts(2, 1), 0.25f);
  EXPECT_EQ(run.Pts(2, 2), 1.0f);
  EXPECT_EQ(run.Pts(4, 1), 0.5f);
  EXPECT_EQ(run.Pts(4, 2), 0.5f);
  EXPECT_EQ(run.Pts(15, 1), 1.25f);
  EXPECT_EQ(run.Pts(15, 2), 1.5f);
  EXPECT_EQ(run.Pts(15, 3), -50.0f);
  // A point at rest stores -0.0 (0 / qRef times -100).
  EXPECT_TRUE(std::signbit(run.Pts(2, 3)));
  EXPECT_EQ(run.Pts(2, 3), 0.0f);

  const std::vector<std::string> lines = consoleLines();
  // 15 point records of one line, then 2 x 4 scan records of three lines.
  ASSERT_EQ(lines.size(), 15u + 8u * 3u);
  EXPECT_EQ(lines[0], "           2           2   100.0000    ");
  EXPECT_EQ(lines[2], "           2           4  0.0000000E+00");
  EXPECT_EQ(lines[14], "           6           4  -50.00000    ");
  // The twenty items of a scan record wrap onto lines of 80, 73 and 61.
  EXPECT_EQ(lines[15].size(), 80u);
  EXPECT_EQ(lines[16].size(), 73u);
  EXPECT_EQ(lines[17].size(), 61u);
  EXPECT_EQ(lines[15].substr(0, 20), " Coordenada actual (");
}

TEST_F(SmallGrid, ColumnSettlementsMirrorAndTotal) {
  // Column i holds SzN = -4 * i in rows 2..5, so its settlement is -4 i
  // (each term is SzN / 4); row 1 is the surface and does not count.
  run.settlement = Settlement::Specified;
  for (int i = 1; i <= run.nx; ++i) {
    run.SzN(i, 1) = 1000.0f;
    for (int k = 2; k <= run.nz; ++k) {
      run.SzN(i, k) = -4.0f * static_cast<float>(i);
    }
  }
  writePostRunRecords(run, run, runPostRunReductions(run), 1);
  EXPECT_EQ(run.AsentCol(2, 1), 2.0f);
  EXPECT_EQ(run.AsentCol(2, 2), -8.0f);
  EXPECT_EQ(run.AsentCol(3, 2), -12.0f);
  // Mirror about column 3: column 4 takes column 2, column 5 takes row 1,
  // which never receives a settlement and stays zero.
  EXPECT_EQ(run.AsentCol(4, 1), 4.0f);
  EXPECT_EQ(run.AsentCol(4, 2), -8.0f);
  EXPECT_EQ(run.AsentCol(5, 1), 5.0f);
  EXPECT_EQ(run.AsentCol(5, 2), 0.0f);
  EXPECT_EQ(run.AsentCol(6, 2), 0.0f);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(run.AsentTotal),
            std::bit_cast<std::uint32_t>(run.AsentCol(run.nD, 2)));
}

TEST_F(SmallGrid, TotalEqualsCentreColumnBitForBit) {
  // Rounding along the sum must be the same in both passes, by either rule.
  for (Settlement rule : {Settlement::Elastic, Settlement::Specified}) {
    run.settlement = rule;
    for (int i = 1; i <= run.nx; ++i) {
      for (int k = 1; k <= run.nz; ++k) {
        run.SzN(i, k) = -0.1f * static_cast<float>(i * 7 + k * 3);
        run.SxN(i, k) = -0.03f * static_cast<float>(i * 5 + k);
        run.v(i, k) = 0.3f;
        run.E(i, k) = 3.0e7f;
      }
    }
    runPostRunReductions(run);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(run.AsentTotal),
              std::bit_cast<std::uint32_t>(run.AsentCol(run.nD, 2)));
    EXPECT_LT(run.AsentTotal, 0.0f);
  }
}

TEST_F(SmallGrid, ElasticSettlementIsTheVerticalStrainOverTheDepth) {
  // One stress state in rows 2..5 of every column; each row adds
  // dz ((1 - v^2) Sz - v (1 + v) Sx) / E, with dz = 0.5. Values that are
  // exact in single precision.
  const struct {
    const char *name;
    float v, E, Sz, Sx;
    Boundary boundary;
    float expected; // the column's settlement
  } cases[] = {
      {"no lateral stress, v = 0", 0.0f, 1.0f, -4.0f, 0.0f, Boundary::Damping, 4 * -2.0f},
      {"the lateral stress does not count with v = 0", 0.0f, 2.0f, -4.0f, -100.0f,
       Boundary::Damping, 4 * -1.0f},
      // (0.75 Sz - 0.75 Sx) / 3 * 0.5 = -0.25 per row.
      {"v = 0.5 takes the lateral stress away", 0.5f, 3.0f, -4.0f, -2.0f, Boundary::Damping,
       4 * -0.25f},
      {"a negative ratio adds it", -0.5f, 1.0f, 0.0f, -2.0f, Boundary::Damping, 4 * -0.25f},
      // Rows 2 and 3 above the layer of two cells (rows 4 and 5).
      {"the absorbing layer's rows are left out", 0.0f, 1.0f, -4.0f, 0.0f, Boundary::Pml,
       2 * -2.0f},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    run.boundary = c.boundary;
    run.pmlCells = 2;
    for (int i = 1; i <= run.nx; ++i) {
      run.SzN(i, 1) = 1000.0f; // the surface row does not count
      for (int k = 2; k <= run.nz; ++k) {
        run.v(i, k) = c.v;
        run.E(i, k) = c.E;
        run.SzN(i, k) = c.Sz;
        run.SxN(i, k) = c.Sx;
      }
    }
    runPostRunReductions(run);
    EXPECT_EQ(run.AsentCol(2, 2), c.expected);
    EXPECT_EQ(run.AsentCol(4, 2), c.expected); // mirrored
    EXPECT_EQ(run.AsentTotal, c.expected);
  }
}

TEST_F(SmallGrid, MaximaTakeTheFirstStrictlyGreaterAndNeverNaN) {
  const float nan = std::nanf("");
  run.VzN(2, 1) = nan;
  run.VzN(2, 3) = 5.0f;
  run.VzN(3, 1) = 5.0f;  // tie, met later
  run.VzN(4, 2) = 50.0f; // right of the centre column: not scanned
  run.VzN(2, 5) = 60.0f; // bottom row: not scanned
  run.VzN(1, 2) = 70.0f; // first column: not scanned
  run.SzN(3, 4) = nan;
  run.SzN(3, 2) = -1.0f;
  writePostRunRecords(run, run, runPostRunReductions(run), 1);
  EXPECT_EQ(run.maxVsig, 5.0f);
  EXPECT_EQ(run.iVsig, 2);
  EXPECT_EQ(run.jVsig, 3);
  // No positive SzN: the maximum stays 0.0 at (0, 0).
  EXPECT_EQ(run.maxSzsig, 0.0f);
  EXPECT_EQ(run.iSzsig, 0);
  EXPECT_EQ(run.jSzsig, 0);
}

TEST_F(SmallGrid, ZeroReferenceStressGivesNaN) {
  run.Hist(run.ntTotal, 2) = 0.0f;
  run.SzN(2, 3) = -1.0f;
  run.settlement = Settlement::Specified;
  runPostRunReductions(run);
  EXPECT_TRUE(std::isnan(run.Pts(1, 3))); // 0 / 0
  EXPECT_TRUE(std::isinf(run.Pts(2, 3))); // -1 / 0 times -100
  EXPECT_TRUE(std::isnan(run.AsentCol(2, 2)));
  EXPECT_TRUE(std::isnan(run.AsentTotal));
  // The strain does not divide by the surface stress.
  run.settlement = Settlement::Elastic;
  runPostRunReductions(run);
  EXPECT_EQ(run.AsentCol(2, 2), -0.5f);
  EXPECT_EQ(run.AsentTotal, 0.0f);
}

} // namespace
} // namespace zapata
