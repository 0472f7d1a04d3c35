#include "solver/pml.h"

#include "model/run.h"
#include <cmath>
#include <cstddef>

namespace zapata {

namespace {

// Order of the damping profile d = d0 * s^2.
constexpr float profileOrder = 2.0f;

float pWaveSpeed(const Run &run, int j) {
  const float ro = run.ro(1, j);
  const float lambda = run.lambda(1, j);
  const float mu = run.mu(1, j);
  return std::sqrt((lambda + mu * 2.0f) / ro);
}

// a and b of a layer cell s (0 < s <= 1) deep into a layer of maximum
// damping d0, whose frequency shift falls from alphaMax to 0.
void setCoefficients(PmlCoefficients &c, std::size_t k, float s, float d0, float alphaMax) {
  const float d = d0 * (s * s);
  const float alpha = alphaMax * (1.0f - s);
  const float b = std::exp(-((d + alpha) * dt));
  c.b[k] = b;
  c.a[k] = d + alpha > 0.0f ? (d / (d + alpha)) * (b - 1.0f) : 0.0f;
}

// d0 = (order + 1) * Vp * ln(1 / R) / (2 * L).
float maximumDamping(float Vp, float thickness) {
  return ((profileOrder + 1.0f) * Vp * std::log(1.0f / pmlReflection)) / (2.0f * thickness);
}

} // namespace

bool pmlFits(int nx, int nz, int cells) {
  return cells >= 1 && cells <= (nx - 2) / 2 && cells <= nz - 2;
}

PmlPlan preparePml(const Run &run) {
  PmlPlan pml;
  const int N = run.pmlCells;
  pml.cells = N;
  const float n = static_cast<float>(N);
  const float alphaMax = 3.14159265f * run.fr;
  const auto cells = static_cast<std::size_t>(N);

  // Side layers: one profile per distinct P-wave speed, in row order.
  std::vector<float> speeds;
  pml.rowProfile.assign(static_cast<std::size_t>(run.nz + 1), 0);
  for (int j = 1; j <= run.nz; ++j) {
    const float Vp = pWaveSpeed(run, j);
    std::size_t p = 0;
    while (p < speeds.size() && speeds[p] != Vp) {
      ++p;
    }
    if (p == speeds.size()) {
      speeds.push_back(Vp);
      const float d0 = maximumDamping(Vp, n * run.dx);
      PmlCoefficients whole{std::vector<float>(2 * cells), std::vector<float>(2 * cells)};
      PmlCoefficients half = whole;
      for (int k = 0; k < N; ++k) {
        const float left = static_cast<float>(k);
        // Depths in cells: left at x = k and k - 1/2 from the inner side at
        // N - 1/2; right at nx - N + k and that minus 1/2 from nx - 1 - N.
        setCoefficients(whole, static_cast<std::size_t>(k), ((n - 0.5f) - left) / n, d0, alphaMax);
        setCoefficients(half, static_cast<std::size_t>(k), (n - left) / n, d0, alphaMax);
        setCoefficients(whole, cells + static_cast<std::size_t>(k), (left + 1.0f) / n, d0,
                        alphaMax);
        setCoefficients(half, cells + static_cast<std::size_t>(k), (left + 0.5f) / n, d0, alphaMax);
      }
      pml.xWhole.push_back(whole);
      pml.xHalf.push_back(half);
    }
    pml.rowProfile[static_cast<std::size_t>(j)] = static_cast<int>(p);
  }

  // Bottom layer: layer row r lies r + 1/2 cells below the inner side, half a
  // row lower r + 1.
  pml.zWhole = {std::vector<float>(cells), std::vector<float>(cells)};
  pml.zHalf = pml.zWhole;
  for (int r = 0; r < N; ++r) {
    const float d0 = maximumDamping(pWaveSpeed(run, run.nz - N + 1 + r), n * run.dz);
    const float depth = static_cast<float>(r);
    setCoefficients(pml.zWhole, static_cast<std::size_t>(r), (depth + 0.5f) / n, d0, alphaMax);
    setCoefficients(pml.zHalf, static_cast<std::size_t>(r), (depth + 1.0f) / n, d0, alphaMax);
  }
  return pml;
}

void createPmlMemory(Run &run, const PmlPlan &pml) {
  const auto side = static_cast<std::size_t>(run.nz) * 2 * static_cast<std::size_t>(pml.cells);
  const auto bottom = static_cast<std::size_t>(pml.cells) * static_cast<std::size_t>(run.nx);
  PmlMemory &m = run.pml;
  for (std::vector<float> *v : {&m.VxX, &m.VzX, &m.SX, &m.SxzX}) {
    v->assign(side, 0.0f);
  }
  for (std::vector<float> *v : {&m.VxZ, &m.VzZ, &m.SZ, &m.SxzZ}) {
    v->assign(bottom, 0.0f);
  }
}

} // namespace zapata
