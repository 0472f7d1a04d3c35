#pragma once
// The row kernels of the rigid block that slides or rocks (solver/footing.h):
// each runs right after the ordinary update of row 1's velocity it replaces
// on the strip, and reads only what that update reads, so that every sweep
// of row 1 computes it with the same operations in the same order. Inlined
// into the sweeps of solver/rows.h.

#include "solver/footing.h"

namespace zapata::rows {

// What the update of row 1 needs of the block before the step: its vertical
// velocity V (at the strip's centre when it rocks, Vz(nD, 1) otherwise) and
// its rate of turning w (0 unless it rocks).
struct RockingState {
  float V = 0.0f, w = 0.0f;
};
[[gnu::always_inline]] inline RockingState rockingState(const RigidFooting &rigid, const float *Vz1,
                                                        const float *Sx1) {
  if (rigid.motion != Motion::Rocking) {
    return {Vz1[rigid.centre], 0.0f};
  }
  const float w = Sx1[rigid.spare];
  return {Vz1[rigid.centre] - w * rigidOffset(rigid, rigid.centre), w};
}

// The sliding block's velocity UN from its velocity U before the step, on
// the strip's Vx of the surface row (columns first..last+1, after their
// ordinary update). Sx and Sxz are row 1's old stresses; the oscillating
// load of the step is in the spare cell of row 1 of Sz.
[[gnu::always_inline]] inline void slidingFootingRow(const RigidFooting &rigid, float U,
                                                     float *__restrict Vx,
                                                     const float *__restrict Sx,
                                                     const float *__restrict Sxz,
                                                     const float *__restrict Sz) {
  const float Fx = Sz[rigid.spare] * rigid.W;
  float shear = 0.0f;
  for (int c = rigid.first; c <= rigid.last + 1; ++c) {
    shear += Sxz[c];
  }
  const float sides = rigid.halfDz * (Sx[rigid.last + 1] - Sx[rigid.first - 1]);
  const float UN = U + ((Fx + sides) + rigid.dx * shear) * rigid.stepPerForceX;
  for (int c = rigid.first; c <= rigid.last + 1; ++c) {
    Vx[c] = UN;
  }
}

// The rocking block's vertical velocity at the centre and its rate of
// turning, from those before the step (V at the centre, w), on the strip's
// Vz of row 1 as the rigid line V + w e_c; the new rate goes to `turn`, the
// spare cell of Sx of row 1, unless null (a private row of the sweep below,
// which row 1 itself only reads). Sxz, Sz are row 1's old stresses, SzDown
// row 2's; the dead load is on the strip of row 1 of Sz, the oscillating
// load in its spare cell.
[[gnu::always_inline]] inline void
rockingFootingRow(const RigidFooting &rigid, float V, float w, float *__restrict Vz,
                  const float *__restrict Sxz, const float *__restrict Sz,
                  const float *__restrict SzDown, float *__restrict turn) {
  const float F = (0.0f - Sz[rigid.first]) * rigid.W;
  const float Ma = Sz[rigid.spare] * rigid.momentArm;
  float below = 0.0f;
  float moment = 0.0f;
  for (int c = rigid.first; c <= rigid.last; ++c) {
    below += SzDown[c];
    moment += rigidOffset(rigid, c) * (rigid.dz * (Sxz[c + 1] - Sxz[c]) + rigid.dx * SzDown[c]);
  }
  const float sides = rigid.dz * (Sxz[rigid.last + 1] - Sxz[rigid.first]);
  const float VN = V + ((F + sides) + rigid.dx * below) * rigid.stepPerForce;
  const float wN = w + (Ma + moment) * rigid.stepPerMoment;
  for (int c = rigid.first; c <= rigid.last; ++c) {
    Vz[c] = VN + wN * rigidOffset(rigid, c);
  }
  if (turn != nullptr) {
    *turn = wN;
  }
}

} // namespace zapata::rows
