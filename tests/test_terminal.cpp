// zapata with its streams on a pseudo-terminal: the dialogue asks again after
// a malformed answer typed there.

#include "process_util.h"

#include <gtest/gtest.h>

#include <string>

namespace zapata::testing_support {
namespace {

// B = 1 m on a 0.1 m grid: a short run with nothing to warn about.
const std::string soundAnswers[13] = {"1",    "1.5", "0.1",  "0.1",  "1800", "5e7",  "0.3",
                                      "2000", "1e8", "0.25", "5000", "10",   "50000"};

std::string promptLine(int answer) { return std::string(promptTexts[answer - 1]) + "\r\n"; }

// Standard input typed at the terminal, a run on one thread.
RunOptions typedAnswers() {
  RunOptions options;
  options.environment = {{"OMP_NUM_THREADS", "1"}};
  options.inAtTerminal = true;
  return options;
}

TEST(Terminal, MalformedAnswerIsAskedForAgain) {
  // Answer 2 beyond single precision, answer 12 twice not a number.
  std::string typed;
  for (int k = 1; k <= 13; ++k) {
    typed += k == 2 ? "1e39\n" : k == 12 ? "abc\n\n 1.2.3\n" : "";
    typed += soundAnswers[k - 1] + "\n";
  }
  TempDir dir;
  const Outcome outcome = runZapata(dir.path, typed, typedAnswers());
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err,
            "zapata: warning: answer 2 (H_1, thickness of stratum 1, m): the text read, "
            "'1e39', is beyond single precision (about 3.4e38) or a logical value; please "
            "answer again\n"
            "zapata: warning: answer 12 (fr, frequency of the oscillating load, Hz): the text "
            "read, 'abc', is not a number; please answer again\n"
            "zapata: warning: answer 12 (fr, frequency of the oscillating load, Hz): the text "
            "read, ' 1.2.3', is not a number; please answer again\n");
  std::string dialogue;
  for (int k = 1; k <= 13; ++k) {
    const int times = k == 2 ? 2 : k == 12 ? 3 : 1;
    for (int t = 0; t < times; ++t) {
      dialogue += promptLine(k);
    }
  }
  const std::size_t start = outcome.out.find(promptLine(1));
  ASSERT_NE(start, std::string::npos);
  EXPECT_EQ(outcome.out.substr(start, dialogue.size()), dialogue);
  EXPECT_TRUE(fs::exists(dir.path / "acelero2.txt"));
}

TEST(Terminal, EndOfInputAtTheTerminalStaysFatal) {
  TempDir dir;
  const Outcome outcome = runZapata(dir.path, "2\nx\n", typedAnswers());
  EXPECT_EQ(outcome.status, 24);
  EXPECT_EQ(outcome.err,
            "zapata: warning: answer 2 (H_1, thickness of stratum 1, m): the text read, 'x', is "
            "not a number; please answer again\n"
            "zapata: severe (24): end-of-file during read, unit -4, file CONIN$\n"
            "zapata: answer 2 (H_1, thickness of stratum 1, m): the input ended before it was "
            "answered\n");
  EXPECT_TRUE(fs::is_empty(dir.path));
}

} // namespace
} // namespace zapata::testing_support
