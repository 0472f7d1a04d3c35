// The vector width of the sweeps, chosen once for the processor the run is on:
// each version is the same source (solver/rows.h) compiled for its width, the
// same operations on every element.

#include "solver/kernels.h"

// The layer's vectors of lanes (solver/pml_rows.h) never cross a call, all
// being inlined, so GCC's note that passing them changes without AVX does not
// apply to the build of the sweep without it.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "solver/rows.h"

namespace zapata {

using rows::sweepRowsOfLayer;

#ifdef _WIN32
// Windows has no resolver for clones of a function: the same two versions,
// one chosen at the first call.
[[gnu::target("avx2")]] static void sweepRowsAvx2(const WaveRows &w, const SolverPlan &plan, int a,
                                                  int z, SweepScratch &scratch) {
  sweepRowsOfLayer(w, plan, a, z, scratch);
}
static void sweepRowsSse2(const WaveRows &w, const SolverPlan &plan, int a, int z,
                          SweepScratch &scratch) {
  sweepRowsOfLayer(w, plan, a, z, scratch);
}
void sweepRows(const WaveRows &w, const SolverPlan &plan, int a, int z, SweepScratch &scratch) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  (avx2 ? sweepRowsAvx2 : sweepRowsSse2)(w, plan, a, z, scratch);
}
#else
// With AVX-512 (x86-64-v4) a vector holds 16 floats: 0.84 of the AVX2 time on
// one thread (bench/README.md), the same operations on every element.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void
sweepRows(const WaveRows &w, const SolverPlan &plan, int a, int z, SweepScratch &scratch) {
  sweepRowsOfLayer(w, plan, a, z, scratch);
}
#endif

} // namespace zapata
