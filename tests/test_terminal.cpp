// zapata with its streams on a pseudo-terminal: the dialogue asks again after
// a malformed answer typed there; a progress line shows the run when the
// console goes to a file; a UTF-8 terminal shows the console in UTF-8.

#include "driver/terminal.h"
#include "process_util.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

namespace zapata::testing_support {
namespace {

// Control bytes made visible, for a failure message.
std::string printable(const std::string &bytes) {
  std::string text;
  for (const unsigned char c : bytes) {
    text += c >= 0x20 && c < 0x7F ? std::string(1, static_cast<char>(c))
                                  : "\\x" + std::to_string(c >> 4) + std::to_string(c & 15);
  }
  return text;
}

// B = 1 m, dx = 0.0625 m, dz = 0.1 m: a short run with nothing to warn about.
const std::string soundAnswers[13] = {"1",    "1.5", "0.0625", "0.1",  "1800", "5e7",  "0.3",
                                      "2000", "1e8", "0.25",   "5000", "10",   "50000"};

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

// The typed answers of a run with nothing to warn about.
std::string soundInput() {
  std::string input;
  for (const std::string &answer : soundAnswers) {
    input += answer + "\n";
  }
  return input;
}

TEST(Terminal, ProgressLineWhileTheConsoleGoesToAFile) {
  const fs::path golden = goldenDir("complete-run");
  TempDir dir;
  // One thread: at least a second, so that the line is shown a few times.
  RunOptions options;
  options.environment = {{"OMP_NUM_THREADS", "1"}};
  options.errAtTerminal = true;
  options.arguments = {"--settlement=specified"};
  const Outcome outcome = runZapata(dir.path, readFile(golden / "input.txt"), options);
  EXPECT_EQ(outcome.status, 0);
  // The console file is the one of a run without a terminal, byte for byte.
  writeFile(dir.path / "stdout.txt", outcome.out);
  EXPECT_NE(readFile(golden / "sha256sums").find(sha256(dir.path / "stdout.txt") + "  stdout.txt"),
            std::string::npos);
  // Updates of one line, each going back to its start and erasing what is
  // left of the last; the line erased at the end; then the summary with the
  // total settlement that acelero2.txt prints.
  const std::string history = readFile(dir.path / "acelero2.txt");
  const std::string label = "Asentamiento total (m) = ";
  const float settlement = std::stof(history.substr(history.find(label) + label.size(), 15));
  char expected[32];
  std::snprintf(expected, sizeof expected, "%.4g", settlement);
  const std::regex shape("((\\rzapata: [0-9]+% step [0-9]+ of 100001, [0-9]+:[0-9]{2} elapsed, "
                         "[0-9]+:[0-9]{2} left\x1b\\[K)+)\r\x1b\\[K"
                         "zapata: 100001 steps in [0-9]+\\.[0-9] s; wrote asentamientosDominio"
                         "\\.txt, acelero2\\.txt, puntosModelar\\.txt; total settlement (.*) m\n");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(outcome.terminal, match, shape)) << printable(outcome.terminal);
  EXPECT_EQ(match[3].str(), expected);
  // The steps shown grow; the clock is read every 256 steps.
  std::istringstream updates(std::regex_replace(match[1].str(), std::regex("[^0-9 ]+"), " "));
  int previous = 0;
  for (int percent, step, of; updates >> percent >> step >> of;) {
    int m1, s1, m2, s2;
    updates >> m1 >> s1 >> m2 >> s2;
    EXPECT_GT(step, previous);
    EXPECT_EQ(step % 256, 0);
    EXPECT_EQ(percent, step * 100LL / 100001);
    previous = step;
  }
  EXPECT_GT(previous, 0);
}

TEST(Terminal, LayerChosenIsSaidBeforeTheProgressLine) {
  // --boundary=pml without --pml-cells says the width it chose in one line,
  // where the progress line is shown; given --pml-cells, nothing.
  for (const bool given : {false, true}) {
    SCOPED_TRACE(given ? "--pml-cells given" : "chosen");
    TempDir dir;
    RunOptions options;
    options.errAtTerminal = true;
    options.arguments = {"--boundary=pml"};
    if (given) {
      options.arguments.push_back("--pml-cells=10");
    }
    const Outcome outcome =
        runZapata(dir.path, readFile(sourceDir() / "examples" / "malla-minima.txt"), options);
    EXPECT_EQ(outcome.status, 0);
    const std::string line = "zapata: absorbing layer of 10 cells, as thick as the loaded strip "
                             "is wide (at least 10); --pml-cells=N sets another\n";
    EXPECT_EQ(outcome.terminal.find(line), given ? std::string::npos : std::size_t{0})
        << printable(outcome.terminal);
  }
}

TEST(Terminal, NoProgressLineWhenTheConsoleIsOnTheTerminal) {
  TempDir dir;
  RunOptions options = typedAnswers();
  options.inAtTerminal = false;
  options.outAtTerminal = options.errAtTerminal = true;
  options.environment.push_back({"LC_ALL", "C"});
  const Outcome outcome = runZapata(dir.path, soundInput(), options);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_TRUE(outcome.terminal.starts_with(banner + dialogueUpTo(13).substr(banner.size())));
  EXPECT_EQ(outcome.terminal.find("zapata:"), std::string::npos);
}

TEST(Terminal, LocaleNamesAreReadForTheirCharacterSet) {
  const struct {
    const char *lcAll, *lcCtype, *lang;
    bool utf8;
  } cases[] = {
      {nullptr, nullptr, "es_CO.UTF-8", true},
      {nullptr, nullptr, "es_CO.utf8", true},
      {nullptr, nullptr, "de_DE.UTF-8@euro", true},
      {"", "C.UTF-8", "es_CO.ISO-8859-1", true},
      {"C", "C.UTF-8", "es_CO.UTF-8", false}, // LC_ALL wins
      {nullptr, "es_CO.ISO-8859-1", "C.UTF-8", false},
      {nullptr, nullptr, "C", false},
      {nullptr, nullptr, "POSIX", false},
      {nullptr, nullptr, nullptr, false},
      {nullptr, nullptr, "en_US.UTF-16", false},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(localeIsUtf8(c.lcAll, c.lcCtype, c.lang), c.utf8)
        << (c.lcAll ? c.lcAll : "-") << " " << (c.lcCtype ? c.lcCtype : "-") << " "
        << (c.lang ? c.lang : "-");
  }
}

TEST(Terminal, ConsoleInUtf8OnlyOnAUtf8Terminal) {
  std::string utf8;
  for (const unsigned char c : dialogueUpTo(2)) {
    utf8 += c < 0x80 ? std::string(1, static_cast<char>(c))
                     : std::string{static_cast<char>(0xC0 | (c >> 6)),
                                   static_cast<char>(0x80 | (c & 0x3F))};
  }
  const struct {
    const char *name;
    const char *locale;
    bool outAtTerminal;
    bool inUtf8;
  } cases[] = {
      {"a UTF-8 terminal", "es_CO.UTF-8", true, true},
      {"a terminal of another locale", "C", true, false},
      {"a file, whatever the locale", "C.UTF-8", false, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    RunOptions options;
    // A locale that need not be installed: only its name counts.
    options.environment = {{"LC_ALL", c.locale}};
    options.outAtTerminal = c.outAtTerminal;
    options.errAtTerminal = !c.outAtTerminal; // so that there is a terminal
    const Outcome outcome = runZapata(dir.path, "2\n", options);
    EXPECT_EQ(outcome.status, 24);
    const std::string console = c.outAtTerminal ? outcome.terminal : outcome.out;
    EXPECT_EQ(console, c.inUtf8 ? utf8 : dialogueUpTo(2));
  }
}

} // namespace
} // namespace zapata::testing_support
