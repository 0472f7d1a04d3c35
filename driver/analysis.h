#pragma once
// The run sequence of one analysis.

#include "driver/options.h"

#include <cstdio>

namespace zapata {

// Exit status of a run whose console (standard output) could not be written
// while the analysis and its files went to the end.
inline constexpr int consoleLostStatus = 4;

// One complete analysis: banner, dialogue from in (or from the file of
// answers the options name), set-up, time loop, result files, as the options
// given change them. Returns the exit status: 0, or the number of the fatal
// error after its message has been written to standard error, or
// consoleLostStatus, or usageStatus when a file or directory the options name will not
// do (driver/places.h), before anything else is written.
int runAnalysis(std::FILE *in, const Options &options);

} // namespace zapata
