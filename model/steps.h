#pragma once
// What the time loop hands out of every step: the items of the step's
// progress record. The loop computes them; whoever watches it (the driver's
// console and its display of the progress) writes them.

namespace zapata {

// Step nt as its progress record shows it: SzD(nD, 1) as loaded in the step,
// and the state the step began from: Vx(nD, 1), Vz(nD, 1), Sz(nD, 41) and the
// settlement increment of grid point (nD, 41). With the rigid footing also
// the block's velocity after the step (positive downward), the soil's reaction
// on the block in the step (positive upward) and the applied force of the step
// (positive downward), per metre of footing; zero with the flexible one. And
// the same for the block's horizontal motion (positive along x) and its
// rotation (positive when the side of greater x goes down): its velocities
// after the step, the soil's horizontal force and moment on it, the applied
// horizontal force and moment (doc/rigid-footing.md).
struct StepSample {
  int nt = 0;
  float SzD = 0.0f, Vx = 0.0f, Vz = 0.0f, Sz41 = 0.0f, dS = 0.0f;
  float blockV = 0.0f, reaction = 0.0f, force = 0.0f;
  float blockU = 0.0f, reactionX = 0.0f, forceX = 0.0f;
  float blockTurn = 0.0f, momentSoil = 0.0f, moment = 0.0f;
};

// The observer of the time loop. It is told of every step in step order,
// from one thread at a time, between the steps of the other bands: it must
// cost little, and what it throws stops nothing but is carried back to the
// caller of the loop once the steps are done.
class StepObserver {
public:
  virtual void stepDone(const StepSample &sample) = 0;

protected:
  ~StepObserver() = default;
};

} // namespace zapata
