// zapata with its streams on a pseudo-terminal: the dialogue asks again after
// a malformed answer typed there; a progress line shows the run when the
// console goes to a file; a UTF-8 terminal shows the console in UTF-8.

#include "driver/summary.h"
#include "driver/terminal.h"
#include "process_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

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

// The summary a run ends with at a terminal, as zapata writes it with the
// numbers of acelero2.txt in dir, for the answers of the golden complete run
// (dx = 0.3 m, dz = 0.25 m); in Latin-1, each line ending in `end`. The
// steps' time is left to a pattern: "SECONDS".
std::string expectedSummary(const fs::path &dir, const std::string &end) {
  const std::string history = readFile(dir / "acelero2.txt");
  std::smatch match;
  const std::regex numbers(" Asentamiento total \\(m\\) = +(\\S+)\r\n"
                           " M\xE1ximo de Szsig +(\\S+) +Szsig \\( +(\\d+) , +(\\d+) \\)\r\n"
                           " M\xE1ximo de Vsig +(\\S+) +Vsig \\( +(\\d+) , +(\\d+) \\)\r\n");
  if (!std::regex_search(history, match, numbers)) {
    ADD_FAILURE() << "no total settlement and maxima in acelero2.txt";
    return {};
  }
  const auto g = [](double x) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", x);
    return std::string(text);
  };
  const auto maximum = [&](int k, const char *unit) {
    const int i = std::stoi(match[k + 1]), j = std::stoi(match[k + 2]);
    if (i == 0) {
      return std::string("ning\xFAn valor positivo");
    }
    return g(std::stof(match[k])) + " " + unit + " en (" + std::to_string(i) + ", " +
           std::to_string(j) + "), x = " + g(static_cast<float>(i - 1) * 0.3f) +
           " m, z = " + g(static_cast<float>(j - 1) * 0.25f) + " m";
  };
  return "zapata: 100001 pasos en SECONDS s" + end +
         "  Asentamiento total: " + g(std::stof(match[1])) + " m" + end +
         "  M\xE1ximo de Vsig: " + maximum(5, "m/s") + end +
         "  M\xE1ximo de Szsig: " + maximum(2, "N/m2") + end + "  Archivos escritos:" + end +
         "    asentamientosDominio.txt, acelero2.txt, puntosModelar.txt" + end;
}

// The summary at the end of what a terminal shows, its time made "SECONDS".
std::string summaryShown(const std::string &terminal) {
  const std::size_t start = terminal.rfind("zapata: 100001 pasos en ");
  if (start == std::string::npos) {
    return "no summary in: " +
           terminal.substr(terminal.size() - std::min<std::size_t>(terminal.size(), 400));
  }
  return std::regex_replace(terminal.substr(start), std::regex("en [0-9]+\\.[0-9] s"),
                            "en SECONDS s");
}

TEST(Terminal, ProgressLineWhileTheConsoleGoesToAFile) {
  const fs::path golden = goldenDir("complete-run");
  TempDir dir;
  // One thread: at least a second, so that the line is shown a few times.
  RunOptions options;
  options.environment = {{"OMP_NUM_THREADS", "1"}, {"LC_ALL", "C"}};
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
  // numbers that acelero2.txt prints.
  const std::regex shape("((\\rzapata: [0-9]+% step [0-9]+ of 100001, [0-9]+:[0-9]{2} elapsed, "
                         "[0-9]+:[0-9]{2} left\x1b\\[K)+)\r\x1b\\[K"
                         "(zapata: 100001 pasos en [^\n]*\n(  [^\n]*\n)+)");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(outcome.terminal, match, shape)) << printable(outcome.terminal);
  EXPECT_EQ(summaryShown(match[3].str()), expectedSummary(dir.path, "\n"));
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

TEST(Terminal, SummaryEndsTheConsoleOnTheTerminal) {
  // No progress line over the console's records; the summary after them, in
  // the console's CR LF and in UTF-8 on a UTF-8 terminal.
  const fs::path golden = goldenDir("complete-run");
  for (const char *locale : {"C", "C.UTF-8"}) {
    SCOPED_TRACE(locale);
    TempDir dir;
    RunOptions options;
    options.outAtTerminal = options.errAtTerminal = true;
    options.environment = {{"LC_ALL", locale}};
    options.arguments = {"--settlement=specified"};
    const Outcome outcome = runZapata(dir.path, readFile(golden / "input.txt"), options);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.terminal.find("% step "), std::string::npos);
    const std::size_t scan = outcome.terminal.rfind(" Coordenada actual (");
    const std::size_t summary = outcome.terminal.rfind("zapata: 100001 pasos en ");
    ASSERT_NE(scan, std::string::npos);
    ASSERT_NE(summary, std::string::npos);
    EXPECT_LT(scan, summary);
    std::string expected = expectedSummary(dir.path, "\r\n");
    if (std::string(locale) == "C.UTF-8") {
      expected = std::regex_replace(expected, std::regex("\xE1"), "\xC3\xA1");
    }
    EXPECT_EQ(summaryShown(outcome.terminal), expected);
  }
}

TEST(Terminal, ConsoleFileLeavesTheTerminalToTheDialogueAndTheProgress) {
  // Everything at the terminal, the console records to a file: the banner
  // and the prompts, the progress line, then the summary naming the file.
  const fs::path golden = goldenDir("complete-run");
  TempDir dir;
  RunOptions options;
  options.outAtTerminal = options.errAtTerminal = true;
  options.environment = {{"LC_ALL", "C"}, {"OMP_NUM_THREADS", "1"}};
  options.arguments = {"--settlement=specified", "--console=consola.txt"};
  const Outcome outcome = runZapata(dir.path, readFile(golden / "input.txt"), options);
  EXPECT_EQ(outcome.status, 0);
  ASSERT_TRUE(outcome.terminal.starts_with(dialogueUpTo(13))) << printable(outcome.terminal);
  const std::string rest = outcome.terminal.substr(dialogueUpTo(13).size());
  const std::regex shape("(\\rzapata: [0-9]+% step [0-9]+ of 100001, [^\x1b]*\x1b\\[K)*\r\x1b\\[K"
                         "zapata: 100001 pasos en [^\n]*\n(  [^\n]*\n)+");
  EXPECT_TRUE(std::regex_match(rest, shape)) << printable(rest);
  EXPECT_EQ(summaryShown(rest),
            expectedSummary(dir.path, "\n") + "  Registros de la consola en consola.txt\n");
  // The records are those of the console of a run without options.
  const std::string console = readFile(dir.path / "consola.txt");
  writeFile(dir.path / "stdout.txt", dialogueUpTo(13) + console);
  EXPECT_NE(readFile(golden / "sha256sums").find(sha256(dir.path / "stdout.txt") + "  stdout.txt"),
            std::string::npos);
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
  // Nothing but the summary at the end.
  EXPECT_EQ(outcome.terminal.find("zapata:"), outcome.terminal.rfind("zapata: 100001 pasos en "));
}

TEST(Terminal, SummarySaysTheNumbersAndWhereEverythingWent) {
  zapata::Run run;
  run.dx = 0.25f;
  run.dz = 0.5f;
  run.ntTotal = 200000;
  run.AsentTotal = -0.00123456f;
  run.maxVsig = 2.5e-4f;
  run.iVsig = 5;
  run.jVsig = 1;
  const std::string head = "zapata: 200000 pasos en 12.3 s\n"
                           "  Asentamiento total: -0.001235 m\n"
                           "  M\xE1ximo de Vsig: 0.00025 m/s en (5, 1), x = 1 m, z = 0 m\n"
                           "  M\xE1ximo de Szsig: ning\xFAn valor positivo\n";
  const std::string three = "    asentamientosDominio.txt, acelero2.txt, puntosModelar.txt";
  struct SummaryCase {
    const char *name;
    Footing footing;
    std::vector<std::string_view> arguments;
    std::string tail;
  };
  const SummaryCase cases[] = {
      {"without options", Footing::Flexible, {}, "  Archivos escritos:\n" + three + "\n"},
      {"the rigid footing's file among them",
       Footing::Rigid,
       {},
       "  Archivos escritos:\n" + three + ", zapataRigida.txt\n"},
      {"another directory and a console file",
       Footing::Flexible,
       {"--output-dir=dise\xC3\xB1o", "--console", "dise\xC3\xB1o/consola.txt"},
       // The names as given, their bytes untouched.
       "  Archivos escritos en el directorio dise\xC3\xB1o\n" + three +
           "\n  Registros de la consola en dise\xC3\xB1o/consola.txt\n"},
      {"the console dropped",
       Footing::Flexible,
       {"--console=none"},
       "  Archivos escritos:\n" + three +
           "\n  Registros de la consola descartados (--console=none)\n"},
  };
  for (const SummaryCase &c : cases) {
    SCOPED_TRACE(c.name);
    run.footing = c.footing;
    const CommandLine line = parseCommandLine(c.arguments);
    ASSERT_EQ(line.command, Command::Analyse) << line.refusal;
    std::string text;
    for (const SummaryLine &l : summaryLines(run, run, run, 12.34, line.options)) {
      text += l.text + l.name + "\n";
      EXPECT_LE((l.text + l.name).size(), 79u) << l.text;
    }
    EXPECT_EQ(text, head + c.tail);
  }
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
