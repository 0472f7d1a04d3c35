#pragma once
// The recorder of row 41: the samples the bands of a team take between their
// steps, put together in step order into the history rows, the records of the
// rigid footing (zapataRigida.txt) and the samples the observer of the time
// loop is handed (model/steps.h).
//
// The band of row 1 samples the surface after each of its steps, the band of
// row 41 samples Sz(nD, 41) after each of its own; the band of row 41 writes
// the history row and tells the observer of step n once both samples of step
// n are in, on its own thread, without waiting for the band of row 1 except
// at the team's last step. The samples live in a ring; the band of row 1
// waits before it overwrites a sample not yet recorded.

#include "model/run.h"
#include "model/steps.h"
#include "solver/footing.h"
#include "threads/team.h"

#include <cstddef>
#include <exception>
#include <vector>

namespace zapata {

// What the surface row gives the progress record and the history: SzD(nD, 1)
// as loaded in a step, and Vx(nD, 1), Vz(nD, 1) after it; with the rigid
// footing, the block's velocities after it, and the oscillating load of the
// step and the strip's pressure where the block slides or rocks
// (solver/footing.h).
struct SurfaceSample {
  float SzD = 0.0f, Vx = 0.0f, Vz = 0.0f;
  BlockVelocities block;
  float oscillating = 0.0f;
  // What the strip carries: SzD with the vertical block, the dead load
  // where the block slides or rocks.
  float strip = 0.0f;
};

// Makes the table of the records of zapataRigida.txt for settings.ntTotal steps
// (FatalError 179 or 41 as createField) and zeroes the block's displacement.
void prepareFootingRecords(Results &results, const Settings &settings);

// Adds the step of `sample` to the block's displacement (dt times its
// velocity after the step) and keeps step 1 and every twentieth after it in
// results.FootingRecords (when it has room). Called for every step, in step
// order.
void keepFootingSample(Results &results, const StepSample &sample);

// The footing's values of the sample of a step from the surface samples of
// the step (now) and the step before: the block's velocities, the applied
// loads and the soil's reactions (what the block's laws leave of the loads).
void sampleFooting(StepSample &sample, const SurfaceSample &now, const SurfaceSample &before,
                   const RigidFooting &footing, float mass, float inertia);

struct Recorder {
  // What the history rows are computed from, and where they and the
  // footing's records go.
  const Answers &answers;
  const Grid &grid;
  const Fields &fields;
  Results &results;
  // Told of every step when set.
  StepObserver *observer;
  int last;
  // Samples by step modulo `ring`; the slot of step n is free once step
  // n + 1 is recorded.
  int ring;
  std::vector<SurfaceSample> surface;
  std::vector<float> Sz41;
  // The last step whose surface sample is in, and the last step recorded.
  Signal surfaced, recorded;
  // What the observer threw first, for the caller of the loop.
  std::exception_ptr failure;
  // Whether the samples carry the rigid footing's and whether the run keeps
  // the footing's records; the block's constants, mass and inertia.
  bool rigid = false;
  bool keepFooting = false;
  RigidFooting footing;
  float mass = 0.0f, inertia = 0.0f;

  // For steps first..last, the state before step `first` taken from the
  // fields; `ring` samples at most in flight; each step handed to `observer`
  // when it is set.
  Recorder(const Answers &a, const Grid &g, const Settings &settings, const Fields &f, Results &r,
           int first, int last, int ring, StepObserver *observer);

  std::size_t slot(int n) const { return static_cast<std::size_t>(n % ring); }

  // On the band of row 1, before it loads step nt: waits until the slot of
  // step nt is free.
  void awaitSlot(int nt) { waitForSignal(recorded, nt - ring + 1); }
  // On the band of row 1, after step nt.
  void surfaceDone(int nt, const SurfaceSample &s);
  // On the band of row 41, after step nt: its sample, then the steps whose
  // samples are all in (every one at the team's last step).
  void historyRowDone(int nt, float Sz41AtStep);
  // On the band of row 41 before step nt: records what must be out for the
  // band of row 1 to go on.
  void catchUp(int nt);

private:
  void recordUpTo(int upTo);
};

} // namespace zapata
