// The Windows build at a console, as Wine gives one on a pseudo-terminal: the
// progress line while the console goes to a file, a malformed answer typed
// there asked for again, and the Latin-1 texts shown in UTF-8. The console
// draws with sequences of its own (the cursor hidden while it writes) and
// breaks lines at its width, so the tests read the text it shows.

#include "process_util.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace zapata::testing_support {
namespace {

// What the console shows, without its cursor and erase sequences and without
// the line ends (its own at the width of the screen among them).
std::string shown(const std::string &terminal) {
  const std::string text =
      std::regex_replace(terminal, std::regex("\x1b\\[(\\?25[lh]|K|[0-9;]*[A-Za-z])"), "");
  return std::regex_replace(text, std::regex("[\r\n]"), "");
}

constexpr const char *windowsOnly = "the Windows build at a console, run through Wine";

TEST(WindowsConsole, ProgressLineWhileTheConsoleGoesToAFile) {
  if (!otherPlatform()) {
    GTEST_SKIP() << windowsOnly;
  }
  TempDir dir;
  RunOptions options;
  options.environment = {{"OMP_NUM_THREADS", "1"}};
  options.errAtTerminal = true;
  const Outcome outcome =
      runZapata(dir.path, readFile(goldenDir("complete-run") / "input.txt"), options);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out.find("zapata:"), std::string::npos);
  EXPECT_TRUE(
      std::regex_search(shown(outcome.terminal),
                        std::regex("^(zapata: [0-9]+% step [0-9]+ of 100001, [0-9]+:[0-9]{2} "
                                   "elapsed, [0-9]+:[0-9]{2} left)+"
                                   "zapata: 100001 pasos en [0-9]+\\.[0-9] s"
                                   "  Asentamiento total: -?[0-9.e-]+ m"
                                   "  M\xC3\xA1ximo de Vsig: [^A]*"
                                   "  Archivos escritos:    asentamientosDominio\\.txt, "
                                   "acelero2\\.txt, puntosModelar\\.txt$")))
      << outcome.terminal;
}

TEST(WindowsConsole, MalformedAnswerIsAskedForAgainInUtf8) {
  if (!otherPlatform()) {
    GTEST_SKIP() << windowsOnly;
  }
  // Enter at a console is CR; the answer to the first prompt is not a number,
  // the rest are those of a short run (B = 1 m, dx = 0.25 m, dz = 0.1 m).
  TempDir dir;
  RunOptions options;
  options.environment = {{"OMP_NUM_THREADS", "1"}};
  options.inAtTerminal = options.outAtTerminal = options.errAtTerminal = true;
  options.endOfInput = "";
  std::string typed = "abc\r";
  for (const char *answer : {"1", "1.5", "0.25", "0.1", "1800", "5e7", "0.3", "2000", "1e8", "0.25",
                             "5000", "10", "50000"}) {
    typed += std::string(answer) + "\r";
  }
  const Outcome outcome = runZapata(dir.path, typed, options);
  EXPECT_EQ(outcome.status, 0);
  const std::string text = shown(outcome.terminal);
  // The banner's accented letter in UTF-8, as on a UTF-8 terminal.
  EXPECT_NE(text.find("titulo de maestr\xC3\xAD"
                      "a Ingenieria Civil"),
            std::string::npos)
      << outcome.terminal;
  const std::string first = "Escriba el ancho de faja de carga (m):";
  const std::string again = "zapata: warning: answer 1 (B, width of the loaded strip, m): the "
                            "text read, 'abc', is not a number; please answer again";
  const std::string second = "Escriba el espesor del estrato 1 (m):";
  const std::size_t asked = text.find(first);
  ASSERT_NE(asked, std::string::npos) << outcome.terminal;
  const std::size_t warned = text.find(again, asked);
  ASSERT_NE(warned, std::string::npos) << outcome.terminal;
  const std::size_t askedAgain = text.find(first, warned);
  ASSERT_NE(askedAgain, std::string::npos) << outcome.terminal;
  EXPECT_NE(text.find(second, askedAgain), std::string::npos) << outcome.terminal;
  EXPECT_TRUE(fs::exists(dir.path / "puntosModelar.txt"));
}

} // namespace
} // namespace zapata::testing_support
