#pragma once
// The reflection of the edge treatment measured directly: a pressure pulse is
// let go deep in a homogeneous grid of 301 x 211 points, and the velocities at
// a receiver are compared, step by step, with those of a grid of 601 x 421
// points (the same origin at the top left, 150 columns more at either side)
// whose edges the wave does not reach in the time measured. The difference is
// what the edge of the small grid sent back; its energy, summed over the
// steps, is set against the energy of the pulse that went out, measured in the
// large grid at the mirror image of the receiver across the edge, where the
// wave arrives after the same path. The receiver sits on the source for normal
// incidence and as far beside it as the source is from the edge for 45
// degrees. The time window lasts until what went through the whole layer to
// the grid's wall and back has passed, and closes before anything from the
// other edges or the free surface returns.

#include "driver/setup.h"
#include "model/run.h"
#include "solver/kernels.h"
#include "solver/timeloop.h"

#include <cmath>
#include <memory>
#include <utility>

namespace zapata::testing_support {

// A homogeneous soil (ro 1800, E 2e9, v 0.3; Vp = 1223 m/s) of strip width B
// on dx = dz = 0.1: B = 3 gives 301 x 211 points, B = 6 gives 601 x 421. No
// load. The layer's frequency shift, Vs / (2 B), is that of B = 3 (the grid
// of reference has no layer).
inline std::unique_ptr<Run> makePulseRun(float B, Boundary boundary, int cells) {
  auto run = std::make_unique<Run>();
  run->B = B;
  run->H_1 = 0.0f;
  run->dx = run->dz = 0.1f;
  run->ro_1 = run->ro_2 = 1800.0f;
  run->E_1 = run->E_2 = 2.0e9f;
  run->v_1 = run->v_2 = 0.3f;
  run->fr = 500.0f;
  run->boundary = boundary;
  run->pmlCells = cells;
  computeDerivedConstants(*run);
  setUpModel(*run);
  return run;
}

// A Gaussian pressure, Sx = Sz = -exp(-r^2 / (2 sigma^2)), sigma = 3 cells,
// centred on the normal-stress point (i, j).
inline void releasePulse(Run &run, int i0, int j0) {
  const double sigma = 3.0;
  for (int j = 2; j <= run.nz; ++j) {
    for (int i = 1; i <= run.nx; ++i) {
      const double r2 = double(i - i0) * (i - i0) + double(j - j0) * (j - j0);
      if (r2 < 200.0) {
        const auto p = static_cast<float>(-std::exp(-r2 / (2.0 * sigma * sigma)));
        run.Sx(i, j) = p;
        run.Sz(i, j) = p;
      }
    }
  }
}

struct ReflectionFigure {
  double returned = 0.0; // energy at the receiver, small grid minus large grid
  double sent = 0.0;     // energy at the mirror receiver in the large grid
  double ratio() const { return returned / sent; }
};

enum class Edge { Bottom, Right };

// The pulse towards the bottom edge (from 155 rows below the surface) or the
// right one (from 55 columns before it, 100 rows deep), at normal incidence
// (oblique false) or at 45 degrees. Coordinates across the edge (u) and along
// it (t) in cells from the first row and column; the mirror is taken across
// the inner side of the layer (N cells in from the wall) or of the damping
// band (its first cell, factor 1).
inline ReflectionFigure measureReflection(Boundary boundary, int cells, bool oblique,
                                          Edge edge = Edge::Bottom) {
  auto small = makePulseRun(3.0f, boundary, cells);
  auto large = makePulseRun(6.0f, Boundary::Damping, cells);
  const int shift = 150; // columns the large grid has more at the left
  const bool bottom = edge == Edge::Bottom;
  const double wall = bottom ? small->nz - 0.5 : small->nx - 1.0;
  const double inner = boundary == Boundary::Pml ? wall - small->pmlCells
                                                 : (bottom ? small->nz - 26.0 : small->nx - 26.0);
  const int source = bottom ? 155 : 245;
  const int along = bottom ? 150 : 100;
  const double h = inner - source;
  const int across = oblique ? static_cast<int>(std::lround(h)) : 0;
  const int mirror = static_cast<int>(std::lround(2.0 * inner)) - source;
  // (column, row) of a point at u across and t along the edge.
  auto at = [bottom](int u, int t) {
    return bottom ? std::pair{t + 1, u + 1} : std::pair{u + 1, t + 1};
  };
  const auto [si, sj] = at(source, along - across);
  const auto [ri, rj] = at(source, along + across);
  const auto [mi, mj] = at(mirror, along + across);
  // Path to the wall and back in cells, and the pulse's length besides it.
  const double path = (oblique ? 2.0 * std::sqrt(2.0) : 2.0) * (wall - source);
  const double Vp = std::sqrt((small->lambda_1 + 2.0 * small->mu_1) / small->ro_1);
  const int steps = static_cast<int>(((path + 30.0) * 0.1 / Vp) / dt);

  releasePulse(*small, si, sj);
  releasePulse(*large, si + shift, sj);
  const SolverPlan smallPlan = prepareSolver(*small, 1);
  const SolverPlan largePlan = prepareSolver(*large, 1);
  if (smallPlan.pml.cells > 0) {
    createPmlMemory(*small, *small, smallPlan.pml);
  }
  ReflectionFigure figure;
  for (int nt = 1; nt <= steps; ++nt) {
    advanceSteps(*small, smallPlan, nt, nt, 1);
    advanceSteps(*large, largePlan, nt, nt, 1);
    const double dVx = small->Vx(ri, rj) - large->Vx(ri + shift, rj);
    const double dVz = small->Vz(ri, rj) - large->Vz(ri + shift, rj);
    const double sVx = large->Vx(mi + shift, mj);
    const double sVz = large->Vz(mi + shift, mj);
    figure.returned += dVx * dVx + dVz * dVz;
    figure.sent += sVx * sVx + sVz * sVz;
  }
  return figure;
}

} // namespace zapata::testing_support

namespace zapata::testing_support {

// The reflection of the side layers for the waves a soft stratum guides:
// 1.5 m of soft soil (ro 1800, E 2e8, v 1/3; Vs = 204 m/s) on a stiff one of
// ten times its impedance (ro 2000, E 2.25e10, v 0.25), B = 3 on dx = dz =
// 0.1 (301 x 211 points), the layer of `cells` cells. A Gaussian pressure of
// sigma 5 cells half a metre down, 55 columns before the right wall, sends
// most of its energy sideways in the stratum; the grid of reference is the
// same soil twice as wide (601 x 211, the same bottom), so that within the
// window only the right side of the small grid differs. Receiver on the
// source, its mirror across the layer's inner side; the window lasts until
// the slowest guided wave (the stratum's Rayleigh speed) has been to the wall
// and back.
inline std::unique_ptr<Run> makeGuidedRun(float Lx, int cells) {
  auto run = std::make_unique<Run>();
  run->B = 3.0f;
  run->H_1 = 1.5f;
  run->dx = run->dz = 0.1f;
  run->ro_1 = 1800.0f;
  run->E_1 = 2.0e8f;
  run->v_1 = 0.3333333f;
  run->ro_2 = 2000.0f;
  run->E_2 = 2.25e10f;
  run->v_2 = 0.25f;
  run->fr = 50.0f;
  run->boundary = Boundary::Pml;
  run->pmlCells = cells;
  computeDerivedConstants(*run);
  run->Lx = Lx;
  setUpModel(*run);
  return run;
}

inline void releasePulse(Run &run, int i0, int j0, double sigma) {
  for (int j = 2; j <= run.nz; ++j) {
    for (int i = 1; i <= run.nx; ++i) {
      const double r2 = double(i - i0) * (i - i0) + double(j - j0) * (j - j0);
      if (r2 < 20.0 * sigma * sigma) {
        const auto p = static_cast<float>(-std::exp(-r2 / (2.0 * sigma * sigma)));
        run.Sx(i, j) = p;
        run.Sz(i, j) = p;
      }
    }
  }
}

inline ReflectionFigure measureGuidedReflection(int cells) {
  auto small = makeGuidedRun(30.0f, cells);
  auto large = makeGuidedRun(60.0f, cells);
  const int source = small->nx - 1 - 55; // 0-based column
  const int row = 6;                     // 0.5 m down
  const double inner = (small->nx - 1.0) - small->pmlCells;
  const int mirror = static_cast<int>(std::lround(2.0 * inner)) - source;
  const double wall = small->nx - 1.0;
  const double Vs = std::sqrt(small->mu_1 / small->ro_1);
  const int steps = static_cast<int>(((2.0 * (wall - source) + 60.0) * 0.1 / (0.9 * Vs)) / dt);
  releasePulse(*small, source + 1, row, 5.0);
  releasePulse(*large, source + 1, row, 5.0);
  const SolverPlan smallPlan = prepareSolver(*small, 1);
  const SolverPlan largePlan = prepareSolver(*large, 1);
  createPmlMemory(*small, *small, smallPlan.pml);
  createPmlMemory(*large, *large, largePlan.pml);
  ReflectionFigure figure;
  for (int nt = 1; nt <= steps; ++nt) {
    advanceSteps(*small, smallPlan, nt, nt, 1);
    advanceSteps(*large, largePlan, nt, nt, 1);
    const double dVx = small->Vx(source + 1, row) - large->Vx(source + 1, row);
    const double dVz = small->Vz(source + 1, row) - large->Vz(source + 1, row);
    const double sVx = large->Vx(mirror + 1, row);
    const double sVz = large->Vz(mirror + 1, row);
    figure.returned += dVx * dVx + dVz * dVz;
    figure.sent += sVx * sVx + sVz * sVz;
  }
  return figure;
}

} // namespace zapata::testing_support
