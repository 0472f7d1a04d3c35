// The memory a run needs against the room the process has, from files laid
// out as the kernel shows them, and once from the machine itself.

#include "driver/memory.h"
#include "driver/setup.h"
#include "model/error.h"
#include "model/run.h"
#include "solver/attenuation.h"
#include "solver/bands.h"
#include "solver/blocks.h"
#include "solver/plan.h"
#include "solver/pml.h"
#include "solver/schedule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zapata {
namespace {

namespace fs = std::filesystem;

// Exercises the memory check in its three stages: readMemoryRoom turns kernel files into three
// byte counts, memoryNeeded estimates what a run takes, and checkMemory throws a FatalError when
// the estimate exceeds the tightest count. A count of -1 means that source sets no bound, while 0
// means nothing is left. The room tests build a small directory tree per case, and the others
// share one typical run, whose grid must be counted by computeGridCounts or setUpModel before
// memoryNeeded is asked.
constexpr std::int64_t MiB = 1024 * 1024;

// A directory of its own holding the given files, removed at the end.
struct FakeRoot {
  fs::path path;
  // File names must be relative: joining an absolute name to path would discard the temporary
  // directory and write to the real one.
  explicit FakeRoot(const std::vector<std::pair<std::string, std::string>> &files) {
    std::string pattern = (fs::temp_directory_path() / "zapata-memory-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the directory's real name only after
    // this call. EXPECT is used because ASSERT returns from the function, which a constructor does
    // not allow.
    EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
    path = pattern;
    for (const auto &[name, text] : files) {
      fs::create_directories((path / name).parent_path());
      std::ofstream(path / name) << text;
    }
  }
  ~FakeRoot() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

TEST(MemoryRoom, ReadFromEachSource) {
  // MemFree and SwapTotal are there to be ignored: the expected room is MemAvailable plus
  // SwapFree, 3072 + 1024 kB = 4 MiB.
  const std::string meminfo = "MemTotal:       24678064 kB\n"
                              "MemFree:          1000000 kB\n"
                              "MemAvailable:        3072 kB\n"
                              "SwapTotal:           2048 kB\n"
                              "SwapFree:            1024 kB\n";
  // VmSize counts as the address space in use, not the larger VmPeak: a limit of 10 MiB less 2048
  // kB leaves 8 MiB.
  const std::string status = "Name:\tzapata\nVmPeak:\t    9000 kB\nVmSize:\t    2048 kB\n";
  struct Case {
    const char *name;
    std::vector<std::pair<std::string, std::string>> files;
    // In bytes; -1 stands for no limit.
    std::int64_t addressSpaceLimit;
    MemoryRoom room;
  };
  // Cgroup room is the limit less usage, with inactive file pages taken off the usage, and the
  // smallest along the path to the root wins. The parent's limit gives 5 - (4 - 2) = 3 MiB; of a
  // child with 2 - 1 and a parent with 8 - 1, the child's 1 MiB counts; the version 1 root gives
  // 16 - (12 - 2) = 6 MiB. Use beyond a limit gives 0, never a negative number, which could be
  // mistaken for the -1 of no limit.
  const Case cases[] = {
      {"nothing to read", {}, -1, {-1, -1, -1}},
      {"machine and address space",
       {{"proc/meminfo", meminfo}, {"proc/self/status", status}},
       10 * MiB,
       {8 * MiB, -1, 4 * MiB}},
      {"address space already beyond the limit", {{"proc/self/status", status}}, MiB, {0, -1, -1}},
      {"no limit in the cgroup (version 2)",
       {{"proc/self/cgroup", "0::/a/b\n"},
        {"sys/fs/cgroup/a/b/memory.max", "max\n"},
        {"sys/fs/cgroup/a/b/memory.current", "1048576\n"}},
       -1,
       {-1, -1, -1}},
      {"the parent's limit, inactive file pages not in use (version 2)",
       {{"proc/self/cgroup", "0::/a/b\n"},
        {"sys/fs/cgroup/a/b/memory.max", "max\n"},
        {"sys/fs/cgroup/a/b/memory.current", "1048576\n"},
        {"sys/fs/cgroup/a/memory.max", "5242880\n"},
        {"sys/fs/cgroup/a/memory.current", "4194304\n"},
        {"sys/fs/cgroup/a/memory.stat", "anon 3145728\ninactive_file 2097152\nactive_file 0\n"}},
       -1,
       {-1, 3 * MiB, -1}},
      {"the tighter of a cgroup and its parent (version 2 beside version 1)",
       {{"proc/self/cgroup", "1:cpu:/\n0::/a/b\n"},
        {"sys/fs/cgroup/unified/a/b/memory.max", "2097152\n"},
        {"sys/fs/cgroup/unified/a/b/memory.current", "1048576\n"},
        {"sys/fs/cgroup/unified/a/memory.max", "8388608\n"},
        {"sys/fs/cgroup/unified/a/memory.current", "1048576\n"}},
       -1,
       {-1, MiB, -1}},
      {"version 1: no limit written as almost 2^63, the root's limit counts",
       {{"proc/self/cgroup", "5:cpuacct,memory:/x\n4:cpu:/y\n"},
        {"sys/fs/cgroup/memory/x/memory.limit_in_bytes", "9223372036854771712\n"},
        {"sys/fs/cgroup/memory/x/memory.usage_in_bytes", "1048576\n"},
        {"sys/fs/cgroup/memory/memory.limit_in_bytes", "16777216\n"},
        {"sys/fs/cgroup/memory/memory.usage_in_bytes", "12582912\n"},
        {"sys/fs/cgroup/memory/memory.stat", "cache 0\ntotal_inactive_file 2097152\n"}},
       -1,
       {-1, 6 * MiB, -1}},
      {"usage over the limit leaves nothing",
       {{"proc/self/cgroup", "0::/\n"},
        {"sys/fs/cgroup/memory.max", "1048576\n"},
        {"sys/fs/cgroup/memory.current", "2097152\n"}},
       -1,
       {-1, 0, -1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Lives for one pass of the loop, so no case sees the files of another.
    const FakeRoot root(c.files);
    const MemoryRoom room = readMemoryRoom(root.path.string(), c.addressSpaceLimit);
    EXPECT_EQ(room.addressSpace, c.room.addressSpace);
    EXPECT_EQ(room.cgroup, c.room.cgroup);
    EXPECT_EQ(room.available, c.room.available);
  }
}

TEST(MemoryRoom, ThisMachine) {
  // What /proc/meminfo says now lies between nothing and all of the machine.
  std::ifstream in("/proc/meminfo");
  std::int64_t total = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string name;
    std::int64_t kB = 0;
    fields >> name >> kB;
    // Swap is part of the upper bound because the available figure includes free swap.
    if (name == "MemTotal:" || name == "SwapTotal:") {
      total += kB * 1024;
    }
  }
  const MemoryRoom room = readMemoryRoom();
  EXPECT_GT(room.available, 0);
  EXPECT_LE(room.available, total);
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_AS, &limit), 0);
  // Tested before the cast below, since RLIM_INFINITY does not fit a signed 64-bit integer.
  if (limit.rlim_cur == RLIM_INFINITY) {
    EXPECT_EQ(room.addressSpace, -1);
  } else {
    EXPECT_GE(room.addressSpace, 0);
    // Strictly less, as the running process already occupies some address space.
    EXPECT_LT(room.addressSpace, static_cast<std::int64_t>(limit.rlim_cur));
  }
}

// Gives 201 x 141 points once the grid is counted; the refusal text below quotes those numbers, so
// changing the dimensions or spacing here means changing it too.
zapata::Run typicalRun(Boundary boundary) {
  zapata::Run run;
  run.B = 2.0f;
  run.H_1 = 3.0f;
  run.dx = run.dz = 0.1f;
  run.ro_1 = run.ro_2 = 1800.0f;
  run.E_1 = run.E_2 = 5.0e7f;
  run.v_1 = run.v_2 = 0.3f;
  run.boundary = boundary;
  computeDerivedConstants(run);
  return run;
}

TEST(MemoryNeeded, CoversTheFieldsTheSetUpMakes) {
  for (Boundary boundary : {Boundary::Damping, Boundary::Pml}) {
    zapata::Run run = typicalRun(boundary);
    setUpModel(run);
    // The damped soil's memory variables, counted before the first step.
    zapata::Run damped = typicalRun(boundary);
    damped.xi_1 = damped.xi_2 = 0.05f;
    computeGridCounts(damped);
    createSoilMemory(damped, damped);
    const std::int64_t soil = damped.soilMemory.size() * 4;
    EXPECT_GE(memoryNeeded(damped, damped, 1) - memoryNeeded(run, run, 1), soil);
    EXPECT_LE(memoryNeeded(damped, damped, 1) - memoryNeeded(run, run, 1), soil + 8192);
    std::int64_t made = run.Hist.rows.size() * 4;
    for (const Field *f : {&run.Vx, &run.VxN, &run.Vz, &run.VzN, &run.Sx, &run.SxN, &run.Sz,
                           &run.SzN, &run.Sxz, &run.SxzN, &run.SzD, &run.Pts, &run.AsentCol,
                           &run.ro, &run.lambda, &run.mu, &run.v, &run.E}) {
      made += f->size() * 4;
    }
    for (int threads : {1, 2, 15}) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      const std::int64_t needed = memoryNeeded(run, run, threads);
      // The fields with their pages, and beside them the steps' storage and
      // what comes after the steps, the scan's records first.
      const std::int64_t scan = static_cast<std::int64_t>(run.nD - 1) * (run.nz - 1) * 40;
      const std::int64_t steps = stepsStorageBound(run, run, threads);
      // The absorbing layer's memory variables, beside the fields.
      const std::int64_t N = boundary == Boundary::Pml ? run.pmlCells : 0;
      const std::int64_t layer = 16 * (2 * N * run.nz + N * run.nx);
      // And a mebibyte for the heap's own overhead.
      const std::int64_t heap = 1 << 20;
      EXPECT_GE(needed, made + 19 * 4096 + heap + layer + std::max(steps, scan));
      EXPECT_LE(needed, made + 20 * 4096 + heap + layer + 64 * 1024 +
                            std::max(steps, scan + (threads + 1) * 256 * 1024));
    }
  }
}

// What two teams of a segment each take, however the rows are split among
// their bands, lies within the bound the memory check counts.
TEST(MemoryNeeded, CoversTheTeamsOfTheSteps) {
  // Each edge, and each with the damped soil, whose rows take their memory
  // variables along.
  for (const auto &[boundary, xi] : {std::pair{Boundary::Damping, 0.0f},
                                     {Boundary::Pml, 0.0f},
                                     {Boundary::Damping, 0.05f},
                                     {Boundary::Pml, 0.05f}}) {
    zapata::Run run = typicalRun(boundary);
    run.xi_1 = run.xi_2 = xi;
    setUpModel(run);
    if (usesSoilDamping(run)) {
      createSoilMemory(run, run);
    }
    for (int bands : {1, 2, 3, 15}) {
      SCOPED_TRACE(std::to_string(bands) + " bands");
      const SolverPlan plan = prepareSolver(run, bands);
      if (plan.pml.cells > 0 && run.pml.VxX.empty()) {
        createPmlMemory(run, run, plan.pml);
      }
      // The even split of the plan, and one whose first band takes most rows.
      std::vector<double> shares(static_cast<std::size_t>(bands), 1.0);
      shares[0] = 8.0;
      std::vector<int> first = plan.bandFirst, last = plan.bandLast;
      splitRowsByShare(plan, run.nz, shares, first, last);
      std::int64_t taken = 0;
      for (const auto &[f, l] :
           {std::pair{plan.bandFirst, plan.bandLast}, std::pair{first, last}}) {
        const StepTeam team(run, plan, f, l, 1, 10, nullptr);
        for (const BandWindow &w : team.windows) {
          taken += static_cast<std::int64_t>(w.storage.size) * 4;
        }
      }
      const std::int64_t bound = stepsStorageBound(run, run, bands);
      EXPECT_LE(taken, bound);
      // Not far beyond it: the bound is what the check refuses by.
      EXPECT_GT(taken, bound / 2);
    }
  }
}

TEST(MemoryCheck, RefusesARunLargerThanTheTightestRoom) {
  zapata::Run run = typicalRun(Boundary::Damping);
  computeGridCounts(run);
  const std::int64_t needed = memoryNeeded(run, run, 1);
  const std::int64_t mapped = addressSpaceNeeded(run, run, 1);
  const auto mib = [](std::int64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / MiB);
    return std::string(text);
  };
  const std::string what = "(the fields of 201 x 141 points, the history of 100001 steps and "
                           "the solver's working rows";
  struct Case {
    MemoryRoom room;
    std::string says; // empty: the run goes on
  };
  // The address space counts the threads' stacks too; the room exceeded by
  // the most is named.
  const Case cases[] = {
      {{-1, -1, -1}, ""},
      {{mapped, needed, needed}, ""},
      {{-1, -1, needed - 1},
       "the run needs 4.1 MiB " + what +
           "); the machine has 4.1 MiB available, free swap included"},
      {{mapped - 1, 100 * MiB, needed},
       "the run needs " + mib(mapped) + " " + what +
           " on 1 thread, its stack included); the address-space limit (ulimit -v) leaves " +
           mib(mapped - 1)},
      {{-1, MiB, MiB / 2},
       "the run needs 4.1 MiB " + what +
           "); the machine has 0.5 MiB available, free swap included"},
      {{mapped, MiB / 4, -1},
       "the run needs 4.1 MiB " + what + "); the memory limit of its cgroup leaves 0.2 MiB"},
  };
  // 4.1 MiB to one decimal.
  ASSERT_GT(needed, 4.05 * MiB);
  ASSERT_LT(needed, 4.15 * MiB);
  ASSERT_GT(mapped, needed);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.says);
    try {
      checkMemory(run, run, c.room, 1);
      EXPECT_EQ(c.says, "");
    } catch (const FatalError &error) {
      EXPECT_EQ(error.number, 41);
      EXPECT_EQ(error.text, "insufficient virtual memory");
      EXPECT_EQ(error.detail, c.says);
    }
  }
}

TEST(MemoryCheck, GridsBeyondTheFieldSizeAreLeftToTheirOwnError) {
  // 179 (a field over 4 GB) is raised as the fields are made, as before.
  zapata::Run run = typicalRun(Boundary::Damping);
  run.dx = run.dz = 0.0005f;
  computeGridCounts(run);
  EXPECT_EQ(memoryNeeded(run, run, 4), 0);
  EXPECT_NO_THROW(checkMemory(run, run, {0, 0, 0}, 4));
}

} // namespace
} // namespace zapata
