#include "solver/pml.h"

#include "model/run.h"
#include <algorithm>
#include <cmath>
#include <cstddef>

namespace zapata {

namespace {

// Order of the damping profile d = d0 * s^2.
constexpr float profileOrder = 2.0f;

float pWaveSpeed(const Fields &fields, int j) {
  const float ro = fields.ro(1, j);
  const float lambda = fields.lambda(1, j);
  const float mu = fields.mu(1, j);
  return std::sqrt((lambda + mu * 2.0f) / ro);
}

// The damping d = d0 * s^2 of a layer cell s (0 < s <= 1) deep into a layer
// of maximum damping d0.
float profile(float s, float d0) { return d0 * (s * s); }

// a and b of a layer cell s deep into a layer of maximum damping d0 and
// frequency shift alpha.
void setCoefficients(PmlCoefficients &c, std::size_t k, float s, float d0, float alpha) {
  const float d = profile(s, d0);
  const float b = std::exp(-((d + alpha) * dt));
  c.b[k] = b;
  c.a[k] = d + alpha > 0.0f ? (d / (d + alpha)) * (b - 1.0f) : 0.0f;
}

// exp(-d * dt) of a layer cell s deep into a layer of maximum damping d0.
float dampingFactor(float s, float d0) { return std::exp(-(profile(s, d0) * dt)); }

// d0 = (order + 1) * Vp * ln(1 / R) / (2 * L).
float maximumDamping(float Vp, float thickness) {
  return ((profileOrder + 1.0f) * Vp * std::log(1.0f / pmlReflection)) / (2.0f * thickness);
}

// The slowest and the fastest wave speeds of the grid's rows (a speed that is
// NaN counts for neither).
struct Speeds {
  float slowP = 0.0f, fastP = 0.0f, slowS = 0.0f, fastS = 0.0f;
};
Speeds speedsOfGrid(const Grid &grid, const Fields &fields) {
  Speeds s;
  for (int j = 1; j <= grid.nz; ++j) {
    s.fastP = std::max(s.fastP, pWaveSpeed(fields, j));
    s.fastS = std::max(s.fastS, std::sqrt(fields.mu(1, j) / fields.ro(1, j)));
  }
  s.slowP = s.fastP;
  s.slowS = s.fastS;
  for (int j = 1; j <= grid.nz; ++j) {
    const float Vp = pWaveSpeed(fields, j);
    const float Vs = std::sqrt(fields.mu(1, j) / fields.ro(1, j));
    s.slowP = Vp < s.slowP ? Vp : s.slowP;
    s.slowS = Vs < s.slowS ? Vs : s.slowS;
  }
  return s;
}

// The frequency shift of every layer cell: Vs / (2 B) of the fastest shear
// wave of the grid, the rate at which it crosses twice the strip's width, but
// no more than Vs / B of the slowest. For a load of a0 = omega (B / 2) / Vs
// of 0.5 and more it is at most half of omega in a homogeneous soil. On a
// soft stratum over a stiff one the waves that reach the side layers are the
// soft stratum's, guided, and a shift set by the stiff stratum's speed
// (980 1/s on rock, five times omega at 30 Hz) leaves their stretch nearly
// real: they came back, 20 to 30 degrees off in the strip's impedance. The
// shift follows neither fr, which a dead load does not use, nor the depth
// into the layer: a shift that falls to 0 at the outer edge leaves the
// outermost cells stretched without bound at zero frequency, and a dead load
// then settles without end; Vs / (2 B) of the slowest wave, with the side
// layers' profile below, let a guided wave grow after a million steps.
float frequencyShift(const Answers &answers, const Speeds &speeds) {
  return std::min(speeds.fastS / (2.0f * answers.B), speeds.slowS / answers.B);
}

} // namespace

bool pmlFits(int nx, int nz, int cells) {
  return cells >= 1 && cells <= (nx - 2) / 2 && cells <= nz - 2;
}

int chosenPmlCells(int nB, int nx, int nz) {
  const int strip = nB > pmlCellsDefault / 2 ? 2 * std::min(nB, nx / 2) : pmlCellsDefault;
  return std::max(pmlCellsDefault, std::min({strip, (nx - 2) / 2, nz - 2}));
}

PmlPlan preparePml(const Answers &answers, const Grid &grid, const Settings &settings,
                   const Fields &fields) {
  PmlPlan pml;
  const int N = settings.pmlCells;
  pml.cells = N;
  const float n = static_cast<float>(N);
  const Speeds speeds = speedsOfGrid(grid, fields);
  const float alpha = frequencyShift(answers, speeds);
  const auto cells = static_cast<std::size_t>(N);

  // One profile along each layer: the stretch across a layer depends on the
  // distance into it alone, as the perfectly matched layer requires (one that
  // changed with the stratum inside a side layer grew without bound, late, in
  // a run of a soft stratum on a stiff one). The side layers' profile is set
  // by the slowest P wave of the grid, the bottom one's by the fastest. The
  // side layers meet the soft stratum's guided waves, and a profile set by
  // the stiff stratum (seventeen times steeper on rock) sent them back from
  // its first cells, its damping of the velocities with them; the stiff
  // stratum's own waves there carry little of what the strip sends sideways.
  // The bottom layer lies in the deepest stratum and meets its waves.
  const float d0x = maximumDamping(speeds.slowP, n * answers.dx);
  const float d0z = maximumDamping(speeds.fastP, n * answers.dz);
  pml.xWhole = {std::vector<float>(2 * cells), std::vector<float>(2 * cells)};
  pml.xHalf = pml.xWhole;
  pml.xWholeDamping.resize(2 * cells);
  pml.xHalfDamping.resize(2 * cells);
  for (int k = 0; k < N; ++k) {
    const float left = static_cast<float>(k);
    const auto kl = static_cast<std::size_t>(k);
    // Depths in cells: left at x = k and k - 1/2 from the inner side at
    // N - 1/2; right at nx - N + k and that minus 1/2 from nx - 1 - N.
    setCoefficients(pml.xWhole, kl, ((n - 0.5f) - left) / n, d0x, alpha);
    setCoefficients(pml.xHalf, kl, (n - left) / n, d0x, alpha);
    setCoefficients(pml.xWhole, cells + kl, (left + 1.0f) / n, d0x, alpha);
    setCoefficients(pml.xHalf, cells + kl, (left + 0.5f) / n, d0x, alpha);
    const float d0s = pmlSideRatio * d0x;
    pml.xWholeDamping[kl] = dampingFactor(((n - 0.5f) - left) / n, d0s);
    pml.xHalfDamping[kl] = dampingFactor((n - left) / n, d0s);
    pml.xWholeDamping[cells + kl] = dampingFactor((left + 1.0f) / n, d0s);
    pml.xHalfDamping[cells + kl] = dampingFactor((left + 0.5f) / n, d0s);
  }

  // Bottom layer: layer row r lies r + 1/2 cells below the inner side, half a
  // row lower r + 1.
  pml.zWhole = {std::vector<float>(cells), std::vector<float>(cells)};
  pml.zHalf = pml.zWhole;
  for (int r = 0; r < N; ++r) {
    const float depth = static_cast<float>(r);
    setCoefficients(pml.zWhole, static_cast<std::size_t>(r), (depth + 0.5f) / n, d0z, alpha);
    setCoefficients(pml.zHalf, static_cast<std::size_t>(r), (depth + 1.0f) / n, d0z, alpha);
  }
  return pml;
}

void createPmlMemory(const Grid &grid, Fields &fields, const PmlPlan &pml) {
  const auto side = static_cast<std::size_t>(grid.nz) * 2 * static_cast<std::size_t>(pml.cells);
  const auto bottom = static_cast<std::size_t>(pml.cells) * static_cast<std::size_t>(grid.nx);
  PmlMemory &m = fields.pml;
  for (std::vector<float> *v : {&m.VxX, &m.VzX, &m.SX, &m.SxzX}) {
    v->assign(side, 0.0f);
  }
  for (std::vector<float> *v : {&m.VxZ, &m.VzZ, &m.SZ, &m.SxzZ}) {
    v->assign(bottom, 0.0f);
  }
}

} // namespace zapata
