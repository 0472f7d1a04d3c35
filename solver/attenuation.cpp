#include "solver/attenuation.h"

#include <algorithm>
#include <cmath>

namespace zapata {

namespace {

constexpr double twoPi = 6.283185307179586;
// Frequencies of the least-squares fit across the band, evenly spread in the
// logarithm.
constexpr int fitPoints = 96;
// How far the relaxation frequencies reach beyond the band's ends, as
// factors: the fit takes the one that keeps the damping ratio nearest to XI
// over the band (for bands of 10 to 300 the best lay from 0.7 to 1.5).
constexpr double reaches[] = {0.7, 0.85, 1.0, 1.2, 1.5};

using Weights = std::array<double, relaxationMechanisms>;
using Omegas = std::array<double, relaxationMechanisms>;

// Re M / M_U and Im M / M_U at w.
double realPart(const Omegas &omega, const Weights &Y, double w) {
  double re = 1.0;
  for (int l = 0; l < relaxationMechanisms; ++l) {
    re -= Y[l] * omega[l] * omega[l] / (omega[l] * omega[l] + w * w);
  }
  return re;
}
double imaginaryPart(const Omegas &omega, const Weights &Y, double w) {
  double im = 0.0;
  for (int l = 0; l < relaxationMechanisms; ++l) {
    im += Y[l] * omega[l] * w / (omega[l] * omega[l] + w * w);
  }
  return im;
}

double fitFrequency(double wLow, double wHigh, int k) {
  return wLow * std::pow(wHigh / wLow, static_cast<double>(k) / (fitPoints - 1));
}

// Solves the normal equations A Y = r of the weighted least squares for the
// mechanisms `active` alone, the others' weights 0; false when singular.
bool solve(std::array<Weights, relaxationMechanisms> A, Weights r,
           const std::array<bool, relaxationMechanisms> &active, Weights &Y) {
  constexpr int n = relaxationMechanisms;
  for (int p = 0; p < n; ++p) {
    if (!active[p]) {
      for (int q = 0; q < n; ++q) {
        A[p][q] = A[q][p] = 0.0;
      }
      A[p][p] = 1.0;
      r[p] = 0.0;
    }
  }
  for (int p = 0; p < n; ++p) {
    int pivot = p;
    for (int q = p + 1; q < n; ++q) {
      if (std::fabs(A[q][p]) > std::fabs(A[pivot][p])) {
        pivot = q;
      }
    }
    std::swap(A[p], A[pivot]);
    std::swap(r[p], r[pivot]);
    if (!(std::fabs(A[p][p]) > 0.0)) {
      return false;
    }
    for (int q = p + 1; q < n; ++q) {
      const double f = A[q][p] / A[p][p];
      for (int k = p; k < n; ++k) {
        A[q][k] -= f * A[p][k];
      }
      r[q] -= f * r[p];
    }
  }
  for (int p = n - 1; p >= 0; --p) {
    double s = r[p];
    for (int k = p + 1; k < n; ++k) {
      s -= A[p][k] * Y[k];
    }
    Y[p] = s / A[p][p];
  }
  return true;
}

// The weights that make Im M - 2 xi Re M smallest over the band, each point
// weighted by 1 / Re M of the fit before; a mechanism whose weight would be
// negative (a narrow band, a large xi) is left out. Also the largest relative
// error of the damping ratio over the band. False when no fit exists.
bool fitWeights(const Omegas &omega, double wLow, double wHigh, double xi, Weights &Y,
                double &worst) {
  Y = {};
  Weights fitted{};
  for (int round = 0; round < 5; ++round) {
    std::array<Weights, relaxationMechanisms> A{};
    Weights r{};
    for (int k = 0; k < fitPoints; ++k) {
      const double w = fitFrequency(wLow, wHigh, k);
      const double weight = 1.0 / realPart(omega, fitted, w);
      Weights row{};
      for (int l = 0; l < relaxationMechanisms; ++l) {
        row[l] = weight * omega[l] * (w + 2.0 * xi * omega[l]) / (omega[l] * omega[l] + w * w);
      }
      for (int p = 0; p < relaxationMechanisms; ++p) {
        for (int q = 0; q < relaxationMechanisms; ++q) {
          A[p][q] += row[p] * row[q];
        }
        r[p] += row[p] * weight * 2.0 * xi;
      }
    }
    std::array<bool, relaxationMechanisms> active{};
    active.fill(true);
    for (int tries = 0;; ++tries) {
      if (tries == relaxationMechanisms || !solve(A, r, active, fitted)) {
        return false;
      }
      bool negative = false;
      for (int l = 0; l < relaxationMechanisms; ++l) {
        if (active[l] && fitted[l] < 0.0) {
          active[l] = false;
          negative = true;
        }
      }
      if (!negative) {
        break;
      }
    }
    if (!(realPart(omega, fitted, 0.0) > 0.0)) {
      return false;
    }
  }
  Y = fitted;
  worst = 0.0;
  for (int k = 0; k < fitPoints; ++k) {
    const double w = fitFrequency(wLow, wHigh, k);
    const double ratio = imaginaryPart(omega, Y, w) / (2.0 * realPart(omega, Y, w));
    worst = std::max(worst, std::fabs(ratio / xi - 1.0));
  }
  return true;
}

} // namespace

double dampingRatioAt(const RelaxationFit &fit, int stratum, double w) {
  const Weights &Y = fit.Y[static_cast<std::size_t>(stratum)];
  return imaginaryPart(fit.omega, Y, w) / (2.0 * realPart(fit.omega, Y, w));
}

double modulusRatioAt(const RelaxationFit &fit, int stratum, double w) {
  const auto s = static_cast<std::size_t>(stratum);
  return fit.unrelaxed[s] * realPart(fit.omega, fit.Y[s], w);
}

RelaxationFit fitRelaxation(const Answers &answers, const Grid &grid, const Settings &settings,
                            const Fields &fields) {
  double Vs = INFINITY;
  for (int j = 1; j <= grid.nz; ++j) {
    Vs = std::min(Vs, std::sqrt(static_cast<double>(fields.mu(1, j)) / fields.ro(1, j)));
  }
  return fitRelaxation(answers, grid, settings, Vs);
}

RelaxationFit fitRelaxation(const Answers &answers, const Grid &grid, const Settings &settings,
                            double Vs) {
  RelaxationFit fit;
  fit.xi = {static_cast<double>(settings.xi_1), static_cast<double>(settings.xi_2)};
  const double width =
      static_cast<double>(grid.nx - 1) * std::fabs(static_cast<double>(answers.dx));
  const double spacing = std::max(std::fabs(static_cast<double>(answers.dx)),
                                  std::fabs(static_cast<double>(answers.dz)));
  fit.fLow = Vs / width;
  fit.fHigh = Vs / (cellsPerWavelength * spacing);
  const double wLow = twoPi * fit.fLow, wHigh = twoPi * fit.fHigh;
  if (!(wLow > 0.0 && wHigh > wLow && std::isfinite(wHigh))) {
    return fit; // no band: no damping
  }
  double best = INFINITY;
  for (double reach : reaches) {
    Omegas omega{};
    for (int l = 0; l < relaxationMechanisms; ++l) {
      const double from = wLow / reach, to = wHigh * reach;
      omega[l] = from * std::pow(to / from, static_cast<double>(l) / (relaxationMechanisms - 1));
    }
    std::array<Weights, 2> Y{};
    std::array<double, 2> worst{};
    bool fits = true;
    for (int s = 0; s < 2; ++s) {
      if (fit.xi[s] > 0.0) {
        fits = fits && fitWeights(omega, wLow, wHigh, fit.xi[s], Y[s], worst[s]);
      }
    }
    const double error = std::max(worst[0], worst[1]);
    if (fits && error < best) {
      best = error;
      fit.omega = omega;
      fit.Y = Y;
      fit.worst = worst;
    }
  }
  const double wr = answers.fr > 0.0f && std::isfinite(answers.fr) ? twoPi * answers.fr : 0.0;
  for (int s = 0; s < 2; ++s) {
    fit.unrelaxed[s] = 1.0 / realPart(fit.omega, fit.Y[s], wr);
  }
  return fit;
}

RelaxationPlan prepareRelaxation(const Answers &answers, const Grid &grid, const Settings &settings,
                                 const Fields &fields) {
  RelaxationPlan plan;
  plan.on = usesSoilDamping(settings);
  if (!plan.on) {
    return plan;
  }
  const RelaxationFit fit = fitRelaxation(answers, grid, settings, fields);
  const auto rows = static_cast<std::size_t>(grid.nz + 1);
  plan.e0.assign(rows, 1.0f);
  plan.unrelaxed.assign(rows, 1.0f);
  for (int l = 0; l < relaxationMechanisms; ++l) {
    plan.a[l].assign(rows, 0.0f);
    plan.b[l].assign(rows, 0.0f);
    plan.c[l].assign(rows, 0.0f);
  }
  const double step = static_cast<double>(dt);
  const float boundary = stratumBoundary(answers.H_1, answers.dz);
  for (int j = 1; j <= grid.nz; ++j) {
    const int s = inStratum1(j, boundary) ? 0 : 1;
    double e0 = 1.0;
    for (int l = 0; l < relaxationMechanisms; ++l) {
      const double Y = fit.Y[s][l];
      if (!(Y > 0.0)) {
        continue;
      }
      const double b = std::exp(-fit.omega[l] * step);
      const double c = -std::expm1(-fit.omega[l] * step) / (fit.omega[l] * step);
      plan.a[l][j] = static_cast<float>(-std::expm1(-fit.omega[l] * step) * Y);
      plan.b[l][j] = static_cast<float>(b);
      plan.c[l][j] = static_cast<float>(c);
      e0 -= Y * (1.0 - c);
    }
    plan.e0[j] = static_cast<float>(e0);
    plan.unrelaxed[j] = static_cast<float>(fit.unrelaxed[s]);
  }
  return plan;
}

void createSoilMemory(const Grid &grid, Fields &fields) {
  createField(fields.soilMemory, grid.nx, static_cast<std::int64_t>(grid.nz) * memoryPerCell);
}

} // namespace zapata
