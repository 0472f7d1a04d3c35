// The damping ratio and the phase speed of a plane wave in the damped soil
// against the frequency, over the band the grid resolves, for damping ratios
// of 0.01, 0.03 and 0.05 (and 0.2, the largest --damping takes); shear and
// pressure waves (tests/plane_wave.h says how they are measured). The soil
// of stratum 1 of examples/faja-2m-dos-estratos.txt on its grid (201
// columns of 0.1 m), its moduli those at fr = 10 Hz. One line per frequency.

#include "model/fpenv.h"
#include "tests/plane_wave.h"

#include <cmath>
#include <cstdio>
#include <vector>

int main() {
  using namespace zapata;
  using namespace zapata::testing_support;
  setFloatingPointEnvironment();
  std::printf("| wave | XI | f, Hz | measured damping ratio | / XI | fitted soil's | phase speed, "
              "m/s | / fitted soil's | / at fr | span, m |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
  constexpr float fr = 10.0f;
  for (const bool shear : {true, false}) {
    for (const float xi : {0.01f, 0.03f, 0.05f, 0.2f}) {
      const PlaneWaveSoil soil{1800.0f, 5.0e7f, 0.3f, xi, 0.1f, 201, shear, 20.0};
      // Eight frequencies evenly in the logarithm across the band, and fr.
      Run model;
      buildModelRun(model, soil, soil.modelNx, 45, fr);
      const RelaxationFit fit = fitRelaxation(model, model, model, model);
      std::vector<double> f;
      for (int k = 0; k < 8; ++k) {
        f.push_back(fit.fLow * std::pow(fit.fHigh / fit.fLow, k / 7.0));
      }
      f.push_back(fr);
      const PlaneWaveResult r = measurePlaneWave(soil, fr, f);
      const double atFr = r.points.back().speed;
      for (const PlaneWavePoint &p : r.points) {
        std::printf("| %s | %.2f | %.2f | %.4f | %.3f | %.4f | %.2f | %.4f | %.3f | %.2f |\n",
                    shear ? "S" : "P", static_cast<double>(xi), p.f, p.xi,
                    p.xi / static_cast<double>(xi), p.modelXi, p.speed, p.speed / p.modelSpeed,
                    p.speed / atFr, p.span);
      }
      std::fflush(stdout);
    }
  }
  return 0;
}
