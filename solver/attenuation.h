#pragma once
// The soil's own damping (--damping=XI): a viscoelastic soil of constant Q
// over the band of frequencies the grid resolves, made of a few relaxation
// mechanisms (a generalized Maxwell body, Emmerich and Korn, Geophysics
// 52(9), 1987), each with a memory variable per stress and per cell.
//
// The modulus of every stress, lambda + 2 mu, lambda and mu alike, follows
// one relaxation function of the frequency (e^{i omega t}):
//
//   M(omega) = M_U (1 - sum_l Y_l omega_l / (omega_l + i omega)),
//
// so that the P and the S waves have the same damping ratio XI, as in the
// layered references, which take both Lame constants times (1 + 2 i XI):
// Q = Re M / Im M = 1 / (2 XI). The weights Y_l >= 0 of the mechanisms,
// whose relaxation frequencies omega_l are spread evenly in the logarithm
// over the band, make Im M - 2 XI Re M vanish in the least-squares sense over
// the band, a problem linear in the Y_l (re-weighted by 1 / Re M, which
// makes it one for the relative error of 1 / Q).
//
// Which modulus is which: the moduli of the answers (E, v) are the soil's at
// the load's frequency fr, Re M(2 pi fr) = M: the steady response at fr is
// that of the hysteretic soil of the answers with damping XI. The grid
// steps with the unrelaxed M_U, higher; a static load meets the relaxed
// modulus M_U (1 - sum Y_l), lower, so that the dead load settles more than
// in an elastic soil of the answers, creeping towards it at the rate of the
// slowest mechanism; and the phase speed rises with the frequency, as a
// causal constant-Q soil's must. Without a frequency (fr <= 0 or not
// finite) the answers' moduli are the relaxed ones.
//
// In the stress update the elastic increment E of a stress (what the elastic
// kernel adds, with M_U) is filtered by each mechanism: with R_l = r_l dt the
// memory variable of mechanism l, in the stress's units,
//
//   S := S + (e0 E - sum_l c_l R_l),    R_l := b_l R_l + a_l E,
//
// b_l = exp(-omega_l dt), a_l = (1 - b_l) Y_l, c_l = (1 - b_l) / (omega_l dt)
// and e0 = 1 - sum_l Y_l (1 - c_l): the exact integral over the step of
// dr_l/dt = omega_l (Y_l M_U de/dt - r_l) for a strain rate constant through
// the step, as the velocities of the staggered scheme make it.

#include "model/run.h"

#include <array>
#include <vector>

namespace zapata {

// Relaxation mechanisms, and memory variables of a cell: one per mechanism
// for each of Sx, Sz and Sxz.
inline constexpr int relaxationMechanisms = 3;
inline constexpr int memoryPerCell = 3 * relaxationMechanisms;

// Cells of the slowest shear wavelength at the top of the resolved band.
inline constexpr double cellsPerWavelength = 10.0;

// The fit of the mechanisms to the damping ratios of the strata, in double
// precision: it describes the soil, the plan rounds it to the step's reals.
struct RelaxationFit {
  // The band the grid resolves, Hz: from the slowest shear wave's frequency
  // whose wavelength is the domain's width Lx to the one whose wavelength
  // spans 10 of the larger grid spacing.
  double fLow = 0.0, fHigh = 0.0;
  // Relaxation frequencies of the mechanisms, rad/s.
  std::array<double, relaxationMechanisms> omega{};
  // By stratum: the damping ratio, the weights, M_U over the answers'
  // modulus, and the largest relative error of the damping ratio over the
  // band.
  std::array<double, 2> xi{};
  std::array<std::array<double, relaxationMechanisms>, 2> Y{};
  std::array<double, 2> unrelaxed{1.0, 1.0};
  std::array<double, 2> worst{};
};

// The damping ratio of a soil of weights Y at angular frequency w:
// Im M / (2 Re M).
double dampingRatioAt(const RelaxationFit &fit, int stratum, double w);
// Re M(w) over the answers' modulus.
double modulusRatioAt(const RelaxationFit &fit, int stratum, double w);

// The band of a grid whose slowest shear wave has the speed Vs and the
// mechanisms fitted to its strata's damping ratios (settings.xi_1, xi_2).
RelaxationFit fitRelaxation(const Answers &answers, const Grid &grid, const Settings &settings,
                            double Vs);
// The same for the grid of the material fields, the speed from them.
RelaxationFit fitRelaxation(const Answers &answers, const Grid &grid, const Settings &settings,
                            const Fields &fields);

// The step's coefficients by row j (index j, entry 0 unused): rows of a
// stratum without damping have e0 = 1, a = b = c = 0, and unrelaxed = 1.
struct RelaxationPlan {
  bool on = false;
  std::vector<float> e0, unrelaxed;
  std::array<std::vector<float>, relaxationMechanisms> a, b, c;
};

RelaxationPlan prepareRelaxation(const Answers &answers, const Grid &grid, const Settings &settings,
                                 const Fields &fields);
inline RelaxationPlan prepareRelaxation(const Run &run) {
  return prepareRelaxation(run, run, run, run);
}

// The memory variables of the run, zeroed: fields.soilMemory, memoryPerCell
// rows of nx for every grid row (memoryRow).
void createSoilMemory(const Grid &grid, Fields &fields);

// The first of the memoryPerCell rows of memory variables of grid row j:
// row k = 3 q + l, q = 0, 1, 2 for Sx, Sz, Sxz and l the mechanism.
inline float *memoryRow(Field &memory, int j) { return memory.row((j - 1) * memoryPerCell + 1); }

} // namespace zapata
