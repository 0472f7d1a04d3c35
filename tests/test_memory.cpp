// The memory a run needs against the room the process has, from files laid
// out as the kernel shows them, and once from the machine itself.

#include "driver/memory.h"
#include "driver/setup.h"
#include "model/error.h"
#include "model/run.h"
#include "solver/attenuation.h"

#include <gtest/gtest.h>

#include <cstdint>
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

constexpr std::int64_t MiB = 1024 * 1024;

// A directory of its own holding the given files, removed at the end.
struct FakeRoot {
  fs::path path;
  explicit FakeRoot(const std::vector<std::pair<std::string, std::string>> &files) {
    std::string pattern = (fs::temp_directory_path() / "zapata-memory-XXXXXX").string();
    EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
    path = pattern;
    for (const auto &[name, text] : files) {
      fs::create_directories((path / name).parent_path());
      std::ofstream(path / name) << text;
    }
  }
  ~FakeRoot() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

TEST(MemoryRoom, ReadFromEachSource) {
  const std::string meminfo = "MemTotal:       24678064 kB\n"
                              "MemFree:          1000000 kB\n"
                              "MemAvailable:        3072 kB\n"
                              "SwapTotal:           2048 kB\n"
                              "SwapFree:            1024 kB\n";
  const std::string status = "Name:\tzapata\nVmPeak:\t    9000 kB\nVmSize:\t    2048 kB\n";
  struct Case {
    const char *name;
    std::vector<std::pair<std::string, std::string>> files;
    std::int64_t addressSpaceLimit;
    MemoryRoom room;
  };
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
    if (name == "MemTotal:" || name == "SwapTotal:") {
      total += kB * 1024;
    }
  }
  const MemoryRoom room = readMemoryRoom();
  EXPECT_GT(room.available, 0);
  EXPECT_LE(room.available, total);
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_AS, &limit), 0);
  if (limit.rlim_cur == RLIM_INFINITY) {
    EXPECT_EQ(room.addressSpace, -1);
  } else {
    EXPECT_GE(room.addressSpace, 0);
    EXPECT_LT(room.addressSpace, static_cast<std::int64_t>(limit.rlim_cur));
  }
}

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
    EXPECT_GE(memoryNeeded(damped, damped) - memoryNeeded(run, run), soil);
    EXPECT_LE(memoryNeeded(damped, damped) - memoryNeeded(run, run), 9 * soil / 4 + 8192);
    std::int64_t made = run.Hist.rows.size() * 4;
    for (const Field *f : {&run.Vx, &run.VxN, &run.Vz, &run.VzN, &run.Sx, &run.SxN, &run.Sz,
                           &run.SzN, &run.Sxz, &run.SxzN, &run.SzD, &run.Pts, &run.AsentCol,
                           &run.ro, &run.lambda, &run.mu, &run.v, &run.E}) {
      made += f->size() * 4;
    }
    const std::int64_t grid = run.Vx.size() * 4;
    const std::int64_t needed = memoryNeeded(run, run);
    // The fields with their pages, and at most the bands' own copy of the
    // five wave fields with a quarter more.
    EXPECT_GT(needed, made + 19 * 4096);
    EXPECT_LE(needed, made + 20 * 4096 + 25 * grid / 4 + 64 * 1024);
  }
}

TEST(MemoryCheck, RefusesARunLargerThanTheTightestRoom) {
  zapata::Run run = typicalRun(Boundary::Damping);
  computeGridCounts(run);
  const std::int64_t needed = memoryNeeded(run, run);
  struct Case {
    MemoryRoom room;
    const char *says; // empty: the run goes on
  };
  const Case cases[] = {
      {{-1, -1, -1}, ""},
      {{needed, needed, needed}, ""},
      {{-1, -1, needed - 1}, "; the machine has 3.0 MiB available, free swap included"},
      {{needed - 1, 100 * MiB, needed}, "; the address-space limit (ulimit -v) leaves 3.0 MiB"},
      {{-1, MiB, MiB / 2}, "; the machine has 0.5 MiB available, free swap included"},
      {{5 * MiB, MiB / 4, -1}, "; the memory limit of its cgroup leaves 0.2 MiB"},
  };
  // 3.0 MiB to one decimal.
  ASSERT_GT(needed, 2.95 * MiB);
  ASSERT_LT(needed, 3.05 * MiB);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.says);
    try {
      checkMemory(run, run, c.room);
      EXPECT_EQ(std::string(c.says), "");
    } catch (const FatalError &error) {
      EXPECT_EQ(error.number, 41);
      EXPECT_EQ(error.text, "insufficient virtual memory");
      EXPECT_EQ(error.detail, "the run needs 3.0 MiB (the fields of 201 x 141 points, the "
                              "history of 100001 steps and the solver's working rows)" +
                                  std::string(c.says));
    }
  }
}

TEST(MemoryCheck, GridsBeyondTheFieldSizeAreLeftToTheirOwnError) {
  // 179 (a field over 4 GB) is raised as the fields are made, as before.
  zapata::Run run = typicalRun(Boundary::Damping);
  run.dx = run.dz = 0.0005f;
  computeGridCounts(run);
  EXPECT_EQ(memoryNeeded(run, run), 0);
  EXPECT_NO_THROW(checkMemory(run, run, {0, 0, 0}));
}

} // namespace
} // namespace zapata
