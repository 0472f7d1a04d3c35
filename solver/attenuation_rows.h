#pragma once
// The stress row kernels of a damped soil (solver/attenuation.h), inlined
// into the band sweep beside the elastic ones, which they leave as they are:
// the same differences and unrelaxed coefficients form each elastic
// increment E, and every stress then takes e0 E less its memory variables,
// which E advances. Each element reads and writes its own memory variables
// alone, so in place the update is exact as the elastic one is.

#include "solver/kernels.h"

namespace zapata::attenuation_rows {

static_assert(relaxationMechanisms == 3, "the kernels below name three mechanisms");

#define ZAPATA_SOIL_KERNEL [[gnu::always_inline]] inline

// The coefficients of the memory variables of row j (attenuation.h).
struct Relaxation {
  float e0, a0, a1, a2, b0, b1, b2, c0, c1, c2;
};
ZAPATA_SOIL_KERNEL Relaxation relaxationOf(const RelaxationPlan &p, int j) {
  return {p.e0[j],   p.a[0][j], p.a[1][j], p.a[2][j], p.b[0][j],
          p.b[1][j], p.b[2][j], p.c[0][j], p.c[1][j], p.c[2][j]};
}

// The increment of a stress from its elastic increment e, its memory
// variables R0..R2 at element c advanced: e0 e - c0 R0 - c1 R1 - c2 R2 from
// the old ones, then R := b R + a e.
ZAPATA_SOIL_KERNEL float relaxed(const Relaxation &r, float e, float *__restrict R0,
                                 float *__restrict R1, float *__restrict R2, int c) {
  const float q = ((r.e0 * e - r.c0 * R0[c]) - r.c1 * R1[c]) - r.c2 * R2[c];
  R0[c] = r.b0 * R0[c] + r.a0 * e;
  R1[c] = r.b1 * R1[c] + r.a1 * e;
  R2[c] = r.b2 * R2[c] + r.a2 * e;
  return q;
}

// The rows a kernel reads and writes are distinct (fields, private rows,
// memory rows), which their restrict qualifiers say; but once inlined, GCC
// no longer sees that for a dozen rows, and the run-time checks of aliasing
// it would need exceed its limit, so that it vectorizes nothing: each loop
// below says that no element depends on another (ZAPATA_NO_ALIAS).
#ifdef __clang__
#define ZAPATA_NO_ALIAS _Pragma("clang loop vectorize(assume_safety)")
#else
#define ZAPATA_NO_ALIAS _Pragma("GCC ivdep")
#endif

// The memory row k (3 q + l) of a row's block of memory variables.
ZAPATA_SOIL_KERNEL float *memoryOf(float *block, int stride, int k) {
  return block + static_cast<std::ptrdiff_t>(k) * stride;
}

// With the absorbing layer the stretch terms of a row's stresses come in
// rows of their own (dX, dZ, dS for Sx, Sz, Sxz: zero outside the layer's
// cells), added to the elastic increments before these relax: the layer
// stretches the strain rates of the soil, and a damped soil relaxes all of
// its strain. (Stretch terms added to the relaxed stresses, with the
// unrelaxed moduli, made a soil that gives energy back at low frequencies:
// runs with the layer grew without bound.) Stretched: the kernels read them.
template <bool Stretched> struct Stretch {
  const float *__restrict dX = nullptr, *__restrict dZ = nullptr, *__restrict dS = nullptr;
  ZAPATA_SOIL_KERNEL float x(float e, int c) const {
    if constexpr (Stretched) {
      return e + dX[c];
    }
    return e;
  }
  ZAPATA_SOIL_KERNEL float z(float e, int c) const {
    if constexpr (Stretched) {
      return e + dZ[c];
    }
    return e;
  }
  ZAPATA_SOIL_KERNEL float s(float e, int c) const {
    if constexpr (Stretched) {
      return e + dS[c];
    }
    return e;
  }
};

// Normal stresses, row j >= 2, columns 1..nx-1: Sx, then Sz, each with its
// own pass over the row. One pass for both (or for the three stresses) holds
// more rows than the processor has registers for their addresses, which it
// then reloads for every vector: 1.2 times the time of the damped soil's
// runs (doc/threads-and-speed.md). Each element is computed the same either
// way.
template <bool Stretched>
ZAPATA_SOIL_KERNEL void
updateNormalRow(float *__restrict Sx, float *__restrict Sz, const float *__restrict VxN,
                const float *__restrict VzN, const float *__restrict VzNUp, float kx, float lx,
                float kz, float lz, const Relaxation &r, float *__restrict X0, float *__restrict X1,
                float *__restrict X2, float *__restrict Z0, float *__restrict Z1,
                float *__restrict Z2, Stretch<Stretched> d, int nx) {
  ZAPATA_NO_ALIAS
  for (int c = 0; c < nx - 1; ++c) {
    const float dVx = VxN[c + 1] - VxN[c];
    const float dVz = VzN[c] - VzNUp[c];
    Sx[c] = Sx[c] + relaxed(r, d.x(kx * dVx + lx * dVz, c), X0, X1, X2, c);
  }
  ZAPATA_NO_ALIAS
  for (int c = 0; c < nx - 1; ++c) {
    const float dVx = VxN[c + 1] - VxN[c];
    const float dVz = VzN[c] - VzNUp[c];
    Sz[c] = Sz[c] + relaxed(r, d.z(kz * dVz + lz * dVx, c), Z0, Z1, Z2, c);
  }
}

// Shear stress, row j <= nz-1, columns 2..nx.
template <bool Stretched>
ZAPATA_SOIL_KERNEL void
updateShearRow(float *__restrict Sxz, const float *__restrict VxN, const float *__restrict VxNDown,
               const float *__restrict VzN, float ks, float ls, Relaxation r, float *__restrict S0,
               float *__restrict S1, float *__restrict S2, Stretch<Stretched> d, int nx) {
  ZAPATA_NO_ALIAS
  for (int c = 1; c < nx; ++c) {
    const float es = ks * (VxNDown[c] - VxN[c]) + ls * (VzN[c] - VzN[c - 1]);
    Sxz[c] = Sxz[c] + relaxed(r, d.s(es, c), S0, S1, S2, c);
  }
}

// Horizontal normal stress of the surface row, columns 1..nx-1.
template <bool Stretched>
ZAPATA_SOIL_KERNEL void updateSxSurface(float *__restrict Sx, const float *__restrict VxN, float m,
                                        float k, float l, float lambda, Relaxation r,
                                        float *__restrict X0, float *__restrict X1,
                                        float *__restrict X2, Stretch<Stretched> d, int nx) {
  ZAPATA_NO_ALIAS
  for (int c = 0; c < nx - 1; ++c) {
    const float dVx = VxN[c + 1] - VxN[c];
    Sx[c] = Sx[c] + relaxed(r, d.x(k * dVx - l * ((lambda * dVx) / m), c), X0, X1, X2, c);
  }
}

// Normal and shear stresses of row j from the new velocities, as
// rows::updateStresses, with the memory variables of the row and, with the
// layer, its stretch terms d.
template <bool Stretched>
ZAPATA_SOIL_KERNEL void updateStresses(const WaveRows &w, const SolverPlan &plan, int j,
                                       const float *VzNUp, const float *VxNDown,
                                       Stretch<Stretched> d = {}) {
  const Relaxation r = relaxationOf(plan.relaxation, j);
  float *m = w.mem(j);
  const int s = w.memoryStride;
  const auto R = [&](int k) { return memoryOf(m, s, k); };
  if (j == 1) {
    updateSxSurface(w.sx(1), w.vx(1), plan.m1, plan.k1, plan.l1, plan.lambda1, r, R(0), R(1), R(2),
                    d, w.nx);
  } else {
    updateNormalRow(w.sx(j), w.sz(j), w.vx(j), w.vz(j), VzNUp, plan.kx[j], plan.lx[j], plan.kz[j],
                    plan.lz[j], r, R(0), R(1), R(2), R(3), R(4), R(5), d, w.nx);
  }
  if (j <= w.nz - 1) {
    updateShearRow(w.sxz(j), w.vx(j), VxNDown, w.vz(j), plan.ks[j], plan.ls[j], r, R(6), R(7), R(8),
                   d, w.nx);
  }
}

} // namespace zapata::attenuation_rows
