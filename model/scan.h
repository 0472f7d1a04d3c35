#pragma once
// The state of the left-half scan after each of its points: what the
// post-run reductions find (solver/postrun.h) and the console writes
// (output/reports.h).

#include <cstdint>

namespace zapata {

// The state of the left-half scan after grid point (i, j): one console
// record.
struct ScanStep {
  std::int32_t i, j;
  float Vsig, maxVsig;
  std::int32_t iVsig, jVsig;
  float Szsig, maxSzsig;
  std::int32_t iSzsig, jSzsig;
};

} // namespace zapata
