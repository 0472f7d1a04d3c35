/*
 * Reads the soft address-space limit of this process and hands it to the two-argument
 * readMemoryRoom, as -1 when unlimited, unreadable or too large for int64.
 */
#include "driver/memory.h"

#include <cstdint>
#include <limits>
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

} // namespace zapata
