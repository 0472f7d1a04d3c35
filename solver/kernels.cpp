#include "solver/kernels.h"

#include "solver/pml_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zapata {

namespace {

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
  for (int c = 0; c < 25; ++c) {
    const float g = G[24 - c];
    VxN[c] = VxN[c] * g;
    VzN[c] = VzN[c] * g;
  }
  for (int c = nx - 26; c < nx; ++c) {
    const float g = G[c - (nx - 26)];
    VxN[c] = VxN[c] * g;
    VzN[c] = VzN[c] * g;
  }
  if (j >= nz - 25) {
    const float g = G[j - (nz - 25)];
    for (int c = 0; c < nx; ++c) {
      VxN[c] = VxN[c] * g;
      VzN[c] = VzN[c] * g;
    }
  }
}

// A private halo row of the calling thread holding a copy of `from`, which
// the halo's update then advances in place.
float *haloRow(std::vector<float> &buffer, const std::vector<float> &from) {
  buffer.assign(from.begin(), from.end());
  return buffer.data();
}

void copyRow(std::vector<float> &to, const float *from, int nx) { to.assign(from, from + nx); }

// Row steps of a band sweep. A row is updated in place, so each of them must
// run after every other step that reads the old values it overwrites.

// Velocities of row j from the old stresses; SxzUp is the old Sxz of row j-1
// and SzDown the old Sz of row j+1.
ZAPATA_ROW_KERNEL void updateVelocities(Run &run, const SolverPlan &plan, int j, const float *SxzUp,
                                        const float *SzDown) {
  const int nx = run.nx;
  if (j >= 2 && j <= run.nz - 1) {
    updateVelocityRow(run.Vx.row(j), run.Vz.row(j), run.Sx.row(j), run.Sxz.row(j), run.Sz.row(j),
                      SxzUp, SzDown, plan.ax[j], plan.az[j], nx);
    return;
  }
  if (j == 1) {
    updateVxSurface(run.Vx.row(1), run.Sx.row(1), run.Sxz.row(1), plan.ax[1], plan.az[1], nx);
  } else {
    updateVxRow(run.Vx.row(j), run.Sx.row(j), run.Sxz.row(j), SxzUp, plan.ax[j], plan.az[j], nx);
  }
  if (j <= run.nz - 1) {
    updateVzRow(run.Vz.row(j), run.Sxz.row(j), run.Sz.row(j), SzDown, plan.ax[j], plan.az[j], nx);
  }
}

// Normal stresses of row j from the new velocities, undamped; VzNUp is the
// new Vz of row j-1.
ZAPATA_ROW_KERNEL void updateNormals(Run &run, const SolverPlan &plan, int j, const float *VzNUp) {
  if (j == 1) {
    updateSxSurface(run.Sx.row(1), run.Vx.row(1), plan.m1, plan.k1, plan.l1, plan.lambda1, run.nx);
  } else {
    updateNormalRow(run.Sx.row(j), run.Sz.row(j), run.Vx.row(j), run.Vz.row(j), VzNUp, plan.kx[j],
                    plan.lx[j], plan.kz[j], plan.lz[j], run.nx);
  }
}

// Shear stress of row j from the new velocities, undamped; VxNDown is the new
// Vx of row j+1. The last row has none.
ZAPATA_ROW_KERNEL void updateShear(Run &run, const SolverPlan &plan, int j, const float *VxNDown) {
  if (j <= run.nz - 1) {
    updateShearRow(run.Sxz.row(j), run.Vx.row(j), VxNDown, run.Vz.row(j), plan.ks[j], plan.ls[j],
                   run.nx);
  }
}

// Normal and shear stresses of row j from the new velocities, undamped;
// VzNUp is the new Vz of row j-1 and VxNDown the new Vx of row j+1.
ZAPATA_ROW_KERNEL void updateStresses(Run &run, const SolverPlan &plan, int j, const float *VzNUp,
                                      const float *VxNDown) {
  if (j == 1 || j == run.nz) {
    updateNormals(run, plan, j, VzNUp);
    updateShear(run, plan, j, VxNDown);
  } else {
    updateStressRow(run.Sx.row(j), run.Sz.row(j), run.Sxz.row(j), run.Vx.row(j), run.Vz.row(j),
                    VzNUp, VxNDown, plan.kx[j], plan.lx[j], plan.kz[j], plan.lz[j], plan.ks[j],
                    plan.ls[j], run.nx);
  }
}

// The new Vz, undamped, of the row above a band (firstRow >= 2), from the old
// values that row had when the band above stored it, and the old Sz of the
// band's first row; above row 2, Sz is the load of the step.
ZAPATA_ROW_KERNEL const float *haloAbove(Run &run, const SolverPlan &plan,
                                         const BandEdges::LastRow &above, int firstRow,
                                         const float *load, std::vector<float> &halo) {
  const int j = firstRow - 1;
  const float *Sz = j == 1 ? load : above.Sz.data();
  float *h = haloRow(halo, above.Vz);
  updateVzRow(h, above.Sxz.data(), Sz, run.Sz.row(firstRow), plan.ax[j], plan.az[j], run.nx);
  return h;
}

// The new Vx, undamped, of the row below a band (lastRow <= nz-1), from the
// old values of that row and the old Sxz of the band's last row.
ZAPATA_ROW_KERNEL const float *haloBelow(Run &run, const SolverPlan &plan,
                                         const BandEdges::FirstRow &below, int lastRow,
                                         std::vector<float> &halo) {
  const int j = lastRow + 1;
  float *h = haloRow(halo, below.Vx);
  updateVxRow(h, below.Sx.data(), below.Sxz.data(), run.Sxz.row(lastRow), plan.ax[j], plan.az[j],
              run.nx);
  return h;
}

// Relative cost of sweeping row j: rows of the bottom damping band are damped
// across the whole width, which adds about a quarter to the row; with the
// absorbing layer every row pays a share for its side layers, and the rows of
// the bottom layer stretch every column of four updates.
int rowCost(const SolverPlan &plan, int j, int nz) {
  if (plan.pml.cells > 0) {
    return j > nz - plan.pml.cells ? 8 : 5;
  }
  return j >= nz - 25 ? 5 : 4;
}

// Rows 1..nz in n bands (1 <= n <= nz) of about equal cost: each band ends at
// the row where the running cost comes nearest to its share.
void splitRows(SolverPlan &plan, int nz, int n) {
  std::vector<long long> prefix(static_cast<std::size_t>(nz + 1), 0);
  for (int j = 1; j <= nz; ++j) {
    prefix[j] = prefix[j - 1] + rowCost(plan, j, nz);
  }
  int first = 1;
  for (int b = 0; b < n; ++b) {
    const long long target = (prefix[nz] * (b + 1)) / n;
    // At least one row for this band and for each one after it.
    const int lowest = first, highest = nz - (n - 1 - b);
    int last = lowest;
    while (last < highest && prefix[last + 1] <= target) {
      ++last;
    }
    if (last < highest && prefix[last + 1] - target < target - prefix[last]) {
      ++last;
    }
    plan.bandFirst.push_back(first);
    plan.bandLast.push_back(last);
    first = last + 1;
  }
}

} // namespace

float loadValue(int n, float Q0, float Qe, float fr) {
  const float fn = static_cast<float>(n);
  if (n <= 30000) {
    // Dead-load ramp.
    return (fn * Q0) / (0.0f - 30000.0f);
  }
  // The phase runs at the full frequency; the ramped frequency only scales the
  // amplitude, which reaches Qe at step 60000.
  const float fe = std::min(fr, ((0.5f * fn) * fr) / 30000.0f);
  const float A = (fe / fr) * Qe;
  const float c = std::cos((fn * 6.2831852e-5f) * fr);
  return -((A * c) + Q0);
}

void placeLoad(float *row, const Run &run, int nt) {
  const float q = loadValue(nt, run.Q0, run.Qe, run.fr);
  for (int i = run.nD - run.nB; i <= run.nD + run.nB - 1; ++i) {
    row[i - 1] = q;
  }
}

std::array<float, dampingWidth> dampingFactors() {
  // Read at run time, so that the compiler cannot fold the exponentials into
  // constants rounded differently from the platform's expf.
  static volatile float decay = 0.007397101f;
  const float c = decay;
  std::array<float, dampingWidth> G{};
  for (int m = 0; m < dampingWidth; ++m) {
    G[m] = std::exp(-(c * static_cast<float>(m * m)));
  }
  return G;
}

SolverPlan prepareSolver(const Run &run, int bands) {
  SolverPlan plan;
  const int nz = run.nz;
  const auto rows = static_cast<std::size_t>(nz + 1);
  plan.ax.assign(rows, 0.0f);
  plan.az.assign(rows, 0.0f);
  plan.kx.assign(rows, 0.0f);
  plan.lx.assign(rows, 0.0f);
  plan.kz.assign(rows, 0.0f);
  plan.lz.assign(rows, 0.0f);
  plan.ks.assign(rows, 0.0f);
  plan.ls.assign(rows, 0.0f);
  // The material of a row is the same in every column (set-up), so column 1
  // speaks for the row.
  for (int j = 1; j <= nz; ++j) {
    const float ro = run.ro(1, j);
    const float mu = run.mu(1, j);
    const float lambda = run.lambda(1, j);
    const float a = dt / ro;
    plan.ax[j] = a / run.dx;
    plan.az[j] = a / run.dz;
    plan.kx[j] = ((mu * 2.0f + lambda) * dt) / run.dx;
    plan.lx[j] = (lambda * dt) / run.dz;
    plan.kz[j] = ((mu * 2.0f + lambda) * dt) / run.dz;
    plan.lz[j] = (lambda * dt) / run.dx;
    plan.ks[j] = (mu * dt) / run.dz;
    plan.ls[j] = (mu * dt) / run.dx;
  }
  plan.lambda1 = run.lambda(1, 1);
  plan.m1 = run.mu(1, 1) * 2.0f + plan.lambda1;
  plan.k1 = (dt * plan.m1) / run.dx;
  plan.l1 = (dt * plan.lambda1) / run.dz;
  plan.G = dampingFactors();
  if (run.boundary == Boundary::Pml) {
    plan.pml = preparePml(run);
  }

  splitRows(plan, nz, std::clamp(bands, 1, nz));
  return plan;
}

BandEdges prepareEdges(const SolverPlan &plan, int nx) {
  const auto bands = plan.bandFirst.size();
  const std::vector<float> row(static_cast<std::size_t>(nx), 0.0f);
  BandEdges edges;
  for (int p = 0; p < 2; ++p) {
    edges.first[p].assign(bands, {row, row, row, row});
    edges.last[p].assign(bands, {row, row, row});
  }
  return edges;
}

void saveBandEdges(const Run &run, const SolverPlan &plan, BandEdges &edges, int band, int parity) {
  const int nx = run.nx;
  // Only the rows that a neighbouring band reads.
  if (band > 0) {
    BandEdges::FirstRow &first = edges.first[parity][band];
    const int f = plan.bandFirst[band];
    copyRow(first.Sx, run.Sx.row(f), nx);
    copyRow(first.Vx, run.Vx.row(f), nx);
    copyRow(first.Sxz, run.Sxz.row(f), nx);
    copyRow(first.Sz, run.Sz.row(f), nx);
  }
  if (band + 1 < static_cast<int>(plan.bandLast.size())) {
    BandEdges::LastRow &last = edges.last[parity][band];
    const int l = plan.bandLast[band];
    copyRow(last.Vz, run.Vz.row(l), nx);
    copyRow(last.Sxz, run.Sxz.row(l), nx);
    copyRow(last.Sz, run.Sz.row(l), nx);
  }
}

// Row j of a band: its velocities, the stresses of row j-1, then the damping
// of row j-2. In place, this order keeps every read of an old value before its
// overwrite: the velocities of row j read the old Sxz of row j-1 and the old
// Sz of row j+1, so those are overwritten after them; the stresses of row j-1
// read the undamped new Vz of row j-2 and the undamped new Vx of row j, so row
// j-2 is damped after them, and row j only once the stresses of row j+1 have
// run. Lagging the stresses a row behind the velocities means that the
// velocity row just stored is read only at the columns it was stored at, which
// the stores can hand straight to the loads.
__attribute__((target_clones("avx2", "default"))) void
sweepBand(Run &run, const SolverPlan &plan, BandEdges &edges, int band, int nt) {
  const int nx = run.nx;
  const int nz = run.nz;
  const int f = plan.bandFirst[band];
  const int l = plan.bandLast[band];
  const float *G = plan.G.data();
  thread_local std::vector<float> haloUp, haloDown, load;

  // The edge rows of the neighbouring bands as the previous step left them.
  const int previous = (nt - 1) & 1;
  const BandEdges::LastRow *above = f >= 2 ? &edges.last[previous][band - 1] : nullptr;
  const BandEdges::FirstRow *below = l <= nz - 1 ? &edges.first[previous][band + 1] : nullptr;

  if (f == 2) {
    load.assign(static_cast<std::size_t>(nx), 0.0f);
    placeLoad(load.data(), run, nt);
  }
  const float *VzNAbove =
      above != nullptr ? haloAbove(run, plan, *above, f, load.data(), haloUp) : nullptr;
  for (int j = f; j <= l; ++j) {
    const float *SxzUp = j == 1 ? nullptr : j == f ? above->Sxz.data() : run.Sxz.row(j - 1);
    const float *SzDown = j == nz ? nullptr : j == l ? below->Sz.data() : run.Sz.row(j + 1);
    updateVelocities(run, plan, j, SxzUp, SzDown);
    if (j > f) {
      updateStresses(run, plan, j - 1, j - 1 == f ? VzNAbove : run.Vz.row(j - 2), run.Vx.row(j));
    }
    if (j > f + 1) {
      dampRow(run.Vx.row(j - 2), run.Vz.row(j - 2), G, j - 2, nx, nz);
    }
  }
  const float *VxNBelow = below != nullptr ? haloBelow(run, plan, *below, l, haloDown) : nullptr;
  updateStresses(run, plan, l, l == f ? VzNAbove : run.Vz.row(l - 1), VxNBelow);
  if (l > f) {
    dampRow(run.Vx.row(l - 1), run.Vz.row(l - 1), G, l - 1, nx, nz);
  }
  dampRow(run.Vx.row(l), run.Vz.row(l), G, l, nx, nz);

  saveBandEdges(run, plan, edges, band, nt & 1);
}

// Row j of a band: its velocities, then the stresses of row j-1 (as in
// sweepBand, so that every old value is read before it is overwritten), each
// followed by the layer's stretch terms. The first and the last row of the
// band keep their stresses for finishBandAbsorbing: those read the new
// velocities of the neighbouring bands, and the neighbours' velocities read
// their old values. No halo rows, so every memory variable is advanced once.
__attribute__((target_clones("avx2", "default"))) void
sweepBandAbsorbing(Run &run, const SolverPlan &plan, int band) {
  const int nz = run.nz;
  const int f = plan.bandFirst[band];
  const int l = plan.bandLast[band];
  for (int j = f; j <= l; ++j) {
    updateVelocities(run, plan, j, j == 1 ? nullptr : run.Sxz.row(j - 1),
                     j == nz ? nullptr : run.Sz.row(j + 1));
    pml_rows::absorbVelocityRow(run, plan, j);
    if (j - 1 > f) {
      updateStresses(run, plan, j - 1, run.Vz.row(j - 2), run.Vx.row(j));
      pml_rows::absorbStressRow(run, plan, j - 1);
    }
  }
}

void finishBandAbsorbing(Run &run, const SolverPlan &plan, int band) {
  const int nz = run.nz;
  const int f = plan.bandFirst[band];
  const int l = plan.bandLast[band];
  for (int j : {f, l}) {
    updateStresses(run, plan, j, j == 1 ? nullptr : run.Vz.row(j - 1),
                   j == nz ? nullptr : run.Vx.row(j + 1));
    pml_rows::absorbStressRow(run, plan, j);
    if (l == f) {
      break;
    }
  }
}

void applyBoundaryDamping(Run &run, const SolverPlan &plan) {
  for (int j = 1; j <= run.nz; ++j) {
    dampRow(run.Vx.row(j), run.Vz.row(j), plan.G.data(), j, run.nx, run.nz);
  }
}

} // namespace zapata
