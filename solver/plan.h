#pragma once
// The plan of the time loop, made once before the first step: the
// coefficients of the physics (one scalar per row, the material being
// constant along each row, formed with the very operations of the formula and
// therefore the same bits), the damping table, the rigid footing's constants,
// the absorbing layer's plan, and the schedule that shares the rows among the
// threads.

#include "model/run.h"
#include "solver/attenuation.h"
#include "solver/footing.h"
#include "solver/pml.h"

#include <array>
#include <vector>

namespace zapata {

// The coefficients of the physics: what the kernels read.
struct Coefficients {
  // Velocity update, per row j (index j, entry 0 unused).
  std::vector<float> ax, az;
  // Stress update, per row: SxN (kx, lx), SzN (kz, lz), SxzN (ks, ls).
  std::vector<float> kx, lx, kz, lz, ks, ls;
  // Surface row of SxN.
  float m1 = 0.0f, k1 = 0.0f, l1 = 0.0f, lambda1 = 0.0f;
  // The rigid footing, when the run has one (solver/footing.h).
  RigidFooting rigid;
  // Damping factors G(0..25).
  std::array<float, dampingWidth> G{};
  // The absorbing layer in place of the damping bands: pml.cells, its width,
  // is 0 with the damping bands, the solver's one encoding of the boundary
  // (set from usesPml of the run's settings).
  PmlPlan pml;
  // The soil's damping: relaxation.on with --damping, and then the stress
  // coefficients above are those of the unrelaxed moduli (solver/attenuation.h).
  RelaxationPlan relaxation;
};

// The schedule of the time loop: how the rows are shared among the threads.
struct Schedule {
  // Rows 1..nz split into bands that one thread sweeps at a time, of about
  // the same cost each.
  std::vector<int> bandFirst, bandLast;
  // Steps a band advances between two looks at its neighbours (the rows
  // around it recomputed privately).
  int blockSteps = 1;
  // Steps after which the rows are split anew among the threads by the speed
  // each has shown; 0: the bands above throughout.
  int rebalanceSteps = 0;
};

// The plan of a run's time loop: its coefficients and its schedule.
struct SolverPlan : Coefficients, Schedule {
  // A hook for tests: the threads that sweep segment k are entry k modulo the
  // count, in place of what the machine's load decides; empty: the load.
  std::vector<int> teamSizes;
};

// The damping factor table G(m) = exp(-(c * m^2)), m = 0..25, evaluated at run
// time with the platform's single-precision exponential.
std::array<float, dampingWidth> dampingFactors();

// Coefficients and damping table of the run (or its absorbing layer, with
// usesPml(settings)), and its rows split into the given number of
// bands (at most one per row) of about equal cost.
SolverPlan prepareSolver(const Answers &answers, const Grid &grid, const Settings &settings,
                         const Fields &fields, int bands);
// The same for a whole run, which holds those four records.
inline SolverPlan prepareSolver(const Run &run, int bands) {
  return prepareSolver(run, run, run, run, bands);
}

} // namespace zapata
