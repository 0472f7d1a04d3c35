#pragma once
// The record of one analysis: the thirteen inputs, the derived scalars, the
// nineteen fields and the response data. Created once by the driver and passed
// by reference to every part of the run.

#include "model/field.h"
#include "model/history.h"
#include "model/loadshape.h"
#include "model/progress.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zapata {

// Constants of the system.
inline constexpr int ntDefault = 100001;   // time steps of a run (ntTotal) unless told otherwise
inline constexpr int ntLimit = 1000000000; // most time steps a run may be told to take
inline constexpr float dt = 1.0e-5f;       // time step, s (the single nearest to 1e-5)
inline constexpr int historyRow = 41;      // row of the progress line and the history
inline constexpr int minColumns = 26;      // smallest grid the damping bands fit
inline constexpr int minRows = 41;         // smallest grid that has row 41

// The treatment of waves at the left, right and bottom edges: the exponential
// damping bands, or an absorbing layer (a convolutional perfectly matched
// layer, solver/pml.h) of pmlCells cells.
enum class Boundary { Damping, Pml };
inline constexpr int pmlCellsDefault = 10;

// How the column settlements are worked out from the final stresses: the
// integral of the elastic vertical strain, or the earlier formula, kept for
// comparing with studies made with it (solver/postrun.cpp).
enum class Settlement { Elastic, Specified };

// What stands on the loaded strip: the prescribed pressure of the load
// (flexible), or a rigid block with mass whose one vertical velocity Newton's
// law advances from the load less the soil's reaction (solver/kernels.h
// `RigidFooting`).
enum class Footing { Flexible, Rigid };

// Steps between two records of zapataRigida.txt: step 1 and every twentieth
// after it, as acelero2.txt.
inline constexpr int footingRecordsApart = 20;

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

struct Run {
  // The thirteen inputs, in the order they are asked for. Each starts at 0.0,
  // so that a null answer leaves 0.0.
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
  float Qe = 0.0f;   // amplitude of the oscillating force, N
  float fr = 0.0f;   // frequency of the load, Hz
  float Q0 = 0.0f;   // dead load of machine and foundation, N

  // Derived scalars.
  float Lx = 0.0f, Lz = 0.0f; // domain width and depth, m
  float lambda_1 = 0.0f, mu_1 = 0.0f, lambda_2 = 0.0f, mu_2 = 0.0f;
  int nB = 0;              // half width of the loaded strip, columns
  int nx = 0;              // grid columns
  int nz = 0;              // grid rows
  int ntRamp = 0;          // length of the dead-load ramp, steps
  int nD = 0;              // centre column
  int ntTotal = ntDefault; // number of time steps, ntDefault..ntLimit
  Boundary boundary = Boundary::Damping;
  int threads = 0; // threads of the solver; 0: as many as the machine and the grid suit
  int pmlCells = pmlCellsDefault; // width of the absorbing layer, cells
  Settlement settlement = Settlement::Elastic;
  Footing footing = Footing::Flexible;
  float mass = 0.0f; // mass of the rigid block, kg per metre of footing length
  // The shape of the oscillating load: the harmonic term of Qe and fr unless
  // told otherwise (model/loadshape.h).
  LoadShape load;
  // The command-line options the run was given, as --name=VALUE: recorded
  // after the parameter echo of each result file (none without options).
  std::vector<std::string> optionsGiven;

  // The nineteen fields, in the order the set-up creates them. Grid fields are
  // indexed (i, j): column i = 1..nx, row j = 1..nz, row 1 at the surface.
  Field Vx, VxN, Vz, VzN, Sx, SxN, Sz, SzN, Sxz, SxzN, SzD;
  History Hist;   // ntTotal x 6, one row per step; the rows acelero2.txt prints are kept
  Field Pts;      // (nx - 2) * (nz - 2) x 3, filled in the last step
  Field AsentCol; // nx x 2, per-column settlement
  Field ro, lambda, mu, v, E;
  // With the rigid footing: record r (1..) of zapataRigida.txt, step
  // 1 + (r - 1) * footingRecordsApart, holds in columns 1..4 the block's
  // displacement and velocity after the step, the soil's reaction and the
  // applied force of the step; filled by the driver from the samples of the
  // time loop. Empty with the flexible footing.
  Field FootingRecords;
  // The block's displacement after the last step sampled: the running sum of
  // dt times its velocity, step by step.
  float blockDisplacement = 0.0f;

  // Told of every finished step when set (a display of the progress).
  StepObserver *progress = nullptr;

  // Loop state and response data.
  int nt = 1;
  float qRef = 0.0f;
  int nPts = 1;
  float AsentTotal = 0.0f;
  float maxVsig = 0.0f;
  int iVsig = 0, jVsig = 0;
  float maxSzsig = 0.0f;
  int iSzsig = 0, jSzsig = 0;

  PmlMemory pml;
};

// The loaded width 2 nB dx, m: what the pressure of the load acts on, and the
// width of the rigid footing.
inline float loadedWidth(const Run &run) { return static_cast<float>(2 * run.nB) * run.dx; }

} // namespace zapata
