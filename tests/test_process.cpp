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
       "zapata: severe (1): grid of -2147483648 columns and 141 rows is too small: the model "
       "needs at least 26 columns and 41 rows\n",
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

TEST(Process, OutOfMemoryOnAnyThreadIsError41) {
#ifdef ZAPATA_SANITIZED
  GTEST_SKIP() << "an address-space limit cannot be combined with the sanitizers";
#endif
  if (otherPlatform()) {
    GTEST_SKIP() << "an address-space limit is a Linux one";
  }
  // The example on four threads under address-space limits at which the
  // threads' stacks, the teams' rows or the records laid out on threads no
  // longer fit: each run either ends whole, with the bytes of a run without
  // a limit (a thread the system refuses only makes the team smaller), or
  // stops with error 41 and its line, and never aborts.
  const std::string input = readFile(sourceDir() / "examples" / "faja-2m-dos-estratos.txt");
  TempDir plainDir;
  RunOptions four;
  four.environment = {{"OMP_NUM_THREADS", "4"}};
  const Outcome plain = runZapata(plainDir.path, input, four);
  ASSERT_EQ(plain.status, 0) << plain.err;
  for (rlim_t megabytes : {20, 28, 36, 44}) {
    SCOPED_TRACE(std::to_string(megabytes) + " MB");
    TempDir dir;
    RunOptions options = four;
    options.addressSpaceLimit = megabytes << 20;
    const Outcome outcome = runZapata(dir.path, input, options);
    if (outcome.status == 41) {
      EXPECT_EQ(outcome.err, "zapata: severe (41): insufficient virtual memory\n");
      EXPECT_EQ(plain.out.compare(0, outcome.out.size(), outcome.out), 0);
      continue;
    }
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, plain.out);
    for (const char *file : {"acelero2.txt", "asentamientosDominio.txt", "puntosModelar.txt"}) {
      EXPECT_EQ(readFile(dir.path / file), readFile(plainDir.path / file)) << file;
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
  // The expected runs have the settlements of the earlier formula, which
  // --settlement=specified gives, byte for byte: it leaves no record of
  // itself after the echoes; nor does --damping=0, the elastic soil.
  for (const char *damping : {"", "--damping=0"}) {
    SCOPED_TRACE(damping);
    TempDir dir;
    RunOptions options;
    options.arguments = {"--settlement=specified"};
    if (*damping != '\0') {
      options.arguments.push_back(damping);
    }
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
      continue;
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
