#pragma once
// The rigid block on the loaded strip: its constants (made once before the
// first step), the loads it takes in a step, its velocities as the surface
// row holds them, and the reactions the recorder forms from two steps'
// velocities (doc/rigid-footing.md). The row kernels that move the surface
// under it are in solver/footing_rows.h.
//
// The block keeps no state apart from the fields, so that it goes wherever
// row 1 goes (solver/blocks.h): its vertical velocity is Vz of row 1 at the
// centre column (nD), its horizontal velocity Vx of row 1 there, and its
// rate of turning, when it rocks, is kept in Sx(nx, 1), a cell of row 1 that
// no update reads or writes (Vx of row 1 reads Sx up to column nx - 1 and
// Sx of row 1 is computed up to column nx - 1). The oscillating load of the
// step travels the same way, in Sz(nx, 1), which no update reads, placed
// with the load and cleared with it.

#include "model/run.h"

namespace zapata {

// The rigid footing on the loaded strip, columns first..last (0-based c =
// i - 1) of the surface row. Vertically, its velocity V is Vz of row 1 at
// every column of the strip, half a row below the surface. Summing the
// velocity update of row 1 over the strip and adding the block's own law,
// M dV/dt = F + dx sum Sz(i,1), removes the contact stresses Sz(i,1), which
// nobody knows:
//
//   (M + dx dz sum rho(i,1)) (VN - V) / dt
//       = F + dz (Sxz(last+1, 1) - Sxz(first, 1)) + dx sum Sz(i,2)
//
// with F = -q W the applied force per metre (q, the load of the step, is
// what row 1 of Sz holds on the strip) and W = 2 nB dx. Horizontally the
// surface's Vx of columns first..last+1 (the strip's two edges and every
// point between) takes one velocity U, and the sum of their updates, each
// over the half cell below the surface, gives
//
//   (M + dx dz/2 sum rho) (UN - U) / dt
//       = Fx + dz/2 (Sx(last+1, 1) - Sx(first-1, 1)) + dx sum Sxz(c, 1)
//
// Rocking, Vz of row 1 is V + w e_c, e_c the column's distance from the
// strip's centre (half a column left of nD), and the moments of the updates
// about the centre sum to
//
//   (J + dx dz sum rho e_c^2) (wN - w) / dt
//       = Ma + sum e_c (dz (Sxz(c+1, 1) - Sxz(c, 1)) + dx Sz(c, 2))
//
// (the row's material being the same in every column, the moments of V and
// of w separate). The sums run over the strip in ascending column order, so
// that every sweep of row 1 gives the same bits.
struct RigidFooting {
  bool on = false;
  Motion motion = Motion::Vertical;
  int first = 0, last = -1, centre = 0;
  // The cell of row 1 past the last column that carries the rate of turning
  // (in Sx) and the oscillating load of the step (in Sz): nx - 1.
  int spare = 0;
  float W = 0.0f; // loaded width 2 nB dx, m
  float dx = 0.0f, dz = 0.0f;
  float stepPerForce = 0.0f;  // dt / (M + dx dz sum rho(i,1))
  float stepPerForceX = 0.0f; // dt / (M + dx dz/2 sum rho over first..last+1)
  float stepPerMoment = 0.0f; // dt / (J + dx dz sum rho e_c^2)
  float halfDz = 0.0f;        // dz / 2
  float momentArm = 0.0f;     // W^2 / 6: the moment of a pressure Qe varying linearly to +-Qe
  float height = 0.0f;        // the centre of gravity above the base, m
};

// Distance of column c of the strip from its centre, m: (c - centre + 1/2) dx.
inline float rigidOffset(const RigidFooting &rigid, int c) {
  return (static_cast<float>(c - rigid.centre) + 0.5f) * rigid.dx;
}

// The footing's constants for the run (off without the rigid footing or a
// loaded column).
RigidFooting prepareRigidFooting(const Answers &answers, const Grid &grid, const Settings &settings,
                                 const Fields &fields);

// The oscillating part of the load of step n (solver/load.h), N/m2 with the
// sign of Qe: A cos(w t) of the harmonic load with its amplitude ramp, 0 up
// to the end of the dead-load ramp; or the load's other shape in time.
float oscillatingLoad(int n, const Answers &answers, const Settings &settings);
// The dead part: the ramp, then Q0, as a surface stress (negative pressing).
float deadLoad(int n, float Q0);

// Where the block slides or rocks, the surface load of step nt on the strip
// of a row that holds the load of the step (solver/load.h placeLoad): the
// dead load on the strip, the oscillating load in the spare cell; nothing
// otherwise.
void placeFootingLoad(float *row, const RigidFooting &rigid, const Answers &answers,
                      const Grid &grid, const Settings &settings, int nt);

// The block's velocities as row 1 holds them (Vx, Vz and Sx of row 1): U and
// V at the base's centre, w its rate of turning. What the contact does not
// hold is the block's own motion or the soil's under it: sliding, the mean
// and the slope (least squares) of the soil's Vz under the block; rocking,
// the base's horizontal velocity -H w, the centre of gravity staying where
// no horizontal force moves it; vertically, neither slide nor turn.
struct BlockVelocities {
  float U = 0.0f, V = 0.0f, w = 0.0f;
};
BlockVelocities blockVelocities(const RigidFooting &rigid, const float *Vx1, const float *Vz1,
                                const float *Sx1);

} // namespace zapata
