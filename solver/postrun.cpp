#include "solver/postrun.h"

#include "solver/attenuation.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zapata {

namespace {

// Settlement contribution of grid point (i, k) by the earlier formula
// (--settlement=specified). qRef cancels in exact arithmetic but stays in the
// computation, so a zero qRef gives NaN.
float specifiedSettlementTerm(const Run &run, int i, int k) {
  const float v = run.v(i, k);
  const float a = (1.0f - v) * (run.B * run.qRef);
  const float b = ((1.0f + v) * (1.0f - (v * 2.0f))) * (run.E(i, k) * 4.0f);
  return ((a / b) * run.dz) * (run.SzN(i, k) / run.qRef);
}

// The static modulus of each row of a damped soil over the answers' modulus
// (index k, entry 0 unused), empty without damping. The answers' moduli are
// the soil's at fr; under the dead load the soil relaxes to M_U (1 - sum Y_l),
// lower, and settles by the stresses over that modulus, as its surface does
// (doc/settlement.md).
std::vector<float> relaxedModuli(const Run &run) {
  std::vector<float> relaxed;
  if (!usesSoilDamping(run)) {
    return relaxed;
  }
  const RelaxationFit fit = fitRelaxation(run, run, run, run);
  const float boundary = stratumBoundary(run.H_1, run.dz);
  relaxed.assign(static_cast<std::size_t>(run.nz) + 1, 1.0f);
  for (int k = 1; k <= run.nz; ++k) {
    relaxed[static_cast<std::size_t>(k)] =
        static_cast<float>(modulusRatioAt(fit, inStratum1(k, boundary) ? 0 : 1, 0.0));
  }
  return relaxed;
}

// The compression of the cell of grid point (i, k): dz times the elastic
// vertical strain in plane strain, ((1 - v^2) Sz - v (1 + v) Sx) / E, of its
// final stresses. The stresses of row k are those the strain between the two
// vertical velocities half a row above and below it has built, so the sum
// over rows 2..nz is the displacement of Vz(i, 1) over the fixed bottom row.
// A damped soil's E is its relaxed modulus (relaxedModuli).
float elasticSettlementTerm(const Run &run, int i, int k, const std::vector<float> &relaxed) {
  const float v = run.v(i, k);
  const float E =
      relaxed.empty() ? run.E(i, k) : run.E(i, k) * relaxed[static_cast<std::size_t>(k)];
  const float strain =
      (((1.0f - (v * v)) * run.SzN(i, k)) - ((v * (1.0f + v)) * run.SxN(i, k))) / E;
  return strain * run.dz;
}

float settlementTerm(const Run &run, int i, int k, const std::vector<float> &relaxed) {
  return run.settlement == Settlement::Specified ? specifiedSettlementTerm(run, i, k)
                                                 : elasticSettlementTerm(run, i, k, relaxed);
}

// The last row of a column's sum: the bottom row, or, for the elastic
// settlement with the absorbing layer, the last row above the bottom layer,
// whose stretched strain stands for soil of another depth.
int lastSettlementRow(const Grid &grid, const Settings &settings) {
  const bool aboveLayer = settings.settlement == Settlement::Elastic && usesPml(settings);
  return aboveLayer ? grid.nz - settings.pmlCells : grid.nz;
}

// Settlement of column i: the contributions of rows 2..lastSettlementRow,
// summed downward.
float columnSettlement(const Run &run, int i, const std::vector<float> &relaxed) {
  float S = 0.0f;
  const int last = lastSettlementRow(run, run);
  for (int k = 2; k <= last; ++k) {
    S = S + settlementTerm(run, i, k, relaxed);
  }
  return S;
}

// Percentage vertical stress of every interior point, column by column.
void runPointsPass(Run &run) {
  run.qRef = run.Hist(run.ntTotal, 2);
  run.nPts = 1;
  for (int i = 2; i <= run.nx - 1; ++i) {
    for (int k = 2; k <= run.nz - 1; ++k) {
      run.Pts(run.nPts, 1) = static_cast<float>(i - 1) * run.dx;
      run.Pts(run.nPts, 2) = static_cast<float>(k - 1) * run.dz;
      run.Pts(run.nPts, 3) = (run.SzN(i, k) / run.qRef) * -100.0f;
      run.nPts = run.nPts + 1;
    }
  }
}

// Column settlements of the left half, each column summed before its scan for
// the largest VzN and SzN; a strict comparison keeps the first maximum and
// never takes a NaN.
std::vector<ScanStep> runColumnPass(Run &run, const std::vector<float> &relaxed) {
  resetMaxima(run);
  std::vector<ScanStep> steps;
  steps.reserve(static_cast<std::size_t>(std::max(run.nD - 1, 0)) *
                static_cast<std::size_t>(std::max(run.nz - 1, 0)));
  for (int i = 2; i <= run.nD; ++i) {
    const float S = columnSettlement(run, i, relaxed);
    run.AsentCol(i, 1) = static_cast<float>(i);
    run.AsentCol(i, 2) = S;
    for (int j = 1; j <= run.nz - 1; ++j) {
      const float Vsig = run.VzN(i, j);
      if (Vsig > run.maxVsig) {
        run.maxVsig = Vsig;
        run.iVsig = i;
        run.jVsig = j;
      }
      const float Szsig = run.SzN(i, j);
      if (Szsig > run.maxSzsig) {
        run.maxSzsig = Szsig;
        run.iSzsig = i;
        run.jSzsig = j;
      }
      steps.push_back({i, j, Vsig, run.maxVsig, run.iVsig, run.jVsig, Szsig, run.maxSzsig,
                       run.iSzsig, run.jSzsig});
    }
  }
  return steps;
}

// The right half of the profile mirrors the left about the centre column.
void runMirrorPass(const Grid &grid, Results &results) {
  for (int i = grid.nD + 1; i <= grid.nx - 2; ++i) {
    results.AsentCol(i, 1) = static_cast<float>(i);
    results.AsentCol(i, 2) = results.AsentCol(2 * grid.nD - i, 2);
  }
}

} // namespace

std::vector<ScanStep> runPostRunReductions(Run &run) {
  runPointsPass(run);
  const std::vector<float> relaxed = relaxedModuli(run);
  std::vector<ScanStep> scan = runColumnPass(run, relaxed);
  runMirrorPass(run, run);
  run.AsentTotal = columnSettlement(run, run.nD, relaxed);
  return scan;
}

} // namespace zapata
