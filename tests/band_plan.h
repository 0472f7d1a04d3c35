#pragma once
// A solver plan whose bands of rows the test chooses, for the identity tables
// of both edges.

#include "model/run.h"
#include "solver/kernels.h"

#include <vector>

namespace zapata::testing_support {

// Bands of the given last rows (the last one nz).
inline SolverPlan planWithBands(const Run &run, const std::vector<int> &lastRows) {
  SolverPlan plan = prepareSolver(run, 1);
  plan.bandFirst.clear();
  plan.bandLast.clear();
  int first = 1;
  for (int last : lastRows) {
    plan.bandFirst.push_back(first);
    plan.bandLast.push_back(last);
    first = last + 1;
  }
  return plan;
}

} // namespace zapata::testing_support
