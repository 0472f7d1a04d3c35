#include "driver/memory.h"

#include <cstdint>
#include <limits>
#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>

namespace zapata {

MemoryRoom readMemoryRoom() {
  rlimit limit{};
  std::int64_t addressSpace = -1;
  if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      limit.rlim_cur < static_cast<rlim_t>(std::numeric_limits<std::int64_t>::max())) {
    addressSpace = static_cast<std::int64_t>(limit.rlim_cur);
  }
  return readMemoryRoom("", addressSpace);
}

std::int64_t threadStackBytes() {
  pthread_attr_t attr;
  std::size_t size = 0;
  if (::pthread_getattr_default_np(&attr) == 0) {
    ::pthread_attr_getstacksize(&attr, &size);
    ::pthread_attr_destroy(&attr);
  }
  return static_cast<std::int64_t>(size);
}

void allocateFromOneArena() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
#ifdef __GLIBC__
    ::mallopt(M_ARENA_MAX, 1);
    // Storage of 128 KiB or more mapped and returned whole: a threshold that
    // rises with every block freed (glibc's default) would take the teams'
    // storage, made anew every segment, from the heap, whose holes grow it
    // beyond what the check counted.
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
  }
}

} // namespace zapata
