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
// the row order of sweepRows ensures.

#include "model/run.h"
#include "solver/pml.h"

#include <array>
#include <cstdint>
#include <vector>

namespace zapata {

// Number of cells of the widest damping band (the right and bottom bands).
inline constexpr int dampingWidth = 26;

// The rigid footing on the loaded strip, columns first..last (0-based c =
// i - 1) of the surface row: its velocity V is Vz of row 1 at every column
// of the strip, half a row below the surface. Summing the velocity update of
// row 1 over the strip and adding the block's own law, M dV/dt = F + dx sum
// Sz(i,1), removes the contact stresses Sz(i,1), which nobody knows:
//
//   (M + dx dz sum rho(i,1)) (VN - V) / dt
//       = F + dz (Sxz(last+1, 1) - Sxz(first, 1)) + dx sum Sz(i,2)
//
// with F = -q W the applied force per metre (q, the load of the step, is
// what row 1 of Sz holds on the strip) and W = 2 nB dx. The sums run over
// the strip in ascending column order, so that every sweep of row 1 gives
// the same bits. The contact is relaxed: Vx and the shear at the surface are
// left as the free surface has them (doc/rigid-footing.md).
struct RigidFooting {
  bool on = false;
  int first = 0, last = -1, centre = 0;
  float W = 0.0f; // loaded width 2 nB dx, m
  float dx = 0.0f, dz = 0.0f;
  float stepPerForce = 0.0f; // dt / (M + dx dz sum rho(i,1))
};

struct SolverPlan {
  // Velocity update, per row j (index j, entry 0 unused).
  std::vector<float> ax, az;
  // Stress update, per row: SxN (kx, lx), SzN (kz, lz), SxzN (ks, ls).
  std::vector<float> kx, lx, kz, lz, ks, ls;
  // Surface row of SxN.
  float m1 = 0.0f, k1 = 0.0f, l1 = 0.0f, lambda1 = 0.0f;
  // The rigid footing, when the run has one.
  RigidFooting rigid;
  // Damping factors G(0..25).
  std::array<float, dampingWidth> G{};
  // Rows 1..nz split into bands that one thread sweeps at a time, of about
  // the same cost each.
  std::vector<int> bandFirst, bandLast;
  // The absorbing layer in place of the damping bands, when pml.cells > 0.
  PmlPlan pml;
  // Steps a band advances between two looks at its neighbours (the rows
  // around it recomputed privately).
  int blockSteps = 1;
  // Steps after which the rows are split anew among the threads by the speed
  // each has shown; 0: the bands above throughout.
  int rebalanceSteps = 0;
  // For tests: the threads that sweep segment k are entry k modulo the
  // count, in place of what the machine's load decides; empty: the load.
  std::vector<int> teamSizes;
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

// Row pointers of the five wave fields, rows top..top + count - 1, as a sweep
// reads and writes them: a band's own rows in the fields themselves, the rows
// around it in private copies of its own. With the absorbing layer a row also
// has its memory variables (solver/pml_rows.h `LayerRow`): 2N floats of each
// side-layer variable, and nx of each bottom-layer variable in the rows of the
// bottom layer (null above it). A row's memory variables go where its fields
// go, so that a row recomputed in a copy advances the copy's variables and
// never the owner's.
struct WaveRows {
  int nx = 0, nz = 0, top = 1;
  std::vector<float *> Vx, Vz, Sx, Sz, Sxz; // row j at entry j - top
  // The layer's width N, 0 without the layer, and its memory by row.
  int layerCells = 0;
  std::vector<std::array<float *, 8>> layer;

  float *vx(int j) const { return Vx[static_cast<std::size_t>(j - top)]; }
  float *vz(int j) const { return Vz[static_cast<std::size_t>(j - top)]; }
  float *sx(int j) const { return Sx[static_cast<std::size_t>(j - top)]; }
  float *sz(int j) const { return Sz[static_cast<std::size_t>(j - top)]; }
  float *sxz(int j) const { return Sxz[static_cast<std::size_t>(j - top)]; }
  float *const *psi(int j) const { return layer[static_cast<std::size_t>(j - top)].data(); }

  // The five rows of row j: Vx, Vz, Sx, Sz, Sxz.
  std::array<float *, 5> at(int j) const { return {vx(j), vz(j), sx(j), sz(j), sxz(j)}; }
  // Whether row j lies in the bottom layer, and how many floats each of its
  // memory variables k (0..7) holds (0: none).
  bool inBottomLayer(int j) const { return layerCells > 0 && j > nz - layerCells; }
  int layerLength(int j, int k) const {
    return layerCells == 0 ? 0 : k < 4 ? 2 * layerCells : inBottomLayer(j) ? nx : 0;
  }
  // Appends the next row, its five rows in the order of at() and, with the
  // layer, its memory variables.
  void append(const std::array<float *, 5> &rows, const std::array<float *, 8> &psi = {}) {
    Vx.push_back(rows[0]);
    Vz.push_back(rows[1]);
    Sx.push_back(rows[2]);
    Sz.push_back(rows[3]);
    Sxz.push_back(rows[4]);
    if (layerCells > 0) {
      layer.push_back(psi);
    }
  }
};

// Rows 1..nz of the wave fields of the run themselves, with the memory
// variables of the run's layer when the plan has one (createPmlMemory).
WaveRows fieldRows(Run &run, const SolverPlan &plan);

// The private rows of one thread's sweeps: the velocity rows above and below
// the rows a sweep updates and, with the layer, their memory variables. Made
// before the threads start, so that a sweep allocates nothing.
struct SweepScratch {
  std::vector<float> up, down, psiUp, psiDown;
  SweepScratch(int nx, int layerCells);
};

// Velocity update, stress update and damping of rows a..z (1 <= a <= z <= nz)
// of one step, in place in w. Rows a-1 and z+1, where the grid has them, are
// read as the old level of the step and not written: the one velocity row
// above and below that the stresses of rows a and z need is computed
// privately. Sz of row 1 must hold the load of the step. With the absorbing
// layer each row's updates are followed by the layer's stretch terms
// (solver/pml.h), which advance the memory variables of rows a..z in w once,
// and nothing is damped; the private velocity rows advance private copies of
// theirs.
void sweepRows(const WaveRows &w, const SolverPlan &plan, int a, int z, SweepScratch &scratch);

// The damping of the edge bands alone, over the whole of Vx and Vz (which hold
// the new velocities at the end of a sweep).
void applyBoundaryDamping(Run &run, const SolverPlan &plan);

} // namespace zapata
