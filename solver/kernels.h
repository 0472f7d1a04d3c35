#pragma once
// The kernels of one time step: velocity update, stress update and boundary
// damping, fused row by row over a band of rows.
//
// Staggered cell, relative to the normal-stress point (i, j) of Sx and Sz
// (i the column along x, j the row, growing downward from the surface):
//
//          i-1/2         i
//   j      Vx(i,j) ---- Sx,Sz(i,j)
//            |             |
//   j+1/2  Sxz(i,j) ---- Vz(i,j)
//
// Everything constant in time is computed once by prepareSolver: the material
// is constant along each row, so every coefficient is one scalar per row,
// formed with the very operations of the formula and therefore the same bits.

#include "model/run.h"

#include <array>
#include <vector>

namespace zapata {

// Number of cells of the widest damping band (the right and bottom bands).
inline constexpr int dampingWidth = 26;

struct SolverPlan {
  // Velocity update, per row j (index j, entry 0 unused).
  std::vector<float> ax, az;
  // Stress update, per row: SxN (kx, lx), SzN (kz, lz), SxzN (ks, ls).
  std::vector<float> kx, lx, kz, lz, ks, ls;
  // Surface row of SxN.
  float m1 = 0.0f, k1 = 0.0f, l1 = 0.0f, lambda1 = 0.0f;
  // Damping factors G(0..25).
  std::array<float, dampingWidth> G{};
  // Rows 1..nz split into bands that one thread sweeps at a time.
  std::vector<int> bandFirst, bandLast;
};

// The damping factor table G(m) = exp(-(c * m^2)), m = 0..25, evaluated at run
// time with the platform's single-precision exponential.
std::array<float, dampingWidth> dampingFactors();

// Coefficients and damping table of the run, and its rows split into the
// given number of bands (at most one per row).
SolverPlan prepareSolver(const Run &run, int bands);

// Velocity update, stress update and damping of the rows of one band. Bands
// are independent of each other: the one velocity row above and below a band
// that its stresses need is computed privately, undamped.
void sweepBand(Run &run, const SolverPlan &plan, int firstRow, int lastRow);

// The damping of the edge bands alone, over the whole of VxN and VzN.
void applyBoundaryDamping(Run &run, const SolverPlan &plan);

} // namespace zapata
