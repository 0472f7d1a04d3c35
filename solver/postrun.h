#pragma once
// Post-run reductions of the last step: points table with the percentage
// stresses, column settlements, mirror pass, total settlement and the maxima
// of the left-half scan. They compute; output/reports.h writes their
// console records.

#include "model/run.h"
#include "model/scan.h"

#include <vector>

namespace zapata {

// Fills the points table (a record for each of its rows, run.nPts - 1, in
// column order), the column settlements, the maxima and the total
// settlement; returns the scan's state at each of its points, in scan order.
std::vector<ScanStep> runPostRunReductions(Run &run);

} // namespace zapata
