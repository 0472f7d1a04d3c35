#include "solver/plan.h"

#include "solver/bands.h"

#include <algorithm>
#include <cmath>

namespace zapata {

std::array<float, dampingWidth> dampingFactors() {
  // Read at run time, so that the compiler cannot fold the exponentials into
  // constants rounded differently from the platform's expf.
  static volatile float decay = 0.007397101f;
  const float c = decay;
  std::array<float, dampingWidth> G{};
  for (int m = 0; m < dampingWidth; ++m) {
    G[m] = std::exp(-(c * static_cast<float>(m * m)));
  }
  return G;
}

SolverPlan prepareSolver(const Answers &answers, const Grid &grid, const Settings &settings,
                         const Fields &fields, int bands) {
  SolverPlan plan;
  const int nz = grid.nz;
  const auto rows = static_cast<std::size_t>(nz + 1);
  plan.ax.assign(rows, 0.0f);
  plan.az.assign(rows, 0.0f);
  plan.kx.assign(rows, 0.0f);
  plan.lx.assign(rows, 0.0f);
  plan.kz.assign(rows, 0.0f);
  plan.lz.assign(rows, 0.0f);
  plan.ks.assign(rows, 0.0f);
  plan.ls.assign(rows, 0.0f);
  // The material of a row is the same in every column (set-up), so column 1
  // speaks for the row.
  for (int j = 1; j <= nz; ++j) {
    const float ro = fields.ro(1, j);
    const float mu = fields.mu(1, j);
    const float lambda = fields.lambda(1, j);
    const float a = dt / ro;
    plan.ax[j] = a / answers.dx;
    plan.az[j] = a / answers.dz;
    plan.kx[j] = ((mu * 2.0f + lambda) * dt) / answers.dx;
    plan.lx[j] = (lambda * dt) / answers.dz;
    plan.kz[j] = ((mu * 2.0f + lambda) * dt) / answers.dz;
    plan.lz[j] = (lambda * dt) / answers.dx;
    plan.ks[j] = (mu * dt) / answers.dz;
    plan.ls[j] = (mu * dt) / answers.dx;
  }
  plan.lambda1 = fields.lambda(1, 1);
  plan.m1 = fields.mu(1, 1) * 2.0f + plan.lambda1;
  plan.k1 = (dt * plan.m1) / answers.dx;
  plan.l1 = (dt * plan.lambda1) / answers.dz;
  plan.G = dampingFactors();
  plan.rigid = prepareRigidFooting(answers, grid, settings, fields);
  if (usesPml(settings)) {
    plan.pml = preparePml(answers, grid, settings, fields);
  }
  if (usesSoilDamping(settings)) {
    // The elastic increments of a damped soil are those of its unrelaxed
    // moduli, every modulus of a row scaled alike.
    plan.relaxation = prepareRelaxation(answers, grid, settings, fields);
    for (int j = 1; j <= nz; ++j) {
      const float u = plan.relaxation.unrelaxed[j];
      for (std::vector<float> *k : {&plan.kx, &plan.lx, &plan.kz, &plan.lz, &plan.ks, &plan.ls}) {
        (*k)[j] = (*k)[j] * u;
      }
    }
    const float u = plan.relaxation.unrelaxed[1];
    plan.k1 = plan.k1 * u;
    plan.l1 = plan.l1 * u;
  }

  splitRowsByShare(plan, nz,
                   std::vector<double>(static_cast<std::size_t>(std::clamp(bands, 1, nz)), 1.0),
                   plan.bandFirst, plan.bandLast);
  // Blocks of up to four steps between two looks at the neighbours, where the
  // rows recomputed around each band (one fewer on each side in every step of
  // a block) stay a small share of its own.
  int fewestRows = nz;
  for (std::size_t b = 0; b < plan.bandFirst.size(); ++b) {
    fewestRows = std::min(fewestRows, plan.bandLast[b] - plan.bandFirst[b] + 1);
  }
  plan.blockSteps = std::clamp(fewestRows / 4, 1, 4);
  // Cores run at different speeds, and on a shared machine at changing ones:
  // a split by the speeds measured over the last thousand steps or so keeps
  // the bands finishing together.
  plan.rebalanceSteps = 1024;
  return plan;
}

} // namespace zapata
