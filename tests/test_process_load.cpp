// Loads of any shape in time, as the program runs them: the specified load
// written as a history gives the expected run's bytes, a history gives the
// harmonic run's bits with every footing, edge and thread count, and a file
// that cannot serve ends the run before its first question.

#include "process_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace zapata::testing_support {
namespace {

const char *const resultFiles[] = {"asentamientosDominio.txt", "acelero2.txt", "puntosModelar.txt"};

// The harmonic term A c of step n by its formulas, in single precision.
float harmonicTerm(int n, float Qe, float fr) {
  const float fn = static_cast<float>(n);
  const float fe = std::min(fr, ((0.5f * fn) * fr) / 30000.0f);
  const float A = (fe / fr) * Qe;
  const float c = std::cos((fn * 6.2831852e-5f) * fr);
  return A * c;
}

// The specified load as a history: one line per step after the ramp, the
// time as the exact decimal of the step and the stress with the nine digits
// that give a single back.
std::string specifiedHistory(float Qe, float fr, int steps) {
  std::string text =
      "# the harmonic term of Qe = " + std::to_string(Qe) + ", fr = " + std::to_string(fr) + "\n";
  for (int n = 30001; n <= steps; ++n) {
    char line[64];
    std::snprintf(line, sizeof line, "%.5f %.9g\n", n / 100000.0,
                  static_cast<double>(harmonicTerm(n, Qe, fr)));
    text += line;
  }
  return text;
}

// A text without the lines of the options named.
std::string without(const std::string &text, const std::vector<std::string> &options) {
  std::string kept;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const bool drop = std::any_of(options.begin(), options.end(), [&](const std::string &o) {
      return line.starts_with(" Opci\xF3n de la orden: " + o);
    });
    if (!drop) {
      kept += line + "\n";
    }
  }
  return kept;
}

const std::vector<std::string> historyLines = {"--load-history=", "--load-history-sha256="};

TEST(LoadProcess, SpecifiedLoadAsAHistoryGivesTheExpectedRunByteForByte) {
  const fs::path golden = goldenDir("complete-run");
  TempDir dir;
  // The answers of the expected run: Qe = 8000, fr = 15.
  writeFile(dir.path / "especificada.txt", specifiedHistory(8000.0f, 15.0f, 100001));
  RunOptions options;
  options.arguments = {"--settlement=specified", "--load-history=especificada.txt"};
  const Outcome outcome = runZapata(dir.path, readFile(golden / "input.txt"), options);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  writeFile(dir.path / "stdout.txt", outcome.out);
  const std::string digest = sha256(dir.path / "especificada.txt");
  std::istringstream sums(readFile(golden / "sha256sums"));
  std::string expected, name;
  while (sums >> expected >> name) {
    SCOPED_TRACE(name);
    const std::string bytes = readFile(dir.path / name);
    if (name == "stdout.txt") {
      EXPECT_EQ(sha256(dir.path / name), expected);
      continue;
    }
    // The file name and the first half of its digest close each file.
    EXPECT_TRUE(bytes.ends_with(" Opci\xF3n de la orden: --load-history=especificada.txt\r\n"
                                " Opci\xF3n de la orden: --load-history-sha256=" +
                                digest.substr(0, 32) + "\r\n"));
    writeFile(dir.path / "kept.txt", without(bytes, historyLines));
    EXPECT_EQ(sha256(dir.path / "kept.txt"), expected);
  }
  // The load comes from the file: one stress of it halved changes the run.
  std::string changed = readFile(dir.path / "especificada.txt");
  const std::size_t at = changed.find("\n0.70000 ");
  ASSERT_NE(at, std::string::npos);
  const std::size_t end = changed.find('\n', at + 1);
  const float q = std::stof(changed.substr(at + 9, end - at - 9));
  char value[32];
  std::snprintf(value, sizeof value, "%.9g", static_cast<double>(0.5f * q));
  changed.replace(at + 9, end - at - 9, value);
  TempDir other;
  writeFile(other.path / "especificada.txt", changed);
  const Outcome changedRun = runZapata(other.path, readFile(golden / "input.txt"), options);
  ASSERT_EQ(changedRun.status, 0) << changedRun.err;
  EXPECT_TRUE(changedRun.out != outcome.out);
  EXPECT_TRUE(without(readFile(other.path / "acelero2.txt"), historyLines) !=
              without(readFile(dir.path / "acelero2.txt"), historyLines));
}

// Each set of options once with the harmonic load and once with its history:
// the console and every file the same bits, the history's lines apart.
struct SameBitsCase {
  const char *name;
  std::vector<std::string> arguments;
  const char *threads;
};

TEST(LoadProcess, HistoryGivesTheHarmonicBitsWithEveryFootingEdgeAndThreadCount) {
  if (otherPlatform()) {
    // The history holds this build's cosines; the Windows build's harmonic
    // run takes its own library's, which differ in the last bit on this
    // example (its console and this build's part at step 30982).
    GTEST_SKIP() << "the harmonic terms are this platform's";
  }
  const std::string input = readFile(sourceDir() / "examples" / "faja-3m-malla-gruesa.txt");
  // The example's Qe and fr.
  std::istringstream answers(input);
  std::vector<float> values;
  for (std::string line; std::getline(answers, line);) {
    values.push_back(std::stof(line));
  }
  ASSERT_GE(values.size(), 12u);
  const std::string history = specifiedHistory(values[10], values[11], 100001);
  const SameBitsCase cases[] = {
      {"flexible, one thread", {}, "1"},
      {"flexible, five threads", {}, "5"},
      {"absorbing layer, three threads", {"--boundary=pml"}, "3"},
      {"massless rigid strip, two threads", {"--footing=rigid"}, "2"},
      {"rigid block, absorbing layer, four threads",
       {"--footing=rigid", "--mass=2000", "--boundary=pml"},
       "4"},
  };
  for (const SameBitsCase &c : cases) {
    SCOPED_TRACE(c.name);
    TempDir harmonicDir, historyDir;
    writeFile(historyDir.path / "h.txt", history);
    RunOptions harmonic, shaped;
    harmonic.arguments = c.arguments;
    harmonic.environment = {{"OMP_NUM_THREADS", c.threads}};
    shaped = harmonic;
    shaped.arguments.push_back("--load-history=h.txt");
    const Outcome a = runZapata(harmonicDir.path, input, harmonic);
    const Outcome b = runZapata(historyDir.path, input, shaped);
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_TRUE(a.out == b.out) << "the console differs";
    std::vector<std::string> files(std::begin(resultFiles), std::end(resultFiles));
    if (std::find(c.arguments.begin(), c.arguments.end(), "--footing=rigid") != c.arguments.end()) {
      files.push_back("zapataRigida.txt");
    }
    for (const std::string &name : files) {
      EXPECT_TRUE(readFile(harmonicDir.path / name) ==
                  without(readFile(historyDir.path / name), historyLines))
          << name << " differs";
    }
  }
}

TEST(LoadProcess, BuiltInLoadsAreTheSameBitsOnEveryThreadCount) {
  const std::string input = readFile(sourceDir() / "examples" / "faja-3m-malla-gruesa.txt");
  for (const char *load : {"--load=pulse:20", "--load=chirp:2:60"}) {
    SCOPED_TRACE(load);
    std::string console;
    std::vector<std::string> files;
    for (const char *threads : {"1", "3", "6"}) {
      TempDir dir;
      RunOptions options;
      options.arguments = {load, "--footing=rigid", "--mass=1000"};
      options.environment = {{"OMP_NUM_THREADS", threads}};
      const Outcome outcome = runZapata(dir.path, input, options);
      ASSERT_EQ(outcome.status, 0) << outcome.err;
      std::vector<std::string> these;
      for (const char *name :
           {"asentamientosDominio.txt", "acelero2.txt", "puntosModelar.txt", "zapataRigida.txt"}) {
        these.push_back(readFile(dir.path / name));
      }
      EXPECT_TRUE(these.back().ends_with(std::string(" Opci\xF3n de la orden: ") + load + "\r\n"));
      if (files.empty()) {
        console = outcome.out;
        files = these;
        continue;
      }
      EXPECT_TRUE(outcome.out == console) << threads << " threads: the console differs";
      EXPECT_TRUE(these == files) << threads << " threads: the files differ";
    }
  }
}

TEST(LoadProcess, FileThatCannotServeEndsTheRunBeforeItsFirstQuestion) {
  const std::string input = readFile(sourceDir() / "examples" / "malla-minima.txt");
  struct Case {
    const char *file, *text, *says;
  };
  const Case cases[] = {
      {"missing.txt", nullptr, "No such file or directory"},
      {"nan.txt", "0.30001 100\n0.30002 nan\n", "line 2: 'nan' is not a finite number"},
      {"back.txt", "0.4 1\n0.3 2\n", "line 2: the time 0.3 s does not come after"},
      {".", nullptr, "a directory"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    TempDir dir;
    if (c.text != nullptr) {
      writeFile(dir.path / c.file, c.text);
    }
    RunOptions options;
    options.arguments = {std::string("--load-history=") + c.file};
    const Outcome outcome = runZapata(dir.path, input, options);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    const std::string start = std::string("zapata: load history '") + c.file + "': ";
    EXPECT_TRUE(outcome.err.starts_with(start)) << outcome.err;
    EXPECT_NE(outcome.err.find(c.says), std::string::npos) << outcome.err;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    int files = 0;
    for (const auto &entry : fs::directory_iterator(dir.path)) {
      files += entry.path().filename() != c.file;
    }
    EXPECT_EQ(files, 0) << "a run refused left files";
  }
}

} // namespace
} // namespace zapata::testing_support
