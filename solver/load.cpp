#include "solver/load.h"

#include <algorithm>
#include <cmath>

namespace zapata {

float loadValue(int n, float Q0, float Qe, float fr) {
  const float fn = static_cast<float>(n);
  // Exact in single precision, as the literal was.
  constexpr float ramp = static_cast<float>(loadRampSteps);
  if (n <= loadRampSteps) {
    // Dead-load ramp.
    return (fn * Q0) / (0.0f - ramp);
  }
  // The phase runs at the full frequency; the ramped frequency only scales the
  // amplitude, which reaches Qe at step fullAmplitudeStep.
  const float fe = std::min(fr, ((0.5f * fn) * fr) / ramp);
  const float A = (fe / fr) * Qe;
  const float c = std::cos((fn * 6.2831852e-5f) * fr);
  return -((A * c) + Q0);
}

void placeLoad(float *row, const Answers &answers, const Grid &grid, int nt) {
  const float q = loadValue(nt, answers.Q0, answers.Qe, answers.fr);
  for (int i = grid.nD - grid.nB; i <= grid.nD + grid.nB - 1; ++i) {
    row[i - 1] = q;
  }
}

} // namespace zapata
