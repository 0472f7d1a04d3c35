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

void placeLoad(float *row, const Answers &answers, const Grid &grid, const Settings &settings,
               int nt) {
  const float q =
      settings.load.kind == LoadKind::Harmonic
          ? loadValue(nt, answers.Q0, answers.Qe, answers.fr)
          : loadWithOscillation(nt, answers.Q0,
                                shapedValue(settings.load, answers.Qe, nt, settings.ntTotal));
  for (int i = grid.nD - grid.nB; i <= grid.nD + grid.nB - 1; ++i) {
    row[i - 1] = q;
  }
}

float historyValue(const LoadHistory &history, int n) {
  const std::vector<double> &t = history.t;
  // The nearest double to n / 100000 is what a time written as that exact
  // decimal reads back as, since both round the same real number.
  const double time = static_cast<double>(n) / stepsPerSecond;
  const auto after = std::upper_bound(t.begin(), t.end(), time);
  if (after == t.begin()) {
    return 0.0f;
  }
  const auto k = static_cast<std::size_t>(after - t.begin()) - 1;
  if (t[k] == time) {
    return history.q[k];
  }
  if (k + 1 == t.size()) {
    return 0.0f;
  }
  // The weight in double, from times that single precision would round
  // together; the stresses are blended in single precision, each one
  // weighted so that the blend cannot overflow between finite values.
  const auto w = static_cast<float>((time - t[k]) / (t[k + 1] - t[k]));
  return (1.0f - w) * history.q[k] + w * history.q[k + 1];
}

float pulseValue(float fc, float Qe, int n) {
  if (n <= loadRampSteps) {
    return 0.0f;
  }
  constexpr float pi = 3.14159265f;
  // Steps from the end of the ramp to the centre, the whole step nearest to
  // 1.5 / fc, so that the pulse is symmetric about a step and peaks there.
  const float centre = std::round(1.5f / (fc * dt));
  const float m = static_cast<float>(n - loadRampSteps);
  if (m >= centre + centre) {
    return 0.0f;
  }
  const float x = ((m - centre) * dt) * (pi * fc);
  const float a = x * x;
  return Qe * ((1.0f - 2.0f * a) * std::exp(-a));
}

float chirpValue(float f1, float f2, float Qe, int n, int ntTotal) {
  if (n <= loadRampSteps) {
    return 0.0f;
  }
  // The phase grows with the square of the time, past what single precision
  // holds to a fraction of a cycle: it is counted in cycles in double and
  // only its fraction of a cycle goes to the single-precision sine.
  const double tau = static_cast<double>(n - loadRampSteps) / stepsPerSecond;
  const double T = static_cast<double>(ntTotal - loadRampSteps) / stepsPerSecond;
  const double F1 = f1, F2 = f2;
  const double cycles = tau * (F1 + ((F2 - F1) * tau) / (2.0 * T));
  const double fraction = cycles - std::floor(cycles);
  constexpr double twoPi = 6.283185307179586;
  return Qe * std::sin(static_cast<float>(twoPi * fraction));
}

float shapedValue(const LoadShape &load, float Qe, int n, int ntTotal) {
  switch (load.kind) {
  case LoadKind::History:
    return historyValue(load.history, n);
  case LoadKind::Pulse:
    return pulseValue(load.fc, Qe, n);
  case LoadKind::Chirp:
    return chirpValue(load.f1, load.f2, Qe, n, ntTotal);
  case LoadKind::Harmonic:
    break;
  }
  return 0.0f;
}

float loadWithOscillation(int n, float Q0, float h) {
  const float fn = static_cast<float>(n);
  constexpr float ramp = static_cast<float>(loadRampSteps);
  if (n <= loadRampSteps) {
    return (fn * Q0) / (0.0f - ramp) - h;
  }
  return -(h + Q0);
}

} // namespace zapata
