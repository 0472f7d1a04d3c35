#pragma once
// Memory the run needs against memory the process can have, checked before
// the fields are made: a grid larger than the machine ends at once with
// error 41, instead of growing until the kernel kills the process.

#include "model/run.h"

#include <cstdint>
#include <string>

namespace zapata {

// Bytes the process may still take under each limit; -1 where there is no
// limit or it cannot be read.
struct MemoryRoom {
  std::int64_t addressSpace = -1; // the address-space limit less the address space mapped
  std::int64_t cgroup = -1;       // the least room under the memory limits of the cgroup
                                  // and its ancestors: the limit less what is in use,
                                  // inactive file pages not counted as in use
  std::int64_t available = -1;    // the machine's MemAvailable and SwapFree
};

// Reads the room from the files under root (proc/self/status, proc/self/cgroup,
// proc/meminfo, sys/fs/cgroup), with addressSpaceLimit the soft limit of the
// address space in bytes, -1 for none.
MemoryRoom readMemoryRoom(const std::string &root, std::int64_t addressSpaceLimit);

// The same for this process on this machine.
MemoryRoom readMemoryRoom();

// Bytes the run takes at most on up to `threads` threads: the nineteen fields
// and the history as they are made, and the larger of what the steps take
// beside them (the teams of two segments of steps at once, solver/schedule.h)
// and what the work after the steps takes (the post-run scan's records, the
// buffers of the record writer and the result file). Everything a run
// allocates after the check is in it, so that error 41 comes before the
// first step or not at all. A grid whose fields cannot be made at all (error
// 179) needs 0: that error is raised as the fields are made.
std::int64_t memoryNeeded(const Grid &grid, const Settings &settings, int threads);

// The address space the run takes: memoryNeeded and the stacks of its
// threads, which take address space whether or not they are touched.
std::int64_t addressSpaceNeeded(const Grid &grid, const Settings &settings, int threads);

// The address space a thread's stack takes (the default of the threads the
// run starts); 0 where no address-space limit applies.
std::int64_t threadStackBytes();

// Under an address-space limit the threads allocate from one arena (glibc
// gives each thread that allocates an arena of its own, 64 MiB of address
// space reserved apiece), and large blocks are mapped and returned whole, so
// that what the run holds at once is what the check counted on.
void allocateFromOneArena();

// The most threads the run's steps may take: the team the time loop makes
// on the machine's usable processors.
int threadsAtMost(const Grid &grid, const Settings &settings);

// The tightest of the rooms in bytes, or -1 when none is known.
std::int64_t tightestRoom(const MemoryRoom &room);

// Bytes as "12.3 MiB" or "4.56 GiB".
std::string mebibytes(std::int64_t bytes);

// Throws FatalError 41, "insufficient virtual memory", with a second line
// naming what the run needs and the room it exceeds by the most, when it
// needs more than one of the rooms holds.
void checkMemory(const Grid &grid, const Settings &settings, const MemoryRoom &room, int threads);

} // namespace zapata
