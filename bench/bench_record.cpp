// Record writer: the real field alone, and the progress record every time step
// writes (an integer and five reals, two lines).

#include "output/record.h"
#include "output/resultfile.h"

#include <benchmark/benchmark.h>

#include <array>
#include <bit>
#include <cstdint>
#include <random>
#include <string>

namespace {

// Singles of every form: fixed, exponent, the zeros, small and huge exponents.
std::array<float, 1024> variedFloats() {
  std::array<float, 1024> values{};
  std::mt19937 bits(12345u);
  std::uniform_real_distribution<float> fixedRange(0.1f, 9999999.0f);
  for (std::size_t k = 0; k < values.size(); ++k) {
    switch (k % 4) {
    case 0:
      values[k] = fixedRange(bits);
      break;
    case 1:
      values[k] = -fixedRange(bits) * 1.0e-6f;
      break;
    case 2:
      values[k] = k % 64 == 2 ? 0.0f : std::bit_cast<float>(static_cast<std::uint32_t>(bits()));
      break;
    default:
      values[k] = static_cast<float>(k) * 1.0e-5f;
      break;
    }
  }
  return values;
}

void BM_FormatReal(benchmark::State &state) {
  const std::array<float, 1024> values = variedFloats();
  char out[zapata::realWidth];
  for (auto _ : state) {
    for (float x : values) {
      zapata::formatReal(out, x);
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_FormatReal);

void BM_ProgressRecord(benchmark::State &state) {
  std::string line;
  line.reserve(256);
  std::int32_t nt = 1;
  for (auto _ : state) {
    const float q = 1.0e-6f * static_cast<float>(nt % 1000 + 1);
    const zapata::Item items[] = {zapata::Item::num(nt),       zapata::Item::num(q),
                                  zapata::Item::num(-q),       zapata::Item::num(q * 3.0f),
                                  zapata::Item::num(q * 7.0f), zapata::Item::num(2.5e3f * q)};
    line.clear();
    zapata::layoutRecord(line, items);
    benchmark::DoNotOptimize(line.data());
    ++nt;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProgressRecord);

} // namespace

// The point records of puntosModelar.txt on 801 x 561 (449 000 records of two
// coordinates and a percentage), laid out on `threads` threads and written to
// /dev/null: what the calling thread's share of writeRecords costs.
void BM_PointRecordsOnThreads(benchmark::State &state) {
  const auto threads = static_cast<int>(state.range(0));
  constexpr std::int64_t count = 799 * 559;
  const std::array<float, 1024> values = variedFloats();
  for (auto _ : state) {
    zapata::ResultFile file("/dev/null");
    file.writeRecords(count, threads, [&values](std::int64_t n, std::vector<zapata::Item> &items) {
      const auto i = static_cast<float>(n / 559) * 0.1f;
      const auto k = static_cast<float>(n % 559) * 0.1f;
      items = {zapata::Item::num(i), zapata::Item::num(k),
               zapata::Item::num(values[static_cast<std::size_t>(n) % 1024])};
    });
    file.close();
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PointRecordsOnThreads)
    ->Arg(1)
    ->Arg(4)
    ->Arg(15)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
