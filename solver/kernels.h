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
//
// The sweeps update the wave fields in place: Vx, Vz, Sx, Sz and Sxz hold the
// old level when a step begins and its new level when it ends. That is exact
// because every update reads its own field only at its own element (VxN(i,j)
// reads Vx(i,j) alone of Vx, and so on), so each element is read once, as the
// old value, right before it is overwritten; what remains is to overwrite a
// row only after every other update that reads its old value has run, which
// the row order of sweepBand ensures.

#include "model/run.h"
#include "solver/pml.h"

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
  // Rows 1..nz split into bands that one thread sweeps at a time, of about
  // the same cost each.
  std::vector<int> bandFirst, bandLast;
  // The absorbing layer in place of the damping bands, when pml.cells > 0.
  PmlPlan pml;
};

// Surface load of step n (n >= 1): the dead-load ramp, then the ramped
// oscillating force added to the dead load.
float loadValue(int n, float Q0, float Qe, float fr);

// Puts the load of step nt into the strip of a surface row that is zero.
void placeLoad(float *row, const Run &run, int nt);

// The damping factor table G(m) = exp(-(c * m^2)), m = 0..25, evaluated at run
// time with the platform's single-precision exponential.
std::array<float, dampingWidth> dampingFactors();

// Coefficients and damping table of the run (or its absorbing layer, with
// run.boundary == Boundary::Pml), and its rows split into the given number of
// bands (at most one per row) of about equal cost.
SolverPlan prepareSolver(const Run &run, int bands);

// The edge rows of every band as a step left them: the old values that the
// neighbouring bands read in the next step while the band overwrites its rows.
// Two sets by the parity of the step, so that a band can store the values of
// step n while a neighbour still reads those of step n - 1.
struct BandEdges {
  // The first row of a band, read by the band above.
  struct FirstRow {
    std::vector<float> Sx, Vx, Sxz, Sz;
  };
  // The last row of a band, read by the band below.
  struct LastRow {
    std::vector<float> Vz, Sxz, Sz;
  };
  // By parity of the step, then by band.
  std::array<std::vector<FirstRow>, 2> first;
  std::array<std::vector<LastRow>, 2> last;
};

// Edge storage for the bands of the plan, on a grid of nx columns.
BandEdges prepareEdges(const SolverPlan &plan, int nx);

// Stores the current edge rows of one band into the edge set `parity`.
void saveBandEdges(const Run &run, const SolverPlan &plan, BandEdges &edges, int band, int parity);

// Velocity update, stress update and damping of the rows of one band, in
// place, in step nt. The band reads the old edge rows of its neighbours from
// the edge set of step nt - 1, computes privately and undamped the one
// velocity row above and below it that its stresses need, and at the end
// stores its own edge rows as the set of step nt. The band that holds row 1
// expects the load of step nt there; the band that begins at row 2 forms that
// load itself, so that it never reads row 1.
void sweepBand(Run &run, const SolverPlan &plan, BandEdges &edges, int band, int nt);

// With the absorbing layer, a step in two sweeps with all bands between them:
// the velocities and stresses of the rows of one band but the stresses of its
// first and last row, then, once every band has its velocities, those two
// rows. Each row runs the interior kernels and then the layer's stretch terms
// (solver/pml.h). Nothing is damped.
void sweepBandAbsorbing(Run &run, const SolverPlan &plan, int band);
void finishBandAbsorbing(Run &run, const SolverPlan &plan, int band);

// The damping of the edge bands alone, over the whole of Vx and Vz (which hold
// the new velocities at the end of a sweep).
void applyBoundaryDamping(Run &run, const SolverPlan &plan);

} // namespace zapata
