// The absorbing layer: the interior keeps the interior formulas bit for bit,
// results do not depend on the thread count, the layer sends back little of a
// pulse (and much less than the damping bands), and a layer that does not fit
// the grid is refused. (The steady response under a strip against the
// half-space: tools/tests/test_validate.py.)

#include "driver/setup.h"
#include "model/fpenv.h"
#include "model/run.h"
#include "solver/kernels.h"
#include "solver/load.h"
#include "solver/pml.h"
#include "solver/timeloop.h"
#include "tests/band_plan.h"
#include "tests/pulse_reflection.h"
#include "tests/reference_solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zapata::testing_support {
namespace {

class Pml : public testing::Test {
protected:
  void SetUp() override { setFloatingPointEnvironment(); }
};

// Two strata whose interface crosses the side layers: B = 2 on dx = 0.2,
// dz = 0.25 gives 101 x 57 points, rows below 2.5 m stiffer.
std::unique_ptr<Run> makeTwoStrata(int cells, float Qe = 0.0f, Footing footing = Footing::Flexible,
                                   float mass = 0.0f, Motion motion = Motion::Vertical,
                                   float xi = 0.0f) {
  auto run = std::make_unique<Run>();
  // The soil's damping, stratum 2 half of stratum 1's.
  run->xi_1 = xi;
  run->xi_2 = 0.5f * xi;
  run->footing = footing;
  run->mass = mass;
  run->motion = motion;
  run->motionGiven = motion != Motion::Vertical;
  // An inertia some thirty times the soil's under the block (1800 x 0.2 x
  // 0.25 x 3.3 m2 = 297 kg m), where there is a mass.
  run->inertia = mass > 0.0f ? 9000.0f : 0.0f;
  run->height = 0.8f;
  run->B = 2.0f;
  run->H_1 = 2.5f;
  run->dx = 0.2f;
  run->dz = 0.25f;
  run->ro_1 = 1800.0f;
  run->E_1 = 5.0e7f;
  run->v_1 = 0.3f;
  run->ro_2 = 2100.0f;
  run->E_2 = 2.0e9f;
  run->v_2 = 0.25f;
  run->Qe = Qe;
  run->fr = 40.0f;
  run->Q0 = 0.0f;
  run->boundary = Boundary::Pml;
  run->pmlCells = cells;
  computeDerivedConstants(*run);
  setUpModel(*run);
  if (usesSoilDamping(*run)) {
    createSoilMemory(*run, *run);
  }
  return run;
}

// Deterministic values in every element of the wave fields: velocities of a
// few 1e-6 m/s and stresses of a few 10 Pa, so that a step changes both.
void fillWaves(Run &run) {
  std::uint32_t state = 12345u;
  for (Field *f : {&run.Vx, &run.Vz, &run.Sx, &run.Sz, &run.Sxz}) {
    const float scale = f == &run.Vx || f == &run.Vz ? 1.0e-6f : 10.0f;
    for (std::ptrdiff_t k = 0; k < f->size(); ++k) {
      state = state * 1664525u + 1013904223u;
      f->data()[k] = (static_cast<float>(state >> 8) / 8388608.0f - 1.0f) * scale;
    }
  }
}

bool sameFieldBits(const Field &a, const Field &b) {
  return std::memcmp(a.data(), b.data(), static_cast<std::size_t>(a.size()) * sizeof(float)) == 0;
}

// The same waves in a run for the product, with the plan of three bands and
// zeroed memory variables, and in one for the reference step. Nothing loads
// the strip (Qe = Q0 = 0), so row 1 of Sz starts at zero.
struct StepPair {
  std::unique_ptr<Run> product, ref;
  SolverPlan plan;
};
StepPair unloadedPair(int cells) {
  StepPair p{makeTwoStrata(cells), makeTwoStrata(cells), {}};
  for (Run *run : {p.product.get(), p.ref.get()}) {
    fillWaves(*run);
    std::memset(run->Sz.row(1), 0, sizeof(float) * static_cast<std::size_t>(run->nx));
  }
  p.plan = prepareSolver(*p.product, 3);
  createPmlMemory(*p.product, *p.product, p.plan.pml);
  return p;
}

TEST_F(Pml, InteriorIsTheReferenceStepBitForBit) {
  // From an arbitrary state, one step with the layer against one reference
  // step without any edge treatment: every velocity outside the layer and
  // every stress not beside it (the stresses next to the layer read its
  // stretched velocities) must be the same bits; inside, the layer acts.
  for (int cells : {1, 10}) {
    SCOPED_TRACE(cells);
    auto [product, ref, plan] = unloadedPair(cells);
    const int nt = 40000;
    advanceSteps(*product, plan, nt, nt, 1);
    const float q = reference::loadValue(nt, ref->Q0, ref->Qe, ref->fr);
    for (int i = ref->nD - ref->nB; i <= ref->nD + ref->nB - 1; ++i) {
      ref->Sz(i, 1) = q;
    }
    reference::updateVelocity(*ref);
    reference::updateStress(*ref);
    // The reference writes the new level apart and leaves the surface row of
    // SzN alone; the product's exchange clears the load from it.
    std::memset(ref->SzN.row(1), 0, sizeof(float) * static_cast<std::size_t>(ref->nx));

    const int nx = product->nx, nz = product->nz, N = cells;
    int differing = 0;
    for (int j = 1; j <= nz; ++j) {
      for (int i = 1; i <= nx; ++i) {
        const bool inLayer = i <= N || i > nx - N || j > nz - N;
        const bool besideLayer = i <= N + 1 || i > nx - N - 1 || j > nz - N - 1;
        if (!inLayer) {
          ASSERT_EQ(product->Vx(i, j), ref->VxN(i, j)) << "Vx(" << i << ", " << j << ")";
          ASSERT_EQ(product->Vz(i, j), ref->VzN(i, j)) << "Vz(" << i << ", " << j << ")";
        }
        if (!besideLayer) {
          ASSERT_EQ(product->Sx(i, j), ref->SxN(i, j)) << "Sx(" << i << ", " << j << ")";
          ASSERT_EQ(product->Sz(i, j), ref->SzN(i, j)) << "Sz(" << i << ", " << j << ")";
          ASSERT_EQ(product->Sxz(i, j), ref->SxzN(i, j)) << "Sxz(" << i << ", " << j << ")";
        }
        if (inLayer) {
          differing += product->Vx(i, j) != ref->VxN(i, j) ? 1 : 0;
        }
      }
    }
    EXPECT_GT(differing, N * nz) << "the layer changed too few of its velocities";
  }
}

// The layer's terms added cell by cell to a reference step (reference::
// updateVelocity and updateStress, which leave the new level in the N
// fields), with the coefficients of the plan and memory variables laid out as
// PmlMemory says. For each layer cell: the side layer's difference across it
// (and above the bottom layer its velocities' damping), then the bottom
// layer's difference.
class LayerReference {
public:
  LayerReference(Run &r, const PmlPlan &p, PmlMemory &m, const RelaxationPlan *soil = nullptr)
      : r(r), p(p), m(m), soil(soil), N(p.cells), nx(r.nx), nz(r.nz) {}

  // After reference::updateVelocity, before updateStress.
  void velocities() {
    for (int j = 1; j <= nz; ++j) {
      const float a = dt / r.ro(1, j), ax = a / r.dx, az = a / r.dz;
      for (int i = 2; i <= (j == 1 ? nx - 1 : nx); ++i) {
        float &f = r.VxN(i, j);
        if (side(i)) {
          f = f + ax * advance(m.VxX, sideIndex(i, j), p.xHalf, k(i), r.Sx(i, j) - r.Sx(i - 1, j));
          if (damped(j)) {
            f = f * p.xHalfDamping[k(i)];
          }
        }
        if (bottom(j)) {
          f = f + az * advance(m.VxZ, bottomIndex(i, j), p.zWhole, row(j),
                               r.Sxz(i, j) - r.Sxz(i, j - 1));
        }
      }
    }
    for (int j = 1; j <= nz - 1; ++j) {
      const float a = dt / r.ro(1, j), ax = a / r.dx, az = a / r.dz;
      for (int i = 1; i <= nx - 1; ++i) {
        float &f = r.VzN(i, j);
        if (side(i)) {
          f = f +
              ax * advance(m.VzX, sideIndex(i, j), p.xWhole, k(i), r.Sxz(i + 1, j) - r.Sxz(i, j));
          if (damped(j)) {
            f = f * p.xWholeDamping[k(i)];
          }
        }
        if (bottom(j)) {
          f = f +
              az * advance(m.VzZ, bottomIndex(i, j), p.zHalf, row(j), r.Sz(i, j + 1) - r.Sz(i, j));
        }
      }
    }
  }

  // After reference::updateStress. In a damped soil the stretch terms take
  // the unrelaxed moduli, as its elastic increments do.
  void stresses() { stresses(r.SxN, r.SzN, r.SxzN); }
  // The same terms added to the given fields: the damped soil's takes them
  // apart, into fields of zeros, and adds them to its elastic increments.
  void stresses(Field &SxN, Field &SzN, Field &SxzN) {
    for (int j = 1; j <= nz; ++j) {
      const float u = unrelaxed(j);
      const float mu = r.mu(1, j), lambda = r.lambda(1, j);
      const float kx = (((mu * 2.0f + lambda) * dt) / r.dx) * u, lx = ((lambda * dt) / r.dz) * u;
      const float kz = (((mu * 2.0f + lambda) * dt) / r.dz) * u, lz = ((lambda * dt) / r.dx) * u;
      for (int i = 1; i <= nx - 1; ++i) {
        float &sx = SxN(i, j);
        float &sz = SzN(i, j);
        if (side(i)) {
          const float across =
              advance(m.SX, sideIndex(i, j), p.xWhole, k(i), r.VxN(i + 1, j) - r.VxN(i, j));
          if (j == 1) {
            // The free surface: Sx by its own formula, Sz stays zero.
            const float m1 = mu * 2.0f + lambda;
            sx = sx + ((((dt * m1) / r.dx) * u) * across -
                       (((dt * lambda) / r.dz) * u) * ((lambda * across) / m1));
            continue;
          }
          sx = sx + kx * across;
          sz = sz + lz * across;
        }
        if (bottom(j)) {
          const float down =
              advance(m.SZ, bottomIndex(i, j), p.zWhole, row(j), r.VzN(i, j) - r.VzN(i, j - 1));
          sx = sx + lx * down;
          sz = sz + kz * down;
        }
      }
    }
    for (int j = 1; j <= nz - 1; ++j) {
      const float u = unrelaxed(j);
      const float ks = ((r.mu(1, j) * dt) / r.dz) * u, ls = ((r.mu(1, j) * dt) / r.dx) * u;
      for (int i = 2; i <= nx; ++i) {
        float &f = SxzN(i, j);
        if (side(i)) {
          f = f +
              ls * advance(m.SxzX, sideIndex(i, j), p.xHalf, k(i), r.VzN(i, j) - r.VzN(i - 1, j));
        }
        if (bottom(j)) {
          f = f + ks * advance(m.SxzZ, bottomIndex(i, j), p.zHalf, row(j),
                               r.VxN(i, j + 1) - r.VxN(i, j));
        }
      }
    }
  }

private:
  float unrelaxed(int j) const { return soil != nullptr ? soil->unrelaxed[j] : 1.0f; }
  // psi := b * psi + a * d, returned.
  static float advance(std::vector<float> &psi, std::size_t at, const PmlCoefficients &c,
                       std::size_t k, float d) {
    psi[at] = c.b[k] * psi[at] + c.a[k] * d;
    return psi[at];
  }
  bool side(int i) const { return i <= N || i > nx - N; }
  bool bottom(int j) const { return j > nz - N; }
  bool damped(int j) const { return j <= nz - N; }
  std::size_t k(int i) const {
    return static_cast<std::size_t>(i <= N ? i - 1 : i - 1 - (nx - 2 * N));
  }
  std::size_t row(int j) const { return static_cast<std::size_t>(j - (nz - N + 1)); }
  std::size_t sideIndex(int i, int j) const {
    return static_cast<std::size_t>((j - 1) * 2 * N) + k(i);
  }
  std::size_t bottomIndex(int i, int j) const {
    return row(j) * static_cast<std::size_t>(nx) + static_cast<std::size_t>(i - 1);
  }

  Run &r;
  const PmlPlan &p;
  PmlMemory &m;
  const RelaxationPlan *soil;
  const int N, nx, nz;
};

std::vector<std::vector<float> PmlMemory::*> memoryVariables() {
  return {&PmlMemory::VxX, &PmlMemory::VzX, &PmlMemory::SX, &PmlMemory::SxzX,
          &PmlMemory::VxZ, &PmlMemory::VzZ, &PmlMemory::SZ, &PmlMemory::SxzZ};
}

TEST_F(Pml, LayerIsTheCellByCellLayerBitForBit) {
  // One step on three threads from waves and memory variables everywhere,
  // against the reference step with the layer's terms added cell by cell:
  // every element of the fields and of the memory variables the same bits.
  // The widths take each way the sweep forms a run of layer cells: fewer
  // than a vector of lanes (1, 5), the default width (10), and runs of one
  // and of more than two vectors (17).
  for (int cells : {1, 5, 10, 17}) {
    SCOPED_TRACE(cells);
    auto [product, ref, plan] = unloadedPair(cells);
    std::uint32_t state = 777u;
    for (auto v : memoryVariables()) {
      for (float &psi : product->pml.*v) {
        state = state * 1664525u + 1013904223u;
        psi = (static_cast<float>(state >> 8) / 8388608.0f - 1.0f) * 1.0e-3f;
      }
    }
    PmlMemory memory = product->pml;
    // What a step does not write keeps its value, as in the product's fields.
    for (auto [from, to] : {std::pair{&Run::Vx, &Run::VxN},
                            {&Run::Vz, &Run::VzN},
                            {&Run::Sx, &Run::SxN},
                            {&Run::Sz, &Run::SzN},
                            {&Run::Sxz, &Run::SxzN}}) {
      std::memcpy(((*ref).*to).data(), ((*ref).*from).data(),
                  static_cast<std::size_t>(((*ref).*from).size()) * sizeof(float));
    }
    const int nt = 40000;
    advanceSteps(*product, plan, nt, nt, 3);
    LayerReference layer(*ref, plan.pml, memory);
    reference::updateVelocity(*ref);
    layer.velocities();
    reference::updateStress(*ref);
    layer.stresses();

    EXPECT_TRUE(sameFieldBits(product->Vx, ref->VxN));
    EXPECT_TRUE(sameFieldBits(product->Vz, ref->VzN));
    EXPECT_TRUE(sameFieldBits(product->Sx, ref->SxN));
    EXPECT_TRUE(sameFieldBits(product->Sz, ref->SzN));
    EXPECT_TRUE(sameFieldBits(product->Sxz, ref->SxzN));
    for (auto v : memoryVariables()) {
      EXPECT_TRUE(product->pml.*v == memory.*v);
    }
  }
}

// One loaded step of the reference with the layer's terms added cell by cell,
// from the load to the history row and the exchange of time levels, as
// reference::advanceStep does with the damping bands.
void referenceLayerStep(Run &r, LayerReference &layer, int nt) {
  r.nt = nt;
  reference::placeLoad(r, nt);
  const float dS = reference::settlementIncrement(r, r.SzN(r.nD, 41));
  reference::updateVelocity(r);
  layer.velocities();
  reference::updateRigidFooting(r);
  if (usesSoilDamping(r)) {
    reference::StretchFields d;
    for (Field *f : {&d.Sx, &d.Sz, &d.Sxz}) {
      createField(*f, r.nx, r.nz);
    }
    layer.stresses(d.Sx, d.Sz, d.Sxz);
    reference::updateStressDamped(r, prepareRelaxation(r), &d);
  } else {
    reference::updateStress(r);
    layer.stresses();
  }
  if (nt == 1) {
    r.Hist.clear();
  } else {
    r.Hist.store(nt, {static_cast<float>(nt), 0.0f - r.SzD(r.nD, 1), r.VxN(r.nD, 1), r.VzN(r.nD, 1),
                      0.0f - r.SzN(r.nD, 41), dS});
  }
  reference::exchangeTimeLevels(r);
}

// The threads' bits against the reference with the layer cell by cell, with
// the given footing on the strip.
void expectSameBitsOnAnyNumberOfThreads(Footing footing, float mass, int cells = 10,
                                        Motion motion = Motion::Vertical, float xi = 0.0f) {
  // A loaded run from waves everywhere (row 1 of Sz clear, as between two
  // steps), through the start of the oscillating load, against the reference
  // with the layer cell by cell: every field, the history and every memory
  // variable the same bits on 1 to 7 threads, whatever the bands and however
  // many steps a band advances between two looks at its neighbours. The rows
  // recomputed around a band cross the layer's inner side and its rows, and
  // each must advance a copy of their memory variables, not the owner's.
  auto start = makeTwoStrata(cells, 2.0e5f, footing, mass, motion, xi);
  fillWaves(*start);
  std::memset(start->Sz.row(1), 0, sizeof(float) * static_cast<std::size_t>(start->nx));
  auto reference = makeTwoStrata(cells, 2.0e5f, footing, mass, motion, xi);
  // What a step does not write keeps its value, as in the product's fields.
  for (auto [from, to] : {std::pair{&Run::Vx, &Run::VxN},
                          {&Run::Vz, &Run::VzN},
                          {&Run::Sx, &Run::SxN},
                          {&Run::Sz, &Run::SzN},
                          {&Run::Sxz, &Run::SxzN}}) {
    for (auto f : {from, to}) {
      std::memcpy(((*reference).*f).data(), ((*start).*from).data(),
                  static_cast<std::size_t>(((*start).*from).size()) * sizeof(float));
    }
  }
  const SolverPlan plan1 = prepareSolver(*reference, 1);
  createPmlMemory(*reference, *reference, plan1.pml);
  LayerReference layer(*reference, plan1.pml, reference->pml,
                       xi > 0.0f ? &plan1.relaxation : nullptr);
  for (int nt = 1; nt <= 150; ++nt) {
    referenceLayerStep(*reference, layer, nt);
  }
  for (int nt = 30001; nt <= 30150; ++nt) {
    referenceLayerStep(*reference, layer, nt);
  }
  const int nz = reference->nz, N = plan1.pml.cells;
  for (int threads = 1; threads <= 7; ++threads) {
    struct Split {
      const char *name;
      SolverPlan plan;
      int rebalance = 0;
      std::vector<int> teamSizes = {};
    };
    // Bands balanced by cost; several to a thread; bands of one row each;
    // uneven bands with edges at row 1, row 41, the layer's first row and
    // inside the layer; split anew by speed every few steps; and a team
    // giving up threads and taking them back.
    std::vector<int> uneven = {1, 3, 20, 40, 41, nz - N, nz - N + 1, nz - 2, nz};
    std::sort(uneven.begin(), uneven.end());
    uneven.erase(std::unique(uneven.begin(), uneven.end()), uneven.end());
    std::vector<int> rows(static_cast<std::size_t>(nz));
    for (int j = 1; j <= nz; ++j) {
      rows[static_cast<std::size_t>(j - 1)] = j;
    }
    const Split splits[] = {
        {"balanced", prepareSolver(*reference, threads)},
        {"several to a thread", prepareSolver(*reference, 3 * threads)},
        {"of one row", planWithBands(*reference, rows)},
        {"uneven", planWithBands(*reference, uneven)},
        {"split anew every 7 steps", prepareSolver(*reference, 3 * threads), 7},
        {"uneven, split anew every 16 steps", planWithBands(*reference, uneven), 16},
        {"team shrinking and growing every 9 steps",
         prepareSolver(*reference, threads),
         9,
         {threads, 1, std::max(1, threads - 1), threads, std::max(1, threads / 2)}},
    };
    for (const Split &split : splits) {
      for (int block : {1, 2, 3, 5}) {
        SolverPlan plan = split.plan;
        plan.blockSteps = block;
        plan.rebalanceSteps = split.rebalance;
        plan.teamSizes = split.teamSizes;
        auto run = makeTwoStrata(cells, 2.0e5f, footing, mass, motion, xi);
        for (auto f : {&Run::Vx, &Run::Vz, &Run::Sx, &Run::Sz, &Run::Sxz}) {
          std::memcpy(((*run).*f).data(), ((*start).*f).data(),
                      static_cast<std::size_t>(((*start).*f).size()) * sizeof(float));
        }
        createPmlMemory(*run, *run, plan.pml);
        advanceSteps(*run, plan, 1, 150, threads);
        advanceSteps(*run, plan, 30001, 30150, threads);
        const std::string where = std::string(footing == Footing::Rigid ? "rigid, " : "") +
                                  (motion == Motion::Horizontal ? "sliding, "
                                   : motion == Motion::Rocking  ? "rocking, "
                                                                : "") +
                                  std::to_string(cells) + " cells, " + std::to_string(threads) +
                                  " threads, bands " + split.name + ", blocks of " +
                                  std::to_string(block);
        for (auto f : {&Run::Vx, &Run::Vz, &Run::Sx, &Run::Sz, &Run::Sxz}) {
          EXPECT_TRUE(sameFieldBits((*run).*f, (*reference).*f)) << where;
        }
        EXPECT_TRUE(sameFieldBits(run->Hist.rows, reference->Hist.rows)) << where;
        for (auto m : memoryVariables()) {
          EXPECT_TRUE(run->pml.*m == reference->pml.*m) << where;
        }
        if (xi > 0.0f) {
          EXPECT_TRUE(sameFieldBits(run->soilMemory, reference->soilMemory)) << where;
        }
      }
    }
  }
  EXPECT_NE(reference->pml.VzZ[static_cast<std::size_t>(reference->nD)], 0.0f);
  if (xi > 0.0f) {
    EXPECT_NE(memoryRow(reference->soilMemory, reference->nz - 2)[reference->nD], 0.0f)
        << "the memory variables in the bottom layer never moved";
  }
}

TEST_F(Pml, SameBitsOnAnyNumberOfThreads) {
  expectSameBitsOnAnyNumberOfThreads(Footing::Flexible, 0.0f);
}

// The rigid footing's velocity is row 1's Vz on the strip, so it goes
// wherever the row goes; a block heavier than the soil column under it.
TEST_F(Pml, RigidFootingSameBitsOnAnyNumberOfThreads) {
  expectSameBitsOnAnyNumberOfThreads(Footing::Rigid, 3000.0f);
}

// The block that slides keeps its velocity in row 1's Vx on the strip, the
// one that rocks its rate of turning in Sx(nx, 1) of row 1: both go wherever
// the row goes. Massless, and a block heavier than the soil under it.
TEST_F(Pml, SlidingAndRockingFootingSameBitsOnAnyNumberOfThreads) {
  for (Motion motion : {Motion::Horizontal, Motion::Rocking}) {
    expectSameBitsOnAnyNumberOfThreads(Footing::Rigid, 0.0f, 10, motion);
    expectSameBitsOnAnyNumberOfThreads(Footing::Rigid, 3000.0f, 10, motion);
  }
}

// The layer --boundary=pml chooses for a strip of 20 columns is 20 cells
// wide, a width compiled with the width read at run time, and its profiles
// and frequency shift on two strata follow the soft one (solver/pml.cpp).
TEST_F(Pml, ChosenWidthSameBitsOnAnyNumberOfThreads) {
  expectSameBitsOnAnyNumberOfThreads(Footing::Flexible, 0.0f, 20);
  expectSameBitsOnAnyNumberOfThreads(Footing::Rigid, 3000.0f, 20);
}

// The damped soil's stresses and memory variables in and beside the layer.
TEST_F(Pml, DampedSoilSameBitsOnAnyNumberOfThreads) {
  expectSameBitsOnAnyNumberOfThreads(Footing::Flexible, 0.0f, 10, Motion::Vertical, 0.05f);
}

TEST_F(Pml, DampedSoilUnderRigidFootingSameBitsOnAnyNumberOfThreads) {
  expectSameBitsOnAnyNumberOfThreads(Footing::Rigid, 3000.0f, 10, Motion::Vertical, 0.2f);
}

TEST_F(Pml, DeadLoadAloneDoesNotDependOnTheFrequency) {
  // With Qe = 0 the load never reads fr; neither may the layer. Through the
  // dead-load ramp and past its end, fr = 1 and fr = 100 give the same bits.
  std::unique_ptr<zapata::Run> runs[2];
  for (int k = 0; k < 2; ++k) {
    runs[k] = makeTwoStrata(10);
    zapata::Run &run = *runs[k];
    run.Q0 = 50000.0f;
    run.fr = k == 0 ? 1.0f : 100.0f;
    const SolverPlan plan = prepareSolver(run, 2);
    createPmlMemory(run, run, plan.pml);
    advanceSteps(run, plan, 1, 2000, 2);
    advanceSteps(run, plan, 29901, 30300, 2);
  }
  for (auto f : {&zapata::Run::Vx, &zapata::Run::Vz, &zapata::Run::Sx, &zapata::Run::Sz,
                 &zapata::Run::Sxz}) {
    EXPECT_TRUE(sameFieldBits((*runs[0]).*f, (*runs[1]).*f));
  }
  EXPECT_TRUE(sameFieldBits(runs[0]->Hist.rows, runs[1]->Hist.rows));
  for (auto m : memoryVariables()) {
    EXPECT_TRUE(runs[0]->pml.*m == runs[1]->pml.*m);
  }
  EXPECT_NE(runs[0]->pml.VzZ[static_cast<std::size_t>(runs[0]->nD)], 0.0f);
}

TEST_F(Pml, PulseComesBackBelowFivePercentInAmplitude) {
  // Energy ratio 2.5e-3, an amplitude of 5 %, at normal and 45 degree
  // incidence on the bottom and on a side: half the tolerance the harmonic
  // response under the strip is held to, for a wave that comes back to the
  // strip from at least twice the 9 m to the layer and has spread on the way.
  // The bottom layer sends back 0.1 to 0.4 %; the side layers, which damp
  // their velocities too, 2.7 to 3.0 %. The damping bands, measured the same
  // way, send back a fifth of the energy or more.
  for (Edge edge : {Edge::Bottom, Edge::Right}) {
    for (bool oblique : {false, true}) {
      SCOPED_TRACE(std::string(edge == Edge::Bottom ? "bottom" : "side") +
                   (oblique ? ", 45 degrees" : ", normal incidence"));
      const ReflectionFigure layer =
          measureReflection(Boundary::Pml, pmlCellsDefault, oblique, edge);
      EXPECT_GT(layer.sent, 0.0);
      EXPECT_LT(layer.ratio(), 2.5e-3);
    }
  }
  EXPECT_GT(measureReflection(Boundary::Damping, 0, false).ratio(), 0.1);
}

TEST_F(Pml, GuidedWaveComesBackBelowSevenPercentInAmplitude) {
  // The waves a soft stratum guides along its top, measured at the right side
  // (tests/pulse_reflection.h): the layer chosen for that grid, as thick as
  // the strip is wide (30 cells), sends back 0.37 % of their energy, 6 % in
  // amplitude; one of 10 cells 1.4 %, one of 10 cells with the profile and
  // frequency shift of the stiff stratum (the layer before) 3.4 %.
  const int chosen = chosenPmlCells(15, 301, 211);
  EXPECT_EQ(chosen, 30);
  const ReflectionFigure layer = measureGuidedReflection(chosen);
  EXPECT_GT(layer.sent, 0.0);
  EXPECT_LT(layer.ratio(), 5.0e-3);
  EXPECT_GT(measureGuidedReflection(10).ratio(), 1.0e-2);
}

TEST_F(Pml, ChosenWidthFollowsTheStripAndFitsTheGrid) {
  EXPECT_EQ(chosenPmlCells(10, 201, 141), 20);        // B = 2 on dx = 0.1
  EXPECT_EQ(chosenPmlCells(1, 26, 41), 10);           // the smallest grid
  EXPECT_EQ(chosenPmlCells(5, 101, 57), 10);          // never below 10
  EXPECT_EQ(chosenPmlCells(40, 201, 30), 28);         // nz - 2 rows at most
  EXPECT_EQ(chosenPmlCells(40, 60, 400), 29);         // (nx - 2) / 2 columns at most
  EXPECT_EQ(chosenPmlCells(40, 20, 30), 10);          // too small: set-up refuses 10
  EXPECT_EQ(chosenPmlCells(INT32_MIN, 201, 141), 10); // B / dx of NaN
  EXPECT_EQ(chosenPmlCells(INT32_MAX, 201, 141), 99);
}

TEST_F(Pml, SoftStratumOnStiffStaysBounded) {
  // 2 m of soft soil (Vp 193 m/s) on ten times its impedance, loaded at
  // 16.9 Hz, below the stratum's resonance: the waves it guides once grew in
  // the side layers, by ten times every 25000 steps from step 100000 or so;
  // with the side layers' damping at 0.02 of their profile (too little) they
  // still doubled every 50000 steps or so, which this run is long enough to
  // show. The steady amplitude at the surface must stay that of the first
  // periods.
  auto run = std::make_unique<zapata::Run>();
  run->B = 2.0f;
  run->H_1 = 2.0f;
  run->dx = run->dz = 0.2f;
  run->ro_1 = 1800.0f;
  run->E_1 = 5.0e7f;
  run->v_1 = 0.3f;
  run->ro_2 = 2000.0f;
  run->E_2 = 5.0e9f;
  run->v_2 = 0.25f;
  run->Qe = 1000.0f;
  run->fr = 16.92f;
  run->boundary = Boundary::Pml;
  run->ntTotal = 300001;
  computeDerivedConstants(*run);
  setUpModel(*run);
  // The peaks are taken over every step's row.
  createHistory(run->Hist, run->ntTotal, 1);
  const SolverPlan plan = prepareSolver(*run, 2);
  createPmlMemory(*run, *run, plan.pml);
  advanceSteps(*run, plan, 1, 300000, 2);
  auto peak = [&](int first, int last) {
    float p = 0.0f;
    for (int n = first; n <= last; ++n) {
      p = std::max(p, std::fabs(run->Hist(n, 4)));
    }
    return p;
  };
  const float early = peak(70000, 100000);
  EXPECT_GT(early, 0.0f);
  EXPECT_LT(peak(270000, 300000), 1.5f * early);
}

TEST_F(Pml, LayerFitsOnlyWithInteriorLeft) {
  EXPECT_TRUE(pmlFits(26, 41, 12));
  EXPECT_FALSE(pmlFits(26, 41, 13)); // two side layers of 13 leave no column
  EXPECT_TRUE(pmlFits(201, 41, 39));
  EXPECT_FALSE(pmlFits(201, 41, 40));
  EXPECT_FALSE(pmlFits(201, 141, 0));
}

} // namespace
} // namespace zapata::testing_support
