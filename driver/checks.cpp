// The set-up checks and the check of the results. The numbers are worked out
// in double precision: they describe the run, they are not part of it.

#include "driver/checks.h"

#include "driver/diagnostics.h"
#include "solver/attenuation.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

namespace zapata {
namespace {

// Fewer load periods than this after the full amplitude leave the transient.
constexpr double steadyPeriods = 4.0;
// Fewer grid spacings per shear wavelength than this disperse the waves.
constexpr double pointsPerWavelength = 10.0;
// Relative difference between the loaded width and B that is worth a word.
constexpr double widthTolerance = 0.05;
// Rows of the bottom damping band below its innermost row nz - 25.
constexpr int bottomBand = dampingInset;
// An elastic modulus below this (0.1 MPa) belongs to no soil.
constexpr double softestSoil = 1.0e5;
// The least share of the grid's columns, and of its rows, that the damping
// bands must leave undamped: with less, the dead-load settlement is 15 % or
// more below that of the grid of half the spacings, and the vibration under
// the strip less than a quarter of the absorbing layer's (doc/settlement.md).
constexpr double undampedShare = 0.5;

struct Stratum {
  int number;
  int firstAnswer; // the number of its density answer; E and v follow
  float ro, E, v, lambda, mu;
  bool present;          // some row of the grid takes its material
  int firstRow, lastRow; // the rows it takes, when present
};

// The two strata as the material fill of the set-up assigns them to rows.
void strataOf(const Answers &answers, const Grid &grid, Stratum (&strata)[2]) {
  const float t = stratumBoundary(answers.H_1, answers.dz);
  const bool upperPresent = inStratum1(1, t);
  const bool lowerPresent = !inStratum1(grid.nz, t);
  // The first row of stratum 2.
  int first = grid.nz + 1;
  if (lowerPresent) {
    first = 1;
    while (inStratum1(first, t)) {
      ++first;
    }
  }
  strata[0] = {
      1, 5,        answers.ro_1, answers.E_1, answers.v_1, grid.lambda_1, grid.mu_1, upperPresent,
      1, first - 1};
  strata[1] = {
      2,     8,      answers.ro_2, answers.E_2, answers.v_2, grid.lambda_2, grid.mu_2, lowerPresent,
      first, grid.nz};
}

// x rounded up (or down) to three significant digits, so that the advice it
// gives is on the right side of the bound.
double roundTo3(double x, bool up) {
  if (!(x > 0.0) || !std::isfinite(x)) {
    return x;
  }
  const double scale = std::pow(10.0, std::floor(std::log10(x)) - 2.0);
  return (up ? std::ceil(x / scale) : std::floor(x / scale)) * scale;
}

std::string named(const char *symbol, int answer, float value) {
  return std::string(symbol) + " (answer " + std::to_string(answer) +
         ") = " + formatNumber(value, 4);
}

void checkMaterial(const Stratum &s, std::vector<Finding> &findings) {
  const std::string n = std::to_string(s.number);
  const std::string ro = named(("ro_" + n).c_str(), s.firstAnswer, s.ro);
  const std::string E = named(("E_" + n).c_str(), s.firstAnswer + 1, s.E);
  const std::string v = named(("v_" + n).c_str(), s.firstAnswer + 2, s.v);
  const std::string where = " in stratum " + n;
  std::string notFinite;
  for (const auto &[value, text] : {std::pair{s.ro, ro}, std::pair{s.E, E}, std::pair{s.v, v}}) {
    if (!std::isfinite(value)) {
      notFinite += (notFinite.empty() ? "" : ", ") + text;
    }
  }
  if (!notFinite.empty()) {
    findings.push_back(
        {"material", notFinite + where + " is not a finite number: the results cannot be finite"});
    return;
  }
  if (!(s.v > -1.0f && s.v < 0.5f)) {
    findings.push_back({"material", "Poisson's ratio " + v + where +
                                        " lies outside -1 < v < 0.5: the Lame constants are "
                                        "infinite or of the wrong sign, so the results are "
                                        "not finite or not meaningful; a nearly "
                                        "incompressible soil is 0.49"});
  }
  if (!(s.E > 0.0f)) {
    findings.push_back({"material", "the elastic modulus " + E + " N/m2" + where +
                                        " is not positive: the results cannot be meaningful"});
  } else if (s.E < softestSoil) {
    findings.push_back({"material", "the elastic modulus " + E + " N/m2" + where +
                                        " is softer than any soil (1e6 to 1e9 N/m2 is usual): "
                                        "it is asked for in N/m2, so 30 MPa is 3e7"});
  }
  if (!(s.ro > 0.0f)) {
    findings.push_back({"material", "the density " + ro + " kg/m3" + where +
                                        " is not positive: the results cannot be meaningful"});
  }
}

// The largest stress of a load history, N/m2.
float historyPeak(const LoadHistory &history) {
  float peak = 0.0f;
  for (float q : history.q) {
    peak = std::max(peak, std::fabs(q));
  }
  return peak;
}

// The highest frequency the oscillating load holds to speak of, Hz, or 0
// when it cannot be told (a history): the harmonic fr, the sweep's higher
// end, the pulse's 2.5 FC, where its spectrum is 3 % of its peak.
double highestFrequency(const Answers &answers, const LoadShape &load) {
  switch (load.kind) {
  case LoadKind::Harmonic:
    return answers.fr;
  case LoadKind::Pulse:
    return 2.5 * static_cast<double>(load.fc);
  case LoadKind::Chirp:
    return std::max(load.f1, load.f2);
  case LoadKind::History:
    break;
  }
  return 0.0;
}

void checkShapedLoad(const Answers &answers, const LoadShape &load,
                     std::vector<Finding> &findings) {
  const bool history = load.kind == LoadKind::History;
  const float peak = history ? historyPeak(load.history) : std::fabs(answers.Qe);
  const std::string Q0 = named("Q0", 13, answers.Q0);
  const std::string what =
      history ? "the largest stress of the load history, " + formatNumber(peak) + " N/m2,"
              : "the amplitude " + named("Qe", 11, answers.Qe) + " N/m2";
  if (!std::isfinite(answers.Q0) || !std::isfinite(peak)) {
    findings.push_back({"load", (history ? Q0 : what + " or " + Q0) +
                                    " is not a finite number: the results cannot be finite"});
  } else if (peak == 0.0f && answers.Q0 == 0.0f) {
    findings.push_back({"load", what + " and " + Q0 +
                                    " are both zero: nothing loads the soil, and every "
                                    "percentage is 0/0"});
  } else if (peak > answers.Q0) {
    findings.push_back({"load", what + " exceeds the dead load " + Q0 +
                                    " N/m2: the strip pulls on the soil where the load "
                                    "exceeds it, where a footing would lift off, which the "
                                    "linear model cannot know"});
  }
}

void checkLoad(const Answers &answers, const LoadShape &load, std::vector<Finding> &findings) {
  if (load.kind != LoadKind::Harmonic) {
    // fr only names the run.
    checkShapedLoad(answers, load, findings);
    return;
  }
  std::string notFinite;
  for (const auto &[value, text] : {std::pair{answers.Qe, named("Qe", 11, answers.Qe)},
                                    std::pair{answers.fr, named("fr", 12, answers.fr)},
                                    std::pair{answers.Q0, named("Q0", 13, answers.Q0)}}) {
    if (!std::isfinite(value)) {
      notFinite += (notFinite.empty() ? "" : ", ") + text;
    }
  }
  if (!notFinite.empty()) {
    findings.push_back({"load", notFinite + " is not a finite number: the results cannot be "
                                            "finite"});
    return;
  }
  if (answers.fr == 0.0f) {
    findings.push_back({"load", "the frequency " + named("fr", 12, answers.fr) +
                                    " Hz is zero: from step 30001 the load is 0/0, not a number, "
                                    "and so is every result; give a positive frequency"});
  } else if (answers.fr < 0.0f) {
    findings.push_back({"load", "the frequency " + named("fr", 12, answers.fr) +
                                    " Hz is negative: the oscillating load is not ramped in; "
                                    "give a positive frequency"});
  }
  if (answers.Qe == 0.0f && answers.Q0 == 0.0f) {
    findings.push_back({"load", "Qe (answer 11) and Q0 (answer 13) are both zero: nothing loads "
                                "the soil, and every percentage is 0/0"});
  } else if (std::fabs(answers.Qe) > answers.Q0) {
    // The surface stress is -(A cos + Q0): it pulls once |Qe| exceeds Q0.
    findings.push_back(
        {"load", "the amplitude " + named("Qe", 11, answers.Qe) + " N/m2 exceeds the dead load " +
                     named("Q0", 13, answers.Q0) + " N/m2: the strip pulls on the soil for " +
                     (answers.Q0 > 0.0f    ? "part"
                      : answers.Q0 == 0.0f ? "half"
                                           : "more than half") +
                     " of each cycle, where a footing would lift off, which the linear model "
                     "cannot know; its answers hold for Qe up to Q0"});
  }
}

double pressureWaveSpeed(const Stratum &s) {
  return std::sqrt((static_cast<double>(s.lambda) + 2.0 * static_cast<double>(s.mu)) /
                   static_cast<double>(s.ro));
}

double shearWaveSpeed(const Stratum &s) {
  return std::sqrt(static_cast<double>(s.mu) / static_cast<double>(s.ro));
}

bool usable(double speed) { return std::isfinite(speed) && speed > 0.0; }

// The speed the time step must keep up with: the P wave's, and in a damped
// soil the unrelaxed one's, sqrt(M_U / M) times it.
double stepSpeed(const Stratum &s, const RelaxationFit *fit) {
  const double Vp = pressureWaveSpeed(s);
  return fit != nullptr ? Vp * std::sqrt(fit->unrelaxed[s.number - 1]) : Vp;
}

// The damped soil's mechanisms, fitted to the band of the strata the grid
// holds; none without --damping.
std::optional<RelaxationFit> soilOf(const Answers &answers, const Grid &grid,
                                    const Settings &settings, const Stratum (&strata)[2]) {
  if (!usesSoilDamping(settings)) {
    return std::nullopt;
  }
  double Vs = INFINITY;
  for (const Stratum &s : strata) {
    if (s.present) {
      Vs = std::fmin(Vs, shearWaveSpeed(s));
    }
  }
  return fitRelaxation(answers, grid, settings, Vs);
}

void checkStability(const Answers &answers, const Settings &settings, const Stratum (&strata)[2],
                    const RelaxationFit *fit, std::vector<Finding> &findings) {
  const double dx = std::fabs(static_cast<double>(answers.dx));
  const double dz = std::fabs(static_cast<double>(answers.dz));
  const double factor = static_cast<double>(dt) * std::sqrt(1.0 / (dx * dx) + 1.0 / (dz * dz));
  double fastest = 0.0;
  for (const Stratum &s : strata) {
    if (s.present && usable(stepSpeed(s, fit))) {
      fastest = std::fmax(fastest, stepSpeed(s, fit));
    }
  }
  const bool layer = usesPml(settings);
  const double limit = layer ? stabilityLimitPml : stabilityLimitDamping;
  const double bound = layer ? stabilityBoundPml : stabilityBoundDamping;
  // The square spacing that keeps the fastest stratum at the limit.
  const double spacing = roundTo3(static_cast<double>(dt) * fastest * std::sqrt(2.0) / limit, true);
  // One line for every stratum above the limit, the largest C deciding; the
  // rows of a stratum are named when the other stratum is in the grid and
  // not above the limit.
  int present = 0;
  std::vector<const Stratum *> above;
  double largest = 0.0;
  for (const Stratum &s : strata) {
    const double Vp = stepSpeed(s, fit);
    present += s.present ? 1 : 0;
    if (s.present && usable(Vp) && Vp * factor > limit) {
      above.push_back(&s);
      largest = std::fmax(largest, Vp * factor);
    }
  }
  std::string which;
  for (const Stratum *s : above) {
    const double Vp = stepSpeed(*s, fit);
    which += std::string(which.empty() ? "" : " and ") + formatFixed(Vp * factor, 3) +
             " in stratum " + std::to_string(s->number) + " (Vp = " + formatNumber(Vp, 5) + " m/s" +
             (fit != nullptr ? ", the damped soil's unrelaxed" : "") +
             (static_cast<int>(above.size()) < present
                  ? ", rows " + std::to_string(s->firstRow) + " to " + std::to_string(s->lastRow) +
                        " only"
                  : std::string()) +
             ")";
  }
  const int over = static_cast<int>(above.size());
  if (which.empty()) {
    return;
  }
  const std::string edges = layer ? "absorbing layer" : "edge damping";
  const std::string is = over > 1 ? "are" : "is";
  const std::string verdict =
      largest > bound ? is + " above " + formatFixed(bound, 3) +
                            ", the most measured to stay finite with the " + edges +
                            ": the run will turn to NaN"
                      : is + " above " + formatFixed(limit, 2) + " and at most " +
                            formatFixed(bound, 3) + ", the most measured to stay finite with the " +
                            edges + ": the run is close to the stability bound";
  findings.push_back({"stability", "C = dt Vp sqrt(1/dx^2 + 1/dz^2) = " + which + " " + verdict +
                                       "; for these soils use dx = dz of at least " +
                                       formatNumber(spacing) + " m"});
}

void checkResolution(const Answers &answers, const LoadShape &load, const Stratum (&strata)[2],
                     std::vector<Finding> &findings) {
  const double f = highestFrequency(answers, load);
  if (!(f > 0.0) || !std::isfinite(f)) {
    return;
  }
  const Stratum *slowest = nullptr;
  for (const Stratum &s : strata) {
    if (s.present && usable(shearWaveSpeed(s)) &&
        (slowest == nullptr || shearWaveSpeed(s) < shearWaveSpeed(*slowest))) {
      slowest = &s;
    }
  }
  if (slowest == nullptr) {
    return;
  }
  const double Vs = shearWaveSpeed(*slowest);
  const double wavelength = Vs / f;
  const double spacing = std::fmax(std::fabs(static_cast<double>(answers.dx)),
                                   std::fabs(static_cast<double>(answers.dz)));
  const double points = wavelength / spacing;
  if (points >= pointsPerWavelength) {
    return;
  }
  findings.push_back(
      {"resolution", "the shortest shear wavelength, Vs / " +
                         std::string(load.kind == LoadKind::Harmonic ? "fr"
                                     : load.kind == LoadKind::Pulse  ? "(2.5 FC)"
                                                                     : "max(F1, F2)") +
                         " = " + formatNumber(Vs, 4) + " / " + formatNumber(f, 4) + " = " +
                         formatNumber(wavelength) + " m in stratum " +
                         std::to_string(slowest->number) + ", spans " + formatNumber(points) +
                         " grid spacings of " + formatNumber(spacing) +
                         " m, fewer than 10: the grid disperses the waves; use spacings of at "
                         "most " +
                         formatNumber(roundTo3(wavelength / pointsPerWavelength, false)) + " m"});
}

// The soil's damping is XI over the band the grid resolves, where its
// mechanisms are fitted; outside it the damping falls off and the modulus
// strays from the answers'.
void checkDampingBand(const Answers &answers, const Stratum (&strata)[2], const RelaxationFit *soil,
                      std::vector<Finding> &findings) {
  if (soil == nullptr || !(answers.fr > 0.0f) || !std::isfinite(answers.fr)) {
    return;
  }
  const RelaxationFit &fit = *soil;
  const double fr = static_cast<double>(answers.fr);
  if (fr >= fit.fLow && fr <= fit.fHigh) {
    return;
  }
  constexpr double twoPi = 6.283185307179586;
  std::string atFr;
  for (const Stratum &s : strata) {
    const double xi = fit.xi[static_cast<std::size_t>(s.number - 1)];
    if (s.present && xi > 0.0) {
      atFr += std::string(atFr.empty() ? "" : ", ") + formatNumber(xi, 3) + " in stratum " +
              std::to_string(s.number) + " is " +
              formatNumber(dampingRatioAt(fit, s.number - 1, twoPi * fr), 3);
    }
  }
  findings.push_back(
      {"damping",
       "fr = " + formatNumber(answers.fr, 4) +
           " Hz lies outside the band where the soil's damping ratio is the one "
           "asked for, " +
           formatNumber(fit.fLow, 4) + " to " + formatNumber(fit.fHigh, 4) +
           " Hz: the band the grid resolves, from the slowest shear wave's frequency "
           "whose wavelength is the grid's width to the one whose wavelength spans 10 "
           "spacings, over which the relaxation frequencies of the " +
           std::to_string(relaxationMechanisms) + " mechanisms span " +
           formatNumber(fit.omega.front() / twoPi, 4) + " to " +
           formatNumber(fit.omega.back() / twoPi, 4) + " Hz; at fr the damping ratio " + atFr +
           (fr < fit.fLow ? "; a wider grid lowers the band" : "; a finer grid raises the band")});
}

void checkLoadedWidth(const Answers &answers, const Grid &grid, std::vector<Finding> &findings) {
  const double B = static_cast<double>(answers.B);
  const double width = 2.0 * grid.nB * std::fabs(static_cast<double>(answers.dx));
  if (!(std::fabs(width - B) > widthTolerance * std::fabs(B))) {
    return;
  }
  if (grid.nB <= 0) {
    findings.push_back(
        {"loaded width", "B / dx = " + formatNumber(answers.B / answers.dx) +
                             " is below 2: no column is loaded, nothing moves "
                             "and every percentage is 0/0; use dx of at most B / 2"});
    return;
  }
  findings.push_back(
      {"loaded width", "the strip loads 2 nB = " + std::to_string(2 * grid.nB) +
                           " columns, 2 nB dx = " + formatNumber(width, 4) + " m, " +
                           formatNumber(std::fabs(width - B) / B * 100.0, 2) +
                           " % off B = " + formatNumber(B, 4) +
                           " m: Qe and Q0 act as a stress on that width; choose dx so that "
                           "B / dx is an even whole number"});
}

void checkSteadyState(const Answers &answers, const Settings &settings,
                      std::vector<Finding> &findings) {
  // Only the harmonic load has a steady vibration to reach.
  if (settings.load.kind != LoadKind::Harmonic || !(answers.fr > 0.0f) ||
      !std::isfinite(answers.fr)) {
    return;
  }
  const double steadyTime = (settings.ntTotal - fullAmplitudeStep) * static_cast<double>(dt);
  const double periods = steadyTime * static_cast<double>(answers.fr);
  if (periods >= steadyPeriods) {
    return;
  }
  // The run that holds the periods at this frequency.
  const double needed =
      fullAmplitudeStep +
      std::ceil(steadyPeriods / (static_cast<double>(answers.fr) * static_cast<double>(dt)));
  const long long steps = static_cast<long long>(std::fmin(needed, 1.0e18));
  findings.push_back(
      {"steady state", "only " + formatNumber(periods) + " periods of the " +
                           formatNumber(answers.fr, 4) + " Hz load fit between step " +
                           std::to_string(fullAmplitudeStep) +
                           " (where its amplitude reaches Qe) and the end, fewer than 4: the "
                           "results show the transient, not the steady vibration; that needs "
                           "fr of at least " +
                           formatNumber(roundTo3(steadyPeriods / steadyTime, true)) +
                           " Hz, or --steps=" + std::to_string(steps)});
}

void checkHistoryRow(const Answers &answers, const Grid &grid, const Settings &settings,
                     std::vector<Finding> &findings) {
  // The bottom band starts this many rows above the last: the damping band
  // at row nz - 25, the absorbing layer at row nz - N + 1.
  const bool layer = usesPml(settings);
  const int rowsBelow = layer ? settings.pmlCells - 1 : bottomBand;
  if (historyRow < grid.nz - rowsBelow) {
    return;
  }
  const double dz = static_cast<double>(answers.dz);
  const double finest = static_cast<double>(grid.Lz) / (historyRow + rowsBelow);
  findings.push_back(
      {"history row", "row 41, where the progress lines and the history read the stress, lies at "
                      "depth 40 dz = " +
                          formatNumber(40.0 * dz, 4) + " m inside the bottom " +
                          (layer ? "absorbing layer" : "damping band") + " (rows " +
                          std::to_string(grid.nz - rowsBelow) + " to " + std::to_string(grid.nz) +
                          "): the stress recorded there is damped; use dz of at most " +
                          formatNumber(roundTo3(finest, false)) + " m"});
}

// The spacing at most that leaves the share of cells undamped: n points, of
// which `edge` are damped, over the length L (n - 1 spacings).
double finestForShare(double L, int edge) {
  const double n = std::ceil(edge / (1.0 - undampedShare));
  return roundTo3(L / (n - 1.0), false);
}

// The absorbing layer holds no soil back (doc/settlement.md: 6 of 26 columns
// left give the settlement within 7 % of the grid of half the spacings); it
// only must not take columns of the loaded strip.
void checkLayerEdges(const Grid &grid, const Settings &settings, std::vector<Finding> &findings) {
  const int N = settings.pmlCells;
  const int first = grid.nD - grid.nB, last = grid.nD + grid.nB - 1;
  if (grid.nB < 1 || (first > N && last < grid.nx - N + 1)) {
    return;
  }
  const int most = std::min(first - 1, grid.nx - last);
  findings.push_back(
      {"edges",
       "the absorbing layer of " + std::to_string(N) +
           " cells takes columns of the loaded strip (columns " + std::to_string(first) + " to " +
           std::to_string(last) +
           "): the load acts inside the layer, which absorbs what it should carry; use " +
           (most >= 1 ? "--pml-cells=" + std::to_string(most) + " or less" : "a finer grid")});
}

void checkEdges(const Grid &grid, const Settings &settings, std::vector<Finding> &findings) {
  if (usesPml(settings)) {
    checkLayerEdges(grid, settings, findings);
    return;
  }
  // Undamped between the bands: columns 25 to nx - 25 and rows 1 to nz - 25
  // (their innermost factor is 1).
  const int lastColumn = grid.nx - dampingInset;
  const int lastRow = grid.nz - dampingInset;
  const int columns = std::max(lastColumn - dampingInset + 1, 0);
  const int rows = std::max(lastRow, 0);
  const bool fewColumns = columns < undampedShare * grid.nx;
  const bool fewRows = rows < undampedShare * grid.nz;
  if (!fewColumns && !fewRows) {
    return;
  }
  const auto range = [](int count, int first, int last) {
    return count > 0 ? " (" + std::to_string(first) + " to " + std::to_string(last) + ")"
                     : std::string();
  };
  std::string advice;
  if (fewColumns) {
    advice =
        "dx of at most " + formatNumber(finestForShare(static_cast<double>(grid.Lx), 49)) + " m";
  }
  if (fewRows) {
    advice += (advice.empty() ? "dz of at most " : " and dz of at most ") +
              formatNumber(finestForShare(static_cast<double>(grid.Lz), 25)) + " m";
  }
  findings.push_back(
      {"edges", "the damping bands leave " + std::to_string(columns) + " of the " +
                    std::to_string(grid.nx) + " columns" +
                    range(columns, dampingInset, lastColumn) + " and " + std::to_string(rows) +
                    " of the " + std::to_string(grid.nz) + " rows" + range(rows, 1, lastRow) +
                    " undamped, fewer than half: the soil they hold back makes the settlement "
                    "and the vibration those of a smaller, stiffer model (the settlement 15 % "
                    "or more below that of a grid of half the spacings); use " +
                    advice + ", or --boundary=pml"});
}

// A thickness that is not a number, infinite or negative puts the whole
// grid in one stratum by the set-up's rule: a model of one soil, which the
// answers of the other stratum were not meant to give.
void checkThickness(const Answers &answers, std::vector<Finding> &findings) {
  if (std::isfinite(answers.H_1) && answers.H_1 >= 0.0f) {
    return;
  }
  const std::string H_1 = named("H_1", 2, answers.H_1);
  const bool upper = !(answers.H_1 < 0.0f);
  findings.push_back({"strata", H_1 +
                                    (std::isnan(answers.H_1) ? " is not a number"
                                     : upper                 ? " is infinite"
                                                             : " m is negative") +
                                    ": every row takes stratum " + (upper ? "1" : "2") +
                                    " (answers " + (upper ? "5 to 7" : "8 to 10") +
                                    ") and the answers of stratum " + (upper ? "2" : "1") +
                                    " are not used; a thickness is 0 (no stratum 1) or more"});
}

// Whether every answer the run uses is a finite number: the densities,
// moduli and ratios of the strata in the grid, and the load.
bool answersFinite(const Answers &answers, const Stratum (&strata)[2]) {
  for (const Stratum &s : strata) {
    if (s.present && !(std::isfinite(s.ro) && std::isfinite(s.E) && std::isfinite(s.v))) {
      return false;
    }
  }
  return std::isfinite(answers.Qe) && std::isfinite(answers.fr) && std::isfinite(answers.Q0);
}

} // namespace

std::vector<Finding> checkSetUp(const Answers &answers, const Grid &grid,
                                const Settings &settings) {
  std::vector<Finding> findings;
  Stratum strata[2];
  strataOf(answers, grid, strata);
  checkThickness(answers, findings);
  for (const Stratum &s : strata) {
    if (s.present) {
      checkMaterial(s, findings);
    }
  }
  const std::optional<RelaxationFit> soil = soilOf(answers, grid, settings, strata);
  const RelaxationFit *fit = soil ? &*soil : nullptr;
  checkLoad(answers, settings.load, findings);
  checkStability(answers, settings, strata, fit, findings);
  checkResolution(answers, settings.load, strata, findings);
  if (settings.load.kind == LoadKind::Harmonic) {
    // fr is the load's frequency only for the harmonic load.
    checkDampingBand(answers, strata, fit, findings);
  }
  checkLoadedWidth(answers, grid, findings);
  checkSteadyState(answers, settings, findings);
  checkHistoryRow(answers, grid, settings, findings);
  checkEdges(grid, settings, findings);
  return findings;
}

std::vector<Finding> checkResults(const Answers &answers, const Grid &grid,
                                  const Settings &settings, const Results &results) {
  if (const int n = results.Hist.firstNonFinite; n != 0) {
    return {
        {"results", "the history stopped being finite at step " + std::to_string(n) +
                        " (t = " + formatNumber(n * static_cast<double>(dt), 5) +
                        " s): the result files hold NaN or Infinity; the warnings above say why"}};
  }
  // The values the files print.
  bool filesFinite = std::isfinite(results.AsentTotal);
  for (int i = 2; i <= grid.nx - 3 && filesFinite; ++i) {
    filesFinite = std::isfinite(results.AsentCol(i, 2));
  }
  for (int p = 1; p < results.nPts && filesFinite; ++p) {
    filesFinite = std::isfinite(results.Pts(p, 3));
  }
  // zapataRigida.txt: the block's records (the history covers its velocity,
  // not the reaction of a block whose mass overflows it).
  const Field &block = results.FootingRecords;
  for (int r = 1; r <= block.n1 && filesFinite; ++r) {
    for (int c = 1; c <= block.n2; ++c) {
      filesFinite = filesFinite && std::isfinite(block(r, c));
    }
  }
  if (filesFinite) {
    // Finite files from answers that are not (a density of Infinity stops
    // every wave): numbers of no soil, a failure all the same.
    Stratum strata[2];
    strataOf(answers, grid, strata);
    if (!answersFinite(answers, strata)) {
      return {{"results", "the result files are finite, but answers named above are not finite "
                          "numbers: the files hold what the arithmetic made of them, not the "
                          "response of a soil"}};
    }
    return {};
  }
  return {{"results", std::string("the history stayed finite, but the result files hold NaN or "
                                  "Infinity") +
                          (results.qRef == 0.0f
                               ? std::string(": the percentages") +
                                     (settings.settlement == Settlement::Specified
                                          ? " and the settlements of --settlement=specified"
                                          : "") +
                                     " divide by the surface stress at the centre in the last "
                                     "step, which is 0"
                               : "")}};
}

} // namespace zapata
