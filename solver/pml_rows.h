#pragma once
// The absorbing layer's row functions (solver/pml.h), inlined into the band
// sweep so that they are compiled with its vector width and cost no call per
// row. Included by solver/kernels.cpp alone.

#include "solver/kernels.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace zapata::pml_rows {

#define ZAPATA_LAYER_KERNEL [[gnu::always_inline]] inline
// The same for the lambdas of a row function.
#define ZAPATA_LAMBDA __attribute__((always_inline))

// The columns first..nx-1-fromEnd of the side layers as two runs, each
// handed to f(c, k, n): the left layer's, from column first (0-based) to N-1
// (memory index k = c), and the right one's, from column nx-N (k = N) to
// nx-1-fromEnd; a run of no columns is left out. Set-up leaves at least two
// interior columns between the layers (pmlFits), so neither run reaches the
// other layer, and with the width known when compiling, every length and
// every index but the right run's column is a constant.
template <class F>
ZAPATA_LAYER_KERNEL void eachSide(int N, int nx, int first, int fromEnd, const F &f) {
  if (N > first) {
    f(first, first, N - first);
  }
  if (N > fromEnd) {
    f(nx - N, N, N - fromEnd);
  }
}

// Eight floats: one AVX2 register (two SSE ones in the other build of the
// sweep). Each lane is computed on its own, as the element of a plain loop.
using Lanes [[gnu::vector_size(32)]] = float;
inline constexpr int laneCount = static_cast<int>(sizeof(Lanes) / sizeof(float));

template <class V> ZAPATA_LAYER_KERNEL V get(const float *p) {
  if constexpr (std::is_same_v<V, float>) {
    return *p;
  } else {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
}
template <class V> ZAPATA_LAYER_KERNEL void put(float *p, V v) {
  if constexpr (std::is_same_v<V, float>) {
    *p = v;
  } else {
    std::memcpy(p, &v, sizeof v);
  }
}

// Coefficients of a run: one per cell (a side layer), or one for the whole
// run (a row of the bottom layer).
struct PerCell {
  const float *a, *b;
  template <class V> ZAPATA_LAYER_KERNEL V aAt(int m) const { return get<V>(a + m); }
  template <class V> ZAPATA_LAYER_KERNEL V bAt(int m) const { return get<V>(b + m); }
};
struct Same {
  float a, b;
  template <class V> ZAPATA_LAYER_KERNEL float aAt(int) const { return a; }
  template <class V> ZAPATA_LAYER_KERNEL float bAt(int) const { return b; }
};

// One stretched difference of a run: psi := b * psi + a * (hi - lo).
template <class Coefficients> struct Term {
  float *psi;
  Coefficients c;
  const float *hi, *lo;
  template <class V> ZAPATA_LAYER_KERNEL V next(int m) const {
    return c.template bAt<V>(m) * get<V>(psi + m) +
           c.template aAt<V>(m) * (get<V>(hi + m) - get<V>(lo + m));
  }
};

// No damping of the fields of a run, or a factor per cell on each field
// once its stretch terms are added.
struct Undamped {
  template <class V> ZAPATA_LAYER_KERNEL V apply(int, V f) const { return f; }
};
struct Damped {
  const float *g;
  template <class V> ZAPATA_LAYER_KERNEL V apply(int m, V f) const { return f * get<V>(g + m); }
};

// F fields of a run taking one stretched difference: field f adds k[f] * psi
// and is then damped (f := (f + k[f] * psi) * g).
template <int F, class Coefficients, class Damping = Undamped> struct Stretch {
  float *field[F];
  float k[F];
  Term<Coefficients> term;
  Damping damping{};

  template <class V> struct Values { V psi, field[F]; };
  template <class V> ZAPATA_LAYER_KERNEL Values<V> at(int m) const {
    Values<V> v;
    v.psi = term.template next<V>(m);
    for (int f = 0; f < F; ++f) {
      v.field[f] = damping.template apply<V>(m, get<V>(field[f] + m) + k[f] * v.psi);
    }
    return v;
  }
  template <class V> ZAPATA_LAYER_KERNEL void store(int m, const Values<V> &v) const {
    put(term.psi + m, v.psi);
    for (int f = 0; f < F; ++f) {
      put(field[f] + m, v.field[f]);
    }
  }
};

// The stretch of the n cells of a run, by whole vectors of lanes. A run that
// is not a whole number of vectors ends with one that overlaps the vector
// before it; that last one is computed from the old values, before anything
// is stored, so the cells both cover get the same values from either. (Every
// cell reads its own psi and field elements alone of what the run writes.)
// No scalar tail loop: on these short runs of the side layers, a tail cost
// as much as the vectors.
template <class S> ZAPATA_LAYER_KERNEL void stretchRun(const S &s, int n) {
  if (n < laneCount) {
    for (int m = 0; m < n; ++m) {
      s.store(m, s.template at<float>(m));
    }
    return;
  }
  const auto last = s.template at<Lanes>(n - laneCount);
  if (n <= 2 * laneCount) {
    s.store(0, s.template at<Lanes>(0));
  } else {
    for (int m = 0; m < n - laneCount; m += laneCount) {
      s.store(m, s.template at<Lanes>(m));
    }
  }
  s.store(n - laneCount, last);
}

// The memory variables of a row, as WaveRows holds them (solver/kernels.h):
// the side layers' 2N of each of VxX, VzX, SX and SxzX, and in the rows of
// the bottom layer its nx of each of VxZ, VzZ, SZ and SxzZ.
enum LayerRow { psiVxX, psiVzX, psiSX, psiSxzX, psiVxZ, psiVzZ, psiSZ, psiSxzZ };

// The stretch terms of Vx of row j, after the interior kernel has updated
// the row: dSx/dx in the side layers over the columns the interior kernels
// update (the surface row has one column fewer), damped above the bottom
// layer; dSxz/dz in the bottom layer. Reads the old Sx and Sxz of row j and
// the old Sxz of row j-1 (SxzUp); advances psiX (VxX) and psiZ (VxZ).
template <int Cells>
ZAPATA_LAYER_KERNEL void absorbVx(const SolverPlan &plan, int nx, int nz, int j, float *Vx,
                                  const float *Sx, const float *Sxz, const float *SxzUp,
                                  float *psiX, float *psiZ) {
  const PmlPlan &pml = plan.pml;
  const int N = Cells > 0 ? Cells : pml.cells;
  const float ax = plan.ax[j];
  const PmlCoefficients &half = pml.xHalf;
  const auto across = [&](int c, int k) ZAPATA_LAMBDA {
    return Term<PerCell>{psiX + k, {half.a.data() + k, half.b.data() + k}, Sx + c, Sx + c - 1};
  };
  if (j <= nz - N) {
    eachSide(N, nx, 1, j == 1 ? 1 : 0, [&](int c, int k, int n) ZAPATA_LAMBDA {
      stretchRun(
          Stretch<1, PerCell, Damped>{{Vx + c}, {ax}, across(c, k), {pml.xHalfDamping.data() + k}},
          n);
    });
    return;
  }
  eachSide(N, nx, 1, 0, [&](int c, int k, int n) ZAPATA_LAMBDA {
    stretchRun(Stretch<1, PerCell>{{Vx + c}, {ax}, across(c, k)}, n);
  });
  const auto row = static_cast<std::size_t>(j - (nz - N + 1));
  const Same atRow{pml.zWhole.a[row], pml.zWhole.b[row]};
  const Term<Same> down{psiZ + 1, atRow, Sxz + 1, SxzUp + 1};
  stretchRun(Stretch<1, Same>{{Vx + 1}, {plan.az[j]}, down}, nx - 1);
}

// The stretch terms of Vz of row j <= nz-1, after the interior kernel: dSxz/dx
// in the side layers, damped above the bottom layer; dSz/dz in the bottom
// layer. Reads the old Sxz and Sz of row j and the old Sz of row j+1
// (SzDown); advances psiX (VzX) and psiZ (VzZ).
template <int Cells>
ZAPATA_LAYER_KERNEL void absorbVz(const SolverPlan &plan, int nx, int nz, int j, float *Vz,
                                  const float *Sxz, const float *Sz, const float *SzDown,
                                  float *psiX, float *psiZ) {
  const PmlPlan &pml = plan.pml;
  const int N = Cells > 0 ? Cells : pml.cells;
  const float ax = plan.ax[j];
  const PmlCoefficients &whole = pml.xWhole;
  const auto across = [&](int c, int k) ZAPATA_LAMBDA {
    return Term<PerCell>{psiX + k, {whole.a.data() + k, whole.b.data() + k}, Sxz + c + 1, Sxz + c};
  };
  if (j <= nz - N) {
    eachSide(N, nx, 0, 1, [&](int c, int k, int n) ZAPATA_LAMBDA {
      stretchRun(
          Stretch<1, PerCell, Damped>{{Vz + c}, {ax}, across(c, k), {pml.xWholeDamping.data() + k}},
          n);
    });
    return;
  }
  eachSide(N, nx, 0, 1, [&](int c, int k, int n) ZAPATA_LAMBDA {
    stretchRun(Stretch<1, PerCell>{{Vz + c}, {ax}, across(c, k)}, n);
  });
  const auto row = static_cast<std::size_t>(j - (nz - N + 1));
  const Same belowRow{pml.zHalf.a[row], pml.zHalf.b[row]};
  const Term<Same> down{psiZ, belowRow, SzDown, Sz};
  stretchRun(Stretch<1, Same>{{Vz}, {plan.az[j]}, down}, nx - 1);
}

// The stretch terms of the stresses of row j, after the interior kernel has
// updated the row; reads the new velocities of row j, the new Vz of row j-1
// (VzUp) and the new Vx of row j+1 (VxDown); psi holds the row's memory
// variables (LayerRow).
template <int Cells>
ZAPATA_LAYER_KERNEL void absorbStresses(const SolverPlan &plan, int nx, int nz, int j, float *Sx,
                                        float *Sz, float *Sxz, const float *Vx, const float *Vz,
                                        const float *VzUp, const float *VxDown, float *const *psi) {
  const PmlPlan &pml = plan.pml;
  const int N = Cells > 0 ? Cells : pml.cells;

  // Side layers: dVx/dx at Sx and Sz, dVz/dx at Sxz. At the free surface Sz
  // stays zero and Sx takes the stretch through its own formula.
  const PmlCoefficients &half = pml.xHalf;
  const PmlCoefficients &whole = pml.xWhole;
  float *psiS = psi[psiSX];
  float *psiSxz = psi[psiSxzX];
  if (j == 1) {
    eachSide(N, nx, 0, 1, [&](int c, int k, int n) ZAPATA_LAMBDA {
      for (int e = 0; e < n; ++e) {
        float &p = psiS[k + e];
        p = whole.b[k + e] * p + whole.a[k + e] * (Vx[c + e + 1] - Vx[c + e]);
        Sx[c + e] = Sx[c + e] + (plan.k1 * p - plan.l1 * ((plan.lambda1 * p) / plan.m1));
      }
    });
  } else {
    eachSide(N, nx, 0, 1, [&](int c, int k, int n) ZAPATA_LAMBDA {
      const Term<PerCell> across{
          psiS + k, {whole.a.data() + k, whole.b.data() + k}, Vx + c + 1, Vx + c};
      stretchRun(Stretch<2, PerCell>{{Sx + c, Sz + c}, {plan.kx[j], plan.lz[j]}, across}, n);
    });
  }
  if (j <= nz - 1) {
    eachSide(N, nx, 1, 0, [&](int c, int k, int n) ZAPATA_LAMBDA {
      const Term<PerCell> across{
          psiSxz + k, {half.a.data() + k, half.b.data() + k}, Vz + c, Vz + c - 1};
      stretchRun(Stretch<1, PerCell>{{Sxz + c}, {plan.ls[j]}, across}, n);
    });
  }

  // Bottom layer: dVz/dz at Sx and Sz, dVx/dz at Sxz.
  const int r = j - (nz - N + 1);
  if (r < 0) {
    return;
  }
  const auto row = static_cast<std::size_t>(r);
  const Same atRow{pml.zWhole.a[row], pml.zWhole.b[row]};
  const Same belowRow{pml.zHalf.a[row], pml.zHalf.b[row]};
  const Term<Same> downS{psi[psiSZ], atRow, Vz, VzUp};
  stretchRun(Stretch<2, Same>{{Sx, Sz}, {plan.lx[j], plan.kz[j]}, downS}, nx - 1);
  if (j <= nz - 1) {
    const Term<Same> downSxz{psi[psiSxzZ] + 1, belowRow, VxDown + 1, Vx + 1};
    stretchRun(Stretch<1, Same>{{Sxz + 1}, {plan.ks[j]}, downSxz}, nx - 1);
  }
}

} // namespace zapata::pml_rows
