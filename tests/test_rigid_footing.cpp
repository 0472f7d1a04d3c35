// The rigid footing: what the time loop hands out of every step (the block's
// velocity, the soil's reaction, the applied force) against Newton's law for
// the block, the same samples on any number of threads, and the static limit
// of the massless footing against the flexible strip under the same dead
// load. (The bits of the fields on 1 to 7 threads against the reference step:
// the identity tables of tests/test_solver.cpp and tests/test_pml.cpp.)

#include "driver/setup.h"
#include "model/fpenv.h"
#include "model/run.h"
#include "solver/footing.h"
#include "solver/kernels.h"
#include "solver/load.h"
#include "solver/timeloop.h"
#include "tests/band_plan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace zapata::testing_support {
namespace {

class RigidFooting : public testing::Test {
protected:
  void SetUp() override { setFloatingPointEnvironment(); }
};

// One stratum under a strip of B = 2 m on dx = dz = 0.2 m (101 x 71 points,
// the strip 10 columns wide), set up as the program sets up a run.
std::unique_ptr<Run> makeRun(Footing footing, float mass, float Q0, float Qe, int steps,
                             Motion motion = Motion::Vertical, float inertia = 0.0f,
                             float height = 0.0f) {
  auto run = std::make_unique<Run>();
  run->motion = motion;
  run->motionGiven = motion != Motion::Vertical;
  run->inertia = inertia;
  run->height = height;
  run->B = 2.0f;
  run->H_1 = 20.0f;
  run->dx = 0.2f;
  run->dz = 0.2f;
  run->ro_1 = 1800.0f;
  run->E_1 = 5.0e7f;
  run->v_1 = 0.3f;
  run->ro_2 = 1800.0f;
  run->E_2 = 5.0e7f;
  run->v_2 = 0.3f;
  run->Qe = Qe;
  run->fr = 20.0f;
  run->Q0 = Q0;
  run->ntTotal = steps;
  run->footing = footing;
  run->mass = mass;
  computeDerivedConstants(*run);
  setUpModel(*run);
  return run;
}

// Every sample of the steps, in the order the loop hands them out.
class Samples final : public StepObserver {
public:
  std::vector<StepSample> all;
  void stepDone(const StepSample &sample) override { all.push_back(sample); }
};

bool sameBits(const StepSample &a, const StepSample &b) {
  const float x[] = {a.SzD,    a.Vx,        a.Vz,         a.Sz41,   a.dS,
                     a.blockV, a.reaction,  a.force,      a.blockU, a.reactionX,
                     a.forceX, a.blockTurn, a.momentSoil, a.moment};
  const float y[] = {b.SzD,    b.Vx,        b.Vz,         b.Sz41,   b.dS,
                     b.blockV, b.reaction,  b.force,      b.blockU, b.reactionX,
                     b.forceX, b.blockTurn, b.momentSoil, b.moment};
  return a.nt == b.nt && std::memcmp(x, y, sizeof x) == 0;
}

// Steps first..last of `run` on `threads` threads with the given plan, the
// samples of every step kept.
std::vector<StepSample> sampledSteps(Run &run, const SolverPlan &plan, int first, int last,
                                     int threads) {
  Samples samples;
  advanceSteps(run, plan, first, last, threads, &samples);
  return samples.all;
}

TEST_F(RigidFooting, SamplesFollowNewtonsLawAndTheLoad) {
  // Through the dead-load ramp and into the oscillating load: the force is
  // the load of the step on the width 2 nB dx, the block's velocity is that
  // of every column of the strip, and the reaction is the force less the
  // mass times the velocity's change over the step, for a block heavier and
  // one lighter than the soil of row 1 under it (1800 x 0.2 x 0.2 x 10 =
  // 720 kg/m), and for the massless one, whose reaction is the force.
  for (float mass : {0.0f, 200.0f, 5000.0f}) {
    auto run = makeRun(Footing::Rigid, mass, 3.0e4f, 2.0e4f, 100001);
    const SolverPlan plan = prepareSolver(*run, 1);
    std::vector<StepSample> s = sampledSteps(*run, plan, 1, 400, 1);
    const std::vector<StepSample> late = sampledSteps(*run, plan, 30001, 30400, 1);
    s.insert(s.end(), late.begin(), late.end());
    const float W = loadedWidth(*run);
    float before = 0.0f;
    for (const StepSample &x : s) {
      const std::string where = "mass " + std::to_string(mass) + ", step " + std::to_string(x.nt);
      if (x.nt == 30001) {
        before = s[399].blockV;
      }
      EXPECT_EQ(x.force, (0.0f - loadValue(x.nt, run->Q0, run->Qe, run->fr)) * W) << where;
      EXPECT_EQ(x.reaction, x.force - (mass * (x.blockV - before)) / dt) << where;
      EXPECT_EQ(x.Vz, before) << where << ": the progress line's Vz(nD, 1) is the block's";
      before = x.blockV;
    }
    for (int i = run->nD - run->nB; i <= run->nD + run->nB - 1; ++i) {
      ASSERT_EQ(run->Vz(i, 1), s.back().blockV) << "column " << i << ", mass " << mass;
    }
    // The block moves down under the load, and moves the soil beside it.
    EXPECT_GT(s[399].blockV, 0.0f);
    EXPECT_NE(run->Vz(run->nD - run->nB - 1, 1), s.back().blockV);
    if (mass > 0.0f) {
      // Part of the force goes into the block's own acceleration.
      EXPECT_LT(s[0].reaction, s[0].force);
      EXPECT_GT(s[0].reaction, 0.0f);
    }
  }
}

TEST_F(RigidFooting, SamplesAreTheSameOnAnyNumberOfThreads) {
  // The recorder's samples, reactions and loads as well, from uneven bands
  // (row 1 alone, row 2 alone, the history row apart) in blocks of several
  // steps and in segments split anew by speed: what the other bands
  // recompute of rows 1 and 2 never reaches the samples. In each motion,
  // through the dead-load ramp and into the oscillating load.
  for (Motion motion : {Motion::Vertical, Motion::Horizontal, Motion::Rocking}) {
    const auto make = [motion] {
      return makeRun(Footing::Rigid, 2000.0f, 3.0e4f, 2.0e4f, 100001, motion, 900.0f, 1.5f);
    };
    auto one = make();
    const SolverPlan single = prepareSolver(*one, 1);
    std::vector<StepSample> expected = sampledSteps(*one, single, 1, 120, 1);
    const std::vector<StepSample> late = sampledSteps(*one, single, 30001, 30120, 1);
    expected.insert(expected.end(), late.begin(), late.end());
    const int nz = one->nz;
    for (int threads : {2, 3, 7}) {
      for (int block : {1, 3, 4}) {
        auto run = make();
        SolverPlan plan = planWithBands(*run, {1, 2, 20, 40, 41, nz - 1, nz});
        plan.blockSteps = block;
        // With blocks of 4, segments of 16 steps, each taking the velocity
        // before its first step from the fields.
        plan.rebalanceSteps = block == 4 ? 16 : 0;
        std::vector<StepSample> got = sampledSteps(*run, plan, 1, 120, threads);
        const std::vector<StepSample> after = sampledSteps(*run, plan, 30001, 30120, threads);
        got.insert(got.end(), after.begin(), after.end());
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t k = 0; k < got.size(); ++k) {
          ASSERT_TRUE(sameBits(got[k], expected[k]))
              << static_cast<int>(motion) << ": " << threads << " threads, blocks of " << block
              << ", step " << got[k].nt;
        }
      }
    }
  }
}

TEST_F(RigidFooting, SlidingBlockFollowsNewtonsLawAlongItsBase) {
  // The horizontal force is the oscillating load on the width; the block's
  // velocity is that of the surface's Vx at the strip's edges and at every
  // point between; the soil's horizontal force is the force less the mass
  // times the velocity's change. The strip carries the dead load as a
  // pressure (its reaction the dead load's force), the block goes up and
  // down, and turns, with the soil under it.
  for (float mass : {0.0f, 200.0f, 5000.0f}) {
    auto run =
        makeRun(Footing::Rigid, mass, 3.0e4f, 2.0e4f, 100001, Motion::Horizontal, 50.0f, 2.0f);
    const SolverPlan plan = prepareSolver(*run, 1);
    std::vector<StepSample> s = sampledSteps(*run, plan, 1, 300, 1);
    const std::vector<StepSample> late = sampledSteps(*run, plan, 30001, 30400, 1);
    s.insert(s.end(), late.begin(), late.end());
    const float W = loadedWidth(*run);
    float before = 0.0f;
    for (const StepSample &x : s) {
      const std::string where = "mass " + std::to_string(mass) + ", step " + std::to_string(x.nt);
      if (x.nt == 30001) {
        before = s[299].blockU;
      }
      EXPECT_EQ(x.forceX, oscillatingLoad(x.nt, *run, *run) * W) << where;
      EXPECT_EQ(x.force, (0.0f - deadLoad(x.nt, run->Q0)) * W) << where;
      EXPECT_EQ(x.SzD, loadValue(x.nt, run->Q0, run->Qe, run->fr))
          << where << ": the progress record's load is the load of the step";
      EXPECT_EQ(x.reactionX, x.forceX - (mass * (x.blockU - before)) / dt) << where;
      EXPECT_EQ(x.reaction, x.force) << where;
      EXPECT_EQ(x.Vx, before) << where << ": the progress line's Vx(nD, 1) is the block's";
      EXPECT_EQ(x.moment, 0.0f) << where;
      EXPECT_EQ(x.momentSoil, 0.0f) << where;
      before = x.blockU;
    }
    for (int i = run->nD - run->nB; i <= run->nD + run->nB; ++i) {
      ASSERT_EQ(run->Vx(i, 1), s.back().blockU) << "column " << i << ", mass " << mass;
    }
    EXPECT_NE(run->Vx(run->nD + run->nB + 1, 1), s.back().blockU);
    // The block moves along the force once it acts, and nothing moves it
    // before (the dead load is symmetric about the strip's centre but for
    // the grid's staggering: a push some thousand times smaller).
    EXPECT_LT(std::fabs(s[299].blockU), 1.0e-3f * std::fabs(s.back().blockU));
    EXPECT_GT(s.back().blockU * s[300 + 200].forceX, 0.0f);
    // Its vertical velocity is the mean of the soil's under it, which the
    // dead load presses down.
    double mean = 0.0;
    for (int i = run->nD - run->nB; i <= run->nD + run->nB - 1; ++i) {
      mean += run->Vz(i, 1);
    }
    mean /= 2 * run->nB;
    EXPECT_NEAR(s.back().blockV, mean, 1.0e-6 * std::fabs(mean));
    EXPECT_GT(s.back().blockV, 0.0f);
    if (mass > 0.0f) {
      EXPECT_LT(std::fabs(s[320].reactionX), std::fabs(s[320].forceX));
    }
  }
}

TEST_F(RigidFooting, RockingBlockFollowsNewtonsAndEulersLaws) {
  // The moment is the oscillating load times W^2 / 6, about the centre of
  // the base; the surface under the block is the rigid line V + w e; the
  // soil's moment is the moment less the inertia times the change of the
  // rate of turning, its vertical reaction the dead load's force less the
  // mass times the change of V; the base slides by -H w, the centre of
  // gravity staying where no horizontal force moves it.
  for (float inertia : {0.0f, 30.0f, 3000.0f}) {
    const float mass = inertia > 0.0f ? 4000.0f : 0.0f, height = 1.25f;
    auto run =
        makeRun(Footing::Rigid, mass, 3.0e4f, 2.0e4f, 100001, Motion::Rocking, inertia, height);
    const SolverPlan plan = prepareSolver(*run, 1);
    std::vector<StepSample> s = sampledSteps(*run, plan, 1, 300, 1);
    const std::vector<StepSample> late = sampledSteps(*run, plan, 30001, 30400, 1);
    s.insert(s.end(), late.begin(), late.end());
    const float W = loadedWidth(*run);
    StepSample before;
    for (const StepSample &x : s) {
      const std::string where =
          "inertia " + std::to_string(inertia) + ", step " + std::to_string(x.nt);
      if (x.nt == 30001) {
        before = s[299];
      }
      EXPECT_EQ(x.moment, oscillatingLoad(x.nt, *run, *run) * ((W * W) / 6.0f)) << where;
      EXPECT_EQ(x.force, (0.0f - deadLoad(x.nt, run->Q0)) * W) << where;
      EXPECT_EQ(x.momentSoil, x.moment - (inertia * (x.blockTurn - before.blockTurn)) / dt)
          << where;
      EXPECT_EQ(x.reaction, x.force - (mass * (x.blockV - before.blockV)) / dt) << where;
      EXPECT_EQ(x.blockU, 0.0f - height * x.blockTurn) << where;
      EXPECT_EQ(x.forceX, 0.0f) << where;
      EXPECT_EQ(x.reactionX, 0.0f) << where;
      before = x;
    }
    // The rate of turning is kept in Sx(nx, 1), the rigid line on the strip.
    const StepSample &last = s.back();
    EXPECT_EQ(run->Sx(run->nx, 1), last.blockTurn);
    for (int i = run->nD - run->nB; i <= run->nD + run->nB - 1; ++i) {
      const float e = (static_cast<float>(i - run->nD) + 0.5f) * run->dx;
      EXPECT_NEAR(run->Vz(i, 1), last.blockV + last.blockTurn * e, 1.0e-5f * std::fabs(last.blockV))
          << "column " << i << ", inertia " << inertia;
    }
    // The moment turns the block its way; the dead load alone hardly turns
    // it (the staggered grid's asymmetry only).
    EXPECT_LT(std::fabs(s[299].blockTurn) * 0.5f, 1.0e-3f * std::fabs(last.blockTurn));
    EXPECT_GT(last.blockTurn * s[300 + 200].moment, 0.0f);
    EXPECT_GT(last.blockV, 0.0f);
  }
}

// The massless block rocked by a moment that grows slowly and then stays (a
// load of 0.02 Hz, ramped in over 60000 steps), on a stiff soil whose waves
// cross the grid in some 3000 steps: its turn against the static rocking
// stiffness of the strip on the half-space, pi G b^2 / (2 (1 - v)).
TEST_F(RigidFooting, StaticRockingStiffnessIsTheHalfSpacesOnASmallGrid) {
  auto run = makeRun(Footing::Rigid, 0.0f, 0.0f, 1.0e6f, 100001, Motion::Rocking);
  run->fr = 0.02f;
  run->E_1 = run->E_2 = 5.0e9f;
  computeDerivedConstants(*run);
  setUpModel(*run);
  const SolverPlan plan = prepareSolver(*run, 1);
  struct Turn final : StepObserver {
    float turn = 0.0f, moment = 0.0f, momentSoil = 0.0f;
    void stepDone(const StepSample &s) override {
      turn = turn + dt * s.blockTurn;
      moment = s.moment;
      momentSoil = s.momentSoil;
    }
  } turn;
  advanceSteps(*run, plan, 1, 70000, 1, &turn);
  const float b = static_cast<float>(run->nB) * run->dx;
  const double G = run->mu_1;
  const double v = run->v_1;
  const double Kstatic = M_PI * G * b * b / (2.0 * (1.0 - v));
  const double K = turn.moment / turn.turn;
  EXPECT_EQ(turn.momentSoil, turn.moment);
  // 1.4 % below, with five columns to the half width.
  EXPECT_NEAR(K / Kstatic, 1.0, 0.05) << "K = " << K << ", half-space " << Kstatic;
}

// The surface's displacement under the strip after `steps` steps of the dead
// load alone (downward positive): each column's running sum of dt times Vz
// of row 1, and the block's from its samples. On one band the fields are the
// band's own rows, and the observer hears of a step once the band has swept
// it, so row 1 of Vz then holds the step's velocities.
struct Settled final : StepObserver {
  const Run *run = nullptr;
  std::vector<float> columns;
  float block = 0.0f, reaction = 0.0f, force = 0.0f;
  void stepDone(const StepSample &s) override {
    for (std::size_t k = 0; k < columns.size(); ++k) {
      columns[k] = columns[k] + dt * run->Vz(run->nD - run->nB + static_cast<int>(k), 1);
    }
    block = block + dt * s.blockV;
    reaction = s.reaction;
    force = s.force;
  }
};
std::unique_ptr<Settled> settle(Footing footing, float mass, int steps) {
  auto run = makeRun(footing, mass, 3.0e4f, 0.0f, 100001);
  const SolverPlan plan = prepareSolver(*run, 1);
  auto out = std::make_unique<Settled>();
  out->run = run.get();
  out->columns.assign(static_cast<std::size_t>(2 * run->nB), 0.0f);
  advanceSteps(*run, plan, 1, steps, 1, out.get());
  out->run = nullptr;
  return out;
}

TEST_F(RigidFooting, StaticLimitLiesBetweenTheFlexibleStripsCentreAndEdge) {
  // The dead load ramped in over 30000 steps and held for 30000 more: the
  // massless rigid footing settles less than the flexible strip's centre and
  // more than its edge, close to its mean settlement; and with a block of
  // mass the reaction has come to the force and the settlement to the
  // massless footing's (the block at rest on the soil).
  constexpr int steps = 60000;
  const auto flexible = settle(Footing::Flexible, 0.0f, steps);
  const auto rigid = settle(Footing::Rigid, 0.0f, steps);
  const auto heavy = settle(Footing::Rigid, 4000.0f, steps);
  const float centre = flexible->columns[flexible->columns.size() / 2];
  const float edge = flexible->columns.front();
  double mean = 0.0;
  for (float u : flexible->columns) {
    mean += u;
  }
  mean /= static_cast<double>(flexible->columns.size());
  EXPECT_GT(edge, 0.0f);
  EXPECT_LT(rigid->block, centre);
  EXPECT_GT(rigid->block, edge);
  // Under the same force a rigid footing settles no more than the mean of
  // the flexible one (the rigid pressure is the one that makes the strip's
  // energy least); here 3.7 % less.
  EXPECT_LT(rigid->block, mean) << "centre " << centre << ", edge " << edge;
  EXPECT_GT(rigid->block, 0.9 * mean) << "centre " << centre << ", edge " << edge;
  // The rigid strip's columns all moved as one.
  for (float u : rigid->columns) {
    EXPECT_EQ(u, rigid->columns.front());
  }
  // The heavy block still sways about its rest with the slow modes of the
  // damped model (2.4 % below the massless settlement at this step, 1.8 %
  // above it 40000 steps later).
  EXPECT_NEAR(heavy->reaction / heavy->force, 1.0, 0.01);
  EXPECT_NEAR(heavy->block / rigid->block, 1.0, 0.04);
}

} // namespace
} // namespace zapata::testing_support
