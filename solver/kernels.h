#pragma once
// The sweep of a band of rows in one time step, as the time loop calls it:
// the rows of the wave fields a sweep reads and writes, its private rows, the
// sweep itself (the row kernels in solver/rows.h, the vector width chosen in
// solver/dispatch.cpp) and the damping pass over the whole grid.
//
// Staggered cell, relative to the normal-stress point (i, j) of Sx and Sz
// (i the column along x, j the row, growing downward from the surface):
//
//          i-1/2         i
//   j      Vx(i,j) ---- Sx,Sz(i,j)
//            |             |
//   j+1/2  Sxz(i,j) ---- Vz(i,j)
//
// Everything constant in time is computed once by prepareSolver
// (solver/plan.h).
//
// The sweeps update the wave fields in place: Vx, Vz, Sx, Sz and Sxz hold the
// old level when a step begins and its new level when it ends. That is exact
// because every update reads its own field only at its own element (VxN(i,j)
// reads Vx(i,j) alone of Vx, and so on), so each element is read once, as the
// old value, right before it is overwritten; what remains is to overwrite a
// row only after every other update that reads its old value has run, which
// the row order of sweepRows ensures.

#include "model/run.h"
#include "solver/plan.h"

#include <array>
#include <cstdint>
#include <vector>

namespace zapata {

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
  // With the soil's damping, each row's memory variables: memoryPerCell rows
  // (solver/attenuation.h memoryRow) `memoryStride` floats apart, which go
  // where the row's fields go like the layer's; memoryStride is 0 without.
  int memoryStride = 0;
  std::vector<float *> memory;

  float *vx(int j) const { return Vx[static_cast<std::size_t>(j - top)]; }
  float *vz(int j) const { return Vz[static_cast<std::size_t>(j - top)]; }
  float *sx(int j) const { return Sx[static_cast<std::size_t>(j - top)]; }
  float *sz(int j) const { return Sz[static_cast<std::size_t>(j - top)]; }
  float *sxz(int j) const { return Sxz[static_cast<std::size_t>(j - top)]; }
  float *const *psi(int j) const { return layer[static_cast<std::size_t>(j - top)].data(); }
  float *mem(int j) const { return memory[static_cast<std::size_t>(j - top)]; }
  // The floats of a row's memory variables of the soil's damping.
  std::size_t memoryFloats() const {
    return static_cast<std::size_t>(memoryStride) * static_cast<std::size_t>(memoryPerCell);
  }

  // The five rows of row j: Vx, Vz, Sx, Sz, Sxz.
  std::array<float *, 5> at(int j) const { return {vx(j), vz(j), sx(j), sz(j), sxz(j)}; }
  // Whether row j lies in the bottom layer, and how many floats each of its
  // memory variables k (0..7) holds (0: none).
  bool inBottomLayer(int j) const { return layerCells > 0 && j > nz - layerCells; }
  int layerLength(int j, int k) const {
    return layerCells == 0 ? 0 : k < 4 ? 2 * layerCells : inBottomLayer(j) ? nx : 0;
  }
  // Appends the next row, its five rows in the order of at() and, with the
  // layer and the soil's damping, their memory variables.
  void append(const std::array<float *, 5> &rows, const std::array<float *, 8> &psi = {},
              float *soil = nullptr) {
    if (memoryStride > 0) {
      memory.push_back(soil);
    }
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
WaveRows fieldRows(const Grid &grid, Fields &fields, const SolverPlan &plan);

// The private rows of one thread's sweeps: the velocity rows above and below
// the rows a sweep updates and, with the layer, their memory variables. Made
// before the threads start, so that a sweep allocates nothing.
struct SweepScratch {
  std::vector<float> up, down, psiUp, psiDown;
  // With the layer, the stretch terms of a row's three stresses, for the
  // damped soil: zero but while a row's stresses take them (rows.h).
  std::vector<float> stretch;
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
void applyBoundaryDamping(const Grid &grid, Fields &fields, const SolverPlan &plan);

} // namespace zapata
