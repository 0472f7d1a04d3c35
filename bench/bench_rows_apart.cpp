// Six threads that each update their own band of rows of the same arrays,
// 2000 times, with nothing shared: what it costs when the bands lie next to
// each other in memory, against a gap of `gap` rows between them. An
// iteration lasts until the slowest band is done, as a step of the time loop
// does. The time loop keeps each band's rows in storage of its own for this.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <thread>
#include <vector>

namespace {

constexpr int fieldCount = 5, nx = 201, stride = 208, nz = 141, bands = 6, sweeps = 2000;
constexpr int bandRows = (nz + bands - 1) / bands;

void sweepBand(std::vector<float> &storage, int gap, int band) {
  const std::ptrdiff_t fieldSize = static_cast<std::ptrdiff_t>(stride) * (nz + gap * bands);
  float *rows[fieldCount];
  for (int f = 0; f < fieldCount; ++f) {
    rows[f] = storage.data() + f * fieldSize +
              static_cast<std::ptrdiff_t>(band) * (bandRows + gap) * stride;
  }
  const std::ptrdiff_t count =
      static_cast<std::ptrdiff_t>(band + 1 == bands ? nz - band * bandRows : bandRows) * stride;
  for (int n = 0; n < sweeps; ++n) {
    for (int f = 0; f < fieldCount; ++f) {
      float *x = rows[f];
      const float *y = rows[(f + 1) % fieldCount];
      for (std::ptrdiff_t k = 0; k < count; ++k) {
        x[k] = (x[k] * 0.999f + 0.001f * y[k]) + 0.001f;
      }
    }
  }
}

void BM_RowsApart(benchmark::State &state) {
  const int gap = static_cast<int>(state.range(0));
  std::vector<float> storage(static_cast<std::size_t>(fieldCount) * stride * (nz + gap * bands));
  for (auto _ : state) {
    std::vector<std::thread> team;
    for (int b = 0; b < bands; ++b) {
      team.emplace_back(sweepBand, std::ref(storage), gap, b);
    }
    for (std::thread &t : team) {
      t.join();
    }
    benchmark::DoNotOptimize(storage.data());
  }
  state.SetItemsProcessed(state.iterations() * sweeps * nx * nz);
}
BENCHMARK(BM_RowsApart)->ArgNames({"gap"})->Arg(0)->Arg(2)->Arg(8)->UseRealTime();

} // namespace
