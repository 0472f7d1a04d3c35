#pragma once
// Post-run reductions of the last step: points table with the percentage
// stresses, column settlements, mirror pass, total settlement and the maxima
// of the left-half scan, with their console records.

#include "model/run.h"

namespace zapata {

void runPostRunReductions(Run &run);

} // namespace zapata
