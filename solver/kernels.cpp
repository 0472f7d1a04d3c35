#include "solver/kernels.h"

// The layer's vectors of lanes (solver/pml_rows.h) never cross a call, all
// being inlined, so GCC's note that passing them changes without AVX does not
// apply here either.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "solver/rows.h"

#include <cstdint>

namespace zapata {

WaveRows fieldRows(const Grid &grid, Fields &fields, const SolverPlan &plan) {
  WaveRows w;
  w.nx = grid.nx;
  w.nz = grid.nz;
  w.top = 1;
  w.layerCells = plan.pml.cells;
  w.memoryStride = plan.relaxation.on ? fields.soilMemory.stride : 0;
  const int N = plan.pml.cells;
  PmlMemory &m = fields.pml;
  for (int j = 1; j <= grid.nz; ++j) {
    std::array<float *, 8> psi{};
    if (N > 0) {
      const auto side = static_cast<std::size_t>(j - 1) * 2 * static_cast<std::size_t>(N);
      psi = {m.VxX.data() + side, m.VzX.data() + side, m.SX.data() + side, m.SxzX.data() + side};
      if (w.inBottomLayer(j)) {
        const auto bottom = static_cast<std::size_t>(j - (grid.nz - N + 1)) * grid.nx;
        psi[4] = m.VxZ.data() + bottom;
        psi[5] = m.VzZ.data() + bottom;
        psi[6] = m.SZ.data() + bottom;
        psi[7] = m.SxzZ.data() + bottom;
      }
    }
    w.append(
        {fields.Vx.row(j), fields.Vz.row(j), fields.Sx.row(j), fields.Sz.row(j), fields.Sxz.row(j)},
        psi, w.memoryStride > 0 ? memoryRow(fields.soilMemory, j) : nullptr);
  }
  return w;
}

SweepScratch::SweepScratch(int nx, int layerCells)
    : up(static_cast<std::size_t>(nx)), down(static_cast<std::size_t>(nx)),
      psiUp(static_cast<std::size_t>(layerCells > 0 ? 2 * layerCells + nx : 0)), psiDown(psiUp),
      stretch(static_cast<std::size_t>(layerCells > 0 ? 3 * nx : 0)) {}

void applyBoundaryDamping(const Grid &grid, Fields &fields, const SolverPlan &plan) {
  for (int j = 1; j <= grid.nz; ++j) {
    rows::dampRow(fields.Vx.row(j), fields.Vz.row(j), plan.G.data(), j, grid.nx, grid.nz);
  }
}

} // namespace zapata
