#pragma once
// Post-run reductions of the last step: points table with the percentage
// stresses, column settlements, mirror pass, total settlement and the maxima
// of the left-half scan, with their console records.

#include "model/run.h"

namespace zapata {

// The console records of the two passes are laid out on up to `threads`
// threads; the bytes are the same for any number.
void runPostRunReductions(Run &run, int threads = 1);

} // namespace zapata
