#pragma once
// A plane wave in the damped soil, measured: the damping ratio and the phase
// speed against the frequency, from the product's row kernels on a column of
// the soil a few cells wide whose side columns repeat their neighbours (a
// wave that does not change along x meets no edge), rigid at its ends.
//
// A Gaussian pulse of Vx (a shear wave) or of Vz (a pressure wave), sigma
// three cells, splits into two; the one going down passes a receiver 10 m
// below its start and others further down, up to `span`, before anything
// reflected from the ends comes back. From the spectra A1, A2 of two
// records (Vx or Vz in time) at frequency f: A2 / A1 = exp(-(alpha + i k) d),
// d the distance between the receivers, the farthest one whose record the
// fitted soil leaves above exp(-3) of the first at f (further, the single
// precision of the fields is all that is left), and the wave's loss angle delta =
// 2 atan(alpha / k), so that its damping ratio is tan(delta) / 2, as the
// hysteretic soil's (1 + 2 i XI) is, and its phase speed 2 pi f / k.
//
// The band of the relaxation mechanisms is that of the model grid `model`
// (its width nx - 1 cells of h sets the lowest frequency), not that of the
// column.

#include "driver/setup.h"
#include "model/run.h"
#include "solver/attenuation.h"
#include "solver/plan.h"
// The layer's vectors of lanes (solver/pml_rows.h) never cross a call.
#pragma GCC diagnostic ignored "-Wpsabi"
#include "solver/rows.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace zapata::testing_support {

struct PlaneWaveSoil {
  float ro, E, v, xi;
  float h;     // grid spacing, m
  int modelNx; // columns of the grid whose band the mechanisms are fitted to
  bool shear;  // a shear wave (Vx), or a pressure wave (Vz)
  double span; // distance between the receivers, m
};

struct PlaneWavePoint {
  double f;          // Hz
  double xi;         // measured damping ratio
  double speed;      // measured phase speed, m/s
  double modelXi;    // the damping ratio of the fitted soil at f
  double modelSpeed; // the phase speed of the fitted soil at f
  double span;       // distance between the receivers used, m
};

struct PlaneWaveResult {
  RelaxationFit fit;
  double elasticSpeed = 0.0; // of the answers' moduli
  std::vector<PlaneWavePoint> points;
};

// The model grid: every row of the soil, so that its band is the grid's.
inline void buildModelRun(Run &run, const PlaneWaveSoil &s, int nx, int nz, float fr) {
  run.nx = nx;
  run.nz = nz;
  run.dx = run.dz = s.h;
  run.fr = fr;
  run.xi_1 = run.xi_2 = s.xi;
  run.H_1 = 0.0f;
  for (Field *f : {&run.ro, &run.lambda, &run.mu, &run.v, &run.E}) {
    createField(*f, nx, nz);
  }
  const float lambda = (s.E * s.v) / (((1.0f - s.v) - s.v) * (s.v + 1.0f));
  const float mu = s.E / ((s.v + 1.0f) * 2.0f);
  for (int j = 1; j <= nz; ++j) {
    fillStratum(run, j, s.ro, lambda, mu, s.v, s.E);
  }
}

inline PlaneWaveResult measurePlaneWave(const PlaneWaveSoil &s, float fr,
                                        const std::vector<double> &frequencies) {
  PlaneWaveResult result;
  Run model;
  buildModelRun(model, s, s.modelNx, 45, fr);
  const SolverPlan plan = prepareSolver(model, 1);
  result.fit = fitRelaxation(model, model, model, model);
  const double Vs = std::sqrt(static_cast<double>(model.mu(1, 1)) / s.ro);
  const double Vp =
      std::sqrt((static_cast<double>(model.lambda(1, 1)) + 2.0 * model.mu(1, 1)) / s.ro);
  result.elasticSpeed = s.shear ? Vs : Vp;
  const double V = result.elasticSpeed;

  // The column: the pulse at row j0, the receivers 10 m and 10 m + span
  // below it, and as much beyond either end as the window needs.
  constexpr int nx = 16;
  const auto cells = [&](double metres) { return static_cast<int>(std::lround(metres / s.h)); };
  const int d1 = cells(10.0), d2 = cells(10.0 + s.span);
  // The receivers below the first: at spans of span / 2^m, m = 0..5.
  constexpr int receivers = 6;
  const int margin = d2 + d1;
  const int j0 = margin + 2, j1 = j0 + d1, j2 = j0 + d2, nz = j2 + margin + 2;
  // Until the wave reflected at an end reaches receiver 2, with the
  // unrelaxed speed (at most twice the elastic one here).
  const double window = (2.0 * margin * s.h) / (2.0 * V);
  const int steps = static_cast<int>(((d2 * s.h) / V + window) / dt);

  const int stride = 16;
  std::vector<float> Vx(static_cast<std::size_t>(nz + 1) * stride), Vz(Vx.size()), Sx(Vx.size()),
      Sz(Vx.size()), Sxz(Vx.size()), memory(Vx.size() * memoryPerCell);
  const auto row = [&](std::vector<float> &f, int j) { return f.data() + j * stride; };
  const auto mem = [&](int j, int k) {
    return memory.data() + (static_cast<std::size_t>(j) * memoryPerCell + k) * stride;
  };
  for (int j = 1; j <= nz; ++j) {
    const double u = (j - j0) / 3.0;
    const float g = static_cast<float>(1.0e-3 * std::exp(-0.5 * u * u));
    for (int c = 0; c < nx; ++c) {
      (s.shear ? row(Vx, j) : row(Vz, j))[c] = g;
    }
  }
  const int jm = 2; // a row of the model, for its coefficients
  const float ax = plan.ax[jm], az = plan.az[jm];
  const bool damped = plan.relaxation.on;
  const attenuation_rows::Relaxation r =
      damped ? attenuation_rows::relaxationOf(plan.relaxation, jm) : attenuation_rows::Relaxation{};
  std::vector<double> record1(static_cast<std::size_t>(steps));
  std::vector<std::vector<double>> records(receivers, record1);
  int below[receivers];
  for (int m = 0; m < receivers; ++m) {
    below[m] = j1 + std::max(1, (j2 - j1) >> m);
  }
  for (int n = 0; n < steps; ++n) {
    for (int j = 2; j <= nz - 1; ++j) {
      rows::updateVxRow(row(Vx, j), row(Sx, j), row(Sxz, j), row(Sxz, j - 1), ax, az, nx);
      rows::updateVzRow(row(Vz, j), row(Sxz, j), row(Sz, j), row(Sz, j + 1), ax, az, nx);
      row(Vx, j)[0] = row(Vx, j)[1];
      row(Vz, j)[nx - 1] = row(Vz, j)[nx - 2];
    }
    for (int j = 2; j <= nz - 1; ++j) {
      if (damped) {
        attenuation_rows::updateNormalRow<false>(
            row(Sx, j), row(Sz, j), row(Vx, j), row(Vz, j), row(Vz, j - 1), plan.kx[jm],
            plan.lx[jm], plan.kz[jm], plan.lz[jm], r, mem(j, 0), mem(j, 1), mem(j, 2), mem(j, 3),
            mem(j, 4), mem(j, 5), {}, nx);
        attenuation_rows::updateShearRow<false>(row(Sxz, j), row(Vx, j), row(Vx, j + 1), row(Vz, j),
                                                plan.ks[jm], plan.ls[jm], r, mem(j, 6), mem(j, 7),
                                                mem(j, 8), {}, nx);
      } else {
        rows::updateStressRow(row(Sx, j), row(Sz, j), row(Sxz, j), row(Vx, j), row(Vz, j),
                              row(Vz, j - 1), row(Vx, j + 1), plan.kx[jm], plan.lx[jm], plan.kz[jm],
                              plan.lz[jm], plan.ks[jm], plan.ls[jm], nx);
      }
      row(Sx, j)[nx - 1] = row(Sx, j)[nx - 2];
      row(Sz, j)[nx - 1] = row(Sz, j)[nx - 2];
      row(Sxz, j)[0] = row(Sxz, j)[1];
    }
    std::vector<float> &f = s.shear ? Vx : Vz;
    record1[static_cast<std::size_t>(n)] = row(f, j1)[nx / 2];
    for (int m = 0; m < receivers; ++m) {
      records[m][static_cast<std::size_t>(n)] = row(f, below[m])[nx / 2];
    }
  }

  constexpr double twoPi = 6.283185307179586;
  for (double f : frequencies) {
    const double w = twoPi * f;
    // The fitted soil's attenuation, for the choice of the receiver.
    const double modelXi = dampingRatioAt(result.fit, 0, w);
    const double expected = w / V * std::tan(std::atan(2.0 * modelXi) / 2.0);
    int m = 0;
    while (m + 1 < receivers && expected * (below[m] - j1) * s.h > 3.0) {
      ++m;
    }
    const double d = (below[m] - j1) * static_cast<double>(s.h);
    std::complex<double> A1, A2;
    for (int n = 0; n < steps; ++n) {
      const std::complex<double> e = std::polar(1.0, -w * n * static_cast<double>(dt));
      A1 += record1[static_cast<std::size_t>(n)] * e;
      A2 += records[m][static_cast<std::size_t>(n)] * e;
    }
    const std::complex<double> ratio = A2 / A1;
    const double alpha = -std::log(std::abs(ratio)) / d;
    // The phase grows by k d; the whole turns from the elastic speed.
    const double guess = w / V * d;
    double phase = -std::arg(ratio);
    phase += twoPi * std::round((guess - phase) / twoPi);
    const double k = phase / d;
    const double delta = 2.0 * std::atan(alpha / k);
    PlaneWavePoint p{};
    p.f = f;
    p.xi = std::tan(delta) / 2.0;
    p.speed = w / k;
    p.modelXi = modelXi;
    p.span = d;
    // k = w sqrt(ro / M), M = M_U (Re + i Im) of the fitted soil.
    const double ratioRe = modulusRatioAt(result.fit, 0, w);
    const double ratioIm = 2.0 * p.modelXi * ratioRe;
    const std::complex<double> M(ratioRe, ratioIm);
    p.modelSpeed = damped ? V / std::real(1.0 / std::sqrt(M)) : V;
    result.points.push_back(p);
  }
  return result;
}

} // namespace zapata::testing_support
