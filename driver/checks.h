#pragma once
// Checks of a run that is set up, before its first step, and of its results
// after the last: what makes the answer meaningless, in words an engineer
// reads, with the numbers that matter and what to change. Nothing here
// changes the run; the driver prints the findings as warnings.

#include "model/run.h"

#include <string>
#include <vector>

namespace zapata {

struct Finding {
  std::string topic; // "strata", "stability", "material", "load", "resolution", "loaded width",
                     // "steady state", "history row", "edges", "results"
  std::string text;  // the rest of the line, without a line end
};

// C = dt Vp sqrt(1/dx^2 + 1/dz^2) from which a run is close to the stability
// bound, and the bound itself, the largest C measured to stay finite through
// a whole run: 0.714 with the edge damping (0.7145 was not), 1 (the scheme's
// own) with the absorbing layer (1.001 was not).
inline constexpr double stabilityLimitDamping = 0.70;
inline constexpr double stabilityLimitPml = 0.99;
inline constexpr double stabilityBoundDamping = 0.714;
inline constexpr double stabilityBoundPml = 1.0;

// What the answers, the grid they give and the settings lead to (read once
// the grid counts and the Lame constants are set), in the order: the strata's
// thickness, materials and load, stability, resolution, loaded width,
// steady state, history row.
std::vector<Finding> checkSetUp(const Answers &answers, const Grid &grid, const Settings &settings);

// After the last step: the first step whose history row is not finite, or
// the result values that are not finite although the history is, or finite
// results of answers that are not finite numbers.
std::vector<Finding> checkResults(const Answers &answers, const Grid &grid,
                                  const Settings &settings, const Results &results);

} // namespace zapata
