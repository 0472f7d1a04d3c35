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

// Bytes the run takes at most: the nineteen fields and the history as they are
// made, and the larger of the time loop's own rows of the bands (five wave
// fields and a quarter more, with the damping bands) and the post-run scan's
// records. A grid whose
// fields cannot be made at all (error 179) needs 0: that error is raised as
// the fields are made.
std::int64_t memoryNeeded(const Grid &grid, const Settings &settings);

// Throws FatalError 41, "insufficient virtual memory", with a second line
// naming what the run needs and the tightest room, when it needs more than
// one of the rooms holds.
void checkMemory(const Grid &grid, const Settings &settings, const MemoryRoom &room);

} // namespace zapata
