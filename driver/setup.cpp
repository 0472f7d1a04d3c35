#include "driver/setup.h"

#include "driver/diagnostics.h"
#include "driver/memory.h"
#include "model/error.h"
#include "solver/pml.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace zapata {

std::int32_t truncToInt(float x) {
  // The processor's truncating conversion yields the "integer indefinite"
  // value for a NaN or an out-of-range single; the C++ conversion would be
  // undefined there, so those cases are answered here.
  if (!(x >= -2147483648.0f && x < 2147483648.0f)) {
    return INT32_MIN;
  }
  return static_cast<std::int32_t>(x);
}

void computeDerivedConstants(Run &run) {
  run.Lx = 10.0f * run.B;
  run.Lz = 7.0f * run.B;
  run.lambda_1 = (run.E_1 * run.v_1) / (((1.0f - run.v_1) - run.v_1) * (run.v_1 + 1.0f));
  run.mu_1 = run.E_1 / ((run.v_1 + 1.0f) * 2.0f);
  run.lambda_2 = (run.E_2 * run.v_2) / (((1.0f - run.v_2) - run.v_2) * (run.v_2 + 1.0f));
  run.mu_2 = run.E_2 / ((run.v_2 + 1.0f) * 2.0f);
}

void computeGridCounts(Run &run) {
  run.nB = truncToInt((run.B / run.dx) * 0.5f);
  run.nx = truncToInt((run.Lx / run.dx) + 1.0f);
  run.nz = truncToInt((run.Lz / run.dz) + 1.0f);
  run.nD = truncToInt(static_cast<float>(run.nx) * 0.5f);
}

namespace {

// A count that is not a number or lies beyond 32 bits (a spacing of 0, a
// denormal or 1e-8 one, a B that is not finite or whose 10 B overflows) is
// no grid at all: said as such, with the answers that made it, rather than
// as the "too small" grid of the integer the conversion gives.
void refuseUncountableGrid(const Run &run) {
  const float columns = (run.Lx / run.dx) + 1.0f;
  const float rows = (run.Lz / run.dz) + 1.0f;
  const auto countable = [](float x) { return x >= -2147483648.0f && x < 2147483648.0f; };
  if (countable(columns) && countable(rows) && countable((run.B / run.dx) * 0.5f)) {
    return;
  }
  throw FatalError{errorGridTooSmall,
                   "the grid cannot be counted: 10 B / dx + 1 = " + formatNumber(columns) +
                       " columns and 7 B / dz + 1 = " + formatNumber(rows) +
                       " rows, with B (answer 1) = " + formatNumber(run.B, 4) +
                       ", dx (answer 3) = " + formatNumber(run.dx, 4) + " and dz (answer 4) = " +
                       formatNumber(run.dz, 4) + "; each count must be a number below 2147483648"};
}

// Every field the solver indexes must exist: the damping bands reach 25
// columns in from either side, and the progress record and the history read
// row 41; an absorbing layer must leave interior columns and rows.
void refuseSmallGrid(const Run &run) {
  if (run.nx < minColumns || run.nz < minRows) {
    throw FatalError{errorGridTooSmall, "grid of " + std::to_string(run.nx) + " columns and " +
                                            std::to_string(run.nz) +
                                            " rows is too small: the model needs at least " +
                                            std::to_string(minColumns) + " columns and " +
                                            std::to_string(minRows) + " rows"};
  }
  if (usesPml(run) && !pmlFits(run.nx, run.nz, run.pmlCells)) {
    throw FatalError{errorGridTooSmall, "grid of " + std::to_string(run.nx) + " columns and " +
                                            std::to_string(run.nz) +
                                            " rows is too small for an absorbing layer of " +
                                            std::to_string(run.pmlCells) + " cells"};
  }
}

// The chosen width goes with the options, where --pml-cells would stand (after
// --boundary), so that the files say what the layer was and the option
// reproduces it.
void recordChosenPmlCells(Run &run) {
  std::vector<std::string> &recorded = run.optionsGiven;
  auto at = recorded.begin();
  while (at != recorded.end() && at->rfind("--boundary=", 0) != 0) {
    ++at;
  }
  recorded.insert(at == recorded.end() ? at : at + 1,
                  "--pml-cells=" + std::to_string(run.pmlCells));
}

} // namespace

void fillStratum(Run &run, int j, float ro, float lambda, float mu, float v, float E) {
  for (int i = 1; i <= run.nx; ++i) {
    run.ro(i, j) = ro;
    run.lambda(i, j) = lambda;
    run.mu(i, j) = mu;
    run.v(i, j) = v;
    run.E(i, j) = E;
  }
}

void setUpModel(Run &run) {
  computeGridCounts(run);
  refuseUncountableGrid(run);
  if (usesPml(run) && run.choosePmlCells) {
    run.pmlCells = chosenPmlCells(run.nB, run.nx, run.nz);
    recordChosenPmlCells(run);
  }
  refuseSmallGrid(run);
  allocateFromOneArena();
  checkMemory(run, run, readMemoryRoom(), threadsAtMost(run, run));

  const int nx = run.nx;
  const int nz = run.nz;
  // The points table holds every interior point of the grid.
  const std::int64_t interior = static_cast<std::int64_t>(nx - 2) * (nz - 2);

  // Created in this order, zeroed; a failure leaves the earlier ones created.
  createField(run.Vx, nx, nz);
  createField(run.VxN, nx, nz);
  createField(run.Vz, nx, nz);
  createField(run.VzN, nx, nz);
  createField(run.Sx, nx, nz);
  createField(run.SxN, nx, nz);
  createField(run.Sz, nx, nz);
  createField(run.SzN, nx, nz);
  createField(run.Sxz, nx, nz);
  createField(run.SxzN, nx, nz);
  createField(run.SzD, nx, nz);
  createHistory(run.Hist, run.ntTotal);
  createField(run.Pts, interior, 3);
  createField(run.AsentCol, nx, 2);
  createField(run.ro, nx, nz);
  createField(run.lambda, nx, nz);
  createField(run.mu, nx, nz);
  createField(run.v, nx, nz);
  createField(run.E, nx, nz);

  const float t = stratumBoundary(run.H_1, run.dz);
  for (int j = 1; j <= nz; ++j) {
    if (inStratum1(j, t)) {
      fillStratum(run, j, run.ro_1, run.lambda_1, run.mu_1, run.v_1, run.E_1);
    } else {
      fillStratum(run, j, run.ro_2, run.lambda_2, run.mu_2, run.v_2, run.E_2);
    }
  }

  run.nt = 1;
  resetMaxima(run);
}

} // namespace zapata
