#pragma once
// The row kernels of one time step and the sweeps of a band built from them:
// velocity update, stress update and boundary damping (or the absorbing
// layer's stretch terms, solver/pml_rows.h), fused row by row. Everything
// here is inlined into its caller: the vector-width versions of sweepRows
// (solver/dispatch.cpp) and the damping pass (solver/kernels.cpp).

#include "solver/attenuation_rows.h"
#include "solver/footing_rows.h"
#include "solver/kernels.h"
#include "solver/pml_rows.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zapata::rows {

// Row kernels. Pointers are rows of distinct fields (or a private halo row),
// indexed by c = i - 1; the formulas keep the operation order of the physics.
// The first pointer is the row updated in place: element c is read, as the old
// value, only by the update of element c itself.
#define ZAPATA_ROW_KERNEL [[gnu::always_inline]] inline

// Horizontal velocity, row j >= 2, columns 2..nx.
ZAPATA_ROW_KERNEL void updateVxRow(float *__restrict Vx, const float *__restrict Sx,
                                   const float *__restrict Sxz, const float *__restrict SxzUp,
                                   float ax, float az, int nx) {
  for (int c = 1; c < nx; ++c) {
    Vx[c] = (ax * (Sx[c] - Sx[c - 1]) + Vx[c]) + az * (Sxz[c] - SxzUp[c]);
  }
}

// Horizontal velocity of the surface row, columns 2..nx-1: the shear stress is
// mirrored half a row above the surface, so that it vanishes there.
ZAPATA_ROW_KERNEL void updateVxSurface(float *__restrict Vx, const float *__restrict Sx,
                                       const float *__restrict Sxz, float ax, float az, int nx) {
  for (int c = 1; c < nx - 1; ++c) {
    Vx[c] = (ax * (Sx[c] - Sx[c - 1]) + Vx[c]) + az * (Sxz[c] * 2.0f);
  }
}

// Vertical velocity, row j <= nz-1, columns 1..nx-1. In row 1 the difference
// of Sz carries the surface load into the model.
ZAPATA_ROW_KERNEL void updateVzRow(float *__restrict Vz, const float *__restrict Sxz,
                                   const float *__restrict Sz, const float *__restrict SzDown,
                                   float ax, float az, int nx) {
  for (int c = 0; c < nx - 1; ++c) {
    Vz[c] = (ax * (Sxz[c + 1] - Sxz[c]) + Vz[c]) + az * (SzDown[c] - Sz[c]);
  }
}

// Both velocities of row j, 2 <= j <= nz-1, in one pass: both read Sxz of
// row j. Each element is computed exactly as by updateVxRow and updateVzRow;
// the Vx element c + 1 goes with the Vz element c, which covers the columns of
// both.
ZAPATA_ROW_KERNEL void updateVelocityRow(float *__restrict Vx, float *__restrict Vz,
                                         const float *__restrict Sx, const float *__restrict Sxz,
                                         const float *__restrict Sz, const float *__restrict SxzUp,
                                         const float *__restrict SzDown, float ax, float az,
                                         int nx) {
  for (int c = 0; c < nx - 1; ++c) {
    Vx[c + 1] = (ax * (Sx[c + 1] - Sx[c]) + Vx[c + 1]) + az * (Sxz[c + 1] - SxzUp[c + 1]);
    Vz[c] = (ax * (Sxz[c + 1] - Sxz[c]) + Vz[c]) + az * (SzDown[c] - Sz[c]);
  }
}

// Normal stresses, row j >= 2, columns 1..nx-1, from the new velocities.
ZAPATA_ROW_KERNEL void updateNormalRow(float *__restrict Sx, float *__restrict Sz,
                                       const float *__restrict VxN, const float *__restrict VzN,
                                       const float *__restrict VzNUp, float kx, float lx, float kz,
                                       float lz, int nx) {
  for (int c = 0; c < nx - 1; ++c) {
    const float dVx = VxN[c + 1] - VxN[c];
    const float dVz = VzN[c] - VzNUp[c];
    Sx[c] = (kx * dVx + Sx[c]) + lx * dVz;
    Sz[c] = (kz * dVz + Sz[c]) + lz * dVx;
  }
}

// Normal and shear stresses of row j, 2 <= j <= nz-1, in one pass: both read
// the new Vx and Vz of row j. Each element is computed exactly as by
// updateNormalRow and updateShearRow; the shear element c + 1 goes with the
// normal element c, which covers the columns of both.
ZAPATA_ROW_KERNEL void updateStressRow(float *__restrict Sx, float *__restrict Sz,
                                       float *__restrict Sxz, const float *__restrict VxN,
                                       const float *__restrict VzN, const float *__restrict VzNUp,
                                       const float *__restrict VxNDown, float kx, float lx,
                                       float kz, float lz, float ks, float ls, int nx) {
  for (int c = 0; c < nx - 1; ++c) {
    const float dVx = VxN[c + 1] - VxN[c];
    const float dVz = VzN[c] - VzNUp[c];
    Sx[c] = (kx * dVx + Sx[c]) + lx * dVz;
    Sz[c] = (kz * dVz + Sz[c]) + lz * dVx;
    Sxz[c + 1] = (ks * (VxNDown[c + 1] - VxN[c + 1]) + Sxz[c + 1]) + ls * (VzN[c + 1] - VzN[c]);
  }
}

// Horizontal normal stress of the surface row, columns 1..nx-1: Sz vanishes at
// the free surface, which leaves the vertical strain as -(lambda * d) / m.
ZAPATA_ROW_KERNEL void updateSxSurface(float *__restrict Sx, const float *__restrict VxN, float m,
                                       float k, float l, float lambda, int nx) {
  for (int c = 0; c < nx - 1; ++c) {
    const float d = VxN[c + 1] - VxN[c];
    Sx[c] = (k * d + Sx[c]) - l * ((lambda * d) / m);
  }
}

// Shear stress, row j <= nz-1, columns 2..nx, from the new velocities.
ZAPATA_ROW_KERNEL void updateShearRow(float *__restrict Sxz, const float *__restrict VxN,
                                      const float *__restrict VxNDown, const float *__restrict VzN,
                                      float ks, float ls, int nx) {
  for (int c = 1; c < nx; ++c) {
    Sxz[c] = (ks * (VxNDown[c] - VxN[c]) + Sxz[c]) + ls * (VzN[c] - VzN[c - 1]);
  }
}

// Exponential damping of the edge bands (after Cerjan et al., Geophysics
// 1985): left columns 1..25, right columns nx-25..nx, bottom rows nz-25..nz. A
// cell in two bands takes the left, then the right, then the bottom factor.
ZAPATA_ROW_KERNEL void dampRow(float *__restrict VxN, float *__restrict VzN, const float *G, int j,
                               int nx, int nz) {
  for (int c = 0; c < dampingInset; ++c) {
    const float g = G[dampingInset - 1 - c];
    VxN[c] = VxN[c] * g;
    VzN[c] = VzN[c] * g;
  }
  for (int c = nx - dampingWidth; c < nx; ++c) {
    const float g = G[c - (nx - dampingWidth)];
    VxN[c] = VxN[c] * g;
    VzN[c] = VzN[c] * g;
  }
  if (j >= nz - dampingInset) {
    const float g = G[j - (nz - dampingInset)];
    for (int c = 0; c < nx; ++c) {
      VxN[c] = VxN[c] * g;
      VzN[c] = VzN[c] * g;
    }
  }
}

// A private halo row of the calling thread holding a copy of the nx floats
// at `from`, which the halo's update then advances in place.
inline float *haloRow(std::vector<float> &buffer, const float *from, int nx) {
  std::copy(from, from + nx, buffer.data());
  return buffer.data();
}

// The rigid footing's velocity VN from its velocity V before the step, on
// every column of the strip of the new Vz row of the surface (kernels.h).
ZAPATA_ROW_KERNEL void rigidFootingRow(const RigidFooting &rigid, float V, float *__restrict Vz,
                                       const float *__restrict Sxz, const float *__restrict Sz,
                                       const float *__restrict SzDown) {
  const float F = (0.0f - Sz[rigid.first]) * rigid.W;
  float below = 0.0f;
  for (int c = rigid.first; c <= rigid.last; ++c) {
    below += SzDown[c];
  }
  const float sides = rigid.dz * (Sxz[rigid.last + 1] - Sxz[rigid.first]);
  const float VN = V + ((F + sides) + rigid.dx * below) * rigid.stepPerForce;
  for (int c = rigid.first; c <= rigid.last; ++c) {
    Vz[c] = VN;
  }
}

// Row steps of a sweep. A row is updated in place, so each of them must run
// after every other step that reads the old values it overwrites.

// Velocities of row j from the old stresses; SxzUp is the old Sxz of row j-1
// and SzDown the old Sz of row j+1.
ZAPATA_ROW_KERNEL void updateVelocities(const WaveRows &w, const SolverPlan &plan, int j,
                                        const float *SxzUp, const float *SzDown) {
  const int nx = w.nx;
  if (j >= 2 && j <= w.nz - 1) {
    updateVelocityRow(w.vx(j), w.vz(j), w.sx(j), w.sxz(j), w.sz(j), SxzUp, SzDown, plan.ax[j],
                      plan.az[j], nx);
    return;
  }
  const RigidFooting &rigid = plan.rigid;
  const bool footing = rigid.on && j == 1;
  if (j == 1) {
    const float U = footing ? w.vx(1)[rigid.centre] : 0.0f;
    updateVxSurface(w.vx(1), w.sx(1), w.sxz(1), plan.ax[1], plan.az[1], nx);
    if (footing && rigid.motion == Motion::Horizontal) {
      slidingFootingRow(rigid, U, w.vx(1), w.sx(1), w.sxz(1), w.sz(1));
    }
  } else {
    updateVxRow(w.vx(j), w.sx(j), w.sxz(j), SxzUp, plan.ax[j], plan.az[j], nx);
  }
  // The footing's velocity before the step, which the update overwrites.
  const RockingState before = footing ? rockingState(rigid, w.vz(1), w.sx(1)) : RockingState{};
  if (j <= w.nz - 1) {
    updateVzRow(w.vz(j), w.sxz(j), w.sz(j), SzDown, plan.ax[j], plan.az[j], nx);
  }
  if (footing && rigid.motion == Motion::Vertical) {
    rigidFootingRow(rigid, before.V, w.vz(1), w.sxz(1), w.sz(1), SzDown);
  } else if (footing && rigid.motion == Motion::Rocking) {
    rockingFootingRow(rigid, before.V, before.w, w.vz(1), w.sxz(1), w.sz(1), SzDown,
                      w.sx(1) + rigid.spare);
  }
}

// Normal stresses of row j from the new velocities, undamped; VzNUp is the
// new Vz of row j-1.
ZAPATA_ROW_KERNEL void updateNormals(const WaveRows &w, const SolverPlan &plan, int j,
                                     const float *VzNUp) {
  if (j == 1) {
    updateSxSurface(w.sx(1), w.vx(1), plan.m1, plan.k1, plan.l1, plan.lambda1, w.nx);
  } else {
    updateNormalRow(w.sx(j), w.sz(j), w.vx(j), w.vz(j), VzNUp, plan.kx[j], plan.lx[j], plan.kz[j],
                    plan.lz[j], w.nx);
  }
}

// Shear stress of row j from the new velocities, undamped; VxNDown is the new
// Vx of row j+1. The last row has none.
ZAPATA_ROW_KERNEL void updateShear(const WaveRows &w, const SolverPlan &plan, int j,
                                   const float *VxNDown) {
  if (j <= w.nz - 1) {
    updateShearRow(w.sxz(j), w.vx(j), VxNDown, w.vz(j), plan.ks[j], plan.ls[j], w.nx);
  }
}

// Normal and shear stresses of row j from the new velocities, undamped;
// VzNUp is the new Vz of row j-1 and VxNDown the new Vx of row j+1.
ZAPATA_ROW_KERNEL void updateStresses(const WaveRows &w, const SolverPlan &plan, int j,
                                      const float *VzNUp, const float *VxNDown) {
  if (j == 1 || j == w.nz) {
    updateNormals(w, plan, j, VzNUp);
    updateShear(w, plan, j, VxNDown);
  } else {
    updateStressRow(w.sx(j), w.sz(j), w.sxz(j), w.vx(j), w.vz(j), VzNUp, VxNDown, plan.kx[j],
                    plan.lx[j], plan.kz[j], plan.lz[j], plan.ks[j], plan.ls[j], w.nx);
  }
}

// The stresses of row j, of the elastic soil or (Soil) of the damped one.
template <bool Soil>
ZAPATA_ROW_KERNEL void stressesOfRow(const WaveRows &w, const SolverPlan &plan, int j,
                                     const float *VzNUp, const float *VxNDown) {
  if constexpr (Soil) {
    attenuation_rows::updateStresses<false>(w, plan, j, VzNUp, VxNDown);
  } else {
    updateStresses(w, plan, j, VzNUp, VxNDown);
  }
}

// The new Vz, undamped, of row j = a-1 above the rows a sweep updates, from
// its old values and the old Sz of row a, in a private row: row j itself is
// only read.
ZAPATA_ROW_KERNEL float *haloAbove(const WaveRows &w, const SolverPlan &plan, int a,
                                   std::vector<float> &halo) {
  const int j = a - 1;
  float *h = haloRow(halo, w.vz(j), w.nx);
  updateVzRow(h, w.sxz(j), w.sz(j), w.sz(a), plan.ax[j], plan.az[j], w.nx);
  const RigidFooting &rigid = plan.rigid;
  if (j == 1 && rigid.on && rigid.motion == Motion::Vertical) {
    rigidFootingRow(rigid, w.vz(1)[rigid.centre], h, w.sxz(1), w.sz(1), w.sz(2));
  } else if (j == 1 && rigid.on && rigid.motion == Motion::Rocking) {
    const RockingState before = rockingState(rigid, w.vz(1), w.sx(1));
    rockingFootingRow(rigid, before.V, before.w, h, w.sxz(1), w.sz(1), w.sz(2), nullptr);
  }
  return h;
}

// The new Vx, undamped, of row j = z+1 below the rows a sweep updates, from
// its old values and the old Sxz of row z, in a private row.
ZAPATA_ROW_KERNEL const float *haloBelow(const WaveRows &w, const SolverPlan &plan, int z,
                                         std::vector<float> &halo) {
  const int j = z + 1;
  float *h = haloRow(halo, w.vx(j), w.nx);
  updateVxRow(h, w.sx(j), w.sxz(j), w.sxz(z), plan.ax[j], plan.az[j], w.nx);
  return h;
}

// Row j of the sweep: its velocities, the stresses of row j-1, then the
// damping of row j-2. In place, this order keeps every read of an old value
// before its overwrite: the velocities of row j read the old Sxz of row j-1
// and the old Sz of row j+1, so those are overwritten after them; the
// stresses of row j-1 read the undamped new Vz of row j-2 and the undamped new
// Vx of row j, so row j-2 is damped after them, and row j only once the
// stresses of row j+1 have run. Lagging the stresses a row behind the
// velocities means that the velocity row just stored is read only at the
// columns it was stored at, which the stores can hand straight to the loads.
// Rows a-1 and z+1 are only read: their new velocities, which the stresses
// of rows a and z need, go to private rows. Soil: the stresses of the damped
// soil, whose memory variables go with their rows.
template <bool Soil>
ZAPATA_ROW_KERNEL void sweepDampedRows(const WaveRows &w, const SolverPlan &plan, int a, int z,
                                       SweepScratch &scratch) {
  const int nx = w.nx;
  const int nz = w.nz;
  const float *G = plan.G.data();
  std::vector<float> &haloUp = scratch.up, &haloDown = scratch.down;

  const float *VzNAbove = a >= 2 ? haloAbove(w, plan, a, haloUp) : nullptr;
  for (int j = a; j <= z; ++j) {
    const float *SxzUp = j == 1 ? nullptr : w.sxz(j - 1);
    const float *SzDown = j == nz ? nullptr : w.sz(j + 1);
    updateVelocities(w, plan, j, SxzUp, SzDown);
    if (j > a) {
      stressesOfRow<Soil>(w, plan, j - 1, j - 1 == a ? VzNAbove : w.vz(j - 2), w.vx(j));
    }
    if (j > a + 1) {
      dampRow(w.vx(j - 2), w.vz(j - 2), G, j - 2, nx, nz);
    }
  }
  const float *VxNBelow = z <= nz - 1 ? haloBelow(w, plan, z, haloDown) : nullptr;
  stressesOfRow<Soil>(w, plan, z, z == a ? VzNAbove : w.vz(z - 1), VxNBelow);
  if (z > a) {
    dampRow(w.vx(z - 1), w.vz(z - 1), G, z - 1, nx, nz);
  }
  dampRow(w.vx(z), w.vz(z), G, z, nx, nz);
}

// The same with the absorbing layer: every update followed by its stretch
// terms, nothing damped. The private velocity rows above and below advance
// private copies of their memory variables, which are then dropped: rows a-1
// and z+1 belong to a sweep that advances them itself. Cells is the layer's
// width, or 0 to read it from the plan; Soil as for sweepDampedRows.
template <int Cells, bool Soil>
ZAPATA_ROW_KERNEL void sweepLayerRows(const WaveRows &w, const SolverPlan &plan, int a, int z,
                                      SweepScratch &scratch) {
  const int nx = w.nx;
  const int nz = w.nz;
  std::vector<float> &haloUp = scratch.up, &haloDown = scratch.down;
  std::vector<float> &psiUp = scratch.psiUp, &psiDown = scratch.psiDown;
  // A private row of the memory variable k of row j, or null where it has
  // none.
  const auto privatePsi = [&w](std::vector<float> &buffer, int j, int k, std::size_t at) {
    const int n = w.layerLength(j, k);
    if (n == 0) {
      return static_cast<float *>(nullptr);
    }
    const float *from = w.psi(j)[k];
    std::copy(from, from + n, buffer.data() + at);
    return buffer.data() + at;
  };

  const float *VzNAbove = nullptr;
  if (a >= 2) {
    const int j = a - 1;
    float *h = haloAbove(w, plan, a, haloUp);
    pml_rows::absorbVz<Cells>(plan, nx, nz, j, h, w.sxz(j), w.sz(j), w.sz(a),
                              privatePsi(psiUp, j, pml_rows::psiVzX, 0),
                              privatePsi(psiUp, j, pml_rows::psiVzZ, 2 * w.layerCells));
    VzNAbove = h;
  }
  const auto stresses = [&](int j, const float *VzNUp, const float *VxNDown) ZAPATA_LAMBDA {
    if constexpr (Soil) {
      // The stretch terms first, into rows of their own, which the damped
      // soil's kernels add to the elastic increments (attenuation_rows.h).
      // The rows are zero between two rows of the sweep: the layer writes
      // only its own cells, which are cleared again after use, rather than
      // the whole of the three rows before each (4 % of a damped run).
      float *dX = scratch.stretch.data(), *dZ = dX + nx, *dS = dZ + nx;
      pml_rows::absorbStresses<Cells>(plan, nx, nz, j, dX, dZ, dS, w.vx(j), w.vz(j), VzNUp, VxNDown,
                                      w.psi(j));
      attenuation_rows::updateStresses<true>(w, plan, j, VzNUp, VxNDown, {dX, dZ, dS});
      if (w.inBottomLayer(j)) {
        std::fill(dX, dX + 3 * nx, 0.0f);
      } else {
        const int N = w.layerCells;
        for (float *d : {dX, dZ, dS}) {
          std::fill(d, d + N, 0.0f);
          std::fill(d + (nx - N), d + nx, 0.0f);
        }
      }
    } else {
      updateStresses(w, plan, j, VzNUp, VxNDown);
      pml_rows::absorbStresses<Cells>(plan, nx, nz, j, w.sx(j), w.sz(j), w.sxz(j), w.vx(j), w.vz(j),
                                      VzNUp, VxNDown, w.psi(j));
    }
  };
  for (int j = a; j <= z; ++j) {
    const float *SxzUp = j == 1 ? nullptr : w.sxz(j - 1);
    const float *SzDown = j == nz ? nullptr : w.sz(j + 1);
    updateVelocities(w, plan, j, SxzUp, SzDown);
    float *const *psi = w.psi(j);
    pml_rows::absorbVx<Cells>(plan, nx, nz, j, w.vx(j), w.sx(j), w.sxz(j), SxzUp,
                              psi[pml_rows::psiVxX], psi[pml_rows::psiVxZ]);
    if (j <= nz - 1) {
      pml_rows::absorbVz<Cells>(plan, nx, nz, j, w.vz(j), w.sxz(j), w.sz(j), SzDown,
                                psi[pml_rows::psiVzX], psi[pml_rows::psiVzZ]);
    }
    if (j > a) {
      stresses(j - 1, j - 1 == a ? VzNAbove : w.vz(j - 2), w.vx(j));
    }
  }
  const float *VxNBelow = nullptr;
  if (z <= nz - 1) {
    const int j = z + 1;
    float *h = haloRow(haloDown, w.vx(j), nx);
    updateVxRow(h, w.sx(j), w.sxz(j), w.sxz(z), plan.ax[j], plan.az[j], nx);
    pml_rows::absorbVx<Cells>(plan, nx, nz, j, h, w.sx(j), w.sxz(j), w.sxz(z),
                              privatePsi(psiDown, j, pml_rows::psiVxX, 0),
                              privatePsi(psiDown, j, pml_rows::psiVxZ, 2 * w.layerCells));
    VxNBelow = h;
  }
  stresses(z, z == a ? VzNAbove : w.vz(z - 1), VxNBelow);
}

// The layer of the default width is compiled with its width as a constant,
// which makes every column and memory index of its side-layer runs but one a
// constant: a quarter fewer instructions for the layer than with the width
// read at run time (bench/README.md). The same bits either way.
template <bool Soil>
[[gnu::always_inline]] inline void sweepRowsOfEdges(const WaveRows &w, const SolverPlan &plan,
                                                    int a, int z, SweepScratch &scratch) {
  if (plan.pml.cells == 0) {
    sweepDampedRows<Soil>(w, plan, a, z, scratch);
  } else if (plan.pml.cells == pmlCellsDefault) {
    sweepLayerRows<pmlCellsDefault, Soil>(w, plan, a, z, scratch);
  } else {
    sweepLayerRows<0, Soil>(w, plan, a, z, scratch);
  }
}

// The elastic soil's sweeps, and apart from them those of the damped soil.
[[gnu::always_inline]] inline void sweepRowsOfLayer(const WaveRows &w, const SolverPlan &plan,
                                                    int a, int z, SweepScratch &scratch) {
  if (plan.relaxation.on) {
    sweepRowsOfEdges<true>(w, plan, a, z, scratch);
  } else {
    sweepRowsOfEdges<false>(w, plan, a, z, scratch);
  }
}

} // namespace zapata::rows
