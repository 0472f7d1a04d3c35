#pragma once
// The split of the rows into bands of about equal cost, one band a thread:
// the relative cost of each row and the split by shares, which the plan uses
// once and the schedule anew between its segments.

#include "solver/plan.h"

#include <cstdint>
#include <vector>

namespace zapata {

// Relative costs of sweeping rows: entry j is the cost of rows 1..j of nz
// (entry 0 is 0); the rows of the bottom damping band, or of the absorbing
// layer, cost more.
std::vector<std::int64_t> cumulativeRowCosts(const SolverPlan &plan, int nz);

// Rows 1..nz in one band per share (at most nz shares, each positive), band b
// taking about shares[b] / (sum of the shares) of the cost of sweeping all rows
// and at least one row; band b is rows first[b]..last[b]. The bands of a plan
// are this split with equal shares.
void splitRowsByShare(const SolverPlan &plan, int nz, const std::vector<double> &shares,
                      std::vector<int> &first, std::vector<int> &last);

} // namespace zapata
