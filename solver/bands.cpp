#include "solver/bands.h"

namespace zapata {

namespace {

// Relative cost of sweeping row j: rows of the bottom damping band are damped
// across the whole width, which adds about a quarter to the row; with the
// absorbing layer every row pays a share for its side layers, and the rows of
// the bottom layer stretch every column of four updates.
int rowCost(const SolverPlan &plan, int j, int nz) {
  if (plan.pml.cells > 0) {
    return j > nz - plan.pml.cells ? 8 : 5;
  }
  return j >= nz - dampingInset ? 5 : 4;
}

} // namespace

std::vector<std::int64_t> cumulativeRowCosts(const SolverPlan &plan, int nz) {
  std::vector<std::int64_t> sums(static_cast<std::size_t>(nz + 1), 0);
  for (int j = 1; j <= nz; ++j) {
    sums[j] = sums[j - 1] + rowCost(plan, j, nz);
  }
  return sums;
}

void splitRowsByShare(const SolverPlan &plan, int nz, const std::vector<double> &shares,
                      std::vector<int> &first, std::vector<int> &last) {
  const int n = static_cast<int>(shares.size());
  const std::vector<std::int64_t> prefix = cumulativeRowCosts(plan, nz);
  double sum = 0.0;
  for (double s : shares) {
    sum += s;
  }
  first.clear();
  last.clear();
  double before = 0.0;
  int f = 1;
  for (int b = 0; b < n; ++b) {
    // Each band ends at the row where the running cost comes nearest to the
    // share of the bands up to it, leaving at least one row for this band and
    // for each one after it.
    before += shares[b];
    const double target = b + 1 == n ? static_cast<double>(prefix[nz])
                                     : static_cast<double>(prefix[nz]) * (before / sum);
    const int highest = nz - (n - 1 - b);
    int l = f;
    while (l < highest && static_cast<double>(prefix[l + 1]) <= target) {
      ++l;
    }
    if (l < highest && static_cast<double>(prefix[l + 1]) - target < target - prefix[l]) {
      ++l;
    }
    first.push_back(f);
    last.push_back(l);
    f = l + 1;
  }
}

} // namespace zapata
