#include "output/dirlock.h"

#include "output/descriptor.h"

#include <string>

namespace zapata {

void warnOfLockWait(bool overProgressLine) {
  const std::string line =
      std::string(overProgressLine ? "\r\x1b[K" : "") +
      "zapata: warning: result files: another run is writing its result files in this "
      "directory; waiting for it to finish\n";
  writeAll(2, line);
}

} // namespace zapata
