#include "solver/footing.h"

#include "solver/load.h"

#include <algorithm>
#include <cmath>

namespace zapata {

RigidFooting prepareRigidFooting(const Answers &answers, const Grid &grid, const Settings &settings,
                                 const Fields &fields) {
  RigidFooting rigid;
  if (!usesRigidFooting(settings) || grid.nB < 1) {
    return rigid;
  }
  // What is constant in time: the strip, the mass the block moves with (its
  // own and the soil's of row 1 under it), dt over that mass, and the same
  // for the horizontal velocities of the surface and for the turning.
  rigid.on = true;
  rigid.motion = settings.motion;
  rigid.first = grid.nD - grid.nB - 1;
  rigid.last = grid.nD + grid.nB - 2;
  rigid.centre = grid.nD - 1;
  rigid.spare = grid.nx - 1;
  rigid.W = loadedWidth(answers, grid);
  rigid.dx = answers.dx;
  rigid.dz = answers.dz;
  rigid.halfDz = answers.dz * 0.5f;
  rigid.momentArm = (rigid.W * rigid.W) / 6.0f;
  rigid.height = settings.height;
  float rho = 0.0f;
  float rhoTurn = 0.0f;
  for (int i = rigid.first + 1; i <= rigid.last + 1; ++i) {
    rho += fields.ro(i, 1);
    const float e = rigidOffset(rigid, i - 1);
    rhoTurn += fields.ro(i, 1) * (e * e);
  }
  rigid.stepPerForce = dt / (settings.mass + (answers.dx * answers.dz) * rho);
  float rhoX = 0.0f;
  for (int i = rigid.first + 1; i <= rigid.last + 2; ++i) {
    rhoX += fields.ro(i, 1);
  }
  rigid.stepPerForceX = dt / (settings.mass + (answers.dx * rigid.halfDz) * rhoX);
  rigid.stepPerMoment = dt / (settings.inertia + (answers.dx * answers.dz) * rhoTurn);
  return rigid;
}

float oscillatingLoad(int n, const Answers &answers, const Settings &settings) {
  if (settings.load.kind != LoadKind::Harmonic) {
    return shapedValue(settings.load, answers.Qe, n, settings.ntTotal);
  }
  if (n <= loadRampSteps) {
    return 0.0f;
  }
  const float Qe = answers.Qe, fr = answers.fr;
  // The operations of the load's own formula (solver/load.cpp).
  const float fn = static_cast<float>(n);
  constexpr float ramp = static_cast<float>(loadRampSteps);
  const float fe = std::min(fr, ((0.5f * fn) * fr) / ramp);
  const float A = (fe / fr) * Qe;
  const float c = std::cos((fn * 6.2831852e-5f) * fr);
  return A * c;
}

float deadLoad(int n, float Q0) {
  constexpr float ramp = static_cast<float>(loadRampSteps);
  return n <= loadRampSteps ? (static_cast<float>(n) * Q0) / (0.0f - ramp) : -Q0;
}

void placeFootingLoad(float *row, const RigidFooting &rigid, const Answers &answers,
                      const Grid &grid, const Settings &settings, int nt) {
  if (!rigid.on || rigid.motion == Motion::Vertical) {
    return;
  }
  const float q = deadLoad(nt, answers.Q0);
  for (int i = grid.nD - grid.nB; i <= grid.nD + grid.nB - 1; ++i) {
    row[i - 1] = q;
  }
  row[rigid.spare] = oscillatingLoad(nt, answers, settings);
}

BlockVelocities blockVelocities(const RigidFooting &rigid, const float *Vx1, const float *Vz1,
                                const float *Sx1) {
  BlockVelocities b;
  switch (rigid.motion) {
  case Motion::Vertical:
    b.V = Vz1[rigid.centre];
    break;
  case Motion::Horizontal: {
    // The block rests on the soil's pressure: it goes up and down, and
    // turns, with the surface under it.
    b.U = Vx1[rigid.centre];
    float sum = 0.0f, moment = 0.0f, inertia = 0.0f;
    for (int c = rigid.first; c <= rigid.last; ++c) {
      const float e = rigidOffset(rigid, c);
      sum += Vz1[c];
      moment += e * Vz1[c];
      inertia += e * e;
    }
    b.V = sum / static_cast<float>(rigid.last - rigid.first + 1);
    b.w = moment / inertia;
    break;
  }
  case Motion::Rocking:
    b.w = Sx1[rigid.spare];
    b.V = Vz1[rigid.centre] - b.w * rigidOffset(rigid, rigid.centre);
    b.U = 0.0f - rigid.height * b.w;
    break;
  }
  return b;
}

} // namespace zapata
