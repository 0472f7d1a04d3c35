#pragma once
// The absorbing layer's row functions (solver/pml.h), inlined into the band
// sweep so that they are compiled with its vector width and cost no call per
// row. Included by solver/kernels.cpp alone.

#include "model/run.h"
#include "solver/kernels.h"

#include <algorithm>
#include <cstddef>

namespace zapata::pml_rows {

#define ZAPATA_LAYER_KERNEL [[gnu::always_inline]] inline

// Offsets of the memory variables of row j.
ZAPATA_LAYER_KERNEL std::ptrdiff_t sideOffset(const Run &run, int j) {
  return static_cast<std::ptrdiff_t>(j - 1) * 2 * run.pmlCells;
}
ZAPATA_LAYER_KERNEL std::ptrdiff_t bottomOffset(const Run &run, int j) {
  return static_cast<std::ptrdiff_t>(j - (run.nz - run.pmlCells + 1)) * run.nx;
}

// The columns first..last of the side layers as at most two runs: the left
// layer's (memory index k = c) and the right one's (k = c - (nx - 2N)).
struct SideRun {
  int c, k, n; // first column (0-based), its memory index, length
};
ZAPATA_LAYER_KERNEL int sideRuns(int N, int nx, int first, int last, SideRun runs[2]) {
  int count = 0;
  const int leftLast = std::min(last, N - 1);
  if (leftLast >= first) {
    runs[count++] = {first, first, leftLast - first + 1};
  }
  const int rightFirst = std::max(first, nx - N);
  if (last >= rightFirst) {
    runs[count++] = {rightFirst, rightFirst - (nx - 2 * N), last - rightFirst + 1};
  }
  return count;
}

// One coefficient for a whole run (a row of the bottom layer).
struct Same {
  float v;
  float operator[](int) const { return v; }
};

// The stretch of n cells: psi := b * psi + a * (hi - lo), then f := f + k * psi
// and, for the two normal stresses, g := g + l * psi.
template <class Coefficient>
ZAPATA_LAYER_KERNEL void stretch(float *__restrict f, float *__restrict psi, Coefficient a,
                                 Coefficient b, const float *__restrict hi,
                                 const float *__restrict lo, float k, int n) {
  for (int m = 0; m < n; ++m) {
    psi[m] = b[m] * psi[m] + a[m] * (hi[m] - lo[m]);
    f[m] = f[m] + k * psi[m];
  }
}
template <class Coefficient>
ZAPATA_LAYER_KERNEL void stretchPair(float *__restrict f, float *__restrict g,
                                     float *__restrict psi, Coefficient a, Coefficient b,
                                     const float *__restrict hi, const float *__restrict lo,
                                     float k, float l, int n) {
  for (int m = 0; m < n; ++m) {
    psi[m] = b[m] * psi[m] + a[m] * (hi[m] - lo[m]);
    f[m] = f[m] + k * psi[m];
    g[m] = g[m] + l * psi[m];
  }
}

// Both stretches of one field in one pass, across the layer (A) and along it
// (B), each element taking A's term and then B's, as two passes would.
ZAPATA_LAYER_KERNEL void stretchBoth(float *__restrict f, float *__restrict psiA,
                                     const float *__restrict aA, const float *__restrict bA,
                                     const float *__restrict hiA, const float *__restrict loA,
                                     float kA, float *__restrict psiB, const float *__restrict aB,
                                     const float *__restrict bB, const float *__restrict hiB,
                                     const float *__restrict loB, float kB, int n) {
  for (int m = 0; m < n; ++m) {
    psiA[m] = bA[m] * psiA[m] + aA[m] * (hiA[m] - loA[m]);
    psiB[m] = bB[m] * psiB[m] + aB[m] * (hiB[m] - loB[m]);
    f[m] = f[m] + kA * psiA[m];
    f[m] = f[m] + kB * psiB[m];
  }
}
ZAPATA_LAYER_KERNEL void stretchPairBoth(float *__restrict f, float *__restrict g,
                                         float *__restrict psiA, const float *__restrict aA,
                                         const float *__restrict bA, const float *__restrict hiA,
                                         const float *__restrict loA, float kA, float lA,
                                         float *__restrict psiB, const float *__restrict aB,
                                         const float *__restrict bB, const float *__restrict hiB,
                                         const float *__restrict loB, float kB, float lB, int n) {
  for (int m = 0; m < n; ++m) {
    psiA[m] = bA[m] * psiA[m] + aA[m] * (hiA[m] - loA[m]);
    psiB[m] = bB[m] * psiB[m] + aB[m] * (hiB[m] - loB[m]);
    f[m] = (f[m] + kA * psiA[m]) + kB * psiB[m];
    g[m] = (g[m] + lA * psiA[m]) + lB * psiB[m];
  }
}

// The stretch terms of the velocities of row j, after the interior kernel has
// updated the row; reads the old stresses of rows j-1..j+1.
ZAPATA_LAYER_KERNEL void absorbVelocityRow(Run &run, const SolverPlan &plan, int j) {
  const PmlPlan &pml = plan.pml;
  const int N = pml.cells;
  const int nx = run.nx;
  const int nz = run.nz;
  const float ax = plan.ax[j];
  const float az = plan.az[j];
  float *Vx = run.Vx.row(j);
  float *Vz = run.Vz.row(j);
  const float *Sx = run.Sx.row(j);
  const float *Sxz = run.Sxz.row(j);
  const float *Sz = run.Sz.row(j);

  // Side layers: dSx/dx at Vx, dSxz/dx at Vz, over the columns the interior
  // kernels update (the surface row has one Vx column fewer, the last row no
  // Vz); above the bottom layer also dSxz/dz at Vx (below the surface row) and
  // dSz/dz at Vz, with the lesser profile.
  const PmlCoefficients &half = pml.xHalf;
  const PmlCoefficients &whole = pml.xWhole;
  const PmlCoefficients &halfZ = pml.xHalfZ;
  const PmlCoefficients &wholeZ = pml.xWholeZ;
  const std::ptrdiff_t side = sideOffset(run, j);
  float *psiVx = run.pml.VxX.data() + side;
  float *psiVz = run.pml.VzX.data() + side;
  float *psiVxZ = run.pml.VxZs.data() + side;
  float *psiVzZ = run.pml.VzZs.data() + side;
  const bool along = j <= nz - N;
  SideRun runs[2];
  for (int r = 0, n = sideRuns(N, nx, 1, j == 1 ? nx - 2 : nx - 1, runs); r < n; ++r) {
    const auto [c, k, m] = runs[r];
    if (along && j >= 2) {
      const float *SxzUp = run.Sxz.row(j - 1);
      stretchBoth(Vx + c, psiVx + k, half.a.data() + k, half.b.data() + k, Sx + c, Sx + c - 1, ax,
                  psiVxZ + k, halfZ.a.data() + k, halfZ.b.data() + k, Sxz + c, SxzUp + c, az, m);
    } else {
      stretch(Vx + c, psiVx + k, half.a.data() + k, half.b.data() + k, Sx + c, Sx + c - 1, ax, m);
    }
  }
  if (j <= nz - 1) {
    for (int r = 0, n = sideRuns(N, nx, 0, nx - 2, runs); r < n; ++r) {
      const auto [c, k, m] = runs[r];
      if (along) {
        const float *SzDown = run.Sz.row(j + 1);
        stretchBoth(Vz + c, psiVz + k, whole.a.data() + k, whole.b.data() + k, Sxz + c + 1, Sxz + c,
                    ax, psiVzZ + k, wholeZ.a.data() + k, wholeZ.b.data() + k, SzDown + c, Sz + c,
                    az, m);
      } else {
        stretch(Vz + c, psiVz + k, whole.a.data() + k, whole.b.data() + k, Sxz + c + 1, Sxz + c, ax,
                m);
      }
    }
  }

  // Bottom layer: dSxz/dz at Vx, dSz/dz at Vz.
  const int r = j - (nz - N + 1);
  if (r < 0) {
    return;
  }
  const auto row = static_cast<std::size_t>(r);
  const Same aw{pml.zWhole.a[row]}, bw{pml.zWhole.b[row]};
  const Same ah{pml.zHalf.a[row]}, bh{pml.zHalf.b[row]};
  stretch(Vx + 1, run.pml.VxZ.data() + bottomOffset(run, j) + 1, aw, bw, Sxz + 1,
          run.Sxz.row(j - 1) + 1, az, nx - 1);
  if (j <= nz - 1) {
    stretch(Vz, run.pml.VzZ.data() + bottomOffset(run, j), ah, bh, run.Sz.row(j + 1), Sz, az,
            nx - 1);
  }
}

// The stretch terms of the stresses of row j, after the interior kernel has
// updated the row; reads the new velocities of rows j-1..j+1.
ZAPATA_LAYER_KERNEL void absorbStressRow(Run &run, const SolverPlan &plan, int j) {
  const PmlPlan &pml = plan.pml;
  const int N = pml.cells;
  const int nx = run.nx;
  const int nz = run.nz;
  float *Sx = run.Sx.row(j);
  float *Sz = run.Sz.row(j);
  float *Sxz = run.Sxz.row(j);
  const float *Vx = run.Vx.row(j);
  const float *Vz = run.Vz.row(j);

  // Side layers: dVx/dx at Sx and Sz, dVz/dx at Sxz; above the bottom layer
  // also dVz/dz at Sx and Sz (below the surface row) and dVx/dz at Sxz, with
  // the lesser profile. At the free surface Sz stays zero and Sx takes the
  // stretch through its own formula.
  const PmlCoefficients &half = pml.xHalf;
  const PmlCoefficients &whole = pml.xWhole;
  const PmlCoefficients &halfZ = pml.xHalfZ;
  const PmlCoefficients &wholeZ = pml.xWholeZ;
  const std::ptrdiff_t side = sideOffset(run, j);
  float *psiS = run.pml.SX.data() + side;
  float *psiSxz = run.pml.SxzX.data() + side;
  float *psiSZ = run.pml.SZs.data() + side;
  float *psiSxzZ = run.pml.SxzZs.data() + side;
  const bool along = j <= nz - N;
  SideRun runs[2];
  for (int r = 0, n = sideRuns(N, nx, 0, nx - 2, runs); r < n; ++r) {
    const auto [c, k, m] = runs[r];
    if (j == 1) {
      for (int e = 0; e < m; ++e) {
        float &psi = psiS[k + e];
        psi = whole.b[k + e] * psi + whole.a[k + e] * (Vx[c + e + 1] - Vx[c + e]);
        Sx[c + e] = Sx[c + e] + (plan.k1 * psi - plan.l1 * ((plan.lambda1 * psi) / plan.m1));
      }
    } else if (along) {
      const float *VzUp = run.Vz.row(j - 1);
      stretchPairBoth(Sx + c, Sz + c, psiS + k, whole.a.data() + k, whole.b.data() + k, Vx + c + 1,
                      Vx + c, plan.kx[j], plan.lz[j], psiSZ + k, wholeZ.a.data() + k,
                      wholeZ.b.data() + k, Vz + c, VzUp + c, plan.lx[j], plan.kz[j], m);
    } else {
      stretchPair(Sx + c, Sz + c, psiS + k, whole.a.data() + k, whole.b.data() + k, Vx + c + 1,
                  Vx + c, plan.kx[j], plan.lz[j], m);
    }
  }
  if (j <= nz - 1) {
    for (int r = 0, n = sideRuns(N, nx, 1, nx - 1, runs); r < n; ++r) {
      const auto [c, k, m] = runs[r];
      if (along) {
        const float *VxDown = run.Vx.row(j + 1);
        stretchBoth(Sxz + c, psiSxz + k, half.a.data() + k, half.b.data() + k, Vz + c, Vz + c - 1,
                    plan.ls[j], psiSxzZ + k, halfZ.a.data() + k, halfZ.b.data() + k, VxDown + c,
                    Vx + c, plan.ks[j], m);
      } else {
        stretch(Sxz + c, psiSxz + k, half.a.data() + k, half.b.data() + k, Vz + c, Vz + c - 1,
                plan.ls[j], m);
      }
    }
  }

  // Bottom layer: dVz/dz at Sx and Sz, dVx/dz at Sxz.
  const int r = j - (nz - N + 1);
  if (r < 0) {
    return;
  }
  const auto row = static_cast<std::size_t>(r);
  const Same aw{pml.zWhole.a[row]}, bw{pml.zWhole.b[row]};
  const Same ah{pml.zHalf.a[row]}, bh{pml.zHalf.b[row]};
  stretchPair(Sx, Sz, run.pml.SZ.data() + bottomOffset(run, j), aw, bw, Vz, run.Vz.row(j - 1),
              plan.lx[j], plan.kz[j], nx - 1);
  if (j <= nz - 1) {
    stretch(Sxz + 1, run.pml.SxzZ.data() + bottomOffset(run, j) + 1, ah, bh, run.Vx.row(j + 1) + 1,
            Vx + 1, plan.ks[j], nx - 1);
  }
}

} // namespace zapata::pml_rows
