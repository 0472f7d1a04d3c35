// How far a dead-load run is from its static state when the load is full:
// the total settlement (the elastic strain summed down the centre column) and
// the displacement of the surface under the strip, Vz(nD, 1) summed over the
// steps, at step 60000 (0.6 s, where an oscillating load reaches its full
// amplitude) and at step 100001 (the end of a run), with the damping bands
// and with the absorbing layer, for a soft and a stiff soil and three
// frequencies, which a dead load does not use. One line per case (not a
// timing).

#include "driver/setup.h"
#include "model/fpenv.h"
#include "model/run.h"
#include "solver/kernels.h"
#include "solver/postrun.h"
#include "solver/timeloop.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

using namespace zapata;

// The total settlement of the state the fields hold after step nt.
float settlementNow(Run &run, int nt) {
  copyToNewLevel(run);
  const int total = run.ntTotal;
  run.ntTotal = nt;
  // The reductions compute only: their console records are the driver's.
  runPostRunReductions(run);
  run.ntTotal = total;
  return run.AsentTotal;
}

} // namespace

int main() {
  setFloatingPointEnvironment();
  std::printf("| edges | E | fr | settlement at 0.6 s, m | at 1 s | drift | surface at 0.6 s, m | "
              "at 1 s | drift |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|\n");
  for (const Boundary boundary : {Boundary::Damping, Boundary::Pml}) {
    for (const float E : {5.0e7f, 2.0e9f}) {
      for (const float fr : {1.0f, 10.0f, 100.0f}) {
        // The typical grid (B = 2, dx = dz = 0.1, 201 x 141), one soil.
        auto run = std::make_unique<Run>();
        run->B = 2.0f, run->H_1 = 3.0f, run->dx = run->dz = 0.1f;
        run->ro_1 = run->ro_2 = 1800.0f, run->E_1 = run->E_2 = E, run->v_1 = run->v_2 = 0.3f;
        run->Qe = 0.0f, run->fr = fr, run->Q0 = 50000.0f;
        run->boundary = boundary;
        computeDerivedConstants(*run);
        setUpModel(*run);
        const int threads = 1;
        const SolverPlan plan = prepareSolver(*run, threads);
        if (boundary == Boundary::Pml) {
          createPmlMemory(*run, *run, plan.pml);
        }
        double surface = 0.0, surfaceAtFull = 0.0;
        float settlementAtFull = 0.0f;
        for (int nt = 1; nt <= run->ntTotal; ++nt) {
          advanceSteps(*run, plan, nt, nt, threads);
          surface += static_cast<double>(dt) * run->Vz(run->nD, 1);
          if (nt == 60000) {
            surfaceAtFull = surface;
            settlementAtFull = settlementNow(*run, nt);
          }
        }
        const float settlement = settlementNow(*run, run->ntTotal);
        std::printf("| %s | %.0e | %g | %.4e | %.4e | %+.2f %% | %.4e | %.4e | %+.2f %% |\n",
                    boundary == Boundary::Pml ? "pml" : "damping", static_cast<double>(E),
                    static_cast<double>(fr), static_cast<double>(settlementAtFull),
                    static_cast<double>(settlement),
                    100.0 * (settlement - settlementAtFull) / static_cast<double>(settlement),
                    -surfaceAtFull, -surface, 100.0 * (surface - surfaceAtFull) / surface);
        std::fflush(stdout);
      }
    }
  }
  return 0;
}
