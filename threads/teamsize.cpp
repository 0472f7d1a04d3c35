#include "threads/teamsize.h"

#include <algorithm>
#include <cmath>

namespace zapata {

int calmToGrow(int active) { return std::max(4, 2 * active); }

int resizeTeam(int active, int size, double waiting, int idle, int &calm) {
  if (!(waiting >= 0.05)) {
    // Next to no waiting (or none measured).
    ++calm;
    if (calm >= calmToGrow(active) && active < size && idle >= 2) {
      calm = 0;
      return active + 1;
    }
    return active;
  }
  calm = 0;
  if (waiting < 0.25) {
    return active;
  }
  const double shed = std::max(1.0, std::round(std::min(waiting, static_cast<double>(size))));
  return std::max(1, active - static_cast<int>(shed));
}

} // namespace zapata
