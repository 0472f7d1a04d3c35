// zapata as a process under faults and limits: a console that cannot be
// written, a broken pipe, a directory as standard input, too little memory,
// and two runs that share one working directory. Each case checks the status,
// standard error and what is left in the directory.

#include "process_util.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/mount.h>
#include <thread>
#include <vector>

namespace zapata::testing_support {
namespace {

const char *const resultFiles[3] = {"asentamientosDominio.txt", "acelero2.txt",
                                    "puntosModelar.txt"};

std::string smallestGridInput() { return readFile(sourceDir() / "examples" / "malla-minima.txt"); }

// The smallest grid with another amplitude Qe (answer 11).
std::string smallestGridWithQe(const std::string &Qe) {
  std::istringstream in(smallestGridInput());
  std::string line, text;
  for (int k = 1; std::getline(in, line); ++k) {
    text += (k == 11 ? Qe : line) + "\n";
  }
  return text;
}

// A run of the smallest grid with nothing in its way.
struct Reference {
  Outcome outcome;
  std::string files[3];
};

const Reference &reference() {
  static const Reference ref = [] {
    Reference r;
    TempDir dir;
    r.outcome = runZapata(dir.path, smallestGridInput());
    for (int k = 0; k < 3; ++k) {
      r.files[k] = readFile(dir.path / resultFiles[k]);
    }
    return r;
  }();
  return ref;
}

std::string consoleLine(std::uint64_t written, const std::string &why, std::uint64_t total) {
  return "zapata: warning: console: standard output failed after " + std::to_string(written) +
         " bytes (" + why + "): " + std::to_string(total - written) + " of the console's " +
         std::to_string(total) + " bytes were lost; the result files are complete\n";
}

// A file system of 64 KiB mounted for the test, when it may mount one.
struct SmallFileSystem {
  TempDir mountPoint;
  bool mounted = false;
  SmallFileSystem() {
    mounted = ::mount("tmpfs", mountPoint.path.c_str(), "tmpfs", 0, "size=64k") == 0;
  }
  ~SmallFileSystem() {
    if (mounted) {
      ::umount2(mountPoint.path.c_str(), MNT_DETACH);
    }
  }
};

TEST(Faults, ConsoleThatCannotBeWritten) {
  const Reference &ref = reference();
  ASSERT_EQ(ref.outcome.status, 0) << ref.outcome.err;
  const std::uint64_t total = ref.outcome.out.size();
  SmallFileSystem small;
  struct Case {
    const char *name;
    std::function<int()> openConsole; // the descriptor standard output gets, or -1
    bool closed;
    std::string why;
  };
  const Case cases[] = {
      {"a full device", [] { return ::open("/dev/full", O_WRONLY); }, false,
       "No space left on device"},
      {"standard output closed", [] { return -1; }, true, "standard output is closed"},
      {"a small file system",
       [&small] {
         return small.mounted ? ::open((small.mountPoint.path / "consola.txt").c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0666)
                              : -1;
       },
       false, "No space left on device"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "a small file system" && !small.mounted) {
      std::printf("note: no tmpfs could be mounted: the small file system is not tried\n");
      continue;
    }
    TempDir dir;
    RunOptions options;
    options.outFd = c.openConsole();
    options.outClosed = c.closed;
    const Outcome outcome = runZapata(dir.path, smallestGridInput(), options);
    if (options.outFd >= 0) {
      ::close(options.outFd);
    }
    // What reached the console is the console up to the error.
    std::uint64_t written = 0;
    if (small.mounted && std::string(c.name) == "a small file system") {
      const std::string console = readFile(small.mountPoint.path / "consola.txt");
      written = console.size();
      EXPECT_GT(written, 0u);
      EXPECT_LT(written, total);
      EXPECT_EQ(console, ref.outcome.out.substr(0, console.size()));
    }
    EXPECT_EQ(outcome.status, 4);
    EXPECT_EQ(outcome.err, ref.outcome.err + consoleLine(written, c.why, total));
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(readFile(dir.path / resultFiles[k]), ref.files[k]) << resultFiles[k];
    }
  }
}

TEST(Faults, EndsThatStopTheRunBeforeItsFiles) {
  // A pipe whose reader has gone: the usual end by SIGPIPE at the first line,
  // as a run started with the signal's default action has it.
  ::signal(SIGPIPE, SIG_DFL);
  int brokenPipe[2];
  ASSERT_EQ(::pipe(brokenPipe), 0);
  ::close(brokenPipe[0]);
  struct Case {
    const char *name;
    std::string input;
    RunOptions options;
    bool needsAddressLimit;
    int status;
    std::string out, err;
    const char *errContains; // for the second line that depends on the machine
  };
  const std::string hugeGrid =
      "2\n3\n0.005\n0.005\n1800\n5e7\n0.3\n2000\n1e8\n0.25\n5000\n10\n50000\n";
  std::vector<Case> cases;
  {
    Case c{"a broken pipe", smallestGridInput(), {}, false, 128 + SIGPIPE, "", "", nullptr};
    c.options.outFd = brokenPipe[1];
    cases.push_back(c);
  }
  {
    Case c{"standard input is a directory",
           "",
           {},
           false,
           24,
           dialogueUpTo(1),
           "zapata: severe (24): end-of-file during read, unit -4, file CONIN$\n"
           "zapata: standard input is a directory, not a file of answers (zapata < ANSWERS)\n",
           nullptr};
    c.options.inFrom = sourceDir().string();
    cases.push_back(c);
  }
  {
    // 4001 x 2801 points: sixteen fields of 45 MB each in 300 MB of address space.
    Case c{"a grid larger than the address space",
           hugeGrid,
           {},
           true,
           41,
           dialogueUpTo(13),
           "zapata: severe (41): insufficient virtual memory\n"
           "zapata: the run needs 1.24 GiB (the fields of 4001 x 2801 points, the history of "
           "100001 steps and the solver's working rows on 2 threads, their stacks included); the "
           "address-space limit (ulimit -v) leaves ",
           nullptr};
    c.options.addressSpaceLimit = 300u << 20;
    cases.push_back(c);
  }
  {
    // An answer line of 96 MiB cannot be held in 64 MiB: the memory runs out
    // in the dialogue, where no check comes first.
    Case c{"an answer line larger than the address space",
           "2\n" + std::string(96u << 20, '9') + "\n",
           {},
           true,
           41,
           dialogueUpTo(2),
           "zapata: severe (41): insufficient virtual memory\n",
           nullptr};
    c.options.addressSpaceLimit = 64u << 20;
    cases.push_back(c);
  }
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
#ifdef ZAPATA_SANITIZED
    if (c.needsAddressLimit) {
      continue; // an address-space limit cannot be combined with the sanitizers
    }
#endif
    TempDir dir;
    const Outcome outcome = runZapata(dir.path, c.input, c.options);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out, c.out);
    if (c.err.ends_with("leaves ")) {
      // The room left depends on what the process has mapped.
      EXPECT_TRUE(outcome.err.starts_with(c.err)) << outcome.err;
      EXPECT_TRUE(outcome.err.ends_with(" MiB\n")) << outcome.err;
      EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 2) << outcome.err;
    } else {
      EXPECT_EQ(outcome.err, c.err);
    }
    EXPECT_TRUE(fs::is_empty(dir.path));
  }
  ::close(brokenPipe[1]);
}

// The echo's amplitude line of a result file, "Carga exc\xE9ntrica u oscilante, Qe (N) = ...".
std::string echoedQe(const std::string &file) {
  const std::string label = "Carga exc\xE9ntrica u oscilante, Qe (N) = ";
  const std::size_t at = file.find(label);
  return at == std::string::npos ? "" : file.substr(at, file.find("\r\n", at) - at);
}

TEST(Faults, TwoRunsInOneDirectoryLeaveTheFilesOfOne) {
  // Each run alone first, in a directory of its own.
  const std::string amplitudes[2] = {"5000", "6000"};
  std::string alone[2][3];
  for (int r = 0; r < 2; ++r) {
    TempDir own;
    const Outcome outcome = runZapata(own.path, smallestGridWithQe(amplitudes[r]));
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    for (int k = 0; k < 3; ++k) {
      alone[r][k] = readFile(own.path / resultFiles[k]);
    }
  }
  ASSERT_NE(echoedQe(alone[0][1]), echoedQe(alone[1][1]));

  // The test holds the directory, as a run writing its files does, until
  // both runs have come to their files and said that they wait.
  TempDir dir;
  // Not handed on to the runs: a lock goes with every descriptor of it.
  const int held = ::open(dir.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  // The files of run r's streams, beside the directory, are named after ".r".
  const auto streamsOf = [](int r) {
    std::string name(1, '.');
    name += std::to_string(r);
    return name;
  };
  Started started[2];
  for (int r = 0; r < 2; ++r) {
    RunOptions options;
    options.streams = streamsOf(r);
    started[r] = startZapata(dir.path, smallestGridWithQe(amplitudes[r]), options);
  }
  const std::string waiting = "zapata: warning: result files: another run is writing its result "
                              "files in this directory; waiting for it to finish\n";
  for (int r = 0; r < 2; ++r) {
    const fs::path err = besideDir(dir.path, (streamsOf(r) + ".err").c_str());
    // Bounded: a run of this grid takes well under a second.
    for (int tries = 0; tries < 6000 && readFile(err).find(waiting) == std::string::npos; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ::close(held);
  Outcome outcome[2];
  for (int r = 0; r < 2; ++r) {
    outcome[r] = finishZapata(dir.path, started[r]);
    EXPECT_EQ(outcome[r].status, 0) << outcome[r].err;
    EXPECT_EQ(std::count(outcome[r].err.begin(), outcome[r].err.end(), '\n') -
                  std::count(reference().outcome.err.begin(), reference().outcome.err.end(), '\n'),
              1)
        << outcome[r].err;
    EXPECT_NE(outcome[r].err.find(waiting), std::string::npos) << outcome[r].err;
  }
  // The three files are those of one run, whole, byte for byte.
  const std::string history = readFile(dir.path / "acelero2.txt");
  const int last = echoedQe(history) == echoedQe(alone[0][1]) ? 0 : 1;
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(readFile(dir.path / resultFiles[k]), alone[last][k])
        << resultFiles[k] << " is not that of the run with Qe = " << amplitudes[last];
  }
}

} // namespace
} // namespace zapata::testing_support
