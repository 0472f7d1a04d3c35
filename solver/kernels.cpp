#include "solver/kernels.h"

// The layer's vectors of lanes (solver/pml_rows.h) never cross a call, all
// being inlined, so GCC's note that passing them changes without AVX does not
// apply here either.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "solver/rows.h"

#include <cstdint>

namespace zapata {

WaveRows fieldRows(Run &run, const SolverPlan &plan) {
  WaveRows w;
  w.nx = run.nx;
  w.nz = run.nz;
  w.top = 1;
  w.layerCells = plan.pml.cells;
  w.memoryStride = plan.relaxation.on ? run.soilMemory.stride : 0;
  const int N = plan.pml.cells;
  PmlMemory &m = run.pml;
  for (int j = 1; j <= run.nz; ++j) {
    std::array<float *, 8> psi{};
    if (N > 0) {
      const auto side = static_cast<std::size_t>(j - 1) * 2 * static_cast<std::size_t>(N);
      psi = {m.VxX.data() + side, m.VzX.data() + side, m.SX.data() + side, m.SxzX.data() + side};
      if (w.inBottomLayer(j)) {
        const auto bottom = static_cast<std::size_t>(j - (run.nz - N + 1)) * run.nx;
        psi[4] = m.VxZ.data() + bottom;
        psi[5] = m.VzZ.data() + bottom;
        psi[6] = m.SZ.data() + bottom;
        psi[7] = m.SxzZ.data() + bottom;
      }
    }
    w.append({run.Vx.row(j), run.Vz.row(j), run.Sx.row(j), run.Sz.row(j), run.Sxz.row(j)}, psi,
             w.memoryStride > 0 ? memoryRow(run.soilMemory, j) : nullptr);
  }
  return w;
}

SweepScratch::SweepScratch(int nx, int layerCells)
    : up(static_cast<std::size_t>(nx)), down(static_cast<std::size_t>(nx)),
      psiUp(static_cast<std::size_t>(layerCells > 0 ? 2 * layerCells + nx : 0)), psiDown(psiUp),
      stretch(static_cast<std::size_t>(layerCells > 0 ? 3 * nx : 0)) {}

void applyBoundaryDamping(Run &run, const SolverPlan &plan) {
  for (int j = 1; j <= run.nz; ++j) {
    rows::dampRow(run.Vx.row(j), run.Vz.row(j), plan.G.data(), j, run.nx, run.nz);
  }
}

} // namespace zapata
