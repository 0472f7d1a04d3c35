#pragma once
// The record of one analysis, one record per concern: the answers, the grid
// derived from them, the settings the options chose, the fields and the
// results; and the constants of the system that size them.

#include "model/field.h"
#include "model/history.h"
#include "model/loadshape.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zapata {

// Constants of the system.
inline constexpr int ntDefault = 100001;   // time steps of a run (ntTotal) unless told otherwise
inline constexpr int ntLimit = 1000000000; // most time steps a run may be told to take
inline constexpr float dt = 1.0e-5f;       // time step, s (the single nearest to 1e-5)
inline constexpr int historyRow = 41;      // row of the progress line and the history
// The damping bands: the left one damps columns 1..dampingInset, the right
// one columns nx - dampingInset..nx and the bottom one rows nz -
// dampingInset..nz, which makes the right and bottom bands dampingWidth cells
// wide, the length of the table of damping factors.
inline constexpr int dampingInset = 25;
inline constexpr int dampingWidth = dampingInset + 1;
inline constexpr int minColumns = dampingWidth; // smallest grid the damping bands fit
inline constexpr int minRows = 41;              // smallest grid that has row 41

// The load's ramps: the dead load rises over the first loadRampSteps steps
// (0.3 s / dt in single precision is 30000.001953125, truncated), and the
// amplitude of the oscillating load reaches Qe at fullAmplitudeStep.
inline constexpr int loadRampSteps = 30000;
inline constexpr int fullAmplitudeStep = 2 * loadRampSteps;

// Row j lies in stratum 1 when its depth (j - 1) * dz is above H_1, tested
// as float(j) < H_1 / dz + 1; a NaN boundary puts every row in stratum 1.
inline float stratumBoundary(float H_1, float dz) { return (H_1 / dz) + 1.0f; }
inline bool inStratum1(int j, float boundary) {
  return static_cast<float>(j) < boundary || boundary != boundary;
}

// The treatment of waves at the left, right and bottom edges: the exponential
// damping bands, or an absorbing layer (a convolutional perfectly matched
// layer, solver/pml.h) of pmlCells cells.
enum class Boundary { Damping, Pml };
inline constexpr int pmlCellsDefault = 10;

// The largest damping ratio of the soil that --damping takes: a Q of 2.5.
inline constexpr float maxDampingRatio = 0.2f;

// How the column settlements are worked out from the final stresses: the
// integral of the elastic vertical strain, or the earlier formula, kept for
// comparing with studies made with it (solver/postrun.cpp).
enum class Settlement { Elastic, Specified };

// What stands on the loaded strip: the prescribed pressure of the load
// (flexible), or a rigid block with mass whose one vertical velocity Newton's
// law advances from the load less the soil's reaction (solver/kernels.h
// `RigidFooting`).
enum class Footing { Flexible, Rigid };

// Where the oscillating load acts on the rigid block, and how the contact
// holds it (doc/rigid-footing.md): vertical, a pressure on the block, the
// surface under it moving down as one (the shear relaxed); horizontal, a force
// at its base, the surface under it welded horizontally (one horizontal
// velocity) and relaxed vertically (it carries the dead load's pressure);
// rocking, a moment about the centre of its base, the surface under it
// turning as a rigid line (the shear relaxed). The dead load stays vertical.
enum class Motion { Vertical, Horizontal, Rocking };

// Steps between two records of zapataRigida.txt: step 1 and every twentieth
// after it, as acelero2.txt.
inline constexpr int footingRecordsApart = historyRowsApart;

// The memory variables of the absorbing layer, one per derivative that the
// layer stretches and per cell of the layer (solver/pml.h); empty with the
// damping bands.
struct PmlMemory {
  // Side layers, along x: row j holds the layer columns of the left layer,
  // then those of the right one, at (j - 1) * 2 * pmlCells.
  std::vector<float> VxX, VzX, SX, SxzX;
  // Bottom layer, along z: row j of the layer holds every column, at
  // (j - (nz - pmlCells + 1)) * nx.
  std::vector<float> VxZ, VzZ, SZ, SxzZ;
};

// The thirteen answers of the dialogue, in the order they are asked for
// (driver/answers.h names them). Each starts at 0.0, so that a null answer
// leaves 0.0.
struct Answers {
  float B = 0.0f;    // width of the loaded strip, m
  float H_1 = 0.0f;  // thickness of stratum 1, m
  float dx = 0.0f;   // horizontal grid spacing, m
  float dz = 0.0f;   // vertical grid spacing, m
  float ro_1 = 0.0f; // density of stratum 1, kg/m3
  float E_1 = 0.0f;  // elastic modulus of stratum 1, N/m2
  float v_1 = 0.0f;  // Poisson's ratio of stratum 1
  float ro_2 = 0.0f; // density of stratum 2
  float E_2 = 0.0f;  // elastic modulus of stratum 2
  float v_2 = 0.0f;  // Poisson's ratio of stratum 2
  float Qe = 0.0f;   // amplitude of the oscillating load, N/m2
  float fr = 0.0f;   // frequency of the load, Hz
  float Q0 = 0.0f;   // dead load of machine and foundation, N/m2
};

// The scalars the set-up derives from the answers: the domain, the grid and
// the Lame constants of the two strata.
struct Grid {
  float Lx = 0.0f, Lz = 0.0f; // domain width and depth, m
  float lambda_1 = 0.0f, mu_1 = 0.0f, lambda_2 = 0.0f, mu_2 = 0.0f;
  int nB = 0; // half width of the loaded strip, columns
  int nx = 0; // grid columns
  int nz = 0; // grid rows
  int nD = 0; // centre column
};

// What the options chose for the whole run, set once before the dialogue.
struct Settings {
  int ntTotal = ntDefault; // number of time steps, ntDefault..ntLimit
  Boundary boundary = Boundary::Damping;
  int threads = 0; // threads of the solver; 0: as many as the machine and the grid suit
  int pmlCells = pmlCellsDefault; // width of the absorbing layer, cells
  // Whether the set-up chooses pmlCells for the run's grid (--boundary=pml
  // without --pml-cells; solver/pml.h chosenPmlCells) and records the choice
  // with the options.
  bool choosePmlCells = false;
  Settlement settlement = Settlement::Elastic;
  Footing footing = Footing::Flexible;
  float mass = 0.0f; // mass of the rigid block, kg per metre of footing length
  // The damping ratio of the soil of stratum 1 and of stratum 2, a fraction
  // of critical from 0 to maxDampingRatio (solver/attenuation.h); 0: elastic.
  float xi_1 = 0.0f, xi_2 = 0.0f;
  Motion motion = Motion::Vertical;
  // Whether --motion was given: the footing's file then holds the block's
  // three motions (without it, the five columns of the vertical block alone).
  bool motionGiven = false;
  float inertia = 0.0f; // the block's mass moment of inertia about its centre of gravity, kg m
  float height = 0.0f;  // height of the block's centre of gravity above its base, m
  // The shape of the oscillating load: the harmonic term of Qe and fr unless
  // told otherwise (model/loadshape.h).
  LoadShape load;
  // The command-line options the run was given, as --name=VALUE, and the
  // width of the layer the set-up chose: recorded after the parameter echo of
  // each result file (none without options).
  std::vector<std::string> optionsGiven;
};

// Whether the run has the absorbing layer in place of the damping bands: the
// one question every part of the run asks of the boundary.
inline bool usesPml(const Settings &settings) { return settings.boundary == Boundary::Pml; }
// Whether the soil damps (a stratum has a damping ratio), the one question
// asked of the soil's damping.
inline bool usesSoilDamping(const Settings &settings) {
  return settings.xi_1 > 0.0f || settings.xi_2 > 0.0f;
}
// Whether a rigid block stands on the loaded strip, the one question asked of
// the footing.
inline bool usesRigidFooting(const Settings &settings) {
  return settings.footing == Footing::Rigid;
}
// Whether the footing's records hold the block's three motions, reactions
// and loads (--motion given) besides the vertical ones.
inline bool recordsBlockMotions(const Settings &settings) {
  return usesRigidFooting(settings) && settings.motionGiven;
}
// Values of each record of zapataRigida.txt after its step.
inline int footingRecordValues(const Settings &settings) {
  return recordsBlockMotions(settings) ? 12 : 4;
}

// The fields of the model: the wave fields and their new levels, the load
// row, the material, and the absorbing layer's memory. Grid fields are
// indexed (i, j): column i = 1..nx, row j = 1..nz, row 1 at the surface.
struct Fields {
  Field Vx, VxN, Vz, VzN, Sx, SxN, Sz, SzN, Sxz, SxzN, SzD;
  Field ro, lambda, mu, v, E;
  PmlMemory pml;
  // With the soil's damping, the memory variables of its relaxation
  // mechanisms (solver/attenuation.h memoryRow); empty without.
  Field soilMemory;
};

// What the run computes: the loop state, the history, the post-run
// reductions and, with the rigid footing, the block's records.
struct Results {
  int nt = 1;
  History Hist;   // ntTotal x 6, one row per step; the rows acelero2.txt prints are kept
  Field Pts;      // (nx - 2) * (nz - 2) x 3, filled in the last step
  Field AsentCol; // nx x 2, per-column settlement
  // With the rigid footing: record r (1..) of zapataRigida.txt, step
  // 1 + (r - 1) * footingRecordsApart, holds in columns 1..4 the block's
  // displacement and velocity after the step, the soil's reaction and the
  // applied force of the step, and with the block's motions
  // (recordsBlockMotions) the same horizontally in columns 5..8 and for the
  // rotation in columns 9..12; filled by the time loop's recorder beside the
  // history rows. Empty with the flexible footing.
  Field FootingRecords;
  // The block's displacements after the last step sampled: the running sums
  // of dt times its velocities, step by step (vertical, horizontal, rotation).
  float blockDisplacement = 0.0f;
  float blockDisplacementX = 0.0f;
  float blockRotation = 0.0f;
  float qRef = 0.0f;
  int nPts = 1;
  float AsentTotal = 0.0f;
  float maxVsig = 0.0f;
  int iVsig = 0, jVsig = 0;
  float maxSzsig = 0.0f;
  int iSzsig = 0, jSzsig = 0;
};

// The maxima of the post-run scan at their start: none found yet.
inline void resetMaxima(Results &results) {
  results.maxVsig = 0.0f;
  results.iVsig = results.jVsig = 0;
  results.maxSzsig = 0.0f;
  results.iSzsig = results.jSzsig = 0;
}

// The record of one analysis, the records above side by side: created once by
// the driver; a part of the run that needs one record alone is given that one.
struct Run : Answers, Grid, Settings, Fields, Results {};

// The loaded width 2 nB dx, m: what the pressure of the load acts on, and the
// width of the rigid footing.
inline float loadedWidth(const Answers &answers, const Grid &grid) {
  return static_cast<float>(2 * grid.nB) * answers.dx;
}
inline float loadedWidth(const Run &run) { return loadedWidth(run, run); }

} // namespace zapata
