#pragma once
// Model set-up: derived scalars, grid counts, the nineteen fields and the
// material fill by stratum.

#include "model/run.h"

#include <cstdint>

namespace zapata {

// trunc of a single to a 32-bit integer, dropping the fraction. A NaN or a value
// outside the 32-bit range gives -2147483648, as the processor's truncating
// conversion does.
std::int32_t truncToInt(float x);

// Lx, Lz and the Lame constants of both strata (after the twelfth answer).
void computeDerivedConstants(Run &run);

// nB, nx, nz and nD (after the thirteenth answer).
void computeGridCounts(Run &run);

// The material of row j, the same in every column: density, Lame constants,
// Poisson's ratio and modulus of elasticity.
void fillStratum(Run &run, int j, float ro, float lambda, float mu, float v, float E);

// Grid counts, the refusal of grids the solver cannot index (FatalError 1), the
// check of the memory the run needs (FatalError 41, driver/memory.h), the
// nineteen fields in their order (FatalError 179 or 41), the material fill and
// the loop-start values.
void setUpModel(Run &run);

} // namespace zapata
