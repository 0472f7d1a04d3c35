// The column settlement as the elastic vertical strain summed over the depth:
// in a run set up from its answers and stepped here, every loaded column's
// settlement against the displacement of its own surface velocity Vz(i, 1),
// whatever the state of the run.

#include "driver/setup.h"
#include "model/fpenv.h"
#include "model/run.h"
#include "solver/attenuation.h"
#include "solver/kernels.h"
#include "solver/postrun.h"
#include "solver/timeloop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace zapata {
namespace {

struct SettlementCase {
  const char *name;
  float B, dx, dz, H_1;
  float v_1, v_2;
  Boundary boundary;
};

TEST(ElasticSettlement, EachLoadedColumnIsItsOwnSurfaceDisplacement) {
  setFloatingPointEnvironment();
  // B = 1 and dx = 0.125: 81 columns, the strip (columns 36..43) clear of the
  // side bands. The stresses hold the strain of the velocities before the
  // damping, so the identity is exact only until the waves reach the bottom
  // band (3.9 m down at dz = 0.125): 1500 steps in these soft soils
  // (Vp = 193 and 139 m/s) take the P wave 2.9 m down.
  const SettlementCase cases[] = {
      {"v = 0.1, square cells", 1.0f, 0.125f, 0.125f, 10.0f, 0.1f, 0.1f, Boundary::Damping},
      {"v = 0.45, cells wider than high", 1.0f, 0.125f, 0.1f, 10.0f, 0.45f, 0.45f,
       Boundary::Damping},
      {"a stiff stratum on a soft one", 1.0f, 0.125f, 0.125f, 0.5f, 0.3f, 0.45f, Boundary::Damping},
      // The rows above the bottom layer; the layer's top row does not stay at rest.
      {"the absorbing layer", 1.0f, 0.125f, 0.125f, 0.5f, 0.3f, 0.25f, Boundary::Pml},
  };
  constexpr int steps = 1500;
  for (const SettlementCase &c : cases) {
    SCOPED_TRACE(c.name);
    auto run = std::make_unique<zapata::Run>();
    run->B = c.B, run->H_1 = c.H_1, run->dx = c.dx, run->dz = c.dz;
    run->ro_1 = 1800.0f, run->E_1 = 5.0e7f, run->v_1 = c.v_1;
    run->ro_2 = 2000.0f, run->E_2 = 2.0e7f, run->v_2 = c.v_2;
    run->Qe = 0.0f, run->fr = 10.0f, run->Q0 = 50000.0f;
    run->boundary = c.boundary;
    run->ntTotal = steps;
    computeDerivedConstants(*run);
    setUpModel(*run);
    const SolverPlan plan = prepareSolver(*run, 1);
    if (c.boundary == Boundary::Pml) {
      createPmlMemory(*run, *run, plan.pml);
    }
    const int last = c.boundary == Boundary::Pml ? run->nz - run->pmlCells : run->nz;
    // Downward displacements of Vz(i, 1) and Vz(i, last), summed in double.
    std::vector<double> top(static_cast<std::size_t>(run->nx) + 1, 0.0);
    std::vector<double> bottom(top.size(), 0.0);
    for (int nt = 1; nt <= steps; ++nt) {
      advanceSteps(*run, plan, nt, nt, 1);
      for (int i = 1; i <= run->nx; ++i) {
        top[i] += static_cast<double>(dt) * run->Vz(i, 1);
        bottom[i] += static_cast<double>(dt) * run->Vz(i, last);
      }
    }
    copyToNewLevel(*run);
    runPostRunReductions(*run);
    for (int i = run->nD - run->nB; i <= run->nD; ++i) {
      SCOPED_TRACE("column " + std::to_string(i));
      const double own = -(top[i] - bottom[i]);
      ASSERT_LT(own, 0.0);
      EXPECT_NEAR(run->AsentCol(i, 2), own, 1.0e-4 * std::fabs(own));
    }
    EXPECT_EQ(run->AsentTotal, run->AsentCol(run->nD, 2));
  }
}

// A damped soil under the dead load relaxes to moduli below the answers' (the
// moduli at fr): its surface settles by the stresses over the relaxed
// modulus, and so must the column settlement. Here (41 columns of 0.25 m,
// Vs = 462 m/s, fr = 100 Hz inside the band of 46 to 185 Hz) the relaxed
// modulus is 0.85 of the answers' for XI = 0.05 and 0.53 for XI = 0.2; the
// runs go past the dead load's ramp (30000 steps) by many times the slowest
// mechanism's relaxation time (about 500 steps), until the soil has settled.
TEST(ElasticSettlement, ADampedSoilSettlesByItsRelaxedModulus) {
  setFloatingPointEnvironment();
  constexpr int steps = 36000;
  for (const float xi : {0.05f, 0.2f}) {
    SCOPED_TRACE("XI = " + std::to_string(xi));
    auto run = std::make_unique<zapata::Run>();
    run->B = 1.0f, run->H_1 = 10.0f, run->dx = 0.25f, run->dz = 0.125f;
    run->ro_1 = 1800.0f, run->E_1 = 1.0e9f, run->v_1 = 0.3f;
    run->ro_2 = 1800.0f, run->E_2 = 1.0e9f, run->v_2 = 0.3f;
    run->Qe = 0.0f, run->fr = 100.0f, run->Q0 = 50000.0f;
    run->boundary = Boundary::Pml;
    run->xi_1 = run->xi_2 = xi;
    run->ntTotal = steps;
    computeDerivedConstants(*run);
    setUpModel(*run);
    const SolverPlan plan = prepareSolver(*run, 1);
    createPmlMemory(*run, *run, plan.pml);
    if (xi > 0.0f) {
      createSoilMemory(*run, *run);
    }
    const int last = run->nz - run->pmlCells;
    double top = 0.0, bottom = 0.0;
    for (int nt = 1; nt <= steps; ++nt) {
      advanceSteps(*run, plan, nt, nt, 1);
      top += static_cast<double>(dt) * run->Vz(run->nD, 1);
      bottom += static_cast<double>(dt) * run->Vz(run->nD, last);
    }
    copyToNewLevel(*run);
    runPostRunReductions(*run);
    const double own = -(top - bottom);
    ASSERT_LT(own, 0.0);
    EXPECT_NEAR(run->AsentTotal, own, 1.0e-3 * std::fabs(own));
  }
}

} // namespace
} // namespace zapata
