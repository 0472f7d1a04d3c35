#pragma once
// The run sequence of one analysis.

#include "driver/options.h"

#include <cstdio>

namespace zapata {

// One complete analysis: banner, dialogue from in, set-up, time loop, result
// files, as the options given change them. Returns the exit status: 0, or the number of the fatal
// error after its message has been written to standard error.
int runAnalysis(std::FILE *in, const Options &options);

} // namespace zapata
