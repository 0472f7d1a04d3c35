#include "solver/kernels.h"

#include <algorithm>
#include <cmath>

namespace zapata {

namespace {

// Row kernels. Pointers are rows of distinct fields (or a private halo row),
// indexed by c = i - 1; the formulas keep the operation order of the physics.
#define ZAPATA_ROW_KERNEL [[gnu::always_inline]] inline

// Horizontal velocity, row j >= 2, columns 2..nx.
ZAPATA_ROW_KERNEL void updateVxRow(float *__restrict VxN, const float *__restrict Sx,
                                   const float *__restrict Vx, const float *__restrict Sxz,
                                   const float *__restrict SxzUp, float ax, float az, int nx) {
  for (int c = 1; c < nx; ++c) {
    VxN[c] = (ax * (Sx[c] - Sx[c - 1]) + Vx[c]) + az * (Sxz[c] - SxzUp[c]);
  }
}

// Horizontal velocity of the surface row, columns 2..nx-1: the shear stress is
// mirrored half a row above the surface, so that it vanishes there.
ZAPATA_ROW_KERNEL void updateVxSurface(float *__restrict VxN, const float *__restrict Sx,
                                       const float *__restrict Vx, const float *__restrict Sxz,
                                       float ax, float az, int nx) {
  for (int c = 1; c < nx - 1; ++c) {
    VxN[c] = (ax * (Sx[c] - Sx[c - 1]) + Vx[c]) + az * (Sxz[c] * 2.0f);
  }
}

// Vertical velocity, row j <= nz-1, columns 1..nx-1. In row 1 the difference
// of Sz carries the surface load into the model.
ZAPATA_ROW_KERNEL void updateVzRow(float *__restrict VzN, const float *__restrict Sxz,
                                   const float *__restrict Vz, const float *__restrict Sz,
                                   const float *__restrict SzDown, float ax, float az, int nx) {
  for (int c = 0; c < nx - 1; ++c) {
    VzN[c] = (ax * (Sxz[c + 1] - Sxz[c]) + Vz[c]) + az * (SzDown[c] - Sz[c]);
  }
}

// Normal stresses, row j >= 2, columns 1..nx-1.
ZAPATA_ROW_KERNEL void updateNormalRow(float *__restrict SxN, float *__restrict SzN,
                                       const float *__restrict Sx, const float *__restrict Sz,
                                       const float *__restrict VxN, const float *__restrict VzN,
                                       const float *__restrict VzNUp, float kx, float lx, float kz,
                                       float lz, int nx) {
  for (int c = 0; c < nx - 1; ++c) {
    const float dVx = VxN[c + 1] - VxN[c];
    const float dVz = VzN[c] - VzNUp[c];
    SxN[c] = (kx * dVx + Sx[c]) + lx * dVz;
    SzN[c] = (kz * dVz + Sz[c]) + lz * dVx;
  }
}

// Horizontal normal stress of the surface row, columns 1..nx-1: Sz vanishes at
// the free surface, which leaves the vertical strain as -(lambda * d) / m.
ZAPATA_ROW_KERNEL void updateSxSurface(float *__restrict SxN, const float *__restrict Sx,
                                       const float *__restrict VxN, float m, float k, float l,
                                       float lambda, int nx) {
  for (int c = 0; c < nx - 1; ++c) {
    const float d = VxN[c + 1] - VxN[c];
    SxN[c] = (k * d + Sx[c]) - l * ((lambda * d) / m);
  }
}

// Shear stress, row j <= nz-1, columns 2..nx.
ZAPATA_ROW_KERNEL void updateShearRow(float *__restrict SxzN, const float *__restrict Sxz,
                                      const float *__restrict VxN, const float *__restrict VxNDown,
                                      const float *__restrict VzN, float ks, float ls, int nx) {
  for (int c = 1; c < nx; ++c) {
    SxzN[c] = (ks * (VxNDown[c] - VxN[c]) + Sxz[c]) + ls * (VzN[c] - VzN[c - 1]);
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

// Private halo rows of the calling thread.
float *haloRow(std::vector<float> &buffer, int nx) {
  if (buffer.size() < static_cast<std::size_t>(nx)) {
    buffer.assign(static_cast<std::size_t>(nx), 0.0f);
  }
  return buffer.data();
}

} // namespace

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

  const int n = std::clamp(bands, 1, nz);
  for (int b = 0; b < n; ++b) {
    plan.bandFirst.push_back(1 + (b * nz) / n);
    plan.bandLast.push_back(((b + 1) * nz) / n);
  }
  return plan;
}

// Row j of a band: its velocities, its normal stresses, then the shear stress
// and the damping of row j-1, whose velocities no later stress reads.
__attribute__((target_clones("avx2", "default"))) void sweepBand(Run &run, const SolverPlan &plan,
                                                                 int firstRow, int lastRow) {
  const int nx = run.nx;
  const int nz = run.nz;
  thread_local std::vector<float> haloAbove, haloBelow;

  // VzN of the row above the band, undamped, for the normal stresses of the
  // first row.
  const float *VzNAbove = nullptr;
  if (firstRow >= 2) {
    const int j = firstRow - 1;
    float *h = haloRow(haloAbove, nx);
    updateVzRow(h, run.Sxz.row(j), run.Vz.row(j), run.Sz.row(j), run.Sz.row(j + 1), plan.ax[j],
                plan.az[j], nx);
    VzNAbove = h;
  }

  for (int j = firstRow; j <= lastRow; ++j) {
    float *VxN = run.VxN.row(j);
    float *VzN = run.VzN.row(j);
    const float ax = plan.ax[j];
    const float az = plan.az[j];
    if (j == 1) {
      updateVxSurface(VxN, run.Sx.row(1), run.Vx.row(1), run.Sxz.row(1), ax, az, nx);
    } else {
      updateVxRow(VxN, run.Sx.row(j), run.Vx.row(j), run.Sxz.row(j), run.Sxz.row(j - 1), ax, az,
                  nx);
    }
    if (j <= nz - 1) {
      updateVzRow(VzN, run.Sxz.row(j), run.Vz.row(j), run.Sz.row(j), run.Sz.row(j + 1), ax, az, nx);
    }

    if (j == 1) {
      updateSxSurface(run.SxN.row(1), run.Sx.row(1), VxN, plan.m1, plan.k1, plan.l1, plan.lambda1,
                      nx);
    } else {
      const float *VzNUp = j - 1 >= firstRow ? run.VzN.row(j - 1) : VzNAbove;
      updateNormalRow(run.SxN.row(j), run.SzN.row(j), run.Sx.row(j), run.Sz.row(j), VxN, VzN, VzNUp,
                      plan.kx[j], plan.lx[j], plan.kz[j], plan.lz[j], nx);
    }

    if (j - 1 >= firstRow) {
      const int u = j - 1;
      updateShearRow(run.SxzN.row(u), run.Sxz.row(u), run.VxN.row(u), VxN, run.VzN.row(u),
                     plan.ks[u], plan.ls[u], nx);
      dampRow(run.VxN.row(u), run.VzN.row(u), plan.G.data(), u, nx, nz);
    }
  }

  // The last row of the band: its shear stress needs VxN of the row below,
  // undamped.
  const int u = lastRow;
  if (u <= nz - 1) {
    const int j = u + 1;
    float *h = haloRow(haloBelow, nx);
    updateVxRow(h, run.Sx.row(j), run.Vx.row(j), run.Sxz.row(j), run.Sxz.row(j - 1), plan.ax[j],
                plan.az[j], nx);
    updateShearRow(run.SxzN.row(u), run.Sxz.row(u), run.VxN.row(u), h, run.VzN.row(u), plan.ks[u],
                   plan.ls[u], nx);
  }
  dampRow(run.VxN.row(u), run.VzN.row(u), plan.G.data(), u, nx, nz);
}

void applyBoundaryDamping(Run &run, const SolverPlan &plan) {
  for (int j = 1; j <= run.nz; ++j) {
    dampRow(run.VxN.row(j), run.VzN.row(j), plan.G.data(), j, run.nx, run.nz);
  }
}

} // namespace zapata
