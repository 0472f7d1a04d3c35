#pragma once
// Post-run reductions of the last step: points table with the percentage
// stresses, column settlements, mirror pass, total settlement and the maxima
// of the left-half scan. They compute; the driver writes their console
// records (driver/reports.h).

#include "model/run.h"

#include <cstdint>
#include <vector>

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

// Fills the points table (a record for each of its rows, run.nPts - 1, in
// column order), the column settlements, the maxima and the total
// settlement; returns the scan's state at each of its points, in scan order.
std::vector<ScanStep> runPostRunReductions(Run &run);

} // namespace zapata
