#include "driver/memory.h"

#include "driver/diagnostics.h"
#include "model/error.h"
#include "model/field.h"
#include "model/history.h"
#include "solver/attenuation.h"
#include "solver/schedule.h"
#include "solver/timeloop.h"
#include "threads/cgroup.h"
#include "threads/cpus.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

namespace zapata {

namespace {

constexpr std::int64_t kB = 1024;
// What the record writer lays out on each thread after the steps (chunks of
// 512 records of up to two lines, two chunks a thread), and the result
// file's buffer.
constexpr std::int64_t recordBuffersPerThread = 256 * kB;
constexpr std::int64_t resultFileBuffer = 72 * kB;
// The guard page below each thread's stack.
constexpr std::int64_t stackGuardBytes = 4 * kB;

// The first number after "name:" on a line of a file of such lines
// (/proc/meminfo, /proc/self/status: kB), or -1.
std::int64_t readLabelled(const std::string &file, const std::string &name) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(name) && line.size() > name.size() && line[name.size()] == ':') {
      std::istringstream value(line.substr(name.size() + 1));
      std::int64_t n = -1;
      return value >> n ? n : -1;
    }
  }
  return -1;
}

// The value of "name N" in a memory.stat file, or 0.
std::int64_t readStat(const std::string &file, const std::string &name) {
  std::ifstream in(file);
  std::string key;
  std::int64_t n = 0;
  while (in >> key >> n) {
    if (key == name) {
      return n;
    }
  }
  return 0;
}

// A file holding one number; -1 when it is missing or holds "max".
std::int64_t readNumber(const std::string &file) {
  std::ifstream in(file);
  std::int64_t n = -1;
  return in >> n ? n : -1;
}

// The smaller of two rooms where -1 means none.
std::int64_t tighter(std::int64_t a, std::int64_t b) {
  return zapata::tighter(a, b, std::int64_t{-1});
}

// The least room under the limits of the cgroup at `path` below `mount` and
// of its ancestors up to the mount's root. A limit so large that it cannot
// be reached is none (version 1 writes "no limit" as almost 2^63).
std::int64_t cgroupRoom(const std::string &mount, std::string path, const char *limitFile,
                        const char *usageFile, const char *inactiveName) {
  constexpr std::int64_t noLimit = std::int64_t{1} << 60;
  std::int64_t room = -1;
  for (;;) {
    const std::string dir = mount + path;
    const std::int64_t limit = readNumber(dir + "/" + limitFile);
    const std::int64_t usage = readNumber(dir + "/" + usageFile);
    if (limit >= 0 && limit < noLimit && usage >= 0) {
      const std::int64_t inUse =
          usage - std::min(usage, readStat(dir + "/memory.stat", inactiveName));
      room = tighter(room, std::max<std::int64_t>(limit - inUse, 0));
    }
    if (path.empty() || path == "/") {
      return room;
    }
    const std::size_t slash = path.find_last_of('/');
    path.erase(slash == std::string::npos ? 0 : slash);
  }
}

// A line of /proc/self/cgroup with no controllers is version 2, one whose
// list names memory is version 1's memory controller.
std::int64_t cgroupRoom(const std::string &root) {
  std::int64_t room = -1;
  for (const CgroupLine &line : readCgroupLines(root + "/proc/self/cgroup")) {
    const std::string &path = line.path;
    if (line.controllers.empty()) {
      // The version-2 hierarchy, alone or beside version 1 (hybrid).
      for (const char *mount : {"/sys/fs/cgroup", "/sys/fs/cgroup/unified"}) {
        room = tighter(
            room, cgroupRoom(root + mount, path, "memory.max", "memory.current", "inactive_file"));
      }
    } else if (line.controls("memory")) {
      room = tighter(room, cgroupRoom(root + "/sys/fs/cgroup/memory", path, "memory.limit_in_bytes",
                                      "memory.usage_in_bytes", "total_inactive_file"));
    }
  }
  return room;
}

} // namespace

std::string mebibytes(std::int64_t bytes) {
  const double mib = static_cast<double>(bytes) / (1024.0 * 1024.0);
  return mib < 1024.0 ? formatFixed(mib, 1) + " MiB" : formatFixed(mib / 1024.0, 2) + " GiB";
}

MemoryRoom readMemoryRoom(const std::string &root, std::int64_t addressSpaceLimit) {
  MemoryRoom room;
  const std::int64_t mapped = readLabelled(root + "/proc/self/status", "VmSize");
  if (addressSpaceLimit >= 0 && mapped >= 0) {
    room.addressSpace = std::max<std::int64_t>(addressSpaceLimit - mapped * kB, 0);
  }
  room.cgroup = cgroupRoom(root);
  const std::int64_t available = readLabelled(root + "/proc/meminfo", "MemAvailable");
  const std::int64_t swap = readLabelled(root + "/proc/meminfo", "SwapFree");
  if (available >= 0) {
    room.available = (available + std::max<std::int64_t>(swap, 0)) * kB;
  }
  return room;
}

// What the heap takes beyond the bytes counted here: the pages each mapped
// block rounds up to and its headers, the set-up's small allocations. On
// 801 x 421 points on three threads a limit the count left room in ran out at
// the second segment's teams by less than this.
constexpr std::int64_t heapOverhead = 1 << 20;

std::int64_t memoryNeeded(const Grid &grid, const Settings &settings, int threads) {
  const std::int64_t nx = grid.nx, nz = grid.nz;
  const std::int64_t interior = (nx - 2) * (nz - 2);
  // The fields that createField refuses with error 179: the grid fields and
  // the points table, whose byte sizes must fit 32 bits.
  constexpr std::int64_t most = std::numeric_limits<std::uint32_t>::max() / 4;
  if (nx <= 0 || nz <= 0 || nx * nz > most || interior * 3 > most) {
    return 0;
  }
  const std::int64_t gridBytes = fieldBytes(nx, nz);
  std::int64_t fields = 16 * gridBytes + fieldBytes(interior, 3) + fieldBytes(nx, 2) +
                        historyBytes(settings.ntTotal) + 4096 + heapOverhead;
  if (usesRigidFooting(settings)) {
    // The records of zapataRigida.txt, four values every twentieth step
    // (twelve with the block's motions).
    fields +=
        fieldBytes((static_cast<std::int64_t>(settings.ntTotal) - 1) / footingRecordsApart + 1,
                   footingRecordValues(settings));
  }
  if (usesPml(settings)) {
    // Four memory variables along x in the side layers, four along z in the
    // bottom one.
    fields += 4 * 4 * (2 * settings.pmlCells * nz + settings.pmlCells * nx);
  }
  // With the soil's damping, memoryPerCell memory variables a cell (three
  // relaxation mechanisms for each of the three stresses); the teams' rows
  // take a row's with it (stepsStorageBound).
  if (usesSoilDamping(settings)) {
    fields += fieldBytes(nx, memoryPerCell * nz);
  }
  // The steps' teams and the work after them never live together: the
  // teams are gone when the reductions begin. After the steps, ten values of
  // four bytes for each point of the left half's scan, and the buffers of
  // the records laid out on the threads and of the result file.
  const std::int64_t steps = stepsStorageBound(grid, settings, threads);
  const std::int64_t scan = std::max<std::int64_t>(grid.nD - 1, 0) * (nz - 1) * 40;
  const std::int64_t writing = std::max(threads, 1) * recordBuffersPerThread + resultFileBuffer;
  return fields + std::max(steps, scan + writing);
}

std::int64_t tightestRoom(const MemoryRoom &room) {
  return tighter(tighter(room.addressSpace, room.cgroup), room.available);
}

int threadsAtMost(const Grid &grid, const Settings &settings) {
  return solverThreads(grid, settings, usableCpus());
}

std::int64_t addressSpaceNeeded(const Grid &grid, const Settings &settings, int threads) {
  const std::int64_t needed = memoryNeeded(grid, settings, threads);
  // Every thread's stack is address space, taken or not: the team's
  // workers, or the record writer's, and the console's thread.
  return needed == 0 ? 0 : needed + std::max(threads, 1) * (threadStackBytes() + stackGuardBytes);
}

void checkMemory(const Grid &grid, const Settings &settings, const MemoryRoom &room, int threads) {
  const std::int64_t needed = memoryNeeded(grid, settings, threads);
  const std::int64_t mapped = addressSpaceNeeded(grid, settings, threads);
  struct Limit {
    std::int64_t bytes, needed;
    const char *before, *after;
  };
  const Limit limits[] = {
      {room.addressSpace, mapped, "the address-space limit (ulimit -v) leaves ", ""},
      {room.cgroup, needed, "the memory limit of its cgroup leaves ", ""},
      {room.available, needed, "the machine has ", " available, free swap included"},
  };
  // The limit the run exceeds by the most.
  const Limit *tightest = nullptr;
  for (const Limit &limit : limits) {
    if (limit.bytes >= 0 && limit.needed > limit.bytes &&
        (tightest == nullptr || limit.needed - limit.bytes > tightest->needed - tightest->bytes)) {
      tightest = &limit;
    }
  }
  if (tightest == nullptr) {
    return;
  }
  throw FatalError{
      errorNoMemory, "insufficient virtual memory",
      "the run needs " + mebibytes(tightest->needed) + " (the fields of " +
          std::to_string(grid.nx) + " x " + std::to_string(grid.nz) + " points, the history of " +
          std::to_string(settings.ntTotal) + " steps and the solver's working rows" +
          (tightest != &limits[0] ? ""
           : threads > 1 ? " on " + std::to_string(threads) + " threads, their stacks included"
                         : std::string(" on 1 thread, its stack included")) +
          "); " + tightest->before + mebibytes(tightest->bytes) + tightest->after};
}

} // namespace zapata
