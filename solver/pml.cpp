#include "solver/pml.h"

#include "model/run.h"
#include "solver/kernels.h"

#include <cmath>
#include <cstddef>

namespace zapata {

namespace {

// Order of the damping profile d = d0 * s^2.
constexpr float profileOrder = 2.0f;

float pWaveSpeed(const Run &run, int j) {
  const float ro = run.ro(1, j);
  const float lambda = run.lambda(1, j);
  const float mu = run.mu(1, j);
  return std::sqrt((lambda + mu * 2.0f) / ro);
}

// a and b of a layer cell s (0 < s <= 1) deep into a layer of maximum
// damping d0, whose frequency shift falls from alphaMax to 0.
void setCoefficients(PmlCoefficients &c, std::size_t k, float s, float d0, float alphaMax) {
  const float d = d0 * (s * s);
  const float alpha = alphaMax * (1.0f - s);
  const float b = std::exp(-((d + alpha) * dt));
  c.b[k] = b;
  c.a[k] = d + alpha > 0.0f ? (d / (d + alpha)) * (b - 1.0f) : 0.0f;
}

// d0 = (order + 1) * Vp * ln(1 / R) / (2 * L).
float maximumDamping(float Vp, float thickness) {
  return ((profileOrder + 1.0f) * Vp * std::log(1.0f / pmlReflection)) / (2.0f * thickness);
}

// Offsets of the memory variables of row j.
std::ptrdiff_t sideOffset(const Run &run, int j) {
  return static_cast<std::ptrdiff_t>(j - 1) * 2 * run.pmlCells;
}
std::ptrdiff_t bottomOffset(const Run &run, int j) {
  return static_cast<std::ptrdiff_t>(j - (run.nz - run.pmlCells + 1)) * run.nx;
}

// Column of the k-th side-layer cell: left layer first, then the right one.
int sideColumn(int k, int N, int nx) { return k < N ? k : nx - 2 * N + k; }

} // namespace

bool pmlFits(int nx, int nz, int cells) {
  return cells >= 1 && cells <= (nx - 2) / 2 && cells <= nz - 2;
}

PmlPlan preparePml(const Run &run) {
  PmlPlan pml;
  const int N = run.pmlCells;
  pml.cells = N;
  const float n = static_cast<float>(N);
  const float alphaMax = 3.14159265f * run.fr;
  const auto cells = static_cast<std::size_t>(N);

  // Side layers: one profile per distinct P-wave speed, in row order.
  std::vector<float> speeds;
  pml.rowProfile.assign(static_cast<std::size_t>(run.nz + 1), 0);
  for (int j = 1; j <= run.nz; ++j) {
    const float Vp = pWaveSpeed(run, j);
    std::size_t p = 0;
    while (p < speeds.size() && speeds[p] != Vp) {
      ++p;
    }
    if (p == speeds.size()) {
      speeds.push_back(Vp);
      const float d0 = maximumDamping(Vp, n * run.dx);
      PmlCoefficients whole{std::vector<float>(2 * cells), std::vector<float>(2 * cells)};
      PmlCoefficients half = whole;
      for (int k = 0; k < N; ++k) {
        const float left = static_cast<float>(k);
        // Depths in cells: left at x = k and k - 1/2 from the inner side at
        // N - 1/2; right at nx - N + k and that minus 1/2 from nx - 1 - N.
        setCoefficients(whole, static_cast<std::size_t>(k), ((n - 0.5f) - left) / n, d0, alphaMax);
        setCoefficients(half, static_cast<std::size_t>(k), (n - left) / n, d0, alphaMax);
        setCoefficients(whole, cells + static_cast<std::size_t>(k), (left + 1.0f) / n, d0,
                        alphaMax);
        setCoefficients(half, cells + static_cast<std::size_t>(k), (left + 0.5f) / n, d0, alphaMax);
      }
      pml.xWhole.push_back(whole);
      pml.xHalf.push_back(half);
    }
    pml.rowProfile[static_cast<std::size_t>(j)] = static_cast<int>(p);
  }

  // Bottom layer: layer row r lies r + 1/2 cells below the inner side, half a
  // row lower r + 1.
  pml.zWhole = {std::vector<float>(cells), std::vector<float>(cells)};
  pml.zHalf = pml.zWhole;
  for (int r = 0; r < N; ++r) {
    const float d0 = maximumDamping(pWaveSpeed(run, run.nz - N + 1 + r), n * run.dz);
    const float depth = static_cast<float>(r);
    setCoefficients(pml.zWhole, static_cast<std::size_t>(r), (depth + 0.5f) / n, d0, alphaMax);
    setCoefficients(pml.zHalf, static_cast<std::size_t>(r), (depth + 1.0f) / n, d0, alphaMax);
  }
  return pml;
}

void createPmlMemory(Run &run, const PmlPlan &pml) {
  const auto side = static_cast<std::size_t>(run.nz) * 2 * static_cast<std::size_t>(pml.cells);
  const auto bottom = static_cast<std::size_t>(pml.cells) * static_cast<std::size_t>(run.nx);
  PmlMemory &m = run.pml;
  for (std::vector<float> *v : {&m.VxX, &m.VzX, &m.SX, &m.SxzX}) {
    v->assign(side, 0.0f);
  }
  for (std::vector<float> *v : {&m.VxZ, &m.VzZ, &m.SZ, &m.SxzZ}) {
    v->assign(bottom, 0.0f);
  }
}

void absorbVelocityRow(Run &run, const SolverPlan &plan, int j) {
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

  // Side layers: dSx/dx at Vx, dSxz/dx at Vz. The surface row has one Vx
  // column fewer, and the last row no Vz.
  const std::size_t p = static_cast<std::size_t>(pml.rowProfile[static_cast<std::size_t>(j)]);
  const PmlCoefficients &half = pml.xHalf[p];
  const PmlCoefficients &whole = pml.xWhole[p];
  float *psiVx = run.pml.VxX.data() + sideOffset(run, j);
  float *psiVz = run.pml.VzX.data() + sideOffset(run, j);
  const int lastVx = j == 1 ? nx - 2 : nx - 1;
  for (int k = 0; k < 2 * N; ++k) {
    const int c = sideColumn(k, N, nx);
    if (c >= 1 && c <= lastVx) {
      psiVx[k] = half.b[k] * psiVx[k] + half.a[k] * (Sx[c] - Sx[c - 1]);
      Vx[c] = Vx[c] + ax * psiVx[k];
    }
    if (j <= nz - 1 && c <= nx - 2) {
      psiVz[k] = whole.b[k] * psiVz[k] + whole.a[k] * (Sxz[c + 1] - Sxz[c]);
      Vz[c] = Vz[c] + ax * psiVz[k];
    }
  }

  // Bottom layer: dSxz/dz at Vx, dSz/dz at Vz.
  const int r = j - (nz - N + 1);
  if (r < 0) {
    return;
  }
  float *psiVxZ = run.pml.VxZ.data() + bottomOffset(run, j);
  const float *SxzUp = run.Sxz.row(j - 1);
  const float bw = pml.zWhole.b[static_cast<std::size_t>(r)];
  const float aw = pml.zWhole.a[static_cast<std::size_t>(r)];
  for (int c = 1; c <= nx - 1; ++c) {
    psiVxZ[c] = bw * psiVxZ[c] + aw * (Sxz[c] - SxzUp[c]);
    Vx[c] = Vx[c] + az * psiVxZ[c];
  }
  if (j <= nz - 1) {
    float *psiVzZ = run.pml.VzZ.data() + bottomOffset(run, j);
    const float *SzDown = run.Sz.row(j + 1);
    const float bh = pml.zHalf.b[static_cast<std::size_t>(r)];
    const float ah = pml.zHalf.a[static_cast<std::size_t>(r)];
    for (int c = 0; c <= nx - 2; ++c) {
      psiVzZ[c] = bh * psiVzZ[c] + ah * (SzDown[c] - Sz[c]);
      Vz[c] = Vz[c] + az * psiVzZ[c];
    }
  }
}

void absorbStressRow(Run &run, const SolverPlan &plan, int j) {
  const PmlPlan &pml = plan.pml;
  const int N = pml.cells;
  const int nx = run.nx;
  const int nz = run.nz;
  float *Sx = run.Sx.row(j);
  float *Sz = run.Sz.row(j);
  float *Sxz = run.Sxz.row(j);
  const float *Vx = run.Vx.row(j);
  const float *Vz = run.Vz.row(j);

  // Side layers: dVx/dx at Sx and Sz, dVz/dx at Sxz. At the free surface Sz
  // stays zero and Sx takes the stretch through its own formula.
  const std::size_t p = static_cast<std::size_t>(pml.rowProfile[static_cast<std::size_t>(j)]);
  const PmlCoefficients &half = pml.xHalf[p];
  const PmlCoefficients &whole = pml.xWhole[p];
  float *psiS = run.pml.SX.data() + sideOffset(run, j);
  float *psiSxz = run.pml.SxzX.data() + sideOffset(run, j);
  for (int k = 0; k < 2 * N; ++k) {
    const int c = sideColumn(k, N, nx);
    if (c <= nx - 2) {
      psiS[k] = whole.b[k] * psiS[k] + whole.a[k] * (Vx[c + 1] - Vx[c]);
      if (j == 1) {
        Sx[c] = Sx[c] + (plan.k1 * psiS[k] - plan.l1 * ((plan.lambda1 * psiS[k]) / plan.m1));
      } else {
        Sx[c] = Sx[c] + plan.kx[j] * psiS[k];
        Sz[c] = Sz[c] + plan.lz[j] * psiS[k];
      }
    }
    if (j <= nz - 1 && c >= 1) {
      psiSxz[k] = half.b[k] * psiSxz[k] + half.a[k] * (Vz[c] - Vz[c - 1]);
      Sxz[c] = Sxz[c] + plan.ls[j] * psiSxz[k];
    }
  }

  // Bottom layer: dVz/dz at Sx and Sz, dVx/dz at Sxz.
  const int r = j - (nz - N + 1);
  if (r < 0) {
    return;
  }
  float *psiSZ = run.pml.SZ.data() + bottomOffset(run, j);
  const float *VzUp = run.Vz.row(j - 1);
  const float bw = pml.zWhole.b[static_cast<std::size_t>(r)];
  const float aw = pml.zWhole.a[static_cast<std::size_t>(r)];
  for (int c = 0; c <= nx - 2; ++c) {
    psiSZ[c] = bw * psiSZ[c] + aw * (Vz[c] - VzUp[c]);
    Sx[c] = Sx[c] + plan.lx[j] * psiSZ[c];
    Sz[c] = Sz[c] + plan.kz[j] * psiSZ[c];
  }
  if (j <= nz - 1) {
    float *psiSxzZ = run.pml.SxzZ.data() + bottomOffset(run, j);
    const float *VxDown = run.Vx.row(j + 1);
    const float bh = pml.zHalf.b[static_cast<std::size_t>(r)];
    const float ah = pml.zHalf.a[static_cast<std::size_t>(r)];
    for (int c = 1; c <= nx - 1; ++c) {
      psiSxzZ[c] = bh * psiSxzZ[c] + ah * (VxDown[c] - Vx[c]);
      Sxz[c] = Sxz[c] + plan.ks[j] * psiSxzZ[c];
    }
  }
}

} // namespace zapata
