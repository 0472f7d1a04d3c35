// The checks of a run without a process: which strata the grid holds, and
// where the history stops being finite.

#include "driver/checks.h"
#include "driver/setup.h"
#include "model/field.h"
#include "model/run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace zapata {
namespace {

std::vector<std::string> topicsOf(const std::vector<Finding> &findings) {
  std::vector<std::string> topics;
  for (const Finding &f : findings) {
    topics.push_back(f.topic);
  }
  return topics;
}

// B = 1, dx = 0.0625, dz = 0.1 (161 x 71 points, stratum 2 from depth H_1), sound
// soils and load: the checks find nothing unless a case changes that.
std::unique_ptr<Run> soundRun(float H_1) {
  auto run = std::make_unique<Run>();
  run->B = 1.0f;
  run->H_1 = H_1;
  run->dx = 0.0625f;
  run->dz = 0.1f;
  run->ro_1 = 1800.0f, run->E_1 = 5.0e7f, run->v_1 = 0.3f;
  run->ro_2 = 2000.0f, run->E_2 = 1.0e8f, run->v_2 = 0.25f;
  run->Qe = 5000.0f, run->fr = 10.0f, run->Q0 = 50000.0f;
  return run;
}

TEST(SetUpChecks, OnlyTheStrataTheGridHoldsAreChecked) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char *name;
    float H_1;
    int badStratum; // whose Poisson's ratio is 0.5
    bool warned;
  } cases[] = {
      {"stratum 1 above stratum 2", 1.5f, 2, true},
      // H_1 / dz + 1 = 71 = nz: the last row alone is stratum 2.
      {"stratum 2 in the last row only", 7.0f, 2, true},
      {"stratum 2 below the grid", 7.1f, 2, false},
      {"no stratum 1 at H_1 = 0", 0.0f, 1, false},
      {"stratum 1 at H_1 = 0.05, in row 1 only", 0.05f, 1, true},
      {"a NaN boundary puts every row in stratum 1", nan, 2, false},
      {"a NaN boundary, stratum 1 checked", nan, 1, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    auto run = soundRun(c.H_1);
    (c.badStratum == 1 ? run->v_1 : run->v_2) = 0.5f;
    computeDerivedConstants(*run);
    computeGridCounts(*run);
    ASSERT_EQ(run->nz, 71);
    // A NaN thickness is named itself: every row takes stratum 1.
    std::vector<std::string> topics;
    if (std::isnan(c.H_1)) {
      topics.push_back("strata");
    }
    if (c.warned) {
      topics.push_back("material");
    }
    EXPECT_EQ(topicsOf(checkSetUp(*run, *run, *run)), topics);
  }
}

TEST(SetUpChecks, DampedSoilWarnsOfAFrequencyOutsideItsBandAndStepsWithItsUnrelaxedSpeed) {
  // The band of the sound run's grid: Vs = 103.4 m/s of stratum 1 over its
  // width of 10 m and over 10 spacings of 0.1 m, 10.3 to 103 Hz.
  const struct {
    float xi, fr;
    bool warned;
  } cases[] = {
      {0.05f, 10.0f, true},  {0.05f, 11.0f, false}, {0.05f, 100.0f, false},
      {0.05f, 110.0f, true}, {0.0f, 5.0f, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.fr);
    auto run = soundRun(1.5f);
    run->xi_1 = run->xi_2 = c.xi;
    run->fr = c.fr;
    computeDerivedConstants(*run);
    computeGridCounts(*run);
    const std::vector<Finding> findings = checkSetUp(*run, *run, *run);
    const std::vector<std::string> topics = topicsOf(findings);
    EXPECT_EQ(std::count(topics.begin(), topics.end(), "damping"), c.warned ? 1 : 0);
    if (c.warned) {
      const std::string &text =
          findings[static_cast<std::size_t>(std::find(topics.begin(), topics.end(), "damping") -
                                            topics.begin())]
              .text;
      EXPECT_NE(text.find("10.34 to 103.4 Hz"), std::string::npos) << text;
      EXPECT_NE(text.find("relaxation frequencies of the 3 mechanisms span"), std::string::npos)
          << text;
    }
  }
  // A stiff soil near the bound: elastic below 0.70, damped above it, since
  // the step keeps up with the unrelaxed speed (and its band, from 179 Hz,
  // lies above fr).
  auto run = soundRun(1.5f);
  run->E_1 = run->E_2 = 1.6e10f;
  run->ro_1 = run->ro_2 = 2000.0f;
  run->v_1 = run->v_2 = 0.25f;
  computeDerivedConstants(*run);
  computeGridCounts(*run);
  EXPECT_EQ(topicsOf(checkSetUp(*run, *run, *run)), std::vector<std::string>{});
  run->xi_1 = run->xi_2 = 0.05f;
  const std::vector<Finding> damped = checkSetUp(*run, *run, *run);
  ASSERT_EQ(topicsOf(damped), (std::vector<std::string>{"stability", "damping"}));
  EXPECT_NE(damped[0].text.find("the damped soil's unrelaxed"), std::string::npos)
      << damped[0].text;
}

TEST(SetUpChecks, HistoryRowInTheBottomBandOfEitherBoundary) {
  // The damping band starts at row nz - 25, the absorbing layer of N cells at
  // row nz - N + 1.
  const struct {
    Boundary boundary;
    int cells, nz;
    bool warned;
  } cases[] = {
      {Boundary::Damping, 10, 66, true}, {Boundary::Damping, 10, 67, false},
      {Boundary::Pml, 10, 50, true},     {Boundary::Pml, 10, 51, false},
      {Boundary::Pml, 5, 45, true},      {Boundary::Pml, 5, 46, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.cells) + " cells, " + std::to_string(c.nz) + " rows");
    auto run = soundRun(1.5f);
    run->boundary = c.boundary;
    run->pmlCells = c.cells;
    computeDerivedConstants(*run);
    computeGridCounts(*run);
    run->nz = c.nz;
    EXPECT_EQ(topicsOf(checkSetUp(*run, *run, *run)),
              c.warned ? std::vector<std::string>{"history row"} : std::vector<std::string>{});
  }
}

TEST(SetUpChecks, StabilityIsOneLineNamingEveryStratumAboveTheLimit) {
  // B = 2, dx = dz = 0.1 (201 x 141 points): C = 1.4142e-4 Vp; v = 0.25 and ro = 2000 give
  // Vp = sqrt(1.2 E / 2000): E = 4.18e10 gives C = 0.7082, 4.83e10 0.7613.
  const struct {
    const char *name;
    float H_1, E_1, E_2;
    std::vector<std::string> said;
  } cases[] = {
      {"both strata close to the bound",
       3.0f,
       4.18e10f,
       4.18e10f,
       {"= 0.708 in stratum 1 (Vp = 5008 m/s) and 0.708 in stratum 2 (Vp = 5008 m/s) are "
        "above 0.70 and at most 0.714,",
        "the run is close to the stability bound"}},
      {"stratum 2 beyond it in the last two rows",
       13.85f,
       5.0e7f,
       4.83e10f,
       {"= 0.761 in stratum 2 (Vp = 5383.3 m/s, rows 140 to 141 only) is above 0.714,",
        "the run will turn to NaN"}},
      {"stratum 1 beyond it, stratum 2 close",
       3.0f,
       4.83e10f,
       4.18e10f,
       {"= 0.761 in stratum 1 (Vp = 5383.3 m/s) and 0.708 in stratum 2", "are above 0.714"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    auto run = soundRun(c.H_1);
    run->B = 2.0f;
    run->dx = 0.1f;
    run->ro_1 = run->ro_2 = 2000.0f;
    run->v_1 = run->v_2 = 0.25f;
    run->E_1 = c.E_1;
    run->E_2 = c.E_2;
    computeDerivedConstants(*run);
    computeGridCounts(*run);
    const std::vector<Finding> findings = checkSetUp(*run, *run, *run);
    ASSERT_EQ(topicsOf(findings), std::vector<std::string>{"stability"});
    for (const std::string &text : c.said) {
      EXPECT_NE(findings[0].text.find(text), std::string::npos) << findings[0].text;
    }
  }
}

TEST(SetUpChecks, EdgesSayWhatTheyLeaveAndWhatToChange) {
  const std::string held = " undamped, fewer than half: the soil they hold back makes the "
                           "settlement and the vibration those of a smaller, stiffer model (the "
                           "settlement 15 % or more below that of a grid of half the spacings); "
                           "use ";
  const struct {
    const char *name;
    float B, dx, dz;
    Boundary boundary;
    int cells;
    std::string text; // empty: no finding
  } cases[] = {
      // 100 x 85 (the coarse example's grid): 51 of 100 columns, no word.
      {"the coarse example's grid", 3.0f, 0.3f, 0.25f, Boundary::Damping, 10, ""},
      // 81 x 113: 32 of 81 columns; 98 columns would leave half, dx = 20 / 97.
      {"B = 2, dx = 0.25, dz = 0.125", 2.0f, 0.25f, 0.125f, Boundary::Damping, 10,
       "the damping bands leave 32 of the 81 columns (25 to 56) and 88 of the 113 rows (1 to "
       "88)" +
           held + "dx of at most 0.206 m, or --boundary=pml"},
      // 26 x 41: no column left; 50 rows would leave half, dz = 17.5 / 49.
      {"the smallest grid", 2.5f, 1.0f, 0.4375f, Boundary::Damping, 10,
       "the damping bands leave 0 of the 26 columns and 16 of the 41 rows (1 to 16)" + held +
           "dx of at most 0.257 m and dz of at most 0.357 m, or --boundary=pml"},
      {"the typical grid", 2.0f, 0.1f, 0.1f, Boundary::Damping, 10, ""},
      {"a layer on the smallest grid", 2.5f, 1.0f, 0.4375f, Boundary::Pml, 11, ""},
      // Strip columns 12 and 13; a layer of 12 takes column 12.
      {"a layer that takes the strip", 2.5f, 1.0f, 0.4375f, Boundary::Pml, 12,
       "the absorbing layer of 12 cells takes columns of the loaded strip (columns 12 to 13): "
       "the load acts inside the layer, which absorbs what it should carry; use "
       "--pml-cells=11 or less"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    auto run = soundRun(1.5f);
    run->B = c.B, run->dx = c.dx, run->dz = c.dz;
    run->boundary = c.boundary;
    run->pmlCells = c.cells;
    computeDerivedConstants(*run);
    computeGridCounts(*run);
    std::vector<std::string> texts;
    for (const Finding &f : checkSetUp(*run, *run, *run)) {
      if (f.topic == "edges") {
        texts.push_back(f.text);
      }
    }
    EXPECT_EQ(texts,
              c.text.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.text});
  }
}

// With a load of another shape, fr only names the run: a zero fr or one too
// low for a steady state is no finding; the pulse's and the sweep's highest
// frequencies, and a history's largest stress, are what the checks weigh.
TEST(SetUpChecks, LoadsOfOtherShapesAreCheckedByTheirOwnFrequenciesAndPeaks) {
  const struct {
    const char *name;
    LoadKind kind;
    float fr, fc, f2, Q0;
    std::vector<float> history;
    std::vector<std::string> topics;
  } cases[] = {
      {"harmonic at fr = 0", LoadKind::Harmonic, 0.0f, 0, 0, 50000.0f, {}, {"load"}},
      {"a pulse with fr = 0", LoadKind::Pulse, 0.0f, 20.0f, 0, 50000.0f, {}, {}},
      {"a pulse too sharp for the grid",
       LoadKind::Pulse,
       0.0f,
       400.0f,
       0,
       50000.0f,
       {},
       {"resolution"}},
      {"a sweep to a frequency too high for the grid",
       LoadKind::Chirp,
       10.0f,
       5.0f,
       1000.0f,
       50000.0f,
       {},
       {"resolution"}},
      {"a pulse without dead load", LoadKind::Pulse, 10.0f, 20.0f, 0, 0.0f, {}, {"load"}},
      {"a history within the dead load",
       LoadKind::History,
       -1.0f,
       0,
       0,
       50000.0f,
       {100.0f, -49000.0f},
       {}},
      {"a history beyond it",
       LoadKind::History,
       10.0f,
       0,
       0,
       50000.0f,
       {100.0f, -51000.0f},
       {"load"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    auto run = soundRun(1.5f);
    run->fr = c.fr;
    run->Q0 = c.Q0;
    run->load.kind = c.kind;
    run->load.fc = c.fc;
    run->load.f1 = c.fc;
    run->load.f2 = c.f2;
    for (std::size_t k = 0; k < c.history.size(); ++k) {
      run->load.history.t.push_back(0.4 + 0.1 * static_cast<double>(k));
      run->load.history.q.push_back(c.history[k]);
    }
    computeDerivedConstants(*run);
    computeGridCounts(*run);
    EXPECT_EQ(topicsOf(checkSetUp(*run, *run, *run)), c.topics);
  }
}

TEST(ResultChecks, NameTheFirstStepThatIsNotFinite) {
  zapata::Run run;
  createHistory(run.Hist, 100);
  EXPECT_TRUE(checkResults(run, run, run, run).empty());

  // Neither row is one the table keeps: each is checked as it passes.
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  run.Hist.store(80, {80.0f, inf, 0.0f, 0.0f, 0.0f, 0.0f});
  run.Hist.store(57, {57.0f, 0.0f, 0.0f, 0.0f, 0.0f, nan});
  run.Hist.store(81, {81.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
  std::vector<Finding> findings = checkResults(run, run, run, run);
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].text, "the history stopped being finite at step 57 (t = 0.00057 s): the "
                              "result files hold NaN or Infinity; the warnings above say why");

  // A finite history, no load at the centre in the last step.
  run.Hist.clear();
  run.AsentTotal = std::numeric_limits<float>::quiet_NaN();
  findings = checkResults(run, run, run, run);
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].text, "the history stayed finite, but the result files hold NaN or "
                              "Infinity: the percentages divide by the surface stress at the "
                              "centre in the last step, which is 0");
  run.settlement = Settlement::Specified;
  findings = checkResults(run, run, run, run);
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].text, "the history stayed finite, but the result files hold NaN or "
                              "Infinity: the percentages and the settlements of "
                              "--settlement=specified divide by the surface stress at the "
                              "centre in the last step, which is 0");
}

} // namespace
} // namespace zapata
