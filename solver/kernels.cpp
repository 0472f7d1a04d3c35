#include "solver/kernels.h"

// The layer's vectors of lanes (solver/pml_rows.h) never cross a call, all
// being inlined, so GCC's note that passing them changes without AVX does not
// apply to the build of the sweep without it.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "solver/loadshapes.h"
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

// A private halo row of the calling thread holding a copy of the nx floats
// at `from`, which the halo's update then advances in place.
float *haloRow(std::vector<float> &buffer, const float *from, int nx) {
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
  if (j == 1) {
    updateVxSurface(w.vx(1), w.sx(1), w.sxz(1), plan.ax[1], plan.az[1], nx);
  } else {
    updateVxRow(w.vx(j), w.sx(j), w.sxz(j), SxzUp, plan.ax[j], plan.az[j], nx);
  }
  // The footing's velocity before the step, which the update overwrites.
  const float V = plan.rigid.on && j == 1 ? w.vz(1)[plan.rigid.centre] : 0.0f;
  if (j <= w.nz - 1) {
    updateVzRow(w.vz(j), w.sxz(j), w.sz(j), SzDown, plan.ax[j], plan.az[j], nx);
  }
  if (j == 1 && plan.rigid.on) {
    rigidFootingRow(plan.rigid, V, w.vz(1), w.sxz(1), w.sz(1), SzDown);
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

// The new Vz, undamped, of row j = a-1 above the rows a sweep updates, from
// its old values and the old Sz of row a, in a private row: row j itself is
// only read.
ZAPATA_ROW_KERNEL const float *haloAbove(const WaveRows &w, const SolverPlan &plan, int a,
                                         std::vector<float> &halo) {
  const int j = a - 1;
  float *h = haloRow(halo, w.vz(j), w.nx);
  updateVzRow(h, w.sxz(j), w.sz(j), w.sz(a), plan.ax[j], plan.az[j], w.nx);
  if (j == 1 && plan.rigid.on) {
    rigidFootingRow(plan.rigid, w.vz(1)[plan.rigid.centre], h, w.sxz(1), w.sz(1), w.sz(2));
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

} // namespace

std::vector<std::int64_t> cumulativeRowCosts(const SolverPlan &plan, int nz) {
  std::vector<std::int64_t> sums(static_cast<std::size_t>(nz + 1), 0);
  for (int j = 1; j <= nz; ++j) {
    sums[j] = sums[j - 1] + rowCost(plan, j, nz);
  }
  return sums;
}

void splitRowsByShare(const SolverPlan &plan, int nz, const std::vector<double> &shares,
                      std::vector<int> &first, std::vector<int> &last) {
  const int n = static_cast<int>(shares.size());
  const std::vector<std::int64_t> prefix = cumulativeRowCosts(plan, nz);
  double sum = 0.0;
  for (double s : shares) {
    sum += s;
  }
  first.clear();
  last.clear();
  double before = 0.0;
  int f = 1;
  for (int b = 0; b < n; ++b) {
    // Each band ends at the row where the running cost comes nearest to the
    // share of the bands up to it, leaving at least one row for this band and
    // for each one after it.
    before += shares[b];
    const double target = b + 1 == n ? static_cast<double>(prefix[nz])
                                     : static_cast<double>(prefix[nz]) * (before / sum);
    const int highest = nz - (n - 1 - b);
    int l = f;
    while (l < highest && static_cast<double>(prefix[l + 1]) <= target) {
      ++l;
    }
    if (l < highest && static_cast<double>(prefix[l + 1]) - target < target - prefix[l]) {
      ++l;
    }
    first.push_back(f);
    last.push_back(l);
    f = l + 1;
  }
}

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
  const float q =
      run.load.kind == LoadKind::Harmonic
          ? loadValue(nt, run.Q0, run.Qe, run.fr)
          : loadWithOscillation(nt, run.Q0, shapedValue(run.load, run.Qe, nt, run.ntTotal));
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
  if (run.footing == Footing::Rigid && run.nB >= 1) {
    // What is constant in time: the strip, the mass the block moves with (its
    // own and the soil's of row 1 under it), dt over that mass.
    RigidFooting &rigid = plan.rigid;
    rigid.on = true;
    rigid.first = run.nD - run.nB - 1;
    rigid.last = run.nD + run.nB - 2;
    rigid.centre = run.nD - 1;
    rigid.W = loadedWidth(run);
    rigid.dx = run.dx;
    rigid.dz = run.dz;
    float rho = 0.0f;
    for (int i = rigid.first + 1; i <= rigid.last + 1; ++i) {
      rho += run.ro(i, 1);
    }
    rigid.stepPerForce = dt / (run.mass + (run.dx * run.dz) * rho);
  }
  if (run.boundary == Boundary::Pml) {
    plan.pml = preparePml(run);
  }

  splitRowsByShare(plan, nz,
                   std::vector<double>(static_cast<std::size_t>(std::clamp(bands, 1, nz)), 1.0),
                   plan.bandFirst, plan.bandLast);
  // Blocks of up to four steps between two looks at the neighbours, where the
  // rows recomputed around each band (one fewer on each side in every step of
  // a block) stay a small share of its own.
  int fewestRows = nz;
  for (std::size_t b = 0; b < plan.bandFirst.size(); ++b) {
    fewestRows = std::min(fewestRows, plan.bandLast[b] - plan.bandFirst[b] + 1);
  }
  plan.blockSteps = std::clamp(fewestRows / 4, 1, 4);
  // Cores run at different speeds, and on a shared machine at changing ones:
  // a split by the speeds measured over the last thousand steps or so keeps
  // the bands finishing together.
  plan.rebalanceSteps = 1024;
  return plan;
}

WaveRows fieldRows(Run &run, const SolverPlan &plan) {
  WaveRows w;
  w.nx = run.nx;
  w.nz = run.nz;
  w.top = 1;
  w.layerCells = plan.pml.cells;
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
    w.append({run.Vx.row(j), run.Vz.row(j), run.Sx.row(j), run.Sz.row(j), run.Sxz.row(j)}, psi);
  }
  return w;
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
// of rows a and z need, go to private rows.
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
      updateStresses(w, plan, j - 1, j - 1 == a ? VzNAbove : w.vz(j - 2), w.vx(j));
    }
    if (j > a + 1) {
      dampRow(w.vx(j - 2), w.vz(j - 2), G, j - 2, nx, nz);
    }
  }
  const float *VxNBelow = z <= nz - 1 ? haloBelow(w, plan, z, haloDown) : nullptr;
  updateStresses(w, plan, z, z == a ? VzNAbove : w.vz(z - 1), VxNBelow);
  if (z > a) {
    dampRow(w.vx(z - 1), w.vz(z - 1), G, z - 1, nx, nz);
  }
  dampRow(w.vx(z), w.vz(z), G, z, nx, nz);
}

// The same with the absorbing layer: every update followed by its stretch
// terms, nothing damped. The private velocity rows above and below advance
// private copies of their memory variables, which are then dropped: rows a-1
// and z+1 belong to a sweep that advances them itself. Cells is the layer's
// width, or 0 to read it from the plan.
template <int Cells>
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
    float *h = haloRow(haloUp, w.vz(j), nx);
    updateVzRow(h, w.sxz(j), w.sz(j), w.sz(a), plan.ax[j], plan.az[j], nx);
    if (j == 1 && plan.rigid.on) {
      rigidFootingRow(plan.rigid, w.vz(1)[plan.rigid.centre], h, w.sxz(1), w.sz(1), w.sz(2));
    }
    pml_rows::absorbVz<Cells>(plan, nx, nz, j, h, w.sxz(j), w.sz(j), w.sz(a),
                              privatePsi(psiUp, j, pml_rows::psiVzX, 0),
                              privatePsi(psiUp, j, pml_rows::psiVzZ, 2 * w.layerCells));
    VzNAbove = h;
  }
  const auto stresses = [&](int j, const float *VzNUp, const float *VxNDown) ZAPATA_LAMBDA {
    updateStresses(w, plan, j, VzNUp, VxNDown);
    pml_rows::absorbStresses<Cells>(plan, nx, nz, j, w.sx(j), w.sz(j), w.sxz(j), w.vx(j), w.vz(j),
                                    VzNUp, VxNDown, w.psi(j));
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
namespace {

[[gnu::always_inline]] inline void sweepRowsOfLayer(const WaveRows &w, const SolverPlan &plan,
                                                    int a, int z, SweepScratch &scratch) {
  if (plan.pml.cells == 0) {
    sweepDampedRows(w, plan, a, z, scratch);
  } else if (plan.pml.cells == pmlCellsDefault) {
    sweepLayerRows<pmlCellsDefault>(w, plan, a, z, scratch);
  } else {
    sweepLayerRows<0>(w, plan, a, z, scratch);
  }
}

} // namespace

#ifdef _WIN32
// Windows has no resolver for clones of a function: the same two versions,
// one chosen at the first call.
[[gnu::target("avx2")]] static void sweepRowsAvx2(const WaveRows &w, const SolverPlan &plan, int a,
                                                  int z, SweepScratch &scratch) {
  sweepRowsOfLayer(w, plan, a, z, scratch);
}
static void sweepRowsSse2(const WaveRows &w, const SolverPlan &plan, int a, int z,
                          SweepScratch &scratch) {
  sweepRowsOfLayer(w, plan, a, z, scratch);
}
void sweepRows(const WaveRows &w, const SolverPlan &plan, int a, int z, SweepScratch &scratch) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  (avx2 ? sweepRowsAvx2 : sweepRowsSse2)(w, plan, a, z, scratch);
}
#else
// With AVX-512 (x86-64-v4) a vector holds 16 floats: 0.84 of the AVX2 time on
// one thread (bench/README.md), the same operations on every element.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void
sweepRows(const WaveRows &w, const SolverPlan &plan, int a, int z, SweepScratch &scratch) {
  sweepRowsOfLayer(w, plan, a, z, scratch);
}
#endif

SweepScratch::SweepScratch(int nx, int layerCells)
    : up(static_cast<std::size_t>(nx)), down(static_cast<std::size_t>(nx)),
      psiUp(static_cast<std::size_t>(layerCells > 0 ? 2 * layerCells + nx : 0)), psiDown(psiUp) {}

void applyBoundaryDamping(Run &run, const SolverPlan &plan) {
  for (int j = 1; j <= run.nz; ++j) {
    dampRow(run.Vx.row(j), run.Vz.row(j), plan.G.data(), j, run.nx, run.nz);
  }
}

} // namespace zapata
