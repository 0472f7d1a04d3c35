#pragma once
// The straightforward solver step, kept for tests and benchmarks only: every
// coefficient is divided out at every point, every damping factor is evaluated
// with exp for every cell, and the time levels are exchanged by copying. The
// product solver must reproduce it bit for bit.

#include "model/run.h"
#include "solver/attenuation.h"
#include "solver/load.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zapata::reference {

inline float loadValue(int n, float Q0, float Qe, float fr) {
  const float fn = static_cast<float>(n);
  if (n <= 30000) {
    return (fn * Q0) / (0.0f - 30000.0f);
  }
  const float fe = std::min(fr, ((0.5f * fn) * fr) / 30000.0f);
  const float A = (fe / fr) * Qe;
  const float c = std::cos((fn * 6.2831852e-5f) * fr);
  return -((A * c) + Q0);
}

// The oscillating part A cos(w t) of the load, 0 during the dead-load ramp.
inline float oscillatingLoad(int n, float Qe, float fr) {
  if (n <= 30000) {
    return 0.0f;
  }
  const float fn = static_cast<float>(n);
  const float fe = std::min(fr, ((0.5f * fn) * fr) / 30000.0f);
  const float A = (fe / fr) * Qe;
  return A * std::cos((fn * 6.2831852e-5f) * fr);
}

// The damping factor of a cell m cells outward from the inner side of its band.
inline float dampingFactor(int m) {
  static volatile float cv = 0.007397101f;
  const float c = cv;
  return std::exp(-(c * static_cast<float>(m * m)));
}

inline float settlementIncrement(const Run &run, float SzN_nD_41) {
  const float v = run.v(run.nD, 41);
  const float p = 1.0f + v;
  const float r = 1.0f - (2.0f * v);
  const float num = (p * r) * SzN_nD_41;
  const float den = (1.0f - v) * run.E(run.nD, 41);
  return (num / den) * run.dz;
}

inline void updateVelocity(Run &r) {
  const int nx = r.nx, nz = r.nz;
  for (int j = 2; j <= nz; ++j) {
    for (int i = 2; i <= nx; ++i) {
      const float a = dt / r.ro(i, j), ax = a / r.dx, az = a / r.dz;
      r.VxN(i, j) =
          (ax * (r.Sx(i, j) - r.Sx(i - 1, j)) + r.Vx(i, j)) + az * (r.Sxz(i, j) - r.Sxz(i, j - 1));
    }
  }
  for (int i = 2; i <= nx - 1; ++i) {
    const float a = dt / r.ro(i, 1), ax = a / r.dx, az = a / r.dz;
    r.VxN(i, 1) = (ax * (r.Sx(i, 1) - r.Sx(i - 1, 1)) + r.Vx(i, 1)) + az * (r.Sxz(i, 1) * 2.0f);
  }
  for (int j = 1; j <= nz - 1; ++j) {
    for (int i = 1; i <= nx - 1; ++i) {
      const float a = dt / r.ro(i, j), ax = a / r.dx, az = a / r.dz;
      r.VzN(i, j) =
          (ax * (r.Sxz(i + 1, j) - r.Sxz(i, j)) + r.Vz(i, j)) + az * (r.Sz(i, j + 1) - r.Sz(i, j));
    }
  }
}

// The sliding block (--motion=horizontal), after the velocities: the
// surface's Vx of columns nD-nB..nD+nB (the strip's edges and every point
// between) moves as one, from the applied force (the oscillating load, in
// Sz(nx, 1), times the width), the half rows' Sx at the strip's sides and
// row 1's Sxz under it.
inline void updateSlidingFooting(Run &r) {
  const int a = r.nD - r.nB, b = r.nD + r.nB - 1;
  float rho = 0.0f;
  float shear = 0.0f;
  for (int i = a; i <= b + 1; ++i) {
    rho += r.ro(i, 1);
    shear += r.Sxz(i, 1);
  }
  const float W = static_cast<float>(2 * r.nB) * r.dx;
  const float halfDz = r.dz * 0.5f;
  const float mass = r.mass + (r.dx * halfDz) * rho;
  const float UN =
      r.Vx(r.nD, 1) +
      ((r.Sz(r.nx, 1) * W + halfDz * (r.Sx(b + 1, 1) - r.Sx(a - 1, 1))) + r.dx * shear) *
          (dt / mass);
  for (int i = a; i <= b + 1; ++i) {
    r.VxN(i, 1) = UN;
  }
}

// The rocking block (--motion=rocking), after the velocities: row 1's Vz on
// the strip is the rigid line V + w e, e = (i - nD + 1/2) dx from the
// strip's centre; V is at the centre, w, the rate of turning, kept in
// Sx(nx, 1). The moment applied is the oscillating load in Sz(nx, 1) times
// W^2 / 6.
inline void updateRockingFooting(Run &r) {
  const int a = r.nD - r.nB, b = r.nD + r.nB - 1;
  const auto offset = [&r](int i) { return (static_cast<float>(i - r.nD) + 0.5f) * r.dx; };
  float rho = 0.0f, rhoTurn = 0.0f, below = 0.0f, moment = 0.0f;
  for (int i = a; i <= b; ++i) {
    rho += r.ro(i, 1);
    const float e = offset(i);
    rhoTurn += r.ro(i, 1) * (e * e);
    below += r.Sz(i, 2);
    moment += e * (r.dz * (r.Sxz(i + 1, 1) - r.Sxz(i, 1)) + r.dx * r.Sz(i, 2));
  }
  const float W = static_cast<float>(2 * r.nB) * r.dx;
  const float w = r.Sx(r.nx, 1);
  const float V = r.Vz(r.nD, 1) - w * offset(r.nD);
  const float F = (0.0f - r.Sz(a, 1)) * W;
  const float VN = V + ((F + r.dz * (r.Sxz(b + 1, 1) - r.Sxz(a, 1))) + r.dx * below) *
                           (dt / (r.mass + (r.dx * r.dz) * rho));
  const float Ma = r.Sz(r.nx, 1) * ((W * W) / 6.0f);
  const float wN = w + (Ma + moment) * (dt / (r.inertia + (r.dx * r.dz) * rhoTurn));
  for (int i = a; i <= b; ++i) {
    r.VzN(i, 1) = VN + wN * offset(i);
  }
  r.SxN(r.nx, 1) = wN;
}

// The rigid footing on the strip nD-nB..nD+nB-1, after the velocities: the
// block and the soil of row 1 under it move with one vertical velocity, from
// the applied force (the load in row 1 of Sz times the width), the shear at
// the strip's two sides and Sz of row 2 below it.
inline void updateRigidFooting(Run &r) {
  if (r.footing != Footing::Rigid || r.nB < 1) {
    return;
  }
  if (r.motion == Motion::Horizontal) {
    updateSlidingFooting(r);
    return;
  }
  if (r.motion == Motion::Rocking) {
    updateRockingFooting(r);
    return;
  }
  const int a = r.nD - r.nB, b = r.nD + r.nB - 1;
  float rho = 0.0f;
  float below = 0.0f;
  for (int i = a; i <= b; ++i) {
    rho += r.ro(i, 1);
    below += r.Sz(i, 2);
  }
  const float W = static_cast<float>(2 * r.nB) * r.dx;
  const float F = (0.0f - r.Sz(a, 1)) * W;
  const float mass = r.mass + (r.dx * r.dz) * rho;
  const float VN =
      r.Vz(r.nD, 1) + ((F + r.dz * (r.Sxz(b + 1, 1) - r.Sxz(a, 1))) + r.dx * below) * (dt / mass);
  for (int i = a; i <= b; ++i) {
    r.VzN(i, 1) = VN;
  }
}

inline void updateStress(Run &r) {
  const int nx = r.nx, nz = r.nz;
  for (int j = 2; j <= nz; ++j) {
    for (int i = 1; i <= nx - 1; ++i) {
      const float k = ((r.mu(i, j) * 2.0f + r.lambda(i, j)) * dt) / r.dx;
      const float l = (r.lambda(i, j) * dt) / r.dz;
      r.SxN(i, j) =
          (k * (r.VxN(i + 1, j) - r.VxN(i, j)) + r.Sx(i, j)) + l * (r.VzN(i, j) - r.VzN(i, j - 1));
    }
  }
  for (int j = 2; j <= nz; ++j) {
    for (int i = 1; i <= nx - 1; ++i) {
      const float k = ((r.mu(i, j) * 2.0f + r.lambda(i, j)) * dt) / r.dz;
      const float l = (r.lambda(i, j) * dt) / r.dx;
      r.SzN(i, j) =
          (k * (r.VzN(i, j) - r.VzN(i, j - 1)) + r.Sz(i, j)) + l * (r.VxN(i + 1, j) - r.VxN(i, j));
    }
  }
  for (int j = 1; j <= nz - 1; ++j) {
    for (int i = 2; i <= nx; ++i) {
      const float k = (r.mu(i, j) * dt) / r.dz;
      const float l = (r.mu(i, j) * dt) / r.dx;
      r.SxzN(i, j) =
          (k * (r.VxN(i, j + 1) - r.VxN(i, j)) + r.Sxz(i, j)) + l * (r.VzN(i, j) - r.VzN(i - 1, j));
    }
  }
  for (int i = 1; i <= nx - 1; ++i) {
    const float d = r.VxN(i + 1, 1) - r.VxN(i, 1);
    const float m = r.mu(i, 1) * 2.0f + r.lambda(i, 1);
    const float k = (dt * m) / r.dx;
    const float l = (dt * r.lambda(i, 1)) / r.dz;
    r.SxN(i, 1) = (k * d + r.Sx(i, 1)) - l * ((r.lambda(i, 1) * d) / m);
  }
}

// The damped soil's increment of a stress from its elastic increment e, with
// the memory variables R[0..2] of its cell and the coefficients of row j.
inline float relaxedIncrement(const RelaxationPlan &p, int j, float e, float *R[3]) {
  float q = p.e0[j] * e;
  for (int l = 0; l < 3; ++l) {
    q = q - p.c[l][j] * *R[l];
  }
  for (int l = 0; l < 3; ++l) {
    *R[l] = p.b[l][j] * *R[l] + p.a[l][j] * e;
  }
  return q;
}

// The memory variables of stress q (0 Sx, 1 Sz, 2 Sxz) of cell (i, j).
struct CellMemory {
  float *R[3];
};
inline CellMemory cellMemory(Run &r, int q, int i, int j) {
  CellMemory m{};
  for (int l = 0; l < 3; ++l) {
    m.R[l] = &r.soilMemory(i, (j - 1) * memoryPerCell + 3 * q + l + 1);
  }
  return m;
}

// The stretch terms of the absorbing layer for each stress of every cell
// (0 outside the layer), which a damped soil adds to its elastic increments.
struct StretchFields {
  Field Sx, Sz, Sxz;
};

// The stress update of the damped soil: each sweep's elastic increment with
// the unrelaxed moduli (the elastic coefficients times the plan's factor of
// the row), plus the layer's stretch term when there is one, relaxed by the
// memory variables of its cell.
inline void updateStressDamped(Run &r, const RelaxationPlan &p, const StretchFields *d = nullptr) {
  const int nx = r.nx, nz = r.nz;
  const auto stretched = [d](float e, const Field StretchFields::*f, int i, int j) {
    return d != nullptr ? e + (d->*f)(i, j) : e;
  };
  for (int j = 2; j <= nz; ++j) {
    for (int i = 1; i <= nx - 1; ++i) {
      const float u = p.unrelaxed[j];
      const float k = (((r.mu(i, j) * 2.0f + r.lambda(i, j)) * dt) / r.dx) * u;
      const float l = ((r.lambda(i, j) * dt) / r.dz) * u;
      const float e =
          stretched(k * (r.VxN(i + 1, j) - r.VxN(i, j)) + l * (r.VzN(i, j) - r.VzN(i, j - 1)),
                    &StretchFields::Sx, i, j);
      r.SxN(i, j) = r.Sx(i, j) + relaxedIncrement(p, j, e, cellMemory(r, 0, i, j).R);
    }
  }
  for (int j = 2; j <= nz; ++j) {
    for (int i = 1; i <= nx - 1; ++i) {
      const float u = p.unrelaxed[j];
      const float k = (((r.mu(i, j) * 2.0f + r.lambda(i, j)) * dt) / r.dz) * u;
      const float l = ((r.lambda(i, j) * dt) / r.dx) * u;
      const float e =
          stretched(k * (r.VzN(i, j) - r.VzN(i, j - 1)) + l * (r.VxN(i + 1, j) - r.VxN(i, j)),
                    &StretchFields::Sz, i, j);
      r.SzN(i, j) = r.Sz(i, j) + relaxedIncrement(p, j, e, cellMemory(r, 1, i, j).R);
    }
  }
  for (int j = 1; j <= nz - 1; ++j) {
    for (int i = 2; i <= nx; ++i) {
      const float u = p.unrelaxed[j];
      const float k = ((r.mu(i, j) * dt) / r.dz) * u;
      const float l = ((r.mu(i, j) * dt) / r.dx) * u;
      const float e =
          stretched(k * (r.VxN(i, j + 1) - r.VxN(i, j)) + l * (r.VzN(i, j) - r.VzN(i - 1, j)),
                    &StretchFields::Sxz, i, j);
      r.SxzN(i, j) = r.Sxz(i, j) + relaxedIncrement(p, j, e, cellMemory(r, 2, i, j).R);
    }
  }
  for (int i = 1; i <= nx - 1; ++i) {
    const float u = p.unrelaxed[1];
    const float d = r.VxN(i + 1, 1) - r.VxN(i, 1);
    const float m = r.mu(i, 1) * 2.0f + r.lambda(i, 1);
    const float k = ((dt * m) / r.dx) * u;
    const float l = ((dt * r.lambda(i, 1)) / r.dz) * u;
    const float e = stretched(k * d - l * ((r.lambda(i, 1) * d) / m), &StretchFields::Sx, i, 1);
    r.SxN(i, 1) = r.Sx(i, 1) + relaxedIncrement(p, 1, e, cellMemory(r, 0, i, 1).R);
  }
}

// The stress update of the run's soil: elastic, or damped with --damping.
inline void updateStresses(Run &r) {
  if (usesSoilDamping(r)) {
    updateStressDamped(r, prepareRelaxation(r));
  } else {
    updateStress(r);
  }
}

inline void applyBoundaryDamping(Run &r) {
  const int nx = r.nx, nz = r.nz;
  for (int i = 1; i <= 25; ++i) {
    for (int j = 1; j <= nz; ++j) {
      const float g = reference::dampingFactor(25 - i);
      r.VxN(i, j) = r.VxN(i, j) * g;
      r.VzN(i, j) = r.VzN(i, j) * g;
    }
  }
  for (int i = nx - 25; i <= nx; ++i) {
    for (int j = 1; j <= nz; ++j) {
      const float g = reference::dampingFactor(i - nx + 25);
      r.VxN(i, j) = r.VxN(i, j) * g;
      r.VzN(i, j) = r.VzN(i, j) * g;
    }
  }
  for (int i = 1; i <= nx; ++i) {
    for (int j = nz - 25; j <= nz; ++j) {
      const float g = reference::dampingFactor(j - nz + 25);
      r.VxN(i, j) = r.VxN(i, j) * g;
      r.VzN(i, j) = r.VzN(i, j) * g;
    }
  }
}

// The load of step nt on the strip of row 1 of Sz, and in SzD(nD, 1). A
// block that slides or rocks takes the oscillating load itself: the strip
// carries the dead load, and Sz(nx, 1) the oscillating load.
inline void placeLoad(Run &r, int nt) {
  const bool blockTakesLoad = r.footing == Footing::Rigid && r.motion != Motion::Vertical;
  // A load of another shape in time: its own values, tested apart, placed
  // as the harmonic term's are.
  const bool harmonic = r.load.kind == LoadKind::Harmonic;
  const float shaped = harmonic ? 0.0f : shapedValue(r.load, r.Qe, nt, r.ntTotal);
  const float q = blockTakesLoad ? reference::loadValue(nt, r.Q0, 0.0f, r.fr)
                  : harmonic     ? reference::loadValue(nt, r.Q0, r.Qe, r.fr)
                                 : loadWithOscillation(nt, r.Q0, shaped);
  for (int i = r.nD - r.nB; i <= r.nD + r.nB - 1; ++i) {
    r.Sz(i, 1) = q;
  }
  r.SzD(r.nD, 1) =
      harmonic ? reference::loadValue(nt, r.Q0, r.Qe, r.fr) : loadWithOscillation(nt, r.Q0, shaped);
  if (blockTakesLoad) {
    r.Sz(r.nx, 1) = harmonic ? reference::oscillatingLoad(nt, r.Qe, r.fr) : shaped;
  }
}

// One step from the load to the history row, without the progress record and
// without the work of the last step.
inline void advanceStep(Run &r, int nt) {
  r.nt = nt;
  reference::placeLoad(r, nt);
  const float dS = reference::settlementIncrement(r, r.SzN(r.nD, 41));
  reference::updateVelocity(r);
  reference::updateRigidFooting(r);
  reference::updateStresses(r);
  reference::applyBoundaryDamping(r);
  if (nt == 1) {
    for (int c = 1; c <= 6; ++c) {
      for (int n = 1; n <= r.ntTotal; ++n) {
        r.Hist(n, c) = 0.0f;
      }
    }
  } else {
    r.Hist(nt, 1) = static_cast<float>(nt);
    r.Hist(nt, 2) = 0.0f - r.SzD(r.nD, 1);
    r.Hist(nt, 3) = r.VxN(r.nD, 1);
    r.Hist(nt, 4) = r.VzN(r.nD, 1);
    r.Hist(nt, 5) = 0.0f - r.SzN(r.nD, 41);
    r.Hist(nt, 6) = dS;
  }
}

inline void copyField(Field &to, const Field &from) {
  std::memcpy(to.data(), from.data(), static_cast<std::size_t>(from.size()) * sizeof(float));
}

inline void exchangeTimeLevels(Run &r) {
  reference::copyField(r.Vx, r.VxN);
  reference::copyField(r.Vz, r.VzN);
  reference::copyField(r.Sx, r.SxN);
  reference::copyField(r.Sz, r.SzN);
  reference::copyField(r.Sxz, r.SxzN);
}

} // namespace zapata::reference
