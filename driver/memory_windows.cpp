#include "driver/memory.h"

#include <cstdint>
#include <windows.h>

namespace zapata {

MemoryRoom readMemoryRoom() {
  // Windows has no address-space limit like ulimit -v and no cgroup: the room
  // is the commit charge the system can still grant, physical memory and the
  // page file together ("available, free swap included").
  MemoryRoom room;
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (::GlobalMemoryStatusEx(&status) != 0) {
    constexpr DWORDLONG most = static_cast<DWORDLONG>(INT64_MAX);
    room.available =
        static_cast<std::int64_t>(status.ullAvailPageFile < most ? status.ullAvailPageFile : most);
  }
  return room;
}

// Windows has no address-space limit to count stacks or arenas against.
std::int64_t threadStackBytes() { return 0; }
void allocateFromOneArena() {}

} // namespace zapata
