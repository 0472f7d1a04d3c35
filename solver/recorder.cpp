#include "solver/recorder.h"

#include "solver/timeloop.h"

#include <cstdint>

namespace zapata {

namespace {

// History row of step nt; step 1 clears the table and stores nothing.
void recordHistoryRow(Results &results, int nt, const SurfaceSample &now, float Sz41, float dS) {
  if (nt == 1) {
    results.Hist.clear();
    return;
  }
  // Sign reversal as a subtraction from zero: a zero stress is stored as +0.0.
  results.Hist.store(nt, {static_cast<float>(nt), 0.0f - now.SzD, now.Vx, now.Vz, 0.0f - Sz41, dS});
}

} // namespace

void prepareFootingRecords(Results &results, const Settings &settings) {
  const std::int64_t records =
      (static_cast<std::int64_t>(settings.ntTotal) - 1) / footingRecordsApart + 1;
  createField(results.FootingRecords, records, footingRecordValues(settings));
  results.blockDisplacement = 0.0f;
  results.blockDisplacementX = 0.0f;
  results.blockRotation = 0.0f;
}

void keepFootingSample(Results &results, const StepSample &s) {
  results.blockDisplacement = results.blockDisplacement + dt * s.blockV;
  results.blockDisplacementX = results.blockDisplacementX + dt * s.blockU;
  results.blockRotation = results.blockRotation + dt * s.blockTurn;
  if ((s.nt - 1) % footingRecordsApart != 0) {
    return;
  }
  const int r = (s.nt - 1) / footingRecordsApart + 1;
  if (r > results.FootingRecords.n1) {
    return;
  }
  Field &f = results.FootingRecords;
  f(r, 1) = results.blockDisplacement;
  f(r, 2) = s.blockV;
  f(r, 3) = s.reaction;
  f(r, 4) = s.force;
  if (f.n2 < 12) {
    return;
  }
  f(r, 5) = results.blockDisplacementX;
  f(r, 6) = s.blockU;
  f(r, 7) = s.reactionX;
  f(r, 8) = s.forceX;
  f(r, 9) = results.blockRotation;
  f(r, 10) = s.blockTurn;
  f(r, 11) = s.momentSoil;
  f(r, 12) = s.moment;
}

void sampleFooting(StepSample &sample, const SurfaceSample &now, const SurfaceSample &before,
                   const RigidFooting &footing, float mass, float inertia) {
  // The block's velocity is Vz(nD, 1), the centre of the strip (rocking, the
  // rigid line's value at the centre); a reaction is what the block's law
  // leaves of the applied load. Where the contact does not hold the block,
  // the soil takes the load as it is applied (the dead load's pressure) or
  // takes none (the shear, and the moment of a uniform pressure).
  const float W = footing.W;
  sample.blockV = now.block.V;
  sample.force = (0.0f - (footing.motion == Motion::Vertical ? now.SzD : now.strip)) * W;
  sample.blockU = now.block.U;
  sample.blockTurn = now.block.w;
  if (footing.motion == Motion::Horizontal) {
    sample.reaction = sample.force;
    sample.forceX = now.oscillating * W;
    sample.reactionX = sample.forceX - (mass * (now.block.U - before.block.U)) / dt;
    return;
  }
  sample.reaction = sample.force - (mass * (now.block.V - before.block.V)) / dt;
  if (footing.motion == Motion::Rocking) {
    sample.moment = now.oscillating * footing.momentArm;
    sample.momentSoil = sample.moment - (inertia * (now.block.w - before.block.w)) / dt;
  }
}

Recorder::Recorder(const Answers &a, const Grid &g, const Settings &settings, const Fields &f,
                   Results &r, int first, int to, int slots, StepObserver *observer)
    : answers(a), grid(g), fields(f), results(r), observer(observer), last(to), ring(slots),
      surface(static_cast<std::size_t>(slots)), Sz41(static_cast<std::size_t>(slots)),
      rigid(usesRigidFooting(settings) && g.nB >= 1), keepFooting(usesRigidFooting(settings)),
      footing(prepareRigidFooting(a, g, settings, f)), mass(settings.mass),
      inertia(settings.inertia) {
  surfaced.value.store(first - 1, std::memory_order_relaxed);
  recorded.value.store(first - 1, std::memory_order_relaxed);
  // The state before step `first`, which its progress record shows.
  SurfaceSample &before = surface[slot(first - 1)];
  before.Vx = fields.Vx(grid.nD, 1);
  before.Vz = fields.Vz(grid.nD, 1);
  if (footing.on) {
    before.block = blockVelocities(footing, fields.Vx.row(1), fields.Vz.row(1), fields.Sx.row(1));
  }
  Sz41[slot(first - 1)] = fields.Sz(grid.nD, historyRow);
}

void Recorder::surfaceDone(int nt, const SurfaceSample &s) {
  surface[slot(nt)] = s;
  raiseSignal(surfaced, nt);
}

void Recorder::historyRowDone(int nt, float Sz41AtStep) {
  Sz41[slot(nt)] = Sz41AtStep;
  // What the band of row 1 has sampled, without waiting for the rest; the
  // last step waits for everything.
  const int sampled = surfaced.value.load(std::memory_order_acquire);
  recordUpTo(nt == last ? nt : std::min(nt, sampled));
}

void Recorder::catchUp(int nt) {
  if (nt - ring + 1 > recorded.value.load(std::memory_order_relaxed)) {
    recordUpTo(nt - ring + 1);
  }
}

// The steps after the last one recorded up to `upTo`, waiting for the surface
// samples that have not come in.
void Recorder::recordUpTo(int upTo) {
  for (int nt = recorded.value.load(std::memory_order_relaxed) + 1; nt <= upTo; ++nt) {
    waitForSignal(surfaced, nt);
    const SurfaceSample &now = surface[slot(nt)];
    const SurfaceSample &before = surface[slot(nt - 1)];
    const float Sz41Before = Sz41[slot(nt - 1)];
    const float dS = settlementIncrement(answers, grid, fields, Sz41Before);
    recordHistoryRow(results, nt, now, Sz41[slot(nt)], dS);
    if (observer != nullptr || keepFooting) {
      StepSample sample{nt, now.SzD, before.Vx, before.Vz, Sz41Before, dS};
      if (rigid) {
        sampleFooting(sample, now, before, footing, mass, inertia);
      }
      if (keepFooting) {
        keepFootingSample(results, sample);
      }
      if (observer != nullptr) {
        try {
          observer->stepDone(sample);
        } catch (...) {
          if (!failure) {
            failure = std::current_exception();
          }
        }
      }
    }
    raiseSignal(recorded, nt);
  }
}

} // namespace zapata
