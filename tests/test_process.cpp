// zapata as a process: the dialogue's fatal errors, the refused grid, complete
// analyses and their result files, and result files that cannot be written.

#include "process_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace zapata::testing_support {
namespace {

const char *const resultFiles[3] = {"asentamientosDominio.txt", "acelero2.txt",
                                    "puntosModelar.txt"};

std::vector<std::string> filesIn(const fs::path &dir) {
  std::vector<std::string> names;
  for (const auto &entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// ---------------------------------------------------------------------------
// Fatal errors of the dialogue and the set-up: exact bytes, status, no files.

struct FatalCase {
  const char *name;
  std::string input;
  int promptsShown;
  int status;
  const char *message;
  std::string detail; // the line after the message, for the dialogue's errors
};

TEST(Process, FatalErrorsOfTheDialogueAndTheSetUp) {
  const std::string answers12 = "2\n3\n0.1\n0.1\n1800\n5e7\n0.3\n2000\n1e8\n0.25\n5000\n10\n";
  const FatalCase cases[] = {
      {"end of input at the first prompt", "", 1, 24,
       "zapata: severe (24): end-of-file during read, unit -4, file CONIN$\n",
       "zapata: answer 1 (B, width of the loaded strip, m): the input ended before it was "
       "answered\n"},
      {"end of input at the seventh prompt", "2\n3\n0.1\n0.1\n1800\n5e7\n   \n", 7, 24,
       "zapata: severe (24): end-of-file during read, unit -4, file CONIN$\n",
       "zapata: answer 7 (v_1, Poisson's ratio of stratum 1): the input ended before it was "
       "answered\n"},
      {"end of input at the thirteenth prompt", answers12, 13, 24,
       "zapata: severe (24): end-of-file during read, unit -4, file CONIN$\n",
       "zapata: answer 13 (Q0, dead load of machine and foundation, N/m2): the input ended "
       "before it was answered\n"},
      {"syntax error", "2\nabc\n", 2, 59,
       "zapata: severe (59): list-directed I/O syntax error, unit -4, file CONIN$\n",
       "zapata: answer 2 (H_1, thickness of stratum 1, m): the text read, 'abc', is not a "
       "number\n"},
      {"control bytes and a long line", "2\n\x1b[2J" + std::string(60, '9') + "\r\n", 2, 59,
       "zapata: severe (59): list-directed I/O syntax error, unit -4, file CONIN$\n",
       "zapata: answer 2 (H_1, thickness of stratum 1, m): the text read, '\\x1b[2J" +
           std::string(36, '9') + "'..., is not a number\n"},
      {"value beyond single precision", "1e39\n", 1, 64,
       "zapata: severe (64): input conversion error, unit -4, file CONIN$\n",
       "zapata: answer 1 (B, width of the loaded strip, m): the text read, '1e39', is beyond "
       "single precision (about 3.4e38) or a logical value\n"},
      {"logical value", "2\n3\n.TRUE.\n", 3, 64,
       "zapata: severe (64): input conversion error, unit -4, file CONIN$\n",
       "zapata: answer 3 (dx, horizontal grid spacing, m): the text read, '.TRUE.', is beyond "
       "single precision (about 3.4e38) or a logical value\n"},
      {"zero spacing", "2\n3\n0\n0.1\n1800\n5e7\n0.3\n2000\n1e8\n0.25\n5000\n10\n50000\n", 13, 1,
       "zapata: severe (1): the grid cannot be counted: 10 B / dx + 1 = Infinity columns and "
       "7 B / dz + 1 = 141 rows, with B (answer 1) = 2, dx (answer 3) = 0 and dz (answer 4) = "
       "0.1; each count must be a number below 2147483648\n",
       ""},
      {"zero strip width", "0\n3\n0.1\n0.1\n1800\n5e7\n0.3\n2000\n1e8\n0.25\n5000\n10\n50000\n", 13,
       1,
       "zapata: severe (1): grid of 1 columns and 1 rows is too small: the model needs at "
       "least 26 columns and 41 rows\n",
       ""},
      {"field byte size beyond 32 bits",
       "1000\n3\n0.1\n0.1\n1800\n5e7\n0.3\n2000\n1e8\n0.25\n5000\n10\n50000\n", 13, 179,
       "zapata: severe (179): Cannot allocate array - overflow on array size calculation.\n", ""},
  };
  for (const FatalCase &c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const Outcome outcome = runZapata(dir.path, c.input);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out, dialogueUpTo(c.promptsShown));
    EXPECT_EQ(outcome.err, c.message + c.detail);
    EXPECT_TRUE(filesIn(dir.path).empty());
  }
}

TEST(Process, InsufficientMemoryIsError41) {
#ifdef ZAPATA_SANITIZED
  GTEST_SKIP() << "an address-space limit cannot be combined with the sanitizers";
#endif
  if (otherPlatform()) {
    GTEST_SKIP() << "an address-space limit is a Linux one";
  }
  // 4001 x 2801 points: sixteen fields of 45 MB each cannot all be had in
  // 300 MB of address space, which the run finds before it makes them.
  TempDir dir;
  RunOptions options;
  options.addressSpaceLimit = 300u << 20;
  const Outcome outcome = runZapata(
      dir.path, "2\n3\n0.005\n0.005\n1800\n5e7\n0.3\n2000\n1e8\n0.25\n5000\n10\n50000\n", options);
  EXPECT_EQ(outcome.status, 41);
  EXPECT_TRUE(outcome.err.starts_with("zapata: severe (41): insufficient virtual memory\n"
                                      "zapata: the run needs "))
      << outcome.err;
  EXPECT_EQ(outcome.out, dialogueUpTo(13));
  EXPECT_TRUE(filesIn(dir.path).empty());
}

TEST(Process, OutOfMemoryIsRefusedBeforeTheFirstStepOrNotAtAll) {
#ifdef ZAPATA_SANITIZED
  GTEST_SKIP() << "an address-space limit cannot be combined with the sanitizers";
#endif
  if (otherPlatform()) {
    GTEST_SKIP() << "an address-space limit is a Linux one";
  }
  // Address-space limits at which the fields fit but the threads' stacks,
  // the teams of two segments (made every 1024 steps) or the records laid
  // out on threads after the steps would not: each run either ends whole,
  // with the bytes of a run without a limit, or is refused with error 41
  // and its second line before its first step.
  struct Case {
    const char *name;
    std::string input;
    const char *threads;
    std::vector<rlim_t> megabytes;
  };
  const Case cases[] = {
      {"the example on four threads",
       readFile(sourceDir() / "examples" / "faja-2m-dos-estratos.txt"),
       "4",
       {20, 28, 36, 44, 52}},
      // 801 x 421 points: the teams' storage of segment 2 failed at step 1025.
      {"801 x 421 on three threads",
       "8\n3\n0.1\n0.13333334\n1800\n5e7\n0.3\n2000\n1e8\n0.25\n5000\n10\n50000\n",
       "3",
       {64, 69, 71, 72, 74}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TempDir plainDir;
    RunOptions threads;
    threads.environment = {{"OMP_NUM_THREADS", c.threads}};
    const Outcome plain = runZapata(plainDir.path, c.input, threads);
    ASSERT_EQ(plain.status, 0) << plain.err;
    bool refused = false, whole = false;
    for (rlim_t megabytes : c.megabytes) {
      SCOPED_TRACE(std::to_string(megabytes) + " MB");
      TempDir dir;
      RunOptions options = threads;
      options.addressSpaceLimit = megabytes << 20;
      const Outcome outcome = runZapata(dir.path, c.input, options);
      if (outcome.status == 41) {
        refused = true;
        EXPECT_TRUE(outcome.err.starts_with(
            "zapata: severe (41): insufficient virtual memory\nzapata: the run needs "))
            << outcome.err;
        EXPECT_NE(outcome.err.find("; the address-space limit (ulimit -v) leaves "),
                  std::string::npos)
            << outcome.err;
        EXPECT_EQ(outcome.out, dialogueUpTo(13));
        EXPECT_TRUE(filesIn(dir.path).empty());
        continue;
      }
      whole = true;
      EXPECT_EQ(outcome.status, 0) << outcome.err;
      EXPECT_TRUE(outcome.out == plain.out);
      for (const char *file : {"acelero2.txt", "asentamientosDominio.txt", "puntosModelar.txt"}) {
        EXPECT_TRUE(readFile(dir.path / file) == readFile(plainDir.path / file)) << file;
      }
    }
    // The limits straddle the run's need.
    EXPECT_TRUE(refused);
    EXPECT_TRUE(whole);
  }
}

// Answers whose grid is no count at all (a spacing of 0, a denormal one,
// a B that is not finite or whose 10 B overflows, 2.5e9 columns) are refused
// for what they are, never as the "too small" grid of the integer a
// conversion gives.
TEST(Process, AGridThatCannotBeCountedSaysWhy) {
  struct Case {
    const char *B, *dx, *dz;
    std::string counts; // "10 B / dx + 1 = X columns and 7 B / dz + 1 = Y rows"
    std::string shown;  // the three answers as the line shows them
  };
  const Case cases[] = {
      {"2.5", "1e-8", "0.1", "2.5e+09 columns and 7 B / dz + 1 = 176",
       "2.5, dx (answer 3) = 1e-08"},
      {"2", "0", "0.1", "Infinity columns and 7 B / dz + 1 = 141", "2, dx (answer 3) = 0"},
      {"2", "1e-40", "0.1", "Infinity columns and 7 B / dz + 1 = 141", "2, dx (answer 3) = 1e-40"},
      {"2", "0.1", "1e-45", "201 columns and 7 B / dz + 1 = Infinity", "2, dx (answer 3) = 0.1"},
      {"Inf", "0.1", "0.1", "Infinity columns and 7 B / dz + 1 = Infinity",
       "Infinity, dx (answer 3) = 0.1"},
      {"NaN", "0.1", "0.1", "NaN columns and 7 B / dz + 1 = NaN", "NaN, dx (answer 3) = 0.1"},
      {"3.4e38", "0.1", "0.1", "Infinity columns and 7 B / dz + 1 = Infinity",
       "3.4e+38, dx (answer 3) = 0.1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.B) + " " + c.dx + " " + c.dz);
    TempDir dir;
    const Outcome outcome =
        runZapata(dir.path, std::string(c.B) + "\n3\n" + c.dx + "\n" + c.dz +
                                "\n1800\n5e7\n0.3\n2000\n1e8\n0.25\n5000\n10\n50000\n");
    EXPECT_EQ(outcome.status, 1);
    const std::string dz = std::string(c.dz) == "1e-45" ? "1.401e-45" : c.dz;
    EXPECT_EQ(withoutWarnings(outcome.err),
              "zapata: severe (1): the grid cannot be counted: 10 B / dx + 1 = " + c.counts +
                  " rows, with B (answer 1) = " + c.shown + " and dz (answer 4) = " + dz +
                  "; each count must be a number below 2147483648\n");
    EXPECT_EQ(outcome.out, dialogueUpTo(13));
    EXPECT_TRUE(filesIn(dir.path).empty());
  }
}

// --help and --version whose text cannot reach standard output fail, with a
// line on standard error.
TEST(Process, HelpAndVersionThatCannotBeShownFail) {
  if (otherPlatform()) {
    GTEST_SKIP() << "Wine gives a Windows program its own standard output";
  }
  for (const char *option : {"--help", "--version"}) {
    for (const bool closed : {false, true}) {
      SCOPED_TRACE(std::string(option) + (closed ? " to a closed output" : " to /dev/full"));
      TempDir dir;
      RunOptions options;
      options.arguments = {option};
      options.outFd = closed ? -1 : ::open("/dev/full", O_WRONLY);
      options.outClosed = closed;
      const Outcome outcome = runZapata(dir.path, "", options);
      if (options.outFd >= 0) {
        ::close(options.outFd);
      }
      EXPECT_EQ(outcome.status, 4);
      EXPECT_EQ(outcome.err,
                std::string("zapata: ") + option + ": standard output failed (" +
                    (closed ? "standard output is closed" : "No space left on device") +
                    "): the text was not written\n");
    }
  }
}

// ---------------------------------------------------------------------------
// The expected runs kept with the tests (computed by an independent
// implementation): every byte of the console, the status and the files.

TEST(Process, GoldenErrorRuns) {
  for (const char *name : {"bad-answer", "grid-refused", "input-ends"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    const Outcome outcome = runZapata(dir.path, readFile(goldenDir(name) / "input.txt"));
    EXPECT_EQ(std::to_string(outcome.status) + "\n", readFile(goldenDir(name) / "status.txt"));
    EXPECT_EQ(outcome.out, readFile(goldenDir(name) / "stdout.txt"));
    // The message line exactly; a dialogue error adds one line naming the answer.
    const std::string message = readFile(goldenDir(name) / "stderr.txt");
    EXPECT_EQ(outcome.err.substr(0, message.size()), message);
    const std::string detail = outcome.err.substr(std::min(message.size(), outcome.err.size()));
    EXPECT_TRUE(detail.empty() ||
                (detail.starts_with("zapata: answer ") && detail.find('\n') == detail.size() - 1))
        << detail;
    EXPECT_TRUE(filesIn(dir.path).empty());
  }
}

// The largest difference, against the size of the quantity (columnsApart),
// of any number of the complete runs of the examples and of the expected run
// between the Windows build and this one: the platforms' cosine and
// exponential differ in the last bit of a few load values and damping
// factors (doc/windows.md). Measured 2.1e-3; the bound leaves room for the
// last digit printed.
constexpr double otherPlatformApart = 2.5e-3;

TEST(Process, GoldenCompleteRunIsByteIdentical) {
  const fs::path golden = goldenDir("complete-run");
  TempDir dir;
  // The expected runs have the settlements of the earlier formula, which
  // --settlement=specified gives, byte for byte: it leaves no record of
  // itself after the echoes.
  RunOptions options;
  options.arguments = {"--settlement=specified"};
  const Outcome outcome = runZapata(dir.path, readFile(golden / "input.txt"), options);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  if (otherPlatform()) {
    // The run of this build is the reference: every byte outside the numbers
    // the same and every number in its field, the numbers close.
    TempDir hereDir;
    RunOptions here = options;
    here.thisBuild = true;
    const Outcome reference = runZapata(hereDir.path, readFile(golden / "input.txt"), here);
    ASSERT_EQ(reference.status, 0);
    for (const char *name : resultFiles) {
      SCOPED_TRACE(name);
      const std::optional<double> apart =
          columnsApart(readFile(dir.path / name), readFile(hereDir.path / name));
      ASSERT_TRUE(apart.has_value()) << "laid out otherwise";
      EXPECT_LE(*apart, otherPlatformApart);
    }
    const std::optional<double> apart = columnsApart(outcome.out, reference.out);
    ASSERT_TRUE(apart.has_value()) << "console laid out otherwise";
    EXPECT_LE(*apart, otherPlatformApart);
    return;
  }
  writeFile(dir.path / "stdout.txt", outcome.out);
  // The expected files themselves live beside the repository when they are
  // there; the digests kept with the tests say the same everywhere.
  const fs::path shared = sourceDir().parent_path() / "shared" / "golden" / "complete-run";
  std::istringstream sums(readFile(golden / "sha256sums"));
  std::string digest, name;
  int checked = 0;
  while (sums >> digest >> name) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(fs::exists(dir.path / name));
    EXPECT_EQ(sha256(dir.path / name), digest);
    if (fs::exists(shared / name) && readFile(dir.path / name) != readFile(shared / name)) {
      ADD_FAILURE() << name << " differs from " << (shared / name);
    }
    ++checked;
  }
  EXPECT_EQ(checked, 4);
}

// A damping of 0 is the elastic soil: the run's bytes are those of the run
// without the option, console and files.
TEST(Process, DampingOfZeroGivesTheBytesOfTheRunWithout) {
  const std::string input = readFile(goldenDir("complete-run") / "input.txt");
  TempDir plainDir, zeroDir;
  RunOptions zero;
  zero.arguments = {"--damping=0"};
  const Outcome plain = runZapata(plainDir.path, input, RunOptions{});
  const Outcome withZero = runZapata(zeroDir.path, input, zero);
  ASSERT_EQ(plain.status, 0);
  ASSERT_EQ(withZero.status, 0);
  EXPECT_EQ(withZero.err, plain.err);
  EXPECT_TRUE(withZero.out == plain.out);
  for (const char *name : resultFiles) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(readFile(zeroDir.path / name) == readFile(plainDir.path / name));
  }
}

TEST(Process, ThreadCountsGiveTheSameBits) {
  // The threads split the rows of the grid among them; each row is computed
  // the same way whoever sweeps it.
  const std::string input = readFile(sourceDir() / "examples" / "faja-3m-malla-gruesa.txt");
  TempDir oneDir, threeDir;
  RunOptions one, three;
  one.environment = {{"OMP_NUM_THREADS", "1"}};
  three.environment = {{"OMP_NUM_THREADS", "3"}};
  const Outcome onOne = runZapata(oneDir.path, input, one);
  const Outcome onThree = runZapata(threeDir.path, input, three);
  ASSERT_EQ(onOne.status, 0) << onOne.err;
  ASSERT_EQ(onThree.status, 0) << onThree.err;
  EXPECT_TRUE(onOne.out == onThree.out);
  for (const char *name : resultFiles) {
    EXPECT_TRUE(readFile(oneDir.path / name) == readFile(threeDir.path / name)) << name;
  }
}

} // namespace
} // namespace zapata::testing_support
