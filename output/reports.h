#pragma once
// The console records of the post-run reductions (solver/postrun.h): a record
// for every point of the points table, then one for every point of the
// left-half scan.

#include "model/run.h"
#include "model/scan.h"

#include <vector>

namespace zapata {

// Writes the records of the points table of results and of the scan, laid out on
// up to `threads` threads; the bytes are the same for any number.
void writePostRunRecords(const Grid &grid, const Results &results,
                         const std::vector<ScanStep> &scan, int threads);

} // namespace zapata
