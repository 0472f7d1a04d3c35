// The warnings of a run as the process writes them: one table of answers and
// the warning topics each must give, the set-up ones before the first step
// and the one on non-finite results after the last. Every run goes on to the
// end and keeps its console and its files; one whose results are not finite
// exits with status 3.

#include "process_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace zapata::testing_support {
namespace {

// B = 1 m, dx = 0.0625 m, dz = 0.1 m (161 x 71 points, 113 columns and 46 rows
// undamped), a loaded width of exactly B, two soft strata, fr = 10 Hz: nothing
// to warn about.
const char *const baseAnswers[13] = {"1",    "1.5", "0.0625", "0.1",  "1800", "5e7",  "0.3",
                                     "2000", "1e8", "0.25",   "5000", "10",   "50000"};

// The base answers with some replaced: {answer number, text}.
std::string answersWith(std::initializer_list<std::pair<int, const char *>> changes) {
  std::string input;
  for (int k = 1; k <= 13; ++k) {
    const char *text = baseAnswers[k - 1];
    for (const auto &[answer, changed] : changes) {
      text = answer == k ? changed : text;
    }
    input += std::string(text) + "\n";
  }
  return input;
}

// Many short runs one after another: one thread each runs them fastest.
Outcome runOneThread(const TempDir &dir, const std::string &input,
                     const std::vector<std::string> &arguments = {}) {
  RunOptions options;
  options.environment = {{"OMP_NUM_THREADS", "1"}};
  options.arguments = arguments;
  return runZapata(dir.path, input, options);
}

struct WarningCase {
  const char *name;
  std::string input;
  std::vector<std::string> topics;
  std::vector<std::string> arguments = {};
};

// The table's rows, each a test of its own so that they run side by side:
// every row is a complete run, which takes long under the sanitizers.
std::vector<WarningCase> warningCases() {
  // C = 1e-5 Vp sqrt(1 / 0.0625^2 + 1 / 0.1^2) = 1.8868e-4 Vp with Vp = sqrt(1.2 E / 2000)
  // (v = 0.25): E = 2.23e10 gives C = 0.6902, 2.36e10 gives 0.7100, 2.63e10 gives 0.7495,
  // 4.89e10 gives 1.0220.
  const auto stiff = [](const char *E) {
    return answersWith({{5, "2000"}, {6, E}, {7, "0.25"}, {8, "2000"}, {9, E}, {10, "0.25"}});
  };
  return {
      {"the base case", answersWith({}), {}},
      {"the typical example", readFile(sourceDir() / "examples" / "faja-2m-dos-estratos.txt"), {}},
      {"C just below 0.70", stiff("2.23e10"), {}},
      // Still finite: close to the bound, one line for both strata.
      {"C just above 0.70", stiff("2.36e10"), {"stability"}},
      {"C = 0.75 turns to NaN", stiff("2.63e10"), {"stability", "results"}},
      // Rows 70 and 71 only, in the bottom band: named, and the run stays finite.
      {"C = 0.75 in the last two rows",
       answersWith({{2, "6.85"}, {8, "2000"}, {9, "2.63e10"}, {10, "0.25"}}),
       {"stability"}},
      // The absorbing layer keeps the scheme's own bound, C <= 1.
      {"C = 0.75 with the absorbing layer", stiff("2.63e10"), {}, {"--boundary=pml"}},
      {"C = 1.02 with the absorbing layer",
       stiff("4.89e10"),
       {"stability", "results"},
       {"--boundary=pml"}},
      {"Poisson's ratio 0.5", answersWith({{7, "0.5"}}), {"material", "results"}},
      {"Poisson's ratio -1", answersWith({{10, "-1"}}), {"material", "results"}},
      {"E typed in MPa", answersWith({{6, "30"}}), {"material", "resolution"}},
      {"zero density", answersWith({{8, "0"}}), {"material", "results"}},
      {"an infinite modulus", answersWith({{6, "Inf"}}), {"material", "results"}},
      // Every wave stops: the files are finite zeros of no soil, a failure.
      {"an infinite density", answersWith({{5, "Inf"}}), {"material", "results"}},
      // One soil by the rule of the strata, which the answers did not mean.
      {"a thickness that is not a number", answersWith({{2, "NaN"}}), {"strata"}},
      {"an infinite thickness", answersWith({{2, "Inf"}}), {"strata"}},
      {"a negative thickness", answersWith({{2, "-1"}}), {"strata"}},
      {"a stratum the grid does not reach is not checked",
       answersWith({{2, "20"}, {10, "0.5"}}),
       {}},
      {"fr = 0", answersWith({{12, "0"}}), {"load", "results"}},
      {"no load at all", answersWith({{11, "0"}, {13, "0"}}), {"load", "results"}},
      {"Qe above Q0: the strip pulls", answersWith({{11, "80000"}}), {"load"}},
      {"a load that is not a number", answersWith({{11, "NaN"}}), {"load", "results"}},
      {"a coarse grid for a soft soil", answersWith({{6, "2e5"}}), {"resolution"}},
      // 34 columns: the bands leave none undamped.
      {"B / dx = 3.3 loads 0.6 m", answersWith({{3, "0.3"}}), {"loaded width", "edges"}},
      {"fr = 5 Hz", answersWith({{12, "5"}}), {"steady state"}},
      {"47 rows", answersWith({{4, "0.15"}}), {"history row", "edges"}},
      // The bands leave 16 of 41 rows and 0 of 26 columns; 51 of the 100 columns,
      // just over half: no word.
      {"the smallest example",
       readFile(sourceDir() / "examples" / "malla-minima.txt"),
       {"loaded width", "history row", "edges"}},
      {"the coarse example", readFile(sourceDir() / "examples" / "faja-3m-malla-gruesa.txt"), {}},
      // The layer holds no soil back: 30 cells leave 101 of 161 columns and 41 of
      // 71 rows, no word; 12 cells of the smallest grid take column 12 of the strip.
      {"a layer of 30 cells", answersWith({}), {}, {"--boundary=pml", "--pml-cells=30"}},
      {"the smallest example with a layer of 12 cells",
       readFile(sourceDir() / "examples" / "malla-minima.txt"),
       {"loaded width", "history row", "edges"},
       {"--boundary=pml", "--pml-cells=12"}},
  };
}

void PrintTo(const WarningCase &c, std::ostream *os) { *os << c.name; }

class EachSetUp : public ::testing::TestWithParam<WarningCase> {};

TEST_P(EachSetUp, ThatCannotGiveAMeaningfulAnswerIsNamed) {
  const WarningCase &c = GetParam();
  SCOPED_TRACE(c.name);
  TempDir dir;
  const Outcome outcome = runOneThread(dir, c.input, c.arguments);
  // A run whose results are not finite says so in its status too.
  const bool finite = std::find(c.topics.begin(), c.topics.end(), "results") == c.topics.end();
  EXPECT_EQ(outcome.status, finite ? 0 : 3);
  EXPECT_EQ(warningTopics(outcome.err), c.topics) << outcome.err;
  EXPECT_EQ(withoutWarnings(outcome.err), "");
  EXPECT_TRUE(fs::exists(dir.path / "puntosModelar.txt"));
}

// A row's name as a test name: its letters and digits, the rest as '_'.
std::string caseName(const ::testing::TestParamInfo<WarningCase> &info) {
  std::string name = std::to_string(info.index) + "_";
  for (const char ch : std::string_view(info.param.name)) {
    name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Warnings, EachSetUp, ::testing::ValuesIn(warningCases()), caseName);

// The numbers a warning gives, worked out by hand.
TEST(Warnings, SayWhatToChange) {
  // A stiff soil: Vp = sqrt(1.2 x 2e11 / 2000) = 10954 m/s, C = 1e-5 x 10954 x
  // sqrt(1 / 0.0625^2 + 1 / 0.1^2) = 2.067; the square spacing that gives 0.70 is
  // 1e-5 x 10954 x sqrt(2) / 0.7 = 0.2213 m. The run turns to NaN within a few
  // hundred steps.
  TempDir dir;
  const Outcome outcome = runOneThread(
      dir,
      answersWith({{5, "2000"}, {6, "2e11"}, {7, "0.25"}, {8, "2000"}, {9, "2e11"}, {10, "0.25"}}));
  EXPECT_EQ(outcome.status, 3);
  std::istringstream lines(outcome.err);
  std::string first, second;
  std::getline(lines, first);
  std::getline(lines, second);
  EXPECT_EQ(first, "zapata: warning: stability: C = dt Vp sqrt(1/dx^2 + 1/dz^2) = 2.067 in "
                   "stratum 1 (Vp = 10954 m/s) and 2.067 in stratum 2 (Vp = 10954 m/s) are above "
                   "0.714, the most measured to stay finite with the edge damping: the run will "
                   "turn to NaN; for these soils use dx = dz of at least 0.222 m");
  EXPECT_TRUE(second.starts_with("zapata: warning: results: the history stopped being finite at "
                                 "step "))
      << second;
}

TEST(Warnings, DecimalCommaIsNamedRightAfterItsAnswer) {
  TempDir dir;
  // 0,35 is read as 0; 0,1 for dz as 0, which refuses the grid.
  const Outcome outcome = runOneThread(
      dir, answersWith({{7, "  0,35 "}, {4, "0,1"}, {10, "-0,25"}, {11, "5,"}, {12, "12,5.3"}}));
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err,
            "zapata: warning: decimal comma: answer 4 (dz, vertical grid spacing, m): '0,1' was "
            "read as 0, the number before the comma; the decimal point is a period: type 0.1\n"
            "zapata: warning: decimal comma: answer 7 (v_1, Poisson's ratio of stratum 1): "
            "'0,35' was read as 0, the number before the comma; the decimal point is a period: "
            "type 0.35\n"
            "zapata: warning: decimal comma: answer 10 (v_2, Poisson's ratio of stratum 2): "
            "'-0,25' was read as -0, the number before the comma; the decimal point is a period: "
            "type -0.25\n"
            "zapata: warning: decimal comma: answer 12 (fr, frequency of the oscillating load, "
            "Hz): '12,5.3' was read as 12, the number before the comma; the decimal point is a "
            "period: type 12.5\n"
            "zapata: severe (1): the grid cannot be counted: 10 B / dx + 1 = 161 columns and 7 "
            "B / dz + 1 = Infinity rows, with B (answer 1) = 1, dx (answer 3) = 0.0625 and dz "
            "(answer 4) = 0; each count must be a number below 2147483648\n");
}

} // namespace
} // namespace zapata::testing_support
