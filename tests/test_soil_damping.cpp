// The damped soil: a plane wave decays at the requested damping ratio over
// the band the grid resolves (tests/plane_wave.h measures it with the
// product's kernels), and the damped stress kernels keep every thread
// count's bits (tests/test_solver.cpp and tests/test_pml.cpp, rows of their
// tables).

#include "model/fpenv.h"
#include "tests/plane_wave.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zapata::testing_support {
namespace {

TEST(SoilDamping, PlaneWaveDecaysAtTheRequestedRatio) {
  setFloatingPointEnvironment();
  // A grid of 101 columns of 0.2 m of a soft soil (Vs = 103 m/s): its band
  // is 5.17 to 51.7 Hz. Shear and pressure waves, small and large damping;
  // the phase speed rises with the frequency.
  struct Case {
    bool shear;
    float xi;
  };
  for (const Case c : {Case{true, 0.01f}, Case{true, 0.05f}, Case{false, 0.03f}}) {
    SCOPED_TRACE(c.shear ? "shear" : "pressure");
    SCOPED_TRACE(c.xi);
    const PlaneWaveSoil soil{1800.0f, 5.0e7f, 0.3f, c.xi, 0.2f, 101, c.shear, 10.0};
    const PlaneWaveResult r = measurePlaneWave(soil, 10.0f, {6.0, 10.0, 20.0, 35.0});
    EXPECT_NEAR(r.fit.fLow, 5.168, 0.005);
    EXPECT_NEAR(r.fit.fHigh, 51.68, 0.05);
    for (const PlaneWavePoint &p : r.points) {
      SCOPED_TRACE(p.f);
      EXPECT_NEAR(p.xi / static_cast<double>(c.xi), 1.0, 0.1);
      EXPECT_NEAR(p.speed / p.modelSpeed, 1.0, 0.02);
    }
    EXPECT_LT(r.points.front().speed, r.points.back().speed);
    // At fr the soil has the answers' modulus.
    EXPECT_NEAR(r.points[1].speed / r.elasticSpeed, 1.0, 0.01);
  }
}

TEST(SoilDamping, ElasticColumnDoesNotDecay) {
  setFloatingPointEnvironment();
  const PlaneWaveSoil soil{1800.0f, 5.0e7f, 0.3f, 0.0f, 0.2f, 101, true, 10.0};
  for (const PlaneWavePoint &p : measurePlaneWave(soil, 10.0f, {10.0, 30.0}).points) {
    EXPECT_LT(std::fabs(p.xi), 1.0e-3) << p.f;
  }
}

} // namespace
} // namespace zapata::testing_support
