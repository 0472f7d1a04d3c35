#pragma once
// The absorbing layer: a convolutional perfectly matched layer (C-PML, with
// the recursive convolution of Komatitsch and Martin, Geophysics 72(5), 2007)
// along the left, right and bottom edges, in place of the damping bands.
//
// Inside the layer every derivative across it, d/dx in the side layers and
// d/dz in the bottom one, is stretched: each difference D that an update uses
// gains a memory variable psi, advanced once per step as
//
//   psi := b * psi + a * D,   b = exp(-(d + alpha) * dt),   a = d / (d + alpha) * (b - 1),
//
// and the update adds coefficient * psi to what the interior formula gives
// (coefficient * D). The damping profile d grows with the square of the depth
// into the layer, d = d0 * s^2 (s from 0 at the inner side to 1 at the outer
// edge), d0 = 3 * Vp * ln(1 / R) / (2 * L) for a layer of thickness L and a
// theoretical reflection R at normal incidence, Vp the slowest of the grid in
// the side layers and the fastest in the bottom one (the same profile in both
// strata: see preparePml). alpha, the complex frequency shift (which takes out
// the near field and the late slow growth a plain PML can show), is the same
// in every cell, Vs / (2 B) of the fastest shear wave of the grid but at most
// Vs / B of the slowest (frequencyShift): at zero frequency a cell stretches
// by 1 + d / alpha, so a shift that fell to 0 at the outer edge stretched the
// outermost cells without bound and a dead load settled without end, and one
// that followed fr made the dead-load state depend on an input a dead load
// does not use. No stretch factor (kappa = 1): the frequency shift and the
// side profile brought the guided waves' reflection within what the layered
// checks ask (doc/validation.md) without one.
//
// Above the bottom layer the side layers also damp their velocities, as the
// damping bands do, by the factor g = exp(-p * d * dt) once the stretch term
// is added (v := (v + coefficient * psi) * g), with p = pmlSideRatio of their
// profile: a sponge (Cerjan, Kosloff, Kosloff and Reshef, Geophysics 50(4),
// 1985) under the C-PML, in place of the multiaxial layer's stretch along z
// (Meza-Fajardo and Papageorgiou, BSSA 98(4), 2008), whose damping along z at
// a share p of the profile it takes from. It is what keeps the side layers
// stable: a layer that stretches x alone makes a wave grow whose energy runs
// across it the other way from its phase (Becache, Fauqueux and Joly,
// J. Comput. Phys. 188, 2003), as some of the waves guided by a soft stratum
// on a stiff one do, and the damping takes energy out of every wave in the
// side layers. It leaves a static state as it is (no velocity). The damping
// of the stresses too, which keeps the impedance and reflects less, grew
// without bound in a run near the time step's limit, as did a damping that
// went on into the corners.
//
// Why it is stable where the interior is: psi is a first-order recursive
// filter of a difference the interior scheme already forms, with 0 < b < 1
// and -1 < a <= 0, so it adds a bounded, decaying memory and no new time
// step limit; the side layers' damping factor g < 1 only takes energy out;
// the outer edge is the fixed wall of the grid (the points no sweep writes),
// reached by waves already attenuated by R.
//
// Layer cells: the N columns at each side (0-based columns 0..N-1 and
// nx-N..nx-1) and the N bottom rows (nz-N+1..nz), for every field; depths are
// measured from inner sides N - 1/2 cells in from the wall at the left
// (Vx(1) at x = -dx/2), N cells in from the right wall (Sx(nx), Vz(nx)) and N
// cells up from the bottom wall (Vz(i, nz) at z = (nz - 1/2) dz).
//
// The interior kernels run unchanged over every row; the layer's row
// functions then add the stretch terms to the layer cells. A row's memory
// variables go with its fields (solver/kernels.h WaveRows): a band that
// recomputes a neighbour's row advances its own copy of them, so that the
// owner's are advanced once a step and every copy has the same bits
// (solver/blocks.h).

#include <vector>

namespace zapata {

struct Answers;
struct Grid;
struct Settings;
struct Fields;

// Recursive-convolution coefficients of one row or column of layer cells.
struct PmlCoefficients {
  std::vector<float> a, b;
};

struct PmlPlan {
  int cells = 0; // layer width N; 0 when the damping bands are used
  // Side layers: at the 2N layer columns (left then right), at the
  // normal-stress points (Sx, Sz, Vz) and half a column before them (Vx, Sxz).
  PmlCoefficients xWhole, xHalf;
  // The factors exp(-p * d * dt), p = pmlSideRatio, by which the side
  // layers damp their velocities above the bottom layer, at the same columns.
  std::vector<float> xWholeDamping, xHalfDamping;
  // Bottom layer, per layer row: at the row (Sx, Sz, Vx) and half a row below
  // it (Vz, Sxz).
  PmlCoefficients zWhole, zHalf;
};

// Share of the side layers' profile with which they damp their velocities
// (above): in a soft stratum on a stiff one the waves it guides grew in the
// side layers with 0.02 and less, 0.03 kept them bounded over a million steps;
// the reflection grows with it.
inline constexpr float pmlSideRatio = 0.05f;

// Theoretical reflection at normal incidence that sets the profile.
inline constexpr float pmlReflection = 1.0e-3f;

// Whether the layer of `cells` cells fits the grid: both side layers
// leave at least two interior columns and the bottom layer two rows above it.
bool pmlFits(int nx, int nz, int cells);

// The width of the layer --boundary=pml chooses for a grid whose loaded strip
// is 2 nB columns wide: as thick as the strip is wide, and no thinner than
// pmlCellsDefault, less where that leaves too little interior (but not below
// pmlCellsDefault, which set-up then refuses as before). The strip sends most
// of its energy into wavenumbers k (B / 2) of 2 and less, wavelengths of 1.6 B
// and more, and the guided waves of a soft stratum are as long; a layer B
// thick sent back a third as much of them as one of 10 cells on B = 2, dx =
// 0.1 (doc/validation.md). It follows the grid alone: not fr, which a dead
// load does not use.
int chosenPmlCells(int nB, int nx, int nz);

// The coefficients of the layer of the run (settings.pmlCells wide).
PmlPlan preparePml(const Answers &answers, const Grid &grid, const Settings &settings,
                   const Fields &fields);

// Memory variables of the layer of the plan, created and zeroed.
void createPmlMemory(const Grid &grid, Fields &fields, const PmlPlan &pml);

// The row functions that add the stretch terms to a row after the interior
// kernels (absorbVx, absorbVz, absorbStresses) are in solver/pml_rows.h.

} // namespace zapata
